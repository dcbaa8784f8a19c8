// The first-run wizard over the main window: every step of every scenario of the window, with
// each of its choices, finds the control or command it points at; the wizard opens once by
// the setting (and records that), never in a run without a window, and through its command;
// it can be closed at any card; a step that waits for a scan shows the wait and moves on when
// the scan ended; the switch to the file search restarts the program with the scenario.
#include "gui/mainwindow/Korvalin.UI.Main.Wizard.h"
#include "tests/gui/mainwindow/MainWindowTestSupport.h"
#include "tests/gui/wizard/WizardWalkTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class MainWizard : public MainWindowTest
{
protected:
  TWizardHost Host()
  {
    TWizardHost lHost = MainWizardHost(*fForm);
    lHost.ScanRunning = [this] { return fScanRunning; };
    lHost.StartOtherMode = [this](const QStringList& pArguments) {
      fRestarts.append(pArguments);
      return false;
    };
    return lHost;
  }

  static void Close(TWizardPanel* pPanel)
  {
    pPanel->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void TearDown() override
  {
    if (TWizardPanel* lPanel = fForm ? TWizardPanel::Of(fForm.get()) : nullptr)
      Close(lPanel);
    MainWindowTest::TearDown();
  }

  bool fScanRunning = false;
  QList<QStringList> fRestarts;
};

TEST_F(MainWizard, EveryStepOfTheWindowFindsItsControl)
{
  TMainForm& lForm = Open();
  fSettings->SetGroupUsers(true);
  lForm.ConfigChanged(ualConfigChanged);
  TWizardPanel* lPanel = WizardHelper::ShowWizard(Host(), QString());
  ASSERT_NE(lPanel, nullptr);
  QStringList lMissing;
  int lChecked = 0;
  WalkEveryWizardStep(*lPanel, [&](const TWizardElement& pScenario, const TWizardElement& pStep) {
    ++lChecked;
    if (lPanel->HighlightedRect().isEmpty() || TWizardPanel::Locate(&lForm, pStep).isEmpty())
      lMissing << pScenario.Title + QStringLiteral(": ") + pStep.Title + QStringLiteral(" (") + pStep.TargetName + u')';
    else
      EXPECT_TRUE(lForm.rect().contains(lPanel->HighlightedRect())) << pStep.TargetName.toStdString();
    // The user does what the step asks: a button (a page's tab) is clicked.
    if (pStep.TargetKind == TWizardTargetKind::Control)
      if (auto* lButton = lForm.findChild<QAbstractButton*>(pStep.TargetName))
        lButton->click();
  });
  EXPECT_TRUE(lMissing.isEmpty()) << lMissing.join(u'\n').toStdString();
  EXPECT_GE(lChecked, 20);
  // The switch to the file search restarted the program with each scenario chosen there.
  ASSERT_EQ(fRestarts.size(), 5);
  EXPECT_EQ(fRestarts[2], (QStringList{QStringLiteral("/SEARCH"), QStringLiteral("/NOSPLASH"),
                                       QStringLiteral("/SHOWWIZARD"), QStringLiteral("Find very large files")}));
}

TEST_F(MainWizard, ItOpensOnceByTheSettingAndNeverWithoutAWindow)
{
  fSettings->SetShowFirstRunWizard(true);
  TMainForm& lForm = Open();
  // The tests run offscreen: a run that shows nothing opens no wizard, setting or not.
  EXPECT_EQ(TWizardPanel::Of(&lForm), nullptr);
  EXPECT_EQ(WizardHelper::CheckShowWizard(Host(), {QStringLiteral("korvalin"), QStringLiteral("/SHOWWIZARD")}, false),
            nullptr);
  EXPECT_TRUE(fSettings->ShowFirstRunWizard());

  TWizardPanel* lPanel = WizardHelper::CheckShowWizard(Host(), {QStringLiteral("korvalin")}, true);
  ASSERT_NE(lPanel, nullptr);
  EXPECT_TRUE(lPanel->isVisible());
  EXPECT_FALSE(fSettings->ShowFirstRunWizard()) << "the first run's tour is recorded";
  auto* lAtStart = lPanel->findChild<QCheckBox*>(QStringLiteral("ShowAtStartCheckbox"));
  ASSERT_NE(lAtStart, nullptr);
  EXPECT_FALSE(lAtStart->isChecked());
  // Asked again (another showing of the window) the open wizard is the one answered.
  EXPECT_EQ(WizardHelper::ShowWizard(Host(), QString()), lPanel);
  Close(lPanel);
  EXPECT_EQ(TWizardPanel::Of(&lForm), nullptr);
  EXPECT_EQ(WizardHelper::CheckShowWizard(Host(), {QStringLiteral("korvalin")}, true), nullptr);

  // Ticking the box stores the wish at once; the command and the switch open it anyway.
  lForm.Action(QStringLiteral("ShowWizardAction"))->Execute();
  lPanel = TWizardPanel::Of(&lForm);
  ASSERT_NE(lPanel, nullptr);
  lPanel->findChild<QCheckBox*>(QStringLiteral("ShowAtStartCheckbox"))->click();
  EXPECT_TRUE(fSettings->ShowFirstRunWizard());
  Close(lPanel);
  lPanel = WizardHelper::CheckShowWizard(
      Host(),
      {QStringLiteral("korvalin"), QStringLiteral("/SHOWWIZARD"), QStringLiteral("show the TOP 100 largest files")},
      true);
  ASSERT_NE(lPanel, nullptr);
  EXPECT_EQ(lPanel->Core().CurrentCard(), 1);
  EXPECT_EQ(lPanel->Core().ActiveScenario()->Title, QStringLiteral("Show the top 100 largest files"));
}

TEST_F(MainWizard, ItCanBeClosedAtAnyCard)
{
  TMainForm& lForm = Open();
  for (int lCards = 0; lCards < 5; ++lCards) {
    TWizardPanel* lPanel = WizardHelper::ShowWizard(Host(), QStringLiteral("Show statistics about file types"));
    ASSERT_NE(lPanel, nullptr);
    if (lCards > 1)
      lPanel->ChoiceButtons()[1]->click(); // a single directory
    for (int i = 2; i < lCards; ++i)
      lPanel->findChild<QPushButton*>(QStringLiteral("NextButton"))->click();
    EXPECT_EQ(lPanel->Core().CurrentCard(), std::max(1, lCards)) << lCards;
    Close(lPanel);
    EXPECT_EQ(TWizardPanel::Of(&lForm), nullptr);
    auto* lFrame = lForm.findChild<QWidget*>(QStringLiteral("WizardHighlight"));
    EXPECT_TRUE(!lFrame || !lFrame->isVisible()) << lCards;
  }
}

TEST_F(MainWizard, AStepWaitsForTheScanAndMovesOnWhenItEnded)
{
  Open();
  TWizardPanel* lPanel = WizardHelper::ShowWizard(Host(), QStringLiteral("Show the top 100 largest files"));
  ASSERT_NE(lPanel, nullptr);
  lPanel->ChoiceButtons()[0]->click(); // a drive: the drive list
  ASSERT_EQ(lPanel->Core().Current()->TargetName, QStringLiteral("DriveList"));
  auto* lProgress = lPanel->findChild<QLabel*>(QStringLiteral("ProgressLabel"));
  ASSERT_NE(lProgress, nullptr);
  lPanel->CheckProgress();
  EXPECT_FALSE(lProgress->isVisibleTo(lPanel)) << "no scan yet: nothing to wait for";
  EXPECT_EQ(lPanel->Core().CurrentCard(), 2);
  fScanRunning = true;
  lPanel->CheckProgress();
  EXPECT_TRUE(lProgress->isVisibleTo(lPanel));
  EXPECT_EQ(lProgress->text(), QStringLiteral("A scan is currently running. Please wait..."));
  fScanRunning = false;
  lPanel->CheckProgress();
  EXPECT_EQ(lPanel->Core().CurrentCard(), 3);
  EXPECT_EQ(lPanel->Core().Current()->TargetName, QStringLiteral("TopFilesTabButton"));
}

TEST_F(MainWizard, AnUnseenTargetShowsTheNoteAndEveryControlIsNamed)
{
  TMainForm& lForm = Open();
  TWizardPanel* lPanel = WizardHelper::ShowWizard(Host(), QStringLiteral("Show the top 100 largest files"));
  ASSERT_NE(lPanel, nullptr);
  lPanel->ChoiceButtons()[0]->click();
  lPanel->findChild<QPushButton*>(QStringLiteral("NextButton"))->click();
  ASSERT_EQ(lPanel->Core().Current()->TargetName, QStringLiteral("TopFilesTabButton"));
  lForm.findChild<QWidget*>(QStringLiteral("TopFilesTabButton"))->hide();
  lPanel->findChild<QPushButton*>(QStringLiteral("ShowMeWhereButton"))->click();
  auto* lNote = lPanel->findChild<QLabel*>(QStringLiteral("NotFoundNote"));
  ASSERT_NE(lNote, nullptr);
  EXPECT_TRUE(lNote->isVisibleTo(lPanel));
  EXPECT_TRUE(lPanel->HighlightedRect().isEmpty());
  for (QAbstractButton* lButton : lPanel->findChildren<QAbstractButton*>())
    EXPECT_FALSE(lButton->accessibleName().isEmpty()) << lButton->objectName().toStdString();
  EXPECT_FALSE(lPanel->accessibleName().isEmpty());
}

} // namespace

namespace {

// A window that goes with its wizard open takes the wizard and its frame along (the window
// deletes its children in its own order).
TEST(WizardOverAWindow, GoesWithTheWindow)
{
  for (int lRound = 0; lRound < 2; ++lRound) {
    auto* lWindow = new QMainWindow();
    lWindow->resize(800, 600);
    lWindow->show();
    TWizardHost lHost;
    lHost.Window = lWindow;
    QPointer<TWizardPanel> lPanel = WizardHelper::ShowWizard(lHost, QStringLiteral("Show the top 100 largest files"));
    ASSERT_FALSE(lPanel.isNull());
    if (lRound == 1)
      lPanel->ChoiceButtons()[0]->click();
    delete lWindow;
    EXPECT_TRUE(lPanel.isNull());
    EXPECT_EQ(WizardHelper::ShowWizard(TWizardHost{}, QString()), nullptr) << "no wizard is left open";
  }
}

} // namespace
