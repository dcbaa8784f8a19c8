// The toggle-control action: hiding and showing a control with its bounds, the checked
// state, the settings that bring visibility and bounds back after a restart, the splitter
// that follows the control, and the close button in the control's corner.
#include "gui/foundation/Qiv.UI.ToggleControlAction.h"
#include "settings/Qiv.GlobalOptions.Common.h"

#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The fixture gives each test its own temporary directory and a settings object stored there. No
// test passes that object to an action. The stored key has the form class name, object name,
// property, as in TToggleControlAction.TogglePreviewPaneAction.Visible, so the tests name an
// action before SetControl, and a later action with the same name picks up the stored state.
class ToggleControlActionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a directory
    // to write to.
    ASSERT_TRUE(fTemp.isValid());
    fSettings = CreateSettings();
  }
  void TearDown() override { fSettings = nullptr; }

  // The path is the same on every call within a test, so a second object reads what the first one
  // wrote with WriteOptions.
  Ref<TQIVCommonGlobalOptions> CreateSettings() const
  {
    return Make<TQIVCommonGlobalOptions>(
        nullptr, TGlobalOptionsConfig::Create(fTemp.path() + QStringLiteral("/Toggle.xml"), sbdNever, 0, true));
  }

  // A window with a freely placed pane and the action for it.
  struct TPaneWindow
  {
    explicit TPaneWindow(const QString& pActionName)
    {
      Window.resize(600, 400);
      Pane = new QWidget(&Window);
      Pane->setGeometry(300, 20, 200, 150);
      Action = new TToggleControlAction(&Window);
      Action->setObjectName(pActionName);
      // Shown only after the pane exists: Qt shows existing children with their parent, while a
      // child added to a visible window stays hidden until it is shown itself.
      Window.show();
    }
    QWidget Window;
    QWidget* Pane = nullptr;
    TToggleControlAction* Action = nullptr;
  };

  QTemporaryDir fTemp;
  Ref<TQIVCommonGlobalOptions> fSettings;
};

} // namespace

TEST_F(ToggleControlActionTest, TogglingHidesAndUnchecksThenRestoresTheBounds)
{
  TPaneWindow lPane(QStringLiteral("TogglePaneAction"));
  lPane.Action->SetControl(lPane.Pane);
  EXPECT_TRUE(lPane.Action->isChecked());
  // Bounds given after registration: those at the moment of hiding count.
  lPane.Pane->setGeometry(310, 25, 210, 140);
  lPane.Action->trigger();
  EXPECT_TRUE(lPane.Pane->isHidden());
  EXPECT_FALSE(lPane.Action->isChecked());
  // Moved meanwhile by someone else: showing again puts it where it was.
  lPane.Pane->setGeometry(0, 0, 10, 10);
  lPane.Action->trigger();
  EXPECT_FALSE(lPane.Pane->isHidden());
  EXPECT_TRUE(lPane.Action->isChecked());
  EXPECT_EQ(lPane.Pane->geometry(), QRect(310, 25, 210, 140));
}

TEST_F(ToggleControlActionTest, SettingCheckedTogglesOnlyWhenItDiffersFromTheVisibility)
{
  TPaneWindow lPane(QStringLiteral("TogglePaneAction"));
  lPane.Action->SetControl(lPane.Pane);
  // The spy is attached after SetControl, so it counts only what the SetChecked calls emit.
  QSignalSpy lToggled(lPane.Action, &TToggleControlAction::OnAfterToggle);
  lPane.Action->SetChecked(true);
  EXPECT_EQ(lToggled.size(), 0);
  EXPECT_FALSE(lPane.Pane->isHidden());
  lPane.Action->SetChecked(false);
  EXPECT_EQ(lToggled.size(), 1);
  EXPECT_TRUE(lPane.Pane->isHidden());
  EXPECT_FALSE(lPane.Action->isChecked());
}

TEST_F(ToggleControlActionTest, RestartRestoresVisibilityAndBoundsFromTheSettings)
{
  const QString lName = QStringLiteral("TogglePreviewPaneAction");
  {
    TPaneWindow lPane(lName);
    lPane.Action->SetControl(lPane.Pane);
    lPane.Pane->setGeometry(250, 30, 220, 160);
    lPane.Action->trigger();
    fSettings->WriteOptions();
    // The window owns the action; deleting it here also takes it off the window's child list, so
    // it is not deleted twice.
    delete lPane.Action;
  }
  // The old object is released before its successor is made, so the state checked below has to
  // come from the file.
  fSettings = nullptr;
  fSettings = CreateSettings();
  EXPECT_EQ(fSettings->ReadString(QStringLiteral("TToggleControlAction.TogglePreviewPaneAction.Visible"), {}),
            QStringLiteral("False"));
  // The new pane starts at (300, 20, 200, 150), so the bounds expected at the end can only come
  // from the settings.
  TPaneWindow lPane(lName);
  lPane.Action->SetControl(lPane.Pane);
  EXPECT_TRUE(lPane.Pane->isHidden());
  EXPECT_FALSE(lPane.Action->isChecked());
  lPane.Action->trigger();
  EXPECT_EQ(lPane.Pane->geometry(), QRect(250, 30, 220, 160));
}

TEST_F(ToggleControlActionTest, ControlInASplitterKeepsItsPlaceAndTakesItsWidth)
{
  {
    TPaneWindow lPane(QStringLiteral("ToggleChartAction"));
    lPane.Action->SetControl(lPane.Pane);
    lPane.Pane->setGeometry(400, 40, 180, 100);
    // The settings object stays alive in this test, so the second action of this name works with
    // the same object, not a reloaded one.
    fSettings->WriteOptions();
    delete lPane.Action;
  }
  QSplitter lSplitter(Qt::Horizontal);
  lSplitter.resize(600, 300);
  lSplitter.addWidget(new QWidget);
  auto* lChart = new QWidget;
  lSplitter.addWidget(lChart);
  lSplitter.show();
  TToggleControlAction lAction;
  lAction.setObjectName(QStringLiteral("ToggleChartAction"));
  lAction.SetControl(lChart);
  // Only the stored width is taken over: in a splitter 600 wide, a right-hand chart of 180 starts
  // at 420, not at the stored 400.
  EXPECT_EQ(lSplitter.sizes().at(1), 180);
  EXPECT_NE(lChart->x(), 400);
  // SetSplitter was never called; the action found the handle itself. QSplitter's handle(1) is the
  // one between the widgets 0 and 1.
  EXPECT_EQ(lAction.Splitter(), lSplitter.handle(1));
}

TEST_F(ToggleControlActionTest, ExplicitSplitterFollowsTheControl)
{
  TPaneWindow lPane(QStringLiteral("TogglePaneAction"));
  auto* lSplitter = new QWidget(&lPane.Window);
  lPane.Action->SetControl(lPane.Pane);
  lPane.Action->SetSplitter(lSplitter);
  lPane.Action->trigger();
  EXPECT_TRUE(lSplitter->isHidden());
  lPane.Action->trigger();
  EXPECT_FALSE(lSplitter->isHidden());
  lPane.Action->SetSplitter(nullptr);
  EXPECT_FALSE(lPane.Pane->isHidden());
}

TEST_F(ToggleControlActionTest, CloseButtonHidesTheControlAndStaysLeftOfTheScrollBar)
{
  QWidget lWindow;
  lWindow.resize(600, 400);
  auto* lList = new QListWidget(&lWindow);
  lList->setGeometry(10, 10, 300, 200);
  lList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TToggleControlAction lAction;
  lAction.setObjectName(QStringLiteral("ToggleListAction"));
  lAction.setToolTip(QStringLiteral("Hide the list"));
  lAction.SetControl(lList);
  lAction.SetShowCloseButton(true);
  lWindow.show();
  QToolButton* lClose = lAction.CloseButton();
  ASSERT_NE(lClose, nullptr);
  EXPECT_EQ(lClose->toolTip(), QStringLiteral("Hide the list"));
  EXPECT_FALSE(lClose->icon().isNull());
  // List width 300 less the button's 12 and a margin of 6 puts the left edge at 282.
  EXPECT_EQ(lClose->geometry(), QRect(300 - 12 - 6, 6, 12, 12));

  lList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Qt sends no resize event for an unchanged size, so the detour over 301 forces a real one and
  // ends at the width the next check counts from.
  lList->resize(301, 200);
  lList->resize(300, 200);
  EXPECT_EQ(lClose->x(), 300 - 12 - 6 - lList->verticalScrollBar()->width());

  QTest::mouseClick(lClose, Qt::LeftButton);
  EXPECT_TRUE(lList->isHidden());
  EXPECT_FALSE(lAction.isChecked());
}
