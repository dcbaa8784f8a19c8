// TQivChartBasePresenter: the base of every presenter whose view is a chart host
// (Qiv.UI.Charting): folder bars and pies, the pies of size arrays, the age of files and the
// history line. On top of the chart presenter base it owns one host, made on first use
// (GetChart), binds the host's signals to its own handlers, applies the display settings,
// and implements zoom, picture export, clipboard copy and the colouring of segments. The
// subclasses make the kind of host they show (NewChart) and fill its series.
//
// The settings are read at the moment of use (TQIVDiskSpaceGlobalOptions::Instance) and not
// kept; without a settings object the options are off and the colours stay as they are.
//
// Ownership: the host is a child widget of the parent given at construction; the presenter
// keeps a guarded pointer to it. ReleaseChartControl destroys it, so that the next use makes
// a new one (in the new style). Main thread, except ExportToFile, which runs itself there.
#pragma once

#include "charts/Qiv.UI.Charting.Kinds.h"
#include "presenters/charts/Qiv.Presenter.Charts.h"
#include "reports/Qiv.Reports.Interfaces.h"
#include "reports/Qiv.UI.PrintPreview.Presenter.h"

#include <QPointer>

class TQIVDiskSpaceGlobalOptions;

class TQivChartBasePresenter : public TChartBasePresenter,
                               public virtual IOleControlHost,
                               public virtual IZoomable,
                               public virtual IToClipboardCopyable,
                               public virtual IImageFileExportable
{
public:
  // pParent receives the host as its child (filling it); pPopupMenu and pShellAnchor are
  // handed to the host. None is owned.
  TQivChartBasePresenter(QWidget* pParent, QMenu* pPopupMenu, QAction* pShellAnchor,
                         const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                         const TPresenterID& pPresenterID);

  void Dispose() override;
  using TChartBasePresenter::Update;
  // Passes on only when a host exists or something is to be shown: an update for nothing
  // makes no chart.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;

  // The host, made on first use.
  TQivBaseChart* GetChart();
  // Whether a host exists now (no host is made by asking).
  bool HasChart() const { return !fChart.isNull(); }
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
  // (false for other file types and empty sizes), then shows the manager's element again.
  bool ExportToFile(const TExportOptions& pOptions) override;
  bool ExportToImageFile(const TExportOptions& pOptions) override { return ExportToFile(pOptions); }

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
  // The subclass's kind of host, without parent.
  virtual TQivBaseChart* NewChart() = 0;
  // Applies the display settings to pChart; subclasses extend it.
  virtual void ConfigureChart(TQivBaseChart& pChart);
  // The title: the chart title and, in a second line, the view type caption.
  virtual void UpdateTitle();
  // The handlers of the host's events: empty here.
  virtual void DoChartClick(const TQivMouseEvent& pEvent) { (void)pEvent; }
  virtual void DoChartHint(TQivHintEvent& pEvent) { (void)pEvent; }
  virtual void DoChartKey(const TQivKeyEvent& pEvent) { (void)pEvent; }
  // The host reported a zoom change: clamped to the zoom range, then taken as the zoom.
  virtual void DoZoomChanged();
  // Resets the host, binds its events and shows a plain background without an element; the
  // subclasses call it first and then fill the series.
  void _UpdateChartInternal() override;
  void RefreshChartOptions() override;
  void SetLastClickedIndex(int32_t pIndex) { fLastClickedIndex = pIndex; }
  // The settings object when there is one; nil otherwise (tests, early start-up).
  static TQIVDiskSpaceGlobalOptions* ChartSettings();
  // The background of a chart without gradient: dark or white by the settings' mode.
  static void ApplyPlainBackground(TQivBaseChart& pChart);

private:
  // Parents, resets and configures a host that NewChart has just made.
  void CreateChart(TQivBaseChart& pChart);
  bool ExportOnMainThread(const TExportOptions& pOptions);

  QPointer<QWidget> fParentControl;
  QPointer<QMenu> fPopupMenu;
  QPointer<QAction> fShellAnchor;
  QPointer<TQivBaseChart> fChart;
  QList<QMetaObject::Connection> fBindings;
  int32_t fLastClickedIndex = -1;
  bool fUpdating = false; // while the presenter itself changes the zoom
};
