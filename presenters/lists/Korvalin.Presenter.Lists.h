// The main window's lists of a scan:
// - TKRVTopFilesListPresenter: the largest files of the scan root of whatever element the
//   window shows (the top-size list the root keeps while it scans), ranked by the size
//   kind the view shows (View > Size: by size, so sparse and empty-allocation files are
//   listed; Allocated: by allocated space) and re-ranked when it changes; sorting by a
//   column other than name, size and allocated size sorts by size. An empty list says
//   why. Its selection is a target of file commands, run by the operations of the
//   selected files' root.
// - TKRVUsersListPresenter, TKRVExtensionsListPresenter: the owners and extensions of the
//   shown folder, from its statistics arrays; when the scan did not gather a statistic,
//   the list stays empty and its empty-list text names the reason and the remedy.
// RegisterListPresenters creates the three and the details list (Qiv.Presenter.Details)
// with their view models and registers them in a window's presenter manager under their
// ids, as a window without controls (a run without a window) has them.
//
// Threads: as the base list presenter.
#pragma once

#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.AssocSizeArray.h"

#include <mutex>
#include <optional>

// The columns the top-files list shows before the user changed any: the list presenters'
// visible columns and the allocated space. Also what the options dialog lists when the
// settings hold no column set of the list yet.
TMetaDataArray TopFilesListDefaultVisibleColumns();

class TKRVTopFilesListPresenter : public TQivResultListPresenter<IHierarchicalElement>,
                                  public virtual IFolderSelectable,
                                  public virtual IUICommandInvokable
{
  using TInherited = TQivResultListPresenter<IHierarchicalElement>;

public:
  using TInherited::TInherited;

  THierarchicalObjects GetSelectedObjects() override { return TInherited::GetSelectedObjects(); }
  int GetSelectedCount() override { return TInherited::GetSelectedCount(); }
  // ---- IUICommandInvokable
  // Runs pOperation on the selected files through their root's operations; false when
  // nothing is selected, the root has no operations, or for a paste (a list of files has
  // no folder to paste into).
  bool InvokeCommandOnSelected(const TShellCommand& pOperation) override;
  int GetSelectionCount() override { return GetSelectedCount(); }
  // A window's view shows the menu; headless there is none.
  void ShowContextMenu(const QPoint& pPoint) override { (void)pPoint; }

  TMetaDataArray GetDefaultVisibleMetaData() const override;
  void SortBy(const TShellColumnId& pColumn) override;
  // The inherited refill, with the reason an empty list is empty as its empty text.
  void FillList() override;
  // Why the top files of pRoot are empty: no root shown, no list kept (pHasList false),
  // a scan under way, or no file that has any of the measure ranked by (pOnStorage:
  // allocated space, else size).
  static QString EmptyListText(const Ref<IHierarchicalRoot>& pRoot, bool pHasList, bool pOnStorage);

protected:
  // Follows the root of the shown element: its top-size list ranked by the view's size
  // kind becomes the list shown, and a change of that kind sorts the rows by it; the
  // presenter itself never holds a current object.
  void SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject) override;

private:
  std::mutex fShownLock;
  Ref<IHierarchicalRoot> fShownRoot; // the root of the element shown last; under fShownLock
  bool fRanksOnStorage = false;      // under fShownLock
  std::optional<bool> fRankedBy;     // the ranking the rows were last sorted by; main thread
};

class TKRVUsersListPresenter : public TQivUsersListPresenter
{
public:
  using TQivUsersListPresenter::TQivUsersListPresenter;

  bool CanFillList() override;
  TMetaDataArray GetDefaultVisibleMetaData() const override;
  TMetaDataArray GetDefaultAvailableMetaData() const override;
  Ref<ICustomAssocSizeArray> GetSizeArray(bool pCompared) override;
};

class TKRVExtensionsListPresenter : public TQivExtensionsListPresenter
{
public:
  using TQivExtensionsListPresenter::TQivExtensionsListPresenter;

  bool CanFillList() override;
  TMetaDataArray GetDefaultVisibleMetaData() const override;
  TMetaDataArray GetDefaultAvailableMetaData() const override;
  Ref<ICustomAssocSizeArray> GetSizeArray(bool pCompared) override;
};

// The top-files, users and extensions lists for pManager, each on a tree of its own with
// the view model titled with the display name of its id; not registered.
Ref<IPresenter<IHierarchicalElement>>
CreateTopFilesListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager);
Ref<IPresenter<IHierarchicalElement>>
CreateUsersListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager);
Ref<IPresenter<IHierarchicalElement>>
CreateExtensionsListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager);

// Creates the three lists and the details list and registers them in pManager with auto
// refresh. Raises the manager's duplicate error for an id registered already.
void RegisterListPresenters(const Ref<IPresenterManager<IHierarchicalElement>>& pManager);
