// The folder charts: what the shown folder is made of, one value per direct child (the
// sub-folders and the folder's files node; the files themselves when it has no
// sub-folders), as a pie (PieChart) or as horizontal bars (BarChart). The value is the
// settings' measure (DefaultViewTypeForPercent) through the view's filter. A double click on
// a segment opens that sub-folder, a double click beside the segments goes up to the parent.
//
// A segment index reported by the host is a position in GetCurrentChartFolders(), the
// children in chart order (largest first) as the last update collected them.
//
// Main thread only, as the chart host.
#pragma once

#include "charts/Qiv.Presenter.Charts.MSChart.h"

class TQivFoldersChartBasePresenter : public TQivChartBasePresenter
{
public:
  using TQivChartBasePresenter::TQivChartBasePresenter;

  const QList<Ref<IHierarchicalElement>>& GetCurrentChartFolders() const { return fCurrentChartFolders; }

protected:
  // The elements that a segment index stands for.
  virtual QList<Ref<IHierarchicalElement>> GetElementsForIndex(int32_t pIndex) = 0;
  // Adds the values of fCurrentChartFolders to pSeries.
  virtual void FillSeries(const Ref<IQivSeries>& pSeries) = 0;
  // The child at pIndex; nil outside the list.
  Ref<IHierarchicalElement> ChartFolderAt(int32_t pIndex) const;
  // The measure of pElement through the view's filter; 0 for no value.
  static int64_t FilteredMeasure(const Ref<IHierarchicalElement>& pElement);
  // Sorts the series by the settings' sort column (by name, else by value descending).
  void SortChart();

  void _UpdateChartInternal() override;
  void DoChartHint(TQivHintEvent& pEvent) override;
  void DoChartClick(const TQivMouseEvent& pEvent) override;

  QList<Ref<IHierarchicalElement>> fCurrentChartFolders;
  // The unit the sizes are handed to the chart in (never suAuto).
  TSizeFormat fSizeFormat = TSizeFormat::Create(suMega, 1, iuAlways);

private:
  QList<Ref<IHierarchicalElement>> CollectChildren(const Ref<IHierarchicalElement>& pFolder);
};

class TQivFoldersPieChartBasePresenter : public TQivFoldersChartBasePresenter
{
public:
  using TQivFoldersChartBasePresenter::TQivFoldersChartBasePresenter;

protected:
  TQivChartKind ChartKind() override { return qckPie; }
  // The selected segment's child; the shown folder when none is selected.
  QList<Ref<IHierarchicalElement>> GetElementsForIndex(int32_t pIndex) override;
  void FillSeries(const Ref<IQivSeries>& pSeries) override;
  void _UpdateChartInternal() override;
};

class TQivFoldersBarChartBasePresenter : public TQivFoldersChartBasePresenter
{
public:
  using TQivFoldersChartBasePresenter::TQivFoldersChartBasePresenter;

  int GetMinZoom() override { return 1; }
  void SetZoom(int pValue) override { StepZoom(pValue); }

protected:
  TQivChartKind ChartKind() override { return qckBar; }
  QList<Ref<IHierarchicalElement>> GetElementsForIndex(int32_t pIndex) override;
  void FillSeries(const Ref<IQivSeries>& pSeries) override;
  void ConfigureChart(IQivChartControl& pChart) override;
  void _UpdateChartInternal() override;
};
