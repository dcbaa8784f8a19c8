// The list presenters' machinery:
// - TQivBaseListPresenter<T>: binds one list tree (TListTree) to a view model and a column
//   set, keeps the element-to-node map, turns model notifications into batched updates of
//   the tree (at most one pass per 500 ms on the main thread: adds, then removals,
//   finished, changes), sorts (per column, stable, delayed by list size, slow columns
//   computed on a worker first), walks and selects rows, and serves exports (view model
//   sorted like the list, columns per medium, a snapshot of the rows' view states).
//   Filling the tree is the descendants' FillList.
// - TQivResultListPresenter<T>: rows are the items of a separate observable result list
//   (the largest files of a scan, a search's results); refilled in one pass when the list
//   reports tvoFinished.
// - TVTCommonEvents<T>: what the lists need of the trees' shared event handling: the
//   selection as model objects, duplicate groups expanded to their members.
//
// What touches a control (drawing, the wait cursor, progress windows, the empty-list text
// shown) goes through virtual operations with a default that needs no window; a window's
// list view overrides them. A run without a window uses the presenters as they are.
//
// Threads: notifications arrive on any thread and are only queued (DoUpdateElement);
// the tree is read and changed on the main thread only. GetStateInView, HasViewState and
// GetRecursionLevel may be called from export threads; they read the tree through a
// synchronous hand-over to the main thread.
#pragma once

#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/containers/Qiv.Generics.Ring.h"
#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"
#include "presenters/framework/Qiv.Presenter.Thumbnails.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"
#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Look.h"
#include "presenters/lists/Qiv.VizoZorerEvorizizuz.ViewStateProvider.h"
#include "presenters/viewmodels/Qiv.ViewModels.SortKeys.h"

#include <QStringList>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

using IFormatterMapper = IModelViewMapper<IMetaDataFormatter, PVirtualNode>;
using ISelectionObservable = IObservable<Ref<ISelectable<IBasicSizeData>>>;

// The own columns pTypes, in their order (a list's default columns).
inline TMetaDataArray OwnColumns(std::initializer_list<TViewType> pTypes)
{
  TMetaDataArray lResult;
  for (TViewType lType : pTypes)
    lResult.append(Own(lType));
  return lResult;
}

// The columns a list of files and folders offers: those of the list presenters, and the
// first part of the search lists' columns.
TMetaDataArray DefaultListPresenterColumns();
// The further columns a list of files and folders offers on request.
TMetaDataArray AdditionalListPresenterColumns();

template <class T>
class TQivBaseListPresenter : public TVizoZorerEvorizizuzPresenter<T>,
                              public virtual IListPresenterItems,
                              public virtual ISelectionAge,
                              public virtual IFormatterViewStateProvider,
                              public virtual IRenamable,
                              public virtual ISortableBy<TShellColumnId>,
                              public virtual ISelectable<IBasicSizeData>,
                              public virtual IExportInformationProvider<T>,
                              public virtual IListPresenterCells,
                              public virtual IListPresenterLook,
                              public virtual IThumbnailViewHost
{
  using TInherited = TVizoZorerEvorizizuzPresenter<T>;

public:
  // pView: the tree (a new one when nil). pColumns nil: the stored set of the presenter id,
  // else the class's default columns (made after construction, when the class is known).
  TQivBaseListPresenter(std::shared_ptr<TListTree> pView, const Ref<IPresenterManager<T>>& pPresenterManager,
                        const Ref<IViewModelProvider<T>>& pViewModelProvider, const TPresenterID& pPresenterID,
                        const Ref<IViewTypeColumns>& pColumns);

  void AfterConstruction() override;
  // Hands out the observables of the selection and of the mark states, and (main window)
  // the view model to exporters that ask a presenter for one.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  void Dispose() override;

  // ---- the tree
  TListTree* GetView() const { return fView.get(); }
  TListTree* GetListTree() const override { return fView.get(); }
  const Ref<IFormatterMapper>& GetModelViewMapper() const { return fModelViewMapper; }
  // Adds pElement under pParent's node (top level when nil or unmapped); nothing when
  // pElement is mapped already.
  virtual void AddToView(const Ref<IMetaDataFormatter>& pElement, const Ref<IMetaDataFormatter>& pParent);
  // True when nothing is shown.
  virtual bool IsEmpty();
  // Clears and fills the tree for the current object.
  virtual void FillList() = 0;
  // Whether the current object can be listed; leaves the reason in the empty-list text.
  virtual bool CanFillList();
  // Gives the tree the settings' view options (after construction and with every update
  // but a repaint); nothing here.
  virtual void ApplyViewOptions() {}

  // ---- updates
  using TInherited::Update;
  void Update(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  // Takes the queued notifications and applies them in one pass (main thread).
  virtual void ProcessUpdateQueue();
  virtual void ItemAdded(const Ref<IMetaDataFormatter>& pItem);
  virtual void ItemRemoved(const Ref<IMetaDataFormatter>& pItem);
  virtual void ItemFinished(const Ref<IMetaDataFormatter>& pItem);
  virtual void ItemChanged(const Ref<IMetaDataFormatter>& pItem);
  // Runs the delayed passes now when they are due (tests, a run without event loop).
  void SelectionChanged();
  // Hands the first selected row (a duplicate group's first member) to the preview
  // presenter of the presenter manager, 500 ms after the last change of the selection; a
  // newer selection drops the pending hand-over. Nothing without a preview presenter.
  void UpdatePreview();

  // ---- cells (a window's model and view read them)
  // The view model's text with the current object (vt_Name shown as vt_Title); without a
  // view model, the filtered formatted value with the setting FilteredViewType.
  QString GetText(PVirtualNode pNode, int pColumn, const TSizeFormat& pSizeFormat) override;
  int64_t GetCellValue(PVirtualNode pNode, int pColumn) override;
  void GetCellStyle(PVirtualNode pNode, int pColumn, TCustomStyleSettings& pStyles) override;
  void GetCellImage(PVirtualNode pNode, TImageKind pKind, int pImageSize, TImageIndex& pImageIndex,
                    Ref<IInterface>& pImages) override;

  // ---- columns and sorting
  Ref<IViewTypeColumns> GetColumns() override;
  virtual void CreateDefaultColumns();
  void SetColumns(const Ref<IViewTypeColumns>& pColumns);
  Ref<IViewTypeColumns> GetColumnsForMedia(TMediaType pMediaType) override;
  // The column id of a header index (vt_Name for a negative one).
  TShellColumnId GetColumnId(int pColumn) override;
  virtual TSortDirection GetDefaultSortDirection(const TShellColumnId& pColumn);
  void SortBy(const TShellColumnId& pColumn) override;
  // A left click on the header of column pColumn (the direction rule of a header click).
  void HeaderClick(int pColumn) override;
  virtual int CompareNodes(PVirtualNode pNode1, PVirtualNode pNode2, int pColumn);
  // The view model's sort keys of pNodes by pColumn (IViewModelSortKeys), read once per
  // sort; false when the view model has none for the column or a row has none, and the
  // rows are compared pairwise through CompareNodes.
  virtual bool GetSortKeys(const std::vector<PVirtualNode>& pNodes, int pColumn, std::vector<int64_t>& pKeys);
  // The view model's texts that decide between rows of equal keys (IViewModelSortKeys), read
  // once per tied row; false when it has none, and the tied rows are compared pairwise.
  bool GetTieTexts(const std::vector<PVirtualNode>& pNodes, int pColumn, std::vector<QString>& pTexts, int& pDirection);
  Ref<IViewModelProvider<T>> GetViewModelProvider() override;
  // Ends a pending re-sort and a running sort preparation.
  void CancelSortWork();
  void SetNoSortDelay(bool pValue) { fNoSortDelay = pValue; }
  // The delay of a re-sort for the tree's size (500, 1000 or 2000 ms).
  int ResortDelay() const;
  // The columns whose filter takes several values.
  virtual TMetaDataArray GetMultiSelectFilterColumns();
  // "No filter" and the column's values in the filter's order.
  virtual QStringList GetAvailableFilterValues(const TShellColumnId& pColumn);
  QStringList GetFilterValues(const TShellColumnId& pColumn);

  // The class's columns (descendants replace them).
  virtual TMetaDataArray GetDefaultVisibleMetaData() const;
  virtual TMetaDataArray GetDefaultAvailableMetaData() const;
  virtual TMetaDataArray GetAdditionallyAvailableMetaData() const;
  TMetaDataArray GetChoosableColumns() const override
  {
    return GetDefaultAvailableMetaData() + GetAdditionallyAvailableMetaData();
  }

  // ---- iteration, selection, view states, export
  void IterateItems(const TIterateItemsProc& pProcedureToCall, TMarkState pMarkState, TIterateNodes pKind,
                    const Ref<IQivProgressControl>& pProgress) override;
  // The node that the walk visits next; a procedure may move it.
  PVirtualNode& NextItemForIterateItems() { return fNextItemForIterateItems; }
  int GetSelectedCount() override;
  QList<Ref<IBasicSizeData>> GetSelectedItems() override;
  virtual THierarchicalObjects GetSelectedObjects();
  int64_t GetSelectionAge() override { return fSelectionAge.load(std::memory_order_acquire); }
  virtual bool GetStateInView(const Ref<IMetaDataFormatter>& pModelObject, TViewState pViewState);
  bool HasViewState(const Ref<IMetaDataFormatter>& pItem, TViewState pViewState) override
  {
    return GetStateInView(pItem, pViewState);
  }
  // Lists do not change view states from outside: raises ENotImplemented.
  void SetStateInView(const Ref<IMetaDataFormatter>& pModelObject, TViewState pViewState, bool pValue);
  TViewStates GetViewStates(const Ref<IMetaDataFormatter>& pModelObject);
  // ms_All true; checked/selected and their negations from the view states; other states
  // raise EUnknownEnumException.
  bool HasMarkState(const Ref<IMetaDataFormatter>& pElement, TMarkState pMarkState);
  virtual Ref<IEqualityComparer<Ref<IMetaDataFormatter>>> GetEqualityComparer();
  TRecursionLevel GetRecursionLevel(const Ref<IMetaDataFormatter>& pObject,
                                    const TExportSettings& pExportSettings) override;
  // The base copies nothing.
  virtual bool CopyToClipboard() { return false; }

  // ---- how a window draws the rows (both off after construction)
  bool GetHighlightFirstLevelNodes() const override { return fHighlightFirstLevelNodes; }
  void SetHighlightFirstLevelNodes(bool pValue) { fHighlightFirstLevelNodes = pValue; }
  bool GetEnableRowColors() const override { return fEnableRowColors; }
  void SetEnableRowColors(bool pValue) { fEnableRowColors = pValue; }
  TPresenterID GetListPresenterID() const override { return this->GetPresenterID(); }
  void SetPictureView(const Ref<IImageFileExportable>& pView) override
  {
    std::lock_guard lGuard(fPictureViewLock);
    fPictureView = pView;
  }
  Ref<IImageFileExportable> GetPictureView() const override
  {
    std::lock_guard lGuard(fPictureViewLock);
    return fPictureView;
  }
  // The view that shows the rows as thumbnails: while one is attached, the presenter's
  // IThumbnailView is the view's (main thread).
  void SetThumbnailView(const Ref<IThumbnailView>& pView) override { fThumbnailView = pView; }
  Ref<IThumbnailView> GetThumbnailView() const override { return fThumbnailView; }

  // ---- IRenamable: the list's view model, not an item
  bool CanRename() const override;
  void Rename(const QString& pNewName) override;

protected:
  // The tree's handlers (main thread).
  virtual void StartOperation(TVTOperationKind pKind);
  virtual void EndOperation(TVTOperationKind pKind);
  virtual void Updating(bool pStarting);
  virtual void AddToSelection(PVirtualNode pNode);
  virtual void RemoveFromSelection(PVirtualNode pNode);
  // Hooks a window's view overrides: a progress control for long walks (silent here), and
  // the re-sort's wait cursor (nothing here).
  virtual Ref<IQivProgressControl> CreateListProgress(const QString& pText);
  // Sorts the tree by the header's column and direction.
  void SortTree();
  // Queues a delayed re-sort when none is pending.
  void ReSort();
  void SyncViewModelSort(const Ref<IViewModelProvider<T>>& pProvider);
  TSignedSortDirection HeaderDirection() const;
  // The update queue in force (result lists replace it).
  Ref<IUpdateQueue<Ref<IMetaDataFormatter>>> UpdateQueue();
  void ReplaceUpdateQueue();
  void DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation) override;
  // The list's handling of one notification: tvoFinished at once, a dying removed element
  // as a full refresh, anything else queued for the next pass.
  void HandleElement(const Ref<IInterface>& pElement, TElementOperation pOperation);
  // The settings value the columns were last applied with.
  TShellColumnId fLastDefaultViewType;

  std::shared_ptr<TListTree> fView;
  Ref<IViewModelProvider<T>> fViewModelProvider;
  bool fNoSortDelay = false;
  bool fHighlightFirstLevelNodes = false;
  bool fEnableRowColors = false;
  Ref<TUpdateAggregator> fUpdateAggregator;
  Ref<TUpdateAggregator> fFullRefreshAggregator;

private:
  class TListSortPreparationWorkItem;
  void BindView();
  void UnbindView();
  void RunResort();

  Ref<TObservable<Ref<ISelectable<IBasicSizeData>>>> fObservers;
  Ref<TMarkStateObservable> fMarkStateObservable;
  // Set on the main thread; asked for by exports on any thread.
  mutable std::mutex fPictureViewLock;
  Ref<IImageFileExportable> fPictureView;
  Ref<IThumbnailView> fThumbnailView;
  PVirtualNode fNextItemForIterateItems = nullptr;
  Ref<IFormatterMapper> fModelViewMapper;
  THierarchicalObjects fSelectionCache;
  std::atomic<int64_t> fSelectionAge{0};
  std::mutex fWorkLock; // guards the work items and the update queue reference
  Ref<IWorkItem> fResortWorkItem;
  Ref<IWorkItem> fUpdatePreviewWorkItem;
  std::atomic<bool> fWaitForResort{false};
  Ref<TBasicWorkItem> fSortPreparationWorkItem;
  TShellColumnId fSortPreparationColumn;
  Ref<IUpdateQueue<Ref<IMetaDataFormatter>>> fUpdateQueue;
  Ref<IViewTypeColumns> fPendingColumns;
  std::atomic<bool> fDisposed{false};
};

// A list whose rows are the items of a separate result list.
template <class T>
class TQivResultListPresenter : public TQivBaseListPresenter<T>,
                                public virtual IResultListPresenter,
                                public virtual IUpdatable
{
  using TInherited = TQivBaseListPresenter<T>;

public:
  using TInherited::TInherited;

  void Dispose() override;
  // Assigns, subscribes and refills (the refill on the main thread; a caller on another
  // thread waits for it). The same list again changes nothing.
  virtual void SetResultList(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pResultList) override;
  Ref<ISimpleList<Ref<IHierarchicalObject>>> GetResultList() override;
  void FillList() override;
  void ItemAdded(const Ref<IMetaDataFormatter>& pItem) override;
  // Always raises EInvalidOperation: result lists add rows through FillList and ItemAdded.
  void AddToView(const Ref<IMetaDataFormatter>& pElement, const Ref<IMetaDataFormatter>& pParent) override;
  bool IsEmpty() override;
  void ItemFinished(const Ref<IMetaDataFormatter>& pItem) override;
  // The view model itself (no clone), told the list's sort column and direction.
  Ref<IViewModelProvider<T>> GetViewModelProvider() override;
  // The elements of the rows without children in pMarkState, in view order.
  THierarchicalObjects GetAsArray(TMarkState pMarkState);

  // IUpdatable: while updating, list notifications are dropped.
  void BeginUpdate() override { GetUpdatable()->BeginUpdate(); }
  void EndUpdate() override { GetUpdatable()->EndUpdate(); }
  bool IsUpdating() override { return GetUpdatable()->IsUpdating(); }
  Ref<IUpdatable> GetUpdatable();

  // The list's notifications. Items that are no T are taken too: the list is what the
  // presenter shows.
  using TInherited::Update;
  void Update(const Ref<IHierarchicalObject>& pElement, TElementOperation pOperation) override;

protected:
  // After a node was created for an element; nothing here.
  virtual void NodeAdded(PVirtualNode pNode) { (void)pNode; }
  void DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation) override;

private:
  // Adds the node of one item (under its parent's node when that is mapped).
  void AddItemNode(const Ref<IHierarchicalObject>& pItem);

  std::mutex fListLock;
  Ref<ISimpleList<Ref<IHierarchicalObject>>> fResultList;
  std::once_flag fUpdatableMade;
  Ref<IUpdatable> fUpdatable;
};

template <class T>
class TVTCommonEvents
{
public:
  // The selected rows' objects in selection order, each once; a duplicate group stands
  // for its members.
  static THierarchicalObjects GetSelection(const TListTree* pView);
};

extern template class TQivBaseListPresenter<IHierarchicalElement>;
extern template class TQivBaseListPresenter<IHierarchicalObject>;
extern template class TQivResultListPresenter<IHierarchicalElement>;
extern template class TQivResultListPresenter<IHierarchicalObject>;
