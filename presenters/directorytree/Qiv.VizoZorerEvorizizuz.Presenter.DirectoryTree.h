// The directory tree presenter: the main view of a scan. One top-level node per scan root,
// below it the folders (and, by the setting FilesInTree, the files) of the scanned tree;
// each node shows a right-aligned value (size, allocated space, count, percentage or size
// change) before its title.
//
// - TDirectoryTreeBasePresenter: the value text of a node and the width its value part is
//   aligned to (siblings line up under the value of their parent's width), and the view
//   operations every tree view implements.
// - TDirectoryTreePresenter: follows the window's list of scan roots (roots added, removed,
//   changed, finished) and the element notifications of the shown root; decides which
//   elements are shown, which is current, when a parent's children are re-sorted (at most
//   once per 500 ms per parent, never while its root scans), fills children when a node
//   expands, navigates to paths, takes folders dropped on the empty area as new scans and
//   runs shell commands on the selection.
//
// Everything that touches a tree control is a virtual operation. The defaults here keep the
// nodes in the presenter's tree view (IDirectoryTreeView, Qiv.DirectoryTree.View.Interfaces.h):
// the elements added to it with their view states, in the order they were added, and the
// selection through the view's one selection owner. Without a window that is the headless
// view; a window sets its own. There is no taskbar progress on Linux.
//
// Threads: the presenter works on the main thread. Root-list notifications from other
// threads are queued to it; element notifications are merged per element and handled
// there after the presenter's update delay; UpdateStatus and ResortAllRoots queue
// themselves. The presenter holds its roots list and is held by it (as its observer) until
// Dispose.
#pragma once

#include "model/Qiv.PathNavigationList.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/directorytree/Qiv.DirectoryTree.View.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"
#include "presenters/framework/QivControls.DropFiles.h"

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The directory tree of a window, with the operations the window and the other views use.
class IDirectoryTreePresenter : public virtual IDirectoryTreeBasePresenter,
                                public virtual IPresenter<IHierarchicalElement>,
                                public virtual IViewStateManager<IHierarchicalElement>,
                                public virtual IPathNavigator
{
public:
  virtual void UpdateFolderParent(const Ref<IHierarchicalElement>& pFolderData) = 0;
  virtual void ExpandToLevel(const Ref<IHierarchicalElement>& pStart, const TRecursionLevel& pExpandLevel) = 0;
  // The history of the paths that were current; made on first use.
  virtual TPathNavigationList& GetNavigatedPaths() = 0;
  virtual void RenameSelected() = 0;
  virtual bool ShowFindDialog() = 0;
  virtual THierarchicalObjects GetSelectedObjects() = 0;
};

class TDirectoryTreeBasePresenter : public TVizoZorerEvorizizuzPresenter<IHierarchicalElement>,
                                    public virtual IDirectoryTreePresenter,
                                    public virtual IUICommandInvokable,
                                    public virtual ISupportsProgress
{
public:
  using TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Update;

  TDirectoryTreeBasePresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                              const TPresenterID& pPresenterID);
  // Takes the longest size-unit suffix.
  void AfterConstruction() override;

  void Dispose() override { TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Dispose(); }
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override
  {
    TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Update(pToDisplay, pUpdateLevel);
  }
  Ref<IPresenterManager<IHierarchicalElement>> GetPresenterManager() override
  {
    return TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::GetPresenterManager();
  }

  // The width in pixels the value part of pElement's text is right-aligned to. Raises
  // EInvalidArgumentValue for a nil canvas, EInvalidOperation when a blank measures 0
  // pixels on a top-level node's canvas.
  virtual int GetSplitPosition(const Ref<IHierarchicalElement>& pElement, ITreeCanvas* pCanvas);
  // The value text of a node: counts with thousands separators and the column's caption,
  // percentages with the size format's decimals, sizes with their unit; "+" before a
  // positive size change.
  QString FormatDisplayedValue(const Ref<IHierarchicalElement>& pElement);
  // The title part of a node's text: its title, and for the top folder of a scan that was
  // stopped the words that say so ("/var  (Scan stopped)").
  static QString NodeTitle(const Ref<IHierarchicalElement>& pElement);
  // The longest of the unit suffixes (" Bytes").
  QString LongestUnitString() const { return fLongestUnitString; }

  // ---- view operations
  bool NavigateToPath(const QString& pPath) override = 0;
  bool GetStateInView(const Ref<IHierarchicalElement>& pElement, TViewState pViewState) override = 0;
  void SetStateInView(const Ref<IHierarchicalElement>& pElement, TViewState pViewState, bool pEnable) override = 0;
  void UpdateFolderParent(const Ref<IHierarchicalElement>& pFolderData) override = 0;
  int GetSelectionCount() override = 0;
  THierarchicalObjects GetSelectedObjects() override = 0;
  // The incremental search and the expansion to a level belong to the tree control's view;
  // headless they do nothing.
  virtual void SearchDirectoryTree(const Ref<IHierarchicalElement>& pStart, const QString& pText);
  void ExpandToLevel(const Ref<IHierarchicalElement>& pStart, const TRecursionLevel& pExpandLevel) override;

  // ---- IUICommandInvokable
  // The context menu of the selection at pPoint, shown by the tree's view; without a view
  // that shows menus (headless) no menu is shown.
  void ShowContextMenu(const QPoint& pPoint) override;

  // ---- ISupportsProgress
  // A new control from the process's progress factory (CreateProgressControl): a dialog
  // where the user interface registered one, else a silent control.
  Ref<IQivProgressControl> GetProgressControl() override;
  // Raises the maximum by pElement's folder count.
  void PrepareProgress(const Ref<IQivProgressControl>& pProgress, const Ref<IHierarchicalElement>& pElement) override;

protected:
  // The width of a blank in the tree font; measured on the first top-level node.
  int SpaceWidth() const { return fSpaceWidth; }
  // The part of GetSplitPosition that pParent gives all its children alike: the width of
  // its value text (fixed units, percentages, counts; at least ten blanks) or of the widest
  // size text of automatic units, 15 % more for a bold parent on a canvas without bold font.
  virtual int ChildAlignWidth(const Ref<IHierarchicalElement>& pParent,
                              const std::shared_ptr<const TModelSettings>& pSettings, ITreeCanvas& pCanvas);

private:
  QString fLongestUnitString;
  int fSpaceWidth = 3;
};

class TDirectoryTreePresenter : public TDirectoryTreeBasePresenter,
                                public virtual ICanNavigateUp,
                                public virtual IBackgroundDroppable,
                                public virtual IUpdatable,
                                public virtual IRootObserver
{
public:
  using TDirectoryTreeBasePresenter::Update;

  // Subscribes to pScanRoots' notifications. The presenter does not register itself with
  // the manager: its creator does.
  TDirectoryTreePresenter(const Ref<IScanRoots>& pScanRoots,
                          const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                          const TPresenterID& pPresenterID);
  // The arguments of a resolution from the container: the roots list, the manager, the id
  // (PresenterIDScantree when missing).
  explicit TDirectoryTreePresenter(const QVariantList& pArguments);
  ~TDirectoryTreePresenter() override;
  // Subscribes to the roots list.
  void AfterConstruction() override;

  // Unsubscribes from every root and from the roots list and lets go of them.
  void Dispose() override;
  // Makes pToDisplay current, then refreshes the status at pUpdateLevel.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;

  // ---- IRootObserver: a root of the list was added, removed, changed or finished.
  void Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation) override;
  virtual void UpdateElement(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation);

  // ---- navigation
  // A path ending in a delimiter and "*.*" selects the files of the folder before it.
  bool NavigateToPath(const QString& pPath) override;
  void NavigateUp() override;
  TPathNavigationList& GetNavigatedPaths() override;

  // ---- IBackgroundDroppable: folders dropped on the empty area are scanned.
  Ref<IDropTarget> GetBackgroundDropTarget() override;

  // ---- IUpdatable
  void BeginUpdate() override;
  // The outermost EndUpdate on the main thread refreshes the whole view once.
  void EndUpdate() override;
  bool IsUpdating() override { return fBeginUpdateCount.load(std::memory_order_acquire) > 0; }

  // ---- IUICommandInvokable: runs pOperation on the selection through the root's file
  // operations (never deletes a root's top folder; files nodes stand for their files).
  bool InvokeCommandOnSelected(const TShellCommand& pOperation) override;
  // The view shows the menu (see IDirectoryTreeView::ShowContextMenu).
  void ShowContextMenu(const QPoint& pPoint) override;

  // Fills pElement's children before its node expands; true when it has any to show.
  bool PopulateChildren(const Ref<IHierarchicalElement>& pElement);
  // Whether pElement gets an expand button.
  bool HasVisibleChildren(const Ref<IHierarchicalElement>& pElement);
  // Re-evaluates every visible element at once (after a configuration change); a walk
  // in passes that is under way is dropped, this one covers it.
  void UpdateVisibility();
  // The same walk in passes of VisibilityPassSize elements (after a finished scan): the
  // first pass runs now, each further one is queued onto the main thread, so that the
  // window paints and takes input between them. A new walk replaces one under way; the
  // walk ends unfinished when the presenter is disposed. Main thread.
  void UpdateVisibilityInPasses();
  // The elements one pass of UpdateVisibilityInPasses re-evaluates (at least 1).
  int VisibilityPassSize() const { return fVisibilityPassSize; }
  void SetVisibilityPassSize(int pSize) { fVisibilityPassSize = std::max(pSize, 1); }
  // pProc for pStart (every root's top folder when nil) and its children in the view's
  // state pState (see the .cpp).
  void IterateElements(const std::function<void(const Ref<IHierarchicalElement>&)>& pProc,
                       const Ref<IHierarchicalElement>& pStart, TViewState pState);
  // The least progress of the roots in percent (0 when none reports any).
  int GetScanProgress();
  // Re-sorts the children of every root's top folder, recursively.
  void ResortAllRoots();
  // Shows the folder content preview of pFolder at the screen position; nil hides it.
  // Headless there is no preview window.
  virtual void ShowFolderPreview(const Ref<IHierarchicalElement>& pFolder, const QPoint& pPosition);

  // ---- view operations (headless defaults; a view on a tree control overrides them)
  bool GetStateInView(const Ref<IHierarchicalElement>& pElement, TViewState pViewState) override;
  // Expanding fills the children (PopulateChildren); an element not in the view is left.
  void SetStateInView(const Ref<IHierarchicalElement>& pElement, TViewState pViewState, bool pEnable) override;
  void UpdateFolderParent(const Ref<IHierarchicalElement>& pFolderData) override;
  int GetSelectionCount() override;
  THierarchicalObjects GetSelectedObjects() override;
  // Adds pFolderData, and its ancestors the view lacks, as visible nodes.
  virtual void AddToView(const Ref<IHierarchicalElement>& pFolderData);
  // Adds the children; true when there was any.
  virtual bool AddChildren(const Ref<IHierarchicalElementEnumerator>& pChildren,
                           const Ref<IHierarchicalElement>& pParent);
  // The current object is shown no more; the node and those below it leave the view. True
  // when the element was current or in the view.
  virtual bool RemoveFromView(const Ref<IHierarchicalElement>& pFolderData);
  virtual void ScrollToElement(const Ref<IHierarchicalElement>& pElement);
  void RenameSelected() override;
  // No find dialog headless: false.
  bool ShowFindDialog() override;
  virtual int GetChildCountInView(const Ref<IHierarchicalElement>& pElement);
  virtual void SortDirectoryTree(const Ref<IHierarchicalElement>& pBelowLevel, bool pRecursive);
  // The elements of the view in the order they were added.
  QList<Ref<IHierarchicalElement>> ElementsInView() const;
  // The view the nodes are kept in (the headless one unless a window set its own). A window
  // sets its view before anything is shown: the nodes of a view replaced are not carried
  // over. A nil view is refused with EArgumentNilException.
  Ref<IDirectoryTreeView> GetTreeView() const { return fTreeView; }
  void SetTreeView(const Ref<IDirectoryTreeView>& pView);

  Ref<IScanRoots> GetRoots() const;
  // The procedures this presenter has queued onto the main thread (root notifications,
  // status updates and re-sorts of other threads) that have neither run nor been dropped
  // yet. Any thread; whoever waits for the presenter to settle pumps the main thread's
  // queue until it is 0.
  int PendingMainThreadProcedures() const { return fQueuedToMainThread.load(std::memory_order_acquire); }

protected:
  // Makes pObject current (added to the view and selected, the previous one deselected),
  // records its path and tells the manager.
  void SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject) override;
  // The element handler; the notifications of other threads arrive merged, on the main
  // thread, after the update delay. A notification of an element the view does not show
  // (ViewMayShow) is dropped at once, before anything is locked or queued.
  void DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation) override;
  // Whether the view shows pElement or the folder it is in (then it may show it soon): any
  // thread, and for the size tree's nodes no lock. The headless view marks the elements it
  // shows (fsShownInView) and the children they have (fsInShownFolder; a size-tree folder
  // marks the children it takes later, see IFolderData::AddSubFolder); a top folder
  // (fsIsRoot) always counts as shown; of other elements the folder is asked. A view on a
  // control that keeps no marks overrides it.
  virtual bool ViewMayShow(const Ref<IHierarchicalElement>& pElement);
  void UpdateStatus(TUpdateLevel pUpdateLevel) override;
  // Whether pParent's children are to be sorted now (the throttle).
  bool NeedsResort(const Ref<IHierarchicalElement>& pParent);
  // Runs the command on the selection through pRoot's file operations (IRootOperations, which
  // the root resolves from the container by its protocol prefix). A root without them
  // raises EInvalidOperation naming the command.
  virtual void InvokeRootOperation(const Ref<IHierarchicalRoot>& pRoot, const THierarchicalObjects& pSelection,
                                   const TShellCommand& pOperation);
  // The element handler itself, on the main thread.
  void HandleElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation);

private:
  void ProcessPendingElements();
  // QueueOnMainThread, counted in fQueuedToMainThread until the procedure has run or is
  // dropped.
  void QueueOnMainThreadCounted(std::function<void()> pProcedure);
  void Subscribe();

  std::unique_ptr<TPathNavigationList> fNavigatedPaths;
  std::atomic<int> fBeginUpdateCount{0};
  std::atomic<int> fQueuedToMainThread{0};
  uint64_t fLastResortTickCount = 0;
  Ref<IHierarchicalObject> fLastSortedElement;
  mutable std::mutex fRootsLock; // guards fRoots
  Ref<IScanRoots> fRoots;
  Ref<TQivDropFiles> fBackgroundDropTarget;

  // Adds pElement to the view and marks it and its children for ViewMayShow.
  void InsertNode(const Ref<IHierarchicalElement>& pElement);
  // The marks of InsertNode; returns the states pElement's node is to get.
  uint8_t MarkShown(const Ref<IHierarchicalElement>& pElement, const TModelSettings& pSettings);
  bool HasVisibleChildren(const Ref<IHierarchicalElement>& pElement, const TModelSettings& pSettings);
  // MarkShown's states from what a listing that marked the element read of it
  // (TChildList::TShownState); for settings where HasVisibleChildren decides by the counts.
  static uint8_t ShownStates(uint8_t pShown, const TModelSettings& pSettings);

  // The nodes shown (main thread); never nil.
  Ref<IDirectoryTreeView> fTreeView;
  // While UpdateVisibility walks the view (main thread): the display filter, looked up once
  // for the walk.
  bool fWalkingVisibility = false;
  Ref<IHierarchicalElementVisibility> fWalkFilter;
  // Where a visibility walk stands: the top folders not begun yet, and the children still
  // to visit of the elements on the way down to the current one.
  struct TVisibilityWalk
  {
    Ref<IHierarchicalElementVisibility> Filter;
    QList<Ref<IHierarchicalElement>> Tops;
    qsizetype NextTop = 0;
    QList<Ref<IEnumerator<Ref<IHierarchicalElement>>>> Children;
  };
  TVisibilityWalk StartVisibilityWalk();
  // Re-evaluates up to pCount elements of pWalk; true when the walk is done.
  bool ContinueVisibilityWalk(TVisibilityWalk& pWalk, int pCount);
  // The next pass of the walk in passes numbered pWalk, unless another replaced it.
  void ContinueVisibilityPasses(uint64_t pWalk);
  // The walk in passes under way (main thread); nil when none is.
  std::unique_ptr<TVisibilityWalk> fVisibilityPasses;
  uint64_t fVisibilityPassesNumber = 0;
  // About 2 ms of the main thread on a quiet machine.
  int fVisibilityPassSize = 2048;

  // Element notifications waiting for the main thread, in order of arrival, one per
  // element (fPendingIndex: identity to position).
  std::mutex fPendingLock;
  QList<std::pair<Ref<IHierarchicalElement>, TElementOperation>> fPending; // guarded
  QHash<IInterface*, qsizetype> fPendingIndex;                             // guarded
};

// Registers TDirectoryTreePresenter in the service container under IDirectoryTreePresenter
// (transient; arguments: the roots list, the presenter manager, the presenter id).
void RegisterDirectoryTreePresenter();
