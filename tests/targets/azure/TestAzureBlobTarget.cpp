// The Blob service target in this process: its address forms, the date texts of listings,
// the client against azurite (which checks every SharedKey signature), the enumerator's
// levels, paths and columns, the root operations over a scanned container, and the
// answers behind the fault proxy.
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.Crypto.Digests.h"
#include "core/net/Qiv.Net.Retry.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/azure/Qiv.AzureBlob.Root.h"
#include "targets/azure/Qiv.Enumerators.AzureBlob.h"
#include "targets/azure/Qiv.RootOperations.AzureBlob.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "tests/support/ShortNetWaits.h"
#include "tests/targets/azure/AzureBlobTestSupport.h"
#include "tests/targets/remote/ListingWalk.h"
#include "tests/targets/remote/WaitableRoot.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TURL Parsed(const QString& pText)
{
  TURL lUrl;
  EXPECT_TRUE(TURL::TryParse(pText, lUrl)) << pText.toStdString();
  return lUrl;
}

uint32_t CodeOf(const std::function<void()>& pCall)
{
  try {
    pCall();
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
  return 0;
}

// The level pEnumerator lists: name to (folder, size).
QMap<QString, std::pair<bool, qint64>> Level(const Ref<IHierarchicalEnumerator>& pEnumerator)
{
  QMap<QString, std::pair<bool, qint64>> lItems;
  while (pEnumerator->Next())
    lItems.insert(pEnumerator->GetObjectName(), {pEnumerator->IsFolder(), pEnumerator->GetSize()});
  return lItems;
}

} // namespace

TEST(AzureBlobAddresses, WebAddressesBecomeTheInternalForm)
{
  struct TCase
  {
    const char* Web;
    const char* Host;
    const char* Path;
  };
  const TCase cCases[] = {
      {"https://acct.blob.core.windows.net/photos/2020/a.jpg", "photos", "/2020/a.jpg"},
      {"https://acct.blob.core.windows.net/photos", "photos", ""},
      {"https://acct.blob.core.windows.net/photos/", "photos", ""},
      {"https://ACCT.Blob.Core.Windows.Net/photos/x", "photos", "/x"},
  };
  for (const TCase& lCase : cCases) {
    const TURL lInternal = TAzureRemoteStorageService::ConvertToInternalURL(Parsed(S(lCase.Web)));
    EXPECT_EQ(lInternal.Host, S(lCase.Host)) << lCase.Web;
    EXPECT_EQ(lInternal.Path, S(lCase.Path)) << lCase.Web;
    EXPECT_EQ(lInternal.Protocol, S("azureblob")) << lCase.Web;
    EXPECT_EQ(lInternal.Username.toLower(), S("acct")) << lCase.Web;
  }
  EXPECT_EQ(TAzureRemoteStorageService::ExtractSubPath(Parsed(S("azureblob://c/a/b"))), S("a/b/"));
  EXPECT_EQ(TAzureRemoteStorageService::ExtractSubPath(Parsed(S("azureblob://c"))), QString());
  EXPECT_EQ(TAzureRemoteStorageService::GetFullBlobName(S("azureblob://photos/2020/a%20b.jpg"), false),
            S("2020/a b.jpg"));
  EXPECT_EQ(TAzureRemoteStorageService::GetFullBlobName(S("azureblob://photos/2020/a%20b.jpg"), true),
            S("2020/a%20b.jpg"));
  try {
    TAzureRemoteStorageService::GetFullBlobName(S("not an address"), false);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_TRUE(lError.Message().startsWith(S("URL could not be parsed: "))) << lError.Message().toStdString();
  }
}

TEST(AzureBlobAddresses, OnlyContainersOfTheTargetAreItsAddresses)
{
  const struct
  {
    const char* Address;
    bool Valid;
    bool Enumerated;
  } cCases[] = {
      {"azureblob://acct@photos/a/", true, true},
      {"AzureBlob://acct@Photos/", true, true},
      {"https://acct.blob.core.windows.net/photos/a", true, true},
      {"https://acct.blob.core.windows.net/", true, false}, // no container
      {"azureblob://acct@*/", true, false},
      {"https://example.org/photos", false, false},
      {"s3://bucket/a", false, false},
  };
  for (const auto& lCase : cCases) {
    TURL lUrl;
    ASSERT_TRUE(TURL::TryParse(S(lCase.Address), lUrl)) << lCase.Address;
    EXPECT_EQ(TAzureRemoteStorageService::IsValid(lUrl), lCase.Valid) << lCase.Address;
    QString lPath = S(lCase.Address);
    const Ref<IHierarchicalEnumerator> lEnumerator =
        TAzureBlobEnumerator::CreateForPath(lPath, THierarchicalEnumeratorOptions::Empty());
    EXPECT_EQ(bool(lEnumerator), lCase.Enumerated) << lCase.Address;
    if (lEnumerator) {
      EXPECT_FALSE(Supports<TAzureBlobEnumerator>(lEnumerator)->GetEnumeratedPath().contains(u'@')) << lCase.Address;
    }
  }
  // A container named in mixed case is the lower-case container.
  QString lMixed = S("azureblob://acct@Photos/x/");
  EXPECT_EQ(Supports<TAzureBlobEnumerator>(
                TAzureBlobEnumerator::CreateForPath(lMixed, THierarchicalEnumeratorOptions::Empty()))
                ->GetEnumeratedPath(),
            S("azureblob://photos/x/"));
}

TEST(AzureBlobAddresses, LastModifiedTextsAreUtcTimesOrClearErrors)
{
  const TQivFileTime lTime = TAzureBlobEnumerator::ParseLastModified(S("Wed, 09 Jun 2021 10:18:14 GMT"));
  EXPECT_EQ(lTime,
            TQivFileTime::FromUnixTime(QDateTime(QDate(2021, 6, 9), QTime(10, 18, 14), Qt::UTC).toSecsSinceEpoch(), 0));
  try {
    TAzureBlobEnumerator::ParseLastModified(S("Wed, 09 Jun 2021 10:18:14"));
    ADD_FAILURE() << "five parts accepted";
  } catch (const EOSError& lError) {
    EXPECT_TRUE(lError.Message().startsWith(S("The following date time did not match the expected format: ")));
  }
  try {
    TAzureBlobEnumerator::ParseLastModified(S("Wed, 09 Jux 2021 10:18:14 GMT"));
    ADD_FAILURE() << "month accepted";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.Message(), S("Month was not found: Jux"));
  }
}

// Azurite takes a request only with a valid SharedKey signature: every call of the client
// below answers as the service does for a signed request, names with blanks, "%", "#" and
// non-ASCII letters included.
TEST_F(AzureBlobPeerTest, TheSignedClientPutsGetsCopiesAndDeletes)
{
  const QString lName = S("dir one/%#ü file.txt");
  const QByteArray lContent = "the content of one blob";
  MakeContainer(S("client"), {{lName, lContent}});
  const TAzureBlobService lClient(Account());
  TCloudResponseInfo lResponse;

  lClient.GetBlobProperties(S("client"), lName, lResponse);
  EXPECT_EQ(lResponse.StatusCode, 200);
  EXPECT_EQ(lResponse.Header(S("Content-Length")), QString::number(lContent.size()));
  EXPECT_EQ(lClient.GetBlob(S("client"), lName, 1 << 20, lResponse), lContent);

  lClient.CopyBlob(S("client"), S("copy/b.txt"), S("client"), lName, lResponse);
  EXPECT_EQ(lResponse.StatusCode, 202) << lResponse.StatusMessage.toStdString();
  EXPECT_EQ(lClient.GetBlob(S("client"), S("copy/b.txt"), 1 << 20, lResponse), lContent);

  const TAzureBlobListing lTop = lClient.ListBlobs(S("client"), QString(), S("/"), QString(), 10, lResponse);
  EXPECT_EQ(lTop.BlobPrefixes, (QStringList{S("copy/"), S("dir one/")}));

  lClient.DeleteBlob(S("client"), lName, lResponse);
  EXPECT_EQ(lResponse.StatusCode, 202);
  lClient.DeleteBlob(S("client"), lName, lResponse);
  EXPECT_EQ(lResponse.StatusCode, 404);
  EXPECT_EQ(BlobsOf(S("client")).keys(), QStringList{S("copy/b.txt")});

  // The same request with another key is refused.
  QByteArray lOtherKey = QByteArray::fromBase64(TAzuriteTestPeer::Key().toLatin1());
  lOtherKey[0] = char(lOtherKey[0] ^ 1);
  TAzureBlobService(Account(QString::fromLatin1(lOtherKey.toBase64())))
      .ListBlobs(S("client"), QString(), S("/"), QString(), 10, lResponse);
  EXPECT_EQ(lResponse.StatusCode, 403);
}

TEST_F(AzureBlobPeerTest, TheEnumeratorListsLevelsWithTheFoldersNamesImply)
{
  const QMap<QString, QByteArray> lBlobs{
      {S("a/x.txt"), "xxx"}, {S("a/y/z.txt"), "zzzzz"},  {S("d1/d2/f.txt"), "fffffff"},
      {S("top.bin"), "t"},   {S("sp ace/%#.txt"), "pp"},
  };
  MakeContainer(S("levels"), lBlobs);
  const Ref<TAzureBlobEnumerator> lEnumerator =
      Make<TAzureBlobEnumerator>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), S("levels"), QString(),
                                 THierarchicalEnumeratorOptions::Empty());
  using TItem = std::pair<bool, qint64>;
  const QMap<QString, TItem> lExpectedTop{
      {S("a"), {true, 0}}, {S("d1"), {true, 0}}, {S("sp ace"), {true, 0}}, {S("top.bin"), {false, 1}}};
  EXPECT_EQ(Level(lEnumerator), lExpectedTop);
  EXPECT_EQ(lEnumerator->GetEnumeratedPath(), S("azureblob://levels/"));

  lEnumerator->Reset(THierarchicalEnumeratorFlags{});
  QMap<QString, QString> lFullPaths;
  Ref<IHierarchicalEnumerator> lSpace;
  while (lEnumerator->Next()) {
    lFullPaths.insert(lEnumerator->GetObjectName(), lEnumerator->GetFullPath());
    if (lEnumerator->GetObjectName() == S("top.bin")) {
      EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_MD5)),
                QString::fromLatin1(QCryptographicHash::hash("t", QCryptographicHash::Md5).toHex()));
      EXPECT_EQ(lEnumerator->GetFormattedString(RootVolumeNameColumn), S("levels"));
      const qint64 lChanged = QDateTime::fromSecsSinceEpoch(lEnumerator->GetLastChangeDate().ToUnixTime().tv_sec)
                                  .secsTo(QDateTime::currentDateTimeUtc());
      EXPECT_LT(std::abs(lChanged), 3600) << "a date of this hour";
    }
    if (lEnumerator->GetObjectName() == S("sp ace"))
      lSpace = lEnumerator->GetChildHierarchicalEnumerator();
    if (lEnumerator->GetObjectName() == S("top.bin")) {
      EXPECT_FALSE(lEnumerator->GetChildHierarchicalEnumerator());
    }
  }
  EXPECT_EQ(lFullPaths.value(S("a")), S("azureblob://levels/a/"));
  EXPECT_EQ(lFullPaths.value(S("sp ace")), S("azureblob://levels/sp%20ace/"));
  EXPECT_EQ(lFullPaths.value(S("top.bin")), S("azureblob://levels/top.bin"));
  ASSERT_TRUE(lSpace);
  EXPECT_EQ(Level(lSpace), (QMap<QString, TItem>{{S("%#.txt"), {false, 2}}}));

  // A level below: a file and a virtual folder; a folder implied only by a deeper name.
  const Ref<TAzureBlobEnumerator> lA = Make<TAzureBlobEnumerator>(lEnumerator->GetAzureService(), S("levels"), S("a/"),
                                                                  THierarchicalEnumeratorOptions::Empty());
  EXPECT_EQ(Level(lA), (QMap<QString, TItem>{{S("x.txt"), {false, 3}}, {S("y"), {true, 0}}}));
  const Ref<TAzureBlobEnumerator> lD2 = Make<TAzureBlobEnumerator>(
      lEnumerator->GetAzureService(), S("levels"), S("d1/d2/"), THierarchicalEnumeratorOptions::Empty());
  EXPECT_EQ(Level(lD2), (QMap<QString, TItem>{{S("f.txt"), {false, 7}}}));
  // A folder that is not there, and a container that is not there.
  EXPECT_EQ(CodeOf([&] {
              Make<TAzureBlobEnumerator>(lEnumerator->GetAzureService(), S("levels"), S("nothing/"),
                                         THierarchicalEnumeratorOptions::Empty())
                  ->Next();
            }),
            uint32_t(ERROR_PATH_NOT_FOUND));
  try {
    Make<TAzureBlobEnumerator>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), S("nocontainer"), QString(),
                               THierarchicalEnumeratorOptions::Empty())
        ->Next();
    ADD_FAILURE() << "a missing container listed";
  } catch (const EOSError& lError) {
    EXPECT_TRUE(lError.Message().startsWith(
        S("The selected container does not exist or cannot be accessed with the provided credentials: nocontainer")));
  }
}

TEST_F(AzureBlobPeerTest, AWrongKeyIsTheSignInErrorWithTheContainerText)
{
  MakeContainer(S("signin"), {{S("a.txt"), "a"}});
  QByteArray lOtherKey = QByteArray::fromBase64(TAzuriteTestPeer::Key().toLatin1());
  lOtherKey[3] = char(lOtherKey[3] ^ 0x10);
  for (const QString& lKey : {QString::fromLatin1(lOtherKey.toBase64()), S("not base64 at all!")}) {
    const Ref<TAzureBlobEnumerator> lEnumerator = Make<TAzureBlobEnumerator>(
        TAzuriteTestPeer::Account(), lKey, S("signin"), QString(), THierarchicalEnumeratorOptions::Empty());
    try {
      lEnumerator->Next();
      ADD_FAILURE() << "listed with a wrong key";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_NOT_AUTHENTICATED));
      if (lKey.size() == TAzuriteTestPeer::Key().size()) {
        EXPECT_EQ(lError.Message(), TAzureRemoteStorageService::ContainerConnectionText());
      }
      EXPECT_FALSE(lError.Message().contains(lKey));
    }
  }
}

namespace {

using TAzureWaitableRoot = TWaitableRoot<TAzureBlobRoot>;

class AzureBlobOperationsTest : public AzureBlobPeerTest
{
protected:
  void SetUp() override
  {
    static const bool lRegistered = [] {
      RegisterAzureBlobTarget();
      TQivGlobalContainer::Build();
      return true;
    }();
    (void)lRegistered;
    AzureBlobPeerTest::SetUp();
    if (IsSkipped())
      return;
    ASSERT_TRUE(fLocal.isValid());
    MakeContainer(
        S("ops"),
        {{S("keep.txt"), "keep"}, {S("f/one.txt"), "one"}, {S("f/sub/two.txt"), "two!"}, {S("g/three.txt"), "three"}});
    QString lAddress = S("azureblob://devstoreaccount1@ops/");
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        lAddress, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    ASSERT_TRUE(Supports<TAzureBlobEnumerator>(lEnumerator)) << "the factory asks this target first";
    // The key as the login store would give it: on the enumerator's service.
    fService = Supports<TAzureBlobEnumerator>(lEnumerator)->GetAzureService();
    fRoot = Make<TAzureWaitableRoot>(TRootArguments{nullptr, lEnumerator, lAddress});
    EXPECT_NE(fRoot->GetState() & rsLastChangeDatesOnly, 0u);
    fOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(fRoot));
    ASSERT_TRUE(fOperations) << "no root operations for azureblob:";
  }
  void TearDown() override
  {
    fOperations = nullptr;
    if (fRoot)
      fRoot->Dispose();
    fRoot = nullptr;
    AzureBlobPeerTest::TearDown();
  }
  Ref<IHierarchicalObject> Item(const QString& pName) const
  {
    return Ref<IHierarchicalObject>(fRoot->GetElementByPath(S("azureblob://ops/") + pName, true,
                                                            THierarchicalObjectTypes{htFolder, htFile}, nullptr));
  }

  QTemporaryDir fLocal;
  Ref<IAzureStorageService> fService;
  Ref<TAzureWaitableRoot> fRoot;
  Ref<IRootOperations> fOperations;
};

} // namespace

TEST_F(AzureBlobOperationsTest, DeleteRenameCopyUploadAndDownloadChangeTheContainer)
{
  // The scan signs in through the login store: the key is stored for the account.
  TURL lLogin = TAzureRemoteStorageService::GetAzureUrl(S("ops"));
  lLogin.Username = TAzuriteTestPeer::Account();
  lLogin.Password = TAzuriteTestPeer::Key();
  TUserLoginHelper::StoreCredentials(lLogin, false);
  ASSERT_TRUE(fRoot->ScanAndWait());
  ASSERT_TRUE(Item(S("f/sub/two.txt"))) << "the scan found the deep blob";
  EXPECT_TRUE(fOperations->CheckIfValid(Item(S("keep.txt"))));
  EXPECT_TRUE(fOperations->CheckIfValid(Item(S("f"))));

  // Download (a copy to a local folder), then upload (a paste of a local file).
  fOperations->InvokeOperation(Item(S("f/one.txt")), TShellCommand::Create(saCopy, fLocal.path()));
  QFile lDownloaded(fLocal.path() + S("/one.txt"));
  ASSERT_TRUE(lDownloaded.open(QIODevice::ReadOnly));
  EXPECT_EQ(lDownloaded.readAll(), QByteArray("one"));
  fOperations->InvokeOperation(Item(S("g")), TShellCommand::Create(saPaste, lDownloaded.fileName()));
  // A copy on the server, a rename of a blob and of a folder.
  fOperations->InvokeOperation(Item(S("keep.txt")), TShellCommand::Create(saCopy, S("azureblob://ops/g/kept.txt")));
  fOperations->InvokeOperation(Item(S("f")), TShellCommand::Create(saRename, S("renamed")));
  EXPECT_EQ(BlobsOf(S("ops")), (QMap<QString, qint64>{{S("g/kept.txt"), 4},
                                                      {S("g/one.txt"), 3},
                                                      {S("g/three.txt"), 5},
                                                      {S("keep.txt"), 4},
                                                      {S("renamed/one.txt"), 3},
                                                      {S("renamed/sub/two.txt"), 4}}));
  // Deletes: a blob, a folder with all below it; a folder gone already does nothing.
  fOperations->InvokeOperation(Item(S("keep.txt")), TShellCommand(saDeleteNoUndo));
  ASSERT_TRUE(fRoot->ScanAndWait());
  const Ref<IHierarchicalObject> lRenamed = Item(S("renamed"));
  ASSERT_TRUE(lRenamed);
  fOperations->InvokeOperation(lRenamed, TShellCommand(saDeleteNoUndo));
  EXPECT_EQ(BlobsOf(S("ops")).keys(), (QStringList{S("g/kept.txt"), S("g/one.txt"), S("g/three.txt")}));
  EXPECT_FALSE(fOperations->CheckIfValid(lRenamed)) << "the folder is gone";
  // A blob deleted behind the tree's back: its delete is a failure, not a success.
  const Ref<IHierarchicalObject> lStale = Item(S("g/three.txt"));
  TCloudResponseInfo lResponse;
  TAzureBlobService(Account()).DeleteBlob(S("ops"), S("g/three.txt"), lResponse);
  EXPECT_FALSE(fOperations->CheckIfValid(lStale));
  EXPECT_EQ(CodeOf([&] { fOperations->InvokeOperation(lStale, TShellCommand(saDeleteNoUndo)); }),
            uint32_t(ERROR_FILE_NOT_FOUND));
  // No empty folders on the service.
  EXPECT_EQ(
      CodeOf([&] { fOperations->InvokeOperation(Item(S("g")), TShellCommand::Create(saCreateNewFolder, S("n"))); }),
      uint32_t(ERROR_NOT_SUPPORTED));
  // The stream of a small file.
  const Ref<IStream> lStream = fOperations->GetStream(Item(S("g/kept.txt")), TStreamRetrieval::Always);
  ASSERT_TRUE(lStream);
  char lBytes[16] = {};
  EXPECT_EQ(lStream->Read(lBytes, sizeof lBytes), 4);
  EXPECT_EQ(QByteArray(lBytes, 4), QByteArray("keep"));
  // A folder whose blobs went behind the tree's back: its delete does nothing.
  const Ref<IHierarchicalObject> lFolder = Item(S("g"));
  for (const QString& lBlob : BlobsOf(S("ops")).keys())
    TAzureBlobService(Account()).DeleteBlob(S("ops"), lBlob, lResponse);
  EXPECT_NO_THROW(fOperations->InvokeOperation(lFolder, TShellCommand(saDeleteNoUndo)));
}

// Each fault of the proxy in front of azurite ends in a correct listing (the failure was
// repeated or waited out) or in the documented code, within the time the retry and throttle
// rules allow. (A Blob page has no IsTruncated: its empty NextMarker is the last page, so the
// proxy's truncation leaves it as it is.)
TEST_F(AzureBlobPeerTest, FaultsEndInACorrectListingOrTheDocumentedCode)
{
  MakeContainer(S("faults"), {{S("a/1.txt"), "1"}, {S("a/2.txt"), "22"}, {S("b.txt"), "333"}});
  const TShortNetWaits lShortWaits;
  struct TCase
  {
    const char* Name;
    TFaultProxy::TFault Fault;
    int ThrottleMinutes; // MaxThrottleWaitTime
    uint32_t Code;       // 0: the listing is correct
    qint64 BudgetMs;     // an upper bound of the retry and throttle rules' waits
  };
  const TCase cCases[] = {
      {"reset twice", {TFaultProxy::TKind::Reset, 2, S("comp=list"), 1}, 0, 0, 15000},
      {"reset always", {TFaultProxy::TKind::Reset, -1, S("comp=list"), 1}, 0, 12007, 20000},
      {"throttled once, Retry-After 1", {TFaultProxy::TKind::Throttle, 1, S("comp=list"), 1}, 10, 0, 15000},
      {"429 always, beyond the limit", {TFaultProxy::TKind::Throttle, -1, S("comp=list"), 120}, 1, 170, 20000},
      {"503 once", {TFaultProxy::TKind::SlowDown, 1, S("comp=list"), 1}, 10, 0, 15000},
      {"503 always, no waits allowed", {TFaultProxy::TKind::SlowDown, -1, S("comp=list"), 1}, 0, 170, 20000},
      {"stalled body once", {TFaultProxy::TKind::Stall, 1, S("comp=list"), 1}, 0, 0, 40000},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fSettings->SetMaxThrottleWaitTime(lCase.ThrottleMinutes);
    TFaultProxy lProxy;
    std::string lWhyNot;
    ASSERT_TRUE(lProxy.Start(fPeer.Port(), lCase.Fault, lWhyNot)) << lWhyNot;
    const TAzureEndpointScope lThroughProxy(lProxy.Endpoint() + S("/") + TAzuriteTestPeer::Account());
    const Ref<IAzureStorageService> lService =
        Make<TAzureRemoteStorageService>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), S("faults"));
    QMap<QString, std::pair<bool, qint64>> lListed;
    uint32_t lCode = 0;
    QElapsedTimer lTimer;
    lTimer.start();
    // On a worker thread, as scans run (the main thread never waits out a throttled answer).
    std::thread lWorker([&] {
      lCode = CodeOf([&] {
        // A listing under the Blob form of the retry rule, as the folder operations run it.
        TCloudRetry::Run(TCloudRetry::BlobForm(), [&] {
          lListed = Level(
              Make<TAzureBlobEnumerator>(lService, S("faults"), QString(), THierarchicalEnumeratorOptions::Empty()));
        });
      });
    });
    lWorker.join();
    EXPECT_EQ(lCode, lCase.Code);
    if (lCase.Code == 0) {
      EXPECT_EQ(lListed, (QMap<QString, std::pair<bool, qint64>>{{S("a"), {true, 0}}, {S("b.txt"), {false, 3}}}));
    }
    EXPECT_GE(lProxy.Counts().Faulted, 1);
    EXPECT_LT(lTimer.elapsed(), lCase.BudgetMs);
  }
}

// A throttled listing waiting out an hour's Retry-After without a limit (each wait at most
// the throttle wait's two minutes) ends at once when the service is cancelled (as the root
// does when its scan stops), with 995.
TEST_F(AzureBlobPeerTest, ACancelDuringALongRetryAfterEndsTheWaitAtOnce)
{
  MakeContainer(S("waits"), {{S("a.txt"), "1"}});
  fSettings->SetMaxThrottleWaitTime(-1);
  TFaultProxy lProxy;
  std::string lWhyNot;
  ASSERT_TRUE(lProxy.Start(fPeer.Port(), {TFaultProxy::TKind::Throttle, -1, S("comp=list"), 3600}, lWhyNot)) << lWhyNot;
  const TAzureEndpointScope lThroughProxy(lProxy.Endpoint() + S("/") + TAzuriteTestPeer::Account());
  const Ref<TAzureRemoteStorageService> lService =
      Make<TAzureRemoteStorageService>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), S("waits"));
  std::mutex lLock;
  std::condition_variable lEvent;
  bool lBegun = false;
  lService->SetWaitStarted([&] {
    std::lock_guard lGuard(lLock);
    lBegun = true;
    lEvent.notify_all();
  });
  uint32_t lCode = 0;
  std::thread lWorker([&] {
    lCode = CodeOf([&] {
      (void)Level(Make<TAzureBlobEnumerator>(Ref<IAzureStorageService>(lService), S("waits"), QString(),
                                             THierarchicalEnumeratorOptions::Empty()));
    });
  });
  bool lWaiting = false;
  {
    std::unique_lock lGuard(lLock);
    // A guard against a hang, not a timing.
    lWaiting = lEvent.wait_for(lGuard, std::chrono::minutes(1), [&] { return lBegun; });
  }
  lService->Cancel();
  lWorker.join();
  ASSERT_TRUE(lWaiting) << "the throttled listing did not wait";
  EXPECT_EQ(lCode, uint32_t(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(lProxy.Counts().Faulted, 1) << "the throttled request was not sent again";
}

// A container behind more than one page of containers, and a level of more than one page
// of blobs: the pages are joined, nothing is listed twice.
TEST_F(AzureBlobPeerTest, ListingsOfSeveralPagesAreJoined)
{
  const TAzureBlobService lClient(Account());
  TCloudResponseInfo lResponse;
  constexpr int cContainers = TAzureBlobEnumerator::cContainersPerPage + 20;
  for (int i = 0; i < cContainers; ++i) {
    lClient.CreateContainer(QStringLiteral("page%1").arg(i, 3, 10, QLatin1Char('0')), lResponse);
    ASSERT_EQ(lResponse.StatusCode, 201);
  }
  const QString lLast = QStringLiteral("page%1").arg(cContainers - 1, 3, 10, QLatin1Char('0'));
  constexpr int cBlobs = TAzureBlobService::cMaxResultsPerPage + 3;
  std::atomic<int> lFailed{0};
  std::vector<std::thread> lUploaders;
  for (int lPart = 0; lPart < 8; ++lPart)
    lUploaders.emplace_back([&, lPart] {
      const TAzureBlobService lOwn(Account());
      for (int i = lPart; i < cBlobs; i += 8) {
        TCloudResponseInfo lPut;
        lOwn.PutBlockBlob(lLast, QStringLiteral("b%1").arg(i), QByteArray(i % 3, 'x'), lPut);
        lFailed += lPut.StatusCode == 201 ? 0 : 1;
      }
    });
  for (std::thread& lUploader : lUploaders)
    lUploader.join();
  ASSERT_EQ(lFailed.load(), 0);
  const QMap<QString, std::pair<bool, qint64>> lLevel = Level(Make<TAzureBlobEnumerator>(
      TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), lLast, QString(), THierarchicalEnumeratorOptions::Empty()));
  EXPECT_EQ(lLevel.size(), cBlobs);
  qint64 lTotal = 0;
  for (const auto& lItem : lLevel)
    lTotal += lItem.second;
  qint64 lExpected = 0;
  for (int i = 0; i < cBlobs; ++i)
    lExpected += i % 3;
  EXPECT_EQ(lTotal, lExpected);
}

// https by default: an endpoint in plain http to another machine, or one that carries a
// login, is refused before anything is sent (no request leaves this machine).
TEST(AzureBlobAddresses, EndpointsThatAreNotSafeAreRefusedBeforeAnyRequest)
{
  const struct
  {
    const char* Endpoint;
    uint32_t Code;
  } cCases[] = {
      {"http://192.0.2.10/acct", 13},
      {"http://user:secret@127.0.0.1:1/acct", 87},
      {"ftp://127.0.0.1/acct", 87},
  };
  for (const auto& lCase : cCases) {
    const TAzureEndpointScope lEndpoint(S(lCase.Endpoint));
    TAzureConnectionInfo lConnection;
    lConnection.AccountName = S("acct");
    lConnection.AccountKey = TAzuriteTestPeer::Key();
    TCloudResponseInfo lResponse;
    try {
      TAzureBlobService(lConnection).ListContainers(QString(), QString(), 1, false, lResponse);
      ADD_FAILURE() << lCase.Endpoint << " was used";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, lCase.Code) << lCase.Endpoint << " " << lError.Message().toStdString();
      EXPECT_FALSE(lError.Message().contains(S("secret"))) << lCase.Endpoint;
      if (const auto* lHttp = dynamic_cast<const EHTTPError*>(&lError)) {
        EXPECT_EQ(lHttp->Failure, THTTPFailure::Refused) << lCase.Endpoint;
      }
    }
  }
  // The default: the account's public address, in https.
  TAzureConnectionInfo lDefault;
  lDefault.AccountName = S("acct");
  EXPECT_EQ(lDefault.BlobEndpoint(), S("https://acct.blob.core.windows.net"));
}

// Plain http to a host other than this machine's loopback names ("0.0.0.0" reaches the peer)
// is refused before anything is sent, unless the AzureBlobAllowPlainHttp setting allows it.
TEST_F(AzureBlobPeerTest, PlainHttpBeyondThisMachineOnlyWithTheSetting)
{
  const TAzureEndpointScope lPlain(QStringLiteral("http://0.0.0.0:%1/").arg(fPeer.Port()) +
                                   TAzuriteTestPeer::Account());
  for (const bool lAllowed : {false, true}) {
    SCOPED_TRACE(lAllowed ? "allowed" : "not allowed");
    auto lSettings = std::make_shared<TNetSettings>(*TNetSettings::Current());
    lSettings->AzureBlobAllowPlainHttp = lAllowed;
    TNetSettings::SetCurrent(lSettings);
    TCloudResponseInfo lResponse;
    uint32_t lCode = 0;
    try {
      TAzureBlobService(Account()).ListContainers(QString(), QString(), 1, false, lResponse);
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
      EXPECT_TRUE(lError.Message().contains(S("plain http"))) << lError.Message().toStdString();
    }
    EXPECT_EQ(lCode, lAllowed ? 0u : uint32_t(ERROR_INVALID_DATA));
    EXPECT_EQ(lResponse.StatusCode, lAllowed ? 200 : 0);
  }
}

// The picker's check for Google Drive addresses.
TEST(AzureBlobAddresses, GoogleDriveAddressesAreTheProtocolOrTheWebHost)
{
  const struct
  {
    const char* Address;
    bool Expected;
  } cCases[] = {
      {"gdrive://anything", true},
      {"GDRIVE://x/y", true},
      {"https://drive.google.com/x", true},
      {"HTTP://Drive.Google.Com", true},
      {"https://docs.google.com/x", false},
      {"ftp://drive.google.com/x", false},
      {"azureblob://drive.google.com/x", false},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TAzureRemoteStorageService::IsGoogleDriveURL(Parsed(S(lCase.Address))), lCase.Expected) << lCase.Address;
}

// Through the enumerator a blob hands out its content; a folder, and the level before
// its first item or past its end, have none.
TEST_F(AzureBlobPeerTest, TheEnumeratorHandsOutTheCurrentBlobsContent)
{
  MakeContainer(S("content"), {{S("a/x.txt"), "xxx"}, {S("a/y/z.txt"), "zz"}, {S("top.bin"), "top content"}});
  const Ref<TAzureBlobEnumerator> lTop =
      Make<TAzureBlobEnumerator>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), S("content"), QString(),
                                 THierarchicalEnumeratorOptions::Empty());
  EXPECT_FALSE(Supports<IStream>(lTop)) << "before the first item";
  QMap<QString, QByteArray> lContents;
  int lFolders = 0;
  const std::function<void(const Ref<IHierarchicalEnumerator>&, const QString&)> lWalk =
      [&](const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix) {
        while (pLevel->Next()) {
          const Ref<IStream> lStream = Supports<IStream>(pLevel);
          if (pLevel->IsFolder()) {
            EXPECT_FALSE(lStream);
            ++lFolders;
            lWalk(pLevel->GetChildHierarchicalEnumerator(), pPrefix + pLevel->GetObjectName() + u'/');
            continue;
          }
          ASSERT_TRUE(lStream) << pLevel->GetObjectName().toStdString();
          QByteArray lAll(int(lStream->Size()), '\0');
          EXPECT_EQ(lStream->Read(lAll.data(), lAll.size()), lAll.size());
          lContents.insert(pPrefix + pLevel->GetObjectName(), lAll);
        }
        EXPECT_FALSE(Supports<IStream>(pLevel)) << "past the end";
      };
  lWalk(lTop, QString());
  EXPECT_EQ(lContents,
            (QMap<QString, QByteArray>{{S("a/x.txt"), "xxx"}, {S("a/y/z.txt"), "zz"}, {S("top.bin"), "top content"}}));
  EXPECT_EQ(lFolders, 2);
}

// A paste into a folder with one name copies the folder beside it on the server (inside
// the container's top for the top); a folder address on the clipboard is copied with all
// below it into the folder pasted into, a blob address as a blob.
TEST_F(AzureBlobOperationsTest, PasteCopiesFoldersOnTheServer)
{
  TURL lLogin = TAzureRemoteStorageService::GetAzureUrl(S("ops"));
  lLogin.Username = TAzuriteTestPeer::Account();
  lLogin.Password = TAzuriteTestPeer::Key();
  TUserLoginHelper::StoreCredentials(lLogin, false);
  ASSERT_TRUE(fRoot->ScanAndWait());
  fOperations->InvokeOperation(Ref<IHierarchicalObject>(fRoot->GetRootFolder()),
                               TShellCommand::Create(saPaste, S("all")));
  fOperations->InvokeOperation(Item(S("f")), TShellCommand::Create(saPaste, S("f copy")));
  SetRemoteClipboardSource([] {
    TRemoteClipboardContent lContent;
    lContent.Text = S("azureblob://ops/g/\r\nazureblob://ops/keep.txt");
    return lContent;
  });
  fOperations->InvokeOperation(Item(S("f/sub")), TShellCommand(saPaste));
  // A folder is not pasted into itself or below itself.
  SetRemoteClipboardSource([] {
    TRemoteClipboardContent lContent;
    lContent.Text = S("azureblob://ops/f/");
    return lContent;
  });
  EXPECT_EQ(CodeOf([&] { fOperations->InvokeOperation(Item(S("f/sub")), TShellCommand(saPaste)); }),
            uint32_t(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CodeOf([&] { fOperations->InvokeOperation(Item(S("f")), TShellCommand(saPaste)); }),
            uint32_t(ERROR_INVALID_PARAMETER));
  SetRemoteClipboardSource(nullptr);
  EXPECT_EQ(BlobsOf(S("ops")), (QMap<QString, qint64>{{S("all/f/one.txt"), 3},
                                                      {S("all/f/sub/two.txt"), 4},
                                                      {S("all/g/three.txt"), 5},
                                                      {S("all/keep.txt"), 4},
                                                      {S("f copy/one.txt"), 3},
                                                      {S("f copy/sub/two.txt"), 4},
                                                      {S("f/one.txt"), 3},
                                                      {S("f/sub/g/three.txt"), 5},
                                                      {S("f/sub/keep.txt"), 4},
                                                      {S("f/sub/two.txt"), 4},
                                                      {S("g/three.txt"), 5},
                                                      {S("keep.txt"), 4}}));
}

// A blob whose name puts a "." or ".." segment below its folder is left out and named in
// that folder's error; every other blob is listed where its name puts it.
TEST_F(AzureBlobPeerTest, BlobsThatAreNoChildOfTheirFolderAreLeftOutAndNamed)
{
  struct TCase
  {
    const char* Blob;
    const char* LeftOut; // the name the error gives
  } const cCases[] = {
      {"..", ".."}, {".", "."}, {"../../etc/passwd-x", "../"}, {"a/../../up.txt", "a/../"}, {"a/./in.txt", "a/./"},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Blob);
    const QString lContainer = QStringLiteral("hostile%1").arg(++lNumber);
    MakeContainer(lContainer, {{S("kept.txt"), "1"}, {S("a/inner.txt"), "22"}, {S(lCase.Blob), "333"}});
    QStringList lFiles;
    QStringList lErrors;
    WalkWithErrors(Make<TAzureBlobEnumerator>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), lContainer,
                                              QString(), THierarchicalEnumeratorOptions::Empty()),
                   QString(), lFiles, lErrors);
    lFiles.sort();
    EXPECT_EQ(lFiles, (QStringList{S("a/inner.txt"), S("kept.txt")}));
    ASSERT_EQ(lErrors.size(), 1) << lErrors.join(u'\n').toStdString();
    EXPECT_TRUE(lErrors[0].contains(u'"' + S(lCase.LeftOut) + u'"')) << lErrors[0].toStdString();
  }
}

// Blobs whose names hold an empty segment beside blobs of the same last segment: each is a
// file of the folder its other segments give, its address is its name as stored, and what
// is read through it is its own content, never its neighbour's.
TEST_F(AzureBlobPeerTest, BlobsNamedWithEmptySegmentsKeepTheirOwnAddresses)
{
  MakeContainer(S("neighbours"),
                {{S("/x.txt"), "slash"}, {S("x.txt"), "plain"}, {S("dbl//s.txt"), "double"}, {S("dbl/s.txt"), "one"}});
  QMap<QString, QByteArray> lContents;
  QStringList lFolders;
  const std::function<void(const Ref<IHierarchicalEnumerator>&)> lWalk =
      [&](const Ref<IHierarchicalEnumerator>& pLevel) {
        while (pLevel->Next()) {
          if (pLevel->IsFolder()) {
            lFolders << pLevel->GetObjectName();
            lWalk(pLevel->GetChildHierarchicalEnumerator());
            continue;
          }
          const Ref<IStream> lStream = Supports<IStream>(pLevel);
          ASSERT_TRUE(lStream) << pLevel->GetFullPath().toStdString();
          QByteArray lAll(int(lStream->Size()), '\0');
          EXPECT_EQ(lStream->Read(lAll.data(), lAll.size()), lAll.size());
          lContents.insert(pLevel->GetObjectName() + u' ' + pLevel->GetFullPath(), lAll);
        }
      };
  lWalk(Make<TAzureBlobEnumerator>(TAzuriteTestPeer::Account(), TAzuriteTestPeer::Key(), S("neighbours"), QString(),
                                   THierarchicalEnumeratorOptions::Empty()));
  EXPECT_EQ(lFolders, QStringList{S("dbl")});
  EXPECT_EQ(lContents, (QMap<QString, QByteArray>{{S("s.txt azureblob://neighbours/dbl//s.txt"), "double"},
                                                  {S("s.txt azureblob://neighbours/dbl/s.txt"), "one"},
                                                  {S("x.txt azureblob://neighbours//x.txt"), "slash"},
                                                  {S("x.txt azureblob://neighbours/x.txt"), "plain"}}));
}
