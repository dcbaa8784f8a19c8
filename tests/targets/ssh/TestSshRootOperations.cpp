// The root operations of an "ssh:" root over a real sshd (TSshTestPeer): a tree with hostile
// names is scanned in this process, then its items are deleted, renamed, copied out and in
// and given new folders through the root's IRootOperations; find on the peer's folder says
// what the host holds afterwards, and no name ever runs as a command.
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Net.URL.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "scanning/Korvalin.Root.h"
#include "targets/ssh/Qiv.Enumerators.SSH.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/remote/WaitableRoot.h"
#include "tests/targets/ssh/SshTestPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

using TSshWaitableRoot = TWaitableRoot<TCustomUnixRoot>;

// Random bytes from 0 to 255 include NULs and line ends, so a transfer that treats content as text
// would change them. The generator has no fixed seed here, so callers keep the returned bytes to
// compare with.
QByteArray SshRootOperationsContent(int pSize)
{
  QByteArray lBytes(pSize, '\0');
  for (char& lByte : lBytes)
    lByte = char(QRandomGenerator::global()->bounded(256));
  return lBytes;
}

// Lists the paths below pTree, relative to it and sorted, because find promises no order and the
// tests compare whole lists. Records end in NUL since a name may contain a newline; -mindepth 1
// leaves out pTree itself. A failed run is recorded as a test failure, but the list is still
// returned.
QStringList SshRootOperationsFind(const QString& pTree)
{
  const TProgramRun lRun = RunProgram(QStringLiteral("find"), {pTree, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                                               QStringLiteral("-printf"), QStringLiteral("%P\\0")});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
  QStringList lPaths;
  // The output ends with a NUL, so split gives an empty last piece: "a", NUL, "b", NUL becomes
  // "a", "b" and "", and the last is skipped.
  for (const QByteArray& lRecord : lRun.Output.split('\0'))
    if (!lRecord.isEmpty())
      lPaths.append(DecodeFileName(lRecord));
  lPaths.sort();
  return lPaths;
}

// Tells whether a file named PWNED exists below one of the folders, the trace a name run as a
// command would leave. -name matches the whole name, so the test file "$(touch PWNED)" does not
// count. A failed search also gives true, so a folder that could not be searched never passes as
// clear.
bool SshRootOperationsPwned(const QStringList& pFolders)
{
  for (const QString& lFolder : pFolders) {
    const TProgramRun lRun =
        RunProgram(QStringLiteral("find"), {lFolder, QStringLiteral("-name"), QStringLiteral("PWNED")});
    if (!lRun.Succeeded() || !lRun.Output.isEmpty())
      return true;
  }
  return false;
}

// Gives each test its own peer, tree and scanned root. The peer works on the same file system as
// the test, so the tests change the tree through fOperations and check the result directly under
// fTree.
class SshRootOperationsTest : public ::testing::Test
{
protected:
  // The order matters: the peer supplies the port and host key, the environment and known_hosts
  // must be in place before the root connects, and the tree must be complete before it is scanned.
  // A failed assertion ends SetUp early, so later members may still be null in TearDown.
  void SetUp() override
  {
    // A static initialiser runs once per process, so the enumerator is registered and the
    // container built for the first test and not again for the following ones.
    static const bool lRegistered = [] {
      TFileSystemEnumeratorUnix::Register();
      TQivGlobalContainer::Build();
      return true;
    }();
    (void)lRegistered;
    ASSERT_FIXTURE(StartPeer(fPeer));
    // The port keeps the homes of different peers apart: port 40000 gives a folder ending in
    // "/ops-40000".
    fHome = EnvironmentPath("TMPDIR") + QStringLiteral("/ops-%1").arg(fPeer.Port());
    fLocal = fHome + QStringLiteral("/local");
    ASSERT_TRUE(QDir().mkpath(fHome + QStringLiteral("/.config/korvalin/ssh")));
    ASSERT_TRUE(QDir().mkpath(fLocal));
    // Points the configuration folder at the test's own home, so the known_hosts written below is
    // used and not that of the user running the tests.
    fConfigHome = std::make_unique<TScopedEnvironmentVariable>("XDG_CONFIG_HOME",
                                                               EncodeFileName(fHome + QStringLiteral("/.config")));
    fUserHome = std::make_unique<TScopedEnvironmentVariable>("HOME", EncodeFileName(fHome));
    {
      // The block closes the file at its end, which puts the host key on disk before the
      // connection looks for it.
      QFile lKnown(fHome + QStringLiteral("/.config/korvalin/ssh/known_hosts"));
      ASSERT_TRUE(lKnown.open(QIODevice::WriteOnly));
      lKnown.write(fPeer.KnownHostsLine());
    }
    fTree = fPeer.Folder() + QStringLiteral("/tree");
    const TGeneratedTree lBuilt =
        BuildGeneratedTree(fTree, {S("--files"), S("40"), S("--dirs"), S("5"), S("--seed"), S("5"), S("--hostile")});
    ASSERT_FIXTURE(lBuilt.Outcome());
    fContent = SshRootOperationsContent(200000);
    // "-x" could be taken for an option, "$(touch PWNED)" would run if a shell expanded it, and
    // the newline would split a list read by lines. All three hold the same bytes, so fContent
    // serves for each.
    for (const char* lName : {"-x", "$(touch PWNED)", "new\nline"}) {
      QFile lFile(fTree + QLatin1Char('/') + QString::fromUtf8(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      ASSERT_EQ(lFile.write(fContent), fContent.size());
    }
    ASSERT_TRUE(QDir(fTree).mkdir(QStringLiteral("it's")));
    // The first size, 1048576, is exactly the limit of the NoRecall case and the second is above
    // it. Each file gets its own bytes, kept in fStreamed under its name.
    for (const auto& [lName, lSize] : {std::pair{"one MiB", 1048576}, std::pair{"two MiB", 2097152}}) {
      QFile lFile(fTree + QLatin1Char('/') + QString::fromUtf8(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      const QByteArray lBytes = SshRootOperationsContent(lSize);
      ASSERT_EQ(lFile.write(lBytes), lBytes.size());
      fStreamed.insert(QString::fromUtf8(lName), lBytes);
    }
    // Comes after the last entry is created, since one made later would not be part of the
    // hand-over.
    ASSERT_TRUE(fPeer.GiveToAccount(fTree));

    const QString lAddress =
        QStringLiteral("ssh://%1@127.0.0.1:%2%3").arg(TSshTestPeer::User()).arg(fPeer.Port()).arg(fTree);
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        lAddress, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    ASSERT_TRUE(lEnumerator);
    fRoot = Make<TSshWaitableRoot>(TRootArguments{nullptr, lEnumerator, lAddress});
    // Item looks names up in the scanned tree, so the scan has to be finished before a test asks
    // for one.
    ASSERT_TRUE(fRoot->ScanAndWait());
    fOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(fRoot));
    ASSERT_TRUE(fOperations) << "no root operations for ssh:";
  }
  // Lets go of the operations before disposing of the root they came from, while the peer is still
  // there. fRoot is null when SetUp stopped before making it.
  void TearDown() override
  {
    fOperations = nullptr;
    if (fRoot)
      fRoot->Dispose();
    fRoot = nullptr;
  }

  // Finds a scanned element by name, directly below the root folder. The root's paths are in
  // address form, so the name is encoded first; mid(1) drops the first character of the encoded
  // path because the separator is already in lPath. Tests assert the result before using it.
  Ref<IHierarchicalObject> Item(const QString& pName) const
  {
    const Ref<IHierarchicalElement> lFolder = fRoot->GetRootFolder();
    QString lPath = lFolder->GetFullPath();
    if (!lPath.endsWith(QLatin1Char('/')))
      lPath += QLatin1Char('/');
    lPath += TURL::EncodePath(pName).mid(1);
    return Ref<IHierarchicalObject>(
        fRoot->GetElementByPath(lPath, true, THierarchicalObjectTypes{htFolder, htFile}, nullptr));
  }
  Ref<IHierarchicalObject> RootFolder() const { return Ref<IHierarchicalObject>(fRoot->GetRootFolder()); }
  // Searches the peer's folder, which also holds the tree, and the test's own home with its local
  // folder, so traces of both sides are covered.
  bool NothingRan() const { return !SshRootOperationsPwned({fPeer.Folder(), fHome}); }

  // Declared first and therefore destroyed last, after the root and the environment variables.
  TSshTestPeer fPeer;
  QString fHome;
  QString fLocal;
  QString fTree;
  QByteArray fContent;
  QMap<QString, QByteArray> fStreamed;
  std::unique_ptr<TScopedEnvironmentVariable> fConfigHome;
  std::unique_ptr<TScopedEnvironmentVariable> fUserHome;
  Ref<TSshWaitableRoot> fRoot;
  Ref<IRootOperations> fOperations;
};

} // namespace

// Compares the whole listing with the earlier one less two names, so an entry removed by mistake
// shows up just as one left behind does.
TEST_F(SshRootOperationsTest, DeletesRemoveExactlyTheHostileNames)
{
  const QStringList lBefore = SshRootOperationsFind(fTree);
  EXPECT_TRUE(fOperations->CanInvoke(TShellCommand(saDeleteNoUndo), nullptr));
  EXPECT_FALSE(fOperations->CanInvoke(TShellCommand(saDelete), nullptr)) << "the host has no recycle bin";
  for (const QString& lName : {QStringLiteral("-x"), QStringLiteral("$(touch PWNED)")}) {
    const Ref<IHierarchicalObject> lItem = Item(lName);
    ASSERT_TRUE(lItem) << lName.toStdString();
    EXPECT_TRUE(fOperations->CheckIfValid(lItem));
    fOperations->InvokeOperation(lItem, TShellCommand(saDeleteNoUndo));
    // The item held by the test must itself turn invalid after the delete, without a new scan.
    EXPECT_FALSE(fOperations->CheckIfValid(lItem));
  }
  QStringList lExpected = lBefore;
  lExpected.removeOne(QStringLiteral("-x"));
  lExpected.removeOne(QStringLiteral("$(touch PWNED)"));
  EXPECT_EQ(SshRootOperationsFind(fTree), lExpected);
  EXPECT_TRUE(NothingRan());
}

TEST_F(SshRootOperationsTest, RenameAndNewFolderReachTheHost)
{
  // Combines both kinds of quotes, spaces and a command substitution: plain single quotes would
  // end at the apostrophe, and double quotes would still let the substitution run.
  const QString lNewName = QStringLiteral("it's \"renamed\" $(touch PWNED)");
  const Ref<IHierarchicalObject> lItem = Item(QStringLiteral("it's"));
  ASSERT_TRUE(lItem);
  fOperations->InvokeOperation(lItem, TShellCommand::Create(saRename, lNewName));
  EXPECT_EQ(lItem->GetObjectName(), lNewName);
  EXPECT_TRUE(QFileInfo(fTree + QLatin1Char('/') + lNewName).isDir());
  EXPECT_FALSE(QFileInfo::exists(fTree + QStringLiteral("/it's")));

  const QString lFolder = QStringLiteral("new 'dir' `touch PWNED`");
  fOperations->InvokeOperation(RootFolder(), TShellCommand::Create(saCreateNewFolder, lFolder));
  EXPECT_TRUE(QFileInfo(fTree + QLatin1Char('/') + lFolder).isDir());

  // Names that are no single new name change nothing on the host.
  const QStringList lBefore = SshRootOperationsFind(fTree);
  // "a/b" and "../out" would reach into another folder, and ".." and the empty string name no new
  // entry. "-x" is a valid name but already taken in the tree, hence its different code.
  const struct
  {
    TShellAction Action;
    QString Name;
    uint32_t Code;
  } cRefused[] = {{saRename, QStringLiteral("a/b"), ERROR_INVALID_NAME},
                  {saRename, QStringLiteral(".."), ERROR_INVALID_NAME},
                  {saRename, QStringLiteral("-x"), ERROR_ALREADY_EXISTS},
                  {saCreateNewFolder, QStringLiteral("../out"), ERROR_INVALID_NAME},
                  {saCreateNewFolder, QString(), ERROR_INVALID_NAME}};
  for (const auto& lCase : cRefused) {
    // The file is looked up again for each rename case, which also shows that the refusal before
    // it left the item under its old name.
    const Ref<IHierarchicalObject> lTarget =
        lCase.Action == saRename ? Item(QStringLiteral("new\nline")) : RootFolder();
    ASSERT_TRUE(lTarget);
    try {
      fOperations->InvokeOperation(lTarget, TShellCommand::Create(lCase.Action, lCase.Name));
      // Reached when the call returns without an exception; the failure is recorded and the
      // remaining cases still run.
      ADD_FAILURE() << "accepted " << lCase.Name.toStdString();
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, lCase.Code) << lCase.Name.toStdString();
    }
  }
  EXPECT_EQ(SshRootOperationsFind(fTree), lBefore);
  EXPECT_TRUE(NothingRan());
}

// Sends content both ways and repeats each transfer onto a name that now exists. The repeats must
// fail with ERROR_ALREADY_EXISTS, and the upload must leave the host's bytes unchanged.
TEST_F(SshRootOperationsTest, CopiesOutAndInAreByteIdentical)
{
  // Out: into a local folder under the item's own name, never over an existing file.
  const Ref<IHierarchicalObject> lItem = Item(QStringLiteral("new\nline"));
  ASSERT_TRUE(lItem);
  fOperations->InvokeOperation(lItem, TShellCommand::Create(saCopy, fLocal));
  QFile lCopied(fLocal + QStringLiteral("/new\nline"));
  ASSERT_TRUE(lCopied.open(QIODevice::ReadOnly));
  EXPECT_EQ(lCopied.readAll(), fContent);
  try {
    // The first copy made the file this one collides with, so the two calls must stay in this
    // order.
    fOperations->InvokeOperation(lItem, TShellCommand::Create(saCopy, fLocal));
    ADD_FAILURE() << "copied over an existing file";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_ALREADY_EXISTS));
  }

  // In: a local file pasted into the root folder lands on the host under its name.
  const QString lName = QStringLiteral("up 'load' $(touch PWNED)");
  const QByteArray lUpload = SshRootOperationsContent(150000);
  {
    QFile lFile(fLocal + QLatin1Char('/') + lName);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(lUpload), lUpload.size());
  }
  // The target is the folder and the command carries the full local path; the name on the host is
  // the last part of that path.
  fOperations->InvokeOperation(RootFolder(), TShellCommand::Create(saPaste, fLocal + QLatin1Char('/') + lName));
  QFile lOnHost(fTree + QLatin1Char('/') + lName);
  ASSERT_TRUE(lOnHost.open(QIODevice::ReadOnly));
  EXPECT_EQ(lOnHost.readAll(), lUpload);
  // Closed here so that opening it again after the refused paste reads the file from its start.
  lOnHost.close();
  // A second paste of another file of that name leaves the host's file as it is.
  {
    QFile lFile(fLocal + QLatin1Char('/') + lName);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Five bytes in place of 150000, so an upload that did overwrite would differ in both length
    // and content.
    ASSERT_EQ(lFile.write("other"), 5);
  }
  try {
    fOperations->InvokeOperation(RootFolder(), TShellCommand::Create(saPaste, fLocal + QLatin1Char('/') + lName));
    ADD_FAILURE() << "uploaded over an existing file";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_ALREADY_EXISTS));
  }
  ASSERT_TRUE(lOnHost.open(QIODevice::ReadOnly));
  EXPECT_EQ(lOnHost.readAll(), lUpload);
  EXPECT_TRUE(NothingRan());
}

// A stream brings a file's content; with NoRecall only up to 1 MiB; folders have none.
TEST_F(SshRootOperationsTest, StreamsReadFilesUpToTheLimitAsked)
{
  // Content says whether a stream is expected. The file of exactly 1048576 bytes is still within
  // the NoRecall limit, the one of 2097152 is not, and Always lifts the limit but still gives
  // nothing for a folder.
  const struct
  {
    const char* Name;
    TStreamRetrieval Retrieval;
    bool Content;
  } cCases[] = {{"one MiB", TStreamRetrieval::NoRecall, true},
                {"two MiB", TStreamRetrieval::NoRecall, false},
                {"two MiB", TStreamRetrieval::Always, true},
                {"it's", TStreamRetrieval::Always, false}};
  for (const auto& lCase : cCases) {
    const QString lName = QString::fromUtf8(lCase.Name);
    const Ref<IHierarchicalObject> lItem = Item(lName);
    ASSERT_TRUE(lItem) << lCase.Name;
    const Ref<IStream> lStream = fOperations->GetStream(lItem, lCase.Retrieval);
    // No content is reported as a null stream and not as an exception, so those cases end here.
    ASSERT_EQ(bool(lStream), lCase.Content) << lCase.Name;
    if (!lStream)
      continue;
    EXPECT_EQ(lStream->Size(), fStreamed.value(lName).size()) << lCase.Name;
    QByteArray lRead;
    // Smaller than either file, so the content has to come in several pieces: 1048576 bytes need
    // at least 15 reads, 14 of 70000 and one of 68576.
    char lBuffer[70000];
    for (qint64 lCount; (lCount = lStream->Read(lBuffer, sizeof(lBuffer))) > 0;)
      lRead.append(lBuffer, lCount);
    EXPECT_EQ(lRead, fStreamed.value(lName)) << lCase.Name;
    // Origin 2 counts from the end, so for the 1048576-byte file the position becomes 1048573. The
    // stream must allow this after being read to its end, and the next read returns the three
    // bytes left although the buffer is larger.
    EXPECT_EQ(lStream->Seek(-3, 2), lRead.size() - 3);
    EXPECT_EQ(lStream->Read(lBuffer, sizeof(lBuffer)), 3);
  }
}
