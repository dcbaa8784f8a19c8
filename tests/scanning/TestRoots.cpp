// The root base (state, lookups, enumerators, own columns, titles, services, disposal),
// the exact path comparer of Unix roots, and the list of roots.
#include "core/base/Qiv.StringUtils.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "platform/Platform.Volumes.h"
#include "scanning/Qiv.Roots.Comparer.h"
#include "scanning/Qiv.Roots.Values.h"
#include "tests/scanning/RootsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace RootsTest;

namespace {

class TRecordingObserver : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalRoot>>
{
public:
  void Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation) override
  {
    Events.append(qMakePair(pRoot ? pRoot->GetPath() : QString(), pOperation));
  }
  QList<QPair<QString, TElementOperation>> Events;
};

class TElementObserver : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  void Update(const Ref<IHierarchicalObject>&, TElementOperation) override { ++Calls; }
  int Calls = 0;
};

// /data with a/ (f.txt, b/) and a link folder l/ that holds the link folder m/.
Ref<TRoot> DataRoot()
{
  Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("/data"));
  TNode* lA = lRoot->Folder()->Add(htFolder, QStringLiteral("a"));
  lA->Add(htFile, QStringLiteral("f.txt"));
  lA->Add(htFolder, QStringLiteral("b"));
  TNode* lLink = lRoot->Folder()->Add(htFolder, QStringLiteral("l"), 0x400);
  lLink->Add(htFolder, QStringLiteral("m"), 0x400);
  return lRoot;
}

} // namespace

// ---- the root base ------------------------------------------------------------------------

TEST(BaseRoot, ANewRootIsInitializingAndModifiable)
{
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("/data"), false);
  EXPECT_EQ(lRoot->GetState(), 0x201u);
  EXPECT_FALSE(lRoot->IsCancellationRequested());
  EXPECT_TRUE(IsActiveRootState(lRoot->GetState()));
  EXPECT_FALSE(IsActiveRootState(lRoot->GetState() | rsDisposed));
  EXPECT_FALSE(IsActiveRootState(rsModifiable | rsScanFinished));
}

TEST(BaseRoot, IncludeStatesReportsOnlyNewBits)
{
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("/data"), false);
  EXPECT_TRUE(lRoot->IncludeStates(rsScanning));
  EXPECT_FALSE(lRoot->IncludeStates(rsScanning));
  EXPECT_TRUE(lRoot->IncludeStates(rsScanning | rsComparing));
  lRoot->ExcludeStates(rsScanning | rsInitializing);
  EXPECT_EQ(lRoot->GetState(), rsComparing | rsModifiable);
}

TEST(BaseRoot, GetElementByPathWalksDownFromTheRootFolder)
{
  const Ref<TRoot> lRoot = DataRoot();
  const THierarchicalObjectTypes lFolder{htFolder};
  struct TCase
  {
    const char* Path;
    THierarchicalObjectTypes Types;
    const char* Expected; // full path of the answer; nullptr: nil
  };
  const TCase cCases[] = {
      {"/data", lFolder, "/data"},
      {"/data/", lFolder, "/data"},
      {"/data", {htFile}, nullptr},
      {"/", lFolder, nullptr},                                                  // above the root folder
      {"/data/a/b", lFolder, "/data/a/b"},                                      //
      {"/data/a/b/", lFolder, "/data/a/b"},                                     //
      {"/data/a/f.txt", {htFile}, "/data/a/f.txt"},                             //
      {"/data/a/f.txt", lFolder, nullptr},                                      // wrong kind
      {"/data/a/f.txt/x", THierarchicalObjectTypes{htFolder, htFile}, nullptr}, // a file on the way
      {"/data/missing/b", lFolder, nullptr},                                    //
      {"/data/A/b", lFolder, nullptr},                                          // exact letter case
      {"/database", lFolder, nullptr},                                          // a sibling, not a child
  };
  for (const TCase& lCase : cCases) {
    const Ref<IHierarchicalElement> lElement =
        lRoot->GetElementByPath(QString::fromUtf8(lCase.Path), false, lCase.Types, nullptr);
    const QString lAnswer = lElement ? lElement->GetFullPath() : QStringLiteral("nil");
    EXPECT_EQ(lAnswer, lCase.Expected ? QString::fromUtf8(lCase.Expected) : QStringLiteral("nil")) << lCase.Path;
  }
}

TEST(BaseRoot, GetElementByPathWithFileCollectionAnswersTheFilesNode)
{
  const Ref<TRoot> lRoot = DataRoot();
  const Ref<IHierarchicalElement> lFiles =
      lRoot->GetElementByPath(QStringLiteral("/data/a"), false, {htFileCollection}, nullptr);
  ASSERT_NE(lFiles, nullptr);
  EXPECT_EQ(lFiles->GetHierarchicalObjectType(), htFileCollection);
  EXPECT_EQ(lFiles->GetParent()->GetFullPath(), QStringLiteral("/data/a"));
}

TEST(BaseRoot, GetElementByPathStartsAtAGivenElement)
{
  const Ref<TRoot> lRoot = DataRoot();
  const Ref<IHierarchicalElement> lA = lRoot->GetElementByPath(QStringLiteral("/data/a"), false, {htFolder}, nullptr);
  ASSERT_NE(lA, nullptr);
  const Ref<IHierarchicalElement> lB = lRoot->GetElementByPath(QStringLiteral("/data/a/b"), false, {htFolder}, lA);
  ASSERT_NE(lB, nullptr);
  EXPECT_EQ(lB->GetFullPath(), QStringLiteral("/data/a/b"));
  EXPECT_EQ(lRoot->GetElementByPath(QStringLiteral("/data"), false, {htFolder}, lA), nullptr); // above the start
}

TEST(BaseRoot, GetElementByPathOfAnotherHostIsNil)
{
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("ssh://host1/share"));
  lRoot->Folder()->Add(htFolder, QStringLiteral("a"));
  EXPECT_EQ(lRoot->GetElementByPath(QStringLiteral("ssh://host2/share/a"), false, {htFolder}, nullptr), nullptr);
  EXPECT_EQ(lRoot->GetElementByPath(QStringLiteral("sftp://host1/share/a"), false, {htFolder}, nullptr), nullptr);
  lRoot->Folder()->Add(htFolder, QStringLiteral("a b"));
  for (const char* lPath : {"ssh://host1/share/a", "ssh://bob:pw@host1/share/a", "ssh://host1/share/a%20b"}) {
    const Ref<IHierarchicalElement> lSame =
        lRoot->GetElementByPath(QString::fromUtf8(lPath), false, {htFolder}, nullptr);
    ASSERT_NE(lSame, nullptr) << lPath;
    EXPECT_EQ(lSame->GetObjectName(),
              QString::fromUtf8(lPath).endsWith(QStringLiteral("%20b")) ? QStringLiteral("a b") : QStringLiteral("a"))
        << lPath;
  }
}

TEST(BaseRoot, LinksAreEnumeratedOnlyWhenFollowedOrBelowALink)
{
  TRegistrations lRegistrations;
  const Ref<TRoot> lRoot = DataRoot();
  const Ref<IHierarchicalElement> lLink =
      lRoot->GetElementByPath(QStringLiteral("/data/l"), false, {htFolder}, nullptr);
  const Ref<IHierarchicalElement> lInner =
      lRoot->GetElementByPath(QStringLiteral("/data/l/m"), false, {htFolder}, nullptr);
  ASSERT_NE(lLink, nullptr);
  ASSERT_NE(lInner, nullptr);

  EXPECT_EQ(lRoot->CreateEnumerator({}, lLink), nullptr);
  EXPECT_TRUE(TAskedPaths::Instance().Take().isEmpty());
  EXPECT_NE(lRoot->CreateEnumerator({heoFollowLinks}, lLink), nullptr);
  EXPECT_EQ(TAskedPaths::Instance().Take(), QStringList{QStringLiteral("/data/l")});
  EXPECT_NE(lRoot->CreateEnumerator({}, lInner), nullptr); // its parent is itself a link
  EXPECT_EQ(TAskedPaths::Instance().Take(), QStringList{QStringLiteral("/data/l/m")});
}

TEST(BaseRoot, CreateEnumeratorAsksForStoredItemsById)
{
  TRegistrations lRegistrations;
  const Ref<TRoot> lRoot = DataRoot();
  lRoot->SetRootEnumerator(Make<TEnumerator>(QStringLiteral("/data"), TEnumeratorCapabilities{ecItemIds}));
  TNode* lItem = lRoot->Folder()->Add(htFolder, QStringLiteral("snap"));
  lItem->SetValue(StoredItemIdColumn, 42);

  EXPECT_NE(lRoot->CreateEnumerator({}, Ref<IHierarchicalBase>(lItem)), nullptr);
  EXPECT_NE(lRoot->CreateEnumerator({}, nullptr), nullptr);                                 // the root folder
  EXPECT_NE(lRoot->CreateEnumerator({}, Ref<IHierarchicalBase>(lRoot->Folder())), nullptr); // the same
  EXPECT_EQ(TAskedPaths::Instance().Take(),
            (QStringList{QStringLiteral("{SQLiteID:42}"), QStringLiteral("/data"), QStringLiteral("/data")}));
}

TEST(BaseRoot, CreateEnumeratorOfAnUnsupportedPathIsNil)
{
  TRegistrations lRegistrations;
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("/unsupported/x"));
  EXPECT_EQ(lRoot->CreateEnumerator({}, nullptr), nullptr);
}

TEST(BaseRoot, PercentOfAVolumeWithoutCapacityIsEmpty)
{
  const Ref<TRoot> lRoot = DataRoot();
  lRoot->Folder()->SetValue(Own(vt_Allocated), 4096);
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_Percent)), QString());
}

TEST(BaseRoot, ADisposedRootAnswersOnlyItsBasicColumns)
{
  const Ref<TRoot> lRoot = DataRoot();
  lRoot->Folder()->SetValue(Own(vt_Size), 1234);
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_Size)), QStringLiteral("1234"));
  lRoot->Dispose();
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_Size)), QString());
  EXPECT_EQ(lRoot->GetFormattedString(RootProgressColumn), QString());
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_FullPath)), QStringLiteral("/data"));
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_Name)), QStringLiteral("/data"));
}

TEST(BaseRoot, DisposeClosesTheRootOnce)
{
  const Ref<TRoot> lRoot = DataRoot();
  const Ref<TElementObserver> lObserver = Make<TElementObserver>();
  lRoot->Subscribe(lObserver);
  lRoot->Notify(Ref<IHierarchicalObject>(lRoot->Folder()), tvoChanged);
  EXPECT_EQ(lObserver->Calls, 1);
  lRoot->IncludeStates(rsAutoUpdate);
  const Ref<IDisposeToken> lToken = Supports<IDisposeToken>(Ref<IHierarchicalRoot>(lRoot.get()));
  ASSERT_NE(lToken, nullptr);
  EXPECT_FALSE(lToken->IsDisposed());

  lRoot->Dispose();
  lRoot->Dispose();
  EXPECT_TRUE(lToken->IsDisposed());
  EXPECT_TRUE(lRoot->HasState(rsDisposed | rsTerminated));
  EXPECT_FALSE(lRoot->HasState(rsAutoUpdate));
  EXPECT_TRUE(lRoot->IsCancellationRequested());
  lRoot->Notify(Ref<IHierarchicalObject>(lRoot->Folder()), tvoChanged);
  EXPECT_EQ(lObserver->Calls, 1); // the observers were dropped
}

TEST(BaseRoot, TerminateCancelsTheScan)
{
  const Ref<TRoot> lRoot = DataRoot();
  lRoot->Terminate();
  EXPECT_TRUE(lRoot->HasState(rsTerminated));
  EXPECT_TRUE(lRoot->IsCancellationRequested());
  EXPECT_FALSE(lRoot->HasState(rsDisposed));
}

TEST(BaseRoot, ScanPathsKeepNoCredentials)
{
  const struct
  {
    const char* Path;
    const char* Kept;
  } cCases[] = {
      {"ssh://alice:s3cret@host/dir", "ssh://host/dir"},
      {"ssh://alice@host:2222/dir", "ssh://host:2222/dir"},
      {"ssh://host/dir%20x", "ssh://host/dir%20x"},     // no credentials: the text stays as given
      {"/home/alice:s3cret@x", "/home/alice:s3cret@x"}, // a local path is no address
  };
  for (const auto& lCase : cCases) {
    const Ref<TRoot> lRoot = Make<TRoot>(QString::fromUtf8(lCase.Path));
    const QString lKept = QString::fromUtf8(lCase.Kept);
    EXPECT_EQ(lRoot->GetPath(), lKept) << lCase.Path;
    EXPECT_EQ(lRoot->ToString(), lKept) << lCase.Path;
    EXPECT_EQ(lRoot->GetFormattedString(Own(vt_FullPath)), lKept) << lCase.Path;
    EXPECT_FALSE(lRoot->GetTitle().contains(QStringLiteral("alice@"))) << lCase.Path;
  }
}

TEST(BaseRoot, TheTitleIsTheDecodedAddressUntilSet)
{
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("ssh://host/dir%20x"));
  EXPECT_EQ(lRoot->GetTitle(), QStringLiteral("ssh://host/dir x"));
  lRoot->SetTitle(QStringLiteral("Backup"));
  EXPECT_EQ(lRoot->GetTitle(), QStringLiteral("Backup"));
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_Title)), QStringLiteral("Backup"));
}

TEST(BaseRoot, TheScanTimeOfAnotherDayNamesTheDate)
{
  const Ref<TRoot> lRoot = DataRoot();
  EXPECT_EQ(lRoot->GetFormattedString(RootScanTimeColumn), QString());
  const TQivFileTime lNow = TQivFileTime::Now();
  lRoot->SetScanTimeStamp(lNow);
  EXPECT_EQ(lRoot->GetFormattedString(RootScanTimeColumn), QString()); // just started
  EXPECT_EQ(lRoot->GetPlainValue(RootScanTimeColumn), static_cast<int64_t>(lNow.Date));
  const TQivFileTime lLastYear(uint64_t(lNow.Date - 400ull * 24 * 3600 * TQivFileTime::TicksPerSecond));
  lRoot->SetScanTimeStamp(lLastYear);
  EXPECT_EQ(lRoot->GetFormattedString(RootScanTimeColumn),
            QStringLiteral(" (Scan of ") + lLastYear.ToString(false) + QLatin1Char(')'));
}

TEST(BaseRoot, RootOperationsAreResolvedByProtocolUntilDisposed)
{
  TRegistrations lRegistrations;
  const Ref<TRoot> lRoot = DataRoot();
  EXPECT_EQ(Supports<IRootOperations>(Ref<IHierarchicalRoot>(lRoot.get())), nullptr); // no protocol
  lRoot->SetRootEnumerator(Make<TEnumerator>(QStringLiteral("/data")));
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(lRoot.get()));
  ASSERT_NE(lOperations, nullptr);
  EXPECT_EQ(lRoot->GetRootOperations(), lOperations);
  lRoot->Dispose();
  EXPECT_EQ(lRoot->GetRootOperations(), nullptr);
}

// A query's answer carries no reference of its own: operations made while the root is
// disposed on another thread are not kept, and the root answers none instead of an object
// that dies on return.
TEST(BaseRoot, ARootDisposedWhileItsOperationsAreMadeAnswersNone)
{
  // Disposes the root once, when the operations ask for the protocol.
  class TDisposingEnumerator : public TEnumerator
  {
  public:
    using TEnumerator::TEnumerator;
    QString GetFormattedString(const TShellColumnId& pColumn) override
    {
      if (pColumn == Own(vt_ProtocolPrefix))
        if (const std::function<void()> lDispose = std::exchange(DisposeRoot, nullptr))
          lDispose();
      return TEnumerator::GetFormattedString(pColumn);
    }
    std::function<void()> DisposeRoot;
  };
  TRegistrations lRegistrations;
  const Ref<TRoot> lRoot = DataRoot();
  const Ref<TDisposingEnumerator> lEnumerator = Make<TDisposingEnumerator>(QStringLiteral("/data"));
  lRoot->SetRootEnumerator(lEnumerator);
  lEnumerator->DisposeRoot = [&] { lRoot->Dispose(); };
  EXPECT_EQ(Supports<IRootOperations>(Ref<IHierarchicalRoot>(lRoot.get())), nullptr);
  EXPECT_FALSE(lEnumerator->DisposeRoot); // the disposal came between the root's checks
}

TEST(BaseRoot, TheRemoteStorageServiceIsKeptOnceFound)
{
  TRegistrations lRegistrations;
  const Ref<TRoot> lRoot = DataRoot();
  lRoot->SetRootEnumerator(Make<TEnumerator>(QStringLiteral("/data")));
  const Ref<IRemoteStorageService> lFirst = lRoot->GetRemoteStorageService();
  ASSERT_NE(lFirst, nullptr);
  EXPECT_EQ(lRoot->GetRemoteStorageService(), lFirst);

  const Ref<TRoot> lUnsupported = Make<TRoot>(QStringLiteral("/unsupported"));
  EXPECT_EQ(lUnsupported->GetRemoteStorageService(), nullptr);
}

TEST(BaseRoot, UnixAndLocalRootsCompareExactlyOthersIgnoreCase)
{
  const Ref<TRoot> lUnix = Make<TRoot>(QStringLiteral("ssh://host/data"));
  const Ref<TRoot> lLocal = Make<TRoot>(QStringLiteral("/data"), false);
  const Ref<TRoot> lOther = Make<TRoot>(QStringLiteral("\\\\server\\share"), false);
  EXPECT_FALSE(lUnix->GetPathComparer()->Equals(QStringLiteral("ssh://host/Data"), QStringLiteral("ssh://host/data")));
  EXPECT_FALSE(lLocal->GetPathComparer()->Equals(QStringLiteral("/Data"), QStringLiteral("/data")));
  EXPECT_TRUE(
      lOther->GetPathComparer()->Equals(QStringLiteral("\\\\server\\Share"), QStringLiteral("\\\\server\\share")));
}

// ---- the comparer of Unix roots -------------------------------------------------------------

TEST(UnixRootComparer, PlainPathsExactlyAddressesByIdentity)
{
  const Ref<IStringEqualityComparer> lComparer = TUnixRootComparer::Instance();
  EXPECT_EQ(lComparer, TUnixRootComparer::Instance());
  const struct
  {
    const char* Left;
    const char* Right;
    bool Equal;
  } cCases[] = {
      {"/home/a", "/home/a", true},
      {"/home/a", "/home/A", false},
      {"/home/a", "/home/a/", false},
      {"ssh://bob:pw@host/dir", "ssh://host/dir", true},
      {"ssh://host:22/dir", "ssh://host:2222/dir", true},
      {"ssh://HOST/dir", "ssh://host/dir", true},
      {"ssh://host/Dir", "ssh://host/dir", false},
      {"ssh://host/dir", "ssh://other/dir", false},
      {"ssh://host/dir", "/dir", false},
  };
  for (const auto& lCase : cCases) {
    const QString lLeft = QString::fromUtf8(lCase.Left);
    const QString lRight = QString::fromUtf8(lCase.Right);
    EXPECT_EQ(lComparer->Equals(lLeft, lRight), lCase.Equal) << lCase.Left << " " << lCase.Right;
    if (lCase.Equal) {
      EXPECT_EQ(lComparer->GetHashCode(lLeft), lComparer->GetHashCode(lRight)) << lCase.Left;
    }
  }
}

// ---- the list of roots ----------------------------------------------------------------------

TEST(ScanRoots, ARootIsFoundAgainWithOrWithoutItsTrailingDelimiter)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lFirst = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/x"), true);
  ASSERT_NE(lFirst, nullptr);
  EXPECT_EQ(lRoots->CreateRootIfNotExists(QStringLiteral("/fake/x/"), true), lFirst);
  EXPECT_EQ(lRoots->CreateRootIfNotExists(QStringLiteral("/fake/x"), true), lFirst);
  EXPECT_EQ(lRoots->GetCount(), 1);
  // Exact: another letter case is another folder.
  EXPECT_NE(lRoots->CreateRootIfNotExists(QStringLiteral("/fake/X"), true), lFirst);
  // A folder below a scanned root gets a root of its own.
  const Ref<IHierarchicalRoot> lBelow = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/x/sub"), true);
  EXPECT_NE(lBelow, lFirst);
  EXPECT_EQ(lRoots->GetCount(), 3);
  EXPECT_EQ(lRoots->GetOldestRoot(), lFirst);
  lRoots->Dispose();
}

TEST(ScanRoots, SpecialPathsGetTheirKeys)
{
  TRegistrations lRegistrations;
  const struct
  {
    const char* Path;
    const char* Key;
  } cCases[] = {{"\\\\", "\\\\*"}, {"s3://", "s3://*"}, {"S3://", "S3://*"}, {"dsmxml:/fake/scan", "/fake/scan"}};
  for (const auto& lCase : cCases) {
    const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
    const Ref<IHierarchicalRoot> lRoot = lRoots->CreateRootIfNotExists(QString::fromUtf8(lCase.Path), true);
    ASSERT_NE(lRoot, nullptr) << lCase.Path;
    EXPECT_EQ(lRoot->GetPath(), QString::fromUtf8(lCase.Key)) << lCase.Path;
    lRoots->Dispose();
  }
}

namespace {

// A kind of target the program itself does not have: "vault://" addresses of boxes in a
// store, whose bare prefix addresses every box; its roots are TVaultRoots.
class TVaultEnumerator : public TEnumerator
{
public:
  using TEnumerator::TEnumerator;

  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions&)
  {
    if (!pPath.startsWith(QStringLiteral("vault://"), Qt::CaseInsensitive))
      return nullptr;
    return Make<TVaultEnumerator>(pPath);
  }
  static QString ProtocolPrefix() { return QStringLiteral("vault:"); }
  static QList<THierarchicalEnumeratorProtocol> AddressProtocols() { return {{QStringLiteral("vault://"), true}}; }

  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    return pColumn == Own(vt_ProtocolPrefix) ? ProtocolPrefix() : TEnumerator::GetFormattedString(pColumn);
  }
};

class TVaultRoot : public TRoot
{
public:
  using TRoot::TRoot;
};

} // namespace

TEST(ScanRoots, ATargetRegisteredLaterGetsItsRootsAndItsWholeServiceKey)
{
  TRegistrations lRegistrations([] {
    static const bool lRegistered = [] {
      THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TVaultEnumerator>(), true);
      return true;
    }();
    (void)lRegistered;
    TQivGlobalContainer::RegisterType<IHierarchicalRoot, TVaultRoot>(TVaultEnumerator::ProtocolPrefix());
  });
  const struct
  {
    const char* Path;
    const char* Key;
  } cCases[] = {
      {"vault://", "vault://*"},                    // the whole store
      {"VAULT://", "VAULT://*"},                    // the prefix in another case, kept as given
      {"vault://box/photos", "vault://box/photos"}, // a prefix with a path
      {"Vault://box", "Vault://box"},
  };
  for (const auto& lCase : cCases) {
    const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
    const Ref<IHierarchicalRoot> lRoot = lRoots->CreateRootIfNotExists(QString::fromUtf8(lCase.Path), true);
    ASSERT_NE(lRoot, nullptr) << lCase.Path;
    EXPECT_NE(dynamic_cast<TVaultRoot*>(lRoot.get()), nullptr) << lCase.Path;
    EXPECT_EQ(lRoot->GetPath(), QString::fromUtf8(lCase.Key)) << lCase.Path;
    // Asked for again, the address finds the root it made.
    EXPECT_EQ(lRoots->CreateRootIfNotExists(QString::fromUtf8(lCase.Path), true), lRoot) << lCase.Path;
    EXPECT_EQ(lRoots->GetCount(), 1) << lCase.Path;
    lRoots->Dispose();
  }
  // Other addresses stay with the classes after it.
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lOther = lRoots->CreateRootIfNotExists(QStringLiteral("vaults://box"), true);
  ASSERT_NE(lOther, nullptr);
  EXPECT_EQ(dynamic_cast<TVaultRoot*>(lOther.get()), nullptr);
  EXPECT_EQ(lOther->GetPath(), QStringLiteral("vaults://box"));
  lRoots->Dispose();
}

TEST(ScanRoots, AScanFilePathGetsANewRootEveryTime)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lFirst = lRoots->CreateRootIfNotExists(QStringLiteral("dsmxml:/fake/a"), true);
  const Ref<IHierarchicalRoot> lSecond = lRoots->CreateRootIfNotExists(QStringLiteral("dsmxml:/fake/a"), true);
  EXPECT_NE(lFirst, lSecond);
  EXPECT_EQ(lRoots->GetCount(), 2);
  lRoots->Dispose();
}

TEST(ScanRoots, AFullListDropsItsOldestRoot)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>(2);
  const Ref<TRecordingObserver> lObserver = Make<TRecordingObserver>();
  lRoots->Subscribe(lObserver);
  const Ref<IHierarchicalRoot> lA = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/a"), true);
  lA->SetState(lA->GetState() | rsAutoUpdate);
  lRoots->CreateRootIfNotExists(QStringLiteral("/fake/b"), true);
  lRoots->CreateRootIfNotExists(QStringLiteral("/fake/c"), true);
  EXPECT_EQ(lRoots->GetCount(), 2);
  EXPECT_EQ(lRoots->GetOldestRoot()->GetPath(), QStringLiteral("/fake/b"));
  EXPECT_EQ(lA->GetState() & (rsDisposed | rsAutoUpdate), rsDisposed);
  const QList<QPair<QString, TElementOperation>> cExpected = {{QStringLiteral("/fake/a"), tvoAdd},
                                                              {QStringLiteral("/fake/b"), tvoAdd},
                                                              {QStringLiteral("/fake/a"), tvoRemove},
                                                              {QStringLiteral("/fake/c"), tvoAdd}};
  EXPECT_EQ(lObserver->Events, cExpected);
  lRoots->Dispose();
  EXPECT_EQ(lRoots->GetCount(), 0);
}

TEST(ScanRoots, ARootNotAddedBelongsToItsCallerAlone)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lRoot = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/a"), false);
  ASSERT_NE(lRoot, nullptr);
  EXPECT_EQ(lRoots->GetCount(), 0);
  EXPECT_EQ(dynamic_cast<TRoot*>(lRoot.get())->GetOwner(), nullptr);
  lRoot->Dispose();
}

TEST(ScanRoots, FailuresToCreateARoot)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  try {
    lRoots->CreateRootIfNotExists(QString(), true);
    ADD_FAILURE() << "an empty path was taken";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(),
              QStringLiteral("The path given to TDSMCustomRoots.CreateRootIfNotExists() must not be empty"));
  }
  for (const char* lPath : {"/unsupported/x", "/noroot/x"}) {
    try {
      lRoots->CreateRootIfNotExists(QString::fromUtf8(lPath), true);
      ADD_FAILURE() << lPath;
    } catch (const ENotSupportedException& lError) {
      EXPECT_EQ(lError.Message(), QStringLiteral("This path type is not supported: ") + QString::fromUtf8(lPath));
    }
  }
  EXPECT_EQ(lRoots->GetCount(), 0);
}

TEST(ScanRoots, ScannedPathsAreQuotedAndSeparated)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  lRoots->CreateRootIfNotExists(QStringLiteral("/fake/a"), true);
  lRoots->CreateRootIfNotExists(QStringLiteral("/fake/b c"), true);
  EXPECT_EQ(TDSMCustomRoots::GetScannedPaths(lRoots, QStringLiteral(" ")),
            QStringLiteral("\"/fake/a\" \"/fake/b c\" "));
  lRoots->Dispose();
}

TEST(ScanRoots, ActiveScansCountsRootsAtWork)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const TRootStates cStates[] = {rsModifiable | rsScanFinished, rsScanning, rsComparing, rsInitializing | rsDisposed,
                                 rsInitializing};
  int lIndex = 0;
  for (TRootStates lState : cStates)
    lRoots->CreateRootIfNotExists(QStringLiteral("/fake/") + QString::number(lIndex++), true)->SetState(lState);
  EXPECT_EQ(TDSMCustomRoots::ActiveScans(lRoots), 3);
  EXPECT_EQ(TDSMCustomRoots::ActiveScans(nullptr), 0);
  lRoots->Dispose();
}

TEST(ScanRoots, RootsWithPathAreListedNearestFirst)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lTop = lRoots->CreateRootIfNotExists(QStringLiteral("/fake"), true);
  const Ref<IHierarchicalRoot> lInner = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/a"), true);
  lRoots->CreateRootIfNotExists(QStringLiteral("/fake/other"), true);
  EXPECT_EQ(TDSMCustomRoots::GetRootsWithPath(lRoots, QStringLiteral("/fake/a/b")),
            (QList<Ref<IHierarchicalRoot>>{lInner, lTop}));
  lRoots->Dispose();
}

// The roots of a path are those FindRootByPath answers for the path and each folder above
// it, nearest first; the list reads a path thousands of folders deep once rather than once
// for each folder above, and still answers the same roots in the same order.
TEST(ScanRoots, RootsWithADeepPathAreThoseOfEachFolderAbove)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  constexpr int cDepth = 1000;
  const auto lChain = [](int pDepth) { return QStringLiteral("/d").repeated(pDepth); };
  const auto lAddChain = [](TNode* pFolder, int pDepth) {
    QList<TNode*> lFolders;
    for (int lLevel = 0; lLevel < pDepth; ++lLevel)
      lFolders.append(pFolder = pFolder->Add(htFolder, QStringLiteral("d")));
    return lFolders;
  };
  // The top root holds the chain and a folder beside it; a folder 700 deep is where a
  // comparison starts (a root folder of its own). The inner root is the chain two deep.
  const Ref<IHierarchicalRoot> lTop = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/t"), true);
  TNode* const lTopFolder = dynamic_cast<TRoot*>(lTop.get())->Folder();
  lAddChain(lTopFolder, cDepth)[699]->SetStates({fsIsRoot});
  lTopFolder->Add(htFolder, QStringLiteral("e"))->Add(htFolder, QStringLiteral("f"))->Add(htFile, QStringLiteral("g"));
  const Ref<IHierarchicalRoot> lInner = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/t/d/d"), true);
  ASSERT_NE(lInner, lTop);
  lAddChain(dynamic_cast<TRoot*>(lInner.get())->Folder(), cDepth - 2);
  lRoots->CreateRootIfNotExists(QStringLiteral("/fake/other"), true);
  // A file-system root, which looks paths up in canonical form.
  const Ref<TFsRoot> lFs = Make<TFsRoot>(QStringLiteral("/data"));
  lAddChain(lFs->Folder(), cDepth);
  lRoots->AddRoot(lFs);

  // What each folder's own look-up answers, walking up as the list did.
  const auto lOneByOne = [&lRoots](QString pPath) {
    QList<Ref<IHierarchicalRoot>> lFound;
    for (; !pPath.isEmpty(); pPath = TPath::GetParentFolder(pPath))
      if (const Ref<IHierarchicalRoot> lRoot = lRoots->FindRootByPath(pPath))
        lFound.append(lRoot);
    return lFound;
  };
  const QString lDeep = QStringLiteral("/fake/t") + lChain(cDepth);
  const Ref<IHierarchicalRoot> lFsRoot(lFs.get());
  const struct
  {
    const char* Name;
    QString Path;
    QList<Ref<IHierarchicalRoot>> Expected;
  } lCases[] = {
      {"below one root", QStringLiteral("/fake/t/e/f"), {lTop}},
      {"a file below one root", QStringLiteral("/fake/t/e/f/g"), {lTop}},
      {"deep below two nested roots", lDeep, {lTop, lInner, lTop}},
      {"with a trailing delimiter", lDeep + QLatin1Char('/'), {lTop, lInner, lTop}},
      {"below the scanned folders", lDeep + QStringLiteral("/new/x.txt"), {lTop, lInner, lTop}},
      {"the comparison's folder", QStringLiteral("/fake/t") + lChain(700), {lTop, lInner, lTop}},
      {"the inner root itself", QStringLiteral("/fake/t/d/d"), {lInner, lTop}},
      {"the inner root with a delimiter", QStringLiteral("/fake/t/d/d/"), {lInner, lTop}},
      {"the top root itself", QStringLiteral("/fake/t"), {lTop}},
      {"not canonical", QStringLiteral("/fake/t/d/./d//d"), {lTop}},
      {"beside the roots", QStringLiteral("/fake/t2") + lChain(cDepth), {}},
      {"outside all roots", QStringLiteral("/elsewhere") + lChain(cDepth), {}},
      {"deep below a file-system root", QStringLiteral("/data") + lChain(cDepth), {lFsRoot}},
      {"the top of the file system", QStringLiteral("/"), {}},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QList<Ref<IHierarchicalRoot>> lFound = TDSMCustomRoots::GetRootsWithPath(lRoots, lCase.Path);
    EXPECT_EQ(lFound, lCase.Expected);
    EXPECT_EQ(lFound, lOneByOne(lCase.Path));
  }
  lRoots->Dispose();
}

TEST(ScanRoots, ScanRunsTheRootAndDropsOneThatFailsAtOnce)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lRoot = TDSMCustomRoots::Scan(QStringLiteral("/fake/good"), lRoots, false);
  ASSERT_NE(lRoot, nullptr);
  EXPECT_EQ(dynamic_cast<TRoot*>(lRoot.get())->Scans.load(), 1);
  EXPECT_EQ(TDSMCustomRoots::Scan(QStringLiteral("/fake/broken"), lRoots, false), nullptr);
  const Ref<IHierarchicalRoot> lBroken = lRoots->FindRootByPath(QStringLiteral("/fake/broken"));
  ASSERT_NE(lBroken, nullptr);
  EXPECT_TRUE((lBroken->GetState() & rsDisposed) != 0);
  EXPECT_EQ(TDSMCustomRoots::Scan(QStringLiteral("/unsupported"), lRoots, false), nullptr); // shown, not raised
  EXPECT_THROW(TDSMCustomRoots::Scan(QString(), lRoots, false), EInvalidArgumentValue);
  lRoots->Dispose();
}

// The command line and the settings expand a path where they read it; the scan takes it as
// given, so a name that reads like a variable after that stays the name it is.
TEST(ScanRoots, ScanTakesThePathAsGiven)
{
  TRegistrations lRegistrations;
  const TScopedEnvironmentVariable lVariable("KORVALIN_ROOTS_NAME", "other");
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lRoot =
      TDSMCustomRoots::Scan(QStringLiteral("/fake/%KORVALIN_ROOTS_NAME%"), lRoots, false);
  ASSERT_NE(lRoot, nullptr);
  EXPECT_EQ(lRoots->FindRootByPath(QStringLiteral("/fake/%KORVALIN_ROOTS_NAME%")), lRoot);
  EXPECT_EQ(lRoots->FindRootByPath(QStringLiteral("/fake/other")), nullptr);
  lRoots->Dispose();
}

// ---- the file-system root -------------------------------------------------------------------

TEST(FileSystemRoot, TitlesNameTheShareOrTheVolume)
{
  const Ref<TFsRoot> lNetwork = Make<TFsRoot>(QStringLiteral("/net/projects"));
  lNetwork->ExcludeStates(rsInitializing);
  EXPECT_EQ(lNetwork->GetTitle(), QStringLiteral("/net/projects   (//server/share/projects)"));

  const Ref<TFsRoot> lLocal = Make<TFsRoot>(QStringLiteral("/data"));
  lLocal->Folder()->SetText(RootVolumeNameColumn, QStringLiteral("Archive"));
  EXPECT_EQ(lLocal->GetDefaultTitle(), QString()); // still initializing
  lLocal->ExcludeStates(rsInitializing);
  EXPECT_EQ(lLocal->GetTitle(), QStringLiteral("/data  on  [Archive]"));

  const Ref<TFsRoot> lPlain = Make<TFsRoot>(QStringLiteral("/plain"));
  lPlain->ExcludeStates(rsInitializing);
  EXPECT_EQ(lPlain->GetTitle(), QStringLiteral("/plain"));
}

TEST(FileSystemRoot, LocalRootsComparePathsExactlyWithoutEncodingNames)
{
  const Ref<TFsRoot> lTop = Make<TFsRoot>(QStringLiteral("/"));
  EXPECT_TRUE(lTop->HasState(rsDriveRoot));
  const Ref<TFsRoot> lData = Make<TFsRoot>(QStringLiteral("/data"));
  EXPECT_FALSE(lData->HasState(rsDriveRoot));
  for (const Ref<TFsRoot>& lRoot : {lTop, lData}) {
    EXPECT_FALSE(lRoot->HasState(rsUnixPaths)); // names of local items are not percent-encoded
    EXPECT_FALSE(lRoot->GetPathComparer()->Equals(QStringLiteral("/Data"), QStringLiteral("/data")));
  }
  const Ref<TFsRoot> lShare = Make<TFsRoot>(QStringLiteral("//server/share"));
  EXPECT_TRUE(lShare->GetPathComparer()->Equals(QStringLiteral("//server/Share"), QStringLiteral("//server/share")));
}

TEST(FileSystemRoot, TheCapabilitiesOfAStoredScanTakeAwayLiveQueries)
{
  const Ref<TFsRoot> lRoot = Make<TFsRoot>(
      QStringLiteral("/data"),
      Make<TEnumerator>(QStringLiteral("/data"), TEnumeratorCapabilities{ecStoredScan, ecNoSecurityInfo}));
  EXPECT_FALSE(lRoot->HasState(rsModifiable));
  EXPECT_TRUE(lRoot->HasState(rsNoSecurityInfo));
}

TEST(FileSystemRoot, PathsAreLookedUpInCanonicalForm)
{
  const Ref<TFsRoot> lRoot = Make<TFsRoot>(QStringLiteral("/data"));
  lRoot->Folder()->Add(htFolder, QStringLiteral("a"))->Add(htFolder, QStringLiteral("b"));
  const Ref<IHierarchicalElement> lB =
      lRoot->GetElementByPath(QStringLiteral("/data/a/../a/./b"), false, {htFolder}, nullptr);
  ASSERT_NE(lB, nullptr);
  EXPECT_EQ(lB->GetFullPath(), QStringLiteral("/data/a/b"));
  EXPECT_EQ(lRoot->GetElementByPath(QStringLiteral("C:"), false, {htFolder}, nullptr), nullptr);

  const Ref<TFsRoot> lTop = Make<TFsRoot>(QStringLiteral("/"));
  EXPECT_EQ(lTop->GetElementByPath(QStringLiteral("/"), false, {htFolder}, nullptr), lTop->GetRootFolder());
}

// ---- the virtual root -----------------------------------------------------------------------

namespace {

Ref<TRoot> SizedRoot(const QString& pPath, int64_t pSize, const QString& pDrive = QString(), int64_t pCapacity = 0)
{
  Ref<TRoot> lRoot = Make<TRoot>(pPath);
  lRoot->Folder()->SetValue(Own(vt_Size), pSize);
  lRoot->Folder()->SetText(RootDriveInfoColumn, pDrive);
  lRoot->Folder()->SetValue(TShellColumnId(TShellColumns::Fmt_Volume, 3), pCapacity);
  lRoot->ExcludeStates(rsInitializing);
  return lRoot;
}

} // namespace

TEST(VirtualRoot, MembersAreAddedOnceAndNeverItself)
{
  const Ref<TVirtualRoot> lVirtual = Make<TVirtualRoot>(Ref<IScanRoots>());
  EXPECT_EQ(lVirtual->GetState(), rsVirtual | rsModifiable);
  EXPECT_EQ(lVirtual->GetTitle(), QStringLiteral("ALL SCANS"));
  try {
    lVirtual->AddChildRoot(Ref<IHierarchicalRoot>(static_cast<IHierarchicalRoot*>(lVirtual.get())));
    ADD_FAILURE() << "the virtual root took itself";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("A virtual root should not be its own child"));
  }
  EXPECT_THROW(lVirtual->AddChildRoot(nullptr), EArgumentNilException);
  const Ref<TRoot> lMember = SizedRoot(QStringLiteral("/a"), 10);
  lVirtual->AddChildRoot(lMember);
  lVirtual->AddChildRoot(lMember);
  EXPECT_EQ(lVirtual->GetPlainValue(Own(vt_Size)), 10);
  EXPECT_EQ(lMember->GetParent(), Ref<IHierarchicalRoot>(static_cast<IHierarchicalRoot*>(lVirtual.get())));
  const Ref<TRoot> lStray = SizedRoot(QStringLiteral("/b"), 1);
  EXPECT_THROW(lVirtual->RemoveChildRoot(lStray), EInvalidOperation);
  lVirtual->Dispose();
  EXPECT_TRUE(lMember->HasState(rsDisposed));
  EXPECT_EQ(lMember->GetParent(), nullptr);
}

TEST(VirtualRoot, SizesAreTheSumOfTheMembersAndTheLastLeavingClosesIt)
{
  const Ref<TVirtualRoot> lVirtual = Make<TVirtualRoot>(Ref<IScanRoots>());
  const Ref<TRoot> lA = SizedRoot(QStringLiteral("/a"), 1000);
  const Ref<TRoot> lB = SizedRoot(QStringLiteral("/b"), 234);
  lB->Folder()->SetValue(Own(vt_Files), 7); // a has no value for it
  lVirtual->AddChildRoot(lA);
  lVirtual->AddChildRoot(lB);
  EXPECT_EQ(lVirtual->GetPlainValue(Own(vt_Size)), 1234);
  EXPECT_EQ(lVirtual->GetPlainValue(Own(vt_Files)), 7);
  EXPECT_EQ(lVirtual->GetPlainValue(RootScanTimeColumn), 0);
  lVirtual->RemoveChildRoot(lA);
  EXPECT_EQ(lVirtual->GetPlainValue(Own(vt_Size)), 234);
  EXPECT_FALSE(lVirtual->HasState(rsDisposed));
  lVirtual->RemoveChildRoot(lB);
  EXPECT_TRUE(lVirtual->HasState(rsDisposed));
  EXPECT_FALSE(lB->HasState(rsDisposed)); // a member that left is not closed
}

TEST(VirtualRoot, ADriveCountsOnce)
{
  const Ref<TVirtualRoot> lVirtual = Make<TVirtualRoot>(Ref<IScanRoots>());
  lVirtual->AddChildRoot(SizedRoot(QStringLiteral("/a"), 1, QStringLiteral("sda1"), 100));
  lVirtual->AddChildRoot(SizedRoot(QStringLiteral("/b"), 1, QStringLiteral("SDA1"), 100));
  lVirtual->AddChildRoot(SizedRoot(QStringLiteral("/c"), 1, QStringLiteral("sdb1"), 50));
  EXPECT_EQ(lVirtual->GetPlainValue(TShellColumnId(TShellColumns::Fmt_Volume, 3)), 150);
  lVirtual->Dispose();
}

TEST(VirtualRoot, TheStateAndProgressFollowTheMembers)
{
  const Ref<TVirtualRoot> lVirtual = Make<TVirtualRoot>(Ref<IScanRoots>());
  const Ref<TRoot> lA = SizedRoot(QStringLiteral("/a"), 1);
  const Ref<TRoot> lB = SizedRoot(QStringLiteral("/b"), 1);
  lA->Progress = 500000;
  lB->Progress = 200000;
  lVirtual->AddChildRoot(lA);
  lVirtual->AddChildRoot(lB);
  EXPECT_EQ(lVirtual->GetProgress(), -1); // no member at work
  lA->IncludeStates(rsScanning | rsCompared);
  EXPECT_EQ(lVirtual->GetState() & (rsScanning | rsCompared), rsScanning | rsCompared);
  EXPECT_EQ(lVirtual->GetProgress(), 500000);
  lB->IncludeStates(rsScanning);
  EXPECT_EQ(lVirtual->GetPlainValue(RootProgressColumn), 200000);
  lVirtual->Terminate();
  EXPECT_TRUE(lA->HasState(rsTerminated));
  EXPECT_TRUE(lB->HasState(rsTerminated));
  lVirtual->Dispose();
  EXPECT_EQ(lVirtual->GetState() & rsScanning, 0u);
  EXPECT_EQ(lVirtual->GetProgress(), -1);
}

TEST(VirtualRoot, AllScansFinishOnceWhenTheLastMemberFinishes)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<TRecordingObserver> lObserver = Make<TRecordingObserver>();
  lRoots->Subscribe(lObserver);
  const Ref<TVirtualRoot> lVirtual = Make<TVirtualRoot>(Ref<IScanRoots>(lRoots.get()));
  const Ref<TRoot> lA = SizedRoot(QStringLiteral("/a"), 1);
  const Ref<TRoot> lB = SizedRoot(QStringLiteral("/b"), 1);
  lVirtual->AddChildRoot(lA);
  lVirtual->AddChildRoot(lB);
  lA->IncludeStates(rsScanning);
  lVirtual->ScanFinished(); // b finished, a still scans
  EXPECT_FALSE(lVirtual->HasState(rsScanFinished));
  lA->ExcludeStates(rsScanning);
  lVirtual->ScanFinished();
  lVirtual->ScanFinished();
  EXPECT_TRUE(lVirtual->HasState(rsScanFinished));
  ASSERT_EQ(lObserver->Events.size(), 1);
  EXPECT_EQ(lObserver->Events[0].second, tvoFinished);
  lVirtual->Dispose();
  lRoots->Dispose();
}

TEST(VirtualRoot, GroupingHangsTheRootsUnderAllScansAndTakesThemOutAgain)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lA = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/a"), true);
  lRoots->SetGroupScans(true);
  const Ref<IHierarchicalRoot> lB = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/b"), true);
  const Ref<IRootEnumerable> lVirtual = Supports<IRootEnumerable>(lRoots->VirtualRoot());
  ASSERT_NE(lVirtual, nullptr);
  EXPECT_EQ(TDeletionSafeEnumerator<Ref<IHierarchicalRoot>>::CreateEnumerable(lVirtual->GetEnumerator()),
            (QList<Ref<IHierarchicalRoot>>{lA, lB}));
  EXPECT_EQ(lRoots->GetCount(), 3);
  EXPECT_EQ(TDSMCustomRoots::GetScannedPaths(lRoots, QStringLiteral(" ")),
            QStringLiteral("\"/fake/a\" \"/fake/b\" ")); // the virtual root is no scan
  EXPECT_EQ(lRoots->FindRootByPath(QString()), nullptr);

  lRoots->SetGroupScans(false);
  EXPECT_EQ(Supports<IHasParent<Ref<IHierarchicalRoot>>>(lA)->GetParent(), nullptr);
  EXPECT_EQ(Supports<IHasParent<Ref<IHierarchicalRoot>>>(lB)->GetParent(), nullptr);
  EXPECT_EQ(lRoots->GetCount(), 2);
  lRoots->SetGroupScans(true); // a new "ALL SCANS" takes them again
  EXPECT_NE(Supports<IHasParent<Ref<IHierarchicalRoot>>>(lA)->GetParent(), nullptr);
  lRoots->Dispose();
}

// ---- root values and titles -----------------------------------------------------------------

TEST(RootValues, TheFilterPieceNamesWhatTheViewIsFilteredBy)
{
  const TShellColumnId lUser(THierarchicalComparer::UsersFilterFormatId, 3);
  const TShellColumnId lExtension(THierarchicalComparer::ExtensionsFilterFormatId, 4);
  const struct
  {
    TShellColumnId Column;
    const char* Caption;
    bool Users;
    bool Extensions;
    const char* Expected;
  } cCases[] = {
      {lUser, "alice", true, false, "User: \"alice\""},
      {lUser, "alice", false, true, ""},
      {lExtension, "pdf", false, true, "File Extension: \"pdf\""},
      {lExtension, ".", false, true, "File Extension: (none)"},
      {lExtension, "pdf", true, false, ""},
      {Own(vt_Size), "Size", true, true, ""},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TRootValues::FilterPiece(lCase.Column, QString::fromUtf8(lCase.Caption), lCase.Users, lCase.Extensions),
              QString::fromUtf8(lCase.Expected))
        << lCase.Caption;
}

TEST(RootValues, TheDisplayTitleJoinsFilterExpressionAndScanTime)
{
  const QString lPiece = TRootValues::FilterPiece(TShellColumnId(THierarchicalComparer::ExtensionsFilterFormatId, 4),
                                                  QStringLiteral("."), false, true);
  EXPECT_EQ(TRootValues::DisplayTitle(lPiece, QString(), QStringLiteral(" (Scan of 1/2/25)")),
            QStringLiteral("File Extension: (none) (Scan of 1/2/25)"));
  EXPECT_EQ(TRootValues::DisplayTitle(QString(), QStringLiteral("Size > 1 MB"), QString()),
            QStringLiteral("  Filter: Size > 1 MB"));
}

TEST(RootValues, ARenameNamesTheRootPath)
{
  EXPECT_EQ(TRootValues::RenamedTitle(QStringLiteral("Backup of %ROOTPATH%"), QStringLiteral("/mnt/d/")),
            QStringLiteral("Backup of /mnt/d/"));
  EXPECT_EQ(TRootValues::RenamedTitle(QStringLiteral("%rootpath% and %RootPath%"), QStringLiteral("D:\\")),
            QStringLiteral("D:\\ and D:\\"));
  qputenv("KORVALIN_ROOTS_TEST", "lab");
  EXPECT_EQ(TRootValues::RenamedTitle(QStringLiteral("%KORVALIN_ROOTS_TEST% %ROOTPATH%"), QStringLiteral("/x")),
            QStringLiteral("lab /x"));
  qunsetenv("KORVALIN_ROOTS_TEST");
}

TEST(RootValues, AnUnreadableBooleanKeepsTheCurrentValue)
{
  const struct
  {
    QVariant Value;
    bool Current;
    bool Expected;
  } cCases[] = {{QStringLiteral("True"), false, true},
                {QStringLiteral("false"), true, false},
                {QStringLiteral("1"), false, true},
                {QStringLiteral("0"), true, false},
                {QStringLiteral("yes"), true, true},
                {QStringLiteral("maybe"), false, false},
                {QVariant(), true, true}};
  for (const auto& lCase : cCases)
    EXPECT_EQ(TRootValues::ReadBoolean(lCase.Value, lCase.Current), lCase.Expected)
        << lCase.Value.toString().toStdString();
}

TEST(ScanRoots, TheFolderOfAllDrivesScansEveryDrive)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  EXPECT_EQ(TDSMCustomRoots::Scan(TDSMCustomRoots::AllDrivesPath(), lRoots, false), nullptr);
  const QList<TMountEntry> lDrives = ListDrives();
  ASSERT_FALSE(lDrives.isEmpty()); // "/" at least
  for (const TMountEntry& lDrive : lDrives) {
    const Ref<IHierarchicalRoot> lRoot = lRoots->FindRootByPath(lDrive.MountPoint);
    ASSERT_NE(lRoot, nullptr) << lDrive.MountPoint.toStdString();
    EXPECT_EQ(dynamic_cast<TRoot*>(lRoot.get())->Scans.load(), 1) << lDrive.MountPoint.toStdString();
  }
  lRoots->Dispose();
}

TEST(BaseRoot, OwnColumnsAsText)
{
  const Ref<TRoot> lRoot = DataRoot();
  EXPECT_EQ(lRoot->GetFormattedString(RootProgressColumn), QStringLiteral("0%")); // -1: none yet
  lRoot->Progress = 505000;
  EXPECT_EQ(lRoot->GetFormattedString(RootProgressColumn), QStringLiteral("50%"));
  lRoot->Progress = NoPlainValue;
  EXPECT_EQ(lRoot->GetFormattedString(RootProgressColumn), QString());
  lRoot->Folder()->SetValue(RootClusterSizeColumn, 4096);
  EXPECT_EQ(lRoot->GetPlainValue(RootClusterSizeColumn), 4096);
  lRoot->Folder()->SetText(RootFileSystemColumn, QStringLiteral("ext4"));
  EXPECT_EQ(lRoot->GetFormattedString(RootFileSystemColumn), QStringLiteral("ext4"));
  EXPECT_EQ(lRoot->GetFormattedString(RootExcludedObjectsColumn), QString()); // none
  lRoot->Folder()->SetValue(TShellColumnId(TShellColumns::Fmt_Volume, 3), 8192);
  lRoot->Folder()->SetValue(Own(vt_Allocated), 2048);
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_Percent)), QStringLiteral("25 %"));
}

TEST(ScanRoots, ARootOfAnAddressWithCredentialsKeepsNone)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalRoot> lRoot = lRoots->CreateRootIfNotExists(QStringLiteral("ssh://bob:s3cret@host/dir"), true);
  ASSERT_NE(lRoot, nullptr);
  EXPECT_EQ(lRoot->GetPath(), QStringLiteral("ssh://host/dir"));
  EXPECT_EQ(TDSMCustomRoots::GetScannedPaths(lRoots, QString()), QStringLiteral("\"ssh://host/dir\""));
  // The same target is found again, with or without the credentials.
  EXPECT_EQ(lRoots->CreateRootIfNotExists(QStringLiteral("ssh://bob:s3cret@host/dir"), true), lRoot);
  EXPECT_EQ(lRoots->FindRootByPath(QStringLiteral("ssh://host/dir/")), lRoot);
  EXPECT_EQ(TAskedPaths::Instance().Take(),
            QStringList{QStringLiteral("ssh://bob:s3cret@host/dir")}); // the enumerator keeps them
  lRoots->Dispose();
}

TEST(ScanRoots, RefreshReachesEveryScanAndDisposeTerminatesThem)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  lRoots->SetGroupScans(true);
  const Ref<IHierarchicalRoot> lA = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/a"), true);
  const Ref<IHierarchicalRoot> lB = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/b"), true);
  EXPECT_EQ(lRoots->GetCount(), 3); // with "ALL SCANS"
  lRoots->Refresh(true);
  EXPECT_EQ(dynamic_cast<TRoot*>(lA.get())->Refreshes.load(), 2);
  EXPECT_EQ(dynamic_cast<TRoot*>(lB.get())->Refreshes.load(), 2); // once: not again through the virtual root
  lRoots->Dispose();
  EXPECT_EQ(lRoots->GetCount(), 0);
  for (const Ref<IHierarchicalRoot>& lRoot : {lA, lB})
    EXPECT_EQ(lRoot->GetState() & (rsTerminated | rsDisposed), rsTerminated | rsDisposed);
}

namespace {

// A supplier that notes its count when it is asked for itself.
class TCountWatchingSupplier : public TBaseMetaDataSupplier
{
public:
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IMetaDataSupplier>())
      CountWhenAsked = RefCount();
    return TBaseMetaDataSupplier::QueryInterface(pQuery);
  }
  int32_t CountWhenAsked = -1;
};

class TWatchedSupplierRoot : public TFsRoot
{
public:
  explicit TWatchedSupplierRoot(const QString& pPath)
      : TFsRoot(pPath)
  {
    SetMetaDataSupplier(Ref<IMetaDataSupplier>(Supplier.get()));
  }
  const Ref<TCountWatchingSupplier> Supplier = Make<TCountWatchingSupplier>();
};

} // namespace

// The nodes of a root ask it for its supplier for cells of every row, on every thread of an
// export: the root hands it out without counting on it.
TEST(BaseRoot, TheSupplierIsHandedOutWithoutACountOnIt)
{
  const Ref<TWatchedSupplierRoot> lRoot = Make<TWatchedSupplierRoot>(QStringLiteral("/data"));
  TCountWatchingSupplier* const lSupplier = lRoot->Supplier.get();
  const int32_t lHeld = lSupplier->RefCount();
  EXPECT_EQ(static_cast<IMetaDataSupplier*>(lRoot->QueryInterface(InterfaceQueryOf<IMetaDataSupplier>())),
            static_cast<IMetaDataSupplier*>(lSupplier));
  EXPECT_EQ(lSupplier->CountWhenAsked, lHeld);
  EXPECT_EQ(lSupplier->RefCount(), lHeld);
  const Ref<IMetaDataSupplier> lCounted = Supports<IMetaDataSupplier>(lRoot);
  EXPECT_EQ(lCounted.get(), static_cast<IMetaDataSupplier*>(lSupplier));
  EXPECT_EQ(lSupplier->RefCount(), lHeld + 1);
}
