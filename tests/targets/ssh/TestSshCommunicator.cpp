// The SSH communicator against a real sshd on 127.0.0.1 (TSshTestPeer): listings of a
// hostile tree equal find's, hostile names are deleted exactly, host keys are checked
// against the per-user file, and reads end on time-out and on cancel.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "platform/Platform.FileNames.h"
#include "targets/ssh/Qiv.Enumerators.SSH.h"
#include "targets/ssh/Qiv.SSH.Communicator.h"
#include "targets/ssh/Qiv.SSH.Errors.h"
#include "targets/ssh/Qiv.SSH.KnownHosts.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/ssh/SshTestPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <chrono>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// What find or a listing says of one entry.
struct TSshTreeEntry
{
  // No real entry has this letter, so an entry looked up in vain and returned as a default never
  // equals a found one.
  char Type = '?';
  // FindTree fills both sizes for regular files only; for folders and links they stay 0, and a
  // listing must report 0 there too to compare equal.
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t LinkCount = 0;
  bool operator==(const TSshTreeEntry&) const = default;
};
using TSshTree = QMap<QByteArray, TSshTreeEntry>;

// A dialog host that answers the host-key question with pAnswer and counts the questions.
class TSshAnsweringDialogHost : public TInterfacedObject, public IQivDialogHost, public IQivTaskDialogHost
{
public:
  explicit TSshAnsweringDialogHost(int pAnswer)
      : fAnswer(pAnswer)
  {
  }
  void ShowErrorDialog(const QString&, const QString&) override {}
  int ShowTaskDialog(const TTaskDialogProperties&) override
  {
    // The count tells a key refused by the user from one refused without a question, which the
    // answer alone cannot show.
    ++Asked;
    return fAnswer;
  }
  int Asked = 0;

private:
  int fAnswer;
};

class SshCommunicatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FIXTURE(StartPeer(fPeer));
    // The port in the path keeps the file apart from those of peers on other ports. Nothing
    // creates it here, so a test starts with an unknown host unless it calls TrustPeer.
    fKnownHosts = QDir(EnvironmentPath("TMPDIR"))
                      .filePath(QStringLiteral("config-%1/korvalin/ssh/known_hosts").arg(fPeer.Port()));
    // Run mode and dialog host belong to the whole process, not to the fixture, so TearDown has to
    // put them back or they would reach the next test.
    fWasUnattended = TRunMode::Unattended();
  }
  void TearDown() override
  {
    TDialog::SetHost(nullptr);
    TRunMode::SetUnattended(fWasUnattended);
  }

  TSshConnectionSettings Settings() const
  {
    TSshConnectionSettings lSettings;
    lSettings.Host = QStringLiteral("127.0.0.1");
    lSettings.Port = fPeer.Port();
    lSettings.User = TSshTestPeer::User();
    lSettings.KnownHostsPath = fKnownHosts;
    // With a key file that does not exist, the sign-in has to use the key held by the peer's agent
    // and cannot pick up one from the home of whoever runs the tests.
    lSettings.KeyFiles = {QStringLiteral("/nonexistent-key")};
    // Long enough that slow machines do not fail; the tests about time-outs lower it to 300.
    lSettings.TimeWait = 60000;
    return lSettings;
  }
  void TrustPeer() const
  {
    QDir().mkpath(QFileInfo(fKnownHosts).path());
    QFile lFile(fKnownHosts);
    // Truncating leaves the peer's right line as the whole content, so an earlier line for the
    // same host cannot take part.
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(fPeer.KnownHostsLine());
  }
  // A tree D/tree owned by the peer's account: make-tree --hostile plus the names of the
  // shell's mends.
  QString MakeHostileTree() const
  {
    const QString lTree = fPeer.Folder() + QStringLiteral("/tree");
    const TGeneratedTree lBuilt = BuildGeneratedTree(
        lTree, {S("--files"), S("60"), S("--dirs"), S("8"), S("--seed"), S("5"), S("--dense"), S("--hostile")});
    // A null path stands for any failure in this helper; the callers check for it before they use
    // the tree.
    if (!lBuilt.Built)
      return QString();
    // Each name breaks a different mistake: "-x" reads as an option, the second would create a
    // file PWNED if a shell expanded it, and the third splits in two where a listing is read by
    // lines.
    for (const char* lName : {"-x", "$(touch PWNED)", "new\nline"}) {
      QFile lFile(lTree + QLatin1Char('/') + QString::fromUtf8(lName));
      if (!lFile.open(QIODevice::WriteOnly) || lFile.write("content") != 7)
        return QString();
    }
    QDir(lTree).mkdir(QStringLiteral("it's"));
    // A folder is entered by its quoted path, so its name must not run either.
    QDir(lTree).mkdir(QStringLiteral("$(touch PWNED) `touch PWNED`"));
    QFile lDeeper(lTree + QStringLiteral("/$(touch PWNED) `touch PWNED`/f"));
    if (!lDeeper.open(QIODevice::WriteOnly))
      return QString();
    lDeeper.close();
    // 5000 is no multiple of 512, so size and allocated bytes must differ here and a listing that
    // mixes them up is noticed.
    QFile lInside(lTree + QStringLiteral("/it's/in it's"));
    if (!lInside.open(QIODevice::WriteOnly) || lInside.write(QByteArray(5000, 'x')) != 5000)
      return QString();
    lInside.close();
    // The hard link gives "-x" and "it's/hard" a link count of 2, which the listing test checks.
    // The change of owner comes last, as under root everything made before it belongs to root.
    if (::link(EncodeFileName(lTree + QStringLiteral("/-x")).constData(),
               EncodeFileName(lTree + QStringLiteral("/it's/hard")).constData()) != 0 ||
        !fPeer.GiveToAccount(lTree))
      return QString();
    return lTree;
  }

  TSshTestPeer fPeer;
  QString fKnownHosts;
  bool fWasUnattended = false;
};

// find's view of pTree: the relative path's bytes, type, size, allocated bytes and links.
TSshTree FindTree(const QString& pTree)
{
  // The fields are type, size, 512-byte blocks, link count and the path relative to pTree. Records
  // end in a NUL because a name may hold a newline, and -mindepth 1 leaves out pTree itself.
  const TProgramRun lRun =
      RunProgram(QStringLiteral("find"), {pTree, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                          QStringLiteral("-printf"), QStringLiteral("%y %s %b %n %P\\0")});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
  TSshTree lTree;
  // The NUL behind the last record makes split return one empty piece at the end, which is
  // skipped.
  for (const QByteArray& lRecord : lRun.Output.split('\0')) {
    if (lRecord.isEmpty())
      continue;
    const QList<QByteArray> lFields = lRecord.split(' ');
    TSshTreeEntry lEntry;
    // find writes "f" for a regular file where the listing has "-"; the other letters are taken as
    // they are.
    lEntry.Type = lFields[0][0] == 'f' ? '-' : lFields[0][0];
    lEntry.LinkCount = lFields[3].toLongLong();
    if (lEntry.Type == '-') {
      lEntry.Size = lFields[1].toLongLong();
      // find counts blocks of 512 bytes, so 16 blocks become 8192 bytes.
      lEntry.Allocated = lFields[2].toLongLong() * 512;
    }
    // The path is cut by position, since it may hold spaces itself. For "f 5000 16 1 it's/in it's"
    // the four fields take 1 + 4 + 2 + 1 bytes and their spaces 4, so the path begins at 12.
    const qsizetype lPathBegin = lFields[0].size() + lFields[1].size() + lFields[2].size() + lFields[3].size() + 4;
    lTree.insert(lRecord.mid(lPathBegin), lEntry);
  }
  return lTree;
}

// The communicator's view of the same tree, folder by folder.
void ListTree(TUnixCommunicator& pCommunicator, const QString& pFolder, const QByteArray& pPrefix, TSshTree& pTree)
{
  // Keys are built as bytes relative to the top folder, as in FindTree: the prefix "it's/" and the
  // name "hard" give "it's/hard". An error from ListFolder is not caught, so it ends the whole
  // walk.
  for (const TUnixFileAttributes& lEntry : pCommunicator.ListFolder(pFolder)) {
    const QByteArray lPath = pPrefix + EncodeFileName(lEntry.ObjectName);
    pTree.insert(lPath, TSshTreeEntry{lEntry.TypeLetter, lEntry.FileSize, lEntry.Allocated, lEntry.LinkCount});
    if (lEntry.IsDirectory())
      ListTree(pCommunicator, pFolder + QLatin1Char('/') + lEntry.ObjectName, lPath + '/', pTree);
  }
}

// The smallest id from 54321 on that names neither a user nor a group here.
uint32_t UnnamedAccountId()
{
  uint32_t lId = 54321;
  // Both lookups must fail, because the caller uses the one number as user id and as group id.
  while (::getpwuid(lId) || ::getgrgid(lId))
    ++lId;
  return lId;
}

bool PwnedExistsBelow(const QString& pFolder)
{
  const TProgramRun lRun =
      RunProgram(QStringLiteral("find"), {pFolder, QStringLiteral("-name"), QStringLiteral("PWNED")});
  // A find that fails counts as a hit, so the check cannot pass merely because nothing was
  // searched. The pattern matches whole names, so the entry "$(touch PWNED)" is not a hit itself.
  return !lRun.Succeeded() || !lRun.Output.isEmpty();
}

} // namespace

TEST_F(SshCommunicatorTest, HostileTreeListsAsFindSeesIt)
{
  TrustPeer();
  const QString lTree = MakeHostileTree();
  ASSERT_FALSE(lTree.isEmpty());
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
  TSshTree lListed;
  ListTree(*lCommunicator, lTree, QByteArray(), lListed);
  const TSshTree lFound = FindTree(lTree);
  // Two empty maps would compare equal; this makes sure that the tree was really built and read.
  // 60 is the number of files asked of the generator.
  ASSERT_GT(lFound.size(), 60);
  for (const char* lName :
       {"-x", "$(touch PWNED)", "new\nline", "it's", "it's/in it's", "it's/hard", "$(touch PWNED) `touch PWNED`/f"})
    EXPECT_TRUE(lListed.contains(QByteArray(lName))) << lName;
  // QMap keeps its keys sorted, so the order in which either side lists does not matter, while a
  // missing, extra or altered name shows.
  EXPECT_EQ(lListed.keys(), lFound.keys());
  for (auto lIt = lFound.cbegin(); lIt != lFound.cend(); ++lIt) {
    // A path the listing lacks yields the default entry with type "?", so it fails on its type and
    // does not crash.
    const TSshTreeEntry lEntry = lListed.value(lIt.key());
    EXPECT_EQ(lEntry.Type, lIt->Type) << lIt.key().toStdString();
    EXPECT_EQ(lEntry.Size, lIt->Size) << lIt.key().toStdString();
    EXPECT_EQ(lEntry.Allocated, lIt->Allocated) << lIt.key().toStdString();
    EXPECT_EQ(lEntry.LinkCount, lIt->LinkCount) << lIt.key().toStdString();
  }
  EXPECT_EQ(lListed.value("it's/hard").LinkCount, 2);
  // A name run by a shell would have left its file somewhere below the peer's folder, which holds
  // both the tree and the account's home.
  EXPECT_FALSE(PwnedExistsBelow(fPeer.Folder()));
}

// One command lists the whole hostile tree as the folder-by-folder listings do: every
// folder, and in each the same names, types, sizes, allocated sizes and links.
TEST_F(SshCommunicatorTest, SubtreeListingEqualsTheFolderListings)
{
  TrustPeer();
  const QString lTree = MakeHostileTree();
  ASSERT_FALSE(lTree.isEmpty());
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
  TSshTree lByFolder;
  // The folder-by-folder walk is the measure here; the test above compares that walk with find.
  ListTree(*lCommunicator, lTree, QByteArray(), lByFolder);
  const std::optional<TUnixSubtreeListing> lSubtree = lCommunicator->ListSubtree(lTree);
  ASSERT_TRUE(lSubtree.has_value());
  TSshTree lListed;
  QSet<QByteArray> lFolders;
  for (auto lIt = lSubtree->cbegin(); lIt != lSubtree->cend(); ++lIt) {
    // The subtree maps a folder's relative path to its entries, and the top folder has the empty
    // key. It gets no slash, so its entries are keyed "b" and not "/b", as ListTree does.
    const QByteArray lPrefix = lIt.key().isEmpty() ? QByteArray() : EncodeFileName(lIt.key()) + '/';
    // Folders are collected apart from the entries, because an empty folder adds nothing to
    // lListed and its absence would go unseen there.
    lFolders.insert(EncodeFileName(lIt.key()));
    for (const TUnixFileAttributes& lEntry : lIt.value())
      lListed.insert(lPrefix + EncodeFileName(lEntry.ObjectName),
                     TSshTreeEntry{lEntry.TypeLetter, lEntry.FileSize, lEntry.Allocated, lEntry.LinkCount});
  }
  ASSERT_GT(lByFolder.size(), 60);
  EXPECT_EQ(lListed.keys(), lByFolder.keys());
  for (auto lIt = lByFolder.cbegin(); lIt != lByFolder.cend(); ++lIt)
    EXPECT_EQ(lListed.value(lIt.key()), lIt.value()) << lIt.key().toStdString();
  // Every folder has its listing, the empty ones too.
  QSet<QByteArray> lExpectedFolders{QByteArray()};
  for (auto lIt = lByFolder.cbegin(); lIt != lByFolder.cend(); ++lIt) {
    if (lIt->Type == 'd')
      lExpectedFolders.insert(lIt.key());
  }
  // The expected set is the empty key of the top folder plus each entry of type "d" from the walk,
  // so a folder listed twice over or left out differs.
  EXPECT_EQ(lFolders, lExpectedFolders);
  EXPECT_FALSE(PwnedExistsBelow(fPeer.Folder()));
}

// A folder of the subtree that cannot be entered is an entry of its folder but has no
// listing of its own: listing it alone fails with 5, and the rest of the subtree is listed.
TEST_F(SshCommunicatorTest, SubtreeListingLeavesOutOnlyTheFolderThatCannotBeEntered)
{
  TrustPeer();
  const QString lTree = fPeer.Folder() + QStringLiteral("/locked-tree");
  for (const char* lFolder : {"a/locked/inner", "a/open", "b"})
    ASSERT_TRUE(QDir().mkpath(lTree + QLatin1Char('/') + QString::fromUtf8(lFolder)));
  for (const char* lFile : {"a/open/f", "a/locked/g", "b/h"}) {
    QFile lOut(lTree + QLatin1Char('/') + QString::fromUtf8(lFile));
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    ASSERT_EQ(lOut.write("abc"), 3);
  }
  // Ownership is given while the folder can still be entered; without root the account is this
  // process's own user, and mode 0 below would bar it as well.
  ASSERT_TRUE(fPeer.GiveToAccount(lTree));
  const QByteArray lLocked = EncodeFileName(lTree + QStringLiteral("/a/locked"));
  ASSERT_EQ(::chmod(lLocked.constData(), 0), 0);
  // Opens the folder again also when an assertion returns early, so that a later clean-up can get
  // into it. lLocked is held by reference and is declared earlier, so it outlives the guard.
  const auto lUnlock = qScopeGuard([&] { ::chmod(lLocked.constData(), 0700); });

  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
  const std::optional<TUnixSubtreeListing> lSubtree = lCommunicator->ListSubtree(lTree);
  ASSERT_TRUE(lSubtree.has_value());
  QStringList lFolders = lSubtree->keys();
  lFolders.sort();
  // "a/locked" has no key, and neither has "a/locked/inner", which can't be seen from outside.
  // "a/open" and "b" show that the listing went on beside and after the locked folder.
  EXPECT_EQ(lFolders, QStringList({QString(), S("a"), S("a/open"), S("b")}));
  QStringList lInA;
  for (const TUnixFileAttributes& lEntry : lSubtree->value(S("a")))
    lInA.append(lEntry.ObjectName);
  lInA.sort();
  // Reading "a" is enough to learn the name "locked"; the missing permission concerns what lies
  // inside it.
  EXPECT_EQ(lInA, QStringList({S("locked"), S("open")}));
  ASSERT_EQ(lSubtree->value(S("b")).size(), 1u);
  EXPECT_EQ(lSubtree->value(S("b")).front().FileSize, 3);
  try {
    lCommunicator->ListFolder(lTree + QStringLiteral("/a/locked"));
    ADD_FAILURE() << "a folder that cannot be entered was listed";
  } catch (const EQIVCommunicatorError& lError) {
    // Listed alone, the folder is an error and not an empty result, so a caller can tell the two
    // apart.
    EXPECT_EQ(lError.ErrorCode, 5u) << lError.Message().toStdString();
  }
}

// Owners and groups of a subtree listing are the names the host gives in each folder's
// listing: the peer's account, root, and "UNKNOWN" for an id without a name, also for a
// named owner in a group without one and for a folder.
TEST_F(SshCommunicatorTest, SubtreeListingNamesOwnersAndGroupsAsTheFolderListingsDo)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving files to root and to ids without a name needs root";
  TrustPeer();
  // One id serves as owner and group, so the cases can pair a named owner with an unnamed group.
  const uint32_t lUnnamed = UnnamedAccountId();
  const QString lTree = fPeer.Folder() + QStringLiteral("/owners-tree");
  for (const char* lFolder : {"root-folder", "unnamed-folder"})
    ASSERT_TRUE(QDir().mkpath(lTree + QLatin1Char('/') + QString::fromUtf8(lFolder)));
  struct TCase
  {
    const char* Path;
    uint32_t User; // 1: the peer's account
    uint32_t Group;
    const char* UserName; // nullptr: the account's name as the folder listing gives it
    const char* GroupName;
  };
  const TCase lCases[] = {
      {"own", 1, 1, nullptr, nullptr},
      {"root-folder", 0, 0, "root", "root"},
      {"root-folder/unnamed", lUnnamed, lUnnamed, "UNKNOWN", "UNKNOWN"},
      {"root-folder/root-in-unnamed-group", 0, lUnnamed, "root", "UNKNOWN"},
      {"unnamed-folder", lUnnamed, lUnnamed, "UNKNOWN", "UNKNOWN"},
      {"unnamed-folder/own", 1, 1, nullptr, nullptr},
  };
  for (const TCase& lCase : lCases) {
    QFile lFile(lTree + QLatin1Char('/') + QString::fromUtf8(lCase.Path));
    // The two folders of the table exist already and are passed over; the other paths become empty
    // files.
    if (!lFile.exists()) {
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    }
  }
  // This has to come before the loop below: it works on everything under the tree and would undo
  // the owners set there.
  ASSERT_TRUE(fPeer.GiveToAccount(lTree));
  for (const TCase& lCase : lCases) {
    const QByteArray lPath = EncodeFileName(lTree + QLatin1Char('/') + QString::fromUtf8(lCase.Path));
    ASSERT_EQ(::lchown(lPath.constData(), lCase.User == 1 ? fPeer.AccountUser() : lCase.User,
                       lCase.Group == 1 ? fPeer.AccountGroup() : lCase.Group),
              0)
        << lCase.Path;
  }

  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
  QMap<QString, std::pair<QString, QString>> lByFolder;
  // The empty name stands for the tree itself, so all three folders that hold entries of the table
  // are read one by one.
  for (const QString& lFolder : {QString(), S("root-folder"), S("unnamed-folder")}) {
    const QString lPrefix = lFolder.isEmpty() ? QString() : lFolder + QLatin1Char('/');
    for (const TUnixFileAttributes& lEntry : lCommunicator->ListFolder(lTree + QLatin1Char('/') + lFolder))
      lByFolder.insert(lPrefix + lEntry.ObjectName, {lEntry.Owner, lEntry.Group});
  }
  const std::optional<TUnixSubtreeListing> lSubtree = lCommunicator->ListSubtree(lTree);
  ASSERT_TRUE(lSubtree.has_value());
  QMap<QString, std::pair<QString, QString>> lListed;
  for (auto lIt = lSubtree->cbegin(); lIt != lSubtree->cend(); ++lIt) {
    for (const TUnixFileAttributes& lEntry : lIt.value())
      lListed.insert(lIt.key().isEmpty() ? lEntry.ObjectName : lIt.key() + QLatin1Char('/') + lEntry.ObjectName,
                     {lEntry.Owner, lEntry.Group});
  }
  // Whole maps are compared, so a name, owner or group that differs in any entry fails, before the
  // table says which names are right.
  EXPECT_EQ(lListed, lByFolder);
  const std::pair<QString, QString> lAccount = lByFolder.value(S("own"));
  EXPECT_FALSE(lAccount.first.isEmpty());
  // The account's name is taken from the listing and not written down here; it must merely be a
  // name, and not the id printed as digits such as "65534".
  EXPECT_NE(lAccount.first, QString::number(fPeer.AccountUser()));
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Path);
    ASSERT_TRUE(lListed.contains(S(lCase.Path)));
    const std::pair<QString, QString> lNames = lListed.value(S(lCase.Path));
    // For "own" the table has nullptr and the account's name is expected; for
    // "root-folder/root-in-unnamed-group" it is "root" as owner and "UNKNOWN" as group.
    EXPECT_EQ(lNames.first, lCase.UserName ? S(lCase.UserName) : lAccount.first);
    EXPECT_EQ(lNames.second, lCase.GroupName ? S(lCase.GroupName) : lAccount.second);
  }
}

TEST_F(SshCommunicatorTest, DeletesExactlyTheHostileNames)
{
  TrustPeer();
  const QString lTree = MakeHostileTree();
  ASSERT_FALSE(lTree.isEmpty());
  // Taken after the tree is complete and before the first deletion, so the difference at the end
  // is the work of the three Delete calls.
  const TSshTree lBefore = FindTree(lTree);
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
  lCommunicator->Delete(lTree, QStringLiteral("-x"), false);
  lCommunicator->Delete(lTree, QStringLiteral("$(touch PWNED)"), false);
  // The last argument is true for the one folder among the three, which holds two files when it is
  // removed.
  lCommunicator->Delete(lTree, QStringLiteral("it's"), true);
  TSshTree lExpected = lBefore;
  for (auto lIt = lBefore.cbegin(); lIt != lBefore.cend(); ++lIt) {
    // startsWith also drops "it's/in it's" and "it's/hard", which go with their folder. The loop
    // reads lBefore and changes lExpected, so its iterator stays valid.
    if (lIt.key() == "-x" || lIt.key() == "$(touch PWNED)" || lIt.key().startsWith("it's"))
      lExpected.remove(lIt.key());
  }
  EXPECT_EQ(FindTree(lTree).keys(), lExpected.keys());
  EXPECT_FALSE(PwnedExistsBelow(fPeer.Folder()));
  // The name with a newline must survive and still be found, which shows that Exists passes it on
  // whole.
  EXPECT_TRUE(lCommunicator->Exists(lTree + QStringLiteral("/new\nline")));
  EXPECT_FALSE(lCommunicator->Exists(lTree + QStringLiteral("/-x")));
  try {
    lCommunicator->ListFolder(lTree + QStringLiteral("/it's"));
    ADD_FAILURE() << "a removed folder was listed";
  } catch (const EQIVCommunicatorError& lError) {
    EXPECT_EQ(lError.ErrorCode, 5u);
    EXPECT_TRUE(lError.Message().startsWith(QStringLiteral("Invalid Catalog (Path: \"")))
        << lError.Message().toStdString();
  }
}

// The host key decides before any sign-in: a stored key lets the connection go on, an
// unknown one is stored only when a user confirms it (never in an unattended run), a
// changed one is refused whatever the user would answer.
TEST_F(SshCommunicatorTest, HostKeysAreCheckedAgainstThePerUserFile)
{
  enum class TSeed { None, Right, Wrong };
  struct TCase
  {
    const char* Name;
    TSeed Seed;
    bool Unattended;
    // In the table 6 is the answer that confirms and 7 the one that refuses. An answer is given
    // also where no question may come, so that a wrong question would let the key through and
    // show.
    int Answer; // the modal result the dialog host gives
    bool Connects;
    bool Asked;
  };
  const TCase lCases[] = {
      {"unknown, unattended", TSeed::None, true, 6, false, false},
      {"unknown, refused by the user", TSeed::None, false, 7, false, true},
      {"unknown, confirmed by the user", TSeed::None, false, 6, true, true},
      {"stored", TSeed::Right, true, 6, true, false},
      {"changed, unattended", TSeed::Wrong, true, 6, false, false},
      {"changed, the user would confirm", TSeed::Wrong, false, 6, false, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // The confirmed case stores a key, so without this the cases after it would not start from the
    // state they name.
    QFile::remove(fKnownHosts);
    if (lCase.Seed == TSeed::Right)
      TrustPeer();
    if (lCase.Seed == TSeed::Wrong) {
      QDir().mkpath(QFileInfo(fKnownHosts).path());
      QFile lFile(fKnownHosts);
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(fPeer.WrongKnownHostsLine());
    }
    QFile lBefore(fKnownHosts);
    // A file that does not exist reads as empty, so "unchanged" below also covers a file that must
    // not come into being.
    const QByteArray lStoredBefore = lBefore.open(QIODevice::ReadOnly) ? lBefore.readAll() : QByteArray();
    lBefore.close();
    TRunMode::SetUnattended(lCase.Unattended);
    // The test keeps its own reference to read the count after the attempt. The communicator is
    // new in each case too, so no open connection skips the key check.
    const Ref<TSshAnsweringDialogHost> lHost = Make<TSshAnsweringDialogHost>(lCase.Answer);
    TDialog::SetHost(lHost);
    const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
    try {
      lCommunicator->Connect();
      EXPECT_TRUE(lCase.Connects);
      // Connect returning is not enough; a command with the right output shows that the sign-in
      // went through as well.
      EXPECT_EQ(lCommunicator->ExecuteCommand("echo ok").Output, QByteArray("ok\n"));
    } catch (const EQIVSSHConnectionError& lError) {
      EXPECT_FALSE(lCase.Connects) << lError.Message().toStdString();
      EXPECT_EQ(lError.ErrorCode, 1u);
      const QString lText = lError.Message();
      // The error must name the host with its port and the offered key's fingerprint, so that a
      // user can compare it by other means.
      EXPECT_TRUE(lText.contains(QStringLiteral("[127.0.0.1]:%1").arg(fPeer.Port()))) << lText.toStdString();
      EXPECT_TRUE(lText.contains(fPeer.HostKeyFingerprint())) << lText.toStdString();
      if (lCase.Seed == TSeed::Wrong) {
        // The stored line was made from the user key, so its fingerprint is the one reported as
        // the known key beside the offered one.
        EXPECT_TRUE(lText.contains(fPeer.UserKeyFingerprint())) << lText.toStdString();
      }
    }
    EXPECT_EQ(lHost->Asked > 0, lCase.Asked);
    QFile lAfter(fKnownHosts);
    const QByteArray lStoredAfter = lAfter.open(QIODevice::ReadOnly) ? lAfter.readAll() : QByteArray();
    if (lCase.Seed == TSeed::None && lCase.Connects) {
      // The whole file is compared, so exactly one line, with host, port, type and key, may have
      // been written.
      EXPECT_EQ(lStoredAfter, fPeer.KnownHostsLine());
      struct stat lFile
      {
      }, lFolder{};
      ASSERT_EQ(::stat(EncodeFileName(fKnownHosts).constData(), &lFile), 0);
      ASSERT_EQ(::stat(EncodeFileName(QFileInfo(fKnownHosts).path()).constData(), &lFolder), 0);
      // The mask 07777 drops the file type and keeps all permission bits: the file must be 0600
      // and its folder 0700, with no access for group or others.
      EXPECT_EQ(lFile.st_mode & 07777, 0600u);
      EXPECT_EQ(lFolder.st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(lStoredAfter, lStoredBefore) << "nothing stored";
    }
  }
}

// A link in the place of the known_hosts file is never written through.
TEST_F(SshCommunicatorTest, AConfirmedKeyIsNotWrittenThroughALink)
{
  const QString lOther = QDir(EnvironmentPath("TMPDIR")).filePath(QStringLiteral("other-%1").arg(fPeer.Port()));
  {
    // The block closes the file, so its content is on disk before the communicator gets to the
    // link.
    QFile lFile(lOther);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("keep\n");
  }
  QDir().mkpath(QFileInfo(fKnownHosts).path());
  // The link's target holds no line for the peer, so the host counts as unknown and the confirmed
  // key leads to the attempt to store it.
  ASSERT_EQ(::symlink(EncodeFileName(lOther).constData(), EncodeFileName(fKnownHosts).constData()), 0);
  TRunMode::SetUnattended(false);
  TDialog::SetHost(Make<TSshAnsweringDialogHost>(6));
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
  // The user's yes is not enough: when the key can't be stored, Connect fails and leaves no open
  // connection behind.
  EXPECT_THROW(lCommunicator->Connect(), EOSError);
  EXPECT_FALSE(lCommunicator->IsConnected());
  QFile lFile(lOther);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(lFile.readAll(), QByteArray("keep\n"));
}

// A reply that does not come within the time-out ends with 1460; the next command connects
// again and works.
TEST_F(SshCommunicatorTest, AReadEndsAtTheTimeOut)
{
  TrustPeer();
  TSshConnectionSettings lSettings = Settings();
  // In milliseconds, against a command that takes 5 seconds, so the time-out is certain to come
  // first.
  lSettings.TimeWait = 300;
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
  try {
    lCommunicator->ExecuteCommand("sleep 5");
    ADD_FAILURE() << "no time-out";
  } catch (const EQIVCommunicatorError& lError) {
    EXPECT_EQ(lError.ErrorCode, 1460u);
    EXPECT_EQ(lError.Message(), QStringLiteral("Timeout while reading from SSH"));
  }
  // The late reply of the sleep would still arrive on the old connection, so that one is given up;
  // the echo below must get its own output and nothing from before.
  EXPECT_FALSE(lCommunicator->IsConnected());
  EXPECT_EQ(lCommunicator->ExecuteCommand("echo again").Output, QByteArray("again\n"));
}

// A connection lost twice fails without a third try, until a new piece of work (a file
// operation after the scan) gives it its one reopening again.
TEST_F(SshCommunicatorTest, ALostConnectionIsOpenedOnceMorePerPieceOfWork)
{
  TrustPeer();
  TSshConnectionSettings lSettings = Settings();
  lSettings.TimeWait = 300;
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
  // A time-out is the means to lose the connection, as it closes it from this side without
  // touching sshd.
  const auto lLoseConnection = [&] {
    EXPECT_THROW(lCommunicator->ExecuteCommand("sleep 5"), EQIVCommunicatorError);
    EXPECT_FALSE(lCommunicator->IsConnected());
  };
  lLoseConnection();
  // This uses up the one reopening. The loss after it is the second, so the next command must fail
  // although the server would take a new connection.
  EXPECT_EQ(lCommunicator->ExecuteCommand("echo reopened").Output, QByteArray("reopened\n"));
  lLoseConnection();
  try {
    lCommunicator->ExecuteCommand("echo again");
    ADD_FAILURE() << "a second loss was opened again";
  } catch (const EQIVCommunicatorError& lError) {
    // The code differs from the 1460 of a time-out, so the test knows that no further connection
    // was tried and timed out.
    EXPECT_EQ(lError.ErrorCode, 2250u) << lError.Message().toStdString();
  }
  // The same object goes on: its allowance is renewed, and the command after it opens the
  // connection without a call to Connect.
  lCommunicator->AllowReopening();
  EXPECT_EQ(lCommunicator->ExecuteCommand("echo next").Output, QByteArray("next\n"));
}

// The target's storage service deletes the items its enumerators hand out: exactly the
// named ones go, whatever their names hold ("%" included, which addresses encode).
TEST_F(SshCommunicatorTest, TheStorageServiceDeletesEnumeratedItemsExactly)
{
  TrustPeer();
  const QString lTree = MakeHostileTree();
  ASSERT_FALSE(lTree.isEmpty());
  {
    // "%41" decodes to "A", so a name decoded once too often would become "100A it's" and the
    // wrong entry, or none, would be deleted.
    QFile lFile(lTree + QStringLiteral("/100%41 it's"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  // MakeHostileTree gave the tree away before this file was added, so the ownership is set once
  // more to cover it.
  ASSERT_TRUE(fPeer.GiveToAccount(lTree));
  const TSshTree lBefore = FindTree(lTree);
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(Settings());
  TURL lUrl = TURL::Construct(QStringLiteral("127.0.0.1"), lTree, uint32_t(fPeer.Port()), QStringLiteral("ssh"),
                              TSshTestPeer::User(), QString(), QString());
  const QStringList lDoomed = {QStringLiteral("-x"), QStringLiteral("$(touch PWNED)"), QStringLiteral("100%41 it's"),
                               QStringLiteral("$(touch PWNED) `touch PWNED`")};
  const Ref<TFileSystemEnumeratorUnix> lEnumerator =
      Make<TFileSystemEnumeratorUnix>(lUrl, THierarchicalEnumeratorOptions(), lCommunicator);
  // The service must be the very communicator handed in, so that deletions use the same connection
  // as the listing.
  EXPECT_EQ(Ref<IRemoteStorageService>(lEnumerator->GetRemoteStorageService()).get(),
            static_cast<IRemoteStorageService*>(lCommunicator.get()));
  int lDeleted = 0;
  while (lEnumerator->Next()) {
    if (!lDoomed.contains(lEnumerator->GetObjectName()))
      continue;
    // The address carries the account name for the sign-in; it must not find its way into the path
    // of an item.
    EXPECT_FALSE(lEnumerator->GetFullPath().contains(QStringLiteral("korvtest")))
        << lEnumerator->GetFullPath().toStdString();
    // Delete takes the item from the enumerator, which stands on the entry at this moment, and the
    // walk goes on after it although that entry is gone.
    lCommunicator->Delete(Ref<IHierarchicalBase>(lEnumerator), false);
    ++lDeleted;
  }
  // Fewer deletions would mean that a name came back altered and did not match the list; more,
  // that an entry was handed out twice.
  EXPECT_EQ(lDeleted, lDoomed.size());
  TSshTree lExpected = lBefore;
  for (auto lIt = lBefore.cbegin(); lIt != lBefore.cend(); ++lIt) {
    for (const QString& lName : lDoomed) {
      const QByteArray lBytes = EncodeFileName(lName);
      // The slash limits this to the item and what lies below it: "-x" takes "-x/f" along but
      // would leave "-xy" in place.
      if (lIt.key() == lBytes || lIt.key().startsWith(lBytes + '/'))
        lExpected.remove(lIt.key());
    }
  }
  EXPECT_EQ(FindTree(lTree).keys(), lExpected.keys());
  // Whether the generator made such a name does not matter; it must be there afterwards exactly if
  // it was there before.
  EXPECT_TRUE(FindTree(lTree).contains("100A it's") == lBefore.contains("100A it's"));
  EXPECT_FALSE(PwnedExistsBelow(fPeer.Folder()));
}

// An enumerator answers for no entry before its first entry and again behind its last, so
// that nothing read after its level ended is taken for the last entry's.
TEST_F(SshCommunicatorTest, TheEnumeratorStandsOnNoEntryBeforeTheFirstAndBehindTheLast)
{
  TrustPeer();
  const QString lFolder = fPeer.Folder() + QStringLiteral("/one-entry");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  {
    QFile lFile(lFolder + QStringLiteral("/only"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write("content"), 7);
  }
  ASSERT_TRUE(fPeer.GiveToAccount(lFolder));
  const TURL lUrl = TURL::Construct(QStringLiteral("127.0.0.1"), lFolder, uint32_t(fPeer.Port()), QStringLiteral("ssh"),
                                    TSshTestPeer::User(), QString(), QString());
  const Ref<TFileSystemEnumeratorUnix> lEnumerator =
      Make<TFileSystemEnumeratorUnix>(lUrl, THierarchicalEnumeratorOptions(), Make<TUnixCommunicator>(Settings()));
  // Name, size, owner and further data are asked together, so an enumerator that clears some of
  // them and keeps others fails.
  auto lExpectNoEntry = [&] {
    EXPECT_EQ(lEnumerator->GetObjectName(), QString());
    EXPECT_EQ(lEnumerator->GetSize(), 0);
    EXPECT_EQ(lEnumerator->GetOwner(), QString());
    EXPECT_TRUE(lEnumerator->GetAdditionalMetaData().isEmpty());
  };
  lExpectNoEntry();
  ASSERT_TRUE(lEnumerator->Next());
  EXPECT_EQ(lEnumerator->GetObjectName(), QStringLiteral("only"));
  // 7 is the length of "content" and can't be confused with the 0 reported for no entry.
  EXPECT_EQ(lEnumerator->GetSize(), 7);
  EXPECT_FALSE(lEnumerator->GetOwner().isEmpty());
  EXPECT_FALSE(lEnumerator->Next());
  lExpectNoEntry();
  // A further Next behind the end stays false and does not start the level again; that takes
  // Reset.
  EXPECT_FALSE(lEnumerator->Next());
  lExpectNoEntry();
  // Reset goes back before the first entry, which the next Next lists again.
  lEnumerator->Reset(THierarchicalEnumeratorFlags{heoDefault});
  lExpectNoEntry();
  ASSERT_TRUE(lEnumerator->Next());
  EXPECT_EQ(lEnumerator->GetObjectName(), QStringLiteral("only"));
}
