// TQivChartBasePresenter: the base of every presenter whose view is a chart host
// (Qiv.UI.Charting): folder bars and pies, the pies of size arrays, the age of files and the
// history line. On top of the chart presenter base it has one host, made on first use
// (GetChart) by its views (IQivChartViews, the window side), takes the host's events,
// applies the display settings, and implements zoom, picture export, clipboard copy and the
// colouring of segments. The subclasses name the kind of host they show (ChartKind) and fill
// its series. It sees the host only through the chart component's contract and links no
// widget library.
//
// The settings are read at the moment of use (TQIVDiskSpaceGlobalOptions::Instance) and not
// kept; without a settings object the options are off and the colours stay as they are.
//
// Ownership: the views own the host; ReleaseChartControl has them destroy it, so that the
// next use makes a new one (in the new style). Dispose detaches the views. Main thread,
// except ExportToFile, which runs itself there.
#pragma once

#include "charts/Qiv.UI.Charting.Interfaces.h"
#include "presenters/charts/Qiv.Presenter.Charts.h"
#include "reports/drawn/Qiv.Reports.Interfaces.h"
#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"

class TQIVDiskSpaceGlobalOptions;

class TQivChartBasePresenter : public TChartBasePresenter,
                               public virtual IOleControlHost,
                               public virtual IZoomable,
                               public virtual IToClipboardCopyable,
                               protected IQivChartEvents
{
public:
  // pViews make and show the host; a nil pViews raises EArgumentException.
  TQivChartBasePresenter(const Ref<IQivChartViews>& pViews,
                         const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                         const TPresenterID& pPresenterID);

  void Dispose() override;
  using TChartBasePresenter::Update;
  // Passes on only when a host exists or something is to be shown: an update for nothing
  // makes no chart.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;

  // The host, made on first use.
  IQivChartControl* GetChart();
  // Whether a host exists now (no host is made by asking).
  bool HasChart() const { return fViews->GetChart() != nullptr; }
  const Ref<IQivChartViews>& GetViews() const { return fViews; }
  int32_t GetLastClickedIndex() const { return fLastClickedIndex; }

  // ---- IOleControlHost
  void ReleaseChartControl() override;

  // ---- IZoomable: the host's zoom; 100 without a host.
  int GetZoom() override;
  void SetZoom(int pValue) override;
  int GetMaxZoom() override { return TChartBasePresenter::GetMaxZoom(); }
  int GetMinZoom() override { return TChartBasePresenter::GetMinZoom(); }
  // The zoom of bar charts: from the zoom last applied towards pPercent (its direction only)
  // until the bars per page change or the zoom leaves its range; 100 resets.
  void StepZoom(int32_t pPercent);

  // ---- IToClipboardCopyable: the picture for ctmAuto and ctmImage; ctmText raises
  // EUnknownEnumException (the subclasses that copy text override this).
  bool CopyToClipboard(TCopyToClipBoardMode pMode) override;

  // ---- picture export: shows pOptions' element, writes PNG, JPEG or BMP at the export size
  // (false for other file types; a size the host cannot make raises EInOutError), then shows
  // the manager's element again.
  bool ExportToFile(const TExportOptions& pOptions) override;

  // ---- colouring: the settings' ChartColorizeColor applied to a segment and remembered.
  virtual void ColorizeSegment(int32_t pSegment);
  virtual void StoreSegmentColor(int32_t pSegment);
  void ResetColors() override;

  // The view type caption in parentheses: "(Size)".
  QString GetViewTypeCaption() override;
  // What the text forms of charts separate their values with outside the tab format (the
  // exporters' format 2): ";" where the locale writes decimals with ",", else ",".
  static QChar TextListSeparator();

protected:
  // The subclass's kind of host.
  virtual TQivChartKind ChartKind() = 0;
  // Applies the display settings to pChart; subclasses extend it.
  virtual void ConfigureChart(IQivChartControl& pChart);
  // The title: the chart title and, in a second line, the view type caption.
  virtual void UpdateTitle();
  // The handlers of the host's events: empty here.
  virtual void DoChartClick(const TQivMouseEvent& pEvent) { (void)pEvent; }
  virtual void DoChartHint(TQivHintEvent& pEvent) { (void)pEvent; }
  virtual void DoChartKey(const TQivKeyEvent& pEvent) { (void)pEvent; }
  // The host reported a zoom change: clamped to the zoom range, then taken as the zoom.
  virtual void DoZoomChanged();
  // Opens the chart's menu at the pointer (the views give its commands their state).
  void ShowPopupMenu() { fViews->ShowPopupMenu(); }
  // Resets the host and shows a plain background without an element; the
  // subclasses call it first and then fill the series.
  void _UpdateChartInternal() override;
  void RefreshChartOptions() override;
  void SetLastClickedIndex(int32_t pIndex) { fLastClickedIndex = pIndex; }
  // The settings object when there is one; nil otherwise (tests, early start-up).
  static TQIVDiskSpaceGlobalOptions* ChartSettings();
  // The background of a chart without gradient: dark or white by the settings' mode.
  static void ApplyPlainBackground(IQivChartControl& pChart);

private:
  // ---- IQivChartEvents: the host's events, to the handlers above.
  void ChartClick(const TQivMouseEvent& pEvent) override { DoChartClick(pEvent); }
  void ChartHint(TQivHintEvent& pEvent) override { DoChartHint(pEvent); }
  void ChartKey(const TQivKeyEvent& pEvent) override { DoChartKey(pEvent); }
  void ChartZoomChanged() override { DoZoomChanged(); }

  bool ExportOnMainThread(const TExportOptions& pOptions);

  Ref<IQivChartViews> fViews;
  int32_t fLastClickedIndex = -1;
  bool fUpdating = false; // while the presenter itself changes the zoom
};
