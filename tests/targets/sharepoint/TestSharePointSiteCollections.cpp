// The site-collections level of a SharePoint host against the fake of
// tests/peers/sharepoint-fake.py serving several site collections: the scan of
// sharepoint://host equals the fake's sites, the search read in pages with a repeated row
// listed once, the setting that scans the host as its https site instead, a site whose own
// sign-in is refused failing alone (in the tree and in a run without a window, whose exit
// code says the scan is incomplete), names with quotes, "%", "#" and other letters.
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"
#include "targets/sharepoint/Qiv.Enumerators.SharepointSiteCollections.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/targets/remote/WaitableRoot.h"
#include "tests/targets/sharepoint/SharePointTestPeer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString cOddSiteCollection = S("/sites/\u00d6dd 'q' 100% #1");

class SharePointSiteCollectionsTest : public SharePointPeerTest
{
protected:
  void StartFake(const QStringList& pOptions)
  {
    ASSERT_FIXTURE(StartPeer(fPeer, QStringList{S("--user"), S("reader"), S("--password"), Password(), S("--folders"),
                                                S("4"), S("--files"), S("9")} +
                                        pOptions));
    TURL lLogin = TURL::Create(QStringLiteral("http://127.0.0.1:%1/").arg(fPeer.Port()));
    lLogin.Username = S("reader");
    lLogin.Password = Password();
    TUserLoginHelper::StoreCredentials(lLogin, false);
  }
  static QString Password() { return S("s1tes-Pa55word"); }
  QString Host() const { return QStringLiteral("sharepoint://127.0.0.1:%1").arg(fPeer.Port()); }
  QString SitePath(const QString& pSite) const
  {
    return QStringLiteral("sharepoint:http://127.0.0.1:%1").arg(fPeer.Port()) + TURL::EncodePath(pSite) + u'/';
  }
  QString FilePath(const QString& pSite, const QString& pFile) const
  {
    return QStringLiteral("sharepoint:http://127.0.0.1:%1").arg(fPeer.Port()) + TURL::EncodePath(pSite + u'/' + pFile);
  }
  // The files of every site the fake serves (site-relative path to size), by site.
  QMap<QString, QMap<QString, qint64>> FakeFiles(const QStringList& pSites) const
  {
    QMap<QString, QMap<QString, qint64>> lFiles;
    for (const QString& lSite : pSites) {
      const TSharePointFakePeer::TTree lTree = fPeer.Tree(lSite + S("/Docs/"));
      for (auto lFile = lTree.Files.cbegin(); lFile != lTree.Files.cend(); ++lFile)
        lFiles[lSite].insert(S("Docs/") + lFile.key(), lFile.value());
    }
    return lFiles;
  }
  Ref<IHierarchicalEnumerator> EnumeratorFor(QString& pAddress) const
  {
    return THierarchicalEnumeratorFactory::CreateForPath(
        pAddress, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  }
  QStringList Logged(const QString& pWhat) const
  {
    QStringList lLines;
    for (const QString& lLine : fPeer.Requests())
      if (lLine.contains(pWhat))
        lLines.append(lLine.section(u' ', 1));
    return lLines;
  }

  TSharePointFakePeer fPeer;
};

// The walk of a host's site collections on a thread of its own: per site path, the files
// below it (site-relative path to size), or the error that ended the walk.
struct TSitesWalk
{
  QMap<QString, QMap<QString, qint64>> Sites;
  bool Failed = false;
  uint32_t Code = 0;
  QString Message;
};
void WalkSiteFiles(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix, QMap<QString, qint64>& pFiles)
{
  while (pLevel->Next()) {
    if (pLevel->IsFolder())
      WalkSiteFiles(pLevel->GetChildHierarchicalEnumerator(), pPrefix + pLevel->GetObjectName() + u'/', pFiles);
    else
      pFiles.insert(pPrefix + pLevel->GetObjectName(), pLevel->GetSize());
  }
}
TSitesWalk WalkSites(const QString& pHost)
{
  TSitesWalk lWalk;
  std::thread lWorker([&] {
    try {
      const Ref<IHierarchicalEnumerator> lLevel = THierarchicalEnumeratorFactory::CreateForPath(
          pHost, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
      if (!Supports<TSharepointSiteCollectionsEnumerator>(lLevel)) {
        lWalk.Failed = true;
        lWalk.Message = S("no site-collections level for the address");
        return;
      }
      while (lLevel->Next())
        WalkSiteFiles(lLevel->GetChildHierarchicalEnumerator(), QString(), lWalk.Sites[lLevel->GetFullPath()]);
    } catch (const EOSError& lError) {
      lWalk.Failed = true;
      lWalk.Code = lError.ErrorCode;
      lWalk.Message = lError.Message();
    }
  });
  lWorker.join();
  return lWalk;
}

} // namespace

TEST(SharePointSiteCollectionRows, SearchRowsAreReadAndDocumentTypesRefused)
{
  const QByteArray lAnswer =
      "<?xml version=\"1.0\"?><d:query xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\">"
      "<d:PrimaryQueryResult><d:RelevantResults><d:Properties><d:element><d:Key>Path</d:Key><d:Value>no row"
      "</d:Value></d:element></d:Properties><d:Table><d:Rows>"
      "<d:element><d:Cells><d:element><d:Key>Path</d:Key><d:Value>https://h/sites/a</d:Value></d:element>"
      "<d:element><d:Key>Title</d:Key><d:Value>A &amp; b</d:Value></d:element></d:Cells></d:element>"
      "<d:element><d:Cells><d:element><d:Key>Path</d:Key><d:Value>https://h/sites/b</d:Value></d:element>"
      "</d:Cells></d:element></d:Rows></d:Table></d:RelevantResults></d:PrimaryQueryResult></d:query>";
  const QList<TSharePointEntry> lRows = TSharePointAnswer::ParseSearchRows(lAnswer, S("the search"));
  ASSERT_EQ(lRows.size(), 2);
  EXPECT_EQ(lRows[0].Value(S("Path")), S("https://h/sites/a"));
  EXPECT_EQ(lRows[0].Value(S("Title")), S("A & b"));
  EXPECT_EQ(lRows[1].Value(S("Path")), S("https://h/sites/b"));
  EXPECT_TRUE(TSharePointAnswer::ParseSearchRows("<d:query xmlns:d=\"x\"/>", S("the search")).isEmpty());
  for (const QByteArray& lBad : {QByteArray("<!DOCTYPE q [<!ENTITY e \"x\">]><q>&e;</q>"), QByteArray("not xml")}) {
    try {
      (void)TSharePointAnswer::ParseSearchRows(lBad, S("the search"));
      ADD_FAILURE() << "taken: " << lBad.toStdString();
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, ERROR_INVALID_DATA);
      EXPECT_TRUE(lError.Message().contains(S("the search")));
    }
  }
}

// A host elsewhere is asked over https without a probe; plain http is not tried for it.
TEST(SharePointSiteCollectionRows, AHostBeyondThisMachineIsAskedOverHttps)
{
  const TURL lHost =
      TSharepointSiteCollectionsEnumerator::EvaluateProtocol(TURL::Create(S("sharepoint://sp.example.invalid")));
  EXPECT_EQ(lHost.Protocol, S("https"));
  EXPECT_EQ(lHost.Host, S("sp.example.invalid"));
  EXPECT_TRUE(TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(S("sharepoint://h")));
  EXPECT_TRUE(TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(S("SharePoint://h:8080/")));
  EXPECT_FALSE(TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(S("sharepoint://h/sites/a")));
  EXPECT_FALSE(TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(S("sharepoint:https://h/")));
  EXPECT_FALSE(TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(S("sharepoint:///")));
}

// The scan of the host: one folder per site collection at the site's own address, each
// holding exactly the fake's tree of that site, a site refused at its own sign-in holding its
// error alone; the root's title; look-ups across the sites; the login in no path.
TEST_F(SharePointSiteCollectionsTest, TheHostsScanHoldsEachSitesTreeAndARefusedSiteFailsAlone)
{
  StartFake({S("--site"), S("/sites/other"), S("--site"), cOddSiteCollection, S("--site"), S("/sites/blocked"),
             S("--deny-site"), S("/sites/blocked")});
  if (IsSkipped() || HasFatalFailure())
    return;
  QString lAddress = Host();
  const Ref<IHierarchicalEnumerator> lEnumerator = EnumeratorFor(lAddress);
  ASSERT_TRUE(Supports<TSharepointSiteCollectionsEnumerator>(lEnumerator));
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_FullPath)), Host() + u'/');
  const Ref<TWaitableRoot<TSharepointRoot>> lRoot =
      Make<TWaitableRoot<TSharepointRoot>>(TRootArguments{nullptr, lEnumerator, lAddress});
  ASSERT_TRUE(lRoot->GetRootFolder());
  EXPECT_EQ(lRoot->GetTitle(), QStringLiteral("Site Collections on sharepoint://127.0.0.1:%1").arg(fPeer.Port()));
  ASSERT_TRUE(lRoot->ScanAndWait());

  const QStringList lGood{S("/sites/team"), S("/sites/other"), cOddSiteCollection};
  const QMap<QString, QMap<QString, qint64>> lExpected = FakeFiles(lGood);
  qint64 lTotal = 0;
  for (const QString& lSite : lGood) {
    const Ref<IHierarchicalElement> lFolder =
        lRoot->GetElementByPath(SitePath(lSite), false, THierarchicalObjectTypes{htFolder}, nullptr);
    ASSERT_TRUE(lFolder) << lSite.toStdString();
    EXPECT_EQ(lFolder->GetFullPath(), SitePath(lSite));
    EXPECT_TRUE(lFolder->GetFormattedString(Own(vt_Error)).isEmpty()) << lSite.toStdString();
    // Every file of the site's tree at its own path, and nothing else: the counts and the
    // total agree.
    const QMap<QString, qint64> lFiles = lExpected.value(lSite);
    ASSERT_GE(lFiles.size(), 3) << lSite.toStdString();
    qint64 lSiteTotal = 0;
    for (auto lFile = lFiles.cbegin(); lFile != lFiles.cend(); ++lFile) {
      lSiteTotal += lFile.value();
      const Ref<IHierarchicalElement> lItem =
          lRoot->GetElementByPath(FilePath(lSite, lFile.key()), true, THierarchicalObjectTypes{htFile}, nullptr);
      ASSERT_TRUE(lItem) << lFile.key().toStdString();
      EXPECT_EQ(lItem->GetFullPath(), FilePath(lSite, lFile.key()));
    }
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), lFiles.size()) << lSite.toStdString();
    EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), lSiteTotal) << lSite.toStdString();
    lTotal += lSiteTotal;
  }
  // The refused site: its error on its own folder, nothing below it.
  const Ref<IHierarchicalElement> lBlocked =
      lRoot->GetElementByPath(SitePath(S("/sites/blocked")), false, THierarchicalObjectTypes{htFolder}, nullptr);
  ASSERT_TRUE(lBlocked);
  EXPECT_EQ(lBlocked->GetPlainValue(Own(vt_ErrorCode)), ERROR_NOT_AUTHENTICATED)
      << lBlocked->GetFormattedString(Own(vt_Error)).toStdString();
  EXPECT_EQ(lBlocked->GetPlainValue(Own(vt_Files)), 0);
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Size)), lTotal);
  // A path under no listed site collection, and one of another host.
  EXPECT_FALSE(
      lRoot->GetElementByPath(SitePath(S("/sites/none")) + S("Docs/c.txt"), false, {htFile, htFolder}, nullptr));
  EXPECT_FALSE(lRoot->GetElementByPath(S("sharepoint:http://127.0.0.2:1/sites/team/"), false, {htFolder}, nullptr));
  // One sign-in probe per site; none sent again for the refused site's later requests.
  EXPECT_EQ(Logged(S("POST /sites/blocked/_api/contextinfo")).size(), 1) << fPeer.Requests().join(u'\n').toStdString();
  EXPECT_FALSE(lRoot->GetPath().contains(Password()));
  EXPECT_FALSE(lRoot->GetTitle().contains(Password()));
  lRoot->Dispose();
}

// More site collections than a page holds: the pages are read until the empty one, and the
// row each later page repeats is listed once.
TEST_F(SharePointSiteCollectionsTest, TheSearchIsReadInPagesAndARepeatedSiteIsListedOnce)
{
  StartFake({S("--extra-sites"), S("150")});
  if (IsSkipped() || HasFatalFailure())
    return;
  QStringList lSites;
  std::thread lWorker([&] {
    QString lAddress = Host();
    const Ref<IHierarchicalEnumerator> lLevel = EnumeratorFor(lAddress);
    ASSERT_TRUE(Supports<TSharepointSiteCollectionsEnumerator>(lLevel));
    while (lLevel->Next()) {
      EXPECT_TRUE(lLevel->IsFolder());
      lSites.append(lLevel->GetFullPath());
    }
  });
  lWorker.join();
  ASSERT_EQ(lSites.size(), 151);
  EXPECT_EQ(QSet<QString>(lSites.cbegin(), lSites.cend()).size(), 151) << "each site once";
  EXPECT_EQ(lSites.first(), SitePath(S("/sites/team")));
  EXPECT_EQ(lSites.last(), SitePath(S("/sites/s149")));
  // Rows 0-99, then 99 (the repeat) and 100-150, then an empty page.
  QStringList lPages;
  for (const QString& lLine : Logged(S(" SEARCH ")))
    lPages.append(lLine.section(u' ', 1));
  EXPECT_EQ(lPages, (QStringList{S("0 100"), S("100 52"), S("200 0")}));
}

// DisableSharePointSiteCollections: sharepoint://host is the site https://host, no search.
TEST_F(SharePointSiteCollectionsTest, WithTheSettingTheHostIsScannedAsItsHttpsSite)
{
  StartFake({S("--site"), S("/sites/other")});
  if (IsSkipped() || HasFatalFailure())
    return;
  for (const bool lDisabled : {true, false}) {
    fSettings->SetDisableSharePointSiteCollections(lDisabled);
    ASSERT_EQ(TModelSettings::Current()->DisableSharePointSiteCollections, lDisabled);
    QString lAddress = Host();
    const Ref<IHierarchicalEnumerator> lLevel = EnumeratorFor(lAddress);
    ASSERT_TRUE(lLevel);
    if (lDisabled) {
      EXPECT_TRUE(Supports<TSharepointEnumerator>(lLevel));
      EXPECT_EQ(lLevel->GetFormattedString(Own(vt_FullPath)),
                QStringLiteral("sharepoint:https://127.0.0.1:%1/").arg(fPeer.Port()));
      // The fake speaks no https: the listing fails below HTTP, and nothing was searched.
      bool lFailed = false;
      std::thread lWorker([&] {
        try {
          (void)lLevel->Next();
        } catch (const EOSError&) {
          lFailed = true;
        }
      });
      lWorker.join();
      EXPECT_TRUE(lFailed);
      EXPECT_TRUE(Logged(S(" SEARCH ")).isEmpty());
    } else {
      EXPECT_TRUE(Supports<TSharepointSiteCollectionsEnumerator>(lLevel));
      EXPECT_EQ(lLevel->GetFormattedString(Own(vt_FullPath)), Host() + u'/');
    }
  }
}

// A run without a window: the refused site named on standard error, the other sites in the
// report, an exit code that says the scan is incomplete, the login written nowhere.
TEST(SharePointSiteCollectionsRun, ARefusedSiteMakesTheRunIncompleteAndTheOthersAreReported)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  TSharePointFakePeer lPeer;
  const QString lPassword = S("run-s1tes-Pa55word");
  ASSERT_FIXTURE(
      StartPeer(lPeer, QStringList{S("--user"), S("reader"), S("--password"), lPassword, S("--site"), S("/sites/other"),
                                   S("--site"), S("/sites/blocked"), S("--deny-site"), S("/sites/blocked")}));
  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      QStringList{S("/SCAN"), QStringLiteral("sharepoint://127.0.0.1:%1").arg(lPeer.Port()), S("/NOGUI"), S("/NOUNITS"),
                  S("/CSV"), lHome.filePath(S("r.csv")), S("-DEBUGLOG"), lHome.filePath(S("debug.txt")), S("-USERNAME"),
                  S("reader"), S("-PASSWORD"), lPassword},
      KorvalinRun::Options(lHome.path()));
  // ERROR_NOT_AUTHENTICATED by the table of exit codes: not a complete scan.
  EXPECT_EQ(lRun.ExitCode, 102) << lRun.ErrorText().toStdString();
  EXPECT_TRUE(lRun.ErrorText().contains("/sites/blocked")) << lRun.ErrorText().toStdString();
  QFile lReport(lHome.filePath(S("r.csv")));
  ASSERT_TRUE(lReport.open(QIODevice::ReadOnly));
  const QByteArray lText = lReport.readAll();
  const TSharePointFakePeer::TTree lOther = lPeer.Tree(S("/sites/other/Docs/"));
  qint64 lOtherTotal = 0;
  for (const qint64 lSize : lOther.Files)
    lOtherTotal += lSize;
  EXPECT_TRUE(lText.contains(QStringLiteral("/sites/other/\",%1,%1,%2,%3,")
                                 .arg(lOtherTotal)
                                 .arg(lOther.Files.size())
                                 .arg(lOther.Folders.size() + 1)
                                 .toUtf8()))
      << lText.toStdString();
  EXPECT_TRUE(lText.contains("/sites/blocked/\",0,0,0,0,")) << lText.toStdString();
  EXPECT_TRUE(lText.contains("/sites/team/")) << lText.toStdString();
  KorvalinRun::ExpectSecretNowhere(lRun, lHome.path(), lPassword.toUtf8());
}

// The online sign-in: the host's cookies for the search, and each site collection signs in
// again for cookies of its own; the trees of both sites are read.
TEST_F(SharePointSiteCollectionsTest, EachSiteSignsInOnlineForItsOwnCookies)
{
  ASSERT_FIXTURE(
      StartPeer(fPeer, QStringList{S("--sts"), S("--user"), S("reader@example.org"), S("--password"), Password(),
                                   S("--folders"), S("2"), S("--files"), S("5"), S("--site"), S("/sites/other")}));
  TURL lLogin = TURL::Create(QStringLiteral("http://127.0.0.1:%1/").arg(fPeer.Port()));
  lLogin.Username = S("reader@example.org");
  lLogin.Password = Password();
  TUserLoginHelper::StoreCredentials(lLogin, false);
  ChangeNetSettings([&](TNetSettings& pSettings) {
    pSettings.SharePointStsUrl = QStringLiteral("http://127.0.0.1:%1/extSTS.srf").arg(fPeer.Port());
    pSettings.SharePointOnlineHostSuffix = S("127.0.0.1");
  });
  const TSitesWalk lWalk = WalkSites(Host());
  ASSERT_FALSE(lWalk.Failed) << lWalk.Message.toStdString();
  const QMap<QString, QMap<QString, qint64>> lExpected = FakeFiles({S("/sites/team"), S("/sites/other")});
  // On the online host suffix the sites' addresses are written without the prefix.
  const auto lOnline = [&](const QString& pSite) { return SitePath(pSite).mid(S("sharepoint:").size()); };
  EXPECT_EQ(lWalk.Sites.keys(), (QStringList{lOnline(S("/sites/other")), lOnline(S("/sites/team"))}));
  EXPECT_EQ(lWalk.Sites.value(lOnline(S("/sites/team"))), lExpected.value(S("/sites/team")));
  EXPECT_EQ(lWalk.Sites.value(lOnline(S("/sites/other"))), lExpected.value(S("/sites/other")));
  // The host's sign-in and one for each site.
  EXPECT_EQ(Logged(S("POST /extSTS.srf ")).size(), 3);
  EXPECT_EQ(Logged(S("POST /_forms/default.aspx")).size(), 3);
}

// A row of the search naming a site on another server: left out and named at the end of the
// listing, so that the login goes nowhere else; the host's sites are listed.
TEST_F(SharePointSiteCollectionsTest, ARowOfAnotherServerIsLeftOutAndNamed)
{
  StartFake({S("--site"), S("/sites/other"), S("--foreign-row"), S("http://127.0.0.2:9/sites/elsewhere")});
  if (IsSkipped() || HasFatalFailure())
    return;
  QStringList lSites;
  QString lError;
  std::thread lWorker([&] {
    QString lAddress = Host();
    const Ref<IHierarchicalEnumerator> lLevel = EnumeratorFor(lAddress);
    try {
      while (lLevel->Next())
        lSites.append(lLevel->GetFullPath());
    } catch (const EOSError& lLeftOut) {
      lError = lLeftOut.Message();
    }
  });
  lWorker.join();
  EXPECT_EQ(lSites, (QStringList{SitePath(S("/sites/team")), SitePath(S("/sites/other"))}));
  EXPECT_TRUE(lError.contains(S("127.0.0.2:9/sites/elsewhere"))) << lError.toStdString();
}

// Stopping the scan of a host ends a request's wait for a throttling server at once: the
// root cancels the requests of the host's service, which its sites share.
TEST_F(SharePointSiteCollectionsTest, StoppingTheScanEndsAWaitForAThrottlingServer)
{
  // One site collection (a denied site that is not there only switches the level on): a
  // success of a request beside it would end the shared delay before the wait began.
  StartFake({S("--deny-site"), S("/sites/none"), S("--throttle"), S("1"), S("--retry-after"), S("3600")});
  if (IsSkipped() || HasFatalFailure())
    return;
  fSettings->SetMaxThrottleWaitTime(-1);
  QString lAddress = Host();
  const Ref<IHierarchicalEnumerator> lEnumerator = EnumeratorFor(lAddress);
  const auto* lLevel = dynamic_cast<const TSharepointSiteCollectionsEnumerator*>(lEnumerator.get());
  ASSERT_NE(lLevel, nullptr);
  std::mutex lLock;
  std::condition_variable lEvent;
  uint32_t lWaiting = 0;
  lLevel->GetSharePointService()->SetWaitStarted([&](uint32_t pMilliseconds) {
    std::lock_guard lGuard(lLock);
    lWaiting = pMilliseconds;
    lEvent.notify_all();
  });
  const Ref<TWaitableRoot<TSharepointRoot>> lRoot =
      Make<TWaitableRoot<TSharepointRoot>>(TRootArguments{nullptr, lEnumerator, lAddress});
  bool lFinished = false;
  std::thread lScan([&] { lFinished = lRoot->ScanAndWait(); });
  {
    // A guard of a minute against a hang, not a timing.
    std::unique_lock lGuard(lLock);
    EXPECT_TRUE(lEvent.wait_for(lGuard, std::chrono::minutes(1), [&] { return lWaiting != 0; }))
        << fPeer.Requests().join(u'\n').toStdString();
  }
  lRoot->Terminate();
  lScan.join();
  EXPECT_TRUE(lFinished);
  EXPECT_EQ(lWaiting, 3600000u);
  lRoot->Dispose();
}
