// The move and copy of one selected object on real files of the test's own folder: every
// collision rule for moves and copies (the names that result, never a silent overwrite),
// a link planted at the target, a name taken while the item is transferred, folder moves
// that remove only the folders they emptied, a stale error of the thread, the log and
// undo script lines each item gives, special files made anew, and the items of one
// operation that meet at one target.
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "fileops/Qiv.FileOperations.MoveCopy.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "tests/fileops/RootOperationsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <list>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace RootOperationsTest;

namespace {

// A folder of the test: "a/" a folder, "a/b=text" a file with its text, "l->target" a
// symbolic link.
class TTransferFolder
{
public:
  explicit TTransferFolder(const QStringList& pEntries)
  {
    for (const QString& lEntry : pEntries) {
      if (lEntry.contains(QStringLiteral("->"))) {
        const QStringList lParts = lEntry.split(QStringLiteral("->"));
        QDir().mkpath(QFileInfo(Path(lParts[0])).path());
        EXPECT_EQ(::symlink(lParts[1].toUtf8().constData(), Path(lParts[0]).toUtf8().constData()), 0);
      } else if (lEntry.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(Path(lEntry));
      } else {
        const qsizetype lEqual = lEntry.indexOf(QLatin1Char('='));
        const QString lPath = Path(lEqual < 0 ? lEntry : lEntry.left(lEqual));
        QDir().mkpath(QFileInfo(lPath).path());
        QFile lFile(lPath);
        EXPECT_TRUE(lFile.open(QIODevice::WriteOnly)) << qPrintable(lEntry);
        if (lEqual >= 0)
          lFile.write(lEntry.mid(lEqual + 1).toUtf8());
      }
    }
  }
  QString Path(const QString& pRelative) const { return fDir.path() + QLatin1Char('/') + pRelative; }
  // Every item below the folder (links not followed): "name/" for a folder, "name=text"
  // for a file, "name->target" for a link; the undo script and the log left out.
  QStringList Listing() const
  {
    QStringList lResult;
    ListInto(fDir.path(), QString(), lResult);
    lResult.sort();
    return lResult;
  }
  void SetModified(const QString& pRelative, time_t pSeconds) const
  {
    const struct utimbuf lTimes
    {
      pSeconds, pSeconds
    };
    ASSERT_EQ(::utime(Path(pRelative).toUtf8().constData(), &lTimes), 0);
  }

private:
  static void ListInto(const QString& pFolder, const QString& pPrefix, QStringList& pResult)
  {
    for (const QFileInfo& lInfo :
         QDir(pFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      const QString lName = pPrefix + lInfo.fileName();
      if (lName == QStringLiteral("undo.sh") || lName == QStringLiteral("log.csv"))
        continue;
      if (lInfo.isSymLink())
        pResult << lName + QStringLiteral("->") + QFile::symLinkTarget(lInfo.filePath()).section(QLatin1Char('/'), -1);
      else if (lInfo.isDir()) {
        pResult << lName + QLatin1Char('/');
        ListInto(lInfo.filePath(), lName + QLatin1Char('/'), pResult);
      } else {
        QFile lFile(lInfo.filePath());
        EXPECT_TRUE(lFile.open(QIODevice::ReadOnly));
        pResult << lName + QLatin1Char('=') + QString::fromUtf8(lFile.readAll());
      }
    }
  }

  QTemporaryDir fDir;
};

// One run of the operation on pSelected ("a/b" below the folder) into "dst".
struct TTransferRun
{
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> Affected = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  QString Log;
  QString Undo;
  // The script without the shell functions each of its parts defines: the items' lines.
  QString UndoItems() const
  {
    QStringList lLines;
    bool lInFunction = false;
    for (const QString& lLine : Undo.split(u'\n')) {
      if (lLine.endsWith(QStringLiteral("() {")))
        lInFunction = true;
      else if (lInFunction && lLine == QStringLiteral("}"))
        lInFunction = false;
      else if (!lInFunction)
        lLines << lLine;
    }
    return lLines.join(u'\n');
  }
};

// The same with several selected objects in one operation, as found files are given.
// pCutOff: the undo script is left as a killed run leaves it (no footer, the writer only
// dropped), and Undo is what it held before that.
// pProgress: the run's progress (none when nil); pFlushItems: when not 0, the copies of a
// move to another file system are made durable in batches of that many.
TTransferRun RunTransfer(const TTransferFolder& pFolder, const QStringList& pSelected, bool pFolderSource,
                         TFileOperationType pType, TFileCollisionBehavior pRule, int pLevel,
                         TFileOperationFlags pFlags = {}, bool pCutOff = false,
                         const Ref<IQivProgressControl>& pProgress = nullptr, qsizetype pFlushItems = 0)
{
  TTransferRun lRun;
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(pFolder.Path(QStringLiteral("src")));
  TOperationWorkItemSettings lSettings;
  for (const QString& lSelected : pSelected)
    lSettings.Sources.append(ItemAt(lRoot, pFolder.Path(lSelected), pFolderSource));
  lSettings.FileOperationOptions =
      TFileOperationOptions::Create(pFolder.Path(QStringLiteral("dst")), pType, pFlags, pRule, pLevel);
  lSettings.Logging.AffectedElements = lRun.Affected;
  lSettings.Logging.Errors = lRun.Errors;
  lSettings.Logging.Logfile = TTextLog::Open(pFolder.Path(QStringLiteral("log.csv")));
  lSettings.Logging.Progress = pProgress;
  Ref<IUndoStreamWriter> lUndo = TFileOperationsUndoStreamWriter::Open(pFolder.Path(QStringLiteral("undo.sh")), true);
  TMoveCopyOperation lOperation(lSettings, lUndo);
  if (pFlushItems > 0)
    lOperation.SetFlushBounds(pFlushItems, std::numeric_limits<int64_t>::max());
  lOperation.InvokeMoveCopyAll();
  lSettings.Logging.Logfile->Finish(false, QString(), lRun.Affected->GetCount(), lRun.Errors->GetCount());
  const auto lReadScript = [&] {
    QFile lScript(pFolder.Path(QStringLiteral("undo.sh")));
    EXPECT_TRUE(lScript.open(QIODevice::ReadOnly));
    lRun.Undo = QString::fromUtf8(lScript.readAll());
  };
  if (pCutOff) {
    lReadScript();
    lUndo = nullptr;
  } else {
    lUndo->Finish();
    lReadScript();
  }
  QFile lLog(pFolder.Path(QStringLiteral("log.csv")));
  EXPECT_TRUE(lLog.open(QIODevice::ReadOnly));
  lRun.Log = QString::fromUtf8(lLog.readAll());
  return lRun;
}

TTransferRun RunTransfer(const TTransferFolder& pFolder, const QString& pSelected, bool pFolderSource,
                         TFileOperationType pType, TFileCollisionBehavior pRule, int pLevel,
                         TFileOperationFlags pFlags = {})
{
  return RunTransfer(pFolder, QStringList{pSelected}, pFolderSource, pType, pRule, pLevel, pFlags);
}

} // namespace

TEST(MoveCopyOperation, EveryCollisionRuleGivesItsNamesAndNeverOverwritesSilently)
{
  struct TCase
  {
    TFileOperationType Type;
    TFileCollisionBehavior Rule;
    bool TargetNewer;
    QStringList Expected;
    const char* LogDetail;
    const char* UndoLine; // empty: no undo line for the item
  };
  const QStringList cKept{QStringLiteral("dst/"), QStringLiteral("dst/a.txt=old"), QStringLiteral("src/"),
                          QStringLiteral("src/a.txt=new")};
  const TCase cCases[] = {
      {MoveOperation, KeepExisting, false, cKept, "Success. Skipped. The destination already exists.", ""},
      {MoveOperation,
       RenameExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a.bak0.txt=old"), QStringLiteral("dst/a.txt=new"),
        QStringLiteral("src/")},
       "Success.",
       "mv -n --"},
      {MoveOperation,
       ReplaceExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a.txt=new"), QStringLiteral("src/")},
       "Success.",
       "mv -n --"},
      {MoveOperation, ReplaceOlderExisting, true, cKept,
       "Success. Skipped. The destination already exists with a newer timestamp.", ""},
      {MoveOperation,
       ReplaceOlderExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a.txt=new"), QStringLiteral("src/")},
       "Success.",
       "mv -n --"},
      {MoveOperation,
       RenameNewIfExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a - Copy.txt=new"), QStringLiteral("dst/a.txt=old"),
        QStringLiteral("src/")},
       "Success.",
       "mv -n --"},
      {CopyOperation, KeepExisting, false, cKept, "Success. Skipped. The destination already exists.", ""},
      {CopyOperation,
       RenameExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a.bak0.txt=old"), QStringLiteral("dst/a.txt=new"),
        QStringLiteral("src/"), QStringLiteral("src/a.txt=new")},
       "Success.",
       "rm -f --"},
      {CopyOperation,
       ReplaceExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a.txt=new"), QStringLiteral("src/"),
        QStringLiteral("src/a.txt=new")},
       "Success.",
       "rm -f --"},
      {CopyOperation, ReplaceOlderExisting, true, cKept,
       "Success. Skipped. The destination already exists with a newer timestamp.", ""},
      {CopyOperation,
       ReplaceOlderExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a.txt=new"), QStringLiteral("src/"),
        QStringLiteral("src/a.txt=new")},
       "Success.",
       "rm -f --"},
      {CopyOperation,
       RenameNewIfExisting,
       false,
       {QStringLiteral("dst/"), QStringLiteral("dst/a - Copy.txt=new"), QStringLiteral("dst/a.txt=old"),
        QStringLiteral("src/"), QStringLiteral("src/a.txt=new")},
       "Success.",
       "rm -f --"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << EnumValueName(lCase.Type).toStdString() << " "
                                    << EnumValueName(lCase.Rule).toStdString());
    TTransferFolder lFolder({QStringLiteral("src/a.txt=new"), QStringLiteral("dst/a.txt=old")});
    lFolder.SetModified(QStringLiteral("src/a.txt"), 1600000000);
    lFolder.SetModified(QStringLiteral("dst/a.txt"), lCase.TargetNewer ? 1600000100 : 1500000000);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, lCase.Type, lCase.Rule, -1);
    EXPECT_EQ(lFolder.Listing(), lCase.Expected);
    EXPECT_EQ(lRun.Affected->GetCount(), 1);
    EXPECT_EQ(lRun.Errors->GetCount(), 0);
    // One line for the item, with its old place first.
    EXPECT_EQ(lRun.Log.count(lFolder.Path(QStringLiteral("src/a.txt"))), 1) << qPrintable(lRun.Log);
    EXPECT_TRUE(lRun.Log.contains(QString::fromUtf8(lCase.LogDetail))) << qPrintable(lRun.Log);
    if (*lCase.UndoLine)
      EXPECT_TRUE(lRun.UndoItems().contains(QString::fromUtf8(lCase.UndoLine))) << qPrintable(lRun.Undo);
    else
      EXPECT_FALSE(lRun.UndoItems().contains(QStringLiteral("mv -n --")) ||
                   lRun.UndoItems().contains(QStringLiteral("rm -f --")))
          << qPrintable(lRun.Undo);
  }
}

// Found files flattened into one folder: a later item never replaces what an earlier item
// of the same operation wrote, whatever the rule; it goes under the unique name, and the
// undo script puts each item back at its own place.
TEST(MoveCopyOperation, TwoItemsOfOneOperationNeverReplaceEachOther)
{
  const QStringList cBefore{QStringLiteral("src/a/x.txt=A"), QStringLiteral("src/b/x.txt=B"), QStringLiteral("dst/")};
  for (TFileOperationType lType : {MoveOperation, CopyOperation})
    for (TFileCollisionBehavior lRule : {ReplaceExisting, RenameExisting, ReplaceOlderExisting}) {
      SCOPED_TRACE(testing::Message() << EnumValueName(lType).toStdString() << " "
                                      << EnumValueName(lRule).toStdString());
      TTransferFolder lFolder(cBefore);
      // The later item is the newer one: a rule that replaces older targets would take it.
      lFolder.SetModified(QStringLiteral("src/a/x.txt"), 1500000000);
      lFolder.SetModified(QStringLiteral("src/b/x.txt"), 1600000000);
      const QStringList lListing = lFolder.Listing();
      const TTransferRun lRun = RunTransfer(lFolder, {QStringLiteral("src/a/x.txt"), QStringLiteral("src/b/x.txt")},
                                            false, lType, lRule, -1, TFileOperationFlags{PreserveTimestamps});
      EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
      EXPECT_EQ(lRun.Affected->GetCount(), 2);
      QStringList lExpected{QStringLiteral("dst/"),        QStringLiteral("dst/x - Copy.txt=B"),
                            QStringLiteral("dst/x.txt=A"), QStringLiteral("src/"),
                            QStringLiteral("src/a/"),      QStringLiteral("src/b/")};
      if (lType == CopyOperation)
        lExpected << QStringLiteral("src/a/x.txt=A") << QStringLiteral("src/b/x.txt=B");
      lExpected.sort();
      EXPECT_EQ(lFolder.Listing(), lExpected) << qPrintable(lRun.Log);
      EXPECT_TRUE(lRun.Log.contains(QStringLiteral("another item of this operation"))) << qPrintable(lRun.Log);
      EXPECT_EQ(QProcess::execute(QStringLiteral("sh"), {lFolder.Path(QStringLiteral("undo.sh"))}), 0)
          << qPrintable(lRun.Undo);
      EXPECT_EQ(lFolder.Listing(), lListing) << qPrintable(lRun.Undo);
    }
}

TEST(MoveCopyOperation, ALinkPlantedAtTheTargetIsNeverFollowed)
{
  struct TCase
  {
    TFileOperationType Type;
    TFileCollisionBehavior Rule;
    QString TargetAfter;
  };
  const TCase cCases[] = {
      {MoveOperation, ReplaceExisting, QStringLiteral("dst/a.txt=new")},
      {CopyOperation, ReplaceExisting, QStringLiteral("dst/a.txt=new")},
      {CopyOperation, ReplaceOlderExisting, QStringLiteral("dst/a.txt=new")},
      {MoveOperation, KeepExisting, QStringLiteral("dst/a.txt->victim.txt")},
      {CopyOperation, KeepExisting, QStringLiteral("dst/a.txt->victim.txt")},
      {CopyOperation, RenameNewIfExisting, QStringLiteral("dst/a - Copy.txt=new")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << EnumValueName(lCase.Type).toStdString() << " "
                                    << EnumValueName(lCase.Rule).toStdString());
    TTransferFolder lFolder({QStringLiteral("src/a.txt=new"), QStringLiteral("outside/victim.txt=precious"),
                             QStringLiteral("dst/a.txt->../outside/victim.txt")});
    lFolder.SetModified(QStringLiteral("outside/victim.txt"), 1500000000);
    RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, lCase.Type, lCase.Rule, -1);
    const QStringList lListing = lFolder.Listing();
    EXPECT_TRUE(lListing.contains(QStringLiteral("outside/victim.txt=precious"))) << qPrintable(lListing.join(u' '));
    EXPECT_TRUE(lListing.contains(lCase.TargetAfter)) << qPrintable(lListing.join(u' '));
  }
}

// A found file that became a folder since it was listed (a user swapped it) is neither
// moved nor copied with what the folder holds: the item fails, named in the log.
TEST(MoveCopyOperation, AListedFileThatIsAFolderNowIsLeftWithItsContent)
{
  for (const TFileOperationType lType : {MoveOperation, CopyOperation}) {
    SCOPED_TRACE(EnumValueName(lType).toStdString());
    TTransferFolder lFolder({QStringLiteral("src/a.txt/inner.txt=theirs"), QStringLiteral("dst/")});
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, lType, ReplaceExisting, -1);
    EXPECT_EQ(lFolder.Listing(),
              (QStringList{QStringLiteral("dst/"), QStringLiteral("src/"), QStringLiteral("src/a.txt/"),
                           QStringLiteral("src/a.txt/inner.txt=theirs")}));
    EXPECT_EQ(lRun.Affected->GetCount(), 0);
    EXPECT_EQ(lRun.Errors->GetCount(), 1);
    EXPECT_TRUE(lRun.Log.contains(QStringLiteral("is a folder now"))) << qPrintable(lRun.Log);
  }
}

TEST(MoveCopyOperation, ANameTakenDuringTheTransferGoesBackToTheRule)
{
  TTransferFolder lFolder({QStringLiteral("src/a.txt=new"), QStringLiteral("dst/")});
  // The rename meets a taken name once: the rule looks again and the item moves; it is
  // reported once.
  TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(QStringLiteral("src/a.txt")), ERROR_ALREADY_EXISTS, 1);
  const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, MoveOperation, KeepExisting, -1);
  TFaultInjection::Clear();
  EXPECT_EQ(lFolder.Listing(),
            (QStringList{QStringLiteral("dst/"), QStringLiteral("dst/a.txt=new"), QStringLiteral("src/")}));
  EXPECT_EQ(lRun.Affected->GetCount(), 1);
  EXPECT_EQ(lRun.Errors->GetCount(), 0);
  EXPECT_EQ(lRun.Log.count(lFolder.Path(QStringLiteral("src/a.txt"))), 1) << qPrintable(lRun.Log);
}

TEST(MoveCopyOperation, AFolderMoveRemovesOnlyTheFoldersItEmptied)
{
  struct TCase
  {
    QStringList Before;
    TFileCollisionBehavior Rule;
    QStringList Expected;
  };
  const QStringList cSource{QStringLiteral("src/sel/f1=1"), QStringLiteral("src/sel/sub/f2=2"),
                            QStringLiteral("src/sel/empty/")};
  const TCase cCases[] = {
      {cSource + QStringList{QStringLiteral("dst/")},
       KeepExisting,
       {QStringLiteral("dst/"), QStringLiteral("dst/sel/"), QStringLiteral("dst/sel/empty/"),
        QStringLiteral("dst/sel/f1=1"), QStringLiteral("dst/sel/sub/"), QStringLiteral("dst/sel/sub/f2=2"),
        QStringLiteral("src/")}},
      // One skipped file keeps the whole source folder.
      {cSource + QStringList{QStringLiteral("dst/sel/f1=old")},
       KeepExisting,
       {QStringLiteral("dst/"), QStringLiteral("dst/sel/"), QStringLiteral("dst/sel/empty/"),
        QStringLiteral("dst/sel/f1=old"), QStringLiteral("dst/sel/sub/"), QStringLiteral("dst/sel/sub/f2=2"),
        QStringLiteral("src/"), QStringLiteral("src/sel/"), QStringLiteral("src/sel/f1=1"),
        QStringLiteral("src/sel/sub/")}},
  };
  for (const TCase& lCase : cCases) {
    TTransferFolder lFolder(lCase.Before);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/sel"), true, MoveOperation, lCase.Rule, -1);
    EXPECT_EQ(lFolder.Listing(), lCase.Expected);
    EXPECT_EQ(lRun.Affected->GetCount(), 3);
    EXPECT_EQ(lRun.Errors->GetCount(), 0);
  }
}

// A progress that runs pOnStep once, at the step of the pAtStep-th item (the item's
// transfer follows it).
class TStepProgress : public TInterfacedObject, public virtual IQivProgressControl
{
public:
  explicit TStepProgress(std::function<void()> pOnStep, int pAtStep = 1)
      : fOnStep(std::move(pOnStep))
      , fStepsLeft(pAtStep)
  {
  }
  bool IsCancellationRequested() override { return false; }
  int32_t GetMax() override { return fMax; }
  QString GetCaption() override { return QString(); }
  void SetMax(int32_t pValue) override { fMax = pValue; }
  void SetCaption(const QString&) override {}
  void SetPosition(int32_t) override {}
  void SetMarquee(bool) override {}
  bool GetMarquee() override { return false; }
  void StepIt(int32_t pDelta, const QString&, const QString&) override
  {
    if (pDelta > 0 && fOnStep && --fStepsLeft == 0)
      std::exchange(fOnStep, nullptr)();
  }
  void Show() override {}
  void Close() override {}
  void Cancel() override {}

private:
  std::function<void()> fOnStep;
  int fStepsLeft;
  int32_t fMax = 0;
};

// The folders the first file of a folder was walked through are held for the next: one
// that is moved away and has a link put in its place (to itself where it went, or to
// another folder) takes the next file nowhere, and that file fails.
TEST(MoveCopyOperation, AHeldFolderSwappedForALinkTakesNoFurtherFile)
{
  struct TCase
  {
    const char* Name;
    const char* Folder; // moved to moved/sub after the first file
    const char* Link;   // what the link put in its place points at
  };
  const TCase cCases[] = {
      {"target folder, link to where it went", "dst/sel/sub", "../../moved/sub"},
      {"target folder, link to another folder", "dst/sel/sub", "../../outside"},
      {"source folder, link to where it went", "src/sel/sub", "../../moved/sub"},
  };
  for (const TCase& lCase : cCases)
    for (const TFileOperationType lType : {CopyOperation, MoveOperation}) {
      SCOPED_TRACE(testing::Message() << lCase.Name << ", " << EnumValueName(lType).toStdString());
      TTransferFolder lFolder({QStringLiteral("src/sel/sub/f1=1"), QStringLiteral("src/sel/sub/f2=2"),
                               QStringLiteral("dst/"), QStringLiteral("moved/"), QStringLiteral("outside/")});
      const QString lSwapped = lFolder.Path(QString::fromLatin1(lCase.Folder));
      TTransferRun lRun;
      TOperationWorkItemSettings lSettings;
      lSettings.SetSource(
          ItemAt(LocalRoot(lFolder.Path(QStringLiteral("src"))), lFolder.Path(QStringLiteral("src/sel")), true));
      lSettings.FileOperationOptions =
          TFileOperationOptions::Create(lFolder.Path(QStringLiteral("dst")), lType, {}, KeepExisting, -1);
      lSettings.Logging.AffectedElements = lRun.Affected;
      lSettings.Logging.Errors = lRun.Errors;
      lSettings.Logging.Progress = Make<TStepProgress>(
          [&] {
            ASSERT_EQ(::rename(qPrintable(lSwapped), qPrintable(lFolder.Path(QStringLiteral("moved/sub")))), 0);
            ASSERT_EQ(::symlink(lCase.Link, qPrintable(lSwapped)), 0);
          },
          2);
      TMoveCopyOperation(lSettings, nullptr).InvokeMoveCopyAll();
      EXPECT_EQ(lRun.Affected->GetCount(), 1);
      EXPECT_EQ(lRun.Errors->GetCount(), 1);
      EXPECT_TRUE(QDir(lFolder.Path(QStringLiteral("outside")))
                      .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
      // The moved folder holds what it held when it went, and nothing came in since: the
      // first file's copy (a target folder), or the source files not moved before it.
      const QStringList lMoved = QDir(lFolder.Path(QStringLiteral("moved/sub")))
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      const bool lTarget = QByteArray(lCase.Folder).startsWith("dst");
      EXPECT_EQ(lMoved.size(), lTarget || lType == MoveOperation ? 1 : 2) << qPrintable(lMoved.join(u' '));
      if (!lTarget) {
        EXPECT_EQ(QDir(lFolder.Path(QStringLiteral("dst/sel/sub"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
      }
    }
}

// A copy's kept times reach the folders as well: every folder made below the destination
// ends with its source folder's modification time, as `cp -a` leaves it, though files were
// written into it afterwards; without the flag the folders are as the writes left them.
TEST(MoveCopyOperation, ACopysKeptTimesReachTheFoldersAfterTheirFiles)
{
  const TFileOperationType lType = CopyOperation;
  for (const bool lKeep : {true, false}) {
    SCOPED_TRACE(lKeep ? "kept" : "not kept");
    TTransferFolder lFolder({QStringLiteral("src/sel/a/b/f1=1"), QStringLiteral("src/sel/a/f2=2"),
                             QStringLiteral("src/sel/empty/"), QStringLiteral("dst/")});
    const std::pair<const char*, time_t> cTimes[] = {
        {"sel", 1000000000}, {"sel/a", 1100000000}, {"sel/a/b", 1200000000}, {"sel/empty", 1300000000}};
    for (const auto& [lName, lSeconds] : cTimes)
      lFolder.SetModified(QStringLiteral("src/") + QLatin1String(lName), lSeconds);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/sel"), true, lType, KeepExisting, -1,
                                          lKeep ? TFileOperationFlags{PreserveTimestamps} : TFileOperationFlags{});
    EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
    for (const auto& [lName, lSeconds] : cTimes) {
      struct stat lStat;
      ASSERT_EQ(::lstat(qPrintable(lFolder.Path(QStringLiteral("dst/") + QLatin1String(lName))), &lStat), 0) << lName;
      EXPECT_TRUE(S_ISDIR(lStat.st_mode)) << lName;
      EXPECT_EQ(lStat.st_mtim.tv_sec == lSeconds, lKeep) << lName;
    }
  }
}

TEST(MoveCopyOperation, AFileThatArrivesInTheSourceDuringTheMoveKeepsItsFolder)
{
  TTransferFolder lFolder({QStringLiteral("src/sel/sub/f1=1"), QStringLiteral("dst/")});
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lFolder.Path(QStringLiteral("src")));
  TOperationWorkItemSettings lSettings;
  lSettings.SetSource(ItemAt(lRoot, lFolder.Path(QStringLiteral("src/sel")), true));
  lSettings.FileOperationOptions =
      TFileOperationOptions::Create(lFolder.Path(QStringLiteral("dst")), MoveOperation, {}, KeepExisting, -1);
  lSettings.Logging.Progress = Make<TStepProgress>([&] {
    QFile lLate(lFolder.Path(QStringLiteral("src/sel/late.txt")));
    ASSERT_TRUE(lLate.open(QIODevice::WriteOnly));
    lLate.write("late");
  });
  TMoveCopyOperation lOperation(lSettings, nullptr);
  lOperation.InvokeMoveCopyAll();
  EXPECT_EQ(lFolder.Listing(),
            (QStringList{QStringLiteral("dst/"), QStringLiteral("dst/sel/"), QStringLiteral("dst/sel/sub/"),
                         QStringLiteral("dst/sel/sub/f1=1"), QStringLiteral("src/"), QStringLiteral("src/sel/"),
                         QStringLiteral("src/sel/late.txt=late")}));
}

TEST(MoveCopyOperation, AStaleErrorOfTheThreadDoesNotEndTheSource)
{
  QStringList lBefore{QStringLiteral("src/sel/free=1")};
  for (int i = 0; i < 12; ++i) {
    lBefore << QStringLiteral("src/sel/taken%1=new").arg(i) << QStringLiteral("dst/sel/taken%1=old").arg(i);
  }
  TTransferFolder lFolder(lBefore);
  SetLastError(ERROR_NOT_SUPPORTED);
  const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/sel"), true, MoveOperation, KeepExisting, -1);
  EXPECT_TRUE(lFolder.Listing().contains(QStringLiteral("dst/sel/free=1")));
  EXPECT_EQ(lRun.Affected->GetCount(), 13);
}

TEST(MoveCopyOperation, AMoveToAnotherFileSystemNeverWritesThroughALinkAtTheTarget)
{
  struct TCase
  {
    TFileCollisionBehavior Rule;
    QStringList Before;
    QStringList Expected;
  };
  const TCase cCases[] = {
      {ReplaceExisting,
       {QStringLiteral("src/a.txt=new"), QStringLiteral("outside/victim.txt=precious"),
        QStringLiteral("dst/a.txt->../outside/victim.txt")},
       {QStringLiteral("dst/"), QStringLiteral("dst/a.txt=new"), QStringLiteral("outside/"),
        QStringLiteral("outside/victim.txt=precious"), QStringLiteral("src/")}},
      {KeepExisting,
       {QStringLiteral("src/a.txt=new"), QStringLiteral("dst/")},
       {QStringLiteral("dst/"), QStringLiteral("dst/a.txt=new"), QStringLiteral("src/")}},
      {KeepExisting,
       {QStringLiteral("src/l->a.txt"), QStringLiteral("src/a.txt=x"), QStringLiteral("dst/")},
       {QStringLiteral("dst/"), QStringLiteral("dst/l->a.txt"), QStringLiteral("src/"), QStringLiteral("src/a.txt=x")}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(EnumValueName(lCase.Rule).toStdString());
    TTransferFolder lFolder(lCase.Before);
    const QString lSelected = lCase.Before.first().section(QLatin1Char('='), 0, 0).section(QStringLiteral("->"), 0, 0);
    // The rename meets another file system: the item is copied and the source removed.
    TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(lSelected), ERROR_NOT_SAME_DEVICE, 1);
    const TTransferRun lRun = RunTransfer(lFolder, lSelected, false, MoveOperation, lCase.Rule, -1);
    TFaultInjection::Clear();
    EXPECT_EQ(lFolder.Listing(), lCase.Expected);
    EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
  }
}

// A folder moved to another file system (the rename meets EXDEV) or copied arrives as it
// was: a 255-byte name (the copy's temporary name beside it must fit NAME_MAX too), times to
// the nanosecond (modification always, access for moves and where asked), and the modes of
// the folders made for it.
TEST(MoveCopyOperation, AMoveToAnotherFileSystemOrACopyKeepsNamesTimesAndFolderModes)
{
  // 127 two-byte characters and one byte: a cut of the name at any byte could split one.
  QString lLongName(127, QChar(0xE9));
  lLongName += QLatin1Char('x');
  ASSERT_EQ(lLongName.toUtf8().size(), 255);
  const timespec cAccessed{1500000000, 123456789};
  const timespec cModified{1600000000, 987654356};
  struct TCase
  {
    TFileOperationType Type;
    TFileOperationFlags Flags;
    bool AccessKept;
  };
  const TCase cCases[] = {{MoveOperation, {}, true},
                          {MoveOperation, {PreserveTimestamps}, true},
                          {CopyOperation, {}, false},
                          {CopyOperation, {PreserveTimestamps}, true}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(EnumValueName(lCase.Type).toStdString() + (lCase.Flags.Contains(PreserveTimestamps) ? " kept" : ""));
    // A moved link keeps its own modification time too.
    QStringList lFiles{QStringLiteral("src/sel/") + lLongName, QStringLiteral("src/sel/sub/f")};
    TTransferFolder lFolder({lFiles[0] + QStringLiteral("=long"), lFiles[1] + QStringLiteral("=f"),
                             QStringLiteral("src/sel/l->sub/f"), QStringLiteral("dst/")});
    if (lCase.Type == MoveOperation)
      lFiles << QStringLiteral("src/sel/l");
    const timespec lTimes[2] = {cAccessed, cModified};
    for (const QString& lFile : lFiles) {
      ASSERT_EQ(::utimensat(AT_FDCWD, lFolder.Path(lFile).toUtf8().constData(), lTimes, AT_SYMLINK_NOFOLLOW), 0);
      if (lCase.Type == MoveOperation)
        TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(lFile), ERROR_NOT_SAME_DEVICE, 1);
    }
    ASSERT_EQ(::chmod(lFolder.Path(QStringLiteral("src/sel/sub")).toUtf8().constData(), 0711), 0);
    ASSERT_EQ(::chmod(lFolder.Path(QStringLiteral("src/sel")).toUtf8().constData(), 0750), 0);
    const TTransferRun lRun =
        RunTransfer(lFolder, QStringLiteral("src/sel"), true, lCase.Type, KeepExisting, -1, lCase.Flags);
    TFaultInjection::Clear();
    EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
    for (const QString& lFile : lFiles) {
      SCOPED_TRACE(lFile.toStdString());
      struct stat lStat;
      const bool lArrived =
          ::lstat(lFolder.Path(QStringLiteral("dst") + lFile.mid(3)).toUtf8().constData(), &lStat) == 0;
      EXPECT_TRUE(lArrived);
      if (!lArrived)
        continue;
      EXPECT_EQ(lStat.st_mtim.tv_sec, cModified.tv_sec);
      EXPECT_EQ(lStat.st_mtim.tv_nsec, cModified.tv_nsec);
      // A link's access time is its own too, but any later reading of the link moves it.
      if (lCase.AccessKept && !S_ISLNK(lStat.st_mode)) {
        EXPECT_EQ(lStat.st_atim.tv_sec, cAccessed.tv_sec);
        EXPECT_EQ(lStat.st_atim.tv_nsec, cAccessed.tv_nsec);
      }
      EXPECT_EQ(PathExists(lFolder.Path(lFile), TItemKind::Any, TFollowLinks::No), lCase.Type == CopyOperation);
    }
    for (const auto& [lMade, lMode] : {std::pair{"dst/sel", 0750}, std::pair{"dst/sel/sub", 0711}}) {
      struct stat lStat;
      ASSERT_EQ(::lstat(lFolder.Path(QLatin1String(lMade)).toUtf8().constData(), &lStat), 0) << lMade;
      EXPECT_EQ(lStat.st_mode & 07777, mode_t(lMode)) << lMade;
    }
  }
}

// Two names of one file in a folder moved to another file system (each rename meets EXDEV)
// or copied arrive as two names of one file, as `mv` and `cp -a` keep them; a file of one
// name beside them stays a file of its own.
TEST(MoveCopyOperation, HardLinksWithinAMovedOrCopiedFolderStayLinks)
{
  for (TFileOperationType lType : {MoveOperation, CopyOperation}) {
    SCOPED_TRACE(EnumValueName(lType).toStdString());
    TTransferFolder lFolder(
        {QStringLiteral("src/sel/a=shared"), QStringLiteral("src/sel/single=own"), QStringLiteral("dst/")});
    ASSERT_TRUE(QDir().mkpath(lFolder.Path(QStringLiteral("src/sel/sub"))));
    ASSERT_EQ(::link(lFolder.Path(QStringLiteral("src/sel/a")).toUtf8().constData(),
                     lFolder.Path(QStringLiteral("src/sel/sub/b")).toUtf8().constData()),
              0);
    if (lType == MoveOperation)
      for (const char* lName : {"src/sel/a", "src/sel/sub/b", "src/sel/single"})
        TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(QLatin1String(lName)), ERROR_NOT_SAME_DEVICE, 1);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/sel"), true, lType, KeepExisting, -1);
    TFaultInjection::Clear();
    EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
    const auto lStatOf = [&lFolder](const char* pName) {
      struct stat lStat = {};
      EXPECT_EQ(::lstat(lFolder.Path(QLatin1String(pName)).toUtf8().constData(), &lStat), 0) << pName;
      return lStat;
    };
    const struct stat lA = lStatOf("dst/sel/a"), lB = lStatOf("dst/sel/sub/b"), lSingle = lStatOf("dst/sel/single");
    EXPECT_EQ(lA.st_ino, lB.st_ino);
    EXPECT_EQ(lA.st_nlink, nlink_t(2));
    EXPECT_EQ(lSingle.st_nlink, nlink_t(1));
    EXPECT_NE(lSingle.st_ino, lA.st_ino);
    const QStringList lListing = lFolder.Listing();
    EXPECT_TRUE(lListing.contains(QStringLiteral("dst/sel/sub/b=shared"))) << qPrintable(lListing.join(u' '));
    EXPECT_EQ(lListing.contains(QStringLiteral("src/sel/a=shared")), lType == CopyOperation);
    if (lType == CopyOperation) {
      // The copy is a file of its own: the source keeps its two names and nothing more.
      EXPECT_NE(lStatOf("src/sel/a").st_ino, lA.st_ino);
      EXPECT_EQ(lStatOf("src/sel/a").st_nlink, nlink_t(2));
    }
  }
}

// The copies of two names of one file are one file, and the undo script takes both away
// in either order of their lines: the workers write them in the order they reach the
// script, and the name that goes first moves the change time of the other.
TEST(MoveCopyOperation, TheUndoScriptTakesBothCopiedNamesOfOneFileInEitherOrder)
{
  for (const bool lSwapped : {false, true}) {
    SCOPED_TRACE(lSwapped ? "the lines of the two names swapped" : "the lines as written");
    TTransferFolder lFolder(
        {QStringLiteral("src/sel/a=shared"), QStringLiteral("src/sel/sub/"), QStringLiteral("dst/")});
    ASSERT_EQ(::link(lFolder.Path(QStringLiteral("src/sel/a")).toUtf8().constData(),
                     lFolder.Path(QStringLiteral("src/sel/sub/b")).toUtf8().constData()),
              0);
    const QStringList lListing = lFolder.Listing();
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/sel"), true, CopyOperation, KeepExisting, -1);
    ASSERT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
    QStringList lLines = lRun.Undo.split(u'\n');
    const auto lLineOf = [&](const char* pCopy) {
      const QString lRemoval = QStringLiteral("rm -f -- '") + lFolder.Path(QLatin1String(pCopy)) + u'\'';
      return std::find_if(lLines.cbegin(), lLines.cend(),
                          [&](const QString& pLine) { return pLine.contains(lRemoval); }) -
             lLines.cbegin();
    };
    const qsizetype lA = lLineOf("dst/sel/a"), lB = lLineOf("dst/sel/sub/b");
    ASSERT_LT(lA, lLines.size()) << qPrintable(lRun.Undo);
    ASSERT_LT(lB, lLines.size()) << qPrintable(lRun.Undo);
    if (lSwapped)
      lLines.swapItemsAt(lA, lB);
    QFile lScript(lFolder.Path(QStringLiteral("undo.sh")));
    ASSERT_TRUE(lScript.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lScript.write(lLines.join(u'\n').toUtf8());
    lScript.close();
    QProcess lUndo;
    lUndo.start(QStringLiteral("sh"), {lFolder.Path(QStringLiteral("undo.sh"))});
    ASSERT_TRUE(lUndo.waitForFinished(-1));
    const QString lErrors = QString::fromUtf8(lUndo.readAllStandardError());
    EXPECT_EQ(lUndo.exitCode(), 0) << qPrintable(lErrors) << qPrintable(lLines.join(u'\n'));
    EXPECT_EQ(lErrors, QString());
    EXPECT_EQ(lFolder.Listing(), lListing);
  }
}

// A FIFO or a socket is never opened: a move to another file system and a copy make it
// anew at the target with its type, mode and modification time. The run goes on a thread
// of its own with a deadline, so that a transfer that waits on a FIFO fails the test
// instead of holding the suite; a writer opened then lets the waiting open go on, so that
// the thread ends.
TEST(MoveCopyOperation, ASpecialFileIsMadeAnewAtTheTargetAndNeverOpened)
{
  for (const mode_t lKind : {mode_t(S_IFIFO), mode_t(S_IFSOCK)})
    for (TFileOperationType lType : {MoveOperation, CopyOperation}) {
      SCOPED_TRACE(testing::Message() << EnumValueName(lType).toStdString() << " " << std::oct << lKind);
      TTransferFolder lFolder({QStringLiteral("src/"), QStringLiteral("dst/")});
      const QByteArray lSource = QFile::encodeName(lFolder.Path(QStringLiteral("src/p")));
      const QByteArray lTarget = QFile::encodeName(lFolder.Path(QStringLiteral("dst/p")));
      if (lKind == S_IFIFO) {
        ASSERT_EQ(::mkfifo(lSource.constData(), 0600), 0);
      } else {
        const int lSocket = BindSocketFile(lSource);
        ASSERT_GE(lSocket, 0) << std::strerror(errno);
        ::close(lSocket);
      }
      ASSERT_EQ(::chmod(lSource.constData(), 0640), 0);
      const timespec cTimes[2] = {{1500000000, 123456789}, {1600000000, 987654356}};
      ASSERT_EQ(::utimensat(AT_FDCWD, lSource.constData(), cTimes, AT_SYMLINK_NOFOLLOW), 0);
      // The rename of a move meets another file system: the FIFO is made at the target.
      if (lType == MoveOperation)
        TFaultInjection::ArmForAnyThread(TFaultPoint::Move, lFolder.Path(QStringLiteral("src/p")),
                                         ERROR_NOT_SAME_DEVICE, 1);
      std::mutex lLock;
      std::condition_variable lEnded;
      bool lDone = false;
      TTransferRun lRun;
      std::thread lWorker([&] {
        TTransferRun lResult = RunTransfer(lFolder, QStringLiteral("src/p"), false, lType, KeepExisting, -1);
        std::lock_guard lGuard(lLock);
        lRun = std::move(lResult);
        lDone = true;
        lEnded.notify_all();
      });
      bool lInTime = false;
      {
        std::unique_lock lGuard(lLock);
        lInTime = lEnded.wait_for(lGuard, std::chrono::seconds(30), [&] { return lDone; });
      }
      EXPECT_TRUE(lInTime) << "the transfer waits on the FIFO";
      if (!lInTime) {
        // The waiting open (of the source, or of the FIFO already made at the target) ends.
        for (const QByteArray& lPath : {lSource, lTarget}) {
          const int lWriter = ::open(lPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (lWriter >= 0)
            ::close(lWriter);
        }
      }
      lWorker.join();
      TFaultInjection::ClearAnyThread();
      EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
      struct stat lStat;
      ASSERT_EQ(::lstat(lTarget.constData(), &lStat), 0);
      EXPECT_EQ(lStat.st_mode & S_IFMT, lKind) << std::oct << lStat.st_mode;
      EXPECT_EQ(lStat.st_mode & 07777, 0640u);
      EXPECT_EQ(lStat.st_mtim.tv_sec, cTimes[1].tv_sec);
      EXPECT_EQ(lStat.st_mtim.tv_nsec, cTimes[1].tv_nsec);
      EXPECT_EQ(::lstat(lSource.constData(), &lStat) == 0, lType == CopyOperation);
    }
}

TEST(MoveCopyOperation, TheUndoScriptOfAFolderMoveOrCopyPutsEverythingBack)
{
  const QStringList cBefore{QStringLiteral("src/sel/f1=1"), QStringLiteral("src/sel/sub/f2=2"),
                            QStringLiteral("src/sel/empty/"), QStringLiteral("src/sel/l->f1"), QStringLiteral("dst/")};
  for (TFileOperationType lType : {MoveOperation, CopyOperation}) {
    SCOPED_TRACE(EnumValueName(lType).toStdString());
    TTransferFolder lFolder(cBefore);
    const QStringList lListing = lFolder.Listing();
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/sel"), true, lType, KeepExisting, -1);
    EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
    EXPECT_NE(lFolder.Listing(), lListing);
    EXPECT_EQ(QProcess::execute(QStringLiteral("sh"), {lFolder.Path(QStringLiteral("undo.sh"))}), 0)
        << qPrintable(lRun.Undo);
    EXPECT_EQ(lFolder.Listing(), lListing) << qPrintable(lRun.Undo);
  }
}

// A run cut off before its end (the undo writer dropped, no footer) leaves a script that
// already holds a line for every moved item, puts them back and says that it is incomplete;
// the line of a move that failed, written before the move was tried, does nothing.
TEST(MoveCopyOperation, TheUndoScriptOfACutOffMoveHasEveryMovedItemAndSaysItIsIncomplete)
{
  const QStringList cBefore{QStringLiteral("src/sel/f1=1"), QStringLiteral("src/sel/sub/f2=2"),
                            QStringLiteral("src/sel/stays=3"), QStringLiteral("dst/")};
  TTransferFolder lFolder(cBefore);
  const QStringList lListing = lFolder.Listing();
  TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(QStringLiteral("src/sel/stays")), ERROR_ACCESS_DENIED, 10);
  const TTransferRun lRun =
      RunTransfer(lFolder, {QStringLiteral("src/sel")}, true, MoveOperation, KeepExisting, -1, {}, true);
  TFaultInjection::Clear();
  ASSERT_EQ(lRun.Errors->GetCount(), 1) << qPrintable(lRun.Log);
  for (const char* lMoved : {"dst/sel/f1", "dst/sel/sub/f2"})
    EXPECT_TRUE(lRun.Undo.contains(lFolder.Path(QLatin1String(lMoved)))) << lMoved << "\n" << qPrintable(lRun.Undo);
  // The failed move has its line as well: it was written before the move was tried.
  EXPECT_TRUE(lRun.Undo.contains(lFolder.Path(QStringLiteral("dst/sel/stays")))) << qPrintable(lRun.Undo);
  QProcess lUndo;
  lUndo.start(QStringLiteral("sh"), {lFolder.Path(QStringLiteral("undo.sh"))});
  ASSERT_TRUE(lUndo.waitForFinished(-1));
  const QString lErrors = QString::fromUtf8(lUndo.readAllStandardError());
  EXPECT_EQ(lUndo.exitCode(), 1) << qPrintable(lErrors) << qPrintable(lRun.Undo);
  EXPECT_EQ(lErrors, QStringLiteral("This undo script is incomplete: the operation that wrote it was cut off; what "
                                    "it moved after its last line is not undone.\n"))
      << qPrintable(lRun.Undo);
  // The folders the run made stay: their removal was the footer's.
  QStringList lExpected = lListing;
  lExpected << QStringLiteral("dst/sel/") << QStringLiteral("dst/sel/sub/");
  lExpected.sort();
  EXPECT_EQ(lFolder.Listing(), lExpected) << qPrintable(lRun.Undo);
}

TEST(MoveCopyOperation, AFolderCopiedIntoItsOwnParentGoesUnderANewName)
{
  TTransferFolder lFolder({QStringLiteral("dst/A/x=1"), QStringLiteral("dst/A/sub/y=2"), QStringLiteral("src/")});
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lFolder.Path(QStringLiteral("dst")));
  TOperationWorkItemSettings lSettings;
  lSettings.SetSource(ItemAt(lRoot, lFolder.Path(QStringLiteral("dst/A")), true));
  lSettings.FileOperationOptions =
      TFileOperationOptions::Create(lFolder.Path(QStringLiteral("dst")), CopyOperation, {}, RenameNewIfExisting, 1);
  TMoveCopyOperation(lSettings, nullptr).InvokeMoveCopyAll();
  EXPECT_EQ(lFolder.Listing(),
            (QStringList{QStringLiteral("dst/"), QStringLiteral("dst/A - Copy/"), QStringLiteral("dst/A - Copy/sub/"),
                         QStringLiteral("dst/A - Copy/sub/y=2"), QStringLiteral("dst/A - Copy/x=1"),
                         QStringLiteral("dst/A/"), QStringLiteral("dst/A/sub/"), QStringLiteral("dst/A/sub/y=2"),
                         QStringLiteral("dst/A/x=1"), QStringLiteral("src/")}));
}

TEST(MoveCopyOperation, ACopiedLinkStaysALink)
{
  TTransferFolder lFolder({QStringLiteral("src/f=1"), QStringLiteral("src/l->f"), QStringLiteral("dst/")});
  RunTransfer(lFolder, QStringLiteral("src/l"), false, CopyOperation, KeepExisting, -1);
  EXPECT_TRUE(lFolder.Listing().contains(QStringLiteral("dst/l->f"))) << qPrintable(lFolder.Listing().join(u' '));
}

// A transfer whose copy cannot be renamed into place (the target's file system turned
// read-only) removes the copy; where even that fails, the copy that stays is named in the
// log. The source is kept, whole, either way.
TEST(MoveCopyOperation, ACopyThatCannotReachItsPlaceIsRemovedOrNamedInTheLog)
{
  // A copy that replaces nothing is written into a file without a name: when it cannot be
  // put in place nothing is there to remove, and nothing is left whatever a removal would do.
  struct TCase
  {
    const char* Name;
    TFileOperationType Type;
    bool RemovalFails;
    qsizetype Left;
  };
  const TCase cCases[] = {
      {"a copy", CopyOperation, false, 0},
      {"a copy, a removal would fail too", CopyOperation, true, 0},
      {"a move to another file system", MoveOperation, false, 0},
      {"a move to another file system, the removal fails too", MoveOperation, true, 1},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TTransferFolder lFolder({QStringLiteral("src/a.txt=content"), QStringLiteral("dst/")});
    if (lCase.Type == MoveOperation)
      TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(QStringLiteral("src/a.txt")), ERROR_NOT_SAME_DEVICE, 1);
    // The rename of the copy into place, then its removal.
    TFaultInjection::Arm(TFaultPoint::Move, QString(), ERROR_WRITE_PROTECT, 1);
    if (lCase.RemovalFails)
      TFaultInjection::Arm(TFaultPoint::Delete, QString(), ERROR_WRITE_PROTECT, 1);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, lCase.Type, KeepExisting, -1);
    TFaultInjection::Clear();
    EXPECT_EQ(lRun.Errors->GetCount(), 1) << qPrintable(lRun.Log);
    const QStringList lLeft =
        QDir(lFolder.Path(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(lLeft.size(), lCase.Left) << qPrintable(lLeft.join(u' '));
    for (const QString& lName : lLeft) {
      EXPECT_TRUE(lName.startsWith(QStringLiteral(".a.txt.")) && lName.endsWith(QStringLiteral(".tmp")))
          << qPrintable(lName);
      EXPECT_TRUE(lRun.Log.contains(lFolder.Path(QStringLiteral("dst/")) + lName)) << qPrintable(lRun.Log);
    }
    EXPECT_TRUE(lFolder.Listing().contains(QStringLiteral("src/a.txt=content")));
  }
}

// A copy that replaces nothing is written into a file without a name and named only once it
// is whole: the target folder never shows a half-written file or a temporary name, the
// copy is one regular file of one name with the source's mode and times, a failure on the
// way leaves nothing, and a name taken at the last step goes back to the rule.
TEST(MoveCopyOperation, ACopyThatReplacesNothingAppearsWholeOrNotAtAll)
{
  struct TCase
  {
    const char* Name;
    TFaultPoint Point;
    uint32_t Code;
    bool Copied;
  };
  const TCase cCases[] = {
      {"a copy", TFaultPoint::Open, 0, true},
      {"a copy onto a full disk", TFaultPoint::Transfer, ERROR_DISK_FULL, false},
      {"a copy whose name is taken as it is put in place", TFaultPoint::Move, ERROR_ALREADY_EXISTS, true},
      {"a copy that cannot be put in place", TFaultPoint::Move, ERROR_WRITE_PROTECT, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TTransferFolder lFolder({QStringLiteral("src/sub/a.txt=content of a"), QStringLiteral("dst/")});
    const QByteArray lSource = lFolder.Path(QStringLiteral("src/sub/a.txt")).toUtf8();
    ASSERT_EQ(::chmod(lSource.constData(), 0640), 0);
    const struct timespec lTimes[2] = {{1500000000, 123456789}, {1600000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lSource.constData(), lTimes, AT_SYMLINK_NOFOLLOW), 0);
    if (lCase.Code != 0)
      TFaultInjection::Arm(lCase.Point, QString(), lCase.Code, 1);
    // As a search's found file is copied: the folders below "src" are kept.
    const int lLevel = int(lFolder.Path(QStringLiteral("src")).split(u'/', Qt::SkipEmptyParts).size());
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/sub/a.txt"), false, CopyOperation, KeepExisting,
                                          lLevel, TFileOperationFlags{PreserveTimestamps});
    TFaultInjection::Clear();
    const QStringList lTarget =
        QDir(lFolder.Path(QStringLiteral("dst/sub"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Looked at before anything reads the copy (a read may change its access time).
    struct stat lCopy;
    const bool lCopyThere = ::lstat(lFolder.Path(QStringLiteral("dst/sub/a.txt")).toUtf8().constData(), &lCopy) == 0;
    EXPECT_TRUE(lFolder.Listing().contains(QStringLiteral("src/sub/a.txt=content of a")));
    if (!lCase.Copied) {
      EXPECT_TRUE(lTarget.isEmpty()) << qPrintable(lTarget.join(u' '));
      ASSERT_EQ(lRun.Errors->GetCount(), 1) << qPrintable(lRun.Log);
      EXPECT_EQ(lRun.Errors->GetItem(0)->GetPlainValue(Own(vt_ErrorCode)), int64_t(lCase.Code));
      EXPECT_EQ(lRun.Affected->GetCount(), 0);
      continue;
    }
    EXPECT_EQ(lTarget, QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(lFolder.Listing().contains(QStringLiteral("dst/sub/a.txt=content of a")));
    EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
    EXPECT_EQ(lRun.Affected->GetCount(), 1);
    ASSERT_TRUE(lCopyThere);
    EXPECT_TRUE(S_ISREG(lCopy.st_mode));
    EXPECT_EQ(lCopy.st_mode & 07777, 0640u);
    EXPECT_EQ(lCopy.st_nlink, 1u);
    EXPECT_EQ(lCopy.st_uid, ::geteuid());
    EXPECT_EQ(lCopy.st_mtim.tv_sec, lTimes[1].tv_sec);
    EXPECT_EQ(lCopy.st_mtim.tv_nsec, lTimes[1].tv_nsec);
    // A second round reads the source again, after the first read may have changed its
    // access time.
    if (lCase.Code == 0) {
      EXPECT_EQ(lCopy.st_atim.tv_sec, lTimes[0].tv_sec);
      EXPECT_EQ(lCopy.st_atim.tv_nsec, lTimes[0].tv_nsec);
    }
  }
}

// A move to another file system whose source cannot be removed once the copy is in place
// (another run took it, or its folder is read-only) did not happen: the copy goes again
// where it took a free name, so that the file is in one place; a copy that replaced a file,
// or that cannot be removed, stays and is named in the log.
TEST(MoveCopyOperation, AMoveWhoseSourceStaysTakesItsCopyBackOrNamesIt)
{
  struct TCase
  {
    const char* Name;
    TFileCollisionBehavior Rule;
    bool TargetThere;
    bool CopyRemovalFails;
    const char* TargetAfter; // the target's listing entry after the run, or none
  };
  const TCase cCases[] = {
      {"a free name", KeepExisting, false, false, nullptr},
      {"a free name, the copy cannot be removed", KeepExisting, false, true, "dst/a.txt=content"},
      {"a replaced file", ReplaceExisting, true, false, "dst/a.txt=content"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QStringList lEntries{QStringLiteral("src/a.txt=content"), QStringLiteral("dst/")};
    if (lCase.TargetThere)
      lEntries << QStringLiteral("dst/a.txt=old");
    TTransferFolder lFolder(lEntries);
    TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(QStringLiteral("src/a.txt")), ERROR_NOT_SAME_DEVICE, 1);
    TFaultInjection::Arm(TFaultPoint::Delete, lFolder.Path(QStringLiteral("src/a.txt")), ERROR_WRITE_PROTECT, 1);
    if (lCase.CopyRemovalFails)
      TFaultInjection::Arm(TFaultPoint::Delete, lFolder.Path(QStringLiteral("dst/a.txt")), ERROR_WRITE_PROTECT, 1);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, MoveOperation, lCase.Rule, -1);
    TFaultInjection::Clear();
    EXPECT_EQ(lRun.Errors->GetCount(), 1) << qPrintable(lRun.Log);
    const QStringList lListing = lFolder.Listing();
    EXPECT_TRUE(lListing.contains(QStringLiteral("src/a.txt=content"))) << qPrintable(lListing.join(u' '));
    QStringList lTarget;
    for (const QString& lEntry : lListing)
      if (lEntry.startsWith(QStringLiteral("dst/")) && lEntry != QStringLiteral("dst/"))
        lTarget << lEntry;
    EXPECT_EQ(lTarget, lCase.TargetAfter ? QStringList{QString::fromLatin1(lCase.TargetAfter)} : QStringList())
        << qPrintable(lRun.Log);
    EXPECT_EQ(lRun.Log.contains(QStringLiteral("The copy made at the target stays there: ") +
                                lFolder.Path(QStringLiteral("dst/a.txt"))),
              lCase.TargetAfter != nullptr)
        << qPrintable(lRun.Log);
  }
}

// A failed item carries the code of its failure beside its text, and the exit code of a run
// is the code of the first failure that has one; a run without failures ends with 0 unless
// it was cancelled, and failures without any code end with 1.
TEST(MoveCopyOperation, AFailedItemCarriesItsCodeAndTheRunEndsWithTheFirstCode)
{
  struct TCase
  {
    const char* Name;
    TFileOperationType Type;
    TFaultPoint Point;
    uint32_t Code;
  };
  const TCase cCases[] = {
      {"a copy that meets a sharing violation", CopyOperation, TFaultPoint::Transfer, ERROR_SHARING_VIOLATION},
      {"a move that is denied", MoveOperation, TFaultPoint::Move, ERROR_ACCESS_DENIED},
      {"a copy onto a full disk", CopyOperation, TFaultPoint::Transfer, ERROR_DISK_FULL},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TTransferFolder lFolder({QStringLiteral("src/a.txt=1"), QStringLiteral("dst/")});
    TFaultInjection::Arm(lCase.Point, lFolder.Path(QStringLiteral("src/a.txt")), lCase.Code, 10);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, lCase.Type, KeepExisting, -1);
    TFaultInjection::Clear();
    ASSERT_EQ(lRun.Errors->GetCount(), 1) << qPrintable(lRun.Log);
    const Ref<IHierarchicalObject> lFailed = lRun.Errors->GetItem(0);
    EXPECT_EQ(lFailed->GetPlainValue(Own(vt_ErrorCode)), int64_t(lCase.Code));
    EXPECT_EQ(TFileOperation::ExitCodeOf({lFailed}, false), int(lCase.Code));
  }

  const Ref<IHierarchicalRoot> lRoot = LocalRoot(QDir::currentPath());
  const auto lFailure = [&lRoot](const QString& pName, const QString& pText, uint32_t pCode) {
    TFileOperationLogging lLogging;
    lLogging.Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    TFileOperation::AddToResults(lLogging, ItemAt(lRoot, QDir::currentPath() + u'/' + pName, false), false, pText,
                                 pCode);
    return lLogging.Errors->GetItem(0);
  };
  const Ref<IHierarchicalObject> lWithoutCode = lFailure(QStringLiteral("n"), QStringLiteral("Aborted"), 0);
  const Ref<IHierarchicalObject> lCoded = lFailure(QStringLiteral("c"), QStringLiteral(" (5) Denied."), 5);
  const Ref<IHierarchicalObject> lTextOnly = lFailure(QStringLiteral("t"), QStringLiteral(" (112) Full."), 0);
  struct TExitCase
  {
    const char* Name;
    THierarchicalObjects Failed;
    bool Cancelled;
    int Expected;
  };
  const TExitCase cExitCases[] = {
      {"nothing failed", {}, false, 0},
      {"nothing failed, cancelled", {}, true, 1},
      {"a failure without a code", {lWithoutCode}, false, 1},
      {"the first failure with a code", {lWithoutCode, lCoded, lTextOnly}, false, 5},
      {"a code only in the text", {lWithoutCode, lTextOnly}, true, 112},
  };
  for (const TExitCase& lCase : cExitCases)
    EXPECT_EQ(TFileOperation::ExitCodeOf(lCase.Failed, lCase.Cancelled), lCase.Expected) << lCase.Name;
}

namespace {

// A name of the form a copy's temporary beside a target has ("." + name + "." + 16
// hexadecimal digits + ".tmp").
QString BesideName(const char* pName)
{
  return QStringLiteral(".%1.0123456789abcdef.tmp").arg(QLatin1String(pName));
}

} // namespace

// The next move or copy into a folder removes what a run killed there left (a partial
// copy of this user's that nobody locks), and nothing else of that form: another user's
// file, a link (and what it names), a temporary that a running copy holds locked.
TEST(MoveCopyOperation, TheNextTransferIntoAFolderRemovesAKilledRunsLeftoversOnly)
{
  enum class TKind : uint8_t { Stale, OtherUsers, Link, Locked };
  struct TCase
  {
    const char* Name;
    TKind Kind;
    bool Stays;
  };
  const TCase cCases[] = {{"f1202", TKind::Stale, false},
                          {"other", TKind::OtherUsers, true},
                          {"link", TKind::Link, true},
                          {"live", TKind::Locked, true}};
  const bool lRoot = ::geteuid() == 0;
  for (const TFileOperationType lType : {MoveOperation, CopyOperation}) {
    SCOPED_TRACE(lType == MoveOperation ? "move" : "copy");
    TTransferFolder lFolder(
        {QStringLiteral("src/a.txt=new"), QStringLiteral("outside/x=precious"), QStringLiteral("dst/")});
    std::list<TDescriptor> lHeld; // the running copy's lock, until the end of the case
    for (const TCase& lCase : cCases) {
      const QByteArray lPath = EncodeFileName(lFolder.Path(QStringLiteral("dst/") + BesideName(lCase.Name)));
      if (lCase.Kind == TKind::OtherUsers && !lRoot) {
        std::printf("[  SKIPPED ROW ] another user's leftover: the test does not run as root, so it cannot give a "
                    "file another owner\n");
        continue;
      }
      if (lCase.Kind == TKind::Link) {
        ASSERT_EQ(::symlink("../outside/x", lPath.constData()), 0);
        continue;
      }
      TDescriptor lFile(::open(lPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      ASSERT_GE(lFile.Get(), 0);
      ASSERT_EQ(::write(lFile.Get(), "part", 4), 4);
      if (lCase.Kind == TKind::OtherUsers) {
        ASSERT_EQ(::fchown(lFile.Get(), 1234, 1234), 0);
      }
      if (lCase.Kind == TKind::Locked) {
        ASSERT_EQ(::flock(lFile.Get(), LOCK_EX | LOCK_NB), 0);
        lHeld.emplace_back(lFile.Release());
      }
    }
    // The rename meets another file system: the item is copied beside its target.
    TFaultInjection::Arm(TFaultPoint::Move, lFolder.Path(QStringLiteral("src/a.txt")), ERROR_NOT_SAME_DEVICE, 1);
    const TTransferRun lRun = RunTransfer(lFolder, QStringLiteral("src/a.txt"), false, lType, KeepExisting, -1);
    TFaultInjection::Clear();
    EXPECT_EQ(lRun.Errors->GetCount(), 0) << qPrintable(lRun.Log);
    EXPECT_TRUE(lFolder.Listing().contains(QStringLiteral("dst/a.txt=new")));
    EXPECT_TRUE(lFolder.Listing().contains(QStringLiteral("outside/x=precious")));
    for (const TCase& lCase : cCases) {
      if (lCase.Kind == TKind::OtherUsers && !lRoot)
        continue;
      SCOPED_TRACE(lCase.Name);
      struct stat lStat;
      const QByteArray lPath = EncodeFileName(lFolder.Path(QStringLiteral("dst/") + BesideName(lCase.Name)));
      EXPECT_EQ(::lstat(lPath.constData(), &lStat) == 0, lCase.Stays);
    }
  }
}

namespace {

// A progress that asks to stop from the step of the pAtStep-th item on (that item is still
// transferred; the next one sees the stop).
class TStopAtStep : public TStepProgress
{
public:
  explicit TStopAtStep(int pAtStep)
      : TStepProgress([this] { fStopped = true; }, pAtStep)
  {
  }
  bool IsCancellationRequested() override { return fStopped; }

private:
  bool fStopped = false;
};

// Five files of "src/sel", each of whose moves meets another file system.
struct TBatchedMoveFolder
{
  QStringList Files{QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3"), QStringLiteral("f4"),
                    QStringLiteral("f5")};
  TTransferFolder Folder{{QStringLiteral("src/sel/f1=1"), QStringLiteral("src/sel/f2=2"),
                          QStringLiteral("src/sel/f3=3"), QStringLiteral("src/sel/f4=4"),
                          QStringLiteral("src/sel/f5=5"), QStringLiteral("dst/")}};
  void ArmOtherFileSystem() const
  {
    for (const QString& lFile : Files)
      TFaultInjection::Arm(TFaultPoint::Move, Folder.Path(QStringLiteral("src/sel/") + lFile), ERROR_NOT_SAME_DEVICE,
                           1);
  }
  // The files that are still at their source; every file is in exactly one place, whole.
  QStringList AtSource() const
  {
    QStringList lAtSource;
    const QStringList lListing = Folder.Listing();
    for (qsizetype lIndex = 0; lIndex < Files.size(); ++lIndex) {
      const QString lEntry = Files[lIndex] + QLatin1Char('=') + QString::number(lIndex + 1);
      const bool lSource = lListing.contains(QStringLiteral("src/sel/") + lEntry);
      const bool lTarget = lListing.contains(QStringLiteral("dst/sel/") + lEntry);
      EXPECT_NE(lSource, lTarget) << qPrintable(Files[lIndex]) << " " << qPrintable(lListing.join(u' '));
      if (lSource)
        lAtSource << Files[lIndex];
    }
    return lAtSource;
  }
};

} // namespace

// A move to another file system flushes its copies in batches, and only then removes their
// sources: a copy that fails, a flush that fails, a source that cannot be removed or a stop
// keeps every source whose copy is not durable (its copy goes again), each item is reported
// once, and the undo script puts back what moved.
TEST(MoveCopyOperation, ABatchedMoveToAnotherFileSystemRemovesNoSourceWhoseCopyIsNotDurable)
{
  struct TCase
  {
    const char* Name;
    std::function<void(const TTransferFolder&)> Arm;
    int StopAtStep;      // 0: no stop
    qsizetype StayCount; // the files that stay at their source
    const char* Stays;   // the one that stays, where the fault names it
    bool CutOff = false; // the undo script is left as a killed run leaves it
  };
  // Batches of two (the order of a folder's files is the listing's).
  const TCase cCases[] = {
      {"no fault", [](const TTransferFolder&) {}, 0, 0, nullptr},
      {"the copy of one file fails",
       [](const TTransferFolder& pFolder) {
         TFaultInjection::Arm(TFaultPoint::Transfer, pFolder.Path(QStringLiteral("src/sel/f3")), ERROR_WRITE_PROTECT,
                              1);
       },
       0, 1, "f3"},
      {"the second flush fails",
       [](const TTransferFolder&) { TFaultInjection::Arm(TFaultPoint::Flush, QString(), ERROR_IO_DEVICE, 1, 1); }, 0, 2,
       nullptr},
      {"a source cannot be removed once its batch is durable",
       [](const TTransferFolder& pFolder) {
         TFaultInjection::Arm(TFaultPoint::Delete, pFolder.Path(QStringLiteral("src/sel/f2")), ERROR_WRITE_PROTECT, 1);
       },
       0, 1, "f2"},
      // The stop comes while the third file's copy waits for its batch: that batch still
      // ends, the rest stays.
      {"a stop between the copy and the removal", [](const TTransferFolder&) {}, 3, 2, nullptr},
      {"a stop, and the flush of the waiting copy fails",
       [](const TTransferFolder&) { TFaultInjection::Arm(TFaultPoint::Flush, QString(), ERROR_IO_DEVICE, 1, 1); }, 3, 3,
       nullptr},
      // Its undo script still puts back what moved, and says that it is incomplete.
      {"a stop, and the run is cut off after it", [](const TTransferFolder&) {}, 3, 2, nullptr, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TBatchedMoveFolder lBatched;
    const QStringList lBefore = lBatched.Folder.Listing();
    lBatched.ArmOtherFileSystem();
    lCase.Arm(lBatched.Folder);
    const Ref<IQivProgressControl> lProgress =
        lCase.StopAtStep > 0 ? Ref<IQivProgressControl>(Make<TStopAtStep>(lCase.StopAtStep)) : nullptr;
    const TTransferRun lRun = RunTransfer(lBatched.Folder, {QStringLiteral("src/sel")}, true, MoveOperation,
                                          KeepExisting, -1, {}, lCase.CutOff, lProgress, 2);
    TFaultInjection::Clear();
    const QStringList lAtSource = lBatched.AtSource();
    EXPECT_EQ(lAtSource.size(), lCase.StayCount) << qPrintable(lRun.Log);
    if (lCase.Stays) {
      EXPECT_EQ(lAtSource, QStringList{QLatin1String(lCase.Stays)}) << qPrintable(lRun.Log);
    }
    EXPECT_EQ(lRun.Errors->GetCount(), lCase.StayCount) << qPrintable(lRun.Log);
    EXPECT_EQ(lRun.Affected->GetCount(), lBatched.Files.size() - lCase.StayCount) << qPrintable(lRun.Log);
    // Nothing else is left at the target: no copy of a source that stayed, no temporary.
    for (const QString& lEntry : lBatched.Folder.Listing()) {
      if (lEntry.startsWith(QStringLiteral("dst/sel/")) && lEntry != QStringLiteral("dst/sel/")) {
        EXPECT_TRUE(lBatched.Files.contains(lEntry.mid(8).section(u'=', 0, 0))) << qPrintable(lEntry);
      }
    }
    EXPECT_EQ(QProcess::execute(QStringLiteral("sh"), {lBatched.Folder.Path(QStringLiteral("undo.sh"))}),
              lCase.CutOff ? 1 : 0)
        << qPrintable(lRun.Undo);
    // The folder the run made stays when its removal, the footer's, is missing.
    QStringList lExpected = lBefore;
    if (lCase.CutOff) {
      lExpected << QStringLiteral("dst/sel/");
      lExpected.sort();
    }
    EXPECT_EQ(lBatched.Folder.Listing(), lExpected) << qPrintable(lRun.Undo);
  }
}
