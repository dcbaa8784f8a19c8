// The main window's lists of files and folders:
// - TQivDiskSpaceListPresenter: a list whose rows are the scan's items and a target of
//   file commands (the selection as items, commands on it through the root's operations).
// - TQivDetailsListPresenter: the "Details" list: the direct sub-folders and files of the
//   folder the window shows (the details view model's rows). With the id
//   PresenterIDDetailsList it shows the main column set (the settings' Columns, shared with
//   the directory tree). Updates are carried out on the main thread after the caller's
//   event (queued there; the object to be shown next is kept as the upcoming one). During
//   a scan it takes only the notifications of the rows it shows. Steps into a sub-folder
//   (the default command on one selected folder) and back out (Backspace, NavigateUp) by
//   moving the whole window through the presenter manager. Files dropped on the list's
//   empty area go into the folder shown (IBackgroundDroppable).
// - TFolderContentPreviewPresenter: the list inside the folder content preview; a details
//   list with its own id, so its column set is kept under that id.
//
// What a window's view paints comes from here as data: the percentage bar's share of a
// row, the greyed icon and the overlay image, the multi-line tooltip text.
//
// Threads: as the base list presenter. DoUpdateElement runs on notifying threads and only
// reads the model, queues or calls Update; Update may be called on any thread and hands
// its work to the main thread; the tree is touched on the main thread only.
#pragma once

#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"

#include <QPoint>
#include <QString>
#include <mutex>
#include <optional>

// The selection of a list as the scan's items.
class IFolderSelectable : public virtual IInterface
{
public:
  virtual THierarchicalObjects GetSelectedObjects() = 0;
  virtual int GetSelectedCount() = 0;
};

// The key codes the lists' KeyDown takes (the codes of the keys the behaviour names).
inline constexpr int cListKeyBackspace = 8;
inline constexpr int cListKeyReturn = 13;

class TQivDiskSpaceListPresenter : public TQivBaseListPresenter<IHierarchicalElement>,
                                   public virtual IFolderSelectable,
                                   public virtual IUICommandInvokable
{
  using TInherited = TQivBaseListPresenter<IHierarchicalElement>;

public:
  using TInherited::TInherited;

  THierarchicalObjects GetSelectedObjects() override { return TInherited::GetSelectedObjects(); }
  int GetSelectedCount() override { return TInherited::GetSelectedCount(); }

  // ---- IUICommandInvokable
  // Runs pOperation on the selected items through the current root's operations (files
  // nodes stand for their files; a root's top folder is never deleted); false when there
  // is no root with operations or nothing to act on. A paste goes into the folder shown
  // when the list takes drops on its empty area (IBackgroundDroppable), else only into
  // the one selected folder. The default command is taken and does nothing while the
  // settings do not let the lists perform default actions on files.
  bool InvokeCommandOnSelected(const TShellCommand& pOperation) override;
  int GetSelectionCount() override { return GetSelectedCount(); }
  // A window's view shows the menu; headless there is none.
  void ShowContextMenu(const QPoint& pPoint) override { (void)pPoint; }

  // A key pressed in the list; true when it was consumed. Nothing here.
  virtual bool KeyDown(int pKeyCode);
};

class TQivDetailsListPresenter : public TQivDiskSpaceListPresenter,
                                 public virtual ICanNavigateUp,
                                 public virtual IBackgroundDroppable
{
  using TInherited = TQivDiskSpaceListPresenter;

public:
  using TInherited::TInherited;

  // ---- columns
  // PresenterIDDetailsList: the settings' main column set (applied to the header again
  // when the header's count differs); any other id (or no main set): the list's own set.
  Ref<IViewTypeColumns> GetColumns() override;
  void CreateDefaultColumns() override;
  // The base list's 29 columns, then cost, folders, the volume's free space, MD5,
  // percentage and SHA-256 (35).
  TMetaDataArray GetDefaultAvailableMetaData() const override;
  // The base list's 19 columns, then size change and size change in percent (21).
  TMetaDataArray GetAdditionallyAvailableMetaData() const override;
  // The available columns, without an instance (the main window's column choice, exports).
  static TMetaDataArray DetailsAvailableColumns();
  // The additionally available columns, without an instance.
  static TMetaDataArray DetailsAdditionalColumns();
  // The header's columns were changed by the user and their state taken into the column
  // set (GetColumns) by the view: a moved, shown or hidden column (pAllViews) refreshes every
  // view of the window with the shown object, so that the directory tree shows the same
  // columns; a resized one refreshes nothing.
  void HeaderColumnsChanged(bool pAllViews);

  // ---- filling and updating
  // The tree has check boxes while the setting ShowCheckBoxesInDetails is on.
  void ApplyViewOptions() override;
  using TInherited::Update;
  // Remembers pToDisplay as the upcoming object and carries the update out on the main
  // thread after the caller's event. After Dispose only Update(nil) still runs (at once),
  // so that the list empties.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  // Clears and fills the tree with the view model's rows; skipped while the tree is inside
  // an update bracket.
  void FillList() override;
  // Raises EArgumentNilException for nil; an object being removed is not added.
  void AddToView(const Ref<IMetaDataFormatter>& pElement, const Ref<IMetaDataFormatter>& pParent) override;
  void ItemAdded(const Ref<IMetaDataFormatter>& pItem) override;
  void ItemChanged(const Ref<IMetaDataFormatter>& pItem) override;
  // The object the pending update will show; nil when none is pending.
  Ref<IHierarchicalElement> GetUpcomingNode() const;
  // "This folder is currently being updated. ..." while the shown folder waits for an
  // update, else empty (the view shows it as the list's hint, with a busy cursor).
  QString GetBusyHint() const { return fBusyHint; }

  // ---- commands
  // Backspace steps to the parent; other keys go to the base.
  bool KeyDown(int pKeyCode) override;
  // The window steps to the parent of the manager's current object, when it has one.
  void NavigateUp() override;
  // The default command on exactly one selected folder makes it the window's current
  // object (whatever the settings say of files' default actions); everything else as the
  // base.
  bool InvokeCommandOnSelected(const TShellCommand& pOperation) override;
  // ---- IBackgroundDroppable: what is dropped on the list's empty area goes into the folder
  // shown. The window's drag manager's drop target of the current object when its root has
  // file operations (TDragManager::GetDropTarget); nil otherwise, and without a drag manager.
  Ref<IDropTarget> GetBackgroundDropTarget() override;

  // ---- selection, states, export
  // A snapshot of the sizes and counts of each selected row, in selection order.
  QList<Ref<IBasicSizeData>> GetSelectedItems() override;
  // vsSelected selects or deselects the element's row (main thread); any other state
  // raises ENotImplemented as the base does.
  void SetStateInView(const Ref<IMetaDataFormatter>& pElement, TViewState pViewState, bool pEnable);
  // The items one level below pObject (level 0 for a root's top folder of a root that
  // lists its top level only), folders and files, with the rows' view states.
  TRecursionLevel GetRecursionLevel(const Ref<IMetaDataFormatter>& pObject,
                                    const TExportSettings& pExportSettings) override;

  // ---- what a view draws
  // The cell text of pNode in pColumn as a tooltip: the parts of a value joined by " | "
  // one per line (pMultiLine true then).
  QString GetHintText(PVirtualNode pNode, int pColumn, bool& pMultiLine);
  // The filled share (0 ... 1) of the percentage bar of pNode's vt_Percent cell; none
  // while the shown folder scans or for a share that is negative or not a number.
  std::optional<double> GetPercentBar(PVirtualNode pNode);
  // Whether pNode's icon is drawn greyed: hidden or system items and comparison stand-ins.
  static bool IsGhosted(PVirtualNode pNode);
  // The overlay of pNode's icon: cScanningOverlay while it scans or waits, cErrorOverlay
  // for an item with an error, -1 otherwise (and always for a root's top folder).
  static TImageIndex GetOverlayImage(PVirtualNode pNode);
  static constexpr TImageIndex cScanningOverlay = 116;
  static constexpr TImageIndex cErrorOverlay = 67;

protected:
  void DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation) override;
  // The update body (main thread).
  void ApplyUpdate(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel);

private:
  Ref<IHierarchicalElement> ExchangeUpcomingNode(Ref<IHierarchicalElement> pNode);

  mutable std::mutex fUpcomingLock; // guards fUpcomingNode only
  Ref<IHierarchicalElement> fUpcomingNode;
  QString fBusyHint;
  // The folder the rows were last filled from: its identity only, never read through.
  const IInterface* fFilledFolder = nullptr;
};

// The list of the folder content preview: a details list under its own id, which has no
// display name; the list is titled "Folder content list".
class TFolderContentPreviewPresenter : public TQivDetailsListPresenter
{
public:
  using TQivDetailsListPresenter::GetTitle;
  using TQivDetailsListPresenter::TQivDetailsListPresenter;
  QString GetTitle(TMarkState pMarkState) override;
};

// The folder content preview as the directory tree uses it (the popup itself is a window's,
// gui/foundation/Qiv.UI.FolderContentPreview). Main thread.
class IFolderContentPreviewForm : public virtual IInterface
{
public:
  // Lists pFolder in the popup with its top-left corner at pPosition (screen
  // coordinates); the list joins pPresenterManager. Opens the popup, or moves the open
  // one to the new folder and position.
  virtual void Show(const QPoint& pPosition, const Ref<IHierarchicalElement>& pFolder,
                    const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager) = 0;
  // Closes the popup; the next Show opens a new one.
  virtual void Hide() = 0;
};

// The details list for pManager on a tree of its own, with the details view model titled
// with the display name of PresenterIDDetailsList; not registered.
Ref<IPresenter<IHierarchicalElement>>
CreateDetailsListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager);
