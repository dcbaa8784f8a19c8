// The WebDAV target in this process against Debian's apache2 (TWebDavTestPeer, http and
// https with Basic sign-in): which addresses the enumerator takes, the listing of a tree
// with awkward names compared with the files the server serves, the failures (no server,
// a wrong password, a certificate not trusted) and the storage service's operations.
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "enumerators/Qiv.Enumerators.WebDav.h"
#include "platform/Platform.Errors.h"
#include "scanning/Korvalin.Root.h"
#include "settings/Korvalin.Options.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "targets/remote/Qiv.RemoteStorage.WebDav.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/CloudTestPeers.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/remote/WaitableRoot.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

struct TItem
{
  qint64 Size = 0;
  bool Folder = false;
  qint64 Modified = 0; // seconds since 1970

  friend bool operator==(const TItem&, const TItem&) = default;
};
using TItems = QMap<QString, TItem>;

std::ostream& operator<<(std::ostream& pStream, const TItems& pItems)
{
  for (auto lIt = pItems.cbegin(); lIt != pItems.cend(); ++lIt)
    pStream << lIt.key().toStdString() << " " << lIt->Size << (lIt->Folder ? "/" : "") << " " << lIt->Modified << "\n";
  return pStream;
}

qint64 SecondsOf(const TQivFileTime& pTime)
{
  return pTime.ToUnixTime().tv_sec;
}

// What the enumerators list below pEnumerator, by path relative to the root.
void Walk(const Ref<IHierarchicalEnumerator>& pEnumerator, const QString& pPrefix, TItems& pItems)
{
  while (pEnumerator->Next()) {
    const QString lName = pPrefix + pEnumerator->GetObjectName();
    const bool lFolder = pEnumerator->IsFolder();
    EXPECT_EQ((pEnumerator->GetAttributes() & 0x10) != 0, lFolder) << lName.toStdString();
    pItems.insert(lName, {lFolder ? 0 : pEnumerator->GetSize(), lFolder,
                          lFolder ? 0 : SecondsOf(pEnumerator->GetLastChangeDate())});
    if (lFolder)
      Walk(pEnumerator->GetChildHierarchicalEnumerator(), lName + QLatin1Char('/'), pItems);
  }
}

TItems WalkLocal(const QString& pRoot)
{
  TItems lItems;
  QDirIterator lIt(pRoot, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (lIt.hasNext()) {
    const QFileInfo lInfo(lIt.next());
    const bool lFolder = lInfo.isDir();
    lItems.insert(QDir(pRoot).relativeFilePath(lInfo.filePath()),
                  {lFolder ? 0 : lInfo.size(), lFolder, lFolder ? 0 : lInfo.lastModified().toSecsSinceEpoch()});
  }
  return lItems;
}

bool WriteFile(const QString& pPath, const QByteArray& pContent, qint64 pModified = 0)
{
  QFile lFile(pPath);
  if (!lFile.open(QIODevice::WriteOnly) || lFile.write(pContent) != pContent.size())
    return false;
  lFile.close();
  if (pModified != 0 && !lFile.open(QIODevice::ReadWrite))
    return false;
  return pModified == 0 || lFile.setFileTime(QDateTime::fromSecsSinceEpoch(pModified, QTimeZone::utc()),
                                             QFileDevice::FileModificationTime);
}

Ref<IHierarchicalEnumerator> EnumeratorForText(QString pPath)
{
  return TWebDavEnumerator::CreateForPath(pPath, THierarchicalEnumeratorOptions());
}

class WebDavTarget : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    // The settings object whose logins a sign-in reads and refreshes.
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    ASSERT_FIXTURE(StartPeer(fPeer));
    const QString lDav = fPeer.DavFolder();
    ASSERT_TRUE(QDir(lDav).mkpath(QStringLiteral("sub dir #1/deep/€")));
    ASSERT_TRUE(QDir(lDav).mkpath(QStringLiteral("empty")));
    ASSERT_TRUE(WriteFile(lDav + QStringLiteral("/a b.txt"), QByteArray(100, 'a'), 1500000000));
    ASSERT_TRUE(WriteFile(lDav + QStringLiteral("/ünï €.bin"), QByteArray(2000, 'u'), 1600000000));
    ASSERT_TRUE(WriteFile(lDav + QStringLiteral("/50% off.txt"), QByteArray(7, 'p'), 1400000000));
    ASSERT_TRUE(WriteFile(lDav + QStringLiteral("/#hash#.dat"), QByteArray(), 1300000000));
    ASSERT_TRUE(WriteFile(lDav + QStringLiteral("/sub dir #1/x%41y"), QByteArray(33, 'x'), 1550000000));
    ASSERT_TRUE(WriteFile(lDav + QStringLiteral("/sub dir #1/deep/€/f"), QByteArray(5, 'f'), 1450000000));
    const TGeneratedTree lBuilt = BuildGeneratedTree(
        lDav + QStringLiteral("/generated"), {QStringLiteral("--files"), QStringLiteral("60"), QStringLiteral("--dirs"),
                                              QStringLiteral("6"), QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_FIXTURE(lBuilt.Outcome());
    ASSERT_TRUE(fPeer.GiveToServer(lDav));
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TNetSettings::SetCurrent(nullptr);
    TSettingsTestBase::TearDown();
  }

  void TrustPeer() const
  {
    auto lSettings = std::make_shared<TNetSettings>();
    lSettings->CAFile = fPeer.CertificateFile();
    TNetSettings::SetCurrent(lSettings);
  }
  // pUrl ("http://127.0.0.1:P/dav/") with the login pUser:pPassword.
  static QString WithLogin(const QString& pUrl, const QString& pUser, const QString& pPassword)
  {
    TURL lUrl = TURL::Create(pUrl);
    lUrl.Username = pUser;
    lUrl.Password = pPassword;
    return lUrl.AsUrl();
  }
  QString Login(const QString& pUrl) const
  {
    return WithLogin(pUrl, TWebDavTestPeer::User(), TWebDavTestPeer::Password());
  }
  static Ref<IHierarchicalEnumerator> EnumeratorFor(QString pAddress)
  {
    return TWebDavEnumerator::CreateForPath(pAddress, THierarchicalEnumeratorOptions());
  }
  // The error the first Next of the folder raises; code 0 when it lists.
  static EOSError ListingError(const QString& pAddress)
  {
    const Ref<IHierarchicalEnumerator> lEnumerator = EnumeratorFor(pAddress);
    EXPECT_TRUE(lEnumerator);
    try {
      if (lEnumerator)
        lEnumerator->Next();
    } catch (const EOSError& lError) {
      return lError;
    }
    return EOSError(QString(), 0);
  }

  TWebDavTestPeer fPeer;
  Ref<TGlobalOptions> fSettings;
};

using TWebDavWaitableRoot = TWaitableRoot<TCustomUnixRoot>;

// A scanned root of the peer's folder with the operations the container gives "webdav:".
class WebDavRootOperations : public WebDavTarget
{
protected:
  void SetUp() override
  {
    WebDavTarget::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    static const bool lRegistered = [] {
      RegisterWebDavTarget();
      TQivGlobalContainer::Build();
      return true;
    }();
    (void)lRegistered;
    fSettings->SetHTTPCAFile(fPeer.CertificateFile());
    const QString lAddress = Login(fPeer.HttpsUrl());
    const Ref<IHierarchicalEnumerator> lEnumerator =
        THierarchicalEnumeratorFactory::CreateForPath(lAddress, THierarchicalEnumeratorOptions());
    ASSERT_TRUE(dynamic_cast<TWebDavEnumerator*>(lEnumerator.get()));
    fRoot = Make<TWebDavWaitableRoot>(TRootArguments{nullptr, lEnumerator, lAddress});
    ASSERT_TRUE(fRoot->ScanAndWait());
    fOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(fRoot));
    ASSERT_TRUE(dynamic_cast<TWebDavRootOperations*>(fOperations.get())) << "no WebDAV operations for webdav:";
  }
  void TearDown() override
  {
    fOperations = nullptr;
    if (fRoot)
      fRoot->Dispose();
    fRoot = nullptr;
    WebDavTarget::TearDown();
  }
  Ref<IHierarchicalObject> Item(const QString& pRelativePath) const
  {
    return Ref<IHierarchicalObject>(fRoot->GetElementByPath(fPeer.HttpsUrl() + TURL::EncodePath(pRelativePath).mid(1),
                                                            true, THierarchicalObjectTypes{htFolder, htFile}, nullptr));
  }

  Ref<TWebDavWaitableRoot> fRoot;
  Ref<IRootOperations> fOperations;
};

} // namespace

TEST(WebDavAddresses, TheEnumeratorTakesWebDavAddressesOnly)
{
  struct TCase
  {
    const char* Path;
    const char* Expected; // the folder's address, or "" when the class declines
  };
  const TCase cCases[] = {
      {"https://dav.example.org/a b/", "https://dav.example.org/a%20b/"},
      {"http://127.0.0.1:8080/dav", "http://127.0.0.1:8080/dav/"},
      {"webdav:https://dav.example.org:8443/x/", "https://dav.example.org:8443/x/"},
      {"HTTPS://Dav.Example.org/", "https://Dav.Example.org/"},
      {"\\\\dav.example.org@SSL@8443\\DavWWWRoot\\team\\docs", "https://dav.example.org:8443/team/docs/"},
      {"webdav:\\\\host@8080\\share", "http://host:8080/share/"},
      {"\\\\host\\DavWWWRoot", "http://host/"},
      // Targets of their own, a web page's query, and what is no WebDAV address at all.
      {"https://contoso.sharepoint.com/sites/x/", ""},
      {"https://account.blob.core.windows.net/container/", ""},
      {"https://host/page.aspx?id=1", ""},
      {"webdav:/home/user", ""},
      {"\\\\server\\share\\dir", ""},
      {"/home/user/dav", ""},
      {"ssh://host/dir", ""},
      {"webdav:\\\\host@99999\\x", ""},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    const Ref<IHierarchicalEnumerator> lEnumerator = EnumeratorForText(QString::fromUtf8(lCase.Path));
    if (*lCase.Expected == '\0') {
      EXPECT_FALSE(lEnumerator);
      continue;
    }
    ASSERT_TRUE(lEnumerator);
    EXPECT_EQ(dynamic_cast<TWebDavEnumerator*>(lEnumerator.get())->GetEnumeratedPath(),
              QString::fromUtf8(lCase.Expected));
    EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_ProtocolPrefix)), QStringLiteral("webdav:"));
    // No owners or permissions on the target.
    EXPECT_TRUE(dynamic_cast<TWebDavEnumerator*>(lEnumerator.get())->GetCapabilities().Contains(ecNoSecurityInfo));
  }
}

// The SharePoint online host suffix is a setting: web addresses on it are no WebDAV folders,
// and the program names them "sharepoint:" targets.
TEST(WebDavAddresses, TheSharePointHostSuffixIsTheSettings)
{
  auto lSettings = std::make_shared<TNetSettings>();
  lSettings->SharePointOnlineHostSuffix = QStringLiteral(".sp.example.org");
  TNetSettings::SetCurrent(lSettings);
  struct TCase
  {
    const char* Path;
    bool WebDav;
    const char* Prefix; // of TBaseHierarchicalEnumerator::GetPrefixFromUrl
  };
  const TCase cCases[] = {
      {"https://team.sp.example.org/sites/x/", false, "sharepoint:"},
      {"https://contoso.sharepoint.com/sites/x/", true, "webdav:"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    EXPECT_EQ(bool(EnumeratorForText(QString::fromUtf8(lCase.Path))), lCase.WebDav);
    EXPECT_EQ(TBaseHierarchicalEnumerator::GetPrefixFromUrl(TURL::Create(QString::fromUtf8(lCase.Path))),
              QString::fromUtf8(lCase.Prefix));
  }
  TNetSettings::SetCurrent(nullptr);
  EXPECT_FALSE(EnumeratorForText(QStringLiteral("https://contoso.sharepoint.com/sites/x/")));
}

// The tree below the served folder, over http and over https with the CA file: every name
// as the server holds it, sizes and modification times of the files.
TEST_F(WebDavTarget, ListsTheTreeWithNamesSizesAndDates)
{
  const TItems lExpected = WalkLocal(fPeer.DavFolder());
  ASSERT_EQ(lExpected.size(), 10 + 60 + 6) << lExpected; // the generated tree: its folder and 5 below it
  TrustPeer();
  for (const QString& lUrl : {fPeer.HttpUrl(), fPeer.HttpsUrl()}) {
    SCOPED_TRACE(lUrl.toStdString());
    const Ref<IHierarchicalEnumerator> lRoot = EnumeratorFor(Login(lUrl));
    ASSERT_TRUE(lRoot);
    // The login stays inside: the addresses shown have none.
    EXPECT_EQ(dynamic_cast<TWebDavEnumerator*>(lRoot.get())->GetEnumeratedPath(), lUrl);
    TItems lListed;
    Walk(lRoot, QString(), lListed);
    EXPECT_EQ(lListed, lExpected) << "listed:\n" << lListed << "expected:\n" << lExpected;
    // A name's address reads back as exactly the name.
    lRoot->Reset({});
    while (lRoot->Next()) {
      if (lRoot->GetObjectName() == QStringLiteral("50% off.txt")) {
        EXPECT_EQ(lRoot->GetFullPath(), lUrl + QStringLiteral("50%25%20off.txt"));
      }
    }
  }
}

TEST_F(WebDavTarget, FailuresNameTheAddressAndNeverThePassword)
{
  const QString lWrong = QStringLiteral("not-the-Pass 9");
  struct TCase
  {
    const char* Label;
    QString Address;
    bool Trusted;
    uint32_t Code;
  };
  const QString lNoServer = QStringLiteral("http://127.0.0.1:%1/dav/").arg(FreeLoopbackPort());
  const TCase cCases[] = {
      {"wrong password", WithLogin(fPeer.HttpUrl(), TWebDavTestPeer::User(), lWrong), false, 1244},
      {"no login", fPeer.HttpUrl(), false, 1244},
      {"certificate not trusted", WithLogin(fPeer.HttpsUrl(), TWebDavTestPeer::User(), lWrong), false, 12007},
      {"missing folder", Login(fPeer.HttpUrl() + QStringLiteral("none/")), false, ERROR_FILE_NOT_FOUND},
      {"no server", WithLogin(lNoServer, TWebDavTestPeer::User(), lWrong), false, 12007},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const EOSError lError = ListingError(lCase.Address);
    EXPECT_EQ(lError.ErrorCode, lCase.Code) << lError.Message().toStdString();
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("127.0.0.1"))) << lError.Message().toStdString();
    EXPECT_FALSE(lError.Message().contains(lWrong)) << lError.Message().toStdString();
    EXPECT_FALSE(lError.Message().contains(TWebDavTestPeer::Password())) << lError.Message().toStdString();
  }
}

// Upload, download, copy, new folders and deletes through the storage service; what the
// server's folder holds afterwards is looked at directly.
TEST_F(WebDavTarget, TheServiceUploadsDownloadsCopiesMakesFoldersAndDeletes)
{
  // The CA file the requests trust, given as the setting.
  fSettings->SetHTTPCAFile(fPeer.CertificateFile());
  const QString lBase = fPeer.HttpsUrl();
  const Ref<TWebDavStorageService> lService = Make<TWebDavStorageService>(QVariantList{QVariant(Login(lBase))});
  const QString lDav = fPeer.DavFolder();
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());

  // Find an item of the root folder by name (the enumerator stands on it).
  const auto lItem = [&](const QString& pFolderAddress, const QString& pName) -> Ref<IHierarchicalEnumerator> {
    const Ref<IHierarchicalEnumerator> lEnumerator = EnumeratorFor(Login(pFolderAddress));
    while (lEnumerator->Next())
      if (lEnumerator->GetObjectName() == pName)
        return lEnumerator;
    return nullptr;
  };

  // Upload under the local name; an existing name is never replaced.
  const QString lUpload = lLocal.filePath(QStringLiteral("up #1 €.txt"));
  ASSERT_TRUE(WriteFile(lUpload, QByteArray("uploaded content")));
  const Ref<IHierarchicalEnumerator> lSub = lItem(lBase, QStringLiteral("sub dir #1"));
  ASSERT_TRUE(lSub);
  lService->Upload(lUpload, lSub, true);
  QFile lUploaded(lDav + QStringLiteral("/sub dir #1/up #1 €.txt"));
  ASSERT_TRUE(lUploaded.open(QIODevice::ReadOnly));
  EXPECT_EQ(lUploaded.readAll(), QByteArray("uploaded content"));
  try {
    lService->Upload(lUpload, lSub, true);
    ADD_FAILURE() << "a second upload replaced the file";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_ALREADY_EXISTS);
  }

  // Download into a new local file; an existing local file stays as it is.
  const Ref<IHierarchicalEnumerator> lFile = lItem(lBase, QStringLiteral("ünï €.bin"));
  ASSERT_TRUE(lFile);
  const QString lDownload = lLocal.filePath(QStringLiteral("down.bin"));
  lService->Download(lFile, lDownload);
  EXPECT_EQ(QFileInfo(lDownload).size(), 2000);
  const QString lKept = lLocal.filePath(QStringLiteral("kept.bin"));
  ASSERT_TRUE(WriteFile(lKept, QByteArray("mine")));
  EXPECT_THROW(lService->Download(lFile, lKept), EOSError);
  QFile lKeptFile(lKept);
  ASSERT_TRUE(lKeptFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(lKeptFile.readAll(), QByteArray("mine"));

  // Copy on the server, never over an existing item.
  const QString lCopy = lBase + QStringLiteral("sub%20dir%20%231/copy%25.bin");
  lService->CopyFile(lFile->GetFullPath(), lCopy);
  EXPECT_EQ(QFileInfo(lDav + QStringLiteral("/sub dir #1/copy%.bin")).size(), 2000);
  try {
    lService->CopyFile(lItem(lBase, QStringLiteral("a b.txt"))->GetFullPath(), lCopy);
    ADD_FAILURE() << "a copy replaced the file";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_ALREADY_EXISTS);
  }
  EXPECT_EQ(QFileInfo(lDav + QStringLiteral("/sub dir #1/copy%.bin")).size(), 2000);

  // New folders with the missing ones above them.
  lService->CreateFolder(lBase + QStringLiteral("empty"), QStringLiteral("n 1/n #2"), QString());
  EXPECT_TRUE(QFileInfo(lDav + QStringLiteral("/empty/n 1/n #2")).isDir());

  // Deletes: a file, and a folder with its content.
  lService->Delete(lItem(lBase, QStringLiteral("50% off.txt")), true);
  EXPECT_FALSE(QFileInfo::exists(lDav + QStringLiteral("/50% off.txt")));
  lService->Delete(lSub, true);
  EXPECT_FALSE(QFileInfo::exists(lDav + QStringLiteral("/sub dir #1")));
  // What is gone cannot be deleted again: a failure, not a success.
  try {
    lService->Delete(lSub, true);
    ADD_FAILURE() << "deleting a missing folder succeeded";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_FILE_NOT_FOUND);
  }
  // An address of another server is refused before anything is sent.
  EXPECT_THROW(lService->CopyFile(QStringLiteral("https://elsewhere.example/a"), lCopy), EOSError);
}

// The operations of the root reach the server: a copy on it, a download, a new folder and
// deletes, each item found in the scanned tree by its address.
TEST_F(WebDavRootOperations, CopyDownloadNewFolderAndDeleteReachTheServer)
{
  const QString lDav = fPeer.DavFolder();
  EXPECT_TRUE(fOperations->CanInvoke(TShellCommand(saDeleteNoUndo), nullptr));
  EXPECT_TRUE(fOperations->CanInvoke(TShellCommand(saCreateNewFolder), nullptr));

  const Ref<IHierarchicalObject> lFile = Item(QStringLiteral("a b.txt"));
  ASSERT_TRUE(lFile);
  fOperations->InvokeOperation(lFile, TShellCommand::Create(saCopy, fPeer.HttpsUrl() + QStringLiteral("empty/")));
  EXPECT_EQ(QFileInfo(lDav + QStringLiteral("/empty/a b.txt")).size(), 100);

  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  fOperations->InvokeOperation(lFile, TShellCommand::Create(saCopy, lLocal.path()));
  EXPECT_EQ(QFileInfo(lLocal.filePath(QStringLiteral("a b.txt"))).size(), 100);
  // The local copy is never replaced.
  EXPECT_THROW(fOperations->InvokeOperation(lFile, TShellCommand::Create(saCopy, lLocal.path())), EOSError);

  const Ref<IHierarchicalObject> lFolder = Item(QStringLiteral("sub dir #1"));
  ASSERT_TRUE(lFolder);
  fOperations->InvokeOperation(lFolder, TShellCommand::Create(saCreateNewFolder, QStringLiteral("new #1 €")));
  EXPECT_TRUE(QFileInfo(lDav + QStringLiteral("/sub dir #1/new #1 €")).isDir());
  EXPECT_THROW(fOperations->InvokeOperation(lFolder, TShellCommand::Create(saCreateNewFolder, QStringLiteral("../x"))),
               EOSError);

  fOperations->InvokeOperation(Item(QStringLiteral("ünï €.bin")), TShellCommand(saDeleteNoUndo));
  EXPECT_FALSE(QFileInfo::exists(lDav + QStringLiteral("/ünï €.bin")));
  fOperations->InvokeOperation(lFolder, TShellCommand(saDelete));
  EXPECT_FALSE(QFileInfo::exists(lDav + QStringLiteral("/sub dir #1")));
}

// An item is valid while the server has something at its address; a file's content comes
// from the server as it is now (the read stops at its limit, whatever the listing said),
// and a folder has none.
TEST_F(WebDavRootOperations, ItemsAreValidWhileTheServerHasThemAndFilesGiveTheirContent)
{
  const auto lContent = [](const Ref<IStream>& pStream) {
    QByteArray lBytes(int(pStream->Size()), '\0');
    EXPECT_EQ(pStream->Read(lBytes.data(), lBytes.size()), lBytes.size());
    return lBytes;
  };
  const Ref<IHierarchicalObject> lFile = Item(QStringLiteral("a b.txt"));
  const Ref<IHierarchicalObject> lFolder = Item(QStringLiteral("sub dir #1"));
  ASSERT_TRUE(lFile && lFolder);
  EXPECT_TRUE(fOperations->CheckIfValid(lFile));
  EXPECT_TRUE(fOperations->CheckIfValid(lFolder));
  EXPECT_FALSE(fOperations->GetStream(lFolder, TStreamRetrieval::Always));
  for (TStreamRetrieval lRetrieval : {TStreamRetrieval::NoRecall, TStreamRetrieval::Always})
    EXPECT_EQ(lContent(fOperations->GetStream(lFile, lRetrieval)), QByteArray(100, 'a'));

  // Grown on the server beyond what NoRecall brings.
  const QString lOnServer = fPeer.DavFolder() + QStringLiteral("/a b.txt");
  const QByteArray lGrown(int(TWebDavRootOperations::cNoRecallMaxBytes) + 1, 'g');
  ASSERT_TRUE(WriteFile(lOnServer, lGrown));
  EXPECT_FALSE(fOperations->GetStream(lFile, TStreamRetrieval::NoRecall));
  EXPECT_EQ(lContent(fOperations->GetStream(lFile, TStreamRetrieval::Always)), lGrown);

  // Gone from the server.
  ASSERT_TRUE(QFile::remove(lOnServer));
  EXPECT_FALSE(fOperations->CheckIfValid(lFile));
  try {
    fOperations->GetStream(lFile, TStreamRetrieval::Always);
    ADD_FAILURE() << "a missing file gave a stream";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, ERROR_FILE_NOT_FOUND);
  }
  // An address of another server is no item of this root.
  EXPECT_FALSE(fOperations->CheckIfValid(
      Make<THierarchicalBaseDummy>(QStringLiteral("https://elsewhere.example/a"), QString(), nullptr)));
}

// A file renamed on the server gets exactly the new name, whatever characters it holds.
TEST_F(WebDavRootOperations, ARenamedFileGetsExactlyTheNewName)
{
  const QString lDav = fPeer.DavFolder();
  struct TCase
  {
    const char* From;
    const char* To;
  };
  const TCase cCases[] = {{"50% off.txt", "new #1 50%.txt"}, {"a b.txt", "ä?b&c=d;e"}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.To);
    const Ref<IHierarchicalObject> lFile = Item(QString::fromUtf8(lCase.From));
    ASSERT_TRUE(lFile);
    const qint64 lSize = QFileInfo(lDav + u'/' + QString::fromUtf8(lCase.From)).size();
    fOperations->InvokeOperation(lFile, TShellCommand::Create(saRename, QString::fromUtf8(lCase.To)));
    EXPECT_FALSE(QFileInfo::exists(lDav + u'/' + QString::fromUtf8(lCase.From)));
    EXPECT_EQ(QFileInfo(lDav + u'/' + QString::fromUtf8(lCase.To)).size(), lSize);
    EXPECT_EQ(lFile->GetObjectName(), QString::fromUtf8(lCase.To));
  }
}

namespace {

// A window's dialog host that records what it opened with the desktop's handler.
class TWebDavOpenHost : public TCapturingDialogHost, public virtual IQivWebPageHost
{
public:
  void OpenWebPage(const QString& pUrl) override { Opened.append(QUrl(pUrl).toLocalFile()); }
  QStringList Opened;
};

} // namespace

// Opening a file opens a read-only downloaded copy with the desktop's handler; a folder is
// not opened, and a run without a window downloads nothing.
TEST_F(WebDavRootOperations, OpeningAFileOpensADownloadedReadOnlyCopy)
{
  const Ref<IHierarchicalObject> lFile = Item(QStringLiteral("ünï €.bin"));
  const Ref<IHierarchicalObject> lFolder = Item(QStringLiteral("sub dir #1"));
  ASSERT_TRUE(lFile && lFolder);
  EXPECT_TRUE(fOperations->CanInvoke(TShellCommand(saOpen), lFile));
  EXPECT_FALSE(fOperations->CanInvoke(TShellCommand(saOpen), lFolder));

  const Ref<TWebDavOpenHost> lHost = Make<TWebDavOpenHost>();
  TDialog::SetHost(lHost);
  fOperations->InvokeOperation(lFile, TShellCommand(saOpen));
  fOperations->InvokeOperation(lFolder, TShellCommand(saOpen));
  ASSERT_EQ(lHost->Opened.size(), 1);
  const QFileInfo lOpened(lHost->Opened.first());
  EXPECT_EQ(lOpened.fileName(), QStringLiteral("ünï €.bin"));
  EXPECT_EQ(lOpened.size(), 2000);
  EXPECT_FALSE(lOpened.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));

  // Without a window: no handler, nothing fetched.
  const Ref<TCapturingDialogHost> lWindowless = Make<TCapturingDialogHost>();
  TDialog::SetHost(lWindowless);
  fOperations->InvokeOperation(lFile, TShellCommand(saOpen));
  EXPECT_EQ(lHost->Opened.size(), 1);
  TDialog::SetHost(fHost);
}

namespace {

// Every PROPFIND answers the multistatus of the peer's data, "%PORT%" its own port.
const char* const cHostileDavScript = R"py(
import http.server, socketserver, sys
body = open(sys.argv[1], "rb").read()
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_PROPFIND(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        answer = body.replace(b"%PORT%", str(self.server.server_address[1]).encode())
        self.send_response(207)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
)py";

QByteArray DavResponse(const QByteArray& pHref, bool pFolder)
{
  return "<D:response><D:href>" + pHref + "</D:href><D:propstat><D:prop>" +
         (pFolder ? QByteArray("<D:resourcetype><D:collection/></D:resourcetype>")
                  : QByteArray("<D:resourcetype/><D:getcontentlength>7</D:getcontentlength>")) +
         "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

} // namespace

// Each href that names no child of the listed folder is left out and named in the folder's
// error; the folder's other entries are all listed.
TEST(WebDavHostileListings, HrefsThatAreNoChildOfTheFolderAreLeftOutAndNamed)
{
  if (!TScriptedHttpPeer::Available())
    GTEST_SKIP() << "/usr/bin/python3 is missing";
  struct TCase
  {
    const char* Label;
    QByteArray Href;
  } const cCases[] = {
      {"another host", "http://elsewhere.example:%PORT%/dav/evil.txt"},
      {"a local file", "file:///etc/passwd"},
      {"another scheme", "ftp://127.0.0.1:%PORT%/dav/ftp.txt"},
      {"relative, upwards", "../escape.txt"},
      {"a dot-dot segment", "/dav/../escape.txt"},
      {"an encoded dot-dot", "/dav/%2E%2E/"},
      {"an encoded slash", "/dav/a%2Fb.txt"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const QByteArray lBody = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + DavResponse("/dav/", true) +
                             DavResponse("/dav/kept.txt", false) + DavResponse(lCase.Href, false) +
                             DavResponse("http://127.0.0.1:%PORT%/dav/also%20kept.txt", false) + "</D:multistatus>";
    TScriptedHttpPeer lServer;
    std::string lWhyNot;
    ASSERT_TRUE(lServer.Start(cHostileDavScript, lBody, lWhyNot)) << lWhyNot;
    const QString lAddress = QStringLiteral("http://127.0.0.1:%1/dav/").arg(lServer.Port());
    const Ref<IHierarchicalEnumerator> lLevel = EnumeratorForText(lAddress);
    ASSERT_TRUE(lLevel);
    QStringList lNames;
    QString lError;
    try {
      while (lLevel->Next())
        lNames << lLevel->GetObjectName();
    } catch (const EOSError& lFailure) {
      lError = lFailure.Message();
      EXPECT_EQ(lFailure.ErrorCode, uint32_t(ERROR_INVALID_DATA));
    }
    EXPECT_EQ(lNames, (QStringList{QStringLiteral("kept.txt"), QStringLiteral("also kept.txt")}));
    QString lShown = QString::fromUtf8(lCase.Href);
    lShown.replace(QStringLiteral("%PORT%"), QString::number(lServer.Port()));
    EXPECT_TRUE(lError.contains(u'"' + lShown + u'"')) << lError.toStdString();
    EXPECT_TRUE(lError.contains(lAddress)) << lError.toStdString();
  }
}
