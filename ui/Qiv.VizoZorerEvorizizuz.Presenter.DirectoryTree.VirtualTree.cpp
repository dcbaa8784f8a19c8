/*
 * Connects the directory tree presenter to a model and a tree control. The presenter fills the
 * model with elements, and the model calls back for a row's text and for the children of an
 * expanded row; renames and command keys come back from the control through handlers.
 * AfterConstruction installs these links and Dispose removes them, since the callbacks hold a bare
 * pointer to the presenter. Without a control, scrolling and renaming do nothing.
 */
#include "ui/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"

#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "ui/Qiv.UI.DirectoryTree.Control.h"
#include "ui/Qiv.UI.DirectoryTree.Model.h"
#include "ui/Qiv.UI.NameEditor.h"

#include <cmath>

TDirectoryTreePresenterVirtualTree::TDirectoryTreePresenterVirtualTree(
    TDirectoryTreeControl* pTree, const Ref<IScanRoots>& pScanRoots,
    const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager, const TPresenterID& pPresenterID)
    : TDirectoryTreePresenter(pScanRoots, pPresenterManager, pPresenterID)
    , fTree(pTree)
    , fModel(Make<TDirectoryTreeModel>())
{
  SetTreeView(fModel);
}

void TDirectoryTreePresenterVirtualTree::AfterConstruction()
{
  TDirectoryTreePresenter::AfterConstruction();
  // The model lives as long as the presenter holds it; its handlers end with Dispose.
  fModel->SetFetchHandler(
      [this](const Ref<IHierarchicalElement>& pElement) { SetStateInView(pElement, vsExpanded, true); });
  fModel->SetTextHandler([this](const Ref<IHierarchicalElement>& pElement) { return NodeText(pElement); });
  if (!fTree)
    return;
  fModel->AttachView(fTree);
  TDirectoryTreeModel* const lModel = fModel.get();
  fNameEditor = new TNameEditDelegate(
      [lModel](const QModelIndex& pIndex) -> Ref<IHierarchicalObject> {
        const Ref<IHierarchicalElement> lElement = lModel->ElementOf(pIndex);
        // A scan root is never renamed in place; neither is anything in a restricted run.
        if (!lElement || lElement->GetFolderState().Contains(fsIsRoot) || TModelSettings::Current()->RestrictedMode)
          return nullptr;
        return Ref<IHierarchicalObject>(lElement);
      },
      fTree);
  // A finished rename goes through HandleElement as a change of the element; an object that is no
  // hierarchical element is ignored.
  fNameEditor->SetRenamed([this](const Ref<IHierarchicalObject>& pObject) {
    if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject))
      HandleElement(lElement, tvoChanged);
  });
  fTree->setItemDelegateForColumn(0, fNameEditor);
  fTree->SetCommandHandler([this](const TShellCommand& pCommand) { return InvokeCommandOnSelected(pCommand); });
  if (const Ref<IScanRoots> lRoots = GetRoots())
    if (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lRoots->GetEnumerator())
      while (lWalk->MoveNext())
        if (const Ref<IHierarchicalRoot> lRoot = lWalk->GetCurrent())
          if (const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder()) {
            // The folder needs its row before its state can be set.
            AddToView(lTop);
            SetStateInView(lTop, vsExpanded, true);
          }
}

void TDirectoryTreePresenterVirtualTree::Dispose()
{
  // The handlers capture this, so they are cleared before the base class is disposed. fTree is
  // empty when the control was destroyed first, and its part is then skipped.
  if (fModel) {
    fModel->SetFetchHandler(nullptr);
    fModel->SetTextHandler(nullptr);
  }
  if (fTree) {
    fTree->SetCommandHandler(nullptr);
    // Only the column's link is undone; the delegate itself stays with the control, its parent.
    if (fNameEditor)
      fTree->setItemDelegateForColumn(0, nullptr);
    if (fModel)
      fModel->AttachView(nullptr);
  }
  fNameEditor = nullptr;
  fTree = nullptr;
  TDirectoryTreePresenter::Dispose();
}

QString TDirectoryTreePresenterVirtualTree::NodeText(const Ref<IHierarchicalElement>& pElement)
{
  const QString lTitle = pElement->GetFormattedString(Own(vt_Title));
  const QString lValue = FormatDisplayedValue(pElement);
  // Padding is done in whole blanks, so the right edge is only exact to about half a blank. With a
  // split position of 100, a value 60 wide and blanks of 4, 40 / 4 gives 10 blanks; a value wider
  // than the split position gets none.
  const int lPad = GetSplitPosition(pElement, fModel.get()) - fModel->TextWidth(lValue);
  const int lBlanks = SpaceWidth() > 0 ? int(std::lround(double(lPad) / SpaceWidth())) : 0;
  return QString(std::max(0, lBlanks), QLatin1Char(' ')) + lValue + QStringLiteral("  ") + lTitle;
}

bool TDirectoryTreePresenterVirtualTree::NodeLess(const Ref<IHierarchicalElement>& pLeft,
                                                  const Ref<IHierarchicalElement>& pRight)
{
  // The roots keep the order they were added in.
  if (!pLeft->GetParent() || !pRight->GetParent())
    return false;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (lSettings->SortBy == Own(vt_Name))
    return THierarchicalComparer::Compare(pLeft, pRight, lSettings->SortBy) < 0;
  bool lChange = false;
  // Greater-than puts the largest value first: 300 before 20. Equal values return false both ways.
  // lChange only fills the out parameter and is not used.
  return GetDisplayedValue(pLeft, lChange) > GetDisplayedValue(pRight, lChange);
}

void TDirectoryTreePresenterVirtualTree::ScrollToElement(const Ref<IHierarchicalElement>& pElement)
{
  if (!fTree)
    return;
  const QModelIndex lIndex = fModel->IndexOf(pElement);
  if (lIndex.isValid())
    fTree->scrollTo(lIndex);
}

void TDirectoryTreePresenterVirtualTree::RenameSelected()
{
  if (!fTree)
    return;
  const QList<Ref<IHierarchicalElement>> lSelected = fModel->SelectedElements();
  if (lSelected.isEmpty())
    return;
  // With several elements selected, only the first is edited.
  const QModelIndex lIndex = fModel->IndexOf(lSelected.constFirst());
  fTree->setCurrentIndex(lIndex);
  fTree->edit(lIndex);
}

void TDirectoryTreePresenterVirtualTree::SortDirectoryTree(const Ref<IHierarchicalElement>& pBelowLevel,
                                                           bool pRecursive)
{
  if (IsCancellationRequested() || fModel->rowCount() == 0)
    return;
  // Moving rows would disturb an open name editor, so the sort is skipped, and not made up for
  // here.
  if (fTree && fTree->IsEditing())
    return;
  // Without a usable level the sort covers the tree recursively; a folder that is being removed
  // does not count as one.
  if (!pBelowLevel || pBelowLevel->GetFolderState().Contains(fsRemoving)) {
    fModel->SortChildren(nullptr, &NodeLess, true);
    return;
  }
  if (!fModel->HasNode(pBelowLevel))
    return;
  fModel->SortChildren(pRecursive ? nullptr : pBelowLevel, &NodeLess, pRecursive);
}
