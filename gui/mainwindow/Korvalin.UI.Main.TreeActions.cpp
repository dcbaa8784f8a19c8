/*
 * Builds the window's tree and list actions as pairs of handlers: an execute handler that does the
 * work and an update handler that sets the enabled state, visibility, caption or hint. The
 * handlers share the form pointer and look up the node, root, page and settings whenever they run,
 * so a change of selection needs no bookkeeping here. Tree commands go through the directory tree
 * presenter, refreshes through the root of the current node, and list commands either to the
 * active page's list or to the visible lists. The helpers above accept a missing presenter or node
 * and then do nothing or report an empty result.
 */
#include "gui/mainwindow/Korvalin.UI.Main.TreeActions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "gui/fileops/QIV.UI.MoveDialog.h"
#include "gui/fileops/Qiv.UI.VizoZorerEvorizizuz.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "settings/Korvalin.Options.h"

#include <QApplication>
#include <QLineEdit>
#include <vector>

namespace {

// The largest depth value: every folder of the branch.
constexpr double cFullDepth = 2147483647;

// The list tree of a list presenter; nil for another presenter.
TListTree* ListTreeOf(const Ref<IElementPresenter>& pPresenter)
{
  const Ref<IListPresenterCells> lCells = Supports<IListPresenterCells>(pPresenter);
  return lCells ? lCells->GetListTree() : nullptr;
}

// The list of the page shown, or nil.
Ref<IElementPresenter> ActiveList(const IMainWindowContext& pForm)
{
  switch (pForm.ActiveCard()) {
  case IMainWindowContext::ciDetails: return pForm.Presenter(PresenterIDDetailsList);
  case IMainWindowContext::ciExtensions: return pForm.Presenter(PresenterIDExtensionsList);
  case IMainWindowContext::ciUsers: return pForm.Presenter(PresenterIDUsersList);
  case IMainWindowContext::ciTopFiles: return pForm.Presenter(PresenterIDTopFilesList);
  default: return nullptr;
  }
}

bool ActiveListHasItems(const IMainWindowContext& pForm)
{
  // A page without a list gives a nil presenter and so no tree, which counts as no items.
  const TListTree* lTree = ListTreeOf(ActiveList(pForm));
  return lTree && lTree->RootNodeCount() > 0;
}

// Whether pRoot's last scan recorded an error on any item.
bool RootHasErrors(const Ref<IHierarchicalRoot>& pRoot)
{
  const Ref<IScanErrorProvider> lErrors = Supports<IScanErrorProvider>(pRoot);
  const Ref<IEnumerable<Ref<IHierarchicalObject>>> lItems = lErrors ? lErrors->GetErrors() : nullptr;
  // An enumerator stands before its first item, so one successful MoveNext proves there is at
  // least one error without walking the rest.
  return lItems && lItems->GetEnumerator()->MoveNext();
}

// The selected items of pList as its delete takes them: roots left out, the rows of files
// as their files.
THierarchicalObjects ItemsToActOn(const Ref<IElementPresenter>& pList)
{
  const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(pList);
  if (!lSelectable)
    return {};
  THierarchicalObjects lItems = lSelectable->GetSelectedObjects();
  // Null entries go together with the roots, so the expansion below gets neither. An item that is
  // no IHierarchicalElement has no folder state to test and stays.
  lItems.removeIf([](const Ref<IHierarchicalObject>& pItem) {
    const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
    return !pItem || (lElement && lElement->GetFolderState().Contains(fsIsRoot));
  });
  THierarchicalObjectsHelper::ExpandFileCollections(lItems);
  return lItems;
}

// The visible presenters, in the order the window registered them.
QList<Ref<IElementPresenter>> VisiblePresenters(const IMainWindowContext& pForm)
{
  QList<Ref<IElementPresenter>> lVisible;
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  if (!lManager)
    return lVisible;
  for (const TPresenterID& lId : lManager->GetPresenterIDs()) {
    Ref<IElementPresenter> lPresenter;
    // A registered id can still lack a presenter, so the result holds only those the manager
    // really delivers; callers may use the entries without a null check.
    if (pForm.IsPresenterVisible(lId) && lManager->TryGetPresenter(lId, lPresenter) && lPresenter)
      lVisible.append(lPresenter);
  }
  return lVisible;
}

// The visible list presenters (with their trees), first registered first.
QList<TListTree*> VisibleListTrees(const IMainWindowContext& pForm)
{
  QList<TListTree*> lTrees;
  for (const Ref<IElementPresenter>& lPresenter : VisiblePresenters(pForm))
    if (Supports<IListPresenter>(lPresenter))
      if (TListTree* lTree = ListTreeOf(lPresenter))
        lTrees.append(lTree);
  return lTrees;
}

bool IsFolder(const Ref<IHierarchicalElement>& pNode)
{
  return pNode && pNode->GetHierarchicalObjectType() == htFolder;
}

void ExpandToLevel(const IMainWindowContext& pForm, const Ref<IHierarchicalElement>& pStart,
                   const TRecursionLevel& pLevel)
{
  // The test of pStart lets callers pass the current node or root folder unchecked; nil simply
  // expands nothing.
  if (const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(pForm); lTree && pStart)
    lTree->ExpandToLevel(pStart, pLevel);
}

// The level actions' rule: a current folder; the actions show only then.
void CurrentFolderUpdate(const IMainWindowContext& pForm, QAction* pAction)
{
  const bool lFolder = IsFolder(pForm.CurrentNode());
  pAction->setEnabled(lFolder);
  pAction->setVisible(lFolder);
}

bool RefreshEnabled(const IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  const Ref<IHierarchicalRoot> lRoot = lNode ? lNode->GetRoot() : nullptr;
  // One matching bit of the mask is enough to forbid the refresh. Without a node or a root there
  // is nothing to refresh, and the result is false as well.
  return lRoot && (lRoot->GetState() & cNoRefreshStates) == 0;
}

// The first selected item of the details list while the list has the focus; nil otherwise.
Ref<IHierarchicalElement> FocusedDetailsSelection(const IMainWindowContext& pForm)
{
  if (!HasFocusWithin(pForm.Window()->findChild<QWidget*>(QStringLiteral("DetailsList"))))
    return nullptr;
  const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(pForm.Presenter(PresenterIDDetailsList));
  if (!lSelectable || lSelectable->GetSelectedCount() == 0)
    return nullptr;
  const THierarchicalObjects lSelected = lSelectable->GetSelectedObjects();
  return lSelected.isEmpty() ? nullptr : Supports<IHierarchicalElement>(lSelected.constFirst());
}

void RefreshBranch(const IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lNode ? lNode->GetRoot() : nullptr);
  if (!lRoot)
    return;
  // A selection in the focused details list wins over the tree's current folder. This path returns
  // before the list is cleared, so the rows stay, and the request still goes to the root of the
  // current node.
  if (const Ref<IHierarchicalElement> lSelected = FocusedDetailsSelection(pForm)) {
    lRoot->RefreshElement(lSelected, true);
    return;
  }
  // A folder waiting for its update keeps its rows until the update comes.
  if (IsFolder(lNode) && !lNode->GetFolderState().Contains(fsUpdatePending))
    ClearDetailsList(pForm);
  // True includes the subfolders; the action without subfolders makes the same call with false.
  lRoot->RefreshElement(lNode, true);
}

void QueryExpandSize()
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  // lSize is both the preset of the dialog and its result. A cancelled query returns before the
  // setter, so the stored threshold stays as it was.
  int64_t lSize = lSettings->FinalExpandSize();
  if (!TInputQuery::QuerySizeValue(ResStr("Set size threshold"),
                                   ResStr("Specify the minimum size for expanding and removing:"), lSize))
    return;
  lSettings->SetFinalExpandSize(lSize);
}

void SelectAll(IMainWindowContext& pForm)
{
  // With the focus in the folder combo, the command selects the typed text. It returns even if the
  // combo has no line edit, so the list's selection never changes while the user is in the combo.
  if (TQivFolderCombo* lCombo = pForm.FolderCombo(); HasFocusWithin(lCombo)) {
    if (QLineEdit* lEdit = lCombo->lineEdit())
      lEdit->selectAll();
    return;
  }
  const QList<TListTree*> lTrees = VisibleListTrees(pForm);
  if (lTrees.isEmpty())
    return;
  // Only the first visible list is selected, whereas clearing and inverting the selection go
  // through all visible lists.
  lTrees.constFirst()->SelectAll();
  // The focus moves to the page only in a visible window.
  if (QWidget* lPage = pForm.Card(pForm.ActiveCard()); lPage && pForm.Window()->isVisible())
    lPage->setFocus();
}

} // namespace

TRecursionLevel ExpandLevelOf(double pDepth)
{
  return TRecursionLevel::Create(Own(vt_DirLevel), pDepth, false, {htFolder, htFileCollection}, nullptr);
}

Ref<IHierarchicalElement> FindDeepestFolder(const Ref<IHierarchicalElement>& pStart)
{
  if (!pStart)
    return nullptr;
  Ref<IHierarchicalElement> lDeepest = pStart;
  int64_t lDeepestLevel = pStart->GetPlainValue(Own(vt_DirLevel));
  // The depth limit is the largest value so that it cuts off nothing; the type set leaves file
  // nodes out of the walk.
  const TRecursionLevel lChildren = TRecursionLevel::Create(Own(vt_DirLevel), cFullDepth, false, {htFolder}, nullptr);
  const auto lChildrenOf = [&lChildren](const Ref<IHierarchicalElement>& pFolder) {
    const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = pFolder->GetEnumeratorFiltered(lChildren);
    // A missing future gives a nil enumerator. The callers then push nothing, and the folder
    // counts as one without children.
    return lFuture ? lFuture->GetValue() : nullptr;
  };
  // Depth first without recursion: one enumerator per level of the walk.
  std::vector<Ref<IHierarchicalElementEnumerator>> lStack;
  if (const Ref<IHierarchicalElementEnumerator> lFirst = lChildrenOf(pStart))
    lStack.push_back(lFirst);
  while (!lStack.empty()) {
    // This is a copy of the reference and not a reference into the vector: the push_back below may
    // move the vector's storage, and lLevel must stay usable.
    const Ref<IHierarchicalElementEnumerator> lLevel = lStack.back();
    if (!lLevel->MoveNext()) {
      // An exhausted level is dropped, and the loop goes on with the parent's enumerator exactly
      // where it stopped. The walk ends when the level of pStart's children is popped.
      lStack.pop_back();
      continue;
    }
    const Ref<IHierarchicalElement> lChild = lLevel->GetCurrent();
    if (!IsFolder(lChild))
      continue;
    // The strict comparison keeps the first of equally deep folders. From a start at level 2 with
    // A (3) holding B (4), then C (3) holding D (4), B is taken at 4 > 3 and D is passed over
    // because 4 > 4 is false.
    if (const int64_t lDepth = lChild->GetPlainValue(Own(vt_DirLevel)); lDepth > lDeepestLevel) {
      lDeepest = lChild;
      lDeepestLevel = lDepth;
    }
    // Pushing the child's enumerator before the next sibling is read makes the walk depth first;
    // with siblings first, another of several equally deep folders could win.
    if (const Ref<IHierarchicalElementEnumerator> lBelow = lChildrenOf(lChild))
      lStack.push_back(lBelow);
  }
  return lDeepest;
}

void CreateTreeActions(IMainWindowContext& pForm)
{
  // The handlers capture this raw pointer and run long after this function has returned, so the
  // form must outlive the actions it is given here.
  IMainWindowContext* const lForm = &pForm;
  // Shared construction for the family. The name and caption are copied into QStrings during the
  // call, so callers may pass pointers to short-lived buffers. A null hint leaves the action's
  // hint untouched. The returned action lets the caller chain a shortcut, data or a start state.
  const auto lAdd = [lForm](const char* pName, const char* pCaption, const char* pHint,
                            std::function<void(TQivCustomAction*)> pExecute,
                            std::function<void(TQivCustomAction*)> pUpdate) {
    TQivCustomAction* lAction = lForm->AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption),
                                                 std::move(pExecute), std::move(pUpdate));
    if (pHint)
      SetActionHint(lAction, ResStr(pHint));
    return lAction;
  };
  const auto lCurrentFolder = [lForm](TQivCustomAction* pSender) { CurrentFolderUpdate(*lForm, pSender); };
  const char* const cLevelHint = "Expand to / collapse all folders in the selected branch to this level.";

  // ---- expansion
  for (int lTag = 1; lTag <= 6; ++lTag) {
    // Both byte arrays live for one pass of the loop only. The handlers therefore must not capture
    // them; they read the level from the action's data instead.
    const QByteArray lName = "ExpandLevel" + QByteArray::number(lTag) + "Action";
    const QByteArray lCaption = "To level &" + QByteArray::number(lTag);
    lAdd(
        lName.constData(), lCaption.constData(), cLevelHint,
        [lForm](TQivCustomAction* pSender) {
          const Ref<IHierarchicalElement> lNode = lForm->CurrentNode();
          if (!lNode)
            return;
          // Levels count from the selected folder, with the folder itself as level 1. On a folder
          // at depth 3, "To level 2" gives 3 + 2 - 1 = 4, its direct subfolders, and "To level 1"
          // gives 3, which collapses the branch to the folder.
          const double lDepth = double(lNode->GetPlainValue(Own(vt_DirLevel))) + pSender->data().toInt() - 1;
          ExpandToLevel(*lForm, lNode, ExpandLevelOf(lDepth));
        },
        lCurrentFolder)
        ->setData(lTag);
  }
  TQivCustomAction* lFull = lAdd(
      "ExpandFullAction", "&Full expand", "Show all folders in the selected branch.",
      [lForm](TQivCustomAction*) { ExpandToLevel(*lForm, lForm->CurrentNode(), ExpandLevelOf(cFullDepth)); },
      lCurrentFolder);
  lFull->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus));
  // A second key for the same action, added beside the main shortcut and not in place of it.
  AddActionShortCut(lFull, QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk));
  lAdd(
      "ExpandFullCollapseAction", "&Reset expand state of scan",
      "Collapses the selected scan so that only the first level is visible.",
      [lForm](TQivCustomAction*) {
        // Starts from the root folder and not from the current node, so the whole scan collapses
        // wherever the selection stands in it.
        if (const Ref<IHierarchicalRoot> lRoot = lForm->CurrentRoot())
          ExpandToLevel(*lForm, lRoot->GetRootFolder(), ExpandLevelOf(0));
      },
      lCurrentFolder);
  lAdd(
      "ExpandOverAction", "Expand f&olders larger than:",
      "Allows you to expand only those folders in the tree which are larger than a certain size. The size value "
      "can be specified using the \"Set size threshold\" menu item below.",
      [lForm](TQivCustomAction*) {
        if (const TGlobalOptions* lSettings = MainSettings())
          ExpandToLevel(*lForm, lForm->CurrentNode(), lSettings->FinalExpandLevel());
      },
      [lForm](TQivCustomAction* pSender) {
        // Enabled for a current node of any kind and never hidden, unlike the level actions, which
        // need a folder.
        pSender->setEnabled(bool(lForm->CurrentNode()));
        // The caption carries the threshold, so it is rebuilt at each update; a value changed
        // through "Set size threshold" shows up without further notice to this action.
        if (const TGlobalOptions* lSettings = MainSettings())
          pSender->setText(ResStr("Expand f&olders larger than:") + QStringLiteral("  ") +
                           lSettings->FinalExpandLevel().ToString());
      });
  lAdd("ExpandSetSizeAction", "Set size &threshold...",
       "Specify the size threshold used by the \"Expand folders\" and \"Remove folders\" menu items.",
       [](TQivCustomAction*) { QueryExpandSize(); }, {});
  // The ribbon's drop-down anchor of the expansion commands.
  lAdd("ExpandAction", "&Expand", cLevelHint, [](TQivCustomAction*) {}, {});
  lAdd(
      "FindDeepestNestingAction", "&Find deepest nesting",
      "Find and select the folder that has the maximum depth in the directory tree.",
      [lForm](TQivCustomAction*) {
        Ref<IHierarchicalElement> lDeepest;
        {
          // The inner block limits the wait cursor to the search: lCursor is released at its end,
          // before the navigation begins. lDeepest is declared outside because it is needed
          // afterwards.
          const Ref<IQivWaitCursor> lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
          lDeepest = FindDeepestFolder(lForm->CurrentNode());
        }
        // Navigating shows the folder (its ancestors are made as needed), selects it and
        // scrolls to it; a folder of a deeper level is not in the tree's view yet.
        if (const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*lForm); lTree && lDeepest)
          lTree->NavigateToPath(lDeepest->GetFullPath());
      },
      lCurrentFolder);
  // The third value becomes the action's data and the argument of ExpandAll: 1 expands the groups
  // and 0 collapses them, so one handler serves both actions.
  for (const auto& [lName, lCaption, lTag] : {std::tuple{"ExpandAllGroupsAction", "Expand all file groups", 1},
                                              std::tuple{"CollapseAllGroupsAction", "Collapse all file groups", 0}}) {
    lAdd(
        lName, lCaption, nullptr,
        [lForm](TQivCustomAction* pSender) {
          // Only the first visible presenter that can expand gets the command, in the order of
          // registration; the return keeps the others as they are.
          for (const Ref<IElementPresenter>& lPresenter : VisiblePresenters(*lForm))
            if (const Ref<IExpandable> lExpandable = Supports<IExpandable>(lPresenter)) {
              lExpandable->ExpandAll(pSender->data().toInt());
              return;
            }
        },
        [lForm](TQivCustomAction* pSender) {
          const TGlobalOptions* lSettings = MainSettings();
          // Needs the grouping by file type to be switched on as well as rows in the active list;
          // without settings the action is disabled.
          pSender->setEnabled(lSettings && lSettings->GroupExtensionsByFileType() && ActiveListHasItems(*lForm));
        })
        ->setData(lTag);
  }
  lAdd(
      "DirectoryTreeSearchAction", "&Find", "Search for a certain folder in the directory tree.",
      [lForm](TQivCustomAction*) {
        if (const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*lForm); lTree && lForm->CurrentNode())
          lTree->ShowFindDialog();
      },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(bool(lForm->CurrentNode())); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

  // ---- refreshes
  const auto lRefreshRule = [lForm](TQivCustomAction* pSender) { pSender->setEnabled(RefreshEnabled(*lForm)); };
  lAdd(
      "UpdateBranchAction", "Refresh &selected folder",
      "Refreshes the currently selected folder and all its subfolders.",
      [lForm](TQivCustomAction*) { RefreshBranch(*lForm); }, lRefreshRule)
      ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
  lAdd(
      "UpdateFolderNonRecusivelyAction", "Refresh selected folder (without subfolders)",
      "Update the information for this folder but not its subfolders.",
      [lForm](TQivCustomAction*) {
        const Ref<IHierarchicalElement> lNode = lForm->CurrentNode();
        // Supports also takes the nil root of a missing node, so one test covers both no selection
        // and a root of another kind.
        if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lNode ? lNode->GetRoot() : nullptr))
          lRoot->RefreshElement(lNode, false);
      },
      lRefreshRule)
      ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F5));
  lAdd(
      "UpdateAllAction", "Refresh &all scans", "Refresh all scans of Korvalin.",
      [lForm](TQivCustomAction*) {
        // The rows are cleared before the refresh starts, and here without the pending-update test
        // that the branch refresh makes.
        ClearDetailsList(*lForm);
        if (const Ref<IRefreshable> lRoots = Supports<IRefreshable>(lForm->Roots()))
          lRoots->Refresh(true);
      },
      [lForm](TQivCustomAction* pSender) {
        // One comparing root blocks the refresh of all. The loop tests lComparing before it
        // advances, so it stops at the first hit. A root that is merely scanning does not disable
        // this action, though it does disable the refreshes of a single folder.
        bool lComparing = false;
        if (const Ref<IScanRoots> lRoots = lForm->Roots())
          for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lList = lRoots->GetEnumerator();
               !lComparing && lList->MoveNext();)
            lComparing = lList->GetCurrent() && (lList->GetCurrent()->GetState() & rsComparing) != 0;
        pSender->setEnabled(!lComparing && lForm->CurrentNode());
      });

  // ---- selections and columns
  lAdd(
      "SelectAllAction", "Select &all", "Select all items in the list.",
      [lForm](TQivCustomAction*) { SelectAll(*lForm); },
      [lForm](TQivCustomAction* pSender) {
        TMainScanStart::UpdateSelectAllShortcut(pSender, HasFocusWithin(lForm->FolderCombo()));
        pSender->setEnabled(ActiveListHasItems(*lForm));
      })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  const auto lListsRule = [lForm](TQivCustomAction* pSender) { pSender->setEnabled(ActiveListHasItems(*lForm)); };
  lAdd(
      "SelectNoneAction", "Select &none", "Unselect the list items.",
      [lForm](TQivCustomAction*) {
        // Goes through every visible list, so a selection in a list beside the active one is
        // cleared too. The enabled state depends on the active list alone.
        for (TListTree* lTree : VisibleListTrees(*lForm))
          lTree->ClearSelection();
      },
      lListsRule);
  lAdd(
      "InvertSelectionAction", "&Invert selection", "Invert the selection.",
      [lForm](TQivCustomAction*) {
        for (TListTree* lTree : VisibleListTrees(*lForm))
          lTree->InvertSelection();
      },
      lListsRule);
  // Two action names for the same command, both opening the column choice of the details list
  // whichever page is active.
  for (const auto& [lName, lCaption] : {std::pair{"SelectAdditionalColumnsAction", "&More Columns..."},
                                        std::pair{"ShowColumnSelectionDialogAction", "&Configure columns"}}) {
    lAdd(lName, lCaption, nullptr,
         [lForm](TQivCustomAction*) {
           if (auto* lList = lForm->Window()->findChild<TListPresenterView*>(QStringLiteral("DetailsList")))
             lList->ChooseColumns();
         },
         {})
        ->setProperty("ImageName", QStringLiteral("ConfigureColumn"));
  }

  // The form makes the closing action; its hint is the family's.
  if (QAction* lExit = pForm.Action(QStringLiteral("ExitAction")))
    SetActionHint(lExit, ResStr("Close Korvalin."));

  // ---- windows this system does not have: disabled, with the reason as hint
  const auto lUnavailable = [](const QString& pHint) {
    // The hint is captured by value because the returned handler outlives the call that made it.
    // The handler disables the action at each update, so an enabling elsewhere does not last.
    return [pHint](TQivCustomAction* pSender) {
      pSender->setEnabled(false);
      SetActionHint(pSender, pHint);
    };
  };
  // ---- the scan's error list and the file operations of the lists
  lAdd(
      "ShowAllErrorsAction", "Show &all errors", "Show the items the last scan could not read, with their errors.",
      [lForm](TQivCustomAction*) {
        // The errors come from the current root only, and a root that provides none leaves the
        // command without effect.
        if (const Ref<IScanErrorProvider> lErrors = Supports<IScanErrorProvider>(lForm->CurrentRoot()))
          TDSMDialog::ShowErrors(lErrors);
      },
      [lForm](TQivCustomAction* pSender) { pSender->setEnabled(RootHasErrors(lForm->CurrentRoot())); })
      ->setEnabled(false);
  lAdd(
      "MoveDialogAction", "Mo&ve / Copy", "Move, copy, zip or delete the selected items of the list.",
      [lForm](TQivCustomAction*) {
        // The list can be empty although the action is enabled: the update rule counts selected
        // rows, while ItemsToActOn drops roots. With just a root selected the count is 1, and the
        // handler returns here without a dialog.
        const THierarchicalObjects lItems = ItemsToActOn(ActiveList(*lForm));
        if (lItems.isEmpty())
          return;
        TGlobalOptions* lSettings = MainSettings();
        TFileOperationOptions lOptions =
            lSettings ? lSettings->LastUsedFileOperationOptions() : TFileOperationOptions::Create();
        // The dialog always opens with a real operation: stored options that name none start as a
        // move.
        if (lOptions.OperationType == NoOperation)
          lOptions.OperationType = MoveOperation;
        // The options are remembered for next time unless the dialog was cancelled; without
        // settings the dialog still works, but nothing is stored.
        if (TMoveToDialog::ShowFileOperationDialog(lItems, lOptions, ms_Selected, {}, lForm->Window()) !=
                TMoveDialogResult::Cancel &&
            lSettings)
          lSettings->SetLastUsedFileOperationOptions(lOptions);
      },
      [lForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = MainSettings();
        // Read-only mode hides the action altogether, while a missing selection only disables it.
        // Without settings it stays visible.
        pSender->setVisible(!lSettings || !lSettings->ReadOnlyMode());
        const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(ActiveList(*lForm));
        pSender->setEnabled(lSelectable && lSelectable->GetSelectedCount() > 0);
      })
      ->setEnabled(false);
  // The bulk renamer takes the selection of the list shown, as "Mo&ve / Copy" does.
  lAdd(
      "RenameSelectedItemsAction", "&Bulk Rename",
      "Shows a dialog that allows to rename multiple files at the same time. Check all files in your result lists "
      "that should be included in the rename operation",
      [lForm](TQivCustomAction*) {
        // Passes the selection as it is, without the filtering and expansion that ItemsToActOn
        // does for the move dialog.
        if (const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(ActiveList(*lForm)))
          ShowBulkRenamer(lSelectable->GetSelectedObjects());
      },
      [lForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = MainSettings();
        pSender->setVisible(!lSettings || !lSettings->ReadOnlyMode());
        const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(ActiveList(*lForm));
        // Needs both a renamer on this system and a selection; the hint below replaces the normal
        // one only if the renamer is missing.
        pSender->setEnabled(HasBulkRenamer() && lSelectable && lSelectable->GetSelectedCount() > 0);
        if (!HasBulkRenamer())
          SetActionHint(pSender, ResStr("The bulk renamer is not available on this system yet."));
      })
      ->setEnabled(false);
  // Has no execute handler at all; its update handler keeps it disabled and gives the reason as
  // the hint.
  lAdd("SoftwareAppletAction", "&Remove obsolete software", nullptr, {},
       lUnavailable(ResStr("Software is removed with the package manager of this system.")))
      ->setEnabled(false);
}
