// The thumbnail action and the list's switch: a list presenter answers IThumbnailView while a
// pane shows its rows; the action switches that list to its mode, in Execute and through its
// menu trigger, and is checked exactly while the list shows its mode; the switch's buttons
// follow the list (both up for a mode other than the list and large) and switch it, and the
// pane tells each change of its mode once; the pictures of the modes and of the switch
// follow the palette.
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.ThumbnailView.h"
#include "gui/foundation/Qiv.UI.VizoZorerEvorizizuz.Controls.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Thumbnails.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/ListViewTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace ListViewTest;

namespace {

class TThumbnailHiddenViews : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return false; }
  void ActivateViewState(const TPresenterID&) override {}
};

// A window that holds presenters under ids, as the windows do.
class TThumbnailPresenterWindow : public QWidget, public TQivPresenterManagerOwner
{
public:
  TThumbnailPresenterWindow()
      : fView(Make<TThumbnailHiddenViews>())
      , fManager(Make<TPresenterManager<IHierarchicalElement>>(fView.get()))
  {
  }
  ~TThumbnailPresenterWindow() override { fManager->Dispose(); }
  Ref<IPresenterManager<IHierarchicalElement>> OwnedPresenterManager() const override { return fManager; }

private:
  Ref<TThumbnailHiddenViews> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
};

// A list of presenter id pID with two rows.
struct TActionThumbnailList : TNamedListFixture
{
  explicit TActionThumbnailList(const TPresenterID& pID)
  {
    Presenter->Dispose();
    Presenter = Make<ListTest::TCountingListPresenter>(
        nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(ViewModel), pID, nullptr);
    Add(QStringLiteral("a.png"), 1);
    Add(QStringLiteral("b.png"), 2);
    Show();
  }
};

constexpr TThumbnailMode cThumbnailModes[] = {TThumbnailMode::disabled, TThumbnailMode::verySmall,
                                              TThumbnailMode::small,    TThumbnailMode::medium,
                                              TThumbnailMode::large,    TThumbnailMode::veryLarge};

} // namespace

// The program's settings for the test (nothing saved) and a light palette, both restored.
class ThumbnailActionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    TUIAppearance::Apply(*qApp, TColorScheme::Light);
  }
  void TearDown() override
  {
    TUIAppearance::Apply(*qApp, TColorScheme::Light);
    fSettings = nullptr;
  }

  Ref<TGlobalOptions> fSettings;
};

TEST_F(ThumbnailActionTest, TheActionSwitchesItsPresentersListAndIsCheckedForItsMode)
{
  TThumbnailPresenterWindow lWindow;
  const TPresenterID lID = ListTest::NewPresenterID();
  TActionThumbnailList lList(lID);
  lWindow.OwnedPresenterManager()->RegisterPresenter(lID, lList.Presenter, true);
  // Without a view that shows thumbnails the presenter offers none.
  EXPECT_EQ(Supports<IThumbnailView>(lList.Presenter), nullptr);
  std::vector<TShowThumbnailsAction*> lActions;
  for (const TThumbnailMode lMode : cThumbnailModes) {
    auto* lAction = new TShowThumbnailsAction(&lWindow);
    EXPECT_EQ(lAction->ThumbnailMode(), TThumbnailMode::disabled) << "the list at creation";
    ASSERT_TRUE(lAction->setProperty("ThumbnailMode", int(lMode)));
    lAction->SetPresenterID(lID);
    lActions.push_back(lAction);
  }
  EXPECT_FALSE(lActions[3]->Execute()) << "no pane shows the list yet";
  lActions[3]->Update();
  EXPECT_FALSE(lActions[3]->isChecked());

  auto lPane = std::make_unique<TListPresenterPane>(Ref<IListPresenterCells>(lList.Presenter), &lWindow);
  const Ref<IThumbnailView> lView = Supports<IThumbnailView>(lList.Presenter);
  ASSERT_NE(lView, nullptr);
  const auto lCheckedModes = [&lActions] {
    std::vector<TThumbnailMode> lChecked;
    for (TShowThumbnailsAction* lAction : lActions) {
      lAction->Update();
      if (lAction->isChecked())
        lChecked.push_back(lAction->ThumbnailMode());
    }
    return lChecked;
  };
  EXPECT_EQ(lCheckedModes(), std::vector<TThumbnailMode>{TThumbnailMode::disabled});
  // Each action in turn, run as a menu runs it (trigger) and directly.
  for (size_t i = 0; i < lActions.size(); ++i) {
    const TThumbnailMode lMode = cThumbnailModes[i];
    SCOPED_TRACE(int(lMode));
    if (i % 2 == 0)
      lActions[i]->trigger();
    else
      EXPECT_TRUE(lActions[i]->Execute());
    EXPECT_EQ(lPane->ThumbnailMode(), lMode);
    EXPECT_EQ(lView->GetThumbnailMode(), lMode);
    EXPECT_TRUE(lActions[i]->isChecked());
    EXPECT_EQ(lCheckedModes(), std::vector<TThumbnailMode>{lMode});
    EXPECT_EQ(lPane->ListView()->isVisibleTo(lPane.get()), lMode == TThumbnailMode::disabled);
  }
  // Triggering the action of the mode shown keeps it checked.
  lActions[5]->trigger();
  EXPECT_TRUE(lActions[5]->isChecked());
  EXPECT_EQ(lPane->ThumbnailMode(), TThumbnailMode::veryLarge);

  // The presenter's mode is the pane's, set from either side.
  lView->SetThumbnailMode(TThumbnailMode::small);
  EXPECT_EQ(lPane->ThumbnailMode(), TThumbnailMode::small);
  EXPECT_EQ(lCheckedModes(), std::vector<TThumbnailMode>{TThumbnailMode::small});

  // The view-type event points an action at another list: it acts on that one alone.
  const TPresenterID lOtherID = ListTest::NewPresenterID();
  TActionThumbnailList lOther(lOtherID);
  lWindow.OwnedPresenterManager()->RegisterPresenter(lOtherID, lOther.Presenter, true);
  TListPresenterPane lOtherPane(Ref<IListPresenterCells>(lOther.Presenter), &lWindow);
  lActions[4]->SetOnGetViewType([lOtherID](QObject*, TPresenterID& pId) { pId = lOtherID; });
  EXPECT_TRUE(lActions[4]->Execute());
  EXPECT_EQ(lOtherPane.ThumbnailMode(), TThumbnailMode::large);
  EXPECT_EQ(lPane->ThumbnailMode(), TThumbnailMode::small);
  lActions[4]->Update();
  EXPECT_TRUE(lActions[4]->isChecked());

  // A pane that goes takes the presenter's thumbnails with it.
  lPane.reset();
  EXPECT_EQ(Supports<IThumbnailView>(lList.Presenter), nullptr);
  EXPECT_FALSE(lActions[2]->Execute());
  lActions[2]->Update();
  EXPECT_FALSE(lActions[2]->isChecked());
}

TEST_F(ThumbnailActionTest, TheSwitchFollowsTheListAndSwitchesIt)
{
  const TPresenterID lID = ListTest::NewPresenterID();
  TActionThumbnailList lList(lID);
  TListPresenterPane lPane(Ref<IListPresenterCells>(lList.Presenter));
  TQivThumbnailToggleButton* lToggle = lPane.ToggleButton();
  ASSERT_NE(lToggle, nullptr);
  QToolButton* lLeft = lToggle->LeftButton();
  QToolButton* lRight = lToggle->RightButton();
  EXPECT_FALSE(lLeft->accessibleName().isEmpty());
  EXPECT_FALSE(lRight->accessibleName().isEmpty());
  EXPECT_NE(lLeft->accessibleName(), lRight->accessibleName());
  struct TCase
  {
    TThumbnailMode Mode;
    bool LeftDown, RightDown;
  };
  // At most one is down; for the sizes between, neither.
  const TCase lCases[] = {{TThumbnailMode::large, false, true},
                          {TThumbnailMode::medium, false, false},
                          {TThumbnailMode::disabled, true, false},
                          {TThumbnailMode::veryLarge, false, false},
                          {TThumbnailMode::verySmall, false, false}};
  QSignalSpy lModes(&lPane, &TListPresenterPane::ThumbnailModeChanged);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Mode));
    lPane.SetThumbnailMode(lCase.Mode);
    EXPECT_EQ(lLeft->isChecked(), lCase.LeftDown);
    EXPECT_EQ(lRight->isChecked(), lCase.RightDown);
    ASSERT_EQ(lModes.size(), 1);
    EXPECT_EQ(lModes.takeFirst().first().value<TThumbnailMode>(), lCase.Mode);
  }
  // The mode shown again: no change to tell.
  lPane.SetThumbnailMode(TThumbnailMode::verySmall);
  EXPECT_TRUE(lModes.isEmpty());
  // A click reports the button and switches the list.
  QSignalSpy lLeftClicks(lToggle, &TQivThumbnailToggleButton::LeftButtonClicked);
  QSignalSpy lRightClicks(lToggle, &TQivThumbnailToggleButton::RightButtonClicked);
  lPane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lPane));
  QTest::mouseClick(lRight, Qt::LeftButton);
  EXPECT_EQ(lPane.ThumbnailMode(), TThumbnailMode::large);
  ASSERT_EQ(lRightClicks.count(), 1);
  EXPECT_EQ(lRightClicks.first().first().value<QToolButton*>(), lRight);
  EXPECT_TRUE(lRight->isChecked());
  EXPECT_FALSE(lLeft->isChecked());
  QTest::mouseClick(lLeft, Qt::LeftButton);
  EXPECT_EQ(lPane.ThumbnailMode(), TThumbnailMode::disabled);
  ASSERT_EQ(lLeftClicks.count(), 1);
  EXPECT_EQ(lLeftClicks.first().first().value<QToolButton*>(), lLeft);
  EXPECT_TRUE(lLeft->isChecked());
  EXPECT_FALSE(lRight->isChecked());
  // A click on the button that is down leaves it down: the list is still shown.
  QTest::mouseClick(lLeft, Qt::LeftButton);
  EXPECT_TRUE(lLeft->isChecked());
  EXPECT_EQ(lLeftClicks.count(), 2);
}

TEST_F(ThumbnailActionTest, ThePicturesOfTheModesAndOfTheSwitchFollowThePalette)
{
  TQivResources& lResources = TQivResources::Instance();
  struct TCase
  {
    TThumbnailMode Mode;
    int Index;
  };
  const TCase lCases[] = {{TThumbnailMode::disabled, 361}, {TThumbnailMode::verySmall, 357},
                          {TThumbnailMode::small, 357},    {TThumbnailMode::medium, 358},
                          {TThumbnailMode::large, 359},    {TThumbnailMode::veryLarge, 360}};
  TShowThumbnailsAction lAction;
  TQivThumbnailToggleButton lToggle;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Mode));
    EXPECT_EQ(TShowThumbnailsAction::GetImageIndexForThumbnailMode(lCase.Mode), lCase.Index);
    lAction.SetThumbnailMode(lCase.Mode);
    EXPECT_EQ(lAction.ImageIndex(), lCase.Index);
    EXPECT_FALSE(lAction.icon().isNull());
  }
  EXPECT_EQ(TShowThumbnailsAction::GetImageIndexForThumbnailMode(static_cast<TThumbnailMode>(77)), -1);
  EXPECT_EQ(lToggle.LeftImageIndex(), 361);
  EXPECT_EQ(lToggle.RightImageIndex(), 359);
  const QImage lLightLeft = lToggle.LeftButton()->icon().pixmap(16).toImage();

  // A dark palette: the light variants, for the action at its next update and for the
  // switch at once.
  TUIAppearance::Apply(*qApp, TColorScheme::Dark);
  QApplication::sendPostedEvents();
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Mode));
    const int lDark = lResources.GetDarkModeIndex(lCase.Index);
    EXPECT_NE(lDark, lCase.Index);
    EXPECT_EQ(TShowThumbnailsAction::GetImageIndexForThumbnailMode(lCase.Mode), lDark);
    lAction.SetThumbnailMode(lCase.Mode);
    EXPECT_EQ(lAction.ImageIndex(), lDark);
  }
  lAction.SetThumbnailMode(TThumbnailMode::medium);
  TUIAppearance::Apply(*qApp, TColorScheme::Light);
  lAction.Update();
  EXPECT_EQ(lAction.ImageIndex(), 358);
  TUIAppearance::Apply(*qApp, TColorScheme::Dark);
  lAction.Update();
  EXPECT_EQ(lAction.ImageIndex(), lResources.GetDarkModeIndex(358));
  QApplication::sendPostedEvents();
  EXPECT_EQ(lToggle.LeftImageIndex(), lResources.GetDarkModeIndex(361));
  EXPECT_EQ(lToggle.RightImageIndex(), lResources.GetDarkModeIndex(359));
  const QImage lDarkLeft = lToggle.LeftButton()->icon().pixmap(16).toImage();
  EXPECT_NE(lDarkLeft, lLightLeft);
}
