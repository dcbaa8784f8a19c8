// TDirectoryTreePresenterVirtualTree: the directory tree presenter bound to a tree control.
// Its nodes are the rows of a TDirectoryTreeModel (the presenter's tree view), the control
// shows them: a row's text is the value right-aligned to its split position, two blanks and
// the title; expanding a row in the control fills its children through the presenter;
// re-sorts order the model's rows (names ascending, every value descending, the roots as
// added), the whole tree at once when the window's sort changes (SortBy); every update of
// the presenter repaints the control, so that a new value kind shows at once. F2 renames in
// place through the name editor (Qiv.UI.NameEditor.h), and the control's command keys run
// on the selection. When the presenter manager has a drag manager (the window's), the
// control's rows are dragged and take drops through it (TViewDragDrop: drops on folder
// rows). The pointer resting on a folder row opens the folder content preview below the row
// (TFolderPreviewHover, as over the lists' rows); it closes when the pointer leaves the tree
// without going into it, or rests on a row that is no folder.
//
// - Selecting one row makes its element the current object; with two rows selected while
//   Ctrl is held and the first is a root's top folder, the root drops out of the selection;
//   then the selection's observers hear of it (the status bar): the tree answers the
//   selection as the lists do (ISelectable<IBasicSizeData>, IFolderSelectable,
//   ISelectionObservable). Changes of the selection are merged: the first of a burst is
//   taken cSelectionChangeDelay ms later (through the presenter's delay queue, on the main
//   thread) with every change made meanwhile, so that walking the tree with the keys does
//   not refill the other views at every row.
// - F2 or the rename command with several rows selected hands the selected items to the
//   window's bulk renamer (Qiv.UI.BulkRenamer.h); without one nothing happens.
// - The context menu offers the commands the clicked item's root can run (on the clicked item
//   and, with several rows selected, the others), followed by the control's own menu; in a
//   restricted run, or for a root without file operations, only the control's own menu.
// - The find window (ShowFindDialog) searches from the current object for the text it was
//   given (SearchDirectoryTree).
// - CaptureViewStates freezes the six view states of every element the tree shows, for an
//   exporter on another thread (IViewStatesCapturable: the export helper takes the snapshot
//   as the export's view states, so that the tree changing meanwhile leaves the export as
//   the tree was).
// - The picture export draws the control as it shows (ExportToImageFile).
//
// The control is not owned; the presenter lets go of it in Dispose. Threads: as the
// presenter (main thread).
#pragma once

#include "gui/foundation/Qiv.UI.FindDialog.h"
#include "gui/foundation/Qiv.UI.FolderContentPreview.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"

#include <QPointer>
#include <memory>

class TDirectoryTreeControl;
class TDirectoryTreeModel;
class QMenu;
class TFolderPreviewHover;
class TNameEditDelegate;
class TViewDragDrop;

class TDirectoryTreePresenterVirtualTree : public TDirectoryTreePresenter,
                                           public virtual ISelectable<IBasicSizeData>,
                                           public virtual IFolderSelectable,
                                           public virtual ISortableBy<TShellColumnId>,
                                           public virtual IViewStatesCapturable,
                                           public virtual IImageFileExportable
{
public:
  TDirectoryTreePresenterVirtualTree(TDirectoryTreeControl* pTree, const Ref<IScanRoots>& pScanRoots,
                                     const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                     const TPresenterID& pPresenterID);
  // The model is a Qt object of the main thread: a presenter whose last reference goes on
  // a worker (a delayed update that held it) hands the model to the main thread to die.
  ~TDirectoryTreePresenterVirtualTree() override;
  // Binds the control, then shows and expands every root's top folder.
  void AfterConstruction() override;
  void Dispose() override;

  // ISelectionObservable: the observers of the selection.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  TDirectoryTreeControl* Tree() const { return fTree; }
  Ref<TDirectoryTreeModel> Model() const { return fModel; }
  // The text of pElement's row in the tree column.
  QString NodeText(const Ref<IHierarchicalElement>& pElement);
  // The order of two rows under one parent (see the header).
  static bool NodeLess(const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight);

  // The find-in-tree walk: depth first from the element after pStart (pStart is never
  // tested), children before the next sibling, each folder's children in the tree's default
  // order; a match is selected through NavigateToPath. A files node never matches; a text
  // that is a path is compared with display paths, any other with names; pMatchCase
  // compares letter case, pWholeWord (not for paths) asks for a blank-delimited word. When
  // nothing matches (or the match cannot be selected) the user is asked whether to start
  // again at pStart's top folder. A progress window shows the walk and can stop it.
  void SearchDirectoryTree(const Ref<IHierarchicalElement>& pStart, const QString& pText) override;
  void SearchDirectoryTree(const Ref<IHierarchicalElement>& pStart, const QString& pText, bool pMatchCase,
                           bool pWholeWord);
  // Expands (or collapses) pStart and every folder below it whose node the view has made, as
  // pExpandLevel includes it; folders without sub-folders and files nodes are collapsed. One
  // update of the presenter around it; the progress window can stop it.
  void ExpandToLevel(const Ref<IHierarchicalElement>& pStart, const TRecursionLevel& pExpandLevel) override;
  void ScrollToElement(const Ref<IHierarchicalElement>& pElement) override;
  // One row selected: its name is edited in place; several: the bulk renamer.
  void RenameSelected() override;
  // The find window; true when a search ran.
  bool ShowFindDialog() override;

  // ---- the selection (ISelectable<IBasicSizeData>, IFolderSelectable)
  // The selected elements, each as the size data of its element.
  QList<Ref<IBasicSizeData>> GetSelectedItems() override;
  int GetSelectedCount() override { return GetSelectionCount(); }
  THierarchicalObjects GetSelectedObjects() override { return TDirectoryTreePresenter::GetSelectedObjects(); }

  // The context menu for the viewport position pPosition; nil when there is none to show
  // (no current object, nothing offered). Its actions run their command when triggered.
  std::unique_ptr<QMenu> CreateContextMenu(const QPoint& pPosition);
  // Shows CreateContextMenu's menu at pPosition and runs the command chosen.
  void ShowContextMenuAt(const QPoint& pPosition);

  // The states of every element of the tree now (main thread; from another thread the
  // capture is handed to the main thread). Elements it does not hold answer false for
  // every state.
  Ref<IFormatterViewStateProvider> CaptureViewStates() override;
  void SortDirectoryTree(const Ref<IHierarchicalElement>& pBelowLevel, bool pRecursive) override;
  // The control's picture as it shows at the size asked for (Qiv.UI.ViewPicture.h); false
  // once the control is gone.
  bool ExportToImageFile(const TExportOptions& pOptions) override;
  // ---- ISortableBy: the window set its sort (the setting SortBy) to pColumn; the whole tree
  // is sorted by it now (NodeLess reads the setting, so that every re-sort keeps the order).
  void SortBy(const TShellColumnId& pColumn) override;
  // Opens the preview of pFolder at pPosition (screen), or moves it there; nil closes it.
  void ShowFolderPreview(const Ref<IHierarchicalElement>& pFolder, const QPoint& pPosition) override;
  // The preview; nil before the first one was asked for.
  Ref<TFolderContentPreviewForm> FolderPreview() const;

  // The control's change delay in ms: how long changes of the selection are merged.
  static constexpr int32_t cSelectionChangeDelay = 500;

protected:
  // The inherited status update, then the control is repainted: the rows' texts are read
  // when drawn, and a change of the value kind or the unit moves none of them.
  void UpdateStatus(TUpdateLevel pUpdateLevel) override;
  // On the model's canvas: the width last measured while its inputs stay (the settings, the
  // parent's displayed value and boldness, the font, the blank's width), so that the rows
  // of one folder measure their parent once.
  int ChildAlignWidth(const Ref<IHierarchicalElement>& pParent, const std::shared_ptr<const TModelSettings>& pSettings,
                      ITreeCanvas& pCanvas) override;

private:
  // What ChildAlignWidth's last width was measured for.
  struct TAlignWidth
  {
    std::shared_ptr<const TModelSettings> Settings; // held: no other snapshot takes its address
    uint64_t MetricsGeneration = 0;
    int64_t Value = 0;
    bool SizeChange = false;
    bool Bold = false;
    int SpaceWidth = 0;
    int Width = -1; // -1: none measured
  };
  // The first change of a burst queues SelectionChanged after the change delay.
  void QueueSelectionChanged();
  void SelectionChanged();
  // Runs pCommand from the context menu on pObjects through the root of the first.
  void RunMenuCommand(const TShellCommand& pCommand, const THierarchicalObjects& pObjects);
  void ExpandElement(const Ref<IHierarchicalElement>& pElement, const TRecursionLevel& pLevel,
                     const Ref<IQivProgressControl>& pProgress);

  QPointer<TDirectoryTreeControl> fTree;
  Ref<TDirectoryTreeModel> fModel;
  TNameEditDelegate* fNameEditor = nullptr; // owned by the control
  QPointer<TViewDragDrop> fDragDrop;        // owned by the control
  QPointer<TFolderPreviewHover> fHover;     // owned by the control
  Ref<TObservable<Ref<ISelectable<IBasicSizeData>>>> fSelectionObservers;
  TFindRequest fFindRequest;           // the find window's last text and options
  TAlignWidth fAlignWidth;             // main thread
  bool fSelectionChangeQueued = false; // main thread
};
