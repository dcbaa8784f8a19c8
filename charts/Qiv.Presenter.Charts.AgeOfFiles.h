// The age-of-files chart (AgeOfFilesChart): vertical bars, one per file-age interval of the
// scan, of how much of the shown folder falls into each interval (its size, allocated space
// or file count, from the folder's file-age distribution as the scan gathered it). It is the
// chart that starts file searches: a double click on a bar, or the popup menu, opens the
// search window with the files of that interval. Its popup menu also adds the interval's
// column to the Details list and copies the chart's numbers as text; the menu is the window
// side's (BindAgeOfFilesChartMenu, Qiv.UI.Charting.AgeOfFilesMenu), which calls the commands
// below.
//
// TAgeOfFilesBaseChartPresenter fills the bars and handles hints, clicks, the text form,
// the search expression and the details column; the product class (TKRVAgeOfFilesChartPresenter,
// Korvalin.Presenter.Charts) adds the update and the search start.
//
// Bar index i is interval i of the distribution's file ages. Main thread only, as the chart
// host. No widget library is linked.
#pragma once

#include "charts/Qiv.Presenter.Charts.MSChart.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.FileSearchStarter.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.ViewModel.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"

class TAgeOfFilesBaseChartPresenter : public TQivChartBasePresenter,
                                      public virtual ISearchExpressionExtractable,
                                      public virtual IHasTextualRepresentation
{
public:
  // pSearch starts the file searches (may be nil: then none starts).
  TAgeOfFilesBaseChartPresenter(const Ref<IQivChartViews>& pViews,
                                const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                const Ref<IFileSearchStarter>& pSearch, const TPresenterID& pPresenterID);

  // ---- ISearchExpressionExtractable: the files of the last clicked interval, by the date
  // the scan measured the ages on.
  Ref<IExpression> ExtractSearchExpression() override;
  bool CanExtractSearchExpression() override;
  // ---- IHasTextualRepresentation: a heading, then one line per interval; format 2 keeps
  // the tabs, any other uses the list separator of the locale.
  QString GetTextualRepresentation(int32_t pFormat) override;
  // ctmText copies the text form; the other modes the picture.
  bool CopyToClipboard(TCopyToClipBoardMode pMode) override;
  // The stepped zoom of bar charts.
  void SetZoom(int pValue) override { StepZoom(pValue); }

  // A comparison scan whose size changes are shown.
  virtual bool IsComparedView();
  // Starts the file search over the last clicked interval.
  virtual void ShowFilesOfFileAge(QObject* pSender) = 0;
  // The shown folder's distribution as gathered during the scan; nil without one.
  virtual Ref<IFileAgeDistribution> GetFileAgeDistribution();
  // The chart as text, as the last update made it.
  const QString& GetFileAgesAsText() const { return fFileAgesAsText; }

  // ---- the commands of the chart's menu
  // Whether the Details list shows the column of the last clicked interval on the screen;
  // false without one.
  bool IsClickedIntervalInDetails();
  // Shows or hides that column (ToogleFileAgeColumnInDetails); nothing without an interval.
  void ToggleClickedIntervalInDetails();

  // Whether the Details list shows the column of interval pFileAgeIndex on the screen.
  static bool IsFileAgeColumnVisibleInDetails(const Ref<IFileAges>& pFileAges, int pFileAgeIndex);
  // Shows or hides that column on the screen; a missing column is added, hidden on every
  // other medium.
  static void ToogleFileAgeColumnInDetails(const Ref<IFileAges>& pFileAges, int pFileAgeIndex);
  // The column of interval pFileAgeIndex (FileAgeColumnsFormatId, the interval's bound).
  static TShellColumnId FileAgeColumnOf(const Ref<IFileAges>& pFileAges, int pFileAgeIndex);
  // The dates of interval pFileAgeIndex on the column of pDateType; ERangeError for a date
  // type that has no column (dtLastSave, dtNone).
  static Ref<IExpression> GetExpressionForIntervalIndex(const Ref<IFileAges>& pFileAges, TDateType pDateType,
                                                        int pFileAgeIndex);

protected:
  TQivChartKind ChartKind() override { return qckBar; }
  void ConfigureChart(IQivChartControl& pChart) override;
  void DoChartHint(TQivHintEvent& pEvent) override;
  void DoChartClick(const TQivMouseEvent& pEvent) override;
  // Fills the bars of pDistribution of pFolder and the text form's lines.
  void FillChart(const Ref<IFileAgeDistribution>& pDistribution, const Ref<IHierarchicalElement>& pFolder);
  // The shown folder's root's intervals, and the date they are measured on (dtNone).
  Ref<IFileAges> RootFileAges();
  TDateType RootDateType();

  QString fFileAgesAsText;
  Ref<IFileSearchStarter> fSearch;

private:
  Ref<IViewModelProvider<IHierarchicalElement>> DefaultViewModelProvider();

  Ref<IViewModelProvider<IHierarchicalElement>> fDefaultViewModelProviderInstance;
  // The unit the sizes are handed to the chart in (never suAuto).
  TSizeFormat fSizeFormat = TSizeFormat::Create(suMega, 1, iuAlways);
};
