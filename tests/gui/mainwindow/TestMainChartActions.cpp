// The main window's chart actions offscreen: the zoom of the visible chart and its hint, the
// chart options as the visible view decides them, the history series, the size units and
// sort order, the filter reset, the treemap options (hierarchy, labels, colouring, included
// elements, defaults), the "Other" slice value asked through the input query, the
// context-dependent "Chart" button, the level-of-detail slider and the colour picker.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/mainwindow/Korvalin.UI.Main.ChartActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/treemap/TreemapHostOf.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ChartActionsTest {

constexpr int cGuardMs = 60000;

// Answers input queries with the queued numbers (none queued: Cancel) and records them.
class TNumberDialogs : public TCapturingDialogHost, public virtual IQivInputQueryHost, public virtual IQivTaskDialogHost
{
public:
  // Task dialogs: recorded and answered with the queued button (none queued: the default).
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Shown.append(pProperties.Title + S(" | ") + pProperties.Text);
    return Buttons.isEmpty() ? pProperties.DefaultButton : Buttons.takeFirst();
  }
  QStringList Shown;
  QList<int> Buttons;

  bool ShowInputQuery(TInputQueryRequest& pRequest) override
  {
    Asked.append(pRequest);
    if (Answers.isEmpty())
      return false;
    pRequest.Number = Answers.takeFirst();
    return true;
  }
  QList<TInputQueryRequest> Asked;
  QList<int64_t> Answers;
};

class MainChartActions : public TMainWindowTestBase
{
protected:
  void SetUp() override
  {
    TMainWindowTestBase::SetUp();
    fDialogs = Make<TNumberDialogs>();
    TDialog::SetHost(fDialogs);
  }
  TMainForm& Open() { return OpenWindow(true); }

  TQivCustomAction* A(const char* pName) const
  {
    TQivCustomAction* lAction = fForm->Action(S(pName));
    EXPECT_NE(lAction, nullptr) << pName;
    return lAction;
  }
  // Runs an action as its button does (a check action is toggled first).
  void Click(const char* pName, bool pChecked)
  {
    TQivCustomAction* lAction = A(pName);
    lAction->setChecked(pChecked);
    lAction->Execute();
    fForm->UpdateActions();
  }
  void Run(const char* pName)
  {
    A(pName)->Execute();
    fForm->UpdateActions();
  }
  // Scans a small folder of the test's own and waits until the window shows its top folder.
  Ref<IHierarchicalRoot> ScanSmallFolder()
  {
    EXPECT_TRUE(fFolder.isValid());
    for (const char* lName : {"a.txt", "b.png", "c.txt"}) {
      QFile lFile(fFolder.filePath(S(lName)));
      EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(QByteArray(4096, 'x'));
    }
    fForm->ScanPath(fFolder.path());
    Ref<IHierarchicalRoot> lRoot;
    const bool lShown = QTest::qWaitFor(
        [&] {
          lRoot = fForm->CurrentRoot();
          return lRoot && (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished;
        },
        cGuardMs);
    EXPECT_TRUE(lShown);
    fForm->UpdateActions();
    return lRoot;
  }
  Ref<IZoomable> Treemap() const
  {
    return Supports<IZoomable>(fForm->PresenterManager()->GetPresenter(PresenterIDTreemap));
  }

  Ref<TNumberDialogs> fDialogs;
  QTemporaryDir fFolder;
};

TEST_F(MainChartActions, ZoomActsOnTheVisibleChartWithinItsLimits)
{
  TMainForm& lForm = Open();
  TQivCustomAction* lIn = A("ZoomInAction");
  TQivCustomAction* lOut = A("ZoomOutAction");
  TQivCustomAction* l100 = A("Zoom100PercentAction");
  EXPECT_EQ(lIn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
  EXPECT_EQ(lOut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));

  // No chart on the details page: nothing to zoom, the hint is the plain one.
  Run("ShowDetailsAction");
  EXPECT_FALSE(lIn->isEnabled());
  EXPECT_FALSE(lOut->isEnabled());
  EXPECT_FALSE(l100->isEnabled());
  EXPECT_EQ(ZoomActionHint(lForm, lIn), S("Zoom in"));
  EXPECT_EQ(lForm.StatusBar()->Panel(3)->Text(), S("Zoom in"));

  // The treemap is never zoomed below 100 %.
  Run("ShowTreeMapAction");
  const Ref<IZoomable> lMap = Treemap();
  ASSERT_TRUE(lMap);
  ASSERT_EQ(lMap->GetZoom(), 100);
  EXPECT_TRUE(lIn->isEnabled());
  EXPECT_FALSE(lOut->isEnabled());
  EXPECT_FALSE(l100->isEnabled());

  Run("ZoomInAction");
  Run("ZoomInAction");
  EXPECT_EQ(lMap->GetZoom(), 120);
  EXPECT_TRUE(lOut->isEnabled());
  EXPECT_TRUE(l100->isEnabled());
  // The hover hint names the zoom and goes to the status bar too.
  lIn->hover();
  EXPECT_EQ(lIn->toolTip(), S("Zoom in: 120%"));
  EXPECT_EQ(lForm.StatusBar()->Panel(3)->Text(), S("Zoom in: 120%"));
  Run("ZoomOutAction");
  EXPECT_EQ(lMap->GetZoom(), 110);

  // At the chart's maximum only zooming out is left.
  while (lIn->isEnabled() && lMap->GetZoom() < 1000)
    Run("ZoomInAction");
  EXPECT_EQ(lMap->GetZoom(), lMap->GetMaxZoom());
  EXPECT_FALSE(lIn->isEnabled());
  EXPECT_TRUE(lOut->isEnabled());
  Run("Zoom100PercentAction");
  EXPECT_EQ(lMap->GetZoom(), 100);
  EXPECT_FALSE(l100->isEnabled());
}

TEST_F(MainChartActions, ChartOptionsGoToTheSettingOfTheVisibleView)
{
  Open();
  // 3D: the treemap's own setting while it shows, the charts' one otherwise.
  fSettings->SetChart3D(false);
  fSettings->SetChartTreemap3D(false);
  Run("ShowTreeMapAction");
  EXPECT_TRUE(A("TreemapLevelOfDetailRibbonPopupAction")->isEnabled());
  Click("Chart3DAction", true);
  EXPECT_TRUE(fSettings->ChartTreemap3D());
  EXPECT_FALSE(fSettings->Chart3D());
  // Cushions have no level of detail.
  EXPECT_FALSE(A("TreemapLevelOfDetailRibbonPopupAction")->isEnabled());
  Run("ShowPieChartAction");
  EXPECT_FALSE(A("Chart3DAction")->isChecked());
  Click("Chart3DAction", true);
  EXPECT_TRUE(fSettings->Chart3D());
  EXPECT_FALSE(A("TreemapLevelOfDetailRibbonPopupAction")->isEnabled());

  // Legend or labels: the bar chart has labels.
  struct TLegendCase
  {
    const char* Page;
    const char* Caption;
    bool (TGlobalOptions::*Setting)() const;
  };
  const TLegendCase cLegend[] = {
      {"ShowBarChartAction", "Show &labels", &TGlobalOptions::ChartShowLabels},
      {"ShowPieChartAction", "Show &legend", &TGlobalOptions::ChartShowLegend},
  };
  for (const TLegendCase& lCase : cLegend) {
    Run(lCase.Page);
    EXPECT_EQ(A("ChartLegendOrLabelAction")->text(), S(lCase.Caption)) << lCase.Page;
    for (bool lOn : {true, false}) {
      Click("ChartLegendOrLabelAction", lOn);
      EXPECT_EQ(((*fSettings).*lCase.Setting)(), lOn) << lCase.Page;
      EXPECT_EQ(A("ChartLegendOrLabelAction")->isChecked(), lOn) << lCase.Page;
    }
  }

  // The grid: both directions follow the grid action; the single directions and the grid
  // action only where a grid is drawn.
  Run("ShowBarChartAction");
  fSettings->SetChartVerticalGrid(false);
  fSettings->SetChartHorizontalGrid(true);
  Click("ChartGridAction", true);
  EXPECT_TRUE(fSettings->ChartVerticalGrid());
  EXPECT_TRUE(fSettings->ChartHorizontalGrid());
  Click("ChartGridAction", false);
  EXPECT_FALSE(fSettings->ChartVerticalGrid());
  EXPECT_FALSE(fSettings->ChartHorizontalGrid());
  Click("ChartVerticalGridAction", true);
  EXPECT_TRUE(fSettings->ChartVerticalGrid());
  EXPECT_FALSE(fSettings->ChartHorizontalGrid());
  struct TGridCase
  {
    const char* Page;
    bool Grid;
  };
  for (const TGridCase& lCase : {TGridCase{"ShowBarChartAction", true}, TGridCase{"ShowHistoryAction", true},
                                 TGridCase{"ShowAgeOfFilesAction", true}, TGridCase{"ShowPieChartAction", false},
                                 TGridCase{"ShowTreeMapAction", false}}) {
    Run(lCase.Page);
    EXPECT_EQ(A("ChartVerticalGridAction")->isEnabled(), lCase.Grid) << lCase.Page;
    EXPECT_EQ(A("ChartHorizontalGridAction")->isEnabled(), lCase.Grid) << lCase.Page;
    EXPECT_EQ(A("ChartGridAction")->isVisible(), lCase.Grid) << lCase.Page;
  }
  // No background gradient under the treemap; long tooltips not on the statistics pies.
  EXPECT_FALSE(A("ChartGradientAction")->isEnabled());
  Run("ShowExtensionsPieChartAction");
  EXPECT_TRUE(A("ChartGradientAction")->isEnabled());
  EXPECT_FALSE(A("ChartShowLongToolTip")->isVisible());
  Run("ShowBarChartAction");
  EXPECT_TRUE(A("ChartShowLongToolTip")->isVisible());
  const bool lLong = fSettings->ChartShowLongTooltips();
  Run("ChartShowLongToolTip");
  EXPECT_EQ(fSettings->ChartShowLongTooltips(), !lLong);
  EXPECT_EQ(A("ChartShowLongToolTip")->isChecked(), !lLong);
}

TEST_F(MainChartActions, TheSecondHistorySeriesFollowsTheValueShown)
{
  Open();
  Run("ShowHistoryAction");
  fSettings->SetViewType(vt_Size);
  fSettings->SetHistoryShowTypes({st_size});
  fForm->UpdateActions();
  TQivCustomAction* lSecond = A("ShowSecondSeriesAction");
  EXPECT_TRUE(lSecond->text().contains(TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(vt_Allocated))));
  EXPECT_FALSE(lSecond->isChecked());
  Run("ShowSecondSeriesAction");
  EXPECT_TRUE(fSettings->HistoryShowTypes() == (THistoryShowTypes{st_size, st_alloc}));
  EXPECT_TRUE(lSecond->isChecked());
  Run("ShowSecondSeriesAction");
  EXPECT_TRUE(fSettings->HistoryShowTypes() == THistoryShowTypes{st_size});

  // Beside the allocated space the size is the second series.
  fSettings->SetViewType(vt_Allocated);
  fSettings->SetHistoryShowTypes({st_alloc});
  fForm->UpdateActions();
  EXPECT_TRUE(lSecond->text().contains(TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(vt_Size))));
  Run("ShowSecondSeriesAction");
  EXPECT_TRUE(fSettings->HistoryShowTypes() == (THistoryShowTypes{st_size, st_alloc}));
  fSettings->SetViewType(vt_Files);
  fForm->UpdateActions();
  EXPECT_FALSE(lSecond->isEnabled());

  const bool lEqualize = fSettings->ChartHistoryEqualizeSeries();
  Run("ChartInterpolationAction");
  EXPECT_EQ(fSettings->ChartHistoryEqualizeSeries(), !lEqualize);
  EXPECT_EQ(A("ChartInterpolationAction")->isChecked(), !lEqualize);
  const bool lMarks = fSettings->ChartHistoryShowMarks();
  Run("ShowMarksAction");
  EXPECT_EQ(fSettings->ChartHistoryShowMarks(), !lMarks);
  Click("AgeOfFilesGradientAction", !fSettings->ChartSegmentGradient());
  EXPECT_EQ(fSettings->ChartSegmentGradient(), A("AgeOfFilesGradientAction")->isChecked());
}

TEST_F(MainChartActions, UnitsSortOrderAndFilterReset)
{
  Open();
  struct TUnitCase
  {
    const char* Action;
    TSizeUnit Unit;
    Qt::Key Key;
  };
  const TUnitCase cUnits[] = {
      {"UnitBytesAction", suByte, Qt::Key_B}, {"UnitKBAction", suKilo, Qt::Key_K},
      {"UnitMBAction", suMega, Qt::Key_M},    {"UnitGBAction", suGiga, Qt::Key_G},
      {"UnitTBAction", suTera, Qt::Key_T},    {"UnitMixedAction", suAuto, Qt::Key_I},
  };
  for (const TUnitCase& lCase : cUnits) {
    Click(lCase.Action, true);
    EXPECT_EQ(fSettings->SizeUnit(), lCase.Unit) << lCase.Action;
    EXPECT_EQ(A(lCase.Action)->shortcut(), QKeySequence(Qt::CTRL | lCase.Key)) << lCase.Action;
    for (const TUnitCase& lOther : cUnits)
      EXPECT_EQ(A(lOther.Action)->isChecked(), lOther.Unit == lCase.Unit) << lCase.Action << " " << lOther.Action;
  }

  // Sorting by size sorts by the value column of the view mode.
  fSettings->SetViewMode(Own(vt_Allocated));
  Run("SortByNameAction");
  EXPECT_EQ(fSettings->SortBy(), Own(vt_Name));
  EXPECT_TRUE(A("SortByNameAction")->isChecked());
  EXPECT_FALSE(A("SortBySizeAction")->isChecked());
  Run("SortBySizeAction");
  EXPECT_EQ(fSettings->SortBy(), fSettings->ViewMode());
  EXPECT_FALSE(A("SortByNameAction")->isChecked());
  EXPECT_TRUE(A("SortBySizeAction")->isChecked());

  // The filter reset is offered only while a filter is set.
  fSettings->SetFilteredViewType(TShellColumnId());
  fForm->UpdateActions();
  EXPECT_FALSE(A("ShowAllUsersAction")->isEnabled());
  EXPECT_FALSE(A("ShowAllExtensionsAction")->isEnabled());
  fSettings->SetFilteredViewType(TShellColumnId(UserColumnsFormatId, 1));
  fForm->UpdateActions();
  EXPECT_TRUE(A("ShowAllUsersAction")->isEnabled());
  Run("ShowAllUsersAction");
  EXPECT_FALSE(fSettings->FilteredViewType().IsValid());
  EXPECT_FALSE(A("ShowAllExtensionsAction")->isEnabled());

  // Hiding needs something shown.
  EXPECT_FALSE(A("HideSmallFoldersAction")->isEnabled());
  EXPECT_FALSE(A("HideSmallFoldersRibbonAction")->isEnabled());
  Click("HideEmptyFoldersAction", true);
  EXPECT_TRUE(fSettings->HideEmptyFolders());
  Click("HideEmptyFoldersAction", false);
  EXPECT_FALSE(fSettings->HideEmptyFolders());
}

TEST_F(MainChartActions, TreemapHierarchyLabelsColouringAndDefaults)
{
  Open();
  Run("ShowTreeMapAction");
  fSettings->SetTreeMapBorderWidth(1);
  fSettings->SetTreeMapAdditionalOptions({tmoShowLeafCaptions, tmoShowNonLeafCaptions});
  fForm->UpdateActions();
  EXPECT_TRUE(A("TreemapShowHierarchyAction")->isChecked());
  EXPECT_TRUE(A("TreemapShowHierarchyAction")->isEnabled());

  // Hierarchy off takes the borders, padding and inner captions away.
  Run("TreemapShowHierarchyAction");
  EXPECT_EQ(fSettings->TreeMapBorderWidth(), 0);
  EXPECT_EQ(fSettings->TreeMapCellPadding(), 0);
  EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() == TTreeMapAdditionalOptions{tmoShowLeafCaptions});
  EXPECT_FALSE(A("TreemapShowHierarchyAction")->isChecked());
  // Labels off and on again without hierarchy: leaf captions only.
  Run("TreemapShowLabels");
  EXPECT_TRUE(fSettings->TreeMapAdditionalOptions().IsEmpty());
  EXPECT_FALSE(A("TreemapShowLabels")->isChecked());
  Run("TreemapShowLabels");
  EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() == TTreeMapAdditionalOptions{tmoShowLeafCaptions});
  // Hierarchy on brings the inner captions with it.
  Run("TreemapShowHierarchyAction");
  EXPECT_EQ(fSettings->TreeMapBorderWidth(), 1);
  EXPECT_EQ(fSettings->TreeMapCellPadding(), 3);
  EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() ==
              (TTreeMapAdditionalOptions{tmoShowLeafCaptions, tmoShowNonLeafCaptions}));

  // Colouring by type: one colour option switches all three off; none switches all on.
  fSettings->SetTreeMapAdditionalOptions({tmoColorizeExtensions, tmoShowLegend});
  Run("TreemapColorizeByType");
  EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() == TTreeMapAdditionalOptions{tmoShowLegend});
  EXPECT_FALSE(A("TreemapColorizeByType")->isChecked());
  Run("TreemapColorizeByType");
  EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() ==
              (TTreeMapAdditionalOptions{tmoShowLegend, tmoColorizeExtensionGroups, tmoColorizeExtensions,
                                         tmoColorizeSingleFiles}));

  // The defaults.
  fSettings->SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions::FromMask(0xFFFF));
  fSettings->SetTreeMapCellPadding(7);
  fSettings->SetTreeMapBorderWidth(4);
  fSettings->SetChartTreemap3D(true);
  Run("TreemapRestoreSettingsAction");
  EXPECT_EQ(fSettings->TreeMapAdditionalOptions().ToMask(), 0x11EEu);
  EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() ==
              (TTreeMapAdditionalOptions{tmoColorizeExtensionGroups, tmoShowExtensions, tmoColorizeExtensions,
                                         tmoColorizeSingleFiles, tmoShowLeafCaptions, tmoShowNonLeafCaptions,
                                         tmoHighlightCellBorders, tmoShowLegend}));
  EXPECT_EQ(fSettings->TreeMapCellPadding(), 3);
  EXPECT_EQ(fSettings->TreeMapBorderWidth(), 1);
  EXPECT_FALSE(fSettings->ChartTreemap3D());

  // The hierarchy and the included elements belong to the treemap of the chart page.
  Run("ShowBarChartAction");
  EXPECT_FALSE(A("TreemapShowHierarchyAction")->isEnabled());
  EXPECT_FALSE(A("TreemapAdditionalElementsDropdownAction")->isEnabled());
}

TEST_F(MainChartActions, IncludedElementsFollowTheStatisticsAndTheFilter)
{
  Open();
  Run("ShowTreeMapAction");
  struct TToggle
  {
    const char* Action;
    TTreeMapAdditionalOption Option;
    const char* Hint;
  };
  const TToggle cToggles[] = {
      {"TreemapShowSingleFilesAction", tmoShowSingleFiles, "Show files as individual tiles."},
      {"TreemapShowExtensionsAction", tmoShowExtensions, "Show tiles for individual extensions."},
      {"TreemapShowExtensionGroupsAction", tmoShowExtensionGroups, "Show tiles for individual file groups."},
  };
  // The global filters are never left out, and each toggle switches its own option.
  for (const TToggle& lToggle : cToggles) {
    fSettings->SetTreeMapAdditionalOptions({tmoIgnoreGlobalFilters, tmoShowLegend});
    fForm->UpdateActions();
    EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() == TTreeMapAdditionalOptions{tmoShowLegend}) << lToggle.Action;
    EXPECT_FALSE(A(lToggle.Action)->isChecked());
    // Without a scan the extension tiles are offered.
    EXPECT_TRUE(A(lToggle.Action)->isEnabled()) << lToggle.Action;
    EXPECT_EQ(A(lToggle.Action)->toolTip(), S(lToggle.Hint));
    Run(lToggle.Action);
    EXPECT_TRUE(fSettings->TreeMapAdditionalOptions() == (TTreeMapAdditionalOptions{tmoShowLegend, lToggle.Option}))
        << lToggle.Action;
    EXPECT_TRUE(A(lToggle.Action)->isChecked());
  }

  // A scan without extension statistics.
  fSettings->SetGroupExtensions(false);
  const Ref<IHierarchicalRoot> lRoot = ScanSmallFolder();
  ASSERT_TRUE(lRoot);
  ASSERT_FALSE(Supports<IKorvalinRoot>(lRoot)->GetDoExtensionsStatistics());
  const QString cNeedsStatistics = S(" (Option requires the file extension statistics to be activated.)");
  const QString cByUser = S(" (Option is not available while the view is being filtered by a user.)");
  EXPECT_TRUE(A("TreemapShowSingleFilesAction")->isEnabled());
  for (const TToggle& lToggle : {cToggles[1], cToggles[2]}) {
    EXPECT_FALSE(A(lToggle.Action)->isEnabled()) << lToggle.Action;
    EXPECT_EQ(A(lToggle.Action)->toolTip(), S(lToggle.Hint) + cNeedsStatistics);
  }
  // Filtered by a user: that is the reason given.
  fSettings->SetFilteredViewType(TShellColumnId(UserColumnsFormatId, 1));
  fForm->UpdateActions();
  for (const TToggle& lToggle : {cToggles[1], cToggles[2]}) {
    EXPECT_FALSE(A(lToggle.Action)->isEnabled()) << lToggle.Action;
    EXPECT_EQ(A(lToggle.Action)->toolTip(), S(lToggle.Hint) + cByUser);
  }
  EXPECT_TRUE(A("TreemapShowSingleFilesAction")->isEnabled());

  // A folder scanned shows; the small-folder actions have something to work on.
  EXPECT_TRUE(A("HideSmallFoldersAction")->isEnabled());
  EXPECT_TRUE(A("HideSmallFoldersAction")->text().startsWith(S("Hide folders &smaller than:  ")));
  Click("HideSmallFoldersRibbonAction", true);
  EXPECT_TRUE(fSettings->HideSmallFolders());
  EXPECT_TRUE(A("HideSmallFoldersAction")->isChecked());
  Click("HideSmallFoldersAction", false);
  EXPECT_FALSE(fSettings->HideSmallFolders());
  EXPECT_FALSE(A("HideSmallFoldersRibbonAction")->isChecked());
}

TEST_F(MainChartActions, FreeSpaceAndTheChartButtonFollowTheScanAndTheView)
{
  Open();
  // Without a scan the statistics pies cannot be chosen.
  fForm->UpdateActions();
  EXPECT_FALSE(A("ShowExtensionsPieChartAction")->isEnabled());
  EXPECT_FALSE(A("ShowUsersPieChartAction")->isEnabled());
  const Ref<IHierarchicalRoot> lRoot = ScanSmallFolder();
  ASSERT_TRUE(lRoot);
  EXPECT_TRUE(A("ShowExtensionsPieChartAction")->isEnabled());
  // A folder, not a whole drive: its free space is not known.
  ASSERT_EQ(lRoot->GetState() & rsDriveRoot, 0u);
  fSettings->SetViewType(vt_Size);
  Run("PieShowFoldersAction");
  EXPECT_EQ(fSettings->ChartTypeOnChartPageID(), PresenterIDPieChart);
  EXPECT_TRUE(fForm->IsPresenterVisible(PresenterIDPieChart));
  EXPECT_TRUE(A("PieShowFoldersAction")->isChecked());
  EXPECT_TRUE(A("ShowPieChartAction")->isChecked());
  EXPECT_TRUE(A("ChartShowFreeSpaceAction")->isVisible());
  EXPECT_FALSE(A("ChartShowFreeSpaceAction")->isEnabled());
  EXPECT_FALSE(A("ChartHistoryShowTotalDiskSpaceAction")->isEnabled());
  EXPECT_FALSE(A("ChartHistoryShowTotalDiskSpaceAction")->isVisible());
  // The "Chart" button is the free-space switch over the folder pie.
  EXPECT_EQ(A("ChartCustomAction")->text(), S("Show &free space"));
  EXPECT_FALSE(A("ChartCustomAction")->isEnabled());
  fSettings->SetViewType(vt_Files);
  fForm->UpdateActions();
  EXPECT_FALSE(A("ChartShowFreeSpaceAction")->isVisible());

  // Over the bar chart it is the grid switch.
  Run("ShowBarChartAction");
  EXPECT_FALSE(A("PieShowFoldersAction")->isChecked());
  EXPECT_TRUE(A("ShowBarChartAction")->isChecked());
  EXPECT_FALSE(A("ChartShowFreeSpaceAction")->isVisible());
  EXPECT_EQ(A("ChartCustomAction")->text(), S("Show &grid"));
  for (bool lOn : {true, false}) {
    fSettings->SetChartShowGrid(!lOn);
    fForm->UpdateActions();
    Run("ChartCustomAction");
    EXPECT_EQ(fSettings->ChartShowGrid(), lOn);
    EXPECT_EQ(fSettings->ChartVerticalGrid(), lOn);
    EXPECT_EQ(A("ChartCustomAction")->isChecked(), lOn);
  }
  // Over the extensions pie it groups the file types.
  Run("ShowExtensionsPieChartAction");
  EXPECT_TRUE(A("ShowExtensionsPieChartAction")->isChecked());
  EXPECT_EQ(A("ChartCustomAction")->text(), A("GroupFileTypesAction")->text());
  const bool lGrouped = fSettings->GroupExtensionsByFileType();
  Run("ChartCustomAction");
  EXPECT_EQ(fSettings->GroupExtensionsByFileType(), !lGrouped);

  // A chart with content can be copied; the details list is no chart.
  EXPECT_TRUE(A("CopyChartAction")->isEnabled());
  Run("ShowTreeMapAction");
  auto* lTreemap =
      dynamic_cast<TTreeMapChartBasePresenter*>(fForm->PresenterManager()->GetPresenter(PresenterIDTreemap).get());
  ASSERT_NE(lTreemap, nullptr);
  TTreemapChart* lChart = TreemapHostOf(lTreemap);
  lChart->Render();
  ASSERT_TRUE(QTest::qWaitFor([lChart] { return !lChart->MapImage().isNull(); }, cGuardMs));
  QGuiApplication::clipboard()->clear();
  Run("CopyChartAction");
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
  Run("ShowDetailsAction");
  EXPECT_FALSE(A("CopyChartAction")->isEnabled());
}

TEST_F(MainChartActions, TheOtherSliceValueIsAskedAndKeptInItsRange)
{
  Open();
  // Offered in the chart menu of the pies only.
  Run("ShowBarChartAction");
  ChartPopupMenuPopup(*fForm);
  EXPECT_FALSE(A("SetOtherSliceValueAction")->isVisible());
  Run("ShowPieChartAction");
  ChartPopupMenuPopup(*fForm);
  EXPECT_TRUE(A("SetOtherSliceValueAction")->isVisible());

  fSettings->SetChartOtherSliceValue(5);
  fDialogs->Answers = {25};
  Run("SetOtherSliceValueAction");
  ASSERT_EQ(fDialogs->Asked.size(), 1);
  const TInputQueryRequest& lAsked = fDialogs->Asked.first();
  EXPECT_EQ(lAsked.Kind, TInputQueryKind::Integer);
  EXPECT_EQ(lAsked.Caption, S("Other Slice Value"));
  EXPECT_EQ(lAsked.Prompt, S("Please enter a threshold value in percent for items to be merged in the \"Other\" "
                             "slice in case there are 12 or more elements."));
  EXPECT_EQ(lAsked.Number, 5);
  EXPECT_EQ(lAsked.Minimum, 0);
  EXPECT_EQ(lAsked.Maximum, 99);
  EXPECT_EQ(fSettings->ChartOtherSliceValue(), 25);
  // An answer beyond the range offered is held to it; Cancel keeps the value.
  fDialogs->Answers = {150};
  Run("SetOtherSliceValueAction");
  EXPECT_LE(fSettings->ChartOtherSliceValue(), 99);
  const int lKept = fSettings->ChartOtherSliceValue();
  Run("SetOtherSliceValueAction");
  EXPECT_EQ(fSettings->ChartOtherSliceValue(), lKept);
}

TEST_F(MainChartActions, TheLevelOfDetailSliderAndTheColourPicker)
{
  TMainForm& lForm = Open();
  Run("ShowTreeMapAction");
  fSettings->SetChartTreemap3D(false);
  fSettings->SetTreeMap2DMinimumSize(10);
  QSlider* lSlider = TreemapLevelOfDetailTrackBar(lForm);
  ASSERT_NE(lSlider, nullptr);
  EXPECT_EQ(lSlider->minimum(), 0);
  EXPECT_EQ(lSlider->maximum(), 60);
  EXPECT_EQ(lSlider->pageStep(), 5);
  // A hidden slider changes nothing.
  lSlider->setValue(30);
  EXPECT_EQ(fSettings->TreeMap2DMinimumSize(), 10);
  Run("TreemapLevelOfDetailRibbonPopupAction");
  ASSERT_TRUE(QTest::qWaitFor([lSlider] { return lSlider->isVisible(); }, cGuardMs));
  EXPECT_EQ(lSlider->value(), 10);
  lSlider->setValue(25);
  EXPECT_EQ(fSettings->TreeMap2DMinimumSize(), 25);
  lSlider->window()->hide();

  // The colour chosen goes to the next bar or slice clicked.
  TQivCustomAction* lPick = A("PickColorAction");
  EXPECT_TRUE(lPick->isEnabled());
  ASSERT_NE(lPick->menu(), nullptr);
  const QList<QAction*> lColors = lPick->menu()->actions();
  ASSERT_GE(lColors.size(), 2);
  lColors[1]->trigger();
  EXPECT_NE(fSettings->ChartColorizeColor(), clNone);
  EXPECT_EQ(lForm.StatusBar()->Panel(3)->Text(), S("Click on a bar or pie slice to assign the selected color"));
  const TColor lFirst = fSettings->ChartColorizeColor();
  lColors[0]->trigger();
  EXPECT_NE(fSettings->ChartColorizeColor(), lFirst);
  Run("ShowDetailsAction");
  EXPECT_FALSE(lPick->isEnabled());
}

// The slider opens under the widget that shows its command: the button in a wide window, the
// tool bar's overflow ("»") when the window is too narrow for the button, never at the
// screen's corner, and always on the window's screen.
TEST_F(MainChartActions, TheLevelOfDetailSliderOpensUnderWhatShowsItsCommand)
{
  TMainForm& lForm = Open();
  Run("ShowTreeMapAction");
  fSettings->SetChartTreemap3D(false);
  fForm->UpdateActions();
  TQivCustomAction* lCommand = A("TreemapLevelOfDetailRibbonPopupAction");
  QSlider* lSlider = TreemapLevelOfDetailTrackBar(lForm);
  ASSERT_NE(lSlider, nullptr);
  QToolBar* lBar = nullptr;
  for (QObject* lObject : lCommand->associatedObjects())
    if (auto* lShown = qobject_cast<QToolBar*>(lObject); lShown && lShown->isVisible())
      lBar = lShown;
  ASSERT_NE(lBar, nullptr) << "no shown tool bar holds the command";
  auto* lButton = qobject_cast<QToolButton*>(lBar->widgetForAction(lCommand));
  ASSERT_NE(lButton, nullptr);
  const auto lOpen = [this, lSlider]() -> QRect {
    Run("TreemapLevelOfDetailRibbonPopupAction");
    EXPECT_TRUE(QTest::qWaitFor([lSlider] { return lSlider->isVisible(); }, cGuardMs));
    const QRect lPlace = lSlider->window()->frameGeometry();
    lSlider->window()->hide();
    return lPlace;
  };

  // Wide enough for every shown bar of the tool bar area at full length.
  int lFull = 0;
  for (const QToolBar* lShownBar : lForm.findChildren<QToolBar*>())
    if (lShownBar->isVisible() && lForm.toolBarArea(lShownBar) == Qt::TopToolBarArea)
      lFull += lShownBar->sizeHint().width();
  lForm.resize(lFull + 100, 700);
  ASSERT_TRUE(QTest::qWaitFor([lButton] { return lButton->isVisible(); }, cGuardMs));
  const QRect lWide = lOpen();
  EXPECT_EQ(lWide.top(), lButton->mapToGlobal(QPoint(0, lButton->height())).y());

  lForm.resize(260, 700);
  ASSERT_TRUE(QTest::qWaitFor([lButton] { return !lButton->isVisible(); }, cGuardMs)) << "the button still fits";
  const QRect lNarrow = lOpen();
  const QRect lScreen = lForm.screen()->availableGeometry();
  EXPECT_TRUE(lScreen.contains(lNarrow)) << lNarrow.x() << "," << lNarrow.y();
  const QRect lBarPlace(lBar->mapToGlobal(QPoint(0, 0)), lBar->size());
  // Under the overflow button, which lies inside the bar's margins.
  EXPECT_GT(lNarrow.top(), lBarPlace.top()) << "not under the tool bar";
  EXPECT_LE(lNarrow.top(), lBarPlace.bottom() + 1) << "not under the tool bar";
  EXPECT_LT(lNarrow.left(), lBarPlace.right() + 1);
  EXPECT_GT(lNarrow.right(), lBarPlace.left());
}

TEST_F(MainChartActions, TheFilterIndicatorAsksBeforeTheFilterGoes)
{
  Open();
  // Without a filter nothing is asked.
  fSettings->SetFilteredViewType(TShellColumnId());
  StatusBarFilterClick(*fForm);
  EXPECT_TRUE(fDialogs->Shown.isEmpty());

  const TShellColumnId lFilter(UserColumnsFormatId, 1);
  fSettings->SetFilteredViewType(lFilter);
  const QString lAsked = S("The view is currently limited to: ") + TMetaDataHelper::GetCaption(lFilter) +
                         S(" | Do you want to remove this filter?");
  fDialogs->Buttons = {TDialog::ModalResultOf(drNo)};
  StatusBarFilterClick(*fForm);
  ASSERT_EQ(fDialogs->Shown.size(), 1);
  EXPECT_EQ(fDialogs->Shown.first(), lAsked);
  EXPECT_TRUE(fSettings->FilteredViewType() == lFilter);
  fDialogs->Buttons = {TDialog::ModalResultOf(drYes)};
  StatusBarFilterClick(*fForm);
  EXPECT_EQ(fDialogs->Shown.size(), 2);
  EXPECT_FALSE(fSettings->FilteredViewType().IsValid());
}

TEST_F(MainChartActions, ColourResetReachesHiddenChartsAndIsAnnouncedOnce)
{
  Open();
  Run("ShowTreeMapAction");
  const Ref<ITreemapSchemeable> lMap =
      Supports<ITreemapSchemeable>(fForm->PresenterManager()->GetPresenter(PresenterIDTreemap));
  ASSERT_TRUE(lMap);
  lMap->SetColorScheme(TTreemapColorScheme::GrayTones);
  fSettings->SetUniChartColor(0x00123456);
  // The treemap is hidden now; the reset reaches it all the same.
  Run("ShowDetailsAction");
  int lAnnounced = 0;
  const int lCookie = fSettings->OnChange().Add([&lAnnounced](TObject*, TUpdateLevel) { ++lAnnounced; });
  Run("ResetChartColorsAction");
  fSettings->OnChange().Remove(lCookie);
  EXPECT_EQ(lAnnounced, 1);
  EXPECT_EQ(fSettings->UniChartColor(), 0x00F0B990u);
  EXPECT_TRUE(lMap->IsSchemeActive(TTreemapColorScheme::Default));
}

} // namespace ChartActionsTest
