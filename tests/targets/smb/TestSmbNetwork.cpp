// The SMB target against a real smbd: the shares of a server as smbclient lists them, a
// share's folders as find sees them, the class-C probe, a server that stops answering,
// and the account's password going nowhere.
#include "core/base/Qiv.Exceptions.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/smb/Qiv.Enumerators.Network.h"
#include "targets/smb/Qiv.SMB.Client.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/smb/SmbTestPeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each test's SetUp calls this, but the once flag lets the registration run a single time per
// process, however many tests the fixture has.
void RegisterOnce()
{
  static std::once_flag sOnce;
  std::call_once(sOnce, [] { RegisterNetworkEnumerators(); });
}

// The result is a set, so it has no order: comparing two of them ignores the order of the lists
// and folds duplicates. A caller that must notice a name listed twice compares the list sizes as
// well.
QSet<QString> Sorted(const QStringList& pList)
{
  return QSet<QString>(pList.begin(), pList.end());
}

// Every item below pEnumerator's folder as "relative path|type|size" (type d or f).
void Walk(IHierarchicalEnumerator& pEnumerator, const QString& pPrefix, QStringList& pItems)
{
  // Depth first: a folder is appended before what it holds. The results come back through pItems
  // because gtest's ASSERT macros need a function that returns void.
  while (pEnumerator.Next()) {
    const QString lPath = pPrefix + pEnumerator.GetObjectName();
    const bool lFolder = pEnumerator.IsFolder();
    // A folder is always written with size 0, so "a" becomes "a|d|0" while the file in a/b becomes
    // "a/b/deep.bin|f|70000". The scan test brings find's lines to the same form.
    pItems.append(QStringLiteral("%1|%2|%3")
                      .arg(lPath, lFolder ? QStringLiteral("d") : QStringLiteral("f"))
                      .arg(lFolder ? 0 : pEnumerator.GetSize()));
    if (lFolder) {
      const Ref<IHierarchicalEnumerator> lChild = pEnumerator.GetChildHierarchicalEnumerator();
      // A failure here leaves only this level of the recursion; the callers go on with their next
      // item, and the test is already marked as failed.
      ASSERT_TRUE(lChild) << qPrintable(lPath);
      Walk(*lChild, lPath + QLatin1Char('/'), pItems);
    }
  }
}

// Gives each test a server of its own with a freshly filled folder and points the process-wide SMB
// settings at that server's port. Tests that build enumerators without a session rely on those
// settings. What a test changes process-wide has to be put back, since later tests run in the same
// process.
class SmbNetwork : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The peer has to run first: its port goes into the settings and its folder is filled by
    // MakeTree.
    ASSERT_FIXTURE(StartPeer(fPeer));
    RegisterOnce();
    fSettingsBefore = TSmbSettings::Current();
    TSmbSettings lSettings;
    lSettings.Port = static_cast<uint16_t>(fPeer.Port());
    // Ten seconds leave a slow machine room to answer; the tests of the time-out use a copy with
    // 1500 ms instead.
    lSettings.TimeOutMs = 10000;
    TSmbSettings::SetCurrent(lSettings);
    MakeTree();
  }
  void TearDown() override
  {
    TSmbSettings::SetCurrent(fSettingsBefore);
    TSmbCredentialStore::Remove(QStringLiteral("127.0.0.1"));
  }

  void MakeTree()
  {
    const QDir lShare(fPeer.ShareFolder());
    // mkpath makes the parents too, so "a/b" also creates "a". The names are UTF-8 literals, hence
    // fromUtf8 for the non-ASCII one.
    for (const char* lFolder : {"a/b", "a/empty", "ü x", "50%"})
      ASSERT_TRUE(lShare.mkpath(QString::fromUtf8(lFolder)));
    // The sizes cover an ordinary file, one of 70000 bytes and two empty ones, and the names hold
    // characters that a URL or a format string would treat specially. "a/empty" gets no file, so
    // the scan also meets a folder without children.
    const struct
    {
      const char* Name;
      int Size;
    } cFiles[] = {{"50%.txt", 5},        {"100$", 1234},   {"a/b/deep.bin", 70000},
                  {"ü x/Größe.txt", 17}, {"50%/#hash", 0}, {"a/zero", 0}};
    for (const auto& lFile : cFiles) {
      QFile lOut(lShare.filePath(QString::fromUtf8(lFile.Name)));
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      // Comparing the written count catches a short write; for the empty files both sides are 0.
      ASSERT_EQ(lOut.write(QByteArray(lFile.Size, 'x')), lFile.Size);
    }
  }

  // The shares smbclient lists (disk and printer shares; not IPC$).
  QSet<QString> SmbclientShares() const
  {
    // With -g smbclient prints one "type|name|comment" line per share, which can be split without
    // guessing at columns. -N keeps it from asking for a password, which would block the test.
    const TProgramRun lRun = RunProgram(QStringLiteral("/usr/bin/smbclient"),
                                        {QStringLiteral("-g"), QStringLiteral("-L"), QStringLiteral("//127.0.0.1"),
                                         QStringLiteral("-p"), QString::number(fPeer.Port()), QStringLiteral("-N")});
    // EXPECT, not ASSERT, because this function returns a value. After a failed run the set is
    // built from whatever was printed, and the caller's comparison decides.
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData() << lRun.Output.constData();
    QSet<QString> lShares;
    for (const QByteArray& lLine : lRun.Output.split('\n')) {
      const QList<QByteArray> lFields = lLine.split('|');
      // A line "Disk|data|..." yields "data". The size check comes first because blank lines split
      // into a single field, and indexing the second would be out of range.
      if (lFields.size() >= 2 && (lFields[0] == "Disk" || lFields[0] == "Printer"))
        lShares.insert(QString::fromUtf8(lFields[1]));
    }
    return lShares;
  }

  TSmbTestPeer fPeer;
  TSmbSettings fSettingsBefore;
};

TEST_F(SmbNetwork, TheSharesOfAServerAreThoseSmbclientLists)
{
  const QSet<QString> lExpected = SmbclientShares();
  // The reference itself is checked first: if smbclient and the peer's own list disagree, the
  // fault lies in the set-up and not in the enumerator tested below.
  ASSERT_EQ(lExpected, Sorted(TSmbTestPeer::Shares()));
  // The server's address has to mean the same with and without a closing backslash.
  for (const QString& lAddress : {QStringLiteral("\\\\127.0.0.1"), QStringLiteral("\\\\127.0.0.1\\")}) {
    const Ref<IHierarchicalEnumerator> lShares =
        THierarchicalEnumeratorFactory::CreateForPath(lAddress, THierarchicalEnumeratorOptions::Empty());
    ASSERT_TRUE(Supports<TShareEnumerator>(lShares.get())) << qPrintable(lAddress);
    QSet<QString> lListed;
    while (lShares->Next()) {
      // The name also decides the expected attributes: one ending in "$" must give 16 + 2 = 18,
      // any other 16.
      const QString lName = lShares->GetObjectName();
      lListed.insert(lName);
      EXPECT_EQ(lShares->GetFullPath(), QStringLiteral("\\\\127.0.0.1\\") + lName);
      // Hidden shares carry the hidden bit; every share is a folder.
      EXPECT_EQ(lShares->GetAttributes(), lName.endsWith(QLatin1Char('$')) ? 18u : 16u) << qPrintable(lName);
    }
    EXPECT_EQ(lListed, lExpected);
    // Reset rewinds over the same table.
    lShares->Reset({heoDefault});
    // This pass counts items instead of collecting names, so a share listed twice shows here
    // although the set above would fold it.
    int lAgain = 0;
    while (lShares->Next())
      ++lAgain;
    EXPECT_EQ(lAgain, lExpected.size());
  }
}

TEST_F(SmbNetwork, AShareScanEqualsFindOnItsFolder)
{
  // -mindepth 1 leaves out the share's own folder, which a scan does not list either. %P is the
  // path relative to that folder, %y the type letter and %s the size, the order Walk uses. The
  // doubled backslash hands "\n" to find, which turns it into the line break itself.
  const TProgramRun lFind =
      RunProgram(QStringLiteral("find"), {fPeer.ShareFolder(), QStringLiteral("-mindepth"), QStringLiteral("1"),
                                          QStringLiteral("-printf"), QStringLiteral("%P|%y|%s\\n")});
  ASSERT_TRUE(lFind.Succeeded());
  QStringList lExpected;
  for (const QByteArray& lLine : lFind.Output.split('\n')) {
    // The output ends with a line break, so the last piece of the split is empty.
    if (lLine.isEmpty())
      continue;
    QList<QByteArray> lFields = lLine.split('|');
    // find reports the size a directory takes in its file system, often 4096, where Walk writes 0.
    if (lFields[1] == "d")
      lFields[2] = "0";
    lExpected.append(QString::fromUtf8(lFields.join('|')));
  }
  // Keeps two empty lists from passing as equal. MakeTree alone makes 5 folders and 6 files, 11
  // items.
  ASSERT_GE(lExpected.size(), 10);
  // Every share serves the same folder: names with "%", "$", non-ASCII letters and 80
  // characters reach it as they are.
  for (const QString& lShare : TSmbTestPeer::Shares()) {
    const Ref<IHierarchicalEnumerator> lServer = Make<TShareEnumerator>(QStringLiteral("127.0.0.1"));
    Ref<IHierarchicalEnumerator> lRoot;
    // The child is fetched while the enumerator stands on the matching share. The loop then runs
    // on to the end, so the child also has to stay usable after its parent has moved past it.
    while (lServer->Next())
      if (lServer->GetObjectName() == lShare)
        lRoot = lServer->GetChildHierarchicalEnumerator();
    ASSERT_TRUE(lRoot) << qPrintable(lShare);
    const Ref<TSmbFolderEnumerator> lFolder = Supports<TSmbFolderEnumerator>(lRoot.get());
    ASSERT_TRUE(lFolder);
    // One session for the server and its shares.
    EXPECT_EQ(lFolder->SmbSession().get(), Supports<TShareEnumerator>(lServer.get())->SmbSession().get());
    // An exact comparison: any further capability bit would fail it as well. The 1 is widened
    // before the shift because the column is compared as a 64-bit value.
    EXPECT_EQ(lRoot->GetPlainValue(EnumeratorCapabilitiesColumn), int64_t(1) << ecNoSecurityInfo);
    QStringList lListed;
    Walk(*lRoot, QString(), lListed);
    EXPECT_EQ(Sorted(lListed), Sorted(lExpected)) << qPrintable(lShare);
    // The sets above would hide an item listed twice; the sizes show it.
    EXPECT_EQ(lListed.size(), lExpected.size()) << qPrintable(lShare);
  }
  // A folder below a share, addressed directly with either delimiter.
  for (const QString& lAddress :
       {QStringLiteral("\\\\127.0.0.1\\50%off\\a\\b"), QStringLiteral("//127.0.0.1/data/a/b")}) {
    // a/b holds a single file, so one Next must succeed and the second must end the listing. The
    // first address also takes a share name with "%" through the factory.
    const Ref<IHierarchicalEnumerator> lFolder =
        THierarchicalEnumeratorFactory::CreateForPath(lAddress, THierarchicalEnumeratorOptions::Empty());
    ASSERT_TRUE(Supports<TSmbFolderEnumerator>(lFolder.get())) << qPrintable(lAddress);
    ASSERT_TRUE(lFolder->Next());
    EXPECT_EQ(lFolder->GetObjectName(), QStringLiteral("deep.bin"));
    EXPECT_EQ(lFolder->GetSize(), 70000);
    EXPECT_FALSE(lFolder->Next());
  }
}

TEST_F(SmbNetwork, TheClassCProbeFindsTheServerOnItsPort)
{
  // The clock starts before the enumerator is created, so probing done during creation counts too.
  const auto lStart = std::chrono::steady_clock::now();
  const Ref<IHierarchicalEnumerator> lNet = THierarchicalEnumeratorFactory::CreateForPath(
      QStringLiteral("\\\\127.0.0.*"), THierarchicalEnumeratorOptions::Empty());
  ASSERT_TRUE(Supports<TIpV4ClassCNetEnumerator>(lNet.get()));
  ASSERT_TRUE(lNet->Next());
  // Taken right after the first hit. The last Next of this test, which has to settle the remaining
  // addresses, is not part of the measured time.
  const auto lFound = std::chrono::steady_clock::now() - lStart;
  EXPECT_EQ(lNet->GetObjectName(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(lNet->GetFullPath(), QStringLiteral("\\\\") + QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(lNet->IsFolder());
  // A guard against a probe that waits for the silent addresses, measured on the find.
  EXPECT_LT(lFound, std::chrono::seconds(2));
  // The computer's children are its shares.
  const Ref<IHierarchicalEnumerator> lShares = lNet->GetChildHierarchicalEnumerator();
  ASSERT_TRUE(lShares);
  QSet<QString> lListed;
  while (lShares->Next())
    lListed.insert(lShares->GetObjectName());
  EXPECT_EQ(lListed, Sorted(TSmbTestPeer::Shares()));
  // The other 253 of the 254 candidates must yield nothing.
  EXPECT_FALSE(lNet->Next());
}

TEST_F(SmbNetwork, AServerThatStopsAnsweringIsCutOffByTheTimeOut)
{
  // A copy: the session gets its settings directly, and the process-wide ones keep the fixture's
  // 10000 ms.
  TSmbSettings lSettings = TSmbSettings::Current();
  lSettings.TimeOutMs = 1500;
  // A stopped process keeps its listening socket, and the kernel still completes connections to
  // it. The client is therefore not refused but waits for an answer that does not come, which is
  // the case the time-out is for.
  ASSERT_EQ(::kill(fPeer.ProcessId(), SIGSTOP), 0);
  // Wakes the server on every way out of the test, including the return inside FAIL and an
  // exception of another type. A stopped process would not act on an ordinary request to
  // terminate.
  const auto lContinue = qScopeGuard([this] { ::kill(fPeer.ProcessId(), SIGCONT); });
  const auto lStart = std::chrono::steady_clock::now();
  try {
    const Ref<TSmbSession> lSession = Make<TSmbSession>(lSettings);
    lSession->ListShares(QStringLiteral("127.0.0.1"));
    FAIL() << "a stopped server listed its shares";
  } catch (const EOSError& lError) {
    // Callers can tell the time-out by its code; the text has to name the server and the limit
    // that was in force.
    EXPECT_EQ(lError.ErrorCode, static_cast<uint32_t>(ERROR_TIMEOUT)) << qPrintable(lError.Message());
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("\\\\127.0.0.1"))) << qPrintable(lError.Message());
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("did not answer within 1500 ms")))
        << qPrintable(lError.Message());
  }
  // A guard only: the time-out, not the system's, ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - lStart, std::chrono::seconds(20));
}

TEST_F(SmbNetwork, AServerThatStopsAnsweringDuringAScanIsCutOffByTheTimeOut)
{
  TSmbSettings lSettings = TSmbSettings::Current();
  lSettings.TimeOutMs = 1500;
  const Ref<TSmbSession> lSession = Make<TSmbSession>(lSettings);
  // This listing opens the connection and proves that it works. The stop below then hits an
  // established session, where the test above stops the server before the first connection.
  ASSERT_FALSE(lSession->ListFolder(QStringLiteral("127.0.0.1"), {QStringLiteral("data")}).empty());
  // The whole group: the server process that serves the open connection too.
  ASSERT_EQ(::kill(-fPeer.ProcessId(), SIGSTOP), 0);
  // A negative id addresses the whole process group of that number, so this relies on the peer
  // leading a group of its own. Continuing only the main process would leave the one serving the
  // connection stopped.
  const auto lContinue = qScopeGuard([this] { ::kill(-fPeer.ProcessId(), SIGCONT); });
  const auto lStart = std::chrono::steady_clock::now();
  try {
    lSession->ListFolder(QStringLiteral("127.0.0.1"), {QStringLiteral("data"), QStringLiteral("a")});
    FAIL() << "a stopped server answered";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, static_cast<uint32_t>(ERROR_TIMEOUT)) << qPrintable(lError.Message());
    // Once a folder is being listed, the message names that folder and not just the server.
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("\\\\127.0.0.1\\data\\a"))) << qPrintable(lError.Message());
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("did not answer within 1500 ms")))
        << qPrintable(lError.Message());
  }
  // Far above the 1.5 seconds set, so a busy machine does not fail the test, yet low enough to
  // notice a wait that ignores the setting.
  EXPECT_LT(std::chrono::steady_clock::now() - lStart, std::chrono::seconds(20));
}

TEST_F(SmbNetwork, BadAddressesAndAnUnknownServerGetClearAnswers)
{
  EXPECT_THROW(Make<TShareEnumerator>(QString()), EArgumentNilException);
  const struct
  {
    const char* Path;
    bool Share, Folder, ClassC, Network;
  } cCases[] = {
      {"\\\\srv", true, false, false, false},         {"\\\\srv\\share", false, true, false, false},
      {"\\\\*", false, false, false, true},           {"\\\\", false, false, false, true},
      {"\\\\192.168.1.*", false, false, true, false}, {"\\\\192.168.1.1?", false, false, true, false},
      {"\\\\192.168.1.5", true, false, false, false}, {"\\\\192.168.1.256*", false, false, false, false},
      {"\\\\?\\C:\\x", false, false, false, false},   {"/local/path", false, false, false, false},
  };
  for (const auto& lCase : cCases) {
    QString lPath = QString::fromUtf8(lCase.Path);
    const auto lOptions = THierarchicalEnumeratorOptions::Empty();
    // Each CreateForPath gets a fresh copy, so whatever one does to its path cannot reach the
    // next.
    QString lCopy = lPath;
    // Only creation is checked and Next is not called, so the servers named in the table need not
    // exist.
    EXPECT_EQ(bool(TShareEnumerator::CreateForPath(lCopy, lOptions)), lCase.Share) << lCase.Path;
    lCopy = lPath;
    EXPECT_EQ(bool(TSmbFolderEnumerator::CreateForPath(lCopy, lOptions)), lCase.Folder) << lCase.Path;
    lCopy = lPath;
    EXPECT_EQ(bool(TIpV4ClassCNetEnumerator::CreateForPath(lCopy, lOptions)), lCase.ClassC) << lCase.Path;
    lCopy = lPath;
    EXPECT_EQ(bool(TNetworkComputerEnumerator::CreateForPath(lCopy, lOptions)), lCase.Network) << lCase.Path;
  }
  // The candidates of a pattern: every host address, never 0 or 255.
  EXPECT_EQ(TIpV4ClassCNetEnumerator::Candidates(QStringLiteral("*")).size(), 254u);
  // "?" stands for exactly one digit, so "1?" gives neither 1 nor 100, and a lone "?" leaves out
  // 0. "*" also matches nothing at all, which is why "25*" includes 25 itself; 255 is dropped as
  // no host address.
  EXPECT_EQ(TIpV4ClassCNetEnumerator::Candidates(QStringLiteral("1?")),
            (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(TIpV4ClassCNetEnumerator::Candidates(QStringLiteral("?")), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(TIpV4ClassCNetEnumerator::Candidates(QStringLiteral("25*")),
            (std::vector<int>{25, 250, 251, 252, 253, 254}));
  // A share that does not exist is an error of that folder, named.
  const Ref<IHierarchicalEnumerator> lMissing = THierarchicalEnumeratorFactory::CreateForPath(
      QStringLiteral("\\\\127.0.0.1\\nosuchshare"), THierarchicalEnumeratorOptions::Empty());
  try {
    // Creating the enumerator for a missing share succeeds; the error comes with the first Next,
    // which is why only this call stands in the try block.
    lMissing->Next();
    FAIL() << "a missing share listed";
  } catch (const EOSError& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("\\\\127.0.0.1\\nosuchshare")))
        << qPrintable(lError.Message());
  }
}

// The port and a server's account come from the program's settings (the snapshot they
// publish), its password from the login store; an explicit account still goes first.
TEST_F(SmbNetwork, ThePortAndAServersAccountAreSettings)
{
  const std::shared_ptr<const TNetSettings> lBefore = TNetSettings::Current();
  // The guard reads lBefore by reference, so lBefore has to be declared ahead of it. It also
  // empties the login store, which the fixture's TearDown does not touch.
  const auto lRestore = qScopeGuard([&] {
    TNetSettings::SetCurrent(std::make_shared<TNetSettings>(*lBefore));
    TUserLoginHelper::GetTempLogins()->Clear();
  });
  // A published snapshot is const and shared with its readers, so a change is made on a copy and
  // the copy is published.
  auto lSettings = std::make_shared<TNetSettings>(*lBefore);
  lSettings->SmbPort = fPeer.Port();
  // The spaces around the server and the account must be trimmed, and "WORKGROUP\korvnobody" must
  // be split into domain and user. The first entry shows the form without a domain.
  lSettings->SmbServerAccounts = {QStringLiteral("other=someone"),
                                  QStringLiteral(" 127.0.0.1 = WORKGROUP\\korvnobody")};
  TNetSettings::SetCurrent(lSettings);
  // SetUp has set explicit SMB settings; this call makes Current follow the program's settings
  // again. It is needed once only: the new snapshot published further down takes effect without a
  // second call.
  TSmbSettings::UseProgramSettings();
  EXPECT_EQ(TSmbSettings::Current().Port, fPeer.Port());
  // Without a password in the store the account signs in with none.
  TSmbCredentials lAccount = TSmbCredentialStore::Get(QStringLiteral("127.0.0.1"));
  EXPECT_EQ(lAccount.User, QStringLiteral("korvnobody"));
  EXPECT_EQ(lAccount.Domain, QStringLiteral("WORKGROUP"));
  EXPECT_TRUE(lAccount.Password.isEmpty());
  const QString lPassword = QStringLiteral("Pw") + QString::number(QRandomGenerator::global()->generate64(), 36);
  // The key is made of the account as the setting writes it, domain included, with the protocol
  // and the server. All three have to agree with what Get looks up, or the password stays empty.
  TUserLoginHelper::GetTempLogins()->AddOrSetValue(TUserLoginHelper::LoginKey(QStringLiteral("WORKGROUP\\korvnobody"),
                                                                              QStringLiteral("smb"),
                                                                              QStringLiteral("127.0.0.1")),
                                                   lPassword);
  lAccount = TSmbCredentialStore::Get(QStringLiteral("127.0.0.1"));
  EXPECT_EQ(lAccount.Password, lPassword.toUtf8());
  // A server without an entry gets empty credentials, not those of another. The line after it
  // shows that server names are compared without regard to case.
  EXPECT_TRUE(TSmbCredentialStore::Get(QStringLiteral("unnamed")).IsEmpty());
  EXPECT_EQ(TSmbCredentialStore::Get(QStringLiteral("OTHER")).User, QStringLiteral("someone"));
  // The server answers on the port of the settings (nothing listens on 445 here).
  {
    // Only the server is passed, no session and no port, so the connection succeeds only if the
    // port came from the settings.
    const Ref<TShareEnumerator> lShares = Make<TShareEnumerator>(QStringLiteral("127.0.0.1"));
    QSet<QString> lListed;
    while (lShares->Next())
      lListed.insert(lShares->GetObjectName());
    EXPECT_EQ(lListed, Sorted(TSmbTestPeer::Shares()));
  }
  // A port that is none keeps the default.
  lSettings = std::make_shared<TNetSettings>(*lSettings);
  // 70000 does not fit the 16 bits of a port. A plain cast would make it 70000 - 65536 = 4464, a
  // valid but wrong port, so the default is expected instead.
  lSettings->SmbPort = 70000;
  TNetSettings::SetCurrent(lSettings);
  EXPECT_EQ(TSmbSettings::Current().Port, TSmbSettings::cDefaultPort);
  // An account set for the server goes before the setting's.
  TSmbCredentialStore::Set(QStringLiteral("127.0.0.1"), TSmbCredentials(QStringLiteral("direct"), QString(), "x"));
  // The setting still names korvnobody for this address, yet the stored account wins.
  EXPECT_EQ(TSmbCredentialStore::Get(QStringLiteral("127.0.0.1")).User, QStringLiteral("direct"));
}

TEST_F(SmbNetwork, TheAccountsPasswordIsInNoFileAndNoMessage)
{
  // A new random password for each run, so a match in a file can only stem from this run and not
  // from a leftover or by chance.
  const QByteArray lPassword = "Pw" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
  TSmbCredentialStore::Set(QStringLiteral("127.0.0.1"),
                           TSmbCredentials(QStringLiteral("korvnobody"), QString(), lPassword));
  // An unknown account is taken as guest by this server: the list comes, after the
  // password went through the sign-in.
  {
    const Ref<TShareEnumerator> lShares = Make<TShareEnumerator>(QStringLiteral("127.0.0.1"));
    QSet<QString> lListed;
    while (lShares->Next())
      lListed.insert(lShares->GetObjectName());
    EXPECT_EQ(lListed, Sorted(TSmbTestPeer::Shares()));
  }
  // A failing listing's text holds no password.
  try {
    Make<TSmbFolderEnumerator>(QStringLiteral("\\\\127.0.0.1\\nosuchshare"), THierarchicalEnumeratorOptions::Empty())
        ->Next();
  } catch (const Exception& lError) {
    // The base class is caught on purpose: the rule holds for the text of whatever exception the
    // listing throws.
    EXPECT_FALSE(lError.Message().toUtf8().contains(lPassword));
  }
  // The server has to end before the search, so that its files are no longer being written while
  // they are read.
  fPeer.Stop();
  // Every file this run wrote: the server's folder and the program's temporary folder.
  for (const QString& lRoot : {fPeer.Folder(), EnvironmentPath("TMPDIR")}) {
    // Hidden and System widen the search to dot files and special files, which the iterator would
    // otherwise pass over.
    QDirIterator lFiles(lRoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (lFiles.hasNext()) {
      const QString lPath = lFiles.next();
      QFile lFile(lPath);
      // Entries that cannot be opened for reading, such as sockets, are passed over.
      if (lFile.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(lFile.readAll().contains(lPassword)) << qPrintable(lPath);
      }
    }
  }
}

} // namespace

namespace {

// Stands outside the fixture because it needs no SMB server, only an address for the system bus
// that it can control.
TEST(SmbNetworkComputers, AvahiIsAskedOnlyWhereASystemBusRunsAndOtherwiseTheLocalNetsAreProbed)
{
  const QString lFolder = EnvironmentPath("TMPDIR");
  const QByteArray lNoBus = EncodeFileName(lFolder + QStringLiteral("/no-bus-socket"));
  {
    // The block bounds the changed variable, so the second half of the test starts from the
    // environment as it was.
    TScopedEnvironmentVariable lAddress("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + lNoBus);
    EXPECT_FALSE(TNetworkComputerEnumerator::SystemBusRuns());
  }
  // A socket that accepts stands for a running bus.
  const QByteArray lBus = EncodeFileName(lFolder + QStringLiteral("/bus-socket"));
  const int lListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(lListener, 0);
  // Closing a Unix socket leaves its file behind, and a later bind to the same path would fail,
  // hence the unlink.
  const auto lClose = qScopeGuard([&] {
    ::close(lListener);
    ::unlink(lBus.constData());
  });
  // The zeroed structure supplies the terminating null of the path, since the memcpy below copies
  // only the name's own bytes.
  sockaddr_un lUnix{};
  lUnix.sun_family = AF_UNIX;
  // sun_path is short, 108 bytes on Linux. The strict comparison keeps one byte for the null, and
  // a long temporary folder fails here instead of running over the array.
  ASSERT_LT(static_cast<size_t>(lBus.size()), sizeof lUnix.sun_path);
  std::memcpy(lUnix.sun_path, lBus.constData(), static_cast<size_t>(lBus.size()));
  ASSERT_EQ(::bind(lListener, reinterpret_cast<const sockaddr*>(&lUnix), sizeof lUnix), 0);
  // Listening is enough: the kernel completes a connection into the backlog, so nobody has to call
  // accept.
  ASSERT_EQ(::listen(lListener, 4), 0);
  {
    // A D-Bus address may carry further keys after a comma; the path has to end there, or no such
    // socket would be found.
    TScopedEnvironmentVariable lAddress("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + lBus + ",guid=0");
    EXPECT_TRUE(TNetworkComputerEnumerator::SystemBusRuns());
  }
  // The nets probed instead are those of this computer's interfaces, never loopback.
  for (const QString& lNet : TNetworkComputerEnumerator::LocalClassCNetworks()) {
    // On a computer with no interface but loopback the list may be empty, and the loop then checks
    // nothing.
    EXPECT_FALSE(lNet.startsWith(QStringLiteral("127."))) << qPrintable(lNet);
    EXPECT_TRUE(lNet.endsWith(QStringLiteral(".*"))) << qPrintable(lNet);
    QString lCopy = lNet;
    EXPECT_TRUE(TIpV4ClassCNetEnumerator::CreateForPath(lCopy, THierarchicalEnumeratorOptions::Empty()))
        << qPrintable(lNet);
  }
}

} // namespace
