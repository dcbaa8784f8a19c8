// The column values the SharePoint target asks of the server only when they are shown,
// against the fake site of tests/peers/sharepoint-fake.py: owner, author, keywords, last
// saved by, version and version count of a file (one request for the list-item fields per
// file, none during the scan), free space and capacity of a folder (the site's usage), the
// volume name (the site's title), the title of the site-collections level; nothing asked
// and nothing kept while the target is not signed in; a missing file or a cut connection
// gives empty cells; no login in any value.
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"
#include "targets/sharepoint/Qiv.Enumerators.SharepointSiteCollections.h"
#include "tests/targets/remote/WaitableRoot.h"
#include "tests/targets/sharepoint/SharePointTestPeer.h"

#include <QDateTime>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Counts the root's change reports of one item, and wakes a waiter on each.
class TChangeCounter : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  explicit TChangeCounter(IHierarchicalObject* pItem)
      : fItem(pItem)
  {
  }
  void Update(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    if (pValue.get() != fItem || pOperation != tvoChanged)
      return;
    std::lock_guard lLock(fLock);
    ++fCount;
    fEvent.notify_all();
  }
  int Count()
  {
    std::lock_guard lLock(fLock);
    return fCount;
  }
  // Until a report after the pSeen-th one comes (a guard of two minutes against a hang, not
  // a timing); false without one.
  bool WaitBeyond(int pSeen)
  {
    std::unique_lock lLock(fLock);
    return fEvent.wait_for(lLock, std::chrono::minutes(2), [&] { return fCount > pSeen; });
  }

private:
  IHierarchicalObject* const fItem;
  std::mutex fLock;
  std::condition_variable fEvent;
  int fCount = 0;
};

// The cells are read as an export reads them: computed on the reading thread.
class TComputeHere
{
public:
  TComputeHere() { TMetaDataCache::BeginNoAsync(); }
  ~TComputeHere() { TMetaDataCache::EndNoAsync(); }
  TComputeHere(const TComputeHere&) = delete;
  TComputeHere& operator=(const TComputeHere&) = delete;
};

const QString cListItemFields = S("/ListItemAllFields?$select=Keywords");

class SharePointColumnsTest : public SharePointPeerTest
{
protected:
  // Starts the fake (a library of 4 folders and 12 files, each file with two earlier
  // versions), signs in with a stored login and scans pPath on it (the library), or with
  // pHostLevel the level of its site collections.
  void ScanFake(const QStringList& pOptions, const QString& pPath = S("/sites/team/Docs"), bool pHostLevel = false)
  {
    ASSERT_FIXTURE(StartPeer(fPeer, QStringList{S("--user"), S("columns"), S("--password"), Password(), S("--folders"),
                                                S("4"), S("--files"), S("12"), S("--versions"), S("2")} +
                                        pOptions));
    TURL lLogin = TURL::Create(QStringLiteral("http://127.0.0.1:%1/").arg(fPeer.Port()));
    lLogin.Username = S("columns");
    lLogin.Password = Password();
    TUserLoginHelper::StoreCredentials(lLogin, false);
    QString lAsked = pHostLevel ? QStringLiteral("sharepoint://127.0.0.1:%1").arg(fPeer.Port()) : fPeer.Address(pPath);
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        lAsked, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    ASSERT_TRUE(lEnumerator);
    fRoot = Make<TWaitableRoot<TSharepointRoot>>(TRootArguments{nullptr, lEnumerator, lAsked});
    ASSERT_TRUE(fRoot->ScanAndWait());
    fService = Ref<TSharePointStorageService>(
        dynamic_cast<TSharePointStorageService*>(fRoot->GetRemoteStorageService().get()));
    ASSERT_TRUE(fService);
    fTop = TBaseUnixRemoteStorageService::IncludeTrailingSlash(fRoot->GetRootFolder()->GetFullPath());
  }
  void TearDown() override
  {
    if (fRoot)
      fRoot->Dispose();
    fRoot = nullptr;
    fService = nullptr;
    SharePointPeerTest::TearDown();
  }
  static QString Password() { return S("c0lumns-Pa55word-secret"); }
  Ref<IHierarchicalElement> Item(const QString& pPath, THierarchicalObjectType pType) const
  {
    return fRoot->GetElementByPath(fTop + TURL::EncodePath(pPath).mid(1), true, THierarchicalObjectTypes{pType},
                                   nullptr);
  }
  // The requests the columns send (none of them is part of a scan).
  int ColumnRequests() const
  {
    return fPeer.CountOf(cListItemFields) + fPeer.CountOf(S("@v)/Versions?")) + fPeer.CountOf(S("/_api/site/usage")) +
           fPeer.CountOf(S("_api/Web/?$select=Title")) + fPeer.CountOf(S("GetUserById")) +
           fPeer.CountOf(S("@v)/Author?")) + fPeer.CountOf(S("@v)/ModifiedBy?")) + fPeer.CountOf(S("@v)/?$select="));
  }
  // What the item's root's supplier answers, and whether the answer may be kept.
  QVariant Supplied(const Ref<IHierarchicalElement>& pItem, const TShellColumnId& pColumn, bool& pCacheable) const
  {
    QVariant lValue;
    pCacheable = true;
    fService->GetMetaData(lValue, Ref<IMetaDataFormatter>(pItem), pColumn, pCacheable);
    return lValue;
  }

  TSharePointFakePeer fPeer;
  Ref<TWaitableRoot<TSharepointRoot>> fRoot;
  Ref<TSharePointStorageService> fService;
  QString fTop;
};

// A file's, a folder's and the root's columns as the fake has them, none of them asked
// during the scan; the five list-item fields of a file cost one request, kept on the item.
TEST_F(SharePointColumnsTest, ColumnsOfFileFolderAndRootComeFromTheServerWhenShown)
{
  ScanFake({S("--site-title"), S("Team \u00c9quipe"), S("--storage"), S("1000"), S("--storage-fraction"), S("0.25")});
  if (IsSkipped() || HasFatalFailure())
    return;
  EXPECT_EQ(ColumnRequests(), 0) << fPeer.Requests().join(u'\n').toStdString();
  const Ref<IHierarchicalElement> lFile = Item(S("folder 0000/file 00000.bin"), htFile);
  const Ref<IHierarchicalElement> lOther = Item(S("folder 0001/file 00001.bin"), htFile);
  const Ref<IHierarchicalElement> lFolder = Item(S("folder 0000"), htFolder);
  const Ref<IHierarchicalElement> lTop = fRoot->GetRootFolder();
  ASSERT_TRUE(lFile && lOther && lFolder && lTop);
  const TComputeHere lHere;

  struct TCase
  {
    const char* What;
    Ref<IHierarchicalElement> Item;
    TShellColumnId Column;
    QString Expected;
  };
  const TCase lCases[] = {
      {"file's owner", lFile, Own(vt_Owner), S("Ada Owner")},
      {"file's author", lFile, Own(vt_OfficeAuthor), S("Ada Owner")},
      {"file's last saved by", lFile, TShellColumns::LastSavedBy(), S("Bob Editor")},
      {"file's keywords (the field, then the managed ones it lacks)", lFile, TShellColumns::Keywords(),
       S("alpha, beta, gamma")},
      {"file's version", lFile, Own(vt_Version), S("3.0")},
      {"file's free space (none: a file)", lFile, TShellColumns::Volume_FreeSpace(), QString()},
      {"folder's owner (files only)", lFolder, Own(vt_Owner), QString()},
      {"root folder's owner (files only)", lTop, Own(vt_Owner), QString()},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lCase.Item->GetFormattedString(lCase.Column), lCase.Expected) << lCase.What;
  // One request for the five fields of the file; the names came along with it.
  EXPECT_EQ(fPeer.CountOf(cListItemFields), 1);
  EXPECT_EQ(fPeer.CountOf(S("GetUserById")), 0);
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lCase.Item->GetFormattedString(lCase.Column), lCase.Expected) << "again: " << lCase.What;
  EXPECT_EQ(fPeer.CountOf(cListItemFields), 1);
  EXPECT_EQ(lOther->GetFormattedString(Own(vt_OfficeAuthor)), S("Ada Owner"));
  EXPECT_EQ(lOther->GetFormattedString(TShellColumns::Keywords()), S("alpha, beta, gamma"));
  EXPECT_EQ(fPeer.CountOf(cListItemFields), 2);

  // The versions: two earlier ones and the current one, asked once.
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_VersionCount)), 3);
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_VersionCount)), 3);
  EXPECT_EQ(fPeer.CountOf(S("@v)/Versions?")), 1);
  // The kind of listing, and the save date that is the change date.
  EXPECT_EQ(lFile->GetPlainValue(TSharePointStorageService::SharePointElementTypeColumn()),
            int(TSharepointEnumerationType::Files));
  EXPECT_GT(lFile->GetPlainValue(Own(vt_LastChange)), 0);
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_OfficeLastSaveDate)), lFile->GetPlainValue(Own(vt_LastChange)));
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_OfficeLastSaveDate)), lFolder->GetPlainValue(Own(vt_LastChange)));

  // A folder's space: the site's quota (1000 bytes used are a quarter of it), both kept
  // from one request.
  EXPECT_EQ(lFolder->GetPlainValue(TShellColumns::Volume_TotalSpace()), 4000);
  EXPECT_EQ(lFolder->GetPlainValue(TShellColumns::Volume_FreeSpace()), 3000);
  EXPECT_EQ(fPeer.CountOf(S("/_api/site/usage")), 1);
  // The root's volume: the site's title and space.
  EXPECT_EQ(fRoot->GetFormattedString(RootVolumeNameColumn), S("Team \u00c9quipe"));
  EXPECT_EQ(fRoot->GetPlainValue(TShellColumns::Volume_TotalSpace()), 4000);
  EXPECT_EQ(fRoot->GetPlainValue(TShellColumns::Volume_FreeSpace()), 3000);
  EXPECT_EQ(fPeer.CountOf(S("_api/Web/?$select=Title")), 1);
  // No value carries the login.
  for (const TCase& lCase : lCases)
    EXPECT_FALSE(lCase.Item->GetFormattedString(lCase.Column).contains(Password())) << lCase.What;
  for (const TShellColumnId& lColumn : {Own(vt_FullPath), Own(vt_DisplayPath), Own(vt_PathWithoutName), Own(vt_Title)})
    for (const Ref<IHierarchicalElement>& lItem : {lFile, lFolder, lTop}) {
      EXPECT_FALSE(lItem->GetFormattedString(lColumn).contains(Password()));
      EXPECT_FALSE(lItem->GetFormattedString(lColumn).contains(S("columns@")));
    }
  EXPECT_FALSE(fRoot->GetFormattedString(RootVolumeNameColumn).contains(Password()));
}

// A file outside every list: its author and editor from its Author and ModifiedBy.
TEST_F(SharePointColumnsTest, AFileOutsideEveryListHasItsAuthorAndEditor)
{
  ScanFake({S("--names")}, S("/sites/team/Loose"));
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalElement> lFile = Item(S("loose's #1.txt"), htFile);
  ASSERT_TRUE(lFile);
  const TComputeHere lHere;
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_Owner)), S("Ada Owner"));
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_OfficeAuthor)), S("Ada Owner"));
  EXPECT_EQ(lFile->GetFormattedString(TShellColumns::LastSavedBy()), S("Bob Editor"));
  EXPECT_EQ(lFile->GetFormattedString(TShellColumns::Keywords()), QString());
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_Version)), QString());
  // The list-item request was refused once; the two users asked once each, and kept.
  EXPECT_EQ(fPeer.CountOf(cListItemFields), 1);
  EXPECT_EQ(fPeer.CountOf(S("@v)/Author?")), 1);
  EXPECT_EQ(fPeer.CountOf(S("@v)/ModifiedBy?")), 1);
}

// Before the sign-in (and after it was reset) the columns are empty, not kept, and ask
// nothing; signed in again, the same cells are filled.
TEST_F(SharePointColumnsTest, NothingIsAskedOrKeptWhileNotSignedIn)
{
  ScanFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalElement> lFile = Item(S("folder 0002/file 00002.bin"), htFile);
  const Ref<IHierarchicalElement> lFolder = Item(S("folder 0002"), htFolder);
  ASSERT_TRUE(lFile && lFolder);
  fService->ResetAuthentication();
  ASSERT_NE(fService->GetAuthenticationState(), TAuthenticationState::Authenticated);
  const int lBefore = int(fPeer.Requests().size());
  const TComputeHere lHere;
  const TShellColumnId lFileColumns[] = {
      Own(vt_Owner),   Own(vt_OfficeAuthor), TShellColumns::Keywords(), TShellColumns::LastSavedBy(),
      Own(vt_Version), Own(vt_VersionCount)};
  for (const TShellColumnId& lColumn : lFileColumns) {
    bool lCacheable = true;
    EXPECT_TRUE(VarIsNullOrEmpty(Supplied(lFile, lColumn, lCacheable)));
    EXPECT_FALSE(lCacheable);
    EXPECT_EQ(lFile->GetFormattedString(lColumn), QString());
  }
  for (const TShellColumnId& lColumn : {TShellColumns::Volume_FreeSpace(), TShellColumns::Volume_TotalSpace()}) {
    bool lCacheable = true;
    EXPECT_TRUE(VarIsNullOrEmpty(Supplied(lFolder, lColumn, lCacheable)));
    EXPECT_FALSE(lCacheable);
    EXPECT_EQ(lFolder->GetPlainValue(lColumn), 0);
  }
  EXPECT_EQ(fRoot->GetFormattedString(RootVolumeNameColumn), QString());
  EXPECT_EQ(int(fPeer.Requests().size()), lBefore) << fPeer.Requests().join(u'\n').toStdString();
  EXPECT_NE(fService->GetAuthenticationState(), TAuthenticationState::Authenticated);

  fService->SignIn();
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_Owner)), S("Ada Owner"));
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_VersionCount)), 3);
  EXPECT_EQ(lFolder->GetPlainValue(TShellColumns::Volume_TotalSpace()), 4000);
  EXPECT_EQ(fRoot->GetFormattedString(RootVolumeNameColumn), S("Team Site"));
}

// A file the server no longer has: its cells are empty, nothing raises.
TEST_F(SharePointColumnsTest, AFileGoneFromTheServerHasEmptyCells)
{
  ScanFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalElement> lFile = Item(S("folder 0003/file 00003.bin"), htFile);
  ASSERT_TRUE(lFile);
  fService->Delete(Ref<IHierarchicalBase>(lFile), true);
  ASSERT_FALSE(fPeer.Tree().Files.contains(S("folder 0003/file 00003.bin")));
  const TComputeHere lHere;
  for (const TShellColumnId& lColumn :
       {Own(vt_Owner), Own(vt_OfficeAuthor), TShellColumns::Keywords(), TShellColumns::LastSavedBy(), Own(vt_Version)})
    EXPECT_EQ(lFile->GetFormattedString(lColumn), QString());
  bool lCacheable = true;
  EXPECT_TRUE(VarIsNullOrEmpty(Supplied(lFile, Own(vt_VersionCount), lCacheable)));
  EXPECT_FALSE(lCacheable);
  EXPECT_GE(fPeer.CountOf(S("@v)/Versions?")), 1);
}

// Answers that never come (the connection closes): empty cells, not kept, nothing raises.
TEST_F(SharePointColumnsTest, ACutConnectionGivesEmptyCellsThatAreAskedAgain)
{
  fSettings->SetMaxThrottleWaitTime(0); // a cut answer is not asked again
  ScanFake({S("--cut"), cListItemFields, S("--cut"), S("@v)/Author?"), S("--cut"), S("@v)/ModifiedBy?"), S("--cut"),
            S("/_api/site/usage"), S("--cut"), S("_api/Web/?$select=Title"), S("--cut"), S("@v)/Versions?")});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalElement> lFile = Item(S("folder 0000/file 00004.bin"), htFile);
  const Ref<IHierarchicalElement> lFolder = Item(S("folder 0000"), htFolder);
  ASSERT_TRUE(lFile && lFolder);
  const TComputeHere lHere;
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_Owner)), QString());
  EXPECT_EQ(lFile->GetFormattedString(TShellColumns::Keywords()), QString());
  {
    bool lCacheable = true;
    EXPECT_TRUE(VarIsNullOrEmpty(Supplied(lFile, Own(vt_VersionCount), lCacheable)));
    EXPECT_FALSE(lCacheable);
  }
  for (const TShellColumnId& lColumn : {TShellColumns::Volume_FreeSpace(), TShellColumns::Volume_TotalSpace()}) {
    bool lCacheable = true;
    EXPECT_TRUE(VarIsNullOrEmpty(Supplied(lFolder, lColumn, lCacheable)));
    EXPECT_FALSE(lCacheable);
  }
  bool lCacheable = true;
  EXPECT_TRUE(VarIsNullOrEmpty(Supplied(fRoot->GetRootFolder(), RootVolumeNameColumn, lCacheable)));
  EXPECT_FALSE(lCacheable);
  EXPECT_EQ(fRoot->GetFormattedString(RootVolumeNameColumn), QString());
  EXPECT_GE(fPeer.CountOf(S("CUT")), 5);
  // Nothing was kept: the next read asks again.
  const int lAsked = fPeer.CountOf(S("CUT"));
  EXPECT_EQ(lFolder->GetPlainValue(TShellColumns::Volume_TotalSpace()), 0);
  EXPECT_GT(fPeer.CountOf(S("CUT")), lAsked);
}

// The level of a host's site collections: its title as a column, no space of its own; each
// site collection's folder has its own site's.
TEST_F(SharePointColumnsTest, TheSiteCollectionsLevelIsTitledAndItsSitesHaveTheirSpace)
{
  ScanFake({S("--site"), S("/sites/other"), S("--storage"), S("600"), S("--storage-fraction"), S("0.5")}, QString(),
           true);
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalElement> lTop = fRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lSite = fRoot->GetElementByPath(
      QStringLiteral("sharepoint:http://127.0.0.1:%1/sites/other/").arg(fPeer.Port()), false, {htFolder}, nullptr);
  ASSERT_TRUE(lTop && lSite);
  const TComputeHere lHere;
  const QString lTitle = QStringLiteral("Site Collections on sharepoint://127.0.0.1:%1").arg(fPeer.Port());
  bool lCacheable = false;
  EXPECT_EQ(Supplied(lTop, Own(vt_Title), lCacheable).toString(), lTitle);
  EXPECT_EQ(fRoot->GetTitle(), lTitle);
  EXPECT_TRUE(VarIsNullOrEmpty(Supplied(lTop, TShellColumns::Volume_TotalSpace(), lCacheable)));
  EXPECT_EQ(fRoot->GetFormattedString(RootVolumeNameColumn), QString());
  EXPECT_EQ(lSite->GetPlainValue(TShellColumns::Volume_TotalSpace()), 1200);
  EXPECT_EQ(lSite->GetPlainValue(TShellColumns::Volume_FreeSpace()), 600);
  EXPECT_EQ(fPeer.CountOf(S("/sites/other/_api/site/usage")), 1);
  EXPECT_FALSE(lTitle.contains(Password()));
}

// A view on the main thread never waits for the server: the cell is empty until the
// background query has the answer, whose report the view gets; the other fields of the
// same answer are then there without a request of their own.
TEST_F(SharePointColumnsTest, TheMainThreadGetsTheFieldsInTheBackgroundWithOneRequest)
{
  ScanFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  ASSERT_TRUE(IsMainThread());
  const Ref<IHierarchicalElement> lFile = Item(S("folder 0001/file 00005.bin"), htFile);
  ASSERT_TRUE(lFile);
  const Ref<TChangeCounter> lCounter = Make<TChangeCounter>(lFile.get());
  const auto lObservable = Supports<IObservable<Ref<IHierarchicalObject>>>(Ref<IHierarchicalRoot>(fRoot));
  ASSERT_TRUE(lObservable);
  lObservable->Subscribe(lCounter);
  QString lOwner;
  int lReads = 0;
  for (;;) {
    const int lSeen = lCounter->Count();
    lOwner = lFile->GetFormattedString(Own(vt_Owner));
    ++lReads;
    if (!lOwner.isEmpty() || !lCounter->WaitBeyond(lSeen))
      break;
  }
  lObservable->Unsubscribe(lCounter);
  EXPECT_EQ(lOwner, S("Ada Owner"));
  EXPECT_GE(lReads, 2); // the first read answered at once, without the value
  EXPECT_EQ(lFile->GetFormattedString(TShellColumns::LastSavedBy()), S("Bob Editor"));
  EXPECT_EQ(lFile->GetFormattedString(TShellColumns::Keywords()), S("alpha, beta, gamma"));
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_OfficeAuthor)), S("Ada Owner"));
  EXPECT_EQ(fPeer.CountOf(cListItemFields), 1);
}

// An item the look-up made (not kept by the scan, so without dates): its dates are the
// server's, asked once.
TEST_F(SharePointColumnsTest, AnItemWithoutDatesHasTheServersDates)
{
  ScanFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  const Ref<IHierarchicalElement> lFile = Item(S("folder 0001/file 00001.bin"), htFile);
  ASSERT_TRUE(lFile);
  const TComputeHere lHere;
  const auto lUtc = [](int pYear, int pMonth, int pDay, int pHour, int pMinute) {
    const QDateTime lTime(QDate(pYear, pMonth, pDay), QTime(pHour, pMinute), Qt::UTC);
    return int64_t(TQivFileTime::FromUnixTime(lTime.toSecsSinceEpoch(), 0).Date);
  };
  // The fake's file 1: changed 2024-02-02 10:01, made 2019-01-01 00:00 (UTC).
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_LastChange)), lUtc(2024, 2, 2, 10, 1));
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_OfficeLastSaveDate)), lUtc(2024, 2, 2, 10, 1));
  EXPECT_EQ(fPeer.CountOf(S("@v)/?$select=")), 1);
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_LastChange)), lUtc(2024, 2, 2, 10, 1));
  EXPECT_EQ(fPeer.CountOf(S("@v)/?$select=")), 1);
  bool lCacheable = false;
  EXPECT_EQ(VarToInt64Def(Supplied(lFile, Own(vt_CreationDate), lCacheable), 0), lUtc(2019, 1, 1, 0, 0));
  EXPECT_TRUE(lCacheable);
}

// The root's path, title and items are written as the enumerator writes addresses:
// "sharepoint:" and the web address, with no "/" between them.
TEST_F(SharePointColumnsTest, TheRootsPathIsThePrefixAndTheAddress)
{
  ScanFake({});
  if (IsSkipped() || HasFatalFailure())
    return;
  const QString lLibrary = fPeer.Address() + u'/';
  EXPECT_EQ(fRoot->GetPath(), lLibrary);
  EXPECT_EQ(fRoot->GetRootFolder()->GetFullPath(), lLibrary);
  EXPECT_EQ(fRoot->GetTitle(), lLibrary);
  const Ref<IHierarchicalElement> lFolder =
      fRoot->GetElementByPath(lLibrary + S("folder%200002/"), false, {htFolder}, nullptr);
  ASSERT_TRUE(lFolder);
  EXPECT_EQ(lFolder->GetFullPath(), lLibrary + S("folder%200002/"));
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), 3);
}

} // namespace
