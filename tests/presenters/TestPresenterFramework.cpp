// The presenter base, the disk-space presenter layer, the presenter manager and the main
// window's manager, on a small test root whose scan state the tests switch. Delays pass by
// draining the test's delay queue; the refresh timer ticks by call with a test clock.
#include "core/diagnostics/Qiv.RunMode.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterManager.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// Interface pointers to one object can differ from base to base, so the tests compare the value of
// ObjectIdentity on both sides instead of the pointers.
IInterface* Id(const Ref<TTestElement>& pElement)
{
  return ObjectIdentity(pElement.get());
}

Ref<IHierarchicalObject> AsObject(const Ref<TTestElement>& pElement)
{
  return Ref<IHierarchicalObject>(pElement.get());
}

// One root with two folders, a presenter over it (made without manager) and the queue.
class PresenterBaseTest : public ::testing::Test
{
protected:
  // The presenter gets the manual queue, so a delayed update runs on the test's own thread and not
  // before the test drains the queue.
  void SetUp() override
  {
    fRoot = Make<TTestRoot>(QStringLiteral("/data"));
    fA = fRoot->Folder()->Add(QStringLiteral("a"));
    fB = fRoot->Folder()->Add(QStringLiteral("b"));
    fAChild = fA->Add(QStringLiteral("deep"));
    fQueue = Make<TManualDelayQueue>();
    fPresenter = Make<TRecordingPresenter>(nullptr, PresenterIDDetailsList, fQueue);
  }
  // The presenter goes first, because it may still be subscribed to fRoot. One test has already
  // disposed it by then, so a second Dispose has to be harmless.
  void TearDown() override
  {
    fPresenter->Dispose();
    fRoot->Dispose();
  }
  // Showing an element also subscribes the presenter to that element's root; until then,
  // notifications sent through Notify do not reach it.
  void Show(const Ref<TTestElement>& pElement)
  {
    fPresenter->Update(Ref<IHierarchicalElement>(pElement.get()), ualFull);
  }
  // Sends through the root and not to the presenter directly, so the subscription is part of what
  // each test exercises.
  void Notify(const Ref<TTestElement>& pElement, TElementOperation pOperation)
  {
    fRoot->Notify(AsObject(pElement), pOperation);
  }

  Ref<TTestRoot> fRoot;
  // fAChild lies below fA and fB beside it, which gives the scope test an element itself, one
  // inside its branch and one outside.
  Ref<TTestElement> fA, fB, fAChild;
  Ref<TManualDelayQueue> fQueue;
  Ref<TRecordingPresenter> fPresenter;
};

TEST_F(PresenterBaseTest, BurstOfNotificationsBecomesOneDelayedUpdateWithTheStrongestOperation)
{
  Show(fA);
  // The first call queues the delay; the other 999 find an operation pending and add no second
  // entry.
  for (int i = 0; i < 1000; ++i)
    Notify(fB, tvoAdd);
  // A stronger operation raises the pending one from tvoAdd to tvoChanged but leaves the delay
  // already queued as it is.
  Notify(fB, tvoChanged);
  EXPECT_EQ(fQueue->Delays(), QList<int32_t>{500});
  EXPECT_EQ(fPresenter->GetPendingOperation(), tvoChanged);
  EXPECT_TRUE(fPresenter->StatusLevels().isEmpty()); // nothing before the delay passed

  EXPECT_EQ(fQueue->Drain(), 1);
  EXPECT_EQ(fPresenter->StatusLevels(), QList<TUpdateLevel>{ualFull});
  // The run has to empty the slot, since an operation left in it would make the next burst look
  // like part of this one.
  EXPECT_EQ(fPresenter->GetPendingOperation(), tvoInvalid);

  // The next notification starts the next burst.
  Notify(fB, tvoAdd);
  EXPECT_EQ(fQueue->Delays(), QList<int32_t>{500});
}

TEST_F(PresenterBaseTest, PendingOperationOfABurstIsItsStrongest)
{
  struct TCase
  {
    QList<TElementOperation> Burst;
    TElementOperation Pending;
  };
  // Strength rises from tvoAdd over tvoRemove and tvoChanged to tvoFinished, whatever the order of
  // arrival. In the second row the last tvoAdd does not lower tvoRemove, and in the fourth
  // tvoChanged does not lower tvoFinished.
  const QList<TCase> lCases = {
      {{tvoAdd}, tvoAdd},
      {{tvoAdd, tvoRemove, tvoAdd}, tvoRemove},
      {{tvoChanged, tvoAdd, tvoRemove}, tvoChanged},
      {{tvoAdd, tvoFinished, tvoChanged}, tvoFinished},
  };
  Show(fA);
  for (const TCase& lCase : lCases) {
    for (TElementOperation lOperation : lCase.Burst)
      Notify(fB, lOperation);
    EXPECT_EQ(fPresenter->GetPendingOperation(), lCase.Pending) << EnumValueName(lCase.Pending).toStdString();
    EXPECT_EQ(fQueue->Delays().size(), 1);
    // Draining ends the burst before the next row begins. Without it the rows would merge into one
    // update, and the count after the loop would be 1 instead of 4.
    fQueue->Drain();
  }
  EXPECT_EQ(fPresenter->StatusLevels().size(), lCases.size());
}

TEST_F(PresenterBaseTest, RemovalOfTheShownObjectShowsNothingAtOnce)
{
  Show(fA);
  // This case bypasses the delay: the presenter lets go of fA within the call, so no entry appears
  // in the queue.
  Notify(fA, tvoRemove);
  EXPECT_EQ(fPresenter->GetCurrentHierarchicalObject(), nullptr);
  EXPECT_TRUE(fQueue->Delays().isEmpty());
  EXPECT_EQ(fRoot->Unsubscribed(), 1); // showing nothing leaves the root
}

TEST_F(PresenterBaseTest, RemovalOfAnotherObjectIsMergedLikeAnyOperation)
{
  Show(fA);
  // fB is not the shown object, so its removal takes the delayed path and fA stays shown.
  Notify(fB, tvoRemove);
  EXPECT_EQ(Id(fA), ObjectIdentity(fPresenter->GetCurrentHierarchicalObject().get()));
  EXPECT_EQ(fPresenter->GetPendingOperation(), tvoRemove);
  EXPECT_EQ(fQueue->Drain(), 1);
  EXPECT_EQ(fPresenter->StatusLevels(), QList<TUpdateLevel>{ualFull});
}

TEST_F(PresenterBaseTest, UpdateScopeFiltersNotifications)
{
  struct TCase
  {
    TReactOnElementsConfiguration Scope;
    Ref<TTestElement> Element;
    bool Taken;
  };
  Show(fA);
  // fA is shown throughout. Its child is taken for the branch but not for the element alone, fA
  // counts as part of its own branch, and fB is taken under All but not under CurrentBranchOnly.
  const QList<TCase> lCases = {
      {TReactOnElementsConfiguration::None, fA, false},
      {TReactOnElementsConfiguration::All, fB, true},
      {TReactOnElementsConfiguration::CurrentElementOnly, fA, true},
      {TReactOnElementsConfiguration::CurrentElementOnly, fAChild, false},
      {TReactOnElementsConfiguration::CurrentBranchOnly, fAChild, true},
      {TReactOnElementsConfiguration::CurrentBranchOnly, fA, true},
      {TReactOnElementsConfiguration::CurrentBranchOnly, fB, false},
  };
  for (const TCase& lCase : lCases) {
    fPresenter->SetUpdateOnElements(lCase.Scope);
    Notify(lCase.Element, tvoChanged);
    // Drain returns the number of updates that ran, so 0 means the scope dropped the notification
    // before anything was queued. It also leaves the queue empty for the next row.
    EXPECT_EQ(fQueue->Drain(), lCase.Taken ? 1 : 0)
        << EnumValueName(lCase.Scope).toStdString() << " " << lCase.Element->GetObjectName().toStdString();
  }
}

TEST_F(PresenterBaseTest, MergedUpdateWithNothingShownClearsThePendingSlotOnly)
{
  const Ref<TRecordingBasePresenter> lPresenter = Make<TRecordingBasePresenter>(nullptr, TPresenterID(), fQueue);
  // Called directly, because a presenter that shows nothing has no root to be notified by.
  lPresenter->UpdateElement(AsObject(fA), tvoChanged);
  EXPECT_EQ(lPresenter->GetPendingOperation(), tvoChanged);
  // The queued item still runs and is counted, but it finds no object to update and so records no
  // status level.
  EXPECT_EQ(fQueue->Drain(), 1);
  EXPECT_EQ(lPresenter->GetPendingOperation(), tvoInvalid);
  EXPECT_TRUE(lPresenter->StatusLevels().isEmpty());
  lPresenter->Dispose();
}

TEST_F(PresenterBaseTest, DisposeDropsThePendingUpdate)
{
  Show(fA);
  Notify(fB, tvoChanged);
  ASSERT_EQ(fQueue->Delays().size(), 1);
  // The entry is already waiting at this point. Dispose has to make it void, which the 0 from the
  // next Drain shows.
  fPresenter->Dispose();
  EXPECT_TRUE(fPresenter->IsCancellationRequested());
  EXPECT_EQ(fQueue->Drain(), 0);
  EXPECT_TRUE(fPresenter->StatusLevels().isEmpty());
  EXPECT_EQ(fPresenter->GetCurrentHierarchicalObject(), nullptr);
}

TEST_F(PresenterBaseTest, UpdateWithTheShownObjectChangesNothing)
{
  Show(fA);
  // Taken after the first Show, so the comparison below covers just the repeated updates at the
  // four levels.
  const int lSubscribed = fRoot->Subscribed();
  for (TUpdateLevel lLevel : {ualRepaint, ualQuick, ualFull, ualConfigChanged})
    fPresenter->Update(Ref<IHierarchicalElement>(fA.get()), lLevel);
  EXPECT_EQ(fRoot->Subscribed(), lSubscribed);
  EXPECT_EQ(fRoot->Unsubscribed(), 0);
}

// An element that, while it is destroyed, asks a presenter to show it.
class TDyingFolder : public TTestElement
{
public:
  TDyingFolder(TTestRoot* pRoot, Ref<TRecordingBasePresenter> pPresenter)
      : TTestElement(pRoot, nullptr, QStringLiteral("dying"))
      , fPresenter(std::move(pPresenter))
  {
  }

protected:
  // Runs while the object is on its way out and hands the presenter a fresh Ref to it, the very
  // reference a presenter must not keep. The exchange empties the field first, so a second run of
  // this hook would call nothing, and the local Ref keeps the presenter alive during the call.
  void BeforeDestruction() override
  {
    if (const Ref<TRecordingBasePresenter> lPresenter = std::exchange(fPresenter, nullptr))
      lPresenter->SetCurrentHierarchicalObject(Ref<IHierarchicalElement>(this));
  }

private:
  Ref<TRecordingBasePresenter> fPresenter;
};

TEST_F(PresenterBaseTest, ObjectBeingDestroyedIsNotShown)
{
  const Ref<TRecordingBasePresenter> lPresenter = Make<TRecordingBasePresenter>(nullptr, TPresenterID(), fQueue);
  // With fA shown beforehand, the null expected below proves that the dying object's request was
  // handled: it replaced fA by nothing and was not merely ignored.
  lPresenter->Update(Ref<IHierarchicalElement>(fA.get()), ualFull);
  // The temporary holds the folder's reference, so Reset starts the destruction, and with it the
  // hook, inside this statement.
  Make<TDyingFolder>(fRoot.get(), lPresenter).Reset();
  EXPECT_EQ(lPresenter->GetCurrentHierarchicalObject(), nullptr);
  lPresenter->Dispose();
}

// ---- disk-space presenter layer ------------------------------------------------------------

TEST_F(PresenterBaseTest, SubscriptionFollowsTheRootOfTheShownObject)
{
  const Ref<TTestRoot> lOther = Make<TTestRoot>(QStringLiteral("/other"));
  const Ref<TTestElement> lOtherFolder = lOther->Folder()->Add(QStringLiteral("x"));

  Show(fA);
  EXPECT_EQ(fRoot->Subscribed(), 1);
  Show(fB); // same root: no unsubscribe, no subscribe
  EXPECT_EQ(fRoot->Subscribed(), 1);
  EXPECT_EQ(fRoot->Unsubscribed(), 0);
  lOther->Notify(AsObject(lOtherFolder), tvoChanged);
  EXPECT_EQ(fQueue->Drain(), 0); // not subscribed there

  // A change of root is one unsubscribe from the old root and one subscribe to the new one.
  Show(lOtherFolder);
  EXPECT_EQ(fRoot->Unsubscribed(), 1);
  EXPECT_EQ(lOther->Subscribed(), 1);
  // fA belongs to the root just left, so its change must no longer queue anything.
  Notify(fA, tvoChanged);
  EXPECT_EQ(fQueue->Drain(), 0);
  lOther->Notify(AsObject(lOtherFolder), tvoChanged);
  EXPECT_EQ(fQueue->Drain(), 1);

  // Showing null has no new root to go to but still has to leave the last one.
  fPresenter->Update(nullptr, ualFull);
  EXPECT_EQ(lOther->Unsubscribed(), 1);
  lOther->Notify(AsObject(lOtherFolder), tvoFinished);
  EXPECT_EQ(fQueue->Drain(), 0);
  lOther->Dispose();
}

TEST_F(PresenterBaseTest, ElementBeingRemovedIsNotShown)
{
  Show(fA);
  // The state is set before fB is shown, and the request still counts: fA does not stay, the
  // presenter shows nothing and leaves the root.
  fB->ChangeFolderStatesInterlocked({fsRemoving}, {});
  Show(fB);
  EXPECT_EQ(fPresenter->GetCurrentHierarchicalObject(), nullptr);
  EXPECT_EQ(fRoot->Unsubscribed(), 1);
}

TEST_F(PresenterBaseTest, ElementOfAStoppedRootIsNotShown)
{
  // The state alone is enough for the refusal; the root is not really disposed until TearDown. As
  // nothing was shown before, no subscription is ever made.
  fRoot->IncludeStates(rsDisposed);
  Show(fA);
  EXPECT_EQ(fPresenter->GetCurrentHierarchicalObject(), nullptr);
  EXPECT_EQ(fRoot->Subscribed(), 0);
}

TEST_F(PresenterBaseTest, WhileTheRootScansOnlyTheEndOfTheScanUpdates)
{
  Show(fA);
  // No call in this test ends the scan, so the update further down is due to tvoFinished alone
  // passing the filter.
  fRoot->StartScan(TQivFileTime::Now());
  for (TElementOperation lOperation : {tvoAdd, tvoRemove, tvoChanged})
    Notify(fB, lOperation);
  Notify(fA, tvoRemove); // the shown object's removal is held back as well
  EXPECT_TRUE(fQueue->Delays().isEmpty());
  EXPECT_EQ(Id(fA), ObjectIdentity(fPresenter->GetCurrentHierarchicalObject().get()));

  Notify(fRoot->Folder(), tvoFinished);
  EXPECT_EQ(fQueue->Drain(), 1);
  EXPECT_EQ(fPresenter->StatusLevels(), QList<TUpdateLevel>{ualFull});
}

TEST_F(PresenterBaseTest, TitleComesFromThePresenterId)
{
  EXPECT_EQ(fPresenter->GetTitle(ms_Checked), TPresenterIDHelper::ToDisplayName(PresenterIDDetailsList));
  // The first call relies on the default argument, which has to mean the same as ms_UnSpecified.
  EXPECT_EQ(fPresenter->GetTitle(), fPresenter->GetTitle(ms_UnSpecified));
  EXPECT_TRUE(fPresenter->GetDescription(ms_All).isEmpty());
  // This id has no display name, so the exception of the id helper comes out through GetTitle.
  const Ref<TRecordingPresenter> lPreview = Make<TRecordingPresenter>(nullptr, PresenterIDPreview, fQueue);
  EXPECT_THROW(lPreview->GetTitle(ms_UnSpecified), ENotImplemented);
  lPreview->Dispose();
}

TEST(DisplayedValue, SizeChangeOfACompareRootFollowsTheSettings)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/cmp"));
  const Ref<TTestElement> lFolder = lRoot->Folder()->Add(QStringLiteral("f"));
  // Four different values, so the number returned tells which column was read.
  lFolder->SetValue(TViewTypeHelper::ToMetaData(vt_SizeChangePercent), 250000);
  lFolder->SetValue(TViewTypeHelper::ToMetaData(vt_SizeChange), -4096);
  lFolder->SetValue(TViewTypeHelper::ToMetaData(vt_Percent), 330000);
  lFolder->SetValue(TViewTypeHelper::ToMetaData(vt_Allocated), 8192);
  lRoot->IncludeStates(rsCompared);
  struct TCase
  {
    bool ShowChanges;
    TViewType ViewMode;
    int64_t Value;
    bool IsSizeChange;
  };
  // With changes on, a percent view reads the change in percent (250000) and the vt_Allocated view
  // reads the change in size (-4096). With changes off, each view reads its own column, although
  // the root is still marked as compared.
  for (const TCase& lCase : {TCase{true, vt_Percent, 250000, true}, TCase{true, vt_Allocated, -4096, true},
                             TCase{false, vt_Percent, 330000, false}, TCase{false, vt_Allocated, 8192, false}}) {
    TSettingsScope lSettings([&](TModelSettings& pSettings) {
      pSettings.ShowSizeChangesIfCompared = lCase.ShowChanges;
      pSettings.ViewMode = TViewTypeHelper::ToMetaData(lCase.ViewMode);
    });
    // Starts as the opposite of the expected result, so the check also fails if the function
    // leaves its output parameter unwritten.
    bool lIsSizeChange = !lCase.IsSizeChange;
    EXPECT_EQ(GetDisplayedValue(Ref<IHierarchicalElement>(lFolder.get()), lIsSizeChange), lCase.Value);
    EXPECT_EQ(lIsSizeChange, lCase.IsSizeChange);
  }
  // Once the root is no longer compared, no size change may be reported. The flag starts as true
  // below, so it has to be actively cleared.
  lRoot->ExcludeStates(rsCompared);
  bool lIsSizeChange = true;
  GetDisplayedValue(Ref<IHierarchicalElement>(lFolder.get()), lIsSizeChange);
  EXPECT_FALSE(lIsSizeChange);
  lRoot->Dispose();
}

} // namespace
