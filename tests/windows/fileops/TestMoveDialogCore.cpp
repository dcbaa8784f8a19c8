// The file-operation dialog's core: what it shows of the items, the checks of "Execute" and
// of closing, and its one entry, whose move or copy of a list's items equals the command
// line's: the same targets, log and undo script on twin trees.
#include "core/files/Qiv.IO.Files.h"
#include "fileops/Qiv.FileOperations.h"
#include "settings/Qiv.GlobalOptions.Common.h"
#include "tests/fileops/OperationEndTestSupport.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "windows/fileops/QIV.UI.MoveDialog.Core.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace RootOperationsTest;

namespace {

// A destination store that remembers nothing: Read reports no entry and leaves its output alone,
// Write drops the value. Each dialog of these tests thus starts without a remembered destination,
// and none leaves one for the next.
class TNoStore : public TInterfacedObject, public virtual IMoveDestinationStore
{
public:
  bool Read(const QString&, QString&) override { return false; }
  void Write(const QString&, const QString&) override {}
};

// A tree "src" with a/1.txt, a/b/2.txt and c.txt below pBase.
void MakeTree(const QString& pBase)
{
  for (const char* lFile : {"src/a/1.txt", "src/a/b/2.txt", "src/c.txt"}) {
    const QString lPath = pBase + u'/' + QString::fromLatin1(lFile);
    // QFile creates the file but not its folders, so these must exist before the open below.
    QDir().mkpath(QFileInfo(lPath).path());
    QFile lOut(lPath);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    // Each file contains its own relative name, so a listing also shows when content has ended up
    // under another file's name.
    lOut.write(QByteArray(lFile));
  }
}

// Every path below pBase with its content, relative.
QStringList Listing(const QString& pBase)
{
  QStringList lLines;
  QDirIterator lEach(pBase, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (lEach.hasNext()) {
    const QString lPath = lEach.next();
    QFile lFile(lPath);
    const QString lRelative = lPath.mid(pBase.size());
    // The log and the undo script are listed by name alone, because their content holds times and
    // the tree's own path; Lines compares them instead. Other files appear with their content,
    // such as "/src/c.txt = src/c.txt".
    if (lEach.fileInfo().isFile() && !lRelative.startsWith(QStringLiteral("/log")) &&
        !lRelative.startsWith(QStringLiteral("/undo")) && lFile.open(QIODevice::ReadOnly))
      lLines.append(lRelative + QStringLiteral(" = ") + QString::fromUtf8(lFile.readAll()));
    else
      lLines.append(lRelative);
  }
  // QDirIterator promises no order, so two equal trees could otherwise give different lists.
  lLines.sort();
  return lLines;
}

// A file's lines with pBase written as BASE, and what differs between twin trees taken
// out: the times, and the inode numbers the undo script checks.
QStringList Lines(const QString& pPath, const QString& pBase)
{
  QFile lFile(pPath);
  // The marker keeps the full path, which differs between the twin trees. A file missing on both
  // sides therefore still fails the comparison.
  if (!lFile.open(QIODevice::ReadOnly))
    return {QStringLiteral("missing: ") + pPath};
  QString lText = QString::fromUtf8(lFile.readAll());
  // Done before the patterns below run, since they could change digits inside the path and it
  // would then no longer be found.
  lText.replace(pBase, QStringLiteral("BASE"));
  static const QRegularExpression sTimes(
      QStringLiteral("\\d{1,4}[-./:]\\d{1,2}[-./:]\\d{1,4}([ T]\\d{1,2}:\\d{2}(:\\d{2})?)?"));
  static const QRegularExpression sStamps(QStringLiteral("\\d+\\.\\d{9} \\d+ "));
  // Must come before sChanged: "1700000000.123456789 4711 " becomes "STAMP INODE " here, whereas
  // sChanged alone would replace the stamp and leave the inode number standing.
  lText.replace(sStamps, QStringLiteral("STAMP INODE "));
  static const QRegularExpression sChanged(QStringLiteral("\\d+\\.\\d{9}"));
  lText.replace(sChanged, QStringLiteral("STAMP"));
  // Covers dates with or without a time, and bare times: both "2026-12-11 08:12:30" and "08:12:30"
  // become "TIME".
  lText.replace(sTimes, QStringLiteral("TIME"));
  // Text that ends in a line break yields an empty last entry, so two written lines count as
  // three.
  return lText.split(QRegularExpression(QStringLiteral("\r?\n")));
}

// One folder and one file. The files 1.txt and b/2.txt are not selected themselves but lie inside
// the folder, so an operation has to take them along with it.
THierarchicalObjects Selection(const QString& pBase)
{
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(pBase + QStringLiteral("/src"));
  return {ItemAt(lRoot, pBase + QStringLiteral("/src/a"), true), ItemAt(lRoot, pBase + QStringLiteral("/src/c.txt"))};
}

// An item with a path and a size but no file behind it. The variant is made as qint64 explicitly,
// because int64_t can be a different type (long) on some platforms and the variant would then hold
// that type.
Ref<IHierarchicalObject> SizedItem(int64_t pSize)
{
  const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(nullptr);
  lItem->SetFullPath(QStringLiteral("/srv/x"));
  lItem->SetValue(Own(vt_Size), QVariant::fromValue<qint64>(pSize));
  return lItem;
}

} // namespace

TEST(MoveDialogCore, TheItemInformationFollowsCountSizeAndMarkState)
{
  TMoveToDialogCore lDialog({}, Make<TNoStore>());
  EXPECT_FALSE(lDialog.ExecuteEnabled());
  EXPECT_EQ(lDialog.ExecuteHint(), QStringLiteral("No items to move"));
  EXPECT_FALSE(lDialog.PanelsShown());
  EXPECT_EQ(TMoveToDialogCore::NoItemsText(), QStringLiteral("- No items have been checked.- "));
  // Count and size are set directly while the item list stays empty, so the change in the checks
  // below comes from these two values alone.
  lDialog.SetNumberOfFiles(12345);
  lDialog.SetTotalSizeOfFiles(2048);
  EXPECT_TRUE(lDialog.ExecuteEnabled());
  EXPECT_TRUE(lDialog.ExecuteHint().isEmpty());
  EXPECT_TRUE(lDialog.PanelsShown());
  // Removes everything but digits, so the check holds whichever thousands separator is used, as in
  // "12,345" or "12.345".
  EXPECT_EQ(lDialog.CountText().remove(QRegularExpression(QStringLiteral("[^0-9]"))), QStringLiteral("12345"));
  EXPECT_EQ(lDialog.SizeText(), TSizeFormat::Default().Format(2048));
  EXPECT_EQ(lDialog.NumberLabel(), QStringLiteral("Number of checked items:"));
  lDialog.SetMarkState(ms_Selected);
  EXPECT_EQ(lDialog.NumberLabel(), QStringLiteral("Number of selected items:"));
  EXPECT_EQ(lDialog.SizeLabel(), QStringLiteral("Total size of selected items:"));
  // There is no separate wording for ms_All: it shares the label of ms_Selected.
  lDialog.SetMarkState(ms_All);
  EXPECT_EQ(lDialog.NumberLabel(), QStringLiteral("Number of selected items:"));
  // Items of unknown size add nothing.
  EXPECT_EQ(TMoveToDialogCore::SumOfSizes({SizedItem(100), SizedItem(NoPlainValue), SizedItem(23), nullptr}), 123);
}

// The two refusals come from separate calls: CheckExecute rejects the zip name, DestinationRefused
// the path. No row expects both.
TEST(MoveDialogCore, ExecuteRefusesAZipNameOtherThanDotZipAndClosingAnInvalidDestination)
{
  struct TCase
  {
    TFileOperationType Type;
    const char* Destination;
    bool ZipRefused;
    bool DestinationRefused;
  };
  // The ending is compared case-sensitively, so "old.ZIP" is refused like a name with no ending. A
  // move or copy refuses a relative or empty destination, while the delete accepts a relative one.
  const TCase lCases[] = {
      {ZipOperation, "/srv/old.ZIP", true, false},       {ZipOperation, "/srv/old.zip", false, false},
      {ZipOperation, "/srv/old", true, false},           {MoveOperation, "relative/folder", false, true},
      {MoveOperation, "/srv/folder", false, false},      {CopyOperation, "", false, true},
      {DeleteNoUndoOperation, "relative", false, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Destination);
    TMoveToDialogCore lDialog({}, Make<TNoStore>());
    lDialog.Frame().Apply(TFileOperationOptions::Create(QString::fromLatin1(lCase.Destination), lCase.Type));
    const TExecuteCheck lCheck = lDialog.CheckExecute();
    // Compared in both directions: a move to "relative/folder" must pass this check and be refused
    // only by DestinationRefused below.
    EXPECT_EQ(!lCheck.Ok(), lCase.ZipRefused) << lCheck.Error.toStdString();
    if (lCase.ZipRefused) {
      EXPECT_EQ(lCheck.ErrorCaption, QStringLiteral("Invalid path"));
      EXPECT_TRUE(lCheck.Error.contains(QString::fromLatin1(lCase.Destination)));
    }
    EXPECT_EQ(lDialog.DestinationRefused(), lCase.DestinationRefused);
  }
}

TEST(MoveDialogCore, AnAddressDestinationListsTheOptionsItCannotHonour)
{
  TMoveToDialogCore lDialog({}, Make<TNoStore>());
  lDialog.Frame().SetUserIsAdministrator(true);
  TFileOperationOptions lOptions = TFileOperationOptions::Create(QStringLiteral("s3://bucket/folder"), MoveOperation,
                                                                 {PreserveTimestamps, CreateLinks});
  lOptions.CreateUndoScript = true;
  lOptions.UndoScriptName = QStringLiteral("/srv/undo.sh");
  lDialog.Frame().Apply(lOptions);
  const TExecuteCheck lCheck = lDialog.CheckExecute();
  // Options that cannot be honoured do not fail the check; they are reported beside it as a
  // question to the user.
  EXPECT_TRUE(lCheck.Ok());
  // The lines have an order of their own, not that of the flags passed in: the link comes before
  // the timestamps here. Each line ends with a line break.
  EXPECT_EQ(lCheck.Unsupported.Lines, QStringLiteral("Leave link\nPreserve timestamps of the original items\nCreate "
                                                     "Undo script (if possible):\n"));
  EXPECT_FALSE(lCheck.Unsupported.PrivilegesOnly);
  EXPECT_TRUE(lCheck.Unsupported.Text().endsWith(QStringLiteral("Do you want to continue anyway?")));
  // A local destination of local items asks nothing.
  lDialog.Frame().SetPath(QStringLiteral("/srv/folder"));
  // Only the path was changed since the last check, so the empty list shows that the earlier lines
  // came from the destination.
  EXPECT_TRUE(lDialog.CheckExecute().Unsupported.Lines.isEmpty());
}

TEST(MoveDialogCore, CancelLeavesTheOptionsAndSaveAndCloseWritesThemWithoutRunning)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeTree(lDir.path());
  const THierarchicalObjects lItems = Selection(lDir.path());
  // Both rounds share one tree and one selection, which works because neither answer may touch a
  // file.
  for (TMoveDialogResult lResult : {TMoveDialogResult::Cancel, TMoveDialogResult::SaveAndClose}) {
    TFileOperationOptions lOptions = TFileOperationOptions::Create(lDir.path() + QStringLiteral("/dst"), CopyOperation);
    bool lShown = false;
    // The callback plays the user: it edits the dialog and returns the button pressed. The edits
    // are the same in both rounds, so only the answer can make the resulting options differ.
    const TMoveDialogResult lAnswer = TMoveToDialogCore::ShowFileOperationDialog(
        lItems, lOptions, ms_Selected, {},
        [&](TMoveToDialogCore& pDialog) {
          lShown = true;
          EXPECT_EQ(pDialog.NumberLabel(), QStringLiteral("Number of selected items:"));
          pDialog.Frame().ChooseOperation(TMoveChoice::Move);
          pDialog.Frame().SetPath(lDir.path() + QStringLiteral("/elsewhere"));
          return lResult;
        },
        Make<TNoStore>());
    // Without this, a callback that was never called would skip its own check unnoticed.
    EXPECT_TRUE(lShown);
    EXPECT_EQ(lAnswer, lResult);
    // lOptions is input and output: Cancel leaves the copy it came with, SaveAndClose stores the
    // move chosen in the callback.
    EXPECT_EQ(lOptions.OperationType, lResult == TMoveDialogResult::Cancel ? CopyOperation : MoveOperation);
    EXPECT_FALSE(QFileInfo::exists(lDir.path() + QStringLiteral("/elsewhere")));
    EXPECT_FALSE(QFileInfo::exists(lDir.path() + QStringLiteral("/dst")));
  }
}

// The list's move and copy equal the command line's /MOVE and /COPY on twin trees: the same
// targets, the same log and the same undo script (each naming its own tree).
TEST(MoveDialogCore, AMoveOrCopyFromAListEqualsTheCommandLines)
{
  for (const char* lSwitch : {"/MOVE", "/COPY"}) {
    SCOPED_TRACE(lSwitch);
    // Fresh trees for each switch, since /MOVE takes the source files away that /COPY needs.
    QTemporaryDir lLine;
    QTemporaryDir lList;
    ASSERT_TRUE(lLine.isValid() && lList.isValid());
    MakeTree(lLine.path());
    MakeTree(lList.path());

    // The command line's: its options, the engine over the items.
    const QString lBase = lLine.path();
    TFileOperationOptions lFromLine = TFileOperationOptions::NoOperation();
    // The list has the form of a program's arguments, with the program name first.
    lFromLine.AssignFromCommandLineString(
        {QStringLiteral("korvalin"), QString::fromLatin1(lSwitch), lBase + QStringLiteral("/dst"),
         QStringLiteral("/IFEXISTS"), QStringLiteral("RenameExisting"), QStringLiteral("/OPERATIONFLAGS"),
         QStringLiteral("PreserveTimestamps"), QStringLiteral("/OPERATIONLOG"), lBase + QStringLiteral("/log.csv"),
         QStringLiteral("/UNDOSCRIPT"), lBase + QStringLiteral("/undo.sh")},
        TFileOperationOptions::Create());
    TOperationEnd lLineDone;
    TFileOperation::Execute(Selection(lBase), lFromLine, lLineDone.Event());
    // The operation works on its own threads, so its trees and files may be compared only after
    // this wait.
    ASSERT_TRUE(lLineDone.Wait());

    // The list's: the dialog, edited as a user does, then "Execute".
    const QString lOther = lList.path();
    TFileOperationOptions lLastUsed = TFileOperationOptions::Create();
    TOperationEnd lListDone;
    const TMoveDialogResult lResult = TMoveToDialogCore::ShowFileOperationDialog(
        Selection(lOther), lLastUsed, ms_Selected, lListDone.Event(),
        [&](TMoveToDialogCore& pDialog) {
          TMoveOptionsFrameCore& lFrame = pDialog.Frame();
          // Wrapped in QByteArray to compare the text; two plain char pointers would be compared
          // by address.
          lFrame.ChooseOperation(QByteArray(lSwitch) == "/MOVE" ? TMoveChoice::Move : TMoveChoice::Copy);
          lFrame.SetPath(lOther + QStringLiteral("/dst"));
          // The index of the choice equals the numeric value of the enumerator, hence the cast.
          lFrame.SetExistingFilesIndex(int(RenameExisting));
          lFrame.SetChecked(TMoveOptionsBox::PreserveTimestamps, true);
          // Switched off because the command line above names PreserveTimestamps as its only flag,
          // and both option sets must give the same command line below.
          lFrame.SetChecked(TMoveOptionsBox::PreserveDirStructure, false);
          lFrame.SetChecked(TMoveOptionsBox::LogOperations, true);
          lFrame.SetLogFile(lOther + QStringLiteral("/log.csv"));
          lFrame.SetChecked(TMoveOptionsBox::UndoScript, true);
          lFrame.SetUndoScript(lOther + QStringLiteral("/undo.sh"));
          EXPECT_TRUE(pDialog.CheckExecute().Ok());
          EXPECT_FALSE(pDialog.DestinationRefused());
          return TMoveDialogResult::Execute;
        },
        Make<TNoStore>());
    ASSERT_EQ(lResult, TMoveDialogResult::Execute);
    ASSERT_TRUE(lListDone.Wait());

    EXPECT_EQ(lListDone.Failed, 0);
    EXPECT_EQ(lLineDone.Failed, 0);
    // The same request, each naming its own tree.
    EXPECT_EQ(lLastUsed.ToCommandLineString().replace(lOther, QStringLiteral("BASE")),
              lFromLine.ToCommandLineString().replace(lBase, QStringLiteral("BASE")));
    // For /MOVE this also compares what is left of the source, as the listing covers the whole
    // tree and not just dst.
    EXPECT_EQ(Listing(lOther), Listing(lBase));
    // The two items run side by side on the operation's threads, so the lines come in the
    // order they finished: compared as sets of lines, each one whole.
    for (const char* lFile : {"/log.csv", "/undo.sh"}) {
      QStringList lFromList = Lines(lOther + QString::fromLatin1(lFile), lOther);
      QStringList lFromCommandLine = Lines(lBase + QString::fromLatin1(lFile), lBase);
      lFromList.sort();
      lFromCommandLine.sort();
      EXPECT_EQ(lFromList.size(), lFromCommandLine.size()) << lFile;
      // The size check above does not stop the test, so the loop ends at the shorter list to keep
      // both indexes valid.
      for (qsizetype i = 0; i < qMin(lFromList.size(), lFromCommandLine.size()); ++i)
        EXPECT_EQ(lFromList.at(i), lFromCommandLine.at(i)) << lFile << " line " << i + 1;
    }
    // Guards against two equally empty scripts passing as equal: an empty file gives one entry.
    EXPECT_GT(Lines(lBase + QStringLiteral("/undo.sh"), lBase).size(), 2);
  }
}
