// The presenter manager's registry and routing, and the main window's manager: its filters,
// its refresh rules and its scan refresh timer (ticked by call, with a test clock).
#include "core/diagnostics/Qiv.RunMode.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterManager.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// Drives a presenter manager through a test window and reads back what recording presenters were
// told. An object handed to the manager goes out as updates, each recorded with its object and
// level; the view's visibility decides between the object and nil, and the auto refresh flag
// whether a visible view is told at all. The same fixture then runs over the main window's
// manager, where the clock is a field of the test. The settings notice and the run mode are
// static, so they reach beyond the fixture that uses them.
const TPresenterID cA = PresenterIDDetailsList;
const TPresenterID cB = PresenterIDExtensionsList;
const TPresenterID cC = PresenterIDPreview;

// A presenter that answers one more interface, for the interface filter.
class TTitledPresenter : public TRecordingPresenter, public virtual IUpdatable
{
public:
  using TRecordingPresenter::TRecordingPresenter;
  // Empty bodies are enough: the filter test asks only whether the interface is answered.
  void BeginUpdate() override {}
  void EndUpdate() override {}
  bool IsUpdating() override { return false; }
};

// The manager type is a parameter, so the plain manager and the main window's run over the same
// setup.
template <class TManager>
class ManagerTestOf : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fView = Make<TTestView>();
    // The manager receives a raw pointer; the reference in fView keeps the view alive for the
    // whole test.
    fManager = Make<TManager>(fView.get());
    fQueue = Make<TManualDelayQueue>();
    fRoot = Make<TTestRoot>(QStringLiteral("/data"));
    fX = fRoot->Folder()->Add(QStringLiteral("x"));
    fY = fRoot->Folder()->Add(QStringLiteral("y"));
  }
  void TearDown() override
  {
    // The manager goes first, while the root that its current object belongs to is not yet
    // disposed. A test may have disposed the manager already; a repeated call must not dispose the
    // presenters again.
    fManager->Dispose();
    fRoot->Dispose();
  }
  // The presenter is registered first and its visibility set afterwards. Presenters made here
  // share fQueue, so its delays and its drain count cover them all together.
  Ref<TRecordingPresenter> Register(const TPresenterID& pId, bool pVisible, bool pAutoRefresh = true)
  {
    Ref<TRecordingPresenter> lPresenter = Make<TRecordingPresenter>(fManager, pId, fQueue);
    fManager->RegisterPresenter(pId, lPresenter, pAutoRefresh);
    fView->SetVisible(pId, pVisible);
    return lPresenter;
  }
  // Recorded objects are compared by identity, because one object can be reached through several
  // interface pointers with different addresses.
  static IInterface* Id(const Ref<TTestElement>& pElement) { return ObjectIdentity(pElement.get()); }
  static Ref<IHierarchicalElement> E(const Ref<TTestElement>& pElement)
  {
    return Ref<IHierarchicalElement>(pElement.get());
  }

  Ref<TTestView> fView;
  Ref<TManager> fManager;
  Ref<TManualDelayQueue> fQueue;
  Ref<TTestRoot> fRoot;
  Ref<TTestElement> fX, fY;
};

using PresenterManagerTest = ManagerTestOf<TPresenterManager<IHierarchicalElement>>;

// One call has three outcomes: A, visible, records x at ualFull; B, hidden, records nil; C,
// visible but without auto refresh, records nothing.
TEST_F(PresenterManagerTest, VisibleViewsGetTheObjectHiddenOnesNilAndNoAutoRefreshNothing)
{
  const auto lA = Register(cA, true);
  const auto lB = Register(cB, false);
  const auto lC = Register(cC, true, false);
  fManager->UpdatePresenters(E(fX), ualFull);
  ASSERT_EQ(lA->Updates().size(), 1);
  EXPECT_EQ(lA->Updates()[0].Object, Id(fX));
  EXPECT_EQ(lA->Updates()[0].Level, ualFull);
  ASSERT_EQ(lB->Updates().size(), 1);
  EXPECT_EQ(lB->Updates()[0].Object, nullptr);
  EXPECT_TRUE(lC->Updates().isEmpty());

  // Hidden, a view registered without auto refresh is emptied too.
  fView->SetVisible(cC, false);
  fManager->UpdatePresenters(E(fX), ualQuick);
  ASSERT_EQ(lC->Updates().size(), 1);
  EXPECT_EQ(lC->Updates()[0].Object, nullptr);
}

TEST_F(PresenterManagerTest, CurrentObjectReachesThePresentersOnceOnTheMainThread)
{
  const auto lA = Register(cA, true);
  fManager->SetCurrentHierarchicalObject(E(fX));
  ASSERT_EQ(lA->Updates().size(), 1);
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), Id(fX));
  EXPECT_EQ(ObjectIdentity(lA->GetCurrentHierarchicalObject().get()), Id(fX));
  fManager->SetCurrentHierarchicalObject(E(fX)); // the same object: no update at all
  EXPECT_EQ(lA->Updates().size(), 1);
  // Refresh is not stopped by the check for the same object: x is still current, yet the count
  // goes from 1 to 2.
  fManager->Refresh(ualQuick);
  ASSERT_EQ(lA->Updates().size(), 2);
  EXPECT_EQ(lA->Updates()[1].Level, ualQuick);
}

TEST_F(PresenterManagerTest, UnregisteredIdsAreRefusedOrSkipped)
{
  Register(cA, true);
  // A plain EXPECT_THROW would not do, since the message matters too: it has to name the parameter
  // and the refused ID.
  try {
    fManager->UpdatePresenter(cB, E(fX), ualFull);
    FAIL() << "no error";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("pPresenterID"))) << lError.Message().toStdString();
    EXPECT_TRUE(lError.Message().contains(TPresenterIDHelper::ToString(cB)));
  }
  // The reference starts out filled, so finding it null afterwards proves that a failed lookup
  // clears it.
  Ref<IPresenter<IHierarchicalElement>> lFound = Make<TRecordingPresenter>(nullptr, cB, fQueue);
  EXPECT_FALSE(fManager->TryGetPresenter(cB, lFound));
  EXPECT_EQ(lFound, nullptr);
  EXPECT_THROW(fManager->GetPresenter(cB), EListError);
  // An unknown ID is dropped from the result without an error: two are asked for, one presenter
  // comes back.
  EXPECT_EQ(fManager->GetPresentersByIDs({cB, cA}).size(), 1);
  // An ID that is already taken raises an error, even for a different presenter.
  EXPECT_THROW(fManager->RegisterPresenter(cA, Make<TRecordingPresenter>(nullptr, cA, fQueue), true), EListError);
}

TEST_F(PresenterManagerTest, GetPresentersFiltersByIdsVisibilityAndInterfaces)
{
  const auto lA = Register(cA, true);
  const auto lB = Register(cB, false);
  const Ref<TTitledPresenter> lC = Make<TTitledPresenter>(fManager, cC, fQueue);
  fManager->RegisterPresenter(cC, lC, true);
  fView->SetVisible(cC, true);
  using TList = QList<Ref<IPresenter<IHierarchicalElement>>>;
  const Ref<IPresenter<IHierarchicalElement>> pA(lA.get()), pB(lB.get()), pC(lC.get());

  // An empty interface list and an empty ID list each mean no restriction, so all three come back,
  // the hidden B included.
  EXPECT_EQ(fManager->GetPresenters({}, false, {}), (TList{pA, pB, pC}));
  EXPECT_EQ(fManager->GetPresenters({}, true, {}), (TList{pA, pC}));
  // The result follows the order of the IDs asked for, not that of registration: C comes before A.
  EXPECT_EQ(fManager->GetPresenters({}, false, {cC, cA}), (TList{pC, pA}));
  EXPECT_EQ(fManager->GetPresenters({InterfaceQueryOf<IHasTitle>(), InterfaceQueryOf<IUpdatable>()}, false, {}),
            (TList{pC}));
  EXPECT_EQ(fManager->GetPresenterIDs(), (TPresenterIDs{cA, cB, cC}));
}

TEST_F(PresenterManagerTest, UnregisteringForgetsTheNoAutoRefreshChoice)
{
  const auto lC = Register(cC, true, false);
  fManager->UnregisterPresenter(cC);
  fManager->UnregisterPresenter(cC); // no error when absent
  // Had the earlier choice survived under this ID, the visible view would record no update below
  // instead of one.
  fManager->RegisterPresenter(cC, lC, true);
  fManager->UpdatePresenters(E(fY), ualFull);
  ASSERT_EQ(lC->Updates().size(), 1);
  EXPECT_EQ(lC->Updates()[0].Object, Id(fY));
}

TEST_F(PresenterManagerTest, SettingsChangeRefreshesAllViewsWithItsLevel)
{
  const auto lA = Register(cA, true);
  fManager->SetCurrentHierarchicalObject(E(fX));
  // Making x current has already recorded an update; without clearing, the notice would appear as
  // the second one.
  lA->ClearRecords();
  TModelSettingsChange::Notify(ualConfigChanged);
  ASSERT_EQ(lA->Updates().size(), 1);
  EXPECT_EQ(lA->Updates()[0].Object, Id(fX));
  EXPECT_EQ(lA->Updates()[0].Level, ualConfigChanged);
}

TEST_F(PresenterManagerTest, DisposeDisposesEveryPresenterOnceAndLeavesTheSettings)
{
  const auto lA = Register(cA, true);
  const auto lB = Register(cB, false);
  fManager->SetCurrentHierarchicalObject(E(fX));
  fManager->Dispose();
  // The second call must leave both dispose counts at 1.
  fManager->Dispose();
  EXPECT_EQ(lA->DisposeCount(), 1);
  EXPECT_EQ(lB->DisposeCount(), 1);
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject(), nullptr);
  EXPECT_TRUE(fManager->GetPresenterIDs().isEmpty());
  EXPECT_EQ(lA->GetCurrentHierarchicalObject(), nullptr);
  // Earlier records are dropped, so an entry after the notice could only come from a manager that
  // still listens to the settings.
  lA->ClearRecords();
  TModelSettingsChange::Notify(ualFull);
  EXPECT_TRUE(lA->Updates().isEmpty());
}

TEST_F(PresenterManagerTest, ManagerAnswersTheWindow)
{
  // The query enters through IDisposable to pick one interface of the manager, and the answer is
  // the window's own pointer, not the manager's.
  EXPECT_EQ(Supports<IPresenterView>(Ref<IInterface>(static_cast<IDisposable*>(fManager.get()))).get(),
            static_cast<IPresenterView*>(fView.get()));
}

// ---- the main window's manager -------------------------------------------------------------

class MainManagerTest : public ManagerTestOf<TVizoZorerEvorizizuzPresenterManager>
{
protected:
  void SetUp() override
  {
    // The base setup creates fManager and has to run before the clock is set. The function reads
    // fNow at each call, so moving fNow is enough to move the clock.
    ManagerTestOf::SetUp();
    fManager->SetClock([this] { return fNow; });
  }
  void TearDown() override
  {
    ManagerTestOf::TearDown();
    // The run mode is static and would otherwise carry over into the next test.
    TRunMode::SetUnattended(false);
  }
  // Milliseconds are converted to file time ticks and added to pStart, so SetNow(lStart, 4000)
  // stands four seconds after the start. pStart is a copy, which lets a caller pass fNow itself.
  void SetNow(TQivFileTime pStart, int64_t pMilliseconds)
  {
    fNow = TQivFileTime(pStart.Date + static_cast<uint64_t>(pMilliseconds) * TQivFileTime::TicksPerMilliSecond);
  }

  TQivFileTime fNow = TQivFileTime::Now();
};

TEST_F(MainManagerTest, FileIsNotMadeCurrentWhileTheScreenShowsFoldersOnly)
{
  TSettingsScope lSettings([](TModelSettings& pSettings) {
    pSettings.ScreenIncludedObjectTypes = THierarchicalObjectTypes{htFolder, htFileCollection};
  });
  const Ref<TTestElement> lFile = fX->Add(QStringLiteral("f.txt"), htFile);
  fManager->SetCurrentHierarchicalObject(E(fX));
  // The refused file leaves x current; it does not clear the current object.
  fManager->SetCurrentHierarchicalObject(E(lFile));
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), Id(fX));

  lSettings.Apply([](TModelSettings& pSettings) {
    pSettings.ScreenIncludedObjectTypes = THierarchicalObjectTypes{htFolder, htFile, htFileCollection};
  });
  fManager->SetCurrentHierarchicalObject(E(lFile));
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), Id(lFile));
}

TEST_F(MainManagerTest, ElementOfAStoppedRootOrBeingRemovedMakesNilCurrent)
{
  const auto lA = Register(cA, true);
  fManager->SetCurrentHierarchicalObject(E(fX));
  // Unlike a file that the screen filter refuses, a folder being removed does not leave the former
  // object in place: nil replaces x.
  fY->ChangeFolderStatesInterlocked({fsRemoving}, {});
  fManager->SetCurrentHierarchicalObject(E(fY));
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject(), nullptr);
  EXPECT_EQ(lA->GetCurrentHierarchicalObject(), nullptr);

  fManager->SetCurrentHierarchicalObject(E(fX));
  // The state sits on the root, yet it counts for its elements: the root's folder itself is
  // refused below.
  fRoot->IncludeStates(rsDisposed);
  lA->ClearRecords();
  fManager->SetCurrentHierarchicalObject(E(fRoot->Folder()));
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject(), nullptr);
  ASSERT_EQ(lA->Updates().size(), 1);
  EXPECT_EQ(lA->Updates()[0].Object, nullptr);

  // Updates with an object being removed are skipped.
  lA->ClearRecords();
  // A direct update with such an object is dropped altogether, whereas making it current sends nil
  // to the views.
  fManager->UpdatePresenter(cA, E(fY), ualFull);
  EXPECT_TRUE(lA->Updates().isEmpty());
}

TEST_F(MainManagerTest, RefreshIsSuppressedWithoutWindowAndWhileAScanIsPrepared)
{
  const auto lA = Register(cA, true);
  fManager->SetCurrentHierarchicalObject(E(fX));
  lA->ClearRecords();
  fRoot->IncludeStates(rsInitializing);
  fManager->Refresh(ualFull);
  EXPECT_TRUE(lA->Updates().isEmpty());
  fRoot->ExcludeStates(rsInitializing);
  {
    TSettingsScope lSettings([](TModelSettings& pSettings) { pSettings.NOGUI = true; });
    fManager->Refresh(ualFull);
    EXPECT_TRUE(lA->Updates().isEmpty());
  }
  // With both obstacles gone this call gives exactly one update, so the suppressed refreshes were
  // not saved up for later.
  fManager->Refresh(ualFull);
  EXPECT_EQ(lA->Updates().size(), 1);
}

TEST_F(MainManagerTest, TimerFollowsTheSettings)
{
  // Without any change the timer is on, with an interval of 10000 milliseconds.
  EXPECT_EQ(fManager->GetUpdateTimerInterval(), 10000);
  EXPECT_TRUE(fManager->IsUpdateTimerEnabled());
  TSettingsScope lSettings([](TModelSettings& pSettings) {
    pSettings.RefreshInterval = 2500;
    pSettings.UpdateRightPane = false;
  });
  // The notice makes the manager take over both values: the interval becomes 2500 and the timer
  // goes off with UpdateRightPane.
  TModelSettingsChange::Notify(ualConfigChanged);
  EXPECT_EQ(fManager->GetUpdateTimerInterval(), 2500);
  EXPECT_FALSE(fManager->IsUpdateTimerEnabled());
}

// The main window follows a scanning root: element notifications are held back, the timer
// refreshes every visible auto-refresh view from one interval after the scan start, and the
// end of the scan arrives as one delayed update.
TEST_F(MainManagerTest, ViewsFollowAScanningRoot)
{
  const auto lA = Register(cA, true);
  const auto lB = Register(cB, false);
  const auto lC = Register(cC, true, false);
  fManager->SetCurrentHierarchicalObject(E(fX));
  for (const auto& lPresenter : {lA, lB, lC})
    lPresenter->ClearRecords();

  const TQivFileTime lStart = TQivFileTime::Now();
  fRoot->StartScan(lStart);
  // Even turns report a change and odd ones an addition, a hundred in all, and none of them may
  // put a delayed update into the queue.
  for (int i = 0; i < 100; ++i)
    fRoot->Notify(Ref<IHierarchicalObject>(fY.get()), i % 2 ? tvoAdd : tvoChanged);
  EXPECT_TRUE(fQueue->Delays().isEmpty());

  // Four seconds is less than the interval of 10000, so this tick must do nothing.
  SetNow(lStart, 4000);
  fManager->OnUpdateTimer();
  EXPECT_TRUE(lA->Updates().isEmpty());

  // Exactly one interval after the start already counts as due.
  SetNow(lStart, 10000);
  fManager->OnUpdateTimer();
  ASSERT_EQ(lA->Updates().size(), 1);
  EXPECT_EQ(lA->Updates()[0].Object, Id(fX));
  EXPECT_EQ(lA->Updates()[0].Level, ualFull);
  ASSERT_EQ(lB->Updates().size(), 1);
  EXPECT_EQ(lB->Updates()[0].Object, nullptr);
  EXPECT_TRUE(lC->Updates().isEmpty());

  fRoot->FinishScan();
  fRoot->Notify(Ref<IHierarchicalObject>(fRoot->Folder().get()), tvoFinished);
  // The finish gives one entry of 500 milliseconds; draining it reaches A as a status update.
  EXPECT_EQ(fQueue->Delays(), QList<int32_t>{500});
  EXPECT_EQ(fQueue->Drain(), 1);
  EXPECT_EQ(lA->StatusLevels(), QList<TUpdateLevel>{ualFull});
  EXPECT_TRUE(lB->StatusLevels().isEmpty()); // hidden: shows nothing, subscribed nowhere

  lA->ClearRecords();
  // Thirty seconds is far past the interval, so only the end of the scan can hold this tick back.
  SetNow(lStart, 30000);
  fManager->OnUpdateTimer(); // after the scan no tick refreshes
  EXPECT_TRUE(lA->Updates().isEmpty());
}

TEST_F(MainManagerTest, UnattendedRunSwitchesTheTimerOffUntilTheSettingsChange)
{
  const auto lA = Register(cA, true);
  fManager->SetCurrentHierarchicalObject(E(fX));
  fRoot->StartScan(fNow);
  // Twenty seconds into the scan a tick would be due, so the missing update comes from the
  // unattended mode alone.
  SetNow(fNow, 20000);
  lA->ClearRecords();
  TRunMode::SetUnattended(true);
  fManager->OnUpdateTimer();
  EXPECT_FALSE(fManager->IsUpdateTimerEnabled());
  EXPECT_TRUE(lA->Updates().isEmpty());
  // The run is still unattended here; the notice by itself switches the timer on again.
  TModelSettingsChange::Notify(ualConfigChanged);
  EXPECT_TRUE(fManager->IsUpdateTimerEnabled());
}

} // namespace
