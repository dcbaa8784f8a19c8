// The Properties window of shell items offscreen: the figures of a small tree (sizes, the
// counts with an unreadable folder and links that are not followed, a tree deeper than
// PATH_MAX), the walk's cancellation, one file, a link, a gone file and several items in the
// window, the count cancelled by closing it; and the way there: InvokeCommand(saProperties)
// of items and collections through the hook, the shared menu's Properties, Alt+Enter in the
// folder list, the file list and the folder tree, the path label's menu.
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "gui/shell/Qiv.Shell.Controls.BackgroundMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/Qiv.Shell.Controls.CustomFileList.h"
#include "gui/shell/Qiv.Shell.Controls.PropertiesDialog.h"
#include "gui/shell/QivControls.PathLabel.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.FileTypes.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/shell/ShellListTestSupport.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The upper limit of a wait, not a delay: a wait ends as soon as its condition holds, and only a
// stuck one takes the full 30 seconds.
constexpr int cPropertiesGuardMs = 30000;

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// Reads an entry's own status, so a link yields the link and not its target. The word struct is
// needed because a function statx shares the name. On failure the test is marked failed and the
// zeroed or partly filled status still returned.
struct statx LStat(const QString& pPath)
{
  struct statx lStat = {};
  EXPECT_EQ(StatPath(pPath, TFollowLinks::No, STATX_BASIC_STATS, lStat), 0) << pPath.toStdString();
  return lStat;
}

// Takes the exact byte count from the application's own formatter, so that expected texts follow
// its grouping and unit name.
QString BytesText(int64_t pSize)
{
  return TSizeFormat::Create(suByte, 0, iuSizeValues).Format(pSize);
}

// A small tree: three files, two links (to a file, and to a folder of three files outside
// the tree), the folders sub and sub/deeper, and a folder nobody may read.
class PropertiesTree : public ::testing::Test
{
protected:
  // The order matters: hidden.txt must be written before its folder loses all permissions, and
  // fAsRoot is set last, once the tree stands.
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fRoot = fTemp.path() + S("/root");
    const QString lOutside = fTemp.path() + S("/outside");
    MakeFolder(fRoot + S("/sub/deeper"));
    MakeFolder(fRoot + S("/locked"));
    MakeFolder(lOutside);
    WriteFile(fRoot + S("/a.txt"), QByteArray(1000, 'a'));
    WriteFile(fRoot + S("/b.bin"), QByteArray(5000, 'b'));
    WriteFile(fRoot + S("/sub/c.txt"), QByteArray(300, 'c'));
    WriteFile(fRoot + S("/sub/deeper/d.txt"), QByteArray(7, 'd'));
    WriteFile(fRoot + S("/locked/hidden.txt"), QByteArray(11, 'h'));
    for (const char* lName : {"one", "two", "three"})
      WriteFile(lOutside + QLatin1Char('/') + QLatin1String(lName), QByteArray(100000, 'o'));
    // A relative target, resolved from the folder that holds the link. The next link has an
    // absolute one, which the window test later compares in full.
    ASSERT_EQ(::symlink("a.txt", EncodeFileName(fRoot + S("/link-file")).constData()), 0);
    ASSERT_EQ(::symlink(EncodeFileName(lOutside).constData(), EncodeFileName(fRoot + S("/link-folder")).constData()),
              0);
    ASSERT_EQ(::chmod(EncodeFileName(fRoot + S("/locked")).constData(), 0), 0);
    fAsRoot = ::geteuid() == 0;
  }
  // Gives the locked folder its permissions back before the fixture is destroyed; without them an
  // ordinary user could not delete the file in it and the temporary folder would stay behind.
  void TearDown() override { ::chmod(EncodeFileName(fRoot + S("/locked")).constData(), 0700); }

  // The files of the tree by their own status, the links' own entries included; the locked
  // folder's file only where it can be read (pLockedReadable).
  TFolderContents Expected(bool pWithTopFiles, bool pLockedReadable) const
  {
    // Computed from the entries' status rather than fixed numbers, because the blocks used depend
    // on the file system and the folder link's size on the length of the temporary path. The whole
    // tree gives 6 files, or 7 with hidden.txt; sub alone gives 2.
    TFolderContents lResult;
    QStringList lFiles{S("/sub/c.txt"), S("/sub/deeper/d.txt")};
    if (pWithTopFiles)
      lFiles << S("/a.txt") << S("/b.bin") << S("/link-file") << S("/link-folder");
    if (pWithTopFiles && pLockedReadable)
      lFiles << S("/locked/hidden.txt");
    for (const QString& lFile : lFiles) {
      const struct statx lStat = LStat(fRoot + lFile);
      ++lResult.Files;
      // A link's size is the length of its target: link-file adds the 5 bytes of "a.txt", not the
      // 1000 of the file.
      lResult.Size += int64_t(lStat.stx_size);
      // statx counts blocks in units of 512 bytes, whatever block size the file system uses.
      lResult.Allocated += int64_t(lStat.stx_blocks) * 512;
    }
    // The folder being counted is not included in its own number: the root has sub, sub/deeper and
    // locked, while sub has only deeper.
    lResult.Folders = pWithTopFiles ? 3 : 1;
    lResult.Unreadable = pWithTopFiles && !pLockedReadable ? 1 : 0;
    return lResult;
  }

  // The count of pFolder as a user who may not read the locked folder: this process, or,
  // for root, a child that became nobody.
  TFolderContents CountUnprivileged(const QString& pFolder, int& pResult)
  {
    TFolderContents lTotals;
    const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
    if (!fAsRoot) {
      pResult = CountFolderContents(pFolder, lTotals, *lToken);
      return lTotals;
    }
    // QTemporaryDir makes its folder for the owner alone, so the child could not even enter it
    // after giving up root.
    EXPECT_EQ(::chmod(EncodeFileName(fTemp.path()).constData(), 0755), 0);
    // The child's memory is a copy, so its totals would be lost to the parent; the pipe carries
    // them back.
    int lPipe[2];
    EXPECT_EQ(::pipe(lPipe), 0);
    const pid_t lChild = ::fork();
    EXPECT_GE(lChild, 0);
    if (lChild == 0) {
      ::close(lPipe[0]);
      // The groups and the group id go first, because a process that has given up the root user id
      // may no longer change them. Exit code 90 tells the parent that this step failed.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(90);
      // The answer crosses the pipe as raw bytes, so this struct and the parent's below must keep
      // the same members in the same order, and TFolderContents must hold plain values without
      // pointers.
      struct
      {
        int Result;
        TFolderContents Totals;
      } lAnswer{};
      lAnswer.Result = CountFolderContents(pFolder, lAnswer.Totals, *lToken);
      // The child leaves by _exit in either case. A normal return would let it run the rest of the
      // test and destroy its copy of fTemp, deleting the tree under the parent.
      const bool lWritten = ::write(lPipe[1], &lAnswer, sizeof(lAnswer)) == ssize_t(sizeof(lAnswer));
      ::_exit(lWritten ? 0 : 91);
    }
    ::close(lPipe[1]);
    struct
    {
      int Result;
      TFolderContents Totals;
    } lAnswer{};
    // The parent has closed its own write end by now, so a child that dies without answering
    // yields end of file here instead of an endless wait.
    EXPECT_EQ(::read(lPipe[0], &lAnswer, sizeof(lAnswer)), ssize_t(sizeof(lAnswer)));
    ::close(lPipe[0]);
    int lStatus = 0;
    // Collects the child, so no zombie is left, and its exit code. The status printed on failure
    // is the raw one: exit code 90 shows as 90 x 256 = 23040.
    EXPECT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
    EXPECT_TRUE(WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 0) << lStatus;
    pResult = lAnswer.Result;
    return lAnswer.Totals;
  }

  QTemporaryDir fTemp;
  QString fRoot;
  bool fAsRoot = false;
};

TEST_F(PropertiesTree, CountsFilesFoldersAndSizesWithoutFollowingLinks)
{
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  struct TCase
  {
    const char* Folder;
    bool WithTopFiles;
  };
  for (const TCase& lCase : {TCase{"", true}, TCase{"/sub", false}}) {
    SCOPED_TRACE(lCase.Folder);
    // The locked folder is expected to be unreadable even when the tests run as root, since the
    // count is then made by the unprivileged child.
    const TFolderContents lExpected = Expected(lCase.WithTopFiles, false);
    int lResult = -1;
    const TFolderContents lTotals = CountUnprivileged(fRoot + QLatin1String(lCase.Folder), lResult);
    // A folder below the start that cannot be read does not fail the walk; it is only noted in
    // Unreadable.
    EXPECT_EQ(lResult, 0);
    EXPECT_EQ(lTotals.Files, lExpected.Files);
    EXPECT_EQ(lTotals.Folders, lExpected.Folders);
    EXPECT_EQ(lTotals.Size, lExpected.Size);
    EXPECT_EQ(lTotals.Allocated, lExpected.Allocated);
    EXPECT_EQ(lTotals.Unreadable, lExpected.Unreadable);
    // The folder behind the link holds 300,000 bytes: none of them counted.
    EXPECT_LT(lTotals.Size, 300000);
  }
  // The locked folder itself: unreadable, nothing in it counted.
  int lLockedResult = 0;
  const TFolderContents lLocked = CountUnprivileged(fRoot + S("/locked"), lLockedResult);
  // When the starting folder itself cannot be read, its error becomes the result, and it is also
  // counted as unreadable.
  EXPECT_EQ(lLockedResult, EACCES);
  EXPECT_EQ(lLocked.Unreadable, 1);
  EXPECT_EQ(lLocked.Files, 0);
  // A link to a folder and a file are no folders to count.
  TFolderContents lNothing;
  EXPECT_EQ(CountFolderContents(fRoot + S("/link-folder"), lNothing, *lToken), ENOTDIR);
  EXPECT_EQ(CountFolderContents(fRoot + S("/a.txt"), lNothing, *lToken), ENOTDIR);
  // Both refused calls were given the same totals, and neither may have changed them.
  EXPECT_EQ(lNothing, TFolderContents());
}

TEST(PropertiesCount, WalksATreeDeeperThanAPathCanBeAndStopsWhenCancelled)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  // 300 levels of 20-character names: a path of more than 6,000 bytes.
  QString lDeep = lTemp.path() + S("/deep");
  // Each level adds 21 characters with its slash, 6,300 in all, where PATH_MAX is 4096. System
  // calls given this path as one string would fail with ENAMETOOLONG.
  for (int i = 0; i < 300; ++i)
    lDeep += S("/level-name-of-twenty");
  int lBottom = -1;
  // Besides making the levels, this hands back an open descriptor of the lowest folder, which the
  // test has to close.
  ASSERT_EQ(MakeFolderPath(lDeep, 0700, &lBottom), 0);
  // The file is made relative to that descriptor, because its full path is too long to be opened.
  const int lLeaf = ::openat(lBottom, "leaf.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(lLeaf, 0);
  ASSERT_EQ(::write(lLeaf, "leaf", 4), 4);
  ::close(lLeaf);
  ::close(lBottom);
  // Declared after lTemp, so it runs first when the test ends, by an ASSERT too, and the deep tree
  // is gone before QTemporaryDir cleans up.
  const auto lRemove = qScopeGuard([&lTemp] {
    int lRemoved = 0;
    RemoveTreeAt(AT_FDCWD, EncodeFileName(lTemp.path() + S("/deep")).constData(), {}, lRemoved);
  });
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  TFolderContents lTotals;
  EXPECT_EQ(CountFolderContents(lTemp.path() + S("/deep"), lTotals, *lToken), 0);
  // The 300 levels below "deep"; "deep" itself, the starting folder, is not among them.
  EXPECT_EQ(lTotals.Folders, 300);
  EXPECT_EQ(lTotals.Files, 1);
  EXPECT_EQ(lTotals.Size, 4);

  // A wide folder: the progress arrives before the end, and a cancel there ends the walk.
  const QString lWide = lTemp.path() + S("/wide");
  MakeFolder(lWide);
  // Three times the reporting interval, so that two thirds of the entries are still ahead when the
  // first report cancels.
  for (int i = 0; i < 3 * cFolderContentsProgressEntries; ++i)
    WriteFile(lWide + QStringLiteral("/f%1").arg(i), "x");
  TFolderContents lPart;
  int lReports = 0;
  // The callback cancels the very token the walk is using, which the deep walk above had to finish
  // with first. The walk must notice before its next report: one report arrives, ECANCELED comes
  // back, and lPart keeps only a part of the files.
  EXPECT_EQ(CountFolderContents(lWide, lPart, *lToken,
                                [&](const TFolderContents& pSoFar) {
                                  ++lReports;
                                  EXPECT_EQ(pSoFar.Files, cFolderContentsProgressEntries);
                                  lToken->Cancel();
                                }),
            ECANCELED);
  EXPECT_EQ(lReports, 1);
  EXPECT_LT(lPart.Files, 3 * cFolderContentsProgressEntries);
}

TEST(PropertiesTexts, PermissionsInRwxFormAndOctal)
{
  struct TCase
  {
    mode_t Mode;
    const char* Rwx;
    const char* Octal;
  };
  // The special bits replace an x: 04755 shows s for the owner, 02750 s for the group, 01777 t for
  // the others. Without the x beneath, the letter is a capital, as in 01666. The file type in
  // S_IFDIR must appear in neither text.
  for (const TCase& lCase :
       {TCase{0755, "rwxr-xr-x", "0755"}, TCase{0640, "rw-r-----", "0640"}, TCase{04755, "rwsr-xr-x", "4755"},
        TCase{02750, "rwxr-s---", "2750"}, TCase{01777, "rwxrwxrwt", "1777"}, TCase{01666, "rw-rw-rwT", "1666"},
        TCase{S_IFDIR | 0, "---------", "0000"}}) {
    SCOPED_TRACE(lCase.Rwx);
    EXPECT_EQ(PermissionsText(lCase.Mode), S(lCase.Rwx));
    EXPECT_EQ(OctalModeText(lCase.Mode), S(lCase.Octal));
  }
}

// ---- the window ------------------------------------------------------------------------------

std::unique_ptr<TQivPropertiesDialog> ReadWindow(const QStringList& pPaths)
{
  // The spy is connected before the window is shown, and wait() then runs the event loop. wait()
  // counts only a signal emitted while it waits, so the reading must finish through the event loop
  // and not inside show(). The caller owns the window returned.
  auto lDialog = std::make_unique<TQivPropertiesDialog>(pPaths);
  QSignalSpy lFinished(lDialog.get(), &TQivPropertiesDialog::ReadingFinished);
  lDialog->show();
  EXPECT_TRUE(lFinished.wait(cPropertiesGuardMs));
  EXPECT_FALSE(lDialog->IsReading());
  return lDialog;
}

TEST_F(PropertiesTree, AFolderShowsWhatItContainsAndWhatCouldNotBeRead)
{
  const std::unique_ptr<TQivPropertiesDialog> lDialog = ReadWindow({fRoot});
  // Root reads the locked folder too.
  const TFolderContents lExpected = Expected(true, fAsRoot);
  EXPECT_EQ(lDialog->Contents(), lExpected);
  EXPECT_EQ(lDialog->windowTitle(), S("root Properties"));
  EXPECT_EQ(lDialog->FigureText(S("Type")), S("Folder"));
  EXPECT_EQ(lDialog->FigureText(S("Location")), fTemp.path());
  // An ordinary user sees 6 files and root 7, as hidden.txt is then counted; the folders are 3 for
  // both.
  EXPECT_EQ(lDialog->FigureText(S("Contains")), QStringLiteral("%1 files, 3 folders").arg(lExpected.Files));
  // Only the exact count in brackets is compared; the total varies with the length of the
  // temporary path, which is the size of the folder link.
  EXPECT_TRUE(lDialog->FigureText(S("Size")).endsWith(BytesText(lExpected.Size) + QLatin1Char(')')))
      << lDialog->FigureText(S("Size")).toStdString();
  EXPECT_TRUE(lDialog->FigureText(S("SizeOnDisk")).contains(BytesText(lExpected.Allocated)));
  if (!fAsRoot) {
    EXPECT_EQ(lDialog->FigureText(S("Notes")), S("1 folder could not be read; its contents are not counted."));
  }
  // An unreadable folder below the one shown belongs under Notes and must not turn into an error.
  EXPECT_EQ(lDialog->FigureText(S("Error")), QString());
  // The selectable figures and the Close button are named for a screen reader.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lDialog.get()));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lDialog.get());
  // Without this check a walk that found no controls at all would report no faults and pass.
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
}

TEST_F(PropertiesTree, OneFileShowsItsTypeSizeTimesOwnerAndPermissions)
{
  const QString lFile = fRoot + S("/a.txt");
  // Sets the mode outright, because the one a new file gets depends on the umask.
  ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), 0640), 0);
  const std::unique_ptr<TQivPropertiesDialog> lDialog = ReadWindow({lFile});
  const struct statx lStat = LStat(lFile);
  EXPECT_EQ(lDialog->FigureText(S("Type")), FileTypeOfExtension(S("txt")));
  EXPECT_EQ(lDialog->FigureText(S("Location")), fRoot);
  // One line holds the size twice: in a fitting unit and, in brackets, as the exact number of
  // bytes.
  EXPECT_EQ(lDialog->FigureText(S("Size")),
            TSizeFormat::Create(suAuto, 2, iuSizeValues).Format(1000) + S(" (1,000 Bytes)"));
  EXPECT_TRUE(lDialog->FigureText(S("SizeOnDisk")).contains(BytesText(int64_t(lStat.stx_blocks) * 512)));
  // An empty text stands for a figure that does not apply: a file contains nothing, and this one
  // is no link.
  EXPECT_EQ(lDialog->FigureText(S("Contains")), QString());
  EXPECT_EQ(lDialog->FigureText(S("Permissions")), S("rw-r----- (0640)"));
  EXPECT_TRUE(lDialog->FigureText(S("Owner")).contains(TFile::GetOwnerNameOfId(::geteuid())));
  EXPECT_FALSE(lDialog->FigureText(S("Modified")).isEmpty());
  EXPECT_FALSE(lDialog->FigureText(S("Accessed")).isEmpty());
  EXPECT_FALSE(lDialog->FigureText(S("Created")).isEmpty());
  EXPECT_EQ(lDialog->FigureText(S("LinkTarget")), QString());
  EXPECT_FALSE(lDialog->findChild<QLabel*>(S("Icon"))->pixmap().isNull());
}

TEST_F(PropertiesTree, ALinkShowsItselfAndItsTargetAGoneFileAnErrorLine)
{
  const std::unique_ptr<TQivPropertiesDialog> lLink = ReadWindow({fRoot + S("/link-folder")});
  EXPECT_EQ(lLink->FigureText(S("Type")), S("Symbolic link"));
  EXPECT_EQ(lLink->FigureText(S("LinkTarget")), fTemp.path() + S("/outside"));
  EXPECT_EQ(lLink->FigureText(S("Contains")), QString());
  // The link's own entry; nothing of the folder behind it.
  EXPECT_EQ(lLink->Contents().Files, 1);
  // The length of the target path in bytes, not the 300,000 bytes of the folder it leads to.
  EXPECT_EQ(lLink->Contents().Size, LStat(fRoot + S("/link-folder")).stx_size);

  const std::unique_ptr<TQivPropertiesDialog> lGone = ReadWindow({fRoot + S("/gone.txt")});
  EXPECT_TRUE(
      lGone->FigureText(S("Error")).startsWith(QStringLiteral("\"%1\" cannot be read: ").arg(fRoot + S("/gone.txt"))))
      << lGone->FigureText(S("Error")).toStdString();
  // A file that is gone leaves the error line alone, with none of these figures filled in.
  for (const char* lFigure : {"Type", "Location", "Size", "SizeOnDisk", "Modified", "Owner", "Permissions"})
    EXPECT_EQ(lGone->FigureText(S(lFigure)), QString()) << lFigure;
}

TEST_F(PropertiesTree, SeveralItemsShowTheirNumberTotalSizeAndContents)
{
  // The last path does not exist. It still counts among the 4 items and is missing from the
  // totals.
  const std::unique_ptr<TQivPropertiesDialog> lDialog =
      ReadWindow({fRoot + S("/a.txt"), fRoot + S("/b.bin"), fRoot + S("/sub"), fRoot + S("/gone")});
  EXPECT_EQ(lDialog->findChild<QLabel*>(S("Name"))->text(), S("4 items"));
  EXPECT_EQ(lDialog->FigureText(S("Location")), QStringLiteral("All in %1").arg(fRoot));
  // Two files of different extensions and a folder have no type in common.
  EXPECT_EQ(lDialog->FigureText(S("Type")), S("Multiple types"));
  // The two files, the two below sub; sub and sub/deeper.
  EXPECT_EQ(lDialog->FigureText(S("Contains")), S("4 files, 2 folders"));
  // The sum is 6307 bytes; no link is among the items, so it does not depend on the temporary
  // path.
  EXPECT_TRUE(lDialog->FigureText(S("Size")).endsWith(BytesText(1000 + 5000 + 300 + 7) + QLatin1Char(')')))
      << lDialog->FigureText(S("Size")).toStdString();
  EXPECT_EQ(lDialog->FigureText(S("Error")), S("1 of the items cannot be read; it is not counted."));
}

TEST(PropertiesWindow, ClosingItCancelsTheCountAndTheWindowGoes)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  // 20 folders of 200 files make 4,000 files, to give the count something to do while the window
  // is being closed.
  for (int i = 0; i < 20; ++i) {
    const QString lFolder = lTemp.path() + QStringLiteral("/d%1").arg(i);
    MakeFolder(lFolder);
    for (int j = 0; j < 200; ++j)
      WriteFile(lFolder + QStringLiteral("/f%1").arg(j), "x");
  }
  // The window deletes itself on closing, so the test holds a QPointer, which turns null at that
  // moment, and must not delete it.
  QPointer<TQivPropertiesDialog> lDialog = TQivPropertiesDialog::ShowFor({TQivItemIdList::Parse(lTemp.path())});
  ASSERT_TRUE(lDialog);
  EXPECT_TRUE(lDialog->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_FALSE(lDialog->isModal());
  // The token and the future are fetched while the window exists, because both are still needed
  // after it has gone.
  const Ref<ICancellationToken> lToken = lDialog->CancellationToken();
  const std::shared_future<int> lDone = lDialog->ReadingDone();
  EXPECT_FALSE(lToken->IsCancellationRequested());
  lDialog->close();
  // Checked straight after close() with no event loop in between: closing itself cancels, not the
  // later deletion.
  EXPECT_TRUE(lToken->IsCancellationRequested());
  // The deletion is deferred to the event loop, which this macro keeps running until the pointer
  // is null.
  QTRY_VERIFY_WITH_TIMEOUT(lDialog.isNull(), cPropertiesGuardMs);
  // The worker leaves: at once when it saw the cancel, else after the last entry.
  ASSERT_EQ(lDone.wait_for(std::chrono::milliseconds(cPropertiesGuardMs)), std::future_status::ready);
  EXPECT_TRUE(lDone.get() == ECANCELED || lDone.get() == 0) << lDone.get();
  // Replies that arrive after the window went reach nothing.
  QCoreApplication::processEvents();
}

// ---- the way there ---------------------------------------------------------------------------

// Records what the Properties hook was asked to show; removes the hook when it goes.
class PropertiesHook : public PropertiesTree
{
protected:
  void SetUp() override
  {
    PropertiesTree::SetUp();
    // The handler is global to the process and holds this fixture's address, so it must be taken
    // out again before the fixture goes. Returning true reports the request as handled.
    TItemPropertiesHandler::SetOnShowProperties([this](const QList<Ref<IItemIdList>>& pItems) {
      QStringList lPaths;
      for (const Ref<IItemIdList>& lItem : pItems)
        lPaths << lItem->Path();
      fShown << lPaths;
      return true;
    });
  }
  void TearDown() override
  {
    // The hook goes first, so nothing can call into the fixture while the base class takes the
    // tree apart.
    TItemPropertiesHandler::SetOnShowProperties({});
    PropertiesTree::TearDown();
  }

  // One entry for each call, holding the paths of that call. This tells two items shown together
  // from two items shown one after the other.
  QList<QStringList> fShown;
};

TEST_F(PropertiesHook, ItemsCollectionsAndTheSharedMenuReachTheHook)
{
  const QString lA = fRoot + S("/a.txt"), lB = fRoot + S("/b.bin");
  TQivItemIdList::Parse(lA)->InvokeCommand(saProperties);
  const Ref<TItemIdListCollection> lBoth = Make<TItemIdListCollection>();
  lBoth->AddStrings({lA, lB});
  // Two items in one collection must reach the hook as one call with both paths, not as two calls.
  lBoth->InvokeCommand(saProperties);
  const Ref<TItemIdListCollection> lOne = Make<TItemIdListCollection>();
  lOne->Add(lB);
  const Ref<TQivShellContextMenu> lMenu = Make<TQivShellContextMenu>(lOne, TQivItemIdList::Parse(fRoot));
  EXPECT_TRUE(lMenu->InvokeCommand(ShellActionToVerb(saProperties)));
  // The background menu shows its folder's.
  const Ref<TQivShellContextMenu> lBackground =
      Make<TQivShellContextMenu>(Make<TItemIdListCollection>(), TQivItemIdList::Parse(fRoot));
  // With no items selected, the command falls to the folder the menu was made for.
  EXPECT_TRUE(lBackground->InvokeCommand(ShellActionToVerb(saProperties)));
  // The four requests in the order they were made: the single item, the collection, the item menu
  // and the background menu.
  EXPECT_EQ(fShown, (QList<QStringList>{{lA}, {lA, lB}, {lB}, {fRoot}}));

  // Without a window the menu says so and the items raise.
  TItemPropertiesHandler::SetOnShowProperties({});
  EXPECT_FALSE(lMenu->InvokeCommand(ShellActionToVerb(saProperties)));
  EXPECT_FALSE(lMenu->LastError().isEmpty());
  EXPECT_THROW(lBoth->InvokeCommand(saProperties), ENotSupportedException);
}

TEST_F(PropertiesHook, AltEnterInTheFolderListAndTheFileListShowsTheSelectedItems)
{
  TFilledList lList(fRoot);
  // The row is found by name, so the test does not depend on how the list is sorted.
  lList.List.selectionModel()->select(lList.List.Model()->index(lList.Row("b.bin"), 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(&lList.List, Qt::Key_Return, Qt::AltModifier);
  ASSERT_EQ(fShown.size(), 1);
  EXPECT_EQ(fShown.front(), QStringList{fRoot + S("/b.bin")});
  // The background menu shows the folder's own.
  TQivBackgroundContextMenu* lBackground = lList.List.BackgroundContextMenu();
  // Prepare() comes before the item's state is checked and the item triggered, since a menu that
  // is not opened here has nothing else to bring it up to date.
  lBackground->Prepare();
  ASSERT_TRUE(lBackground->PropertiesItem()->isEnabled());
  lBackground->PropertiesItem()->trigger();
  ASSERT_EQ(fShown.size(), 2);
  EXPECT_EQ(fShown.back(), QStringList{fRoot});
  // Emptied so that the file list's request below is again the first one counted.
  fShown.clear();

  TQivCustomFileList lFiles;
  lFiles.resize(400, 300);
  lFiles.show();
  // A file and a folder are added, and the hook must receive them in this order and in a single
  // call.
  lFiles.Add(fRoot + S("/a.txt"));
  lFiles.Add(fRoot + S("/sub"));
  lFiles.SelectAll();
  QTest::keyClick(&lFiles, Qt::Key_Return, Qt::AltModifier);
  ASSERT_EQ(fShown.size(), 1);
  EXPECT_EQ(fShown.back(), (QStringList{fRoot + S("/a.txt"), fRoot + S("/sub")}));
}

TEST_F(PropertiesHook, ThePathLabelsMenuOffersPropertiesAndShowsTheLabelsItem)
{
  // The label is given a function that turns its path into a shell item, so the test decides how
  // the item is made.
  TQivPathLabel lLabel([](const QString& pPath) { return TQivItemIdList::Parse(pPath); });
  lLabel.SetPath(fRoot + S("/a.txt"));
  const std::unique_ptr<QMenu> lMenu = lLabel.CreateContextMenu();
  // Looked up by its verb and not by its caption, so the caption can be checked on its own;
  // trigger() then runs the action without the menu being opened.
  QAction* lProperties = FindContextMenuVerb(lMenu.get(), ShellActionToVerb(saProperties));
  ASSERT_TRUE(lProperties);
  EXPECT_EQ(lProperties->text(), ShellActionToCaption(saProperties));
  lProperties->trigger();
  EXPECT_EQ(fShown, QList<QStringList>{{fRoot + S("/a.txt")}});
}

// The folder tree: Alt+Enter on a node shows that folder's Properties.
class PropertiesTreeView : public ShellTreeTest
{
protected:
  void SetUp() override
  {
    ShellTreeTest::SetUp();
    // Adds each path to one flat list, unlike the hook above, because a node stands for a single
    // folder. The handler again holds this fixture's address, so TearDown removes it before the
    // tree is taken down.
    TItemPropertiesHandler::SetOnShowProperties([this](const QList<Ref<IItemIdList>>& pItems) {
      for (const Ref<IItemIdList>& lItem : pItems)
        fShown << lItem->Path();
      return true;
    });
  }
  void TearDown() override
  {
    TItemPropertiesHandler::SetOnShowProperties({});
    ShellTreeTest::TearDown();
  }

  QStringList fShown;
};

TEST_F(PropertiesTreeView, AltEnterOnANodeShowsItsFolder)
{
  // The root is expanded first, so that its children are there to be found by name.
  Expanded(RootIndex());
  // The node is made the current one, and the shortcut must show this folder and not the root.
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), S("Alpha")));
  fTree->setFocus();
  QTest::keyClick(fTree.get(), Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(fShown, QStringList{fFolder + S("/Alpha")});
}

} // namespace
