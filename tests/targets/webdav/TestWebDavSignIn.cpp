// The sign-in of the WebDAV target against Debian's apache2 (TWebDavTestPeer): a server
// that serves without a login is listed without anybody being asked, one that asks for a
// login (at once, or only for writes) goes through the sign-in and the login dialog; an
// error of the network during the sign-in is what every later call reports; plain http
// beyond this machine only with WebDavAllowPlainHttp, and never after a redirect from
// https.
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "enumerators/Qiv.Enumerators.WebDav.h"
#include "targets/remote/Qiv.RemoteStorage.WebDav.h"
#include "tests/support/CloudTestPeers.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/remote/RemoteSignInTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

bool PutLocalFile(const QString& pPath, const QByteArray& pContent)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly) && lFile.write(pContent) == pContent.size();
}

// The names below pEnumerator, folders with a trailing "/", by path relative to it.
QSet<QString> ListedNames(const Ref<IHierarchicalEnumerator>& pEnumerator, const QString& pPrefix = QString())
{
  QSet<QString> lNames;
  while (pEnumerator->Next()) {
    const QString lName = pPrefix + pEnumerator->GetObjectName();
    if (pEnumerator->IsFolder()) {
      lNames.insert(lName + QLatin1Char('/'));
      lNames += ListedNames(pEnumerator->GetChildHierarchicalEnumerator(), lName + QLatin1Char('/'));
    } else {
      lNames.insert(lName);
    }
  }
  return lNames;
}

class WebDavSignIn : public TRemoteSignInTest
{
protected:
  void SetUp() override
  {
    TRemoteSignInTest::SetUp();
    ASSERT_FIXTURE(StartPeer(fPeer));
    for (const QString& lFolder : {fPeer.DavFolder(), fPeer.OpenFolder()}) {
      ASSERT_TRUE(QDir(lFolder).mkpath(QStringLiteral("sub €")));
      ASSERT_TRUE(PutLocalFile(lFolder + QStringLiteral("/a b.txt"), QByteArray(10, 'a')));
      ASSERT_TRUE(PutLocalFile(lFolder + QStringLiteral("/sub €/c#1"), QByteArray(3, 'c')));
      ASSERT_TRUE(fPeer.GiveToServer(lFolder));
    }
    fSettings->SetHTTPCAFile(fPeer.CertificateFile());
  }
  void TearDown() override
  {
    TNetSettings::SetCurrent(nullptr);
    TRemoteSignInTest::TearDown();
  }

  static Ref<TWebDavStorageService> ServiceFor(const QString& pAddress)
  {
    return Make<TWebDavStorageService>(QVariantList{QVariant(pAddress)});
  }
  static Ref<IHierarchicalEnumerator> EnumeratorFor(const QString& pAddress, const Ref<TWebDavStorageService>& pService)
  {
    return Make<TWebDavEnumerator>(TURL::Create(pAddress), THierarchicalEnumeratorOptions(),
                                   Ref<IWebDavConnection>(pService));
  }
  static QString WithLogin(const QString& pUrl, const QString& pPassword = TWebDavTestPeer::Password())
  {
    TURL lUrl = TURL::Create(pUrl);
    lUrl.Username = TWebDavTestPeer::User();
    lUrl.Password = pPassword;
    return lUrl.AsUrl();
  }
  static TLoginAnswer RightLogin() { return {true, TWebDavTestPeer::User(), TWebDavTestPeer::Password(), false}; }

  TWebDavTestPeer fPeer;
};

} // namespace

// A folder the server lists without a login is scanned without a dialog; one that asks for
// a login gets it through the login dialog, once.
TEST_F(WebDavSignIn, OnlyAServerThatAsksForALoginIsGivenOne)
{
  const QSet<QString> lExpected = {QStringLiteral("a b.txt"), QStringLiteral("sub €/"), QStringLiteral("sub €/c#1")};
  struct TCase
  {
    const char* Label;
    QString Address;
    qsizetype Dialogs;
  };
  const TCase cCases[] = {
      {"served without a login, http", fPeer.OpenHttpUrl(), 0},
      {"served without a login, https", fPeer.OpenHttpsUrl(), 0},
      {"a login is asked for", fPeer.HttpsUrl(), 1},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    fLoginHost = Make<TScriptedLoginHost>();
    TDialog::SetHost(fLoginHost);
    fLoginHost->Answer({RightLogin()});
    TUserLoginHelper::GetTempLogins()->Clear();
    const Ref<TWebDavStorageService> lService = ServiceFor(lCase.Address);
    EXPECT_EQ(ListedNames(EnumeratorFor(lCase.Address, lService)), lExpected);
    EXPECT_EQ(fLoginHost->Shown().size(), lCase.Dialogs);
    EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Authenticated);
  }
}

// A run without a window lists a server that asks for no login, and still reports 1244 for
// one that does.
TEST_F(WebDavSignIn, AWindowlessRunListsWithoutALoginWhereNoneIsAskedFor)
{
  TQIVCommonGlobalOptions::SetSilentMode(true);
  const Ref<TWebDavStorageService> lOpen = ServiceFor(fPeer.OpenHttpUrl());
  EXPECT_EQ(ListedNames(EnumeratorFor(fPeer.OpenHttpUrl(), lOpen)).size(), 3);
  const Ref<TWebDavStorageService> lClosed = ServiceFor(fPeer.HttpUrl());
  EXPECT_EQ(RaisedCode([&] { EnumeratorFor(fPeer.HttpUrl(), lClosed)->Next(); }), ERROR_NOT_AUTHENTICATED);
  EXPECT_EQ(lClosed->GetAuthenticationState(), TAuthenticationState::Failed);
  EXPECT_TRUE(fLoginHost->Shown().isEmpty());
}

// A server that reads without a login but writes only with one: the first write that it
// refuses signs in through the dialog and is repeated; later writes send the login at once.
// Without a window the refused write fails with 1244 and leaves nothing on the server.
TEST_F(WebDavSignIn, AWriteTheServerRefusesWithoutALoginSignsInAndIsRepeated)
{
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  const QString lUpload = lLocal.filePath(QStringLiteral("up.txt"));
  ASSERT_TRUE(PutLocalFile(lUpload, QByteArray("uploaded")));
  const QString lOnServer = fPeer.OpenFolder() + QStringLiteral("/sub €/up.txt");

  {
    TQIVCommonGlobalOptions::SetSilentMode(true);
    const Ref<TWebDavStorageService> lService = ServiceFor(fPeer.OpenHttpsUrl());
    const Ref<IHierarchicalEnumerator> lRoot = EnumeratorFor(fPeer.OpenHttpsUrl(), lService);
    ASSERT_TRUE(lRoot->Next());
    while (lRoot->GetObjectName() != QStringLiteral("sub €"))
      ASSERT_TRUE(lRoot->Next());
    EXPECT_EQ(RaisedCode([&] { lService->Upload(lUpload, lRoot, false); }), ERROR_NOT_AUTHENTICATED);
    EXPECT_FALSE(QFileInfo::exists(lOnServer));
    TQIVCommonGlobalOptions::SetSilentMode(false);
  }

  fLoginHost->Answer({RightLogin()});
  const Ref<TWebDavStorageService> lService = ServiceFor(fPeer.OpenHttpsUrl());
  const Ref<IHierarchicalEnumerator> lRoot = EnumeratorFor(fPeer.OpenHttpsUrl(), lService);
  ASSERT_TRUE(lRoot->Next());
  while (lRoot->GetObjectName() != QStringLiteral("sub €"))
    ASSERT_TRUE(lRoot->Next());
  EXPECT_TRUE(fLoginHost->Shown().isEmpty()); // listed without a login
  EXPECT_EQ(RaisedCode([&] { lService->Upload(lUpload, lRoot, false); }), 0u);
  QFile lUploaded(lOnServer);
  ASSERT_TRUE(lUploaded.open(QIODevice::ReadOnly));
  EXPECT_EQ(lUploaded.readAll(), QByteArray("uploaded"));
  EXPECT_EQ(fLoginHost->Shown().size(), 1);
  EXPECT_EQ(RaisedCode([&] { lService->CreateFolder(fPeer.OpenHttpsUrl(), QStringLiteral("new/deeper"), QString()); }),
            0u);
  EXPECT_TRUE(QFileInfo(fPeer.OpenFolder() + QStringLiteral("/new/deeper")).isDir());
  EXPECT_EQ(fLoginHost->Shown().size(), 1);
}

// Writes from several threads that a server serving without a login refuses: the first
// refusal signs in with a login (one dialog), the others wait for that sign-in and are
// repeated with the login it brought.
TEST_F(WebDavSignIn, ConcurrentRefusedWritesSignInOnce)
{
  constexpr int cThreads = 6;
  QTemporaryDir lLocal;
  ASSERT_TRUE(lLocal.isValid());
  fLoginHost->Answer({RightLogin()}); // a second dialog would be cancelled
  const Ref<TWebDavStorageService> lService = ServiceFor(fPeer.OpenHttpsUrl());
  // Each thread its own enumerator, standing on the folder it uploads into.
  std::vector<Ref<IHierarchicalEnumerator>> lFolders;
  for (int lIndex = 0; lIndex < cThreads; ++lIndex) {
    const Ref<IHierarchicalEnumerator> lRoot = EnumeratorFor(fPeer.OpenHttpsUrl(), lService);
    while (lRoot->Next() && lRoot->GetObjectName() != QStringLiteral("sub €")) {
    }
    ASSERT_EQ(lRoot->GetObjectName(), QStringLiteral("sub €"));
    lFolders.push_back(lRoot);
    ASSERT_TRUE(PutLocalFile(lLocal.filePath(QStringLiteral("t%1.txt").arg(lIndex)), QByteArray::number(lIndex)));
  }
  ASSERT_TRUE(fLoginHost->Shown().isEmpty());
  std::latch lStart(cThreads);
  std::vector<uint32_t> lCodes(cThreads, 0);
  {
    std::vector<std::jthread> lThreads;
    for (int lIndex = 0; lIndex < cThreads; ++lIndex)
      lThreads.emplace_back([&, lIndex] {
        lStart.arrive_and_wait();
        lCodes[size_t(lIndex)] = RaisedCode([&] {
          lService->Upload(lLocal.filePath(QStringLiteral("t%1.txt").arg(lIndex)), lFolders[size_t(lIndex)], false);
        });
      });
  }
  for (int lIndex = 0; lIndex < cThreads; ++lIndex) {
    SCOPED_TRACE(lIndex);
    EXPECT_EQ(lCodes[size_t(lIndex)], 0u);
    QFile lUploaded(fPeer.OpenFolder() + QStringLiteral("/sub €/t%1.txt").arg(lIndex));
    ASSERT_TRUE(lUploaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(lUploaded.readAll(), QByteArray::number(lIndex));
  }
  EXPECT_EQ(fLoginHost->Shown().size(), 1);
}

// A network error while signing in is the error of every later call of the run (not a
// refused login), with the same text and without a request of its own; after a reset the
// next call signs in again.
TEST_F(WebDavSignIn, ANetworkErrorDuringTheSignInIsWhatLaterCallsReport)
{
  // The proxy resets the first connection only.
  TFaultProxy lProxy;
  TFaultProxy::TFault lReset;
  lReset.Kind = TFaultProxy::TKind::Reset;
  lReset.First = 1;
  ASSERT_FIXTURE(StartPeer(lProxy, fPeer.HttpPort(), lReset));
  const QString lNoServer = QStringLiteral("http://127.0.0.1:%1/dav/").arg(FreeLoopbackPort());
  struct TCase
  {
    const char* Label;
    QString Address;
    uint32_t Code;
  };
  const TCase cCases[] = {
      {"the connection is reset", WithLogin(lProxy.Endpoint() + QStringLiteral("/dav/")), 12030},
      {"no server", WithLogin(lNoServer), 12007},
      {"no server, no login", lNoServer, 12007},
  };
  Ref<TWebDavStorageService> lProxied;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const Ref<TWebDavStorageService> lService = ServiceFor(lCase.Address);
    if (!lProxied)
      lProxied = lService;
    QString lFirstText;
    for (int lCall = 0; lCall < 3; ++lCall) {
      SCOPED_TRACE(lCall);
      try {
        EnumeratorFor(lCase.Address, lService)->Next();
        ADD_FAILURE() << "the listing succeeded";
      } catch (const EOSError& lError) {
        EXPECT_EQ(lError.ErrorCode, lCase.Code) << lError.Message().toStdString();
        EXPECT_TRUE(lError.Message().contains(QStringLiteral("127.0.0.1"))) << lError.Message().toStdString();
        EXPECT_FALSE(lError.Message().contains(TWebDavTestPeer::Password()));
        if (lCall == 0)
          lFirstText = lError.Message();
        EXPECT_EQ(lError.Message(), lFirstText);
      }
    }
    EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Failed);
    EXPECT_TRUE(fLoginHost->Shown().isEmpty());
  }
  // The proxy saw the one sign-in request; once reset, the service signs in and lists.
  EXPECT_EQ(lProxy.Counts().Requests, 1);
  lProxied->ResetAuthentication();
  EXPECT_EQ(ListedNames(EnumeratorFor(cCases[0].Address, lProxied)).size(), 3);
  EXPECT_EQ(lProxied->GetAuthenticationState(), TAuthenticationState::Authenticated);
}

// Plain http to a host other than this machine ("0.0.0.0" reaches the peer, but is no
// loopback name) only with the WebDavAllowPlainHttp setting; a redirect from https to
// http is never followed, with the setting either.
TEST_F(WebDavSignIn, PlainHttpBeyondThisMachineOnlyWithTheSetting)
{
  const QString lPlain = WithLogin(QStringLiteral("http://0.0.0.0:%1/dav/").arg(fPeer.HttpPort()));
  const QString lRedirected = WithLogin(fPeer.RedirectToHttpUrl());
  struct TCase
  {
    const char* Label;
    bool Allow;
    QString Address;
    uint32_t Code; // 0: listed
  };
  const TCase cCases[] = {
      {"plain http, not allowed", false, lPlain, 13},
      {"plain http, allowed", true, lPlain, 0},
      {"redirect to http, not allowed", false, lRedirected, 12030},
      {"redirect to http, allowed", true, lRedirected, 12030},
      {"plain http to this machine, not allowed", false, WithLogin(fPeer.HttpUrl()), 0},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    fSettings->SetWebDavAllowPlainHttp(lCase.Allow);
    ASSERT_EQ(TNetSettings::Current()->WebDavAllowPlainHttp, lCase.Allow);
    const Ref<TWebDavStorageService> lService = ServiceFor(lCase.Address);
    uint32_t lCode = 0;
    try {
      EnumeratorFor(lCase.Address, lService)->Next();
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
      EXPECT_FALSE(lError.Message().contains(TWebDavTestPeer::Password()));
      EXPECT_EQ(lCode, lCase.Code) << lError.Message().toStdString();
    }
    EXPECT_EQ(lCode, lCase.Code);
  }
  fSettings->SetWebDavAllowPlainHttp(false);
}
