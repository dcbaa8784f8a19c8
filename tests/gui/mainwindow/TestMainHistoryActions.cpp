// The main window's history actions: the display switches flip their settings and show
// them checked, the average series toggled twice leaves the shown series as they were,
// purging with today's date removes the values before today and keeps today's (Cancel
// keeps all), the chart redrawn by the switch and the page's resize only while the page
// shows, and the chart e-mail waits for the window's.
#include "gui/mainwindow/Korvalin.UI.Main.HistoryActions.h"
#include "history/Korvalin.History.Document.h"
#include "model/Korvalin.History.Interfaces.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/MainWindowActionsTestSupport.h"

#include <QTemporaryDir>

namespace {

// Stands in for the history chart: counts the full updates it is given.
class TCountingPresenter : public TInterfacedObject, public virtual IElementPresenter
{
public:
  void Update(const Ref<IHierarchicalElement>&, TUpdateLevel pUpdateLevel) override
  {
    if (pUpdateLevel == ualFull)
      ++FullUpdates;
  }
  Ref<IElementPresenterManager> GetPresenterManager() override { return nullptr; }
  void Dispose() override {}

  int FullUpdates = 0;
};

class MainHistoryActions : public MainWindowActionsTest
{
protected:
  void Register() override { RegisterHistoryDocument(); }
  void TearDown() override
  {
    fForm.reset();
    fRoot = nullptr;
    MainWindowActionsTest::TearDown();
  }
  Ref<IHistoryDocument> Document() const
  {
    Ref<IHistoryDocument> lDocument;
    EXPECT_TRUE(TQivGlobalContainer::TryResolve(lDocument));
    return lDocument;
  }
  // A scan root of the test shown as the window's current one (the fixture holds it).
  void ShowTestRoot()
  {
    fRoot = Make<TKindedTestRoot>(fFolder.path(), QStringLiteral("file:"));
    fForm->PresenterManager()->SetCurrentHierarchicalObject(fRoot->GetRootFolder());
  }

  QTemporaryDir fFolder;
  Ref<TKindedTestRoot> fRoot;
};

TEST_F(MainHistoryActions, DisplaySwitchesFlipTheirSettingsAndShowThem)
{
  Open();
  const struct
  {
    const char* Action;
    bool (TGlobalOptions::*Get)() const;
  } cSwitches[] = {
      {"HistoryShowPointsAction", &TGlobalOptions::ChartShowPointsInLineSeries},
      {"ChartShowZeroAction", &TGlobalOptions::ChartShowZeroInHistory},
      {"HistoryChartIgnoreExcludePatternAction", &TGlobalOptions::ChartHistoryIgnoreExcludePattern},
  };
  for (const auto& lSwitch : cSwitches) {
    const bool lBefore = (fSettings.get()->*lSwitch.Get)();
    TQivCustomAction* lAction = Updated(lSwitch.Action);
    EXPECT_TRUE(lAction->isCheckable()) << lSwitch.Action;
    EXPECT_EQ(lAction->isChecked(), lBefore) << lSwitch.Action;
    lAction->Execute();
    EXPECT_EQ((fSettings.get()->*lSwitch.Get)(), !lBefore) << lSwitch.Action;
    EXPECT_EQ(Updated(lSwitch.Action)->isChecked(), !lBefore) << lSwitch.Action;
    lAction->Execute();
    EXPECT_EQ((fSettings.get()->*lSwitch.Get)(), lBefore) << lSwitch.Action;
  }
}

TEST_F(MainHistoryActions, TheAverageSeriesToggledTwiceLeavesTheSeriesAsTheyWere)
{
  Open();
  for (const bool lWithAverage : {false, true}) {
    THistoryShowTypes lTypes;
    lTypes.Include(st_size);
    if (lWithAverage)
      lTypes.Include(st_average);
    fSettings->SetHistoryShowTypes(lTypes);
    EXPECT_EQ(Updated("ShowAverageSeriesAction")->isChecked(), lWithAverage);
    Action("ShowAverageSeriesAction")->Execute();
    EXPECT_EQ(fSettings->HistoryShowTypes().Contains(st_average), !lWithAverage);
    EXPECT_TRUE(fSettings->HistoryShowTypes().Contains(st_size));
    EXPECT_EQ(Updated("ShowAverageSeriesAction")->isChecked(), !lWithAverage);
    Action("ShowAverageSeriesAction")->Execute();
    EXPECT_TRUE(fSettings->HistoryShowTypes() == lTypes) << lWithAverage;
  }
}

TEST_F(MainHistoryActions, PurgingWithTodayRemovesTheValuesBeforeTodayOnly)
{
  ASSERT_TRUE(fFolder.isValid());
  Open();
  ShowTestRoot();
  const Ref<IHistoryDocument> lDocument = Document();
  ASSERT_TRUE(lDocument);
  const TDateTime lToday = DateOf(Now());
  const Ref<IHierarchicalRoot> lRoot(fRoot);
  for (const TDateTime lDate : {lToday - 30, lToday - 1 + 0.9, lToday + 1.0 / 24, lToday + 2.0 / 24})
    lDocument->AddToHistory(lRoot, fRoot->GetRootFolder(), lDate);
  ASSERT_EQ(lDocument->GetHistoryCount(lRoot), 4) << qPrintable(fDialogs->Texts().join(u'\n'));

  // Cancel keeps every value.
  Action("HistoryPurgeOldDataAction")->Execute();
  ASSERT_EQ(fDialogs->Queries.size(), 1);
  EXPECT_EQ(lDocument->GetHistoryCount(lRoot), 4);
  const TInputQueryRequest lAsked = fDialogs->Queries.constFirst();
  EXPECT_EQ(lAsked.Kind, TInputQueryKind::Date);
  EXPECT_EQ(lAsked.Caption, QStringLiteral("Purge History Values"));
  EXPECT_TRUE(lAsked.Prompt.contains(QStringLiteral("\"%1\"").arg(fFolder.path()))) << qPrintable(lAsked.Prompt);
  EXPECT_EQ(DateOf(lAsked.Date), lToday);

  // OK with the preset day: the two values of today stay.
  fDialogs->QueryAnswers.append([](TInputQueryRequest&) { return true; });
  Action("HistoryPurgeOldDataAction")->Execute();
  ASSERT_EQ(lDocument->GetHistoryCount(lRoot), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_GE(lDocument->GetHistoryData(i, lRoot)->GetDate(), lToday);
}

TEST_F(MainHistoryActions, TheChartIsRedrawnOnlyWhileThePageIsShown)
{
  TMainForm& lForm = Open(true);
  const Ref<TCountingPresenter> lChart = Make<TCountingPresenter>();
  lForm.PresenterManager()->SetPresenter(PresenterIDHistoryChart, lChart);
  lForm.Action(QStringLiteral("ShowDetailsAction"))->Execute();
  ASSERT_FALSE(lForm.IsPresenterVisible(PresenterIDHistoryChart));
  // Hidden: the scan filter switch reloads the data but redraws nothing.
  Action("HistoryChartIgnoreExcludePatternAction")->Execute();
  lForm.Card(TMainForm::ciHistory)->resize(300, 200);
  EXPECT_EQ(lChart->FullUpdates, 0);

  lForm.Action(QStringLiteral("ShowHistoryAction"))->Execute();
  ASSERT_TRUE(lForm.IsPresenterVisible(PresenterIDHistoryChart));
  lChart->FullUpdates = 0;
  Action("HistoryChartIgnoreExcludePatternAction")->Execute();
  EXPECT_GE(lChart->FullUpdates, 1) << "the switch";
  lChart->FullUpdates = 0;
  QWidget* lSheet = lForm.Card(TMainForm::ciHistory);
  lSheet->resize(lSheet->width() + 40, lSheet->height() + 30);
  EXPECT_GE(lChart->FullUpdates, 1) << "the page's resize";
}

TEST_F(MainHistoryActions, TheChartEmailWaitsForTheWindowsChartEmail)
{
  Open();
  TQivCustomAction* lMail = Updated("HistoryStatisticsEmailAction");
  EXPECT_FALSE(lMail->isEnabled());
  EXPECT_FALSE(lMail->statusTip().isEmpty());
}

} // namespace
