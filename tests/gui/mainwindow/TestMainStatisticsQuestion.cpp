// The statistics question of the main window: which views count as shown, when it is not
// asked at all, and the wait while the current scan has counted no file yet.
#include "gui/mainwindow/Korvalin.UI.Main.Statistics.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "settings/Korvalin.Options.h"
#include "tests/scanning/RootsTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Views shown by id.
class TShownViews : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override { return Shown.contains(pPresenterID); }
  void ActivateViewState(const TPresenterID&) override {}
  TPresenterIDs Shown;
};

class MainStatisticsQuestion : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fViews->Shown = {PresenterIDUsersList, PresenterIDAgeOfFilesChart};
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TSettingsTestBase::TearDown();
  }
  // A question over a form whose current element is fElement (counting the calls).
  TMainFormStatisticsQuestion* Question()
  {
    TMainFormStatisticsQuestion::TForm lForm;
    lForm.CurrentElement = [this] {
      ++fAsked;
      if (fOnAsked)
        fOnAsked();
      return Ref<IHierarchicalElement>(fElement.get());
    };
    lForm.View = fViews.get();
    lForm.Visible = [] { return true; };
    lForm.RefreshViewsFull = [this] { ++fRefreshes; };
    return new TMainFormStatisticsQuestion(&fOwner, lForm, fSettings.get());
  }

  QObject fOwner;
  Ref<TShownViews> fViews = Make<TShownViews>();
  Ref<RootsTest::TNode> fElement;
  Ref<TGlobalOptions> fSettings;
  int fAsked = 0;
  int fRefreshes = 0;
  std::function<void()> fOnAsked;
};

TEST_F(MainStatisticsQuestion, VisibleIdsKeepTheirOrderOnce)
{
  fViews->Shown = {PresenterIDUsersPieChart, PresenterIDExtensionsList};
  EXPECT_EQ(TMainFormStatisticsQuestion::VisiblePresenterIDs({PresenterIDExtensionsList, PresenterIDAgeOfFilesChart,
                                                              PresenterIDUsersPieChart, PresenterIDExtensionsList},
                                                             *fViews),
            (TPresenterIDs{PresenterIDExtensionsList, PresenterIDUsersPieChart}));
  EXPECT_TRUE(TMainFormStatisticsQuestion::VisiblePresenterIDs({}, *fViews).isEmpty());
}

TEST_F(MainStatisticsQuestion, NothingIsAskedWithoutAnElementOrForOneBeingRemoved)
{
  TMainFormStatisticsQuestion* lQuestion = Question();
  lQuestion->AskForStatistics();
  EXPECT_FALSE(lQuestion->RetryPending());

  fElement = Make<RootsTest::TNode>(htFolder, S("data"), nullptr);
  fElement->SetStates({fsRemoving});
  lQuestion->AskForStatistics();
  EXPECT_FALSE(lQuestion->RetryPending());
  EXPECT_EQ(fRefreshes, 0);
}

TEST_F(MainStatisticsQuestion, TheQuestionWaitsUntilTheScanCountedFiles)
{
  fElement = Make<RootsTest::TNode>(htFolder, S("data"), nullptr);
  fElement->SetValue(Own(vt_Files), 0);
  TMainFormStatisticsQuestion* lQuestion = Question();
  lQuestion->AskForStatistics();
  ASSERT_TRUE(lQuestion->RetryPending());
  lQuestion->AskForStatistics(); // one retry waits, not two
  EXPECT_EQ(fAsked, 2);

  // The files arrive; the retry asks again and does not wait any more.
  fElement->SetValue(Own(vt_Files), 12);
  QEventLoop lLoop;
  fOnAsked = [&lLoop] { lLoop.quit(); };
  QTimer::singleShot(30000, &lLoop, &QEventLoop::quit); // a guard only
  lLoop.exec();
  EXPECT_EQ(fAsked, 3);
  EXPECT_FALSE(lQuestion->RetryPending());
}

} // namespace
