// File operations through their one entry, TFileOperation::Execute, on real files of the
// test's own folder: move, copy, delete, recycle and zip end to end on the operation pool,
// with the log, the undo script and the finish callback; a folder selected with its own
// content and a source selected twice are handled once.
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.FileOperations.ThreadPool.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace RootOperationsTest;

namespace {

constexpr auto cOperationGuard = std::chrono::seconds(60);

// What the finish callback was given, and how often it came.
struct TFinishRecord
{
  std::mutex Lock;
  std::condition_variable Changed;
  int Calls = 0;
  QStringList Handled;
  QStringList Failed;
  bool Cancelled = false;

  TOnOperationFinishedEvent Event()
  {
    return [this](const TFileOperationOptions&, const THierarchicalObjects& pHandled,
                  const THierarchicalObjects& pFailed, bool pCancelled) {
      std::lock_guard lGuard(Lock);
      ++Calls;
      for (const Ref<IHierarchicalObject>& lObject : pHandled)
        Handled.append(lObject->GetFullPath());
      for (const Ref<IHierarchicalObject>& lObject : pFailed)
        Failed.append(lObject->GetFullPath());
      Cancelled = pCancelled;
      Changed.notify_all();
    };
  }
  // The handled items' paths, sorted (the engine reports them as they end).
  QStringList SortedHandled()
  {
    std::lock_guard lGuard(Lock);
    QStringList lHandled = Handled;
    lHandled.sort();
    return lHandled;
  }
  // True when the callback came within the guard.
  bool WaitForCall()
  {
    std::unique_lock lLock(Lock);
    return Changed.wait_for(lLock, cOperationGuard, [this] { return Calls > 0; });
  }
};

// A folder of the test with "src" holding a/1.txt, a/b/2.txt and c.txt.
class FileOperationEngine : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    for (const char* lFile : {"src/a/1.txt", "src/a/b/2.txt", "src/c.txt"}) {
      const QString lPath = In(QString::fromLatin1(lFile));
      QDir().mkpath(QFileInfo(lPath).path());
      QFile lOut(lPath);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(QByteArray(lFile));
    }
    fRoot = LocalRoot(In(QStringLiteral("src")));
  }

  // The folder as SetUp leaves it, for the next case of a table.
  void StartAfresh()
  {
    TearDown();
    QDir(fDir.path()).removeRecursively();
    QDir().mkpath(fDir.path());
    SetUp();
  }

  QString In(const QString& pRelative) const { return fDir.path() + QLatin1Char('/') + pRelative; }
  bool Exists(const QString& pRelative) const { return PathExists(In(pRelative), TItemKind::Any, TFollowLinks::No); }

  // The folder a, its own file a/b/2.txt, c.txt and c.txt again.
  THierarchicalObjects NestedSelection() const
  {
    return {ItemAt(fRoot, In(QStringLiteral("src/a")), true), ItemAt(fRoot, In(QStringLiteral("src/a/b/2.txt"))),
            ItemAt(fRoot, In(QStringLiteral("src/c.txt"))), ItemAt(fRoot, In(QStringLiteral("src/c.txt")))};
  }

  TFileOperationOptions Options(TFileOperationType pType, const QString& pDestination) const
  {
    TFileOperationOptions lOptions = TFileOperationOptions::Create(
        pDestination.isEmpty() ? QString() : In(pDestination), pType, {}, KeepExisting, -1);
    lOptions.CreateLogFile = true;
    lOptions.LogFileName = In(QStringLiteral("log.csv"));
    lOptions.CreateUndoScript = true;
    lOptions.UndoScriptName = In(QStringLiteral("undo.sh"));
    return lOptions;
  }

  // How many lines of the log name pPath as a field of their own.
  int LogLinesNaming(const QString& pPath) const
  {
    QFile lLog(In(QStringLiteral("log.csv")));
    if (!lLog.open(QIODevice::ReadOnly))
      return -1;
    int lCount = 0;
    for (const QString& lLine : QString::fromUtf8(lLog.readAll()).split(QStringLiteral("\r\n")))
      if (lLine.split(QLatin1Char(',')).contains(pPath))
        ++lCount;
    return lCount;
  }
  QString LogText() const
  {
    QFile lLog(In(QStringLiteral("log.csv")));
    return lLog.open(QIODevice::ReadOnly) ? QString::fromUtf8(lLog.readAll()) : QString();
  }

  QTemporaryDir fDir;
  Ref<IHierarchicalRoot> fRoot;
};

} // namespace

TEST_F(FileOperationEngine, EachOperationRunsEndToEndAndReportsEverySourceOnce)
{
  struct TCase
  {
    TFileOperationType Type;
    const char* Destination;
    QStringList Gone;    // below the test folder, after the operation
    QStringList Present; // below the test folder, after the operation
    QStringList Handled; // below the test folder, each reported once
  };
  const QStringList lFiles{QStringLiteral("src/a/1.txt"), QStringLiteral("src/a/b/2.txt"), QStringLiteral("src/c.txt")};
  const QStringList lCopies{QStringLiteral("dst/a/1.txt"), QStringLiteral("dst/a/b/2.txt"),
                            QStringLiteral("dst/c.txt")};
  const TCase lCases[] = {
      {MoveOperation, "dst", lFiles, lCopies, lFiles},
      {CopyOperation, "dst", {}, lFiles + lCopies, lFiles},
      {DeleteNoUndoOperation,
       "",
       {QStringLiteral("src/a"), QStringLiteral("src/c.txt")},
       {QStringLiteral("src")},
       {QStringLiteral("src/a"), QStringLiteral("src/c.txt")}},
      {DeleteOperation,
       "",
       {QStringLiteral("src/a"), QStringLiteral("src/c.txt")},
       {QStringLiteral("src")},
       {QStringLiteral("src/a"), QStringLiteral("src/c.txt")}},
      {ZipOperation, "out.zip", lFiles, {QStringLiteral("out.zip")}, lFiles},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lCase.Type).toStdString());
    StartAfresh();
    TFinishRecord lRecord;
    TFileOperation::Execute(NestedSelection(), Options(lCase.Type, QString::fromLatin1(lCase.Destination)),
                            lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    for (const QString& lGone : lCase.Gone)
      EXPECT_FALSE(Exists(lGone)) << qPrintable(lGone);
    for (const QString& lPresent : lCase.Present)
      EXPECT_TRUE(Exists(lPresent)) << qPrintable(lPresent);
    QStringList lExpected;
    for (const QString& lHandled : lCase.Handled)
      lExpected.append(In(lHandled));
    lExpected.sort();
    EXPECT_EQ(lRecord.SortedHandled(), lExpected);
    EXPECT_TRUE(lRecord.Failed.isEmpty()) << qPrintable(lRecord.Failed.join(QLatin1Char(' ')));
    EXPECT_FALSE(lRecord.Cancelled);
    for (const QString& lPath : lExpected)
      EXPECT_EQ(LogLinesNaming(lPath), 1) << qPrintable(lPath);
    EXPECT_TRUE(LogText().contains(QStringLiteral("File operation finished.")));
    // Every operation that can be undone writes its script; a delete for good writes none and
    // says so in its log.
    EXPECT_EQ(QFile::exists(In(QStringLiteral("undo.sh"))), lCase.Type != DeleteNoUndoOperation);
    EXPECT_EQ(LogText().contains(QStringLiteral("No undo script is written for /DELETE")),
              lCase.Type == DeleteNoUndoOperation);
    if (lCase.Type == ZipOperation) {
      QStringList lEntries = ZipEntryNames(In(QStringLiteral("out.zip")));
      lEntries.sort();
      EXPECT_EQ(lEntries,
                (QStringList{QStringLiteral("a/1.txt"), QStringLiteral("a/b/2.txt"), QStringLiteral("c.txt")}));
    }
    // The callback came once and only once.
    std::this_thread::yield();
    std::lock_guard lGuard(lRecord.Lock);
    EXPECT_EQ(lRecord.Calls, 1);
  }
}

// The owner of a folder can put a link to another folder in its place after the search
// listed its files: no operation deletes, moves, copies or archives the other folder's
// files of the same names; each item fails, naming the folder.
TEST_F(FileOperationEngine, NoOperationActsThroughAFolderThatALinkReplacedSinceTheListing)
{
  const std::pair<TFileOperationType, const char*> lCases[] = {
      {MoveOperation, "dst"}, {CopyOperation, "dst"},    {DeleteNoUndoOperation, ""},
      {DeleteOperation, ""},  {ZipOperation, "out.zip"},
  };
  for (const auto& [lType, lDestination] : lCases) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lType).toStdString());
    StartAfresh();
    for (const char* lFile : {"outside/1.txt", "outside/b/2.txt"}) {
      QDir().mkpath(QFileInfo(In(QString::fromLatin1(lFile))).path());
      QFile lOut(In(QString::fromLatin1(lFile)));
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write("not theirs");
    }
    const THierarchicalObjects lListed{ItemAt(fRoot, In(QStringLiteral("src/a/1.txt"))),
                                       ItemAt(fRoot, In(QStringLiteral("src/a/b/2.txt")))};
    ASSERT_EQ(::rename(qPrintable(In(QStringLiteral("src/a"))), qPrintable(In(QStringLiteral("src/a.orig")))), 0);
    ASSERT_EQ(::symlink("../outside", qPrintable(In(QStringLiteral("src/a")))), 0);
    TFinishRecord lRecord;
    TFileOperation::Execute(lListed, Options(lType, QString::fromLatin1(lDestination)), lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    for (const char* lKept : {"outside/1.txt", "outside/b/2.txt", "src/a.orig/1.txt", "src/a.orig/b/2.txt"})
      EXPECT_TRUE(Exists(QString::fromLatin1(lKept))) << lKept;
    QFile lOutside(In(QStringLiteral("outside/1.txt")));
    ASSERT_TRUE(lOutside.open(QIODevice::ReadOnly));
    EXPECT_EQ(lOutside.readAll(), QByteArray("not theirs"));
    EXPECT_TRUE(QDir(In(QStringLiteral("dst"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    if (lType == ZipOperation && Exists(QStringLiteral("out.zip"))) {
      EXPECT_TRUE(ZipEntryNames(In(QStringLiteral("out.zip"))).isEmpty());
    }
    EXPECT_TRUE(lRecord.Handled.isEmpty()) << qPrintable(lRecord.Handled.join(QLatin1Char(' ')));
    EXPECT_EQ(lRecord.Failed.size(), 2);
    EXPECT_EQ(LogText().count(QStringLiteral("has been replaced since")), 2) << qPrintable(LogText());
    EXPECT_TRUE(LogText().contains(In(QStringLiteral("src/a")))) << qPrintable(LogText());
  }
}

// A folder of the target that is a link (planted, or swapped in for one the operation
// made) never takes a moved or copied file elsewhere: that file fails, named; the others go.
TEST_F(FileOperationEngine, NoFileGoesThroughALinkInTheTarget)
{
  for (const TFileOperationType lType : {MoveOperation, CopyOperation}) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lType).toStdString());
    StartAfresh();
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("outside"))));
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("dst/a"))));
    ASSERT_EQ(::symlink("../../outside", qPrintable(In(QStringLiteral("dst/a/b")))), 0);
    TFinishRecord lRecord;
    TFileOperation::Execute({ItemAt(fRoot, In(QStringLiteral("src/a")), true)}, Options(lType, QStringLiteral("dst")),
                            lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_TRUE(QDir(In(QStringLiteral("outside"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(Exists(QStringLiteral("dst/a/1.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("src/a/b/2.txt")));
    EXPECT_EQ(Exists(QStringLiteral("src/a/1.txt")), lType == CopyOperation);
    EXPECT_EQ(lRecord.Failed, QStringList{In(QStringLiteral("src/a/b/2.txt"))});
    EXPECT_EQ(LogText().count(QStringLiteral("is no folder of the target")), 1) << qPrintable(LogText());
  }
}

// Files at the end of a folder chain whose path is longer than the system takes in one
// call: a delete (or the removal after archiving) removes them, or fails and says so; it
// never calls them gone while they stay.
TEST_F(FileOperationEngine, FilesBelowAChainLongerThanAPathAreDeletedOrNamedAsFailed)
{
  const std::pair<TFileOperationType, const char*> lCases[] = {
      {DeleteNoUndoOperation, ""}, {DeleteOperation, ""}, {ZipOperation, "out.zip"}};
  for (const auto& [lType, lDestination] : lCases) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lType).toStdString());
    StartAfresh();
    // 300 folders of 15 letters: about 4,800 bytes below the root. The chain is taken
    // apart through the descriptors of its folders at the end (no path reaches its foot).
    QString lDeep = In(QStringLiteral("src"));
    std::vector<int> lChain{::open(qPrintable(lDeep), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    const auto lTakeApart = [&] {
      for (const char* lName : {"x.txt", "y.txt"})
        ::unlinkat(lChain.back(), lName, 0);
      for (std::size_t lLevel = lChain.size() - 1; lLevel > 0; --lLevel) {
        ::close(lChain[lLevel]);
        ::unlinkat(lChain[lLevel - 1], "abcdefghijklmno", AT_REMOVEDIR);
      }
      ::close(lChain[0]);
    };
    ASSERT_GE(lChain.back(), 0);
    for (int lLevel = 0; lLevel < 300; ++lLevel) {
      ASSERT_EQ(::mkdirat(lChain.back(), "abcdefghijklmno", 0755), 0);
      lChain.push_back(::openat(lChain.back(), "abcdefghijklmno", O_PATH | O_DIRECTORY | O_CLOEXEC));
      ASSERT_GE(lChain.back(), 0);
      lDeep += QStringLiteral("/abcdefghijklmno");
    }
    const int lFolder = lChain.back();
    for (const char* lName : {"x.txt", "y.txt"}) {
      const int lFile = ::openat(lFolder, lName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ASSERT_GE(lFile, 0);
      ::close(lFile);
    }
    TFinishRecord lRecord;
    TFileOperation::Execute(
        {ItemAt(fRoot, lDeep + QStringLiteral("/x.txt")), ItemAt(fRoot, lDeep + QStringLiteral("/y.txt"))},
        Options(lType, QString::fromLatin1(lDestination)), lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    struct stat lStat;
    const bool lXStays = ::fstatat(lFolder, "x.txt", &lStat, AT_SYMLINK_NOFOLLOW) == 0;
    const bool lYStays = ::fstatat(lFolder, "y.txt", &lStat, AT_SYMLINK_NOFOLLOW) == 0;
    lTakeApart();
    EXPECT_EQ(lRecord.Handled.size() + lRecord.Failed.size(), 2);
    EXPECT_EQ(int(lXStays) + int(lYStays), int(lRecord.Failed.size()));
    EXPECT_FALSE(LogText().contains(QStringLiteral("File not found"))) << qPrintable(LogText());
    if (lType == DeleteNoUndoOperation || lType == ZipOperation) {
      EXPECT_FALSE(lXStays);
      EXPECT_FALSE(lYStays);
    }
    if (lType == ZipOperation) {
      QStringList lEntries = ZipEntryNames(In(QStringLiteral("out.zip")));
      lEntries.sort();
      EXPECT_EQ(lEntries, (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
    }
  }
}

TEST_F(FileOperationEngine, TheUndoScriptOfAMoveRestoresTheSources)
{
  TFinishRecord lRecord;
  TFileOperation::Execute(NestedSelection(), Options(MoveOperation, QStringLiteral("dst")), lRecord.Event());
  ASSERT_TRUE(lRecord.WaitForCall());
  ASSERT_FALSE(Exists(QStringLiteral("src/a/b/2.txt")));
  QProcess lShell;
  lShell.start(QStringLiteral("/bin/sh"), {In(QStringLiteral("undo.sh"))});
  ASSERT_TRUE(lShell.waitForFinished(60000));
  EXPECT_EQ(lShell.exitCode(), 0) << lShell.readAllStandardError().toStdString();
  for (const char* lFile : {"src/a/1.txt", "src/a/b/2.txt", "src/c.txt"}) {
    QFile lIn(In(QString::fromLatin1(lFile)));
    ASSERT_TRUE(lIn.open(QIODevice::ReadOnly)) << lFile;
    EXPECT_EQ(lIn.readAll(), QByteArray(lFile));
  }
}

TEST_F(FileOperationEngine, TheEngineOfTheContainerRunsTheOperation)
{
  // The meta root operations and the search window reach the engine through its contract.
  const Ref<IFileOperationEngine> lEngine = Make<TFileOperationEngine>();
  TFinishRecord lRecord;
  lEngine->Execute({ItemAt(fRoot, In(QStringLiteral("src/c.txt")))}, Options(DeleteNoUndoOperation, QString()),
                   lRecord.Event());
  ASSERT_TRUE(lRecord.WaitForCall());
  EXPECT_FALSE(Exists(QStringLiteral("src/c.txt")));
  EXPECT_EQ(lRecord.Handled, QStringList{In(QStringLiteral("src/c.txt"))});
}

TEST_F(FileOperationEngine, AnEmptySelectionEndsAtOnceWithTheCallback)
{
  TFinishRecord lRecord;
  TFileOperation::Execute({}, Options(MoveOperation, QStringLiteral("dst")), lRecord.Event());
  ASSERT_TRUE(lRecord.WaitForCall());
  EXPECT_TRUE(lRecord.Handled.isEmpty());
  EXPECT_FALSE(Exists(QStringLiteral("dst")));
  EXPECT_FALSE(QFile::exists(In(QStringLiteral("log.csv"))));
}

namespace {

// A silent progress that is cancelled at its pCancelAt-th step of an item (delta above 0).
class TCancellingProgress : public TDummyProgressControl
{
public:
  explicit TCancellingProgress(int pCancelAt)
      : fCancelAt(pCancelAt)
  {
  }
  void StepIt(int32_t pDelta, const QString& pLine1, const QString& pLine2) override
  {
    TDummyProgressControl::StepIt(pDelta, pLine1, pLine2);
    if (pDelta > 0 && fSteps.fetch_add(1) + 1 == fCancelAt)
      Cancel();
  }

private:
  const int fCancelAt;
  std::atomic<int> fSteps{0};
};

// While it lives, every progress of an operation is a TCancellingProgress.
class TCancellingProgressScope
{
public:
  explicit TCancellingProgressScope(int pCancelAt)
  {
    sCancelAt = pCancelAt;
    RegisterProgressDialogCreator(
        [](QObject*, TProgressDialogOptions, uint32_t, const QString&) -> Ref<IQivProgressControl> {
          return Make<TCancellingProgress>(sCancelAt);
        });
  }
  ~TCancellingProgressScope() { RegisterProgressDialogCreator(nullptr); }

private:
  static inline std::atomic<int> sCancelAt{0};
};

} // namespace

TEST_F(FileOperationEngine, EmptiedFoldersGoAfterAMoveAndNeverAfterACopy)
{
  struct TCase
  {
    TFileOperationType Type;
    bool FolderLeft;
  };
  for (const TCase lCase : {TCase{MoveOperation, false}, TCase{CopyOperation, true}}) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lCase.Type).toStdString());
    StartAfresh();
    TFileOperationOptions lOptions = Options(lCase.Type, QStringLiteral("dst"));
    lOptions.Flags.Include(DeleteEmptyFolders);
    TFinishRecord lRecord;
    // The file alone: its folder src/a/b is emptied by the move, src/a is not.
    TFileOperation::Execute({ItemAt(fRoot, In(QStringLiteral("src/a/b/2.txt")))}, lOptions, lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_TRUE(Exists(QStringLiteral("dst/2.txt")));
    EXPECT_EQ(Exists(QStringLiteral("src/a/b")), lCase.FolderLeft);
    EXPECT_TRUE(Exists(QStringLiteral("src/a/1.txt")));
    const QString lLog = LogText();
    const qsizetype lDeleted = lLog.indexOf(QStringLiteral("Deleting empty folder"));
    const qsizetype lFinished = lLog.indexOf(QStringLiteral("File operation finished."));
    EXPECT_EQ(lDeleted >= 0, !lCase.FolderLeft);
    ASSERT_GE(lFinished, 0);
    EXPECT_LT(lDeleted, lFinished); // the stage ran before the end
    EXPECT_EQ(lLog.count(QStringLiteral("File operation finished.")), 1);
    EXPECT_EQ(lLog.count(QStringLiteral("Failed objects")), 1);
  }
}

TEST_F(FileOperationEngine, ACancelDuringTheTransferAbortsAndStillReportsEveryItemOnce)
{
  // Six files, selected one by one or as their folder; the progress is cancelled at the
  // second transferred item.
  for (const bool lAsFolder : {false, true}) {
    SCOPED_TRACE(lAsFolder ? "folder" : "files");
    StartAfresh();
    THierarchicalObjects lSelection;
    QStringList lItems;
    QDir().mkpath(In(QStringLiteral("src/many")));
    for (int lIndex = 0; lIndex < 6; ++lIndex) {
      const QString lPath = In(QStringLiteral("src/many/f%1.txt").arg(lIndex));
      QFile lOut(lPath);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lItems.append(lPath);
      lSelection.append(ItemAt(fRoot, lPath));
    }
    if (lAsFolder)
      lSelection = {ItemAt(fRoot, In(QStringLiteral("src/many")), true)};
    TCancellingProgressScope lScope(2);
    TFinishRecord lRecord;
    TFileOperation::Execute(lSelection, Options(MoveOperation, QStringLiteral("dst")), lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_TRUE(lRecord.Cancelled);
    const QString lLog = LogText();
    EXPECT_TRUE(lLog.contains(QStringLiteral("Operation aborted by user.")));
    EXPECT_FALSE(lLog.contains(QStringLiteral("File operation finished.")));
    QStringList lReported = lRecord.Handled + lRecord.Failed;
    lReported.sort();
    EXPECT_EQ(lReported, lItems); // each once, as done or failed
    EXPECT_FALSE(lRecord.Failed.isEmpty());
    for (const QString& lItem : lItems) {
      const bool lMoved = lRecord.Handled.contains(lItem);
      EXPECT_EQ(QFile::exists(lItem), !lMoved) << qPrintable(lItem);
      EXPECT_EQ(LogLinesNaming(lItem), 1) << qPrintable(lItem);
    }
  }
}

// Once the running operations were cancelled (the signal that ends a run), an operation
// that starts afterwards is cancelled at its start: nothing moves, its log says it was
// aborted, and its callback says cancelled. Allowed again, the same move runs.
TEST_F(FileOperationEngine, AnOperationThatStartsAfterTheCancelOfTheRunningOnesIsCancelledAtItsStart)
{
  TFileOperationWorkItem::CancelRunningOperations();
  TFinishRecord lCancelled;
  TFileOperation::Execute(NestedSelection(), Options(MoveOperation, QStringLiteral("dst")), lCancelled.Event());
  const bool lCalled = lCancelled.WaitForCall();
  TFileOperationWorkItem::AllowOperationsAgain();
  ASSERT_TRUE(lCalled);
  EXPECT_TRUE(lCancelled.Cancelled);
  EXPECT_TRUE(lCancelled.Handled.isEmpty()) << lCancelled.Handled.join(u' ').toStdString();
  for (const char* lFile : {"src/a/1.txt", "src/a/b/2.txt", "src/c.txt"})
    EXPECT_TRUE(Exists(QString::fromLatin1(lFile))) << lFile;
  EXPECT_FALSE(Exists(QStringLiteral("dst")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("Operation aborted by user."))) << LogText().toStdString();

  StartAfresh();
  TFinishRecord lRun;
  TFileOperation::Execute(NestedSelection(), Options(MoveOperation, QStringLiteral("dst")), lRun.Event());
  ASSERT_TRUE(lRun.WaitForCall());
  EXPECT_FALSE(lRun.Cancelled);
  EXPECT_FALSE(Exists(QStringLiteral("src/c.txt")));
}

namespace {

// An operation pool whose handler, after queueing a stage item, waits until that item has
// finished (from the second stage on: the first is queued while the pool delivers its
// all-done event, when no worker takes new items): the stage ends while the handler still
// runs.
class TStageRacingPool : public TFileOperationThreadPool
{
public:
  using TFileOperationThreadPool::TFileOperationThreadPool;
  std::atomic<int> Stages{0};

protected:
  void StageQueued(const Ref<IWorkItem>& pItem) override
  {
    if (Stages.fetch_add(1) > 0)
      pItem->WaitFor();
  }
};

// A log whose closing line fails.
class TFailingLog : public TCSVLog
{
public:
  using TCSVLog::TCSVLog;
  void WriteFinished() override { throw EOSError::CreateFromCodeWithInfo(ERROR_ACCESS_DENIED, QStringLiteral("log")); }
};

template <class TPool>
struct TPoolDeleter
{
  void operator()(TPool* pPool) const
  {
    pPool->ShutDownBeforeFree();
    delete pPool;
  }
};

} // namespace

TEST_F(FileOperationEngine, AStageThatEndsWhileTheHandlerRunsStillLeadsToTheEnd)
{
  // A zip made locally for another destination: ZIP writer, then the move of the ZIP
  // (ends while the handler runs), then the removal of emptied folders (likewise), then
  // the end.
  TFileOperationOptions lOptions = Options(ZipOperation, QStringLiteral("out.zip"));
  lOptions.OriginalDestination = In(QStringLiteral("remote"));
  lOptions.Flags.Include(DeleteEmptyFolders);
  TOperationWorkItemSettings lSettings;
  lSettings.FileOperationOptions = lOptions;
  lSettings.Logging.Logfile = TTextLog::Open(In(QStringLiteral("log.csv")));
  lSettings.Logging.AffectedElements = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  lSettings.Logging.Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  const Ref<IQivZIP> lContainer = Make<TFileOperationsZip>(lSettings);
  const Ref<IHierarchicalObject> lSource = ItemAt(fRoot, In(QStringLiteral("src/a/b/2.txt")));
  std::unique_ptr<TStageRacingPool, TPoolDeleter<TStageRacingPool>> lPool(
      new TStageRacingPool({TRootShare{fRoot, {lSource}}}, lOptions, lSettings.Logging, nullptr, lContainer));
  lPool->SetMinWorkerThreads(2);
  TFinishRecord lRecord;
  lPool->SetOnOperationFinished(lRecord.Event());
  lPool->SetPaused(true);
  TOperationWorkItemSettings lItemSettings = lSettings;
  lItemSettings.SetSource(lSource);
  lPool->AddWorkItems({Make<TInvokeOperationWorkItem>(lItemSettings, nullptr, lContainer)}, TPriority::Highest);
  lPool->SetPaused(false);
  ASSERT_TRUE(lRecord.WaitForCall());
  lPool->WaitForOperationFinished();
  EXPECT_EQ(lPool->Stages.load(), 3);
  EXPECT_TRUE(Exists(QStringLiteral("remote/out.zip")));
  EXPECT_FALSE(Exists(QStringLiteral("out.zip")));
  EXPECT_FALSE(Exists(QStringLiteral("src/a/b"))); // emptied by the zip, then removed
  EXPECT_EQ(LogText().count(QStringLiteral("File operation finished.")), 1);
}

TEST_F(FileOperationEngine, AFailingHandlerStillEndsTheOperation)
{
  TFileOperationOptions lOptions = Options(CopyOperation, QStringLiteral("dst"));
  TFileOperationLogging lLogging;
  lLogging.Logfile = Make<TFailingLog>(In(QStringLiteral("log.csv")));
  lLogging.AffectedElements = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  lLogging.Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  const Ref<IHierarchicalObject> lSource = ItemAt(fRoot, In(QStringLiteral("src/c.txt")));
  std::unique_ptr<TFileOperationThreadPool, TPoolDeleter<TFileOperationThreadPool>> lPool(
      new TFileOperationThreadPool({TRootShare{fRoot, {lSource}}}, lOptions, lLogging, nullptr, nullptr));
  TFinishRecord lRecord;
  lPool->SetOnOperationFinished(lRecord.Event());
  lPool->SetPaused(true);
  TOperationWorkItemSettings lSettings;
  lSettings.FileOperationOptions = lOptions;
  lSettings.Logging = lLogging;
  lSettings.SetSource(lSource);
  lPool->AddWorkItems({Make<TInvokeOperationWorkItem>(lSettings, nullptr, nullptr)}, TPriority::Highest);
  lPool->SetPaused(false);
  ASSERT_TRUE(lRecord.WaitForCall());
  lPool->WaitForOperationFinished(); // released: it does not wait forever
  EXPECT_TRUE(lPool->IsOperationFinished());
  EXPECT_EQ(lRecord.Handled, QStringList{In(QStringLiteral("src/c.txt"))});
  EXPECT_TRUE(Exists(QStringLiteral("dst/c.txt")));
}

TEST_F(FileOperationEngine, ATargetInsideOrEqualToItsSourceIsAskedAbout)
{
  struct TCase
  {
    const char* Destination;
    QStringList Selection; // "name/" for a folder
    TQivDialogResult Answer;
    TFileCollisionBehavior Rule;
    int Questions;
    const char* Asked;
    bool Cancelled;
  };
  const TCase lCases[] = {
      // Both are their own targets: Yes skips one and asks about the next.
      {"src",
       {QStringLiteral("src/a/"), QStringLiteral("src/c.txt")},
       drYes,
       KeepExisting,
       2,
       "Source and destination file are equal.",
       false},
      // Yes to all skips the next conflicting object without a question.
      {"src",
       {QStringLiteral("src/a/"), QStringLiteral("src/c.txt")},
       drYesToAll,
       KeepExisting,
       1,
       "Source and destination file are equal.",
       false},
      {"src/a/sub",
       {QStringLiteral("src/a/")},
       drCancel,
       KeepExisting,
       1,
       "The destination directory is a sub directory of the source directory.",
       true},
      {"src/a/sub",
       {QStringLiteral("src/a/")},
       drYes,
       KeepExisting,
       1,
       "The destination directory is a sub directory of the source directory.",
       false},
      // A new name for every target: nothing to ask.
      {"src", {QStringLiteral("src/c.txt")}, drCancel, RenameNewIfExisting, 0, "", false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Destination) + " answer " + std::to_string(lCase.Answer));
    StartAfresh();
    THierarchicalObjects lSelection;
    for (const QString& lEntry : lCase.Selection)
      lSelection.append(ItemAt(fRoot, In(lEntry.chopped(lEntry.endsWith(u'/') ? 1 : 0)), lEntry.endsWith(u'/')));
    TFileOperationOptions lOptions = Options(MoveOperation, QString::fromLatin1(lCase.Destination));
    lOptions.CollisionBehavior = lCase.Rule;
    TAnsweringDialogScope lDialogs(lCase.Answer);
    TFinishRecord lRecord;
    TFileOperation::Execute(lSelection, lOptions, lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    const QStringList lQuestions = lDialogs.Host->Questions();
    EXPECT_EQ(lQuestions.size(), lCase.Questions) << qPrintable(lQuestions.join(u'|'));
    for (const QString& lQuestion : lQuestions) {
      EXPECT_TRUE(lQuestion.startsWith(QString::fromLatin1(lCase.Asked))) << qPrintable(lQuestion);
      EXPECT_TRUE(lQuestion.endsWith(QStringLiteral("Ignore this file?"))) << qPrintable(lQuestion);
    }
    EXPECT_EQ(lRecord.Cancelled, lCase.Cancelled);
    // Nothing skipped or cancelled was moved.
    if (lCase.Rule != RenameNewIfExisting) {
      EXPECT_TRUE(Exists(QStringLiteral("src/a/1.txt")));
      EXPECT_TRUE(Exists(QStringLiteral("src/c.txt")));
      EXPECT_FALSE(Exists(QStringLiteral("src/a/sub")));
      EXPECT_TRUE(lRecord.Failed.isEmpty());
    }
  }
}

TEST_F(FileOperationEngine, ConfirmationsDecideWhetherTheOperationRuns)
{
  struct TCase
  {
    TFileOperationType Type;
    const char* Selected; // below the test folder; "~" for the home folder
    TQivDialogResult Answer;
    const char* Asked;
    bool Runs;
  };
  const TCase lCases[] = {
      {DeleteNoUndoOperation, "src/c.txt", drNo, "Are you sure you want to permanently delete \"c.txt\"?", false},
      {DeleteNoUndoOperation, "src/c.txt", drYes, "Are you sure you want to permanently delete \"c.txt\"?", true},
      {MoveOperation, "~", drNo, "You are attempting to move files from a system folder.", false},
      // An ordinary folder asks nothing.
      {MoveOperation, "src/a", drNo, "", true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Selected) + " answer " + std::to_string(lCase.Answer));
    StartAfresh();
    const QString lSelected = QString::fromLatin1(lCase.Selected) == QStringLiteral("~")
                                  ? QString::fromLocal8Bit(qgetenv("HOME"))
                                  : In(QString::fromLatin1(lCase.Selected));
    ASSERT_FALSE(lSelected.isEmpty());
    TAnsweringDialogScope lDialogs(lCase.Answer);
    TFinishRecord lRecord;
    TFileOperation::Execute({ItemAt(LocalRoot(QFileInfo(lSelected).path()), lSelected, QFileInfo(lSelected).isDir())},
                            Options(lCase.Type, QStringLiteral("dst")), lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    const QStringList lQuestions = lDialogs.Host->Questions();
    if (QString::fromLatin1(lCase.Asked).isEmpty())
      EXPECT_TRUE(lQuestions.isEmpty()) << qPrintable(lQuestions.join(u'|'));
    else {
      ASSERT_EQ(lQuestions.size(), 1);
      EXPECT_TRUE(lQuestions.first().startsWith(QString::fromLatin1(lCase.Asked))) << qPrintable(lQuestions.first());
    }
    EXPECT_EQ(lRecord.Cancelled, !lCase.Runs);
    EXPECT_EQ(QFileInfo::exists(lSelected), !lCase.Runs);
  }
}

TEST_F(FileOperationEngine, ExecuteRunsTheProgramWithThePathAsItsOneArgument)
{
  // The stub writes its argument count and each argument on a line of its own.
  const QByteArray lStub = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"$(dirname \"$0\")/args.txt\"\n";
  for (const char* lName : {"stub", "stub.ps1"}) {
    QFile lFile(In(QString::fromLatin1(lName)));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lStub);
    lFile.close();
    ASSERT_TRUE(lFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }
  const QString lOdd = In(QStringLiteral("src/it's a \"file\" $HOME;.txt"));
  {
    QFile lOut(lOdd);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
  }
  struct TCase
  {
    const char* Program;
    bool Runs;
  };
  // A name ending in ".ps1" is a program like any other here.
  for (const TCase lCase : {TCase{"stub", true}, TCase{"stub.ps1", true}, TCase{"missing", false}}) {
    SCOPED_TRACE(lCase.Program);
    QFile::remove(In(QStringLiteral("args.txt")));
    QFile::remove(In(QStringLiteral("log.csv")));
    TFinishRecord lRecord;
    TFileOperation::Execute({ItemAt(fRoot, lOdd)}, Options(ExecOperation, QString::fromLatin1(lCase.Program)),
                            lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_EQ(lRecord.Handled, lCase.Runs ? QStringList{lOdd} : QStringList());
    EXPECT_EQ(lRecord.Failed, lCase.Runs ? QStringList() : QStringList{lOdd});
    QFile lArgs(In(QStringLiteral("args.txt")));
    if (lCase.Runs) {
      ASSERT_TRUE(lArgs.open(QIODevice::ReadOnly));
      EXPECT_EQ(QString::fromUtf8(lArgs.readAll()), QStringLiteral("1\n") + lOdd + QLatin1Char('\n'));
    } else {
      EXPECT_FALSE(lArgs.exists());
      EXPECT_TRUE(LogText().contains(QStringLiteral("Execution failed.")));
    }
    EXPECT_TRUE(QFile::exists(lOdd));
  }
}

namespace {

// The file system's flags of pPath (FS_IOC_GETFLAGS), or -1 when they cannot be read.
int CompressionTestFlags(const QString& pPath)
{
  const int lFd = ::open(EncodeFileName(pPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (lFd < 0)
    return -1;
  int lFlags = 0;
  const int lResult = ::ioctl(lFd, FS_IOC_GETFLAGS, &lFlags);
  ::close(lFd);
  return lResult == 0 ? lFlags : -1;
}

} // namespace

TEST_F(FileOperationEngine, CompressSetsTheFlagWhereTheFileSystemTakesItElseFailsWith50)
{
  // A FIFO's "file system" (the pipe) takes no flags at all.
  const QString lFifo = In(QStringLiteral("src/fifo"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0600), 0);
  const QStringList lObjects{In(QStringLiteral("src/a")), In(QStringLiteral("src/a/1.txt")),
                             In(QStringLiteral("src/a/b/2.txt")), In(QStringLiteral("src/c.txt")), lFifo};
  for (const TFileOperationType lType : {CompressOperation, DeCompressOperation}) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lType).toStdString());
    QFile::remove(In(QStringLiteral("log.csv")));
    TFinishRecord lRecord;
    TFileOperation::Execute({ItemAt(fRoot, In(QStringLiteral("src/a")), true),
                             ItemAt(fRoot, In(QStringLiteral("src/c.txt"))), ItemAt(fRoot, lFifo)},
                            Options(lType, QString()), lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    QStringList lReported = lRecord.Handled + lRecord.Failed;
    lReported.sort();
    QStringList lExpected = lObjects;
    lExpected.sort();
    EXPECT_EQ(lReported, lExpected); // the folder itself and every file below it, each once
    EXPECT_TRUE(lRecord.Failed.contains(lFifo));
    for (const QString& lObject : lObjects) {
      const int lFlags = CompressionTestFlags(lObject);
      if (lRecord.Handled.contains(lObject)) {
        ASSERT_GE(lFlags, 0) << qPrintable(lObject);
        EXPECT_EQ((lFlags & FS_COMPR_FL) != 0, lType == CompressOperation) << qPrintable(lObject);
      }
    }
    // Each refusal says why: the file system does not support it (50).
    QFile lLog(In(QStringLiteral("log.csv")));
    ASSERT_TRUE(lLog.open(QIODevice::ReadOnly));
    int lRefusals = 0;
    for (const QString& lLine : QString::fromUtf8(lLog.readAll()).split(QStringLiteral("\r\n")))
      if (lLine.contains(QStringLiteral("Error:"))) {
        EXPECT_TRUE(lLine.contains(QStringLiteral("(50)"))) << qPrintable(lLine);
        ++lRefusals;
      }
    EXPECT_EQ(lRefusals, lRecord.Failed.size()) << qPrintable(LogText());
  }
}

TEST_F(FileOperationEngine, WithoutAWindowTheClipboardIsRefusedWith50AndNothingChanges)
{
  const QStringList lBefore = QDir(In(QStringLiteral("src"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  {
    // A copy without destination goes to the clipboard: every source fails against it.
    TFinishRecord lRecord;
    TFileOperation::Execute(
        {ItemAt(fRoot, In(QStringLiteral("src/a")), true), ItemAt(fRoot, In(QStringLiteral("src/c.txt")))},
        Options(CopyOperation, QString()), lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    QStringList lFailed = lRecord.Failed;
    lFailed.sort();
    EXPECT_EQ(lFailed, (QStringList{In(QStringLiteral("src/a")), In(QStringLiteral("src/c.txt"))}));
    EXPECT_TRUE(lRecord.Handled.isEmpty());
    const QString lLog = LogText();
    EXPECT_EQ(lLog.count(QStringLiteral(",Clipboard,Error:  (50) Operation is not supported.")), 2) << qPrintable(lLog);
  }
  {
    // A paste is refused before anything is made: a clear error and the cancelled event.
    TAnsweringDialogScope lDialogs(drOk);
    TFinishRecord lRecord;
    TFileOperation::Execute({ItemAt(fRoot, In(QStringLiteral("src/a")), true)}, Options(PasteOperation, QString()),
                            lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_TRUE(lRecord.Cancelled);
    EXPECT_TRUE(lRecord.Handled.isEmpty());
    EXPECT_EQ(lDialogs.Host->Errors(), QStringList{QStringLiteral("(50) Operation is not supported.")});
  }
  EXPECT_EQ(QDir(In(QStringLiteral("src"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), lBefore);
  EXPECT_FALSE(Exists(QStringLiteral("undo.sh")));
}

TEST_F(FileOperationEngine, ManySourcesOnConcurrentWorkersAreEachReportedOnce)
{
  // Each file is a source of its own, so their work items run side by side.
  constexpr int cFiles = 200;
  THierarchicalObjects lSelection;
  QStringList lSources;
  QDir().mkpath(In(QStringLiteral("src/many")));
  for (int lIndex = 0; lIndex < cFiles; ++lIndex) {
    const QString lPath = In(QStringLiteral("src/many/f%1.txt").arg(lIndex));
    QFile lOut(lPath);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    lOut.write(QByteArray::number(lIndex));
    lSources.append(lPath);
    lSelection.append(ItemAt(fRoot, lPath));
  }
  lSources.sort();
  for (const TFileOperationType lType : {CopyOperation, ZipOperation, MoveOperation}) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lType).toStdString());
    QFile::remove(In(QStringLiteral("log.csv")));
    QFile::remove(In(QStringLiteral("undo.sh")));
    TFileOperationOptions lOptions =
        Options(lType, lType == ZipOperation ? QStringLiteral("many.zip") : QStringLiteral("dst"));
    lOptions.Flags.Include(KeepAfterZip);
    lOptions.CollisionBehavior = ReplaceExisting; // the move goes over the copies
    TFinishRecord lRecord;
    TFileOperation::Execute(lSelection, lOptions, lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_EQ(lRecord.SortedHandled(), lSources);
    EXPECT_TRUE(lRecord.Failed.isEmpty()) << qPrintable(lRecord.Failed.join(u' '));
    const QString lLog = LogText();
    for (const QString& lSource : lSources)
      ASSERT_EQ(LogLinesNaming(lSource), 1) << qPrintable(lSource);
    EXPECT_EQ(lLog.count(QStringLiteral("File operation finished.")), 1);
  }
  EXPECT_EQ(ZipEntryNames(In(QStringLiteral("many.zip"))).size(), cFiles);
  EXPECT_EQ(QDir(In(QStringLiteral("dst"))).entryList(QDir::Files).size(), cFiles);
  EXPECT_TRUE(QDir(In(QStringLiteral("src/many"))).entryList(QDir::Files).isEmpty());
}

// Found files of many folders, each a source of its own, copied below their folders with
// their times: every file lands at its place with its bytes and its modification time, and
// what a killed run left in the target folders goes, though no item makes more than one
// file there.
TEST_F(FileOperationEngine, FoundFilesOfManyFoldersLandAtTheirPlacesAndLeftoversGo)
{
  constexpr int cFolders = 6;
  constexpr int cFilesPerFolder = 12;
  THierarchicalObjects lSelection;
  QStringList lSources;
  QStringList lLeftovers;
  for (int lFolder = 0; lFolder < cFolders; ++lFolder) {
    const QString lName = QStringLiteral("d%1").arg(lFolder);
    QDir().mkpath(In(QStringLiteral("src/") + lName));
    QDir().mkpath(In(QStringLiteral("dst/") + lName));
    // A partial copy of a killed run: nobody holds it locked.
    const QString lLeftover = In(QStringLiteral("dst/%1/.f0.txt.0123456789abcdef.tmp").arg(lName));
    QFile lPart(lLeftover);
    ASSERT_TRUE(lPart.open(QIODevice::WriteOnly));
    lPart.write("part");
    lLeftovers.append(lLeftover);
    for (int lIndex = 0; lIndex < cFilesPerFolder; ++lIndex) {
      const QString lPath = In(QStringLiteral("src/%1/f%2.txt").arg(lName).arg(lIndex));
      QFile lOut(lPath);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(lPath.toUtf8());
      lOut.close();
      const timespec lTimes[2] = {{1400000000, 1000 + lIndex}, {1500000000 + lFolder, 123456789 - lIndex}};
      ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(lPath).constData(), lTimes, 0), 0);
      lSources.append(lPath);
      lSelection.append(ItemAt(fRoot, lPath));
    }
  }
  lSources.sort();
  TFileOperationOptions lOptions = Options(CopyOperation, QStringLiteral("dst"));
  lOptions.Flags.Include(PreserveTimestamps);
  // The levels of the test's folder and "src" go: what is below src lands below dst.
  lOptions.PreserveDirLevel = int(In(QStringLiteral("src")).split(u'/', Qt::SkipEmptyParts).size());
  TFinishRecord lRecord;
  TFileOperation::Execute(lSelection, lOptions, lRecord.Event());
  ASSERT_TRUE(lRecord.WaitForCall());
  EXPECT_EQ(lRecord.SortedHandled(), lSources);
  EXPECT_TRUE(lRecord.Failed.isEmpty()) << qPrintable(lRecord.Failed.join(u' '));
  for (const QString& lSource : lSources) {
    SCOPED_TRACE(lSource.toStdString());
    const QString lTarget = In(QStringLiteral("dst/")) + lSource.mid(In(QStringLiteral("src/")).size());
    QFile lCopy(lTarget);
    ASSERT_TRUE(lCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(lCopy.readAll(), lSource.toUtf8());
    struct stat lFrom, lTo;
    ASSERT_EQ(::stat(EncodeFileName(lSource).constData(), &lFrom), 0);
    ASSERT_EQ(::stat(EncodeFileName(lTarget).constData(), &lTo), 0);
    EXPECT_EQ(lTo.st_mtim.tv_sec, lFrom.st_mtim.tv_sec);
    EXPECT_EQ(lTo.st_mtim.tv_nsec, lFrom.st_mtim.tv_nsec);
  }
  for (const QString& lLeftover : lLeftovers)
    EXPECT_FALSE(PathExists(lLeftover, TItemKind::Any, TFollowLinks::No)) << qPrintable(lLeftover);
  for (int lFolder = 0; lFolder < cFolders; ++lFolder)
    EXPECT_EQ(QDir(In(QStringLiteral("dst/d%1").arg(lFolder))).entryList(QDir::Files | QDir::Hidden).size(),
              cFilesPerFolder);
}

namespace {

// The serial setting as the settings would register it; off unless a test turns it on.
class TSerialFileOperationSettings : public TInterfacedObject, public virtual IFileOperationEngineSettings
{
public:
  static inline std::atomic<bool> sSingleThreaded{false};
  bool GetSingleThreadedFileOperations() override { return sSingleThreaded.load(); }
};

} // namespace

TEST_F(FileOperationEngine, WithTheSerialSettingProgramsRunOneAfterTheOtherInSelectionOrder)
{
  static const bool lRegistered = [] {
    TQivGlobalContainer::RegisterType<IFileOperationEngineSettings, TSerialFileOperationSettings>().AsSingleton();
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)lRegistered;
  QFile lStub(In(QStringLiteral("stub")));
  ASSERT_TRUE(lStub.open(QIODevice::WriteOnly));
  lStub.write(
      "#!/bin/sh\nd=$(dirname \"$0\")\necho \"begin $1\" >> \"$d/runs.txt\"\necho \"end $1\" >> \"$d/runs.txt\"\n");
  lStub.close();
  ASSERT_TRUE(lStub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  THierarchicalObjects lSelection;
  QStringList lExpected;
  for (const char* lName : {"src/c.txt", "src/a/1.txt", "src/a/b/2.txt"}) {
    lSelection.append(ItemAt(fRoot, In(QString::fromLatin1(lName))));
    lExpected << QStringLiteral("begin ") + In(QString::fromLatin1(lName))
              << QStringLiteral("end ") + In(QString::fromLatin1(lName));
  }
  TSerialFileOperationSettings::sSingleThreaded = true;
  TFinishRecord lRecord;
  TFileOperation::Execute(lSelection, Options(ExecOperation, QStringLiteral("stub")), lRecord.Event());
  const bool lCalled = lRecord.WaitForCall();
  TSerialFileOperationSettings::sSingleThreaded = false;
  ASSERT_TRUE(lCalled);
  EXPECT_EQ(lRecord.Handled.size(), 3);
  QFile lRuns(In(QStringLiteral("runs.txt")));
  ASSERT_TRUE(lRuns.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(lRuns.readAll()).split(u'\n', Qt::SkipEmptyParts), lExpected);
}

TEST_F(FileOperationEngine, AZipThatCannotBeMadeReportsEverySourceFailedOnce)
{
  // The archive's folder would have to be made where a file is.
  TFinishRecord lRecord;
  TFileOperation::Execute(NestedSelection(), Options(ZipOperation, QStringLiteral("src/c.txt/out.zip")),
                          lRecord.Event());
  ASSERT_TRUE(lRecord.WaitForCall());
  QStringList lFailed = lRecord.Failed;
  lFailed.sort();
  EXPECT_EQ(lFailed, (QStringList{In(QStringLiteral("src/a/1.txt")), In(QStringLiteral("src/a/b/2.txt")),
                                  In(QStringLiteral("src/c.txt"))}));
  EXPECT_TRUE(lRecord.Handled.isEmpty());
  for (const QString& lPath : lFailed)
    EXPECT_EQ(LogLinesNaming(lPath), 1) << qPrintable(lPath);
  EXPECT_EQ(LogText().count(QStringLiteral("File operation finished.")), 1);
  for (const char* lFile : {"src/a/1.txt", "src/a/b/2.txt", "src/c.txt"})
    EXPECT_TRUE(Exists(QString::fromLatin1(lFile))) << lFile; // nothing zipped, nothing deleted
}

TEST_F(FileOperationEngine, AnAddressDestinationThatIsNoPlaceHereIsRefusedAndNothingIsWritten)
{
  // Copied locally, the address would become folders named after it, password and all.
  const QString lFormerFolder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(fDir.path()));
  struct TBack
  {
    QString Folder;
    ~TBack() { QDir::setCurrent(Folder); }
  } lBack{lFormerFolder};
  TAnsweringDialogScope lDialogs(drOk);
  TFinishRecord lRecord;
  TFileOperationOptions lOptions = Options(CopyOperation, QString());
  lOptions.Destination = QStringLiteral("webdav://user:secret@127.0.0.1:9/x");
  TFileOperation::Execute({ItemAt(fRoot, In(QStringLiteral("src/c.txt")))}, lOptions, lRecord.Event());
  ASSERT_TRUE(lRecord.WaitForCall());
  EXPECT_TRUE(lRecord.Cancelled);
  EXPECT_TRUE(lRecord.Handled.isEmpty());
  EXPECT_EQ(QDir(fDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("src")});
  const QStringList lErrors = lDialogs.Host->Errors();
  ASSERT_EQ(lErrors.size(), 1);
  EXPECT_TRUE(lErrors.first().startsWith(QStringLiteral("Invalid destination path: "))) << qPrintable(lErrors.first());
  EXPECT_FALSE(lErrors.first().contains(QStringLiteral("secret"))) << qPrintable(lErrors.first());
}

TEST_F(FileOperationEngine, ALogThatCannotBeOpenedOrAnUndoScriptThatExistsIsAskedAbout)
{
  struct TCase
  {
    bool LogInAFile; // else an undo script exists
    int Answer;
    bool Runs;
    const char* UndoStart; // the undo script begins with it afterwards ("" when replaced)
  };
  const TCase lCases[] = {
      {true, drOk, true, ""},
      {true, drCancel, false, ""},
      {false, TFileOperationDialogs::usAppend, true, "old\n"},
      {false, TFileOperationDialogs::usReplace, true, ""},
      {false, TFileOperationDialogs::usCancel, false, "old\n"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.LogInAFile ? "log" : "undo") + " answer " + std::to_string(lCase.Answer));
    StartAfresh();
    TFileOperationOptions lOptions = Options(CopyOperation, QStringLiteral("dst"));
    if (lCase.LogInAFile)
      lOptions.LogFileName = In(QStringLiteral("src/c.txt/log.csv"));
    else {
      QFile lOld(In(QStringLiteral("undo.sh")));
      ASSERT_TRUE(lOld.open(QIODevice::WriteOnly));
      lOld.write("old\n");
    }
    TAnsweringDialogScope lDialogs(lCase.Answer);
    TFinishRecord lRecord;
    TFileOperation::Execute({ItemAt(fRoot, In(QStringLiteral("src/c.txt")))}, lOptions, lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_EQ(lDialogs.Host->Questions().size(), 1);
    EXPECT_EQ(lRecord.Cancelled, !lCase.Runs);
    EXPECT_EQ(Exists(QStringLiteral("dst/c.txt")), lCase.Runs);
    EXPECT_TRUE(Exists(QStringLiteral("src/c.txt")));
    if (!lCase.LogInAFile) {
      QFile lUndo(In(QStringLiteral("undo.sh")));
      ASSERT_TRUE(lUndo.open(QIODevice::ReadOnly));
      const QByteArray lText = lUndo.readAll();
      if (QByteArray(lCase.UndoStart).isEmpty())
        EXPECT_FALSE(lText.contains("old\n")) << lText.toStdString();
      else
        EXPECT_TRUE(lText.startsWith(lCase.UndoStart)) << lText.toStdString();
      EXPECT_EQ(lText.contains("c.txt"), lCase.Runs) << lText.toStdString();
    }
  }
}

namespace {

// A silent progress that records the threads that step an item.
class TThreadRecordingProgress : public TDummyProgressControl
{
public:
  void StepIt(int32_t pDelta, const QString& pLine1, const QString& pLine2) override
  {
    TDummyProgressControl::StepIt(pDelta, pLine1, pLine2);
    if (pDelta <= 0)
      return;
    std::lock_guard lGuard(sLock);
    sThreads.insert(std::this_thread::get_id());
  }

  static void Reset()
  {
    std::lock_guard lGuard(sLock);
    sThreads.clear();
  }
  static size_t ThreadCount()
  {
    std::lock_guard lGuard(sLock);
    return sThreads.size();
  }

private:
  static inline std::mutex sLock;
  static inline std::set<std::thread::id> sThreads;
};

} // namespace

TEST_F(FileOperationEngine, TheFilesOfOneFolderAreSharedByTheWorkersAndEachIsReportedOnce)
{
  // One selected folder with three subfolders of files: its items are transferred by
  // more than one worker, each is reported and logged once, every folder is made once in
  // the undo script, and a move removes the folders it emptied.
  constexpr int cFolders = 3;
  constexpr int cFilesPerFolder = 60;
  RegisterProgressDialogCreator(
      [](QObject*, TProgressDialogOptions, uint32_t, const QString&) -> Ref<IQivProgressControl> {
        return Make<TThreadRecordingProgress>();
      });
  for (const TFileOperationType lType : {CopyOperation, MoveOperation}) {
    SCOPED_TRACE(TFileOperationTypeHelper::GetCaption(lType).toStdString());
    StartAfresh();
    QStringList lItems;
    for (int lFolder = 0; lFolder < cFolders; ++lFolder)
      for (int lFile = 0; lFile < cFilesPerFolder; ++lFile) {
        const QString lPath = In(QStringLiteral("src/big/d%1/f%2.txt").arg(lFolder).arg(lFile));
        QDir().mkpath(QFileInfo(lPath).path());
        QFile lOut(lPath);
        ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
        lOut.write(QByteArray::number(lFolder * 1000 + lFile));
        lItems.append(lPath);
      }
    lItems.sort();
    TThreadRecordingProgress::Reset();
    // The paths below src are kept (flattened targets would be transferred one at a time).
    TFileOperationOptions lOptions = Options(lType, QStringLiteral("dst"));
    lOptions.PreserveDirLevel = int(TPath::SplitPathToFolders(In(QStringLiteral("src"))).size());
    TFinishRecord lRecord;
    TFileOperation::Execute({ItemAt(fRoot, In(QStringLiteral("src/big")), true)}, lOptions, lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_GE(TThreadRecordingProgress::ThreadCount(), 2u);
    EXPECT_EQ(lRecord.SortedHandled(), lItems);
    EXPECT_TRUE(lRecord.Failed.isEmpty()) << qPrintable(lRecord.Failed.join(u' '));
    for (const QString& lItem : lItems)
      ASSERT_EQ(LogLinesNaming(lItem), 1) << qPrintable(lItem);
    EXPECT_EQ(LogText().count(QStringLiteral("File operation finished.")), 1);
    for (int lFolder = 0; lFolder < cFolders; ++lFolder) {
      const QString lTarget = In(QStringLiteral("dst/big/d%1").arg(lFolder));
      EXPECT_EQ(QDir(lTarget).entryList(QDir::Files).size(), cFilesPerFolder);
      QFile lUndo(In(QStringLiteral("undo.sh")));
      ASSERT_TRUE(lUndo.open(QIODevice::ReadOnly));
      EXPECT_EQ(QString::fromUtf8(lUndo.readAll()).count(QStringLiteral("rmdir -- '") + lTarget + u'\''), 1)
          << qPrintable(lTarget);
    }
    EXPECT_EQ(Exists(QStringLiteral("src/big")), lType == CopyOperation);
  }
  RegisterProgressDialogCreator(nullptr);
}

namespace {

// A work item that waits (up to the guard) until pCount items of its kind are running at
// once; Met() tells whether they were.
class TMeetingWorkItem : public TBasicWorkItem
{
public:
  explicit TMeetingWorkItem(int pCount)
      : fCount(pCount)
  {
  }
  void DoWork() override
  {
    std::unique_lock lLock(sLock);
    ++sRunning;
    sChanged.notify_all();
    if (sChanged.wait_for(lLock, std::chrono::seconds(20), [this] { return sMet || sRunning >= fCount; }))
      sMet = true;
    sChanged.notify_all();
    --sRunning;
  }

  static void Reset()
  {
    std::lock_guard lGuard(sLock);
    sRunning = 0;
    sMet = false;
  }
  static bool Met()
  {
    std::lock_guard lGuard(sLock);
    return sMet;
  }

private:
  const int fCount;
  static inline std::mutex sLock;
  static inline std::condition_variable sChanged;
  static inline int sRunning = 0;
  static inline bool sMet = false;
};

} // namespace

TEST_F(FileOperationEngine, TheOperationPoolStartsItsWorkersWithTheWork)
{
  // The processor is reported fully busy, so no worker is added for load: the items of the
  // operation still run side by side from the start.
  constexpr int cItems = 3;
  TMeetingWorkItem::Reset();
  const TFileOperationOptions lOptions = Options(CopyOperation, QStringLiteral("dst"));
  std::unique_ptr<TFileOperationThreadPool, TPoolDeleter<TFileOperationThreadPool>> lPool(
      new TFileOperationThreadPool({}, lOptions, TFileOperationLogging(), nullptr, nullptr));
  ASSERT_GE(lPool->MaxRunningThreads(), cItems);
  lPool->SetCpuUsageSource([] { return 100; });
  TFinishRecord lRecord;
  lPool->SetOnOperationFinished(lRecord.Event());
  IWorkItems lItems;
  for (int lIndex = 0; lIndex < cItems; ++lIndex)
    lItems.push_back(Make<TMeetingWorkItem>(cItems));
  lPool->AddWorkItems(lItems, TPriority::Highest);
  ASSERT_TRUE(lRecord.WaitForCall());
  lPool->WaitForOperationFinished();
  EXPECT_TRUE(TMeetingWorkItem::Met());
}

// The folders a move makes, and those a copy of found files that keeps times makes (a
// search's /COPY with its levels), get their source folders' times once everything is
// written into them; a folder that was there before keeps the times its writes leave, and
// a copy that keeps no times leaves them all alone.
TEST_F(FileOperationEngine, FoldersAMoveOrACopyOfFoundFilesMakesGetTheirSourceFoldersTimes)
{
  struct TCase
  {
    const char* Name;
    TFileOperationType Type;
    bool FoundFiles; // each file a source of its own, below the levels of src; else the folders a and d
    bool KeepTimes;
  };
  const TCase cCases[] = {
      {"a move of folders", MoveOperation, false, false},
      {"a move of found files", MoveOperation, true, false},
      {"a copy of found files that keeps times", CopyOperation, true, true},
      {"a copy of found files", CopyOperation, true, false},
  };
  // The source folders' modification times; d's target is there before the operation.
  const std::pair<const char*, time_t> cFolders[] = {{"a", 1100000000}, {"a/b", 1200000000}, {"d", 1300000000}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    StartAfresh();
    QDir().mkpath(In(QStringLiteral("src/d")));
    QDir().mkpath(In(QStringLiteral("dst/d")));
    QFile lThird(In(QStringLiteral("src/d/3.txt")));
    ASSERT_TRUE(lThird.open(QIODevice::WriteOnly));
    lThird.close();
    for (const auto& [lName, lSeconds] : cFolders) {
      const timespec lTimes[2] = {{lSeconds, 0}, {lSeconds, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(In(QStringLiteral("src/") + QLatin1String(lName))).constData(),
                            lTimes, 0),
                0);
    }
    THierarchicalObjects lSelection;
    TFileOperationOptions lOptions = Options(lCase.Type, QStringLiteral("dst"));
    if (lCase.FoundFiles) {
      for (const char* lFile : {"src/a/1.txt", "src/a/b/2.txt", "src/d/3.txt"})
        lSelection.append(ItemAt(fRoot, In(QString::fromLatin1(lFile))));
      lOptions.PreserveDirLevel = int(In(QStringLiteral("src")).split(u'/', Qt::SkipEmptyParts).size());
    } else {
      lSelection = {ItemAt(fRoot, In(QStringLiteral("src/a")), true), ItemAt(fRoot, In(QStringLiteral("src/d")), true)};
    }
    if (lCase.KeepTimes)
      lOptions.Flags.Include(PreserveTimestamps);
    TFinishRecord lRecord;
    TFileOperation::Execute(lSelection, lOptions, lRecord.Event());
    ASSERT_TRUE(lRecord.WaitForCall());
    EXPECT_TRUE(lRecord.Failed.isEmpty()) << qPrintable(lRecord.Failed.join(u' '));
    ASSERT_TRUE(Exists(QStringLiteral("dst/d/3.txt")));
    for (const auto& [lName, lSeconds] : cFolders) {
      struct stat lStat;
      ASSERT_EQ(::lstat(EncodeFileName(In(QStringLiteral("dst/") + QLatin1String(lName))).constData(), &lStat), 0)
          << lName;
      const bool lMadeHere = QLatin1String(lName) != QLatin1String("d");
      const bool lKept = lMadeHere && (lCase.Type == MoveOperation || lCase.KeepTimes);
      EXPECT_EQ(lStat.st_mtim.tv_sec == lSeconds, lKept) << lName;
      // A source folder that the operation listed has the access time its listing left.
      if (lCase.FoundFiles) {
        EXPECT_EQ(lStat.st_atim.tv_sec == lSeconds, lKept) << lName;
      }
    }
  }
}
