// File operations through their one entry, TFileOperation::Execute, on real files of the
// test's own folder: move, copy, delete, recycle and zip end to end on the operation pool,
// with the log, the undo script and the finish callback; a folder selected with its own
// content and a source selected twice are handled once.
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.ZipUtils.h"
#include "fileops/Qiv.FileOperations.ThreadPool.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "platform/Platform.FileSystem.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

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
    TearDown();
    QDir(fDir.path()).removeRecursively();
    QDir().mkpath(fDir.path());
    SetUp();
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
    QStringList lHandled = lRecord.Handled;
    lHandled.sort();
    lExpected.sort();
    EXPECT_EQ(lHandled, lExpected);
    EXPECT_TRUE(lRecord.Failed.isEmpty()) << qPrintable(lRecord.Failed.join(QLatin1Char(' ')));
    EXPECT_FALSE(lRecord.Cancelled);
    for (const QString& lPath : lExpected)
      EXPECT_EQ(LogLinesNaming(lPath), 1) << qPrintable(lPath);
    EXPECT_TRUE(LogText().contains(QStringLiteral("File operation finished.")));
    EXPECT_EQ(QFile::exists(In(QStringLiteral("undo.sh"))), lCase.Type == MoveOperation || lCase.Type == CopyOperation);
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
