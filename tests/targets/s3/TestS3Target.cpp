// The S3 targets: key and address rules, the choice of https, the errors of failed answers,
// the service's storage operations and the enumerators against s3rver, the listing through
// each fault of the fault proxy, and the built korvalin scanning an "s3c:" bucket without a
// window (the report's figures against what the test uploaded, the secret in no output).
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"
#include "settings/Korvalin.Options.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/s3/Qiv.Enumerators.S3.h"
#include "targets/s3/Qiv.RootOperations.S3.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/CloudTestPeers.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/ShortNetWaits.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/remote/ListingWalk.h"
#include "tests/targets/remote/WaitableRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The objects a test uploads and what a scan must count of them.
struct TUploaded
{
  std::map<QString, qint64> Sizes; // key -> size
  QSet<QString> Folders;           // every prefix ending in "/" below the bucket

  qint64 TotalSize() const
  {
    qint64 lSum = 0;
    for (const auto& [lKey, lSize] : Sizes)
      lSum += lSize;
    return lSum;
  }
};

TUploaded MakeTree(int pCount)
{
  TUploaded lTree;
  for (int i = 0; i < pCount; ++i) {
    QString lKey;
    if (i % 11 == 0)
      lKey = QStringLiteral("top %1.txt").arg(i);
    else if (i % 3 == 0) // s3rver names a prefix only when it holds an object of its own
      lKey = QStringLiteral("d%1/f %2.bin").arg(i % 5).arg(i);
    else
      lKey = QStringLiteral("d%1/s%2/f%3.bin").arg(i % 5).arg(i % 7).arg(i);
    lTree.Sizes[lKey] = (i * 37) % 1500 + 1;
    for (qsizetype lSlash = lKey.indexOf(u'/'); lSlash >= 0; lSlash = lKey.indexOf(u'/', lSlash + 1))
      lTree.Folders.insert(lKey.left(lSlash + 1));
  }
  return lTree;
}

TS3Connection PeerConnection(int pPort)
{
  TS3Connection lConnection;
  lConnection.AccessKey = TS3TestPeer::AccessKey();
  lConnection.SecretKey = TS3TestPeer::SecretKey();
  lConnection.Protocol = S("http");
  lConnection.Endpoint = QStringLiteral("127.0.0.1:%1").arg(pPort);
  lConnection.Region = S("us-east-1");
  return lConnection;
}

// Uploads the tree through the program's own client, on four threads.
void Upload(int pPort, const TUploaded& pTree)
{
  std::vector<std::pair<QString, qint64>> lItems(pTree.Sizes.begin(), pTree.Sizes.end());
  std::atomic<size_t> lNext{0};
  std::atomic<int> lFailed{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < 4; ++t) {
    lThreads.emplace_back([&] {
      TQivAmazonStorageService lClient(PeerConnection(pPort));
      for (size_t i = lNext++; i < lItems.size(); i = lNext++) {
        TCloudResponseInfo lInfo;
        if (!lClient.PutObject(S("b1"), lItems[i].first, QByteArray(lItems[i].second, 'k'), &lInfo, QString()))
          ++lFailed;
      }
    });
  }
  for (std::thread& lThread : lThreads)
    lThread.join();
  ASSERT_EQ(lFailed.load(), 0);
}

// Walks an enumerator's tree: file keys (relative to the root) with their sizes, folders.
void Walk(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix, TUploaded& pSeen)
{
  while (pLevel->Next()) {
    const QString lName = pLevel->GetObjectName();
    if (pLevel->IsFolder()) {
      pSeen.Folders.insert(pPrefix + lName + u'/');
      Walk(pLevel->GetChildHierarchicalEnumerator(), pPrefix + lName + u'/', pSeen);
    } else {
      pSeen.Sizes[pPrefix + lName] = pLevel->GetSize();
    }
  }
}

Ref<IHierarchicalEnumerator> EnumeratorFor(const QString& pAddress)
{
  return THierarchicalEnumeratorFactory::CreateForPath(pAddress, THierarchicalEnumeratorOptions::Empty());
}

class S3Registration : public ::testing::Environment
{
public:
  void SetUp() override
  {
    RegisterS3Targets();
    TQivGlobalContainer::Build();
  }
};
[[maybe_unused]] ::testing::Environment* const gS3Registration =
    ::testing::AddGlobalTestEnvironment(new S3Registration);

} // namespace

// ---- Rules without a server -------------------------------------------------------------

TEST(S3Rules, KeysBucketsAndAddresses)
{
  EXPECT_EQ(TS3BaseService::URLToPath(S("s3://bucket/a b/c"), true), S("a%20b/c"));
  EXPECT_EQ(TS3BaseService::URLToPath(S("s3://bucket/a b/c"), true, S("x")), S("a%20b/c/x"));
  EXPECT_EQ(TS3BaseService::URLToPath(S("s3://bucket//a b/"), false), S("a b/"));
  try {
    TS3BaseService::URLToPath(S("no address"), false);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_TRUE(lError.Message().startsWith(S("URL could not be parsed: "))) << lError.Message().toStdString();
  }
  EXPECT_EQ(TS3BaseService::ExtractBucketName(TURL::Create(S("s3c://h:9000/bucket/dir/file"))), S("bucket"));
  EXPECT_EQ(TS3BaseService::ExtractBucketName(TURL::Create(S("s3://bucket/dir"))), S("bucket"));
  EXPECT_EQ(TS3BaseService::ExtractBucketName(TURL::Create(S("https://s3.amazonaws.com/photos/x"))), S("photos"));
  const TURL lCompatible = TS3BaseService::GetS3Url(S("host:9000/bucket"), S("s3c"));
  EXPECT_EQ(lCompatible.Host, S("host:9000"));
  EXPECT_EQ(lCompatible.Path, S("bucket"));
  for (const char* lRoot : {"s3://", "s3://*", "S3://*/"})
    EXPECT_TRUE(TS3BaseService::IsStorageRoot(S(lRoot))) << lRoot;
  for (const char* lOther : {"s3://bucket", "s3c://host:9000", "https://s3.amazonaws.com"})
    EXPECT_FALSE(TS3BaseService::IsStorageRoot(S(lOther))) << lOther;
}

// https unless the endpoint is this machine or plain http is allowed; an explicit http to
// another host without the setting is refused, never sent in the clear.
TEST(S3Rules, PlainHttpOnlyForThisMachineOrWhenAllowed)
{
  struct TCase
  {
    const char* Requested;
    const char* Endpoint;
    bool Allowed;
    const char* Protocol; // nullptr: refused
  } const cCases[] = {
      {"", "s3.example.com", false, "https"},
      {"https", "127.0.0.1:9000", false, "https"},
      {"http", "127.0.0.1:9000", false, "http"},
      {"http", "localhost", false, "http"},
      {"http", "[::1]:9000", false, "http"},
      {"http", "store.example.com:9000", false, nullptr},
      {"http", "store.example.com:9000", true, "http"},
      {"http", "127.0.0.1.example.com", false, nullptr},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(std::string(lCase.Requested) + " " + lCase.Endpoint);
    if (lCase.Protocol) {
      EXPECT_EQ(TQivAmazonStorageService::ChooseProtocol(S(lCase.Requested), S(lCase.Endpoint), lCase.Allowed),
                S(lCase.Protocol));
    } else {
      try {
        TQivAmazonStorageService::ChooseProtocol(S(lCase.Requested), S(lCase.Endpoint), lCase.Allowed);
        ADD_FAILURE() << "not refused";
      } catch (const EOSError& lError) {
        EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_DATA));
      }
    }
  }
  // A compatible endpoint without a scheme that is not this machine goes over https.
  EXPECT_EQ(
      TS3CompatibleRemoteStorageService::CreateConnection(S("store.example.com:9000"), {}, S("k"), S("s")).Protocol,
      S("https"));
  EXPECT_EQ(
      TS3CompatibleRemoteStorageService::CreateConnection(S("http://127.0.0.1:9000"), {}, S("k"), S("s")).Endpoint,
      S("127.0.0.1:9000"));
  EXPECT_EQ(TAmazonRemoteStorageService::CreateConnection(S("k"), S("s")).Protocol, S("https"));
}

TEST(S3Rules, FailedAnswersRaiseTheirCodes)
{
  struct TCase
  {
    int Status;
    const char* Message;
    uint32_t Code;
    const char* Ends;
  } const cCases[] = {
      {401, "Unauthorized", 1244, nullptr},
      {403, "Forbidden - SignatureDoesNotMatch: no", 5, " Secret key may be wrong!"},
      {404, "Not Found - NoSuchKey", 2, nullptr},
      {429, "Too Many Requests", 170, nullptr},
      {503, "Service Unavailable - SlowDown", 170, nullptr},
      {400, "Bad Request", 1, nullptr},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Status);
    TCloudResponseInfo lInfo;
    lInfo.StatusCode = lCase.Status;
    lInfo.StatusMessage = S(lCase.Message);
    try {
      TS3BaseService::CheckResponse(lInfo);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, lCase.Code);
      if (lCase.Ends) {
        EXPECT_TRUE(lError.Message().contains(S(lCase.Ends))) << lError.Message().toStdString();
      }
    }
  }
  TCloudResponseInfo lFine;
  lFine.StatusCode = 204;
  EXPECT_NO_THROW(TS3BaseService::CheckResponse(lFine));
}

TEST(S3Rules, TheFactoryTellsTheTwoTargetsApart)
{
  const Ref<IHierarchicalEnumerator> lCompatible = EnumeratorFor(S("s3c://key@127.0.0.1:9000/photos/2020"));
  ASSERT_TRUE(lCompatible);
  auto* lFolder = dynamic_cast<TS3CompatibleFolderEnumerator*>(lCompatible.get());
  ASSERT_NE(lFolder, nullptr);
  EXPECT_EQ(lFolder->Path(), S("2020/"));
  EXPECT_EQ(lFolder->Service()->GetBucketName(), S("photos"));
  EXPECT_EQ(lFolder->GetEnumeratedPath(), S("s3c://127.0.0.1:9000/photos/2020/"));
  for (const char* lAccount : {"s3c://127.0.0.1:9000", "s3c://127.0.0.1:9000/*"})
    EXPECT_NE(dynamic_cast<TS3CompatibleBucketEnumerator*>(EnumeratorFor(S(lAccount)).get()), nullptr) << lAccount;
  const Ref<IHierarchicalEnumerator> lAmazon = EnumeratorFor(S("s3://key@photos/a b"));
  auto* lAmazonFolder = dynamic_cast<TAmazonS3FolderEnumerator*>(lAmazon.get());
  ASSERT_NE(lAmazonFolder, nullptr);
  EXPECT_EQ(dynamic_cast<TS3CompatibleFolderEnumerator*>(lAmazon.get()), nullptr);
  EXPECT_EQ(lAmazonFolder->GetEnumeratedPath(), S("s3://photos/a%20b/"));
  for (const char* lAccount : {"s3://", "s3://*"})
    EXPECT_NE(dynamic_cast<TAmazonS3BucketsEnumerator*>(EnumeratorFor(S(lAccount)).get()), nullptr) << lAccount;
}

// ---- Against s3rver ----------------------------------------------------------------------

class S3PeerTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetMaxThrottleWaitTime(0);
    ASSERT_FIXTURE(StartPeer(fPeer));
  }
  QString Address(int pPort, const QString& pRest = {}) const
  {
    return QStringLiteral("s3c://%1:%2@127.0.0.1:%3/b1")
               .arg(TS3TestPeer::AccessKey(), TS3TestPeer::SecretKey())
               .arg(pPort) +
           pRest;
  }

  void TearDown() override
  {
    fSettings = nullptr;
    TSettingsTestBase::TearDown();
  }

  TS3TestPeer fPeer;
  Ref<TGlobalOptions> fSettings;
};

TEST_F(S3PeerTest, TheEnumeratorsListTheUploadedTreeWithItsPathsAndColumns)
{
  const TUploaded lTree = MakeTree(300);
  Upload(fPeer.Port(), lTree);
  TUploaded lSeen;
  Walk(EnumeratorFor(Address(fPeer.Port())), QString(), lSeen);
  EXPECT_EQ(lSeen.Sizes, lTree.Sizes);
  EXPECT_EQ(lSeen.Folders, lTree.Folders);

  // An item's paths and columns, without credentials and percent-encoded.
  const Ref<IHierarchicalEnumerator> lTop = EnumeratorFor(Address(fPeer.Port()));
  bool lFoundFile = false;
  while (lTop->Next()) {
    if (lTop->IsFolder())
      continue;
    lFoundFile = true;
    const QString lName = lTop->GetObjectName();
    EXPECT_EQ(lTop->GetFullPath(),
              QStringLiteral("s3c://127.0.0.1:%1/b1/").arg(fPeer.Port()) + TURL::EncodePath(lName).mid(1));
    auto* lFolder = dynamic_cast<TAmazonS3FolderEnumerator*>(lTop.get());
    EXPECT_EQ(lFolder->GetFormattedString(RootVolumeNameColumn), S("b1"));
    EXPECT_EQ(lFolder->GetFormattedString(Own(vt_ProtocolPrefix)), S("s3c:"));
    const QString lTag = lFolder->GetFormattedString(Own(vt_MD5));
    EXPECT_EQ(lTag.size(), 32) << lTag.toStdString(); // the ETag without its quotes
    EXPECT_TRUE(lTop->GetLastChangeDate().IsValid());
    break;
  }
  EXPECT_TRUE(lFoundFile);

  // The account level lists the bucket; its child level is the bucket's top.
  const Ref<IHierarchicalEnumerator> lAccount =
      EnumeratorFor(QStringLiteral("s3c://%1:%2@127.0.0.1:%3/*")
                        .arg(TS3TestPeer::AccessKey(), TS3TestPeer::SecretKey())
                        .arg(fPeer.Port()));
  ASSERT_TRUE(lAccount->Next());
  EXPECT_EQ(lAccount->GetObjectName(), S("b1"));
  EXPECT_TRUE(lAccount->IsFolder());
  EXPECT_EQ(dynamic_cast<TS3CompatibleBucketEnumerator*>(lAccount.get())->GetEnumeratedPath(),
            QStringLiteral("s3c://127.0.0.1:%1").arg(fPeer.Port()));
  const Ref<IHierarchicalEnumerator> lBucketTop = lAccount->GetChildHierarchicalEnumerator();
  EXPECT_EQ(dynamic_cast<TS3CompatibleFolderEnumerator*>(lBucketTop.get())->GetEnumeratedPath(),
            QStringLiteral("s3c://127.0.0.1:%1/b1/").arg(fPeer.Port()));
  TUploaded lFromAccount;
  Walk(lBucketTop, QString(), lFromAccount);
  EXPECT_EQ(lFromAccount.Sizes, lTree.Sizes);
  EXPECT_FALSE(lAccount->Next());

  // A prefix that is not a folder of its parent.
  const Ref<IHierarchicalEnumerator> lMissing = EnumeratorFor(Address(fPeer.Port(), S("/nothere")));
  try {
    lMissing->Next();
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_PATH_NOT_FOUND));
  }
}

// A walk lists each level once, one page each here: a level its parent's page named is not
// checked for existence again, an address given is (a missing one is error 3 above).
TEST_F(S3PeerTest, AWalkListsEachLevelOnce)
{
  const TUploaded lTree = MakeTree(300);
  Upload(fPeer.Port(), lTree);
  TFaultProxy lProxy;
  TFaultProxy::TFault lCounted;
  lCounted.Match = S("prefix=");
  std::string lWhyNot;
  ASSERT_TRUE(lProxy.Start(fPeer.Port(), lCounted, lWhyNot)) << lWhyNot;
  TUploaded lSeen;
  Walk(EnumeratorFor(Address(lProxy.Port())), QString(), lSeen);
  EXPECT_EQ(lSeen.Sizes, lTree.Sizes);
  EXPECT_EQ(lProxy.Counts().Matched, lTree.Folders.size() + 1); // the folders and the top

  // A walk from a folder's address checks that folder once (a listing of its parent).
  TFaultProxy lSecond;
  ASSERT_TRUE(lSecond.Start(fPeer.Port(), lCounted, lWhyNot)) << lWhyNot;
  TUploaded lBelow;
  Walk(EnumeratorFor(Address(lSecond.Port(), S("/d1"))), QString(), lBelow);
  const qsizetype lFoldersBelow = std::count_if(lTree.Folders.begin(), lTree.Folders.end(), [](const QString& pFolder) {
    return pFolder.startsWith(S("d1/")) && pFolder != S("d1/");
  });
  EXPECT_FALSE(lBelow.Sizes.empty());
  EXPECT_EQ(lSecond.Counts().Matched, lFoldersBelow + 2);
}

// Upload, download, copy and delete through the service the enumerator made; a folder is
// deleted depth first through the root operations' rule, its placeholder last.
TEST_F(S3PeerTest, TheServiceStoresCopiesFetchesAndDeletesObjects)
{
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  const QString lSource = lLocal.path() + S("/up load.txt");
  {
    QFile lFile(lSource);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("uploaded content");
  }
  const Ref<IHierarchicalEnumerator> lRoot = EnumeratorFor(Address(fPeer.Port()));
  const Ref<IS3Service> lService =
      Supports<IS3Service>(Supports<IRemoteStorageServiceProvider>(lRoot)->GetRemoteStorageService());
  ASSERT_TRUE(lService);
  lService->UploadObject(QByteArray("x"), S("dir/placeholder-sibling.txt"), nullptr);
  lService->Upload(lSource, lRoot, false); // into the bucket's top level
  const QString lBase = QStringLiteral("s3c://127.0.0.1:%1/b1/").arg(fPeer.Port());
  lService->CopyFile(lBase + S("up%20load.txt"), lBase + S("dir/copy%20of.txt"));
  lService->CreateFolder(lBase + S("dir"), S("sub"), QString());

  TUploaded lSeen;
  Walk(EnumeratorFor(Address(fPeer.Port())), QString(), lSeen);
  const std::map<QString, qint64> lExpected{
      {S("up load.txt"), 16}, {S("dir/copy of.txt"), 16}, {S("dir/placeholder-sibling.txt"), 1}};
  EXPECT_EQ(lSeen.Sizes, lExpected);
  EXPECT_TRUE(lSeen.Folders.contains(S("dir/sub/")));

  // Download the copy.
  const Ref<IHierarchicalEnumerator> lDir = EnumeratorFor(Address(fPeer.Port(), S("/dir")));
  bool lDownloaded = false;
  while (lDir->Next()) {
    if (lDir->GetObjectName() == S("copy of.txt")) {
      lService->Download(lDir, lLocal.path() + S("/down/copy.txt"));
      QFile lFile(lLocal.path() + S("/down/copy.txt"));
      ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
      EXPECT_EQ(lFile.readAll(), QByteArray("uploaded content"));
      lDownloaded = true;
    }
  }
  EXPECT_TRUE(lDownloaded);

  // A copy from another target is refused with 13.
  try {
    lService->CopyFile(S("s3://b1/up%20load.txt"), lBase + S("x"));
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_DATA));
  }

  // An item without an address names no object: an error, not a delete that did nothing.
  try {
    lService->Delete(nullptr, true);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_FILE_NOT_FOUND));
  }

  // Delete everything: the deepest objects first, then the folder placeholders.
  for (const QString& lKey : {S("dir/sub/"), S("dir/copy of.txt"), S("dir/placeholder-sibling.txt"), S("up load.txt")})
    lService->DeleteKey(lKey);
  TUploaded lAfter;
  Walk(EnumeratorFor(Address(fPeer.Port())), QString(), lAfter);
  EXPECT_TRUE(lAfter.Sizes.empty());
  EXPECT_TRUE(lAfter.Folders.isEmpty());
}

// A delete the server does not carry out is a failure with the server's code, never a
// success: the object stays where it was.
TEST_F(S3PeerTest, AFailedDeleteIsAFailure)
{
  TQivAmazonStorageService lClient(PeerConnection(fPeer.Port()));
  TCloudResponseInfo lPut;
  ASSERT_TRUE(lClient.PutObject(S("b1"), S("stays.txt"), QByteArray("kept"), &lPut, QString()));
  using TKind = TFaultProxy::TKind;
  struct TCase
  {
    const char* Name;
    TKind Kind;
    uint32_t Code;
  } const cCases[] = {
      {"503 SlowDown", TKind::SlowDown, 170},
      {"connection reset", TKind::Reset, 12030},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TFaultProxy lProxy;
    TFaultProxy::TFault lFault;
    lFault.Kind = lCase.Kind;
    lFault.Match = S("^/b1/stays\\.txt"); // the object's own requests, not the listings
    std::string lWhyNot;
    ASSERT_TRUE(lProxy.Start(fPeer.Port(), lFault, lWhyNot)) << lWhyNot;
    const Ref<IHierarchicalEnumerator> lTop = EnumeratorFor(Address(lProxy.Port()));
    const Ref<IS3Service> lService =
        Supports<IS3Service>(Supports<IRemoteStorageServiceProvider>(lTop)->GetRemoteStorageService());
    ASSERT_TRUE(lService);
    uint32_t lCode = 0;
    try {
      lService->DeleteKey(S("stays.txt"));
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
    }
    EXPECT_EQ(lCode, lCase.Code);
    EXPECT_GE(lProxy.Counts().Faulted, 1);
    TUploaded lSeen;
    Walk(EnumeratorFor(Address(fPeer.Port())), QString(), lSeen);
    EXPECT_EQ(lSeen.Sizes, (std::map<QString, qint64>{{S("stays.txt"), 4}}));
  }
}

using TS3WaitableRoot = TWaitableRoot<TS3CompatibleRoot>;

// Download, upload and delete through the root operations of a scanned root: a
// folder goes depth first with its placeholder last, a folder is never renamed.
TEST_F(S3PeerTest, TheRootOperationsChangeTheStore)
{
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  TQivAmazonStorageService lClient(PeerConnection(fPeer.Port()));
  for (const char* lKey : {"a/", "a/one.txt", "a/b/", "a/b/two.txt", "a/b/c/three.txt", "keep.txt"}) {
    TCloudResponseInfo lInfo;
    ASSERT_TRUE(lClient.PutObject(S("b1"), S(lKey), QByteArray(lKey), &lInfo, QString()));
  }
  const QString lAddress = Address(fPeer.Port());
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lAddress, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  ASSERT_TRUE(lEnumerator);
  const Ref<TS3WaitableRoot> lRoot = Make<TS3WaitableRoot>(TRootArguments{nullptr, lEnumerator, lAddress});
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_FALSE(lRoot->GetPath().contains(TS3TestPeer::SecretKey() + u'@'));
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(lRoot));
  ASSERT_TRUE(lOperations);
  const auto lItem = [&](const QString& pRelative) {
    QString lPath = lRoot->GetRootFolder()->GetFullPath();
    if (!lPath.endsWith(u'/'))
      lPath += u'/';
    return Ref<IHierarchicalObject>(lRoot->GetElementByPath(lPath + TURL::EncodePath(pRelative).mid(1), true,
                                                            THierarchicalObjectTypes{htFolder, htFile}, nullptr));
  };
  const Ref<IHierarchicalObject> lKeep = lItem(S("keep.txt"));
  ASSERT_TRUE(lKeep);
  EXPECT_TRUE(lOperations->CheckIfValid(lKeep));

  // Download.
  lOperations->InvokeOperation(lKeep, TShellCommand::Create(saCopy, lLocal.path()));
  QFile lDownloaded(lLocal.path() + S("/keep.txt"));
  ASSERT_TRUE(lDownloaded.open(QIODevice::ReadOnly));
  EXPECT_EQ(lDownloaded.readAll(), QByteArray("keep.txt"));

  // Upload into the top level.
  const QString lUpload = lLocal.path() + S("/new file.bin");
  {
    QFile lFile(lUpload);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("fresh");
  }
  lOperations->InvokeOperation(Ref<IHierarchicalObject>(lRoot->GetRootFolder()),
                               TShellCommand::Create(saPaste, lUpload));

  // A folder is not renamed.
  const Ref<IHierarchicalObject> lFolder = lItem(S("a"));
  ASSERT_TRUE(lFolder);
  try {
    lOperations->InvokeOperation(lFolder, TShellCommand::Create(saRename, S("z")));
    ADD_FAILURE() << "renamed";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_NOT_SUPPORTED));
  }

  // The folder and all below it.
  lOperations->InvokeOperation(lFolder, TShellCommand(saDeleteNoUndo));

  TUploaded lSeen;
  Walk(EnumeratorFor(lAddress), QString(), lSeen);
  const std::map<QString, qint64> lExpected{{S("keep.txt"), 8}, {S("new file.bin"), 5}};
  EXPECT_EQ(lSeen.Sizes, lExpected);
  EXPECT_TRUE(lSeen.Folders.isEmpty());
  lRoot->Dispose();
}

// A file renamed through the root operations (a copy on the store, then the delete of the
// old key) is under its new name only, with its content; one after the other on the same
// connection, in the top level and in folders, names that need encoding included. A folder
// is refused and stays as it was.
TEST_F(S3PeerTest, RenameMovesFilesAndRefusesFolders)
{
  TQivAmazonStorageService lClient(PeerConnection(fPeer.Port()));
  const struct
  {
    const char* Old;
    const char* New;
  } cRenames[] = {
      {"top.txt", "top renamed.txt"}, {"f/one.txt", "uno.txt"},        {"f/two words.txt", "two+more=x.txt"},
      {"f/g/three.txt", "3.txt"},     {"f/g/h/four.bin", "4 (x).bin"}, {"f/g/h/five.bin", "five.bin.old"},
  };
  std::map<QString, qint64> lExpected{{S("f/stays.txt"), 11}};
  ASSERT_TRUE(lClient.PutObject(S("b1"), S("f/stays.txt"), QByteArray("f/stays.txt"), nullptr, QString()));
  for (const auto& lRename : cRenames) {
    TCloudResponseInfo lInfo;
    ASSERT_TRUE(lClient.PutObject(S("b1"), S(lRename.Old), QByteArray(lRename.Old), &lInfo, QString()))
        << lInfo.StatusMessage.toStdString();
    const QString lOld = S(lRename.Old);
    lExpected[lOld.left(lOld.lastIndexOf(u'/') + 1) + S(lRename.New)] = lOld.toUtf8().size();
  }
  const QString lAddress = Address(fPeer.Port());
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lAddress, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  ASSERT_TRUE(lEnumerator);
  const Ref<TS3WaitableRoot> lRoot = Make<TS3WaitableRoot>(TRootArguments{nullptr, lEnumerator, lAddress});
  ASSERT_TRUE(lRoot->ScanAndWait());
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(lRoot));
  auto* lS3Operations = dynamic_cast<TAamazonS3Operations*>(lOperations.get());
  ASSERT_TRUE(lS3Operations);
  const auto lItem = [&](const QString& pRelative) {
    QString lPath = lRoot->GetRootFolder()->GetFullPath();
    if (!lPath.endsWith(u'/'))
      lPath += u'/';
    return Ref<IHierarchicalObject>(lRoot->GetElementByPath(lPath + TURL::EncodePath(pRelative).mid(1), true,
                                                            THierarchicalObjectTypes{htFolder, htFile}, nullptr));
  };

  for (const auto& lRename : cRenames) {
    SCOPED_TRACE(lRename.Old);
    const Ref<IHierarchicalObject> lFile = lItem(S(lRename.Old));
    ASSERT_TRUE(lFile);
    EXPECT_TRUE(lS3Operations->SupportsCommand(TShellCommand(saRename), lFile));
    lOperations->InvokeOperation(lFile, TShellCommand::Create(saRename, S(lRename.New)));
    EXPECT_EQ(lFile->GetObjectName(), S(lRename.New));
    const QString lOld = S(lRename.Old);
    const QString lNew = lOld.left(lOld.lastIndexOf(u'/') + 1) + S(lRename.New);
    TCloudResponseInfo lInfo;
    EXPECT_EQ(lClient.GetObject(S("b1"), lNew, 1024, &lInfo, QString()), QByteArray(lRename.Old));
    EXPECT_FALSE(lClient.HeadObject(S("b1"), lOld, &lInfo, QString())) << "the old object is still there";
    EXPECT_EQ(lInfo.StatusCode, 404);
  }

  // A folder is not renamed: an error, and nothing below it moves.
  const Ref<IHierarchicalObject> lFolder = lItem(S("f/g"));
  ASSERT_TRUE(lFolder);
  EXPECT_FALSE(lS3Operations->SupportsCommand(TShellCommand(saRename), lFolder));
  try {
    lOperations->InvokeOperation(lFolder, TShellCommand::Create(saRename, S("moved")));
    ADD_FAILURE() << "renamed";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_NOT_SUPPORTED));
  }

  TUploaded lSeen;
  Walk(EnumeratorFor(lAddress), QString(), lSeen);
  EXPECT_EQ(lSeen.Sizes, lExpected);
  lRoot->Dispose();
}

// Each fault of the proxy ends in a correct listing or in the documented code, within the
// time the retry and throttle rules allow.
TEST_F(S3PeerTest, EachFaultEndsInACorrectListingOrTheDocumentedCode)
{
  const TUploaded lTree = MakeTree(1100); // two pages of s3rver's 1000
  Upload(fPeer.Port(), lTree);
  const TShortNetWaits lShortWaits;
  std::map<QString, qint64> lTop;
  for (const auto& [lKey, lSize] : lTree.Sizes) {
    if (!lKey.contains(u'/'))
      lTop[lKey] = lSize;
  }
  using TKind = TFaultProxy::TKind;
  struct TCase
  {
    const char* Name;
    TKind Kind;
    int First;
    int RetryAfter;
    int ThrottleMinutes;
    uint32_t Code; // 0: the listing is correct
    qint64 BudgetMs;
  } const cCases[] = {
      {"none", TKind::None, -1, 1, 0, 0, 10000},
      {"503 SlowDown waited out", TKind::SlowDown, 2, 1, 10, 0, 20000},
      {"503 SlowDown without waits", TKind::SlowDown, -1, 1, 0, 170, 10000},
      {"429 Retry-After", TKind::Throttle, 2, 1, 10, 0, 15000},
      {"429 Retry-After beyond the limit", TKind::Throttle, -1, 120, 1, 170, 10000},
      {"truncated once", TKind::Truncate, 1, 1, 0, 0, 10000},
      {"truncated always", TKind::Truncate, -1, 1, 0, 1, 20000},
      {"reset", TKind::Reset, 1, 1, 0, 0, 15000},
      {"stalled body", TKind::Stall, 1, 1, 0, 0, 40000},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fSettings->SetMaxThrottleWaitTime(lCase.ThrottleMinutes);
    TFaultProxy lProxy;
    TFaultProxy::TFault lFault;
    lFault.Kind = lCase.Kind;
    lFault.First = lCase.First;
    lFault.RetryAfter = lCase.RetryAfter;
    lFault.Match = S("prefix=");
    std::string lWhyNot;
    ASSERT_TRUE(lProxy.Start(fPeer.Port(), lFault, lWhyNot)) << lWhyNot;
    QElapsedTimer lTimer;
    lTimer.start();
    // On a worker thread, as scans list: the main thread never waits out a throttled answer.
    TUploaded lSeen;
    uint32_t lCode = 0;
    QString lMessage;
    std::thread lScan([&] {
      try {
        const Ref<IHierarchicalEnumerator> lLevel = EnumeratorFor(Address(lProxy.Port()));
        while (lLevel->Next()) {
          if (!lLevel->IsFolder())
            lSeen.Sizes[lLevel->GetObjectName()] = lLevel->GetSize();
        }
      } catch (const EOSError& lError) {
        lCode = lError.ErrorCode;
        lMessage = lError.Message();
      }
    });
    lScan.join();
    EXPECT_EQ(lCode, lCase.Code) << lMessage.toStdString();
    if (lCase.Code == 0) {
      EXPECT_EQ(lSeen.Sizes, lTop);
    }
    EXPECT_LT(lTimer.elapsed(), lCase.BudgetMs);
  }
}

// ---- The built program ------------------------------------------------------------------

class S3ScanRun : public S3PeerTest
{
protected:
  void SetUp() override
  {
    S3PeerTest::SetUp();
    if (IsSkipped())
      return;
    ASSERT_TRUE(fHome.isValid());
    fTree = MakeTree(3000);
    Upload(fPeer.Port(), fTree);
  }
  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }
  QString ScanAddress() const
  {
    return QStringLiteral("s3c://%1@127.0.0.1:%2/b1").arg(TS3TestPeer::AccessKey()).arg(fPeer.Port());
  }
  KorvalinRun::TRun Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }
  // The report's first row (the scanned root) as column name -> text.
  static QJsonObject RootRow(const QString& pCsv)
  {
    const QString lScript = S("import csv,sys,json\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
                              "print(json.dumps(dict(zip(rows[head],rows[head+1]))))\n");
    const TProgramRun lPython = RunProgram(S("/usr/bin/python3"), {S("-c"), lScript, pCsv});
    EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    return QJsonDocument::fromJson(lPython.Output).object();
  }
  // No file of the run's home holds pSecret.
  void ExpectSecretNowhere(const QByteArray& pSecret, const KorvalinRun::TRun& pRun) const
  {
    KorvalinRun::ExpectSecretNowhere(pRun, fHome.path(), pSecret);
  }

  QTemporaryDir fHome;
  TUploaded fTree;
};

TEST_F(S3ScanRun, ScanReportsTheUploadedTreeAndKeepsTheSecretOut)
{
  const QString lSecret = S("Sk-9f2e-Secret-Value");
  QString lEncrypted;
  Make<TCryptProvider>()->Encrypt(lSecret, QString::fromLatin1(cDefaultCommandLinePassPhrase), lEncrypted);
  const QString lCsv = InHome(S("r.csv"));
  const KorvalinRun::TRun lRun =
      Run({S("/SCAN"), ScanAddress(), S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lCsv, S("/USERNAME"),
           TS3TestPeer::AccessKey(), S("/ENCRYPTEDPASSWORD"), lEncrypted, S("-DEBUGLOG"), InHome(S("debug.log"))});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const QJsonObject lRow = RootRow(lCsv);
  EXPECT_EQ(lRow.value(S("Path")).toString(), QStringLiteral("s3c://127.0.0.1:%1/b1/").arg(fPeer.Port()))
      << QJsonDocument(lRow).toJson().toStdString();
  EXPECT_EQ(lRow.value(S("Size")).toString().remove(u',').remove(u'.').toLongLong(), fTree.TotalSize())
      << QJsonDocument(lRow).toJson().toStdString();
  EXPECT_EQ(lRow.value(S("Files")).toString().remove(u',').toLongLong(), qint64(fTree.Sizes.size()));
  EXPECT_EQ(lRow.value(S("Folders")).toString().remove(u',').toLongLong(), qint64(fTree.Folders.size()));
  ASSERT_TRUE(QFile::exists(InHome(S("debug.log"))));
  ExpectSecretNowhere(lSecret.toUtf8(), lRun);
  ExpectSecretNowhere(lEncrypted.toUtf8(), lRun);
}

// The secret from the login store: the permanent login of the access key at the
// endpoint's host, which the settings file keeps encrypted.
TEST_F(S3ScanRun, TheSecretComesFromTheLoginStore)
{
  const QString lSecret = S("Sk-stored-Secret-77");
  TURL lLogin = TURL::Create(ScanAddress());
  lLogin.Password = lSecret;
  TUserLoginHelper::StoreCredentials(lLogin, true);
  fSettings->WriteOptions();
  // The run reads the settings of its own home: the same files below its config folder.
  const QString lConfig = fTemp.path() + S("/config");
  QDirIterator lFiles(lConfig, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  int lCopied = 0;
  while (lFiles.hasNext()) {
    const QString lFrom = lFiles.next();
    const QString lTo = InHome(S("config")) + lFrom.mid(lConfig.size());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lTo).absolutePath()));
    ASSERT_TRUE(QFile::copy(lFrom, lTo)) << lTo.toStdString();
    ++lCopied;
  }
  ASSERT_GE(lCopied, 1);
  const QString lCsv = InHome(S("r.csv"));
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), ScanAddress(), S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lCsv});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const QJsonObject lRow = RootRow(lCsv);
  EXPECT_EQ(lRow.value(S("Files")).toString().remove(u',').toLongLong(), qint64(fTree.Sizes.size()));
  EXPECT_EQ(lRow.value(S("Size")).toString().remove(u',').remove(u'.').toLongLong(), fTree.TotalSize());
  ExpectSecretNowhere(lSecret.toUtf8(), lRun);
}

// Without a secret a run without a window cannot sign in: 1244, the run's exit code is
// the table's sign-in code 102, and the sign-in error is on standard error.
TEST_F(S3ScanRun, AMissingSecretEndsTheRunWithTheSignInCode)
{
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), ScanAddress(), S("/NOGUI"), S("/CSV"), InHome(S("r.csv"))});
  EXPECT_EQ(lRun.ExitCode, 102) << lRun.ErrorText().toStdString();
  EXPECT_FALSE(lRun.ErrorText().trimmed().isEmpty());
}

// ---- The upload limit ---------------------------------------------------------------------

// An upload reads the file whole: a file above the limit is refused with a clear error
// before anything is sent.
TEST_F(S3PeerTest, AnUploadAboveTheLimitIsRefusedWithAClearError)
{
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  const QString lBig = lLocal.path() + S("/big.bin");
  {
    QFile lFile(lBig);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(lFile.resize(TFile::cReadAllBytesLimit + 1)); // sparse: no disk space taken
  }
  const Ref<IHierarchicalEnumerator> lTop = EnumeratorFor(Address(fPeer.Port()));
  const Ref<IS3Service> lService =
      Supports<IS3Service>(Supports<IRemoteStorageServiceProvider>(lTop)->GetRemoteStorageService());
  ASSERT_TRUE(lService);
  try {
    lService->Upload(lBig, nullptr, false);
    ADD_FAILURE() << "uploaded";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_FILE_TOO_LARGE));
    EXPECT_TRUE(lError.Message().contains(S("64 MB"))) << lError.Message().toStdString();
    EXPECT_TRUE(lError.Message().contains(lBig)) << lError.Message().toStdString();
  }
  TUploaded lSeen;
  Walk(EnumeratorFor(Address(fPeer.Port())), QString(), lSeen);
  EXPECT_TRUE(lSeen.Sizes.empty());
}

// ---- Items' content, dates and bucket ------------------------------------------------------

// An item's date from the listing below its key: a folder's is the first object's,
// replaced by one on a later day only, and set by its own placeholder when met; a file's
// is its own object's, whatever shares the start of its name.
TEST(S3Rules, TheLastChangeOfAnItemComesFromItsObjectsByDay)
{
  struct TCase
  {
    const char* Name;
    const char* Key;
    std::vector<std::pair<const char*, const char*>> Objects; // key, LastModified
    const char* Expected;                                     // UTC; nullptr: no date
  } const cCases[] = {
      {"LaterDayReplaces",
       "d/",
       {{"d/a", "2021-01-01T12:00:00.000Z"}, {"d/b", "2021-03-01T12:00:00.000Z"}, {"d/c", "2021-02-01T12:00:00.000Z"}},
       "2021-03-01T12:00:00.000Z"},
      {"SameDayKeepsTheFirst",
       "d/",
       {{"d/a", "2021-01-01T12:00:00.000Z"}, {"d/b", "2021-01-01T12:20:00.000Z"}},
       "2021-01-01T12:00:00.000Z"},
      {"OwnPlaceholderSetsItWhenMet",
       "d/",
       {{"d/x", "2021-05-01T12:00:00.000Z"}, {"d/", "2021-01-01T12:00:00.000Z"}},
       "2021-01-01T12:00:00.000Z"},
      {"LaterDayAfterThePlaceholder",
       "d/",
       {{"d/", "2021-01-01T12:00:00.000Z"}, {"d/x", "2021-05-01T12:00:00.000Z"}},
       "2021-05-01T12:00:00.000Z"},
      {"AFileIsItsOwnObject",
       "a.txt",
       {{"a.txt", "2021-01-01T12:00:00.000Z"}, {"a.txt.bak", "2021-06-01T12:00:00.000Z"}},
       "2021-01-01T12:00:00.000Z"},
      {"NoReadableDate", "d/", {{"d/a", "yesterday"}}, nullptr},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QList<TAmazonObjectResult> lObjects;
    for (const auto& [lKey, lModified] : lCase.Objects) {
      TAmazonObjectResult lObject;
      lObject.Name = S(lKey);
      lObject.LastModified = S(lModified);
      lObjects.append(lObject);
    }
    const QDateTime lValue = TS3BaseService::LastChangeOf(lObjects, S(lCase.Key));
    if (!lCase.Expected) {
      EXPECT_FALSE(lValue.isValid());
      continue;
    }
    EXPECT_EQ(lValue.toUTC(), QDateTime::fromString(S(lCase.Expected), Qt::ISODateWithMs).toUTC());
  }
}

// Through the enumerator an object hands out its content, through the service its date
// (its own object's, as the listing gives the enumerator, not that of the object that
// shares the start of its name); folders have no content; the root's volume name is the
// bucket.
TEST_F(S3PeerTest, ItemsHandOutTheirContentAndDateAndTheRootItsBucket)
{
  TQivAmazonStorageService lClient(PeerConnection(fPeer.Port()));
  const std::map<QString, QByteArray> lObjects{
      {S("d/a.txt"), "alpha"}, {S("d/a.txt.bak"), "older"}, {S("top one.txt"), "top content"}};
  for (const auto& [lKey, lContent] : lObjects) {
    TCloudResponseInfo lInfo;
    ASSERT_TRUE(lClient.PutObject(S("b1"), lKey, lContent, &lInfo, QString()));
  }
  const Ref<IHierarchicalEnumerator> lTop = EnumeratorFor(Address(fPeer.Port()));
  ASSERT_TRUE(lTop);
  auto* lService = dynamic_cast<TS3BaseService*>(
      Supports<IS3Service>(Supports<IRemoteStorageServiceProvider>(lTop)->GetRemoteStorageService()).get());
  ASSERT_NE(lService, nullptr);
  const auto lLastChange = [&](const Ref<IHierarchicalEnumerator>& pItem) {
    QVariant lValue;
    bool lCacheable = false;
    lService->GetMetaData(lValue, Supports<IMetaDataFormatter>(pItem), Own(vt_LastChange), lCacheable);
    return lValue.toDateTime();
  };
  const auto lContentOf = [](const Ref<IStream>& pStream) {
    QByteArray lAll;
    char lBuffer[4];
    for (qint64 lRead; (lRead = pStream->Read(lBuffer, sizeof lBuffer)) > 0;)
      lAll.append(lBuffer, lRead);
    return lAll;
  };
  std::map<QString, QByteArray> lSeen;
  const std::function<void(const Ref<IHierarchicalEnumerator>&, const QString&)> lWalk =
      [&](const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix) {
        while (pLevel->Next()) {
          const QString lKey = pPrefix + pLevel->GetObjectName();
          const Ref<IStream> lStream = Supports<IStream>(pLevel);
          if (pLevel->IsFolder()) {
            EXPECT_FALSE(lStream) << lKey.toStdString();
            lWalk(pLevel->GetChildHierarchicalEnumerator(), lKey + u'/');
            continue;
          }
          ASSERT_TRUE(lStream) << lKey.toStdString();
          lSeen[lKey] = lContentOf(lStream);
          const QDateTime lDate = lLastChange(pLevel);
          ASSERT_TRUE(lDate.isValid()) << lKey.toStdString();
          const TQivFileTime lListed = pLevel->GetLastChangeDate();
          EXPECT_EQ(lDate.toMSecsSinceEpoch(),
                    int64_t((lListed.Date - TQivFileTime::UnixEpoch) / TQivFileTime::TicksPerMilliSecond))
              << lKey.toStdString();
        }
        EXPECT_FALSE(Supports<IStream>(pLevel)) << "past the end";
      };
  lWalk(lTop, QString());
  EXPECT_EQ(lSeen, lObjects);

  QString lAddress = Address(fPeer.Port());
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lAddress, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<TS3WaitableRoot> lRoot = Make<TS3WaitableRoot>(TRootArguments{nullptr, lEnumerator, lAddress});
  EXPECT_EQ(lRoot->GetFormattedString(RootVolumeNameColumn), S("b1"));
  lRoot->Dispose();
}

// A key holding a character XML does not allow loses it in the listing; the page, and the
// level, stay readable.
TEST_F(S3PeerTest, AKeyWithACharacterXMLDoesNotAllowLeavesItsPageReadable)
{
  TQivAmazonStorageService lClient(PeerConnection(fPeer.Port()));
  for (const QString& lKey : {S("plain.txt"), QStringLiteral("ctl%1name.txt").arg(QChar(0x01))}) {
    TCloudResponseInfo lInfo;
    ASSERT_TRUE(lClient.PutObject(S("b1"), lKey, QByteArray("1234"), &lInfo, QString()))
        << lInfo.StatusMessage.toStdString();
  }
  TUploaded lSeen;
  Walk(EnumeratorFor(Address(fPeer.Port())), QString(), lSeen);
  const std::map<QString, qint64> lExpected{{S("ctlname.txt"), 4}, {S("plain.txt"), 4}};
  EXPECT_EQ(lSeen.Sizes, lExpected);
}

namespace {

// A scripted S3 store of one bucket "b1": the keys of the peer's data (one a line), each of
// 7 bytes ("content"), listed with the delimiter and prefix a request asks for, as S3 lists
// them. The bucket list, the bucket's region, every listing and each object; no signature
// is checked.
const char* const cHostileS3Script = R"py(
import http.server, socketserver, sys, urllib.parse
from xml.sax.saxutils import escape
keys = sorted(k for k in open(sys.argv[1], encoding="utf-8").read().split("\n") if k)
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def reply(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        path, _, query = self.path.partition("?")
        args = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        if path == "/":
            return self.reply(b"<ListAllMyBucketsResult><Buckets><Bucket><Name>b1</Name>"
                              b"<CreationDate>2024-01-01T00:00:00.000Z</CreationDate></Bucket></Buckets>"
                              b"</ListAllMyBucketsResult>")
        if "location" in args:
            return self.reply(b"<LocationConstraint>us-east-1</LocationConstraint>")
        if path.startswith("/b1/") and "prefix" not in args and "list-type" not in args:
            key = urllib.parse.unquote(path[len("/b1/"):])
            return self.reply(b"content") if key in keys else self.send_error(404)
        prefix, delimiter = args.get("prefix", ""), args.get("delimiter", "")
        objects, prefixes = [], []
        for key in keys:
            if not key.startswith(prefix):
                continue
            rest = key[len(prefix):]
            if delimiter and delimiter in rest:
                common = prefix + rest[:rest.index(delimiter) + 1]
                if common not in prefixes:
                    prefixes.append(common)
            else:
                objects.append(key)
        body = "<ListBucketResult><Name>b1</Name><Prefix>%s</Prefix><IsTruncated>false</IsTruncated>" % escape(prefix)
        for key in objects:
            body += ("<Contents><Key>%s</Key><LastModified>2024-01-01T00:00:00.000Z</LastModified>"
                     "<Size>7</Size></Contents>") % escape(key)
        for common in prefixes:
            body += "<CommonPrefixes><Prefix>%s</Prefix></CommonPrefixes>" % escape(common)
        self.reply((body + "</ListBucketResult>").encode())
)py";

class S3HostileListing : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetMaxThrottleWaitTime(0);
    if (!TScriptedHttpPeer::Available())
      GTEST_SKIP() << "/usr/bin/python3 is missing";
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TSettingsTestBase::TearDown();
  }
  Ref<TGlobalOptions> fSettings;
};

} // namespace

// A key whose name below its folder cannot be a child's is left out and named in that
// folder's error; every other key of the folder is listed.
TEST_F(S3HostileListing, KeysThatAreNoChildOfTheirFolderAreLeftOutAndNamed)
{
  struct TCase
  {
    const char* Key;
    const char* LeftOut; // the key or prefix the error names
  } const cCases[] = {
      {"../../etc/passwd-x", "../"}, {"a/../../up.txt", "a/../"},     {"/abs.txt", "/"}, {"..", ".."}, {".", "."},
      {"a/./in.txt", "a/./"},        {"a//empty-segment.txt", "a//"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Key);
    TScriptedHttpPeer lPeer;
    std::string lWhyNot;
    ASSERT_TRUE(lPeer.Start(cHostileS3Script, QByteArray("kept.txt\na/inner.txt\n") + lCase.Key + '\n', lWhyNot))
        << lWhyNot;
    const QString lAddress = QStringLiteral("s3c://%1:%2@127.0.0.1:%3/b1")
                                 .arg(TS3TestPeer::AccessKey(), TS3TestPeer::SecretKey())
                                 .arg(lPeer.Port());
    QStringList lFiles;
    QStringList lErrors;
    std::thread lWalk([&] { WalkWithErrors(EnumeratorFor(lAddress), QString(), lFiles, lErrors); });
    lWalk.join();
    lFiles.sort();
    EXPECT_EQ(lFiles, (QStringList{S("a/inner.txt"), S("kept.txt")}));
    ASSERT_EQ(lErrors.size(), 1) << lErrors.join(u'\n').toStdString();
    EXPECT_TRUE(lErrors[0].contains(u'"' + S(lCase.LeftOut) + u'"')) << lErrors[0].toStdString();
  }
}

// A run without a window over a folder that leaves keys out ends with a report that counts
// the bucket's other objects, none of the left-out ones.
TEST_F(S3HostileListing, ARunWithoutAWindowReportsTheObjectsOfTheFolderThatLeftKeysOut)
{
  TScriptedHttpPeer lPeer;
  std::string lWhyNot;
  ASSERT_TRUE(lPeer.Start(cHostileS3Script, "kept.txt\na/inner.txt\na/../../up.txt\na/..\n", lWhyNot)) << lWhyNot;
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  QString lEncrypted;
  Make<TCryptProvider>()->Encrypt(TS3TestPeer::SecretKey(), QString::fromLatin1(cDefaultCommandLinePassPhrase),
                                  lEncrypted);
  const QString lCsv = lHome.path() + S("/r.csv");
  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      {S("/SCAN"), QStringLiteral("s3c://%1@127.0.0.1:%2/b1").arg(TS3TestPeer::AccessKey()).arg(lPeer.Port()),
       S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lCsv, S("/USERNAME"), TS3TestPeer::AccessKey(), S("/ENCRYPTEDPASSWORD"),
       lEncrypted},
      KorvalinRun::Options(lHome.path()));
  ASSERT_NE(lRun.ExitCode, -1) << lRun.ErrorText().toStdString();
  const QByteArray lErrors = lRun.ErrorText();
  const QString lScript = S("import csv,sys\n"
                            "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                            "head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
                            "print(dict(zip(rows[head],rows[head+1]))['Files'])\n");
  const TProgramRun lPython = RunProgram(S("/usr/bin/python3"), {S("-c"), lScript, lCsv});
  ASSERT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString() << lErrors.toStdString();
  EXPECT_EQ(lPython.Output.trimmed(), QByteArray("2"));
  // The folder's error names what was left out, and the run does not end with 0.
  EXPECT_TRUE(lErrors.contains("\"a/../\"")) << lErrors.toStdString();
  EXPECT_NE(lRun.ExitCode, 0) << lErrors.toStdString();
}

// A search without a window that copies the bucket's files to a folder writes nothing
// outside that folder (a key leading up, one with a leading "/"), names each key the
// listing left out in its operation log and on standard error, and does not end with 0.
TEST_F(S3HostileListing, ACopyOfTheResultsWritesOnlyIntoItsDestinationAndNamesWhatItLeftOut)
{
  TScriptedHttpPeer lPeer;
  std::string lWhyNot;
  ASSERT_TRUE(
      lPeer.Start(cHostileS3Script, "kept.txt\na/inner.txt\n../../etc/passwd-x\n/abs.txt\na/../../up.txt\n", lWhyNot))
      << lWhyNot;
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  // The destination lies two levels below a folder of its own, so that "../../" would land
  // in that folder.
  const QString lAround = lHome.path() + S("/around");
  const QString lDestination = lAround + S("/one/two");
  ASSERT_TRUE(QDir().mkpath(lDestination));
  const QString lLog = lHome.path() + S("/operation.log");
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:*"), S("/SCAN"),
                        QStringLiteral("s3c://%1@127.0.0.1:%2/b1").arg(TS3TestPeer::AccessKey()).arg(lPeer.Port()),
                        S("/USERNAME"), TS3TestPeer::AccessKey(), S("/PASSWORD"), TS3TestPeer::SecretKey(), S("/COPY"),
                        lDestination, S("/OPERATIONLOG"), lLog},
                       KorvalinRun::Options(lHome.path()));
  ASSERT_NE(lRun.ExitCode, -1) << lRun.ErrorText().toStdString();
  EXPECT_NE(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();

  QStringList lWritten;
  QDirIterator lFiles(lAround, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (lFiles.hasNext())
    lWritten << lFiles.next().mid(lAround.size() + 1);
  lWritten.sort();
  // The copies keep no folder of the bucket (no level is preserved).
  EXPECT_EQ(lWritten, (QStringList{S("one/two/inner.txt"), S("one/two/kept.txt")})) << lRun.ErrorText().toStdString();
  // Nothing arrived anywhere else in the run's home either, under any name of these keys.
  QDirIterator lHomeFiles(lHome.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (lHomeFiles.hasNext()) {
    const QString lName = QFileInfo(lHomeFiles.next()).fileName();
    EXPECT_FALSE(lName.contains(S("passwd-x")) || lName.contains(S("abs.txt")) || lName.contains(S("up.txt")))
        << lHomeFiles.filePath().toStdString();
  }

  QFile lLogFile(lLog);
  ASSERT_TRUE(lLogFile.open(QIODevice::ReadOnly)) << lRun.ErrorText().toStdString();
  const QByteArray lLogText = lLogFile.readAll();
  const QByteArray lErrors = lRun.ErrorText();
  // What each left-out key's error names: the prefix or key below which it could not be a
  // child.
  for (const char* lLeftOut : {"\"../\"", "\"/\"", "\"a/../\""}) {
    SCOPED_TRACE(lLeftOut);
    EXPECT_TRUE(lLogText.contains(lLeftOut)) << lLogText.toStdString();
    EXPECT_TRUE(lErrors.contains(lLeftOut)) << lErrors.toStdString();
  }
}
