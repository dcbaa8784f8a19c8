// TChartBasePresenter: the base of every chart-like view of the main window, the component
// charts (Qiv.Presenter.Charts.MSChart in charts/) and the treemap presenters. It decides
// when a redraw is due and runs it on the main thread (UpdateChart), and holds what charts
// and treemaps share: the zoom limits, the sizing of picture exports and the title texts.
// The drawing, the option refresh, the colour reset and the picture export are the
// subclasses'. Printing a chart page and the report header strings need the report layer
// and live with the component chart presenters above it.
//
// When a redraw is due:
// - Update at a level above ualRepaint always schedules one; at ualRepaint only the options
//   are re-applied, and only when something is to be shown. The presenter manager gives the
//   presenters of hidden views nil, so a hidden chart shows nothing and draws its element
//   again when its view is shown.
// - The merged status refresh redraws only while something is shown whose root exists, and
//   while that root scans only at ualFull; a refresh already running covers the next one.
// - Finished notifications of other elements than the shown one are dropped.
//
// Threads: Update, UpdateStatus and element notifications may arrive on worker threads;
// _UpdateChartInternal always runs on the main thread. A pending redraw holds the presenter
// and is skipped once it is disposed.
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/charts/Qiv.Presenter.Charts.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"

#include <QSize>
#include <atomic>

// The children of pFolder of pTypes, one level below it, in the tree's order: what the folder
// charts and the folder treemap show of a folder. Empty when the folder cannot be listed.
QList<Ref<IHierarchicalElement>> FolderChartChildren(const Ref<IHierarchicalElement>& pFolder,
                                                     THierarchicalObjectTypes pTypes);
// What a folder is made of: its sub-folders and its files node; the files themselves when it
// has neither but holds files.
QList<Ref<IHierarchicalElement>> FolderChartChildren(const Ref<IHierarchicalElement>& pFolder);

class TChartBasePresenter : public TVizoZorerEvorizizuzPresenter<IHierarchicalElement>,
                            public virtual IChartPresenter,
                            public virtual IImageFileExportable
{
public:
  TChartBasePresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                      const TPresenterID& pPresenterID);

  using TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Update;
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;

  // Requests a redraw: at once on the main thread, queued from other threads.
  void UpdateChart();

  // ---- zoom and export sizes (percent, pixels)
  virtual int32_t GetMaxZoom() { return 200; }
  virtual int32_t GetMinZoom() { return 35; }
  virtual int32_t GetMinUnattendedExportHeight() { return 800; }
  virtual int32_t GetMinUnattendedExportWidth() { return 800; }
  // Height divided by width.
  virtual double GetExportAspectRatio() { return 0.75; }
  // The size of a picture export of a view of pControlSize: the sizes asked for, the
  // missing one from the other by the aspect ratio (both missing: the view's own size),
  // raised to the unattended minimums in an unattended run, then to the options' minimums.
  // The caller makes the view measurable first (shown, laid out).
  QSize GetExportImageSize(const TExportOptions& pOptions, const QSize& pControlSize);

  // ---- texts
  // The shown element's title column; empty when nothing is shown.
  virtual QString GetChartTitle();
  // The short caption of the settings' view column ("Size", "Allocated").
  virtual QString GetViewTypeCaption();

  // ---- what the subclasses draw and export
  // The colour reset of the segments to the settings' defaults.
  virtual void ResetColors() = 0;
  // Writes the picture of the chart for pOptions; false when nothing was written.
  virtual bool ExportToFile(const TExportOptions& pOptions) = 0;
  // The picture export of every chart and treemap: ExportToFile.
  bool ExportToImageFile(const TExportOptions& pOptions) override { return ExportToFile(pOptions); }

  // The zoom last applied by the view, in percent.
  int32_t GetInternalZoom() const { return fInternalZoom; }

protected:
  // Rebuilds the view from the shown element. Main thread.
  virtual void _UpdateChartInternal() = 0;
  // Re-applies the display options without rebuilding the data. Main thread.
  virtual void RefreshChartOptions() = 0;

  void UpdateStatus(TUpdateLevel pUpdateLevel) override;
  void DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation) override;

  // True only while an update runs that keeps the same element on screen: the subclasses
  // keep the user's selected segment then.
  bool KeepSelection() const { return fKeepSelection; }
  void SetInternalZoom(int32_t pValue) { fInternalZoom = pValue; }

private:
  std::atomic<int32_t> fUpdateCount{0};
  int32_t fInternalZoom = 100;
  bool fKeepSelection = false;
};
