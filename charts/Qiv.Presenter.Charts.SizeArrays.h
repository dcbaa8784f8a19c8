// The pies of a folder's distributions: the content of the shown folder by file extension
// (ExtensionsPieChart) or by owner (UsersPieChart), one segment per key of the distribution
// that the scan gathered for the folder (IDistributionProvider). With the settings grouping
// extensions by file type, the extension pie first shows one segment per file type group;
// a double click on a group shows that group's extensions, a double click beside the
// segments goes back to the groups (or, at the top, to the parent folder).
//
// TSizeArrayBaseChartPresenter owns the distribution, its keys and the grouping, and
// handles hints, clicks and segment colours; TSizeArrayPieBaseChartPresenter is the pie:
// the update, the title and the selection. Segment index i of the flat pie is the key's
// position in GetKeys() (also when a chosen group hides other keys), of the grouped pie
// the group's position in GetGroupedKeys().
//
// Main thread only, as the chart host.
#pragma once

#include "charts/Qiv.Presenter.Charts.MSChart.h"
#include "model/Qiv.AssocSizeArray.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"

#include <QHash>
#include <QStringList>

class TSizeArrayBaseChartPresenter : public TQivChartBasePresenter
{
public:
  using TQivChartBasePresenter::TQivChartBasePresenter;

  // The extension kind (ExtensionsPieChart, ExtensionsBarChart); otherwise the owner kind.
  bool IsExtensionKind() const;
  // A key "." or an empty key reads "(none)"; any other key as it is.
  static QString KeyCaption(const QString& pKey);

  const QStringList& GetKeys() const { return fKeys; }
  const QStringList& GetGroupedKeys() const { return fGroupedKeys; }
  // The chosen file type group's name; empty at the group level and without grouping.
  const QString& GetFilterGroup() const { return fFilterGroup; }
  // The name pattern of a group's extensions ("*.jpg;*.png"), as the last grouping made it.
  QString GetGroupFilterPattern(const QString& pGroup) const { return fGroupFilterPatternDictionary.value(pGroup); }

protected:
  // Takes the distribution of the kind from the shown folder; nil without one.
  virtual void UpdateSizeArray();
  // The extension kind, grouping by file type on, no group chosen.
  bool IsGroupedView() const;
  // Resets the chart, takes the distribution and its keys, and sets the size unit.
  void PrepareKeys();
  // Groups the distribution's keys by file type into the series; false when the pie is
  // not grouped (owner kind, grouping off, a group chosen, no file type groups in force).
  bool FillGrouped();
  // One segment per key (of the chosen group only, when there is one).
  void FillUngrouped();
  // The size statistics behind a segment index; nil for none.
  Ref<IBasicSizeData> SizeDataOfSegment(int32_t pSegment);
  // The key a segment index stands for; empty for none.
  QString KeyOfSegment(int32_t pSegment) const;

  void DoChartHint(TQivHintEvent& pEvent) override;
  void DoChartClick(const TQivMouseEvent& pEvent) override;
  void StoreSegmentColor(int32_t pSegment) override;

  Ref<ICustomAssocSizeArray> fGroupDictionary;
  Ref<ICustomAssocSizeArray> fArray;
  QStringList fKeys;
  QStringList fGroupedKeys;
  QString fFilterGroup;
  QHash<QString, QString> fGroupFilterPatternDictionary;
  // The unit the values are handed to the chart in (never suAuto).
  TSizeFormat fSizeFormat = TSizeFormat::Create(suMega, 1, iuAlways);
};

class TSizeArrayPieBaseChartPresenter : public TSizeArrayBaseChartPresenter, public virtual ISelectable<IBasicSizeData>
{
public:
  TSizeArrayPieBaseChartPresenter(const Ref<IQivChartViews>& pViews,
                                  const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                  const TPresenterID& pPresenterID);

  // ---- ISelectable: the size statistics of the selected segment.
  QList<Ref<IBasicSizeData>> GetSelectedItems() override;
  int GetSelectedCount() override { return static_cast<int>(GetSelectedItems().size()); }

  // The title when the shown scan has no distribution of the kind.
  virtual QString GetNoDataMessage();

protected:
  // A new folder starts at the group level (or flat).
  void SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject) override;
  TQivChartKind ChartKind() override { return qckPie; }
  void _UpdateChartInternal() override;
  void UpdateTitle() override;
  void DoChartClick(const TQivMouseEvent& pEvent) override;
};
