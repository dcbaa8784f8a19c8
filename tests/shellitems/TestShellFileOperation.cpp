// One file operation on shell items through the file-operation engine, on files of the
// test's own folder with a trash of its own: copies, moves and deletions and their undo
// (back out of the trash, copies into it, moved items back); the defaults; the errors (no
// source, a missing destination or a link as destination, a target that exists, a link
// planted at the target, an unreadable folder); renames with collision numbers, new files,
// and a zip that never runs in the background.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Trash.h"
#include "shellitems/Qiv.Shell.Dialogs.FileOperation.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/QivItemIdList.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class ShellFileOperation : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    RootOperationsTest::RegisterRootOperationsServices();
    // The trash of this test: the home trash below the test's folder (same volume).
    fDataHome =
        std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", QFile::encodeName(In(QStringLiteral("data"))));
    Write(QStringLiteral("src/a.txt"), "alpha");
    Write(QStringLiteral("src/folder/inner.txt"), "inner");
    ASSERT_TRUE(QDir().mkpath(In(QStringLiteral("dst"))));
  }
  void TearDown() override { fDataHome.reset(); }

  QString In(const QString& pRelative) const { return fDir.filePath(pRelative); }
  void Write(const QString& pRelative, const QByteArray& pContent) const
  {
    QDir().mkpath(QFileInfo(In(pRelative)).absolutePath());
    QFile lFile(In(pRelative));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(pContent);
  }
  QByteArray Read(const QString& pRelative) const
  {
    QFile lFile(In(pRelative));
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }
  bool There(const QString& pRelative) const { return QFileInfo(In(pRelative)).exists() || IsLink(pRelative); }
  bool IsLink(const QString& pRelative) const { return QFileInfo(In(pRelative)).isSymLink(); }
  Ref<IItemIdListCollection> Sources(const QStringList& pRelative) const
  {
    Ref<IItemIdListCollection> lSources = Make<TItemIdListCollection>();
    for (const QString& lPath : pRelative)
      lSources->Add(Make<TQivItemIdList>(In(lPath)));
    return lSources;
  }
  Ref<TQivFileOperation> Operation(TQivOperationType pType, const QStringList& pSources, const QString& pDestination)
  {
    Ref<TQivFileOperation> lOperation = Make<TQivFileOperation>();
    lOperation->SetOperation(pType);
    lOperation->SetSourceFiles(Sources(pSources));
    lOperation->SetDestination(pDestination.isEmpty() ? QString() : In(pDestination));
    return lOperation;
  }

  QTemporaryDir fDir;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
};

} // namespace

TEST_F(ShellFileOperation, ANewObjectHasTheDefaults)
{
  const Ref<TQivFileOperation> lOperation = Make<TQivFileOperation>();
  EXPECT_EQ(lOperation->Options(), (TOperationOptions{soAllowUndo, soNoConfirmMkDir}));
  EXPECT_EQ(lOperation->Options().ToMask(), 9u);
  EXPECT_EQ(lOperation->Operation(), otCopy);
  EXPECT_FALSE(lOperation->RaiseExceptions());
  EXPECT_EQ(lOperation->LastErrorCode(), 0u);
  EXPECT_FALSE(lOperation->CanUndo());
  EXPECT_EQ(lOperation->Version(), QStringLiteral("TQivFileOperation V12.3.0.931"));
  EXPECT_EQ(TQivFileOperation::HResultOf(3), 0x80070003u);
  EXPECT_EQ(TQivFileOperation::HResultOf(1223), TQivFileOperation::cCancelledResult);
  EXPECT_EQ(TQivFileOperation::HResultOf(0), 0u);
  EXPECT_EQ(TQivFileOperation::HResultOf(0x80004005u), 0x80004005u);
}

TEST_F(ShellFileOperation, CopyMoveAndDeleteAreUndoneThroughTheTrash)
{
  const QStringList lSources{QStringLiteral("src/a.txt"), QStringLiteral("src/folder")};

  // A copy: the sources stay; undone, the copies are in the trash and the sources still there.
  Ref<TQivFileOperation> lCopy = Operation(otCopy, lSources, QStringLiteral("dst"));
  ASSERT_TRUE(lCopy->Execute()) << lCopy->LastErrorCode();
  EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "alpha");
  EXPECT_EQ(Read(QStringLiteral("dst/folder/inner.txt")), "inner");
  EXPECT_EQ(Read(QStringLiteral("src/a.txt")), "alpha");
  ASSERT_TRUE(lCopy->CanUndo());
  ASSERT_TRUE(lCopy->Undo());
  EXPECT_FALSE(There(QStringLiteral("dst/a.txt")));
  EXPECT_FALSE(There(QStringLiteral("dst/folder")));
  EXPECT_EQ(Read(QStringLiteral("src/folder/inner.txt")), "inner");
  EXPECT_TRUE(QFileInfo::exists(HomeTrashFolder() + QStringLiteral("/files/a.txt")));
  EXPECT_FALSE(lCopy->CanUndo());

  // A move: the sources go; undone, they are back and the destination is empty.
  Ref<TQivFileOperation> lMove = Operation(otMove, lSources, QStringLiteral("dst"));
  ASSERT_TRUE(lMove->Execute()) << lMove->LastErrorCode();
  EXPECT_FALSE(There(QStringLiteral("src/a.txt")));
  EXPECT_EQ(Read(QStringLiteral("dst/folder/inner.txt")), "inner");
  ASSERT_TRUE(lMove->Undo());
  EXPECT_EQ(Read(QStringLiteral("src/a.txt")), "alpha");
  EXPECT_EQ(Read(QStringLiteral("src/folder/inner.txt")), "inner");
  EXPECT_TRUE(QDir(In(QStringLiteral("dst"))).isEmpty());

  // A delete with undo: into the trash; undone, back out of it with its content.
  Ref<TQivFileOperation> lDelete = Operation(otDelete, lSources, QString());
  ASSERT_TRUE(lDelete->Execute()) << lDelete->LastErrorCode();
  EXPECT_FALSE(There(QStringLiteral("src/a.txt")));
  EXPECT_FALSE(There(QStringLiteral("src/folder")));
  ASSERT_TRUE(lDelete->Undo());
  EXPECT_EQ(Read(QStringLiteral("src/a.txt")), "alpha");
  EXPECT_EQ(Read(QStringLiteral("src/folder/inner.txt")), "inner");

  // Without soAllowUndo a delete is for good: nothing to undo.
  Ref<TQivFileOperation> lForGood = Operation(otDelete, {QStringLiteral("src/a.txt")}, QString());
  lForGood->SetOptions({soNoConfirmation});
  ASSERT_TRUE(lForGood->Execute());
  EXPECT_FALSE(There(QStringLiteral("src/a.txt")));
  EXPECT_FALSE(lForGood->CanUndo());
  // The copy's undo is itself in the trash, and comes back from there.
  EXPECT_EQ(RestoreFromTrash(In(QStringLiteral("dst/a.txt"))).Error, 0);
  EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "alpha");
}

TEST_F(ShellFileOperation, RestoringFromTheTrashNeverReplacesAnItem)
{
  Ref<TQivFileOperation> lDelete = Operation(otDelete, {QStringLiteral("src/a.txt")}, QString());
  ASSERT_TRUE(lDelete->Execute());
  Write(QStringLiteral("src/a.txt"), "newer");
  EXPECT_FALSE(lDelete->Undo());
  EXPECT_EQ(lDelete->LastErrorCode(), TQivFileOperation::HResultOf(WindowsErrorFromErrno(EEXIST)));
  EXPECT_EQ(Read(QStringLiteral("src/a.txt")), "newer");
  // The item is still in the trash, and comes back once the place is free.
  ASSERT_TRUE(QFile::remove(In(QStringLiteral("src/a.txt"))));
  EXPECT_EQ(RestoreFromTrash(In(QStringLiteral("src/a.txt"))).Error, 0);
  EXPECT_EQ(Read(QStringLiteral("src/a.txt")), "alpha");
  EXPECT_EQ(RestoreFromTrash(In(QStringLiteral("src/a.txt"))).Error, ENOENT);
}

TEST_F(ShellFileOperation, ErrorsAreCodesAndExceptionsOnlyWhenAsked)
{
  // No source: code 3 and the system text alone.
  Ref<TQivFileOperation> lEmpty = Operation(otCopy, {}, QStringLiteral("dst"));
  EXPECT_FALSE(lEmpty->Execute());
  EXPECT_EQ(lEmpty->LastErrorCode(), 0x80070003u);
  lEmpty->SetRaiseExceptions(true);
  try {
    lEmpty->SetDestination(In(QStringLiteral("dst")));
    lEmpty->Execute();
    ADD_FAILURE() << "no exception";
  } catch (const ENavloraError& lError) {
    EXPECT_EQ(lError.ErrorCode, 3u);
    EXPECT_EQ(lError.Message(), SystemErrorText(3));
  }

  // A destination folder that does not exist, or a link to a folder: code 3 with the reason.
  ASSERT_EQ(::symlink(EncodeFileName(In(QStringLiteral("dst"))).constData(),
                      EncodeFileName(In(QStringLiteral("dst-link"))).constData()),
            0);
  for (const char* lDestination : {"missing", "dst-link"}) {
    SCOPED_TRACE(lDestination);
    try {
      TQivFileOperation::Copy(In(QStringLiteral("src/a.txt")), In(QString::fromLatin1(lDestination)));
      ADD_FAILURE() << "no exception";
    } catch (const ENavloraError& lError) {
      EXPECT_EQ(lError.ErrorCode, 3u);
      EXPECT_TRUE(lError.Message().endsWith(
          QStringLiteral("Destination is invalid: Parameter 'Destination' contains an invalid path")))
          << lError.Message().toStdString();
    }
  }
  EXPECT_FALSE(There(QStringLiteral("dst/a.txt")));
}

TEST_F(ShellFileOperation, AnExistingTargetAndALinkPlantedThereAreNeverReplaced)
{
  Write(QStringLiteral("dst/a.txt"), "older");
  Write(QStringLiteral("outside/victim.txt"), "victim");
  ASSERT_EQ(::symlink(EncodeFileName(In(QStringLiteral("outside/victim.txt"))).constData(),
                      EncodeFileName(In(QStringLiteral("dst/inner.txt"))).constData()),
            0);
  Ref<TQivFileOperation> lCopy = Operation(otCopy, {QStringLiteral("src/a.txt")}, QStringLiteral("dst"));
  // The target stays, and the caller learns that the item did not go.
  EXPECT_FALSE(lCopy->Execute());
  EXPECT_EQ(lCopy->LastErrorCode(), TQivFileOperation::HResultOf(ERROR_FILE_EXISTS));
  EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "older");
  // What was there before is no copy of this run: nothing for an undo to take away.
  EXPECT_FALSE(lCopy->CanUndo());

  Ref<TQivFileOperation> lLinkCopy = Operation(otCopy, {QStringLiteral("src/folder/inner.txt")}, QStringLiteral("dst"));
  EXPECT_FALSE(lLinkCopy->Execute());
  EXPECT_EQ(lLinkCopy->LastErrorCode(), TQivFileOperation::HResultOf(ERROR_FILE_EXISTS));
  EXPECT_TRUE(IsLink(QStringLiteral("dst/inner.txt")));
  EXPECT_EQ(Read(QStringLiteral("outside/victim.txt")), "victim");

  // With the collision rule the copy gets a new name beside them.
  Ref<TQivFileOperation> lRenamed = Operation(otCopy, {QStringLiteral("src/a.txt")}, QStringLiteral("dst"));
  lRenamed->SetOptions({soAllowUndo, soRenameCollision});
  ASSERT_TRUE(lRenamed->Execute()) << lRenamed->LastErrorCode();
  EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "older");
  EXPECT_EQ(QDir(In(QStringLiteral("dst"))).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(), 3);
  EXPECT_EQ(Read(QStringLiteral("outside/victim.txt")), "victim");
}

TEST_F(ShellFileOperation, AnUnreadableFolderFailsWithItsCodeAndTheOtherSourcesAreCopied)
{
  Write(QStringLiteral("src/folder/locked/secret.txt"), "secret");
  const QString lLocked = In(QStringLiteral("src/folder/locked"));
  TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked, ERROR_ACCESS_DENIED, 100);
  TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lLocked + QLatin1Char('/'), ERROR_ACCESS_DENIED, 100);
  Ref<TQivFileOperation> lCopy =
      Operation(otCopy, {QStringLiteral("src/a.txt"), QStringLiteral("src/folder")}, QStringLiteral("dst"));
  const bool lCopied = lCopy->Execute();
  TFaultInjection::ClearAnyThread();
  EXPECT_FALSE(lCopied);
  EXPECT_EQ(lCopy->LastErrorCode(), 0x80070005u);
  // The other source went; the folder that cannot be read whole is not copied in part.
  EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "alpha");
  EXPECT_FALSE(There(QStringLiteral("dst/folder/locked/secret.txt")));
  EXPECT_EQ(Read(QStringLiteral("src/folder/locked/secret.txt")), "secret");
  // Undo takes back only what was made.
  ASSERT_TRUE(lCopy->CanUndo());
  ASSERT_TRUE(lCopy->Undo());
  EXPECT_FALSE(There(QStringLiteral("dst/a.txt")));
  EXPECT_EQ(Read(QStringLiteral("src/a.txt")), "alpha");
}

TEST_F(ShellFileOperation, RenamesNumberCollisionsAndNewFilesKeepOnlyTheirName)
{
  Write(QStringLiteral("r/one.txt"), "1");
  Write(QStringLiteral("r/two.txt"), "2");
  TQivFileOperation::Rename(Sources({QStringLiteral("r/one.txt"), QStringLiteral("r/two.txt")}),
                            QStringLiteral("same.txt"));
  EXPECT_EQ(QDir(In(QStringLiteral("r"))).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("same (2).txt"), QStringLiteral("same.txt")}));
  // Without the rule a taken name fails and renames nothing.
  Write(QStringLiteral("r/three.txt"), "3");
  EXPECT_THROW(TQivFileOperation::Rename(In(QStringLiteral("r/three.txt")), QStringLiteral("same.txt")), ENavloraError);
  EXPECT_EQ(Read(QStringLiteral("r/three.txt")), "3");

  Ref<TQivFileOperation> lNew = Make<TQivFileOperation>();
  lNew->SetOperation(otNewFile);
  lNew->SetDestination(In(QStringLiteral("dst/made.txt")));
  lNew->SetProperties({{TShellColumnId(), TShellPropertyValue()}});
  ASSERT_TRUE(lNew->Execute()) << lNew->LastErrorCode();
  EXPECT_TRUE(QFileInfo(In(QStringLiteral("dst/made.txt"))).isFile());
  EXPECT_EQ(lNew->Destination(), QStringLiteral("made.txt"));
  EXPECT_TRUE(lNew->Properties().isEmpty());
  EXPECT_FALSE(lNew->DestinationIdList());

  TQivFileOperation::NewFolder(In(QStringLiteral("dst/made folder")));
  EXPECT_TRUE(QFileInfo(In(QStringLiteral("dst/made folder"))).isDir());
}

TEST_F(ShellFileOperation, AZipRunsInTheCallersThreadEvenWhenAskedForTheBackground)
{
  Ref<TQivFileOperation> lZip = Operation(otZip, {QStringLiteral("src/a.txt")}, QStringLiteral("dst/packed.zip"));
  lZip->SetOptions({soAllowUndo, soAsync});
  ASSERT_TRUE(lZip->Execute()) << lZip->LastErrorCode();
  EXPECT_GT(QFileInfo(In(QStringLiteral("dst/packed.zip"))).size(), 0);
  EXPECT_EQ(Read(QStringLiteral("src/a.txt")), "alpha"); // the sources stay
  TQivFileOperation::Unzip(In(QStringLiteral("dst/packed.zip")), In(QStringLiteral("dst")));
  EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "alpha");

  // Unpacked again over what is there: nothing is replaced, the caller learns why, and no
  // trace of the unpacking is left.
  Write(QStringLiteral("dst/a.txt"), "changed");
  Ref<TQivFileOperation> lUnzip = Operation(otUnzip, {QStringLiteral("dst/packed.zip")}, QStringLiteral("dst"));
  EXPECT_FALSE(lUnzip->Execute());
  EXPECT_EQ(lUnzip->LastErrorCode(), TQivFileOperation::HResultOf(ERROR_FILE_EXISTS));
  EXPECT_EQ(Read(QStringLiteral("dst/a.txt")), "changed");
  EXPECT_EQ(QDir(In(QStringLiteral("dst"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("a.txt"), QStringLiteral("packed.zip")}));
}
