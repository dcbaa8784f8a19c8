// The first-run wizard over the file search window: every step of every scenario of the
// window, with each of its choices, finds the control or command it points at while the user
// does what the steps ask (the search type chosen, a search run), but for the commands not
// built yet (cNotBuilt); the search window opens
// the tour with the scenario the main window's tour continues with; the switch back to the
// main window restarts the program there.
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/search/Search.UI.Main.Wizard.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "model/Qiv.PresenterIDs.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "tests/gui/wizard/WizardWalkTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

// The commands the steps name that this window does not have yet (none now).
const QStringList cNotBuilt{};

class SearchWindowWizard : public TSearchWindowTest
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("t/a/copy1.bin=2000"), S("t/b/copy2.bin=2000"), S("t/old.tmp=10")}));
    TSearchWindowTest::SetUp();
  }
  void TearDown() override
  {
    if (TWizardPanel* lPanel = TWizardPanel::Of(fForm.get())) {
      lPanel->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TSearchWindowTest::TearDown();
  }

  TWizardHost Host()
  {
    TWizardHost lHost = SearchWizardHost(*fForm);
    lHost.StartOtherMode = [this](const QStringList& pArguments) {
      fRestarts.append(pArguments);
      return false;
    };
    return lHost;
  }

  // What the user does on the card of pStep before going on.
  void DoWhatTheStepAsks(const TWizardElement& pStep)
  {
    if (pStep.TargetName == S("DuplicateFiles"))
      fForm->ShowPresenter(PresenterIDDuplicatesSearch);
    else if (pStep.TargetName == S("BasicSearch"))
      fForm->ShowPresenter(PresenterIDBasicSearch);
    else if (pStep.TargetName == S("BasicSearchEdit"))
      fForm->BasicSearchEdit()->SetText(S("*"));
    else if (pStep.TargetName == S("StartSearchAction"))
      SearchTheTree();
  }

  void SearchTheTree()
  {
    fForm->DriveListPanel()->Clear();
    fForm->DriveListPanel()->AddPath(InHome(S("t")), true);
    // A filter for the basic search too (a template chosen in the real tour makes a search of
    // its own; the walk keeps the search types it has).
    fForm->BasicSearchEdit()->SetText(S("*"));
    ASSERT_TRUE(RunSearch());
  }

  QList<QStringList> fRestarts;
};

TEST_F(SearchWindowWizard, EveryStepOfTheWindowFindsItsControl)
{
  EXPECT_EQ(TWizardPanel::Of(fForm.get()), nullptr) << "an offscreen run opens no tour by itself";
  TWizardPanel* lPanel = WizardHelper::ShowWizard(Host(), QString());
  ASSERT_NE(lPanel, nullptr);
  QStringList lMissing;
  int lChecked = 0;
  WalkEveryWizardStep(*lPanel, [&](const TWizardElement& pScenario, const TWizardElement& pStep) {
    ++lChecked;
    if (cNotBuilt.contains(pStep.TargetName))
      EXPECT_EQ(fForm->findChild<QAction*>(pStep.TargetName), nullptr)
          << "built now: " << pStep.TargetName.toStdString();
    else if (TWizardPanel::Locate(fForm.get(), pStep).isEmpty())
      lMissing << pScenario.Title + S(": ") + pStep.Title + S(" (") + pStep.TargetName + u')';
    DoWhatTheStepAsks(pStep);
  });
  EXPECT_TRUE(lMissing.isEmpty()) << lMissing.join(u'\n').toStdString();
  EXPECT_GE(lChecked, 30);
  // The main window's scenarios continue there, each chosen.
  ASSERT_EQ(fRestarts.size(), 4);
  EXPECT_EQ(fRestarts[1], (QStringList{S("/NOSPLASH"), S("/SHOWWIZARD"), S("Show the top 100 largest files")}));
}

TEST_F(SearchWindowWizard, TheTourContinuesWithTheScenarioOfTheMainWindow)
{
  TWizardPanel* lPanel = WizardHelper::CheckShowWizard(
      Host(), {S("korvalin"), S("/SEARCH"), S("/NOSPLASH"), S("/SHOWWIZARD"), S("Find very large files")}, true);
  ASSERT_NE(lPanel, nullptr);
  EXPECT_EQ(lPanel->Core().ActiveScenario()->Title, S("Find very large files"));
  EXPECT_EQ(lPanel->Core().Current()->Title, S("Select search location"));
  EXPECT_FALSE(lPanel->HighlightedRect().isEmpty());
  // The command opens the same tour again.
  QAction* lAction = fForm->Action("ShowWizardAction");
  ASSERT_NE(lAction, nullptr);
  lAction->trigger();
  EXPECT_EQ(TWizardPanel::Of(fForm.get()), lPanel);
}

} // namespace
