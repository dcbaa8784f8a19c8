/*
 * Builds conditions and captions from a result row, and runs conditions over a result list to
 * remove rows or to change their check marks. The work is done on rows without children, so the
 * group rows of a duplicates list are not treated as files. Where an operation finds a
 * TDuplicateSearchPresenter it goes through that presenter, which keeps groups and their files in
 * step; a plain list is changed through its view and result list. A null condition stands for
 * "nothing to do" in the methods that apply one, and they then return 0. Changes to the tree are
 * bracketed by BeginUpdate and EndUpdate.
 */
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "windows/search/Search.Presenter.Duplicates.h"

#include <QSet>
#include <algorithm>

namespace {

Ref<IExpression> TextCondition(const QString& pValue, TStringOperator pOperator, TViewType pColumn)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      pValue, pOperator, TViewTypeHelper::ToMetaData(pColumn), false, false, false));
}

// pText as a menu shows it as it is (with pForMenu: its ampersands doubled).
QString MenuText(QString pText, bool pForMenu)
{
  // Menus take a single ampersand as the mark of a shortcut key, so "R&D" has to be passed as
  // "R&&D" to show as it is.
  return pForMenu ? pText.replace(u'&', QStringLiteral("&&")) : pText;
}

QString ColumnText(const Ref<IHierarchicalObject>& pItem, TViewType pColumn)
{
  return pItem->GetFormattedString(TViewTypeHelper::ToMetaData(pColumn));
}

bool IsChecked(PVirtualNode pNode)
{
  // A box that is checked and held down by the mouse still counts as checked; every other state,
  // mixed included, counts as not checked.
  return pNode->CheckState == csCheckedNormal || pNode->CheckState == csCheckedPressed;
}

// The rows without rows below them, in list order.
QList<PVirtualNode> LeafNodes(TListTree& pTree)
{
  // Returns a separate list of node pointers, so callers can change marks while going through it.
  // It must not be kept across a removal of rows. Rows without Data are left out, which lets
  // callers use Data without a test.
  QList<PVirtualNode> lNodes;
  for (PVirtualNode lNode = pTree.GetFirst(); lNode; lNode = pTree.GetNext(lNode))
    if (!TListTree::HasChildren(lNode) && lNode->Data)
      lNodes.append(lNode);
  return lNodes;
}

bool Matches(const Ref<IExpression>& pExpression, PVirtualNode pNode)
{
  // An expression that gives no result object is taken as not matching, so the row is left alone.
  const Ref<IMatchResult> lResult = pExpression->Matches(pNode->Data.get());
  return lResult && lResult->Value() == TMatchResultValue::Match;
}

// The check mark of pNode to pChecked; a file of the duplicates list through its presenter,
// so that its group row follows.
// A locked row keeps its mark.
void SetChecked(TFileSearchPresenter& pList, PVirtualNode pNode, bool pChecked)
{
  if (IsDisabledCheckState(pNode->CheckState))
    return;
  if (auto* lDuplicates = dynamic_cast<TDuplicateSearchPresenter*>(&pList))
    lDuplicates->SetFileChecked(pNode, pChecked);
  else
    pList.GetView()->SetCheckState(pNode, pChecked ? csCheckedNormal : csUncheckedNormal);
}

} // namespace

TMarkState TSearchResultCommands::ContextMarkState(bool pPopupShowing, int pSelectedCount)
{
  // A popup over a single selected row still works on the whole list: a count of 1 gives ms_All, a
  // count of 2 gives ms_Selected. Without a popup the selection is ignored.
  return pPopupShowing && pSelectedCount > 1 ? ms_Selected : ms_All;
}

Ref<IExpression> TSearchResultCommands::CreateMatchAllExpression()
{
  return TextCondition(QStringLiteral("*"), TStringOperator::Matches, vt_Name);
}

Ref<IExpression> TSearchResultCommands::MatchAllForRemoval()
{
  return TextCondition(QStringLiteral("*"), TStringOperator::Contains, vt_Name);
}

Ref<IExpression> TSearchResultCommands::OneItemCondition(const Ref<IHierarchicalObject>& pItem)
{
  // A null item gives a null condition, which ItemsCondition skips.
  return pItem ? TextCondition(ColumnText(pItem, vt_DisplayPath), TStringOperator::Equals, vt_DisplayPath) : nullptr;
}

Ref<IExpression> TSearchResultCommands::FileTypeCondition(const Ref<IHierarchicalObject>& pItem)
{
  return pItem ? TextCondition(ColumnText(pItem, vt_Extension), TStringOperator::EndsWith, vt_Name) : nullptr;
}

QString TSearchResultCommands::BranchFolder(const Ref<IHierarchicalObject>& pItem)
{
  if (!pItem)
    return {};
  QString lFolder = ColumnText(pItem, vt_DisplayPathWithoutName);
  QString lDelimiter = ColumnText(pItem, vt_PathDelimiter);
  // The delimiter comes from the item, as targets may differ in it; the slash is the fallback for
  // an item that names none.
  if (lDelimiter.isEmpty())
    lDelimiter = QStringLiteral("/");
  // The closing delimiter keeps BranchCondition's prefix test inside the folder: "/home/docs"
  // becomes "/home/docs/", which does not match "/home/docs2/a.txt".
  if (!lFolder.endsWith(lDelimiter))
    lFolder += lDelimiter;
  return lFolder;
}

Ref<IExpression> TSearchResultCommands::BranchCondition(const Ref<IHierarchicalObject>& pItem)
{
  return pItem ? TextCondition(BranchFolder(pItem), TStringOperator::StartsWith, vt_DisplayPath) : nullptr;
}

Ref<IHierarchicalObject> TSearchResultCommands::FocusedItem(TFileSearchPresenter& pList)
{
  const PVirtualNode lNode = pList.GetView()->FocusedNode();
  return lNode ? Supports<IHierarchicalObject>(lNode->Data) : nullptr;
}

Ref<IHierarchicalObject> TSearchResultCommands::FocusedFolderItem(TFileSearchPresenter& pList)
{
  const Ref<IHierarchicalObject> lFocused = FocusedItem(pList);
  // For a focused group row the first non-null file stands in for the group, as a group has no
  // single folder of its own. A group without files falls back to the focused object itself.
  if (const Ref<IFileGroup> lGroup = Supports<IFileGroup>(lFocused))
    if (const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lFiles = lGroup->GetChildList())
      for (const Ref<IHierarchicalObject>& lFile : lFiles->ToArray())
        if (lFile)
          return lFile;
  return lFocused;
}

QString TSearchResultCommands::ThisFolderCaption(const Ref<IHierarchicalObject>& pItem, bool pForMenu)
{
  if (!pItem)
    return QStringLiteral("--- ") + ResStr("No file or folder selected") + QStringLiteral(" ---");
  return MenuText(BranchFolder(pItem), pForMenu);
}

QString TSearchResultCommands::BranchCaption(const Ref<IHierarchicalObject>& pItem, bool pForMenu)
{
  // The ampersand in the pattern marks the shortcut key, so those in the folder have to be doubled
  // for a menu before they are put in. Without an item the quotes stay empty.
  return ResStr("Files and folders &in \"{0}\"")
      .replace(QStringLiteral("{0}"), pItem ? MenuText(BranchFolder(pItem), pForMenu) : QString());
}

QString TSearchResultCommands::ThisTypeCaption(const Ref<IHierarchicalObject>& pItem, bool pForMenu)
{
  // No item is treated like a folder. ThisTypeCondition makes the same test, and the two must stay
  // alike, or the caption would promise something other than what the condition selects.
  if (!pItem || pItem->IsFolder())
    return ResStr("All folders");
  return ResStr("Files of &type \"{0}\"")
      .replace(QStringLiteral("{0}"), MenuText(ColumnText(pItem, vt_Extension), pForMenu));
}

Ref<IExpression> TSearchResultCommands::ThisTypeCondition(const Ref<IHierarchicalObject>& pItem)
{
  if (!pItem || pItem->IsFolder())
    return Make<TFilesAndFoldersExpression>(ffFoldersOnly);
  return FileTypeCondition(pItem);
}

Ref<IExpression> TSearchResultCommands::ItemsCondition(TFileSearchPresenter& pList, TMarkState pMarkState)
{
  // Stays null until the first row qualifies, so a null result tells the caller that no row had
  // the mark state.
  Ref<IExpression> lCondition;
  for (PVirtualNode lNode : LeafNodes(*pList.GetView()))
    if (pList.HasMarkState(lNode->Data, pMarkState))
      if (const Ref<IExpression> lOne = OneItemCondition(Supports<IHierarchicalObject>(lNode->Data))) {
        if (!lCondition)
          lCondition = Make<TExpressionOr>();
        // The result of OrWith has to be assigned back, as it may be another object than the one
        // it was called on.
        lCondition = lCondition->OrWith(lOne);
      }
  return lCondition;
}

int TSearchResultCommands::ExcludeFromSearchResults(TFileSearchPresenter& pList, const Ref<IExpression>& pExpression,
                                                    TMarkState pMarkState)
{
  if (!pExpression)
    return 0;
  // The objects are gathered before any removal, because removing rows during the walk could leave
  // the node pointers from LeafNodes dangling.
  THierarchicalObjects lGoing;
  for (PVirtualNode lNode : LeafNodes(*pList.GetView()))
    if (pList.HasMarkState(lNode->Data, pMarkState) && Matches(pExpression, lNode))
      if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lNode->Data))
        lGoing.append(lObject);
  return RemoveFromSearchResults(pList, lGoing);
}

int TSearchResultCommands::RemoveFromSearchResults(TFileSearchPresenter& pList, const THierarchicalObjects& pGoing)
{
  auto* lDuplicates = dynamic_cast<TDuplicateSearchPresenter*>(&pList);
  // May be null; a plain list then loses the row in its view only.
  const Ref<ISimpleList<Ref<IHierarchicalObject>>> lResults = pList.GetResultList();
  TListTree* lTree = pList.GetView();
  lTree->BeginUpdate();
  for (const Ref<IHierarchicalObject>& lObject : pGoing)
    if (lDuplicates)
      lDuplicates->RemoveFromView(lObject); // a group left with one file goes as well
    else {
      pList.ItemRemoved(Ref<IMetaDataFormatter>(lObject));
      if (lResults)
        lResults->Remove(lObject);
    }
  lTree->EndUpdate();
  // Counts the objects handed in, not the rows that vanished: a group row or last remaining file
  // that goes along with a removed duplicate is not included.
  return static_cast<int>(pGoing.size());
}

Ref<IQivProgressControl> TSearchResultCommands::UpdatingResultListsProgress(qint64 pMax)
{
  const QString lCaption = ResStr("Updating result lists");
  TProgressDialogStrings lStrings;
  lStrings.Caption = lCaption;
  // Modal, its time estimated, not to be minimised; shown at once.
  const Ref<IQivProgressControl> lProgress = CreateProgressControl(
      PROGDLG_MODAL | PROGDLG_AUTOTIME | PROGDLG_NOMINIMIZE | pdoShowImmediately, lStrings, nullptr);
  lProgress->SetCaption(lCaption);
  // The range is narrowed before the cast: 3000000000 becomes 2147483647 and a negative count
  // becomes 0, where a bare cast could turn a large count negative.
  lProgress->SetMax(int32_t(std::clamp<qint64>(pMax, 0, INT32_MAX)));
  lProgress->Show();
  return lProgress;
}

int TSearchResultCommands::CheckMatching(TFileSearchPresenter& pList, const Ref<IExpression>& pExpression,
                                         TMarkState pMarkState, bool pCheck)
{
  if (!pExpression)
    return 0;
  int lChanged = 0;
  TListTree* lTree = pList.GetView();
  lTree->BeginUpdate();
  // Rows already in the wanted state are skipped and not counted: with 5 matching rows of which 2
  // are checked, checking returns 3. The state is read when the loop reaches the row, so it
  // includes what earlier SetChecked calls did to other files of a group. The expression comes
  // last, after the cheaper tests.
  for (PVirtualNode lNode : LeafNodes(*lTree))
    if (IsChecked(lNode) != pCheck && !IsDisabledCheckState(lNode->CheckState) &&
        pList.HasMarkState(lNode->Data, pMarkState) && Matches(pExpression, lNode)) {
      SetChecked(pList, lNode, pCheck);
      ++lChanged;
    }
  lTree->EndUpdate();
  return lChanged;
}

QString TSearchResultCommands::CheckFilterTitle(bool pCheck)
{
  return pCheck ? ResStr("Check the following elements:") : ResStr("Uncheck the following elements:");
}

int TSearchResultCommands::ApplyCheckFilter(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings,
                                            const Ref<IExpression>& pExpression, TMarkState pMarkState, bool pCheck)
{
  // Leaves before the settings are touched, so a null expression does not replace the remembered
  // one.
  if (!pExpression)
    return 0;
  // Remembered before it is applied, and therefore also when no row matches.
  if (pSettings)
    pSettings->SetCheckAllMatchingExpression(pExpression);
  return CheckMatching(pList, pExpression, pMarkState, pCheck);
}

QString TSearchResultCommands::CheckFilterSummary(bool pCheck, int pCount)
{
  return (pCheck ? ResStr("{0} elements have been checked") : ResStr("{0} elements have been unchecked"))
      .replace(QStringLiteral("{0}"), QString::number(pCount));
}

int TSearchResultCommands::InvertCheckstates(TFileSearchPresenter& pList)
{
  TListTree* lTree = pList.GetView();
  QList<PVirtualNode> lNodes = LeafNodes(*lTree);
  // Filtered before the states are read, as lNodes and lWasChecked are matched by index below and
  // must keep the same length and order.
  lNodes.removeIf([](PVirtualNode p) { return IsDisabledCheckState(p->CheckState); }); // locked rows stay
  // Read first: a check of a duplicate may change another file of its group.
  QList<bool> lWasChecked;
  for (PVirtualNode lNode : lNodes)
    lWasChecked.append(IsChecked(lNode));
  lTree->BeginUpdate();
  for (int i = 0; i < lNodes.size(); ++i)
    SetChecked(pList, lNodes.at(i), !lWasChecked.at(i));
  lTree->EndUpdate();
  // The number of rows without a lock, each of which was given the opposite of its earlier mark.
  return static_cast<int>(lNodes.size());
}

void TSearchResultCommands::CheckAllButSelected(TDuplicateSearchPresenter& pList)
{
  TListTree* lTree = pList.GetView();
  lTree->BeginUpdate();
  for (PVirtualNode lGroup : pList.GroupNodes()) {
    const QList<PVirtualNode> lFiles = TDuplicateSearchPresenter::FileNodes(lGroup);
    // A group without a selected file keeps its marks; otherwise all of its files would be checked
    // and none left over.
    if (std::none_of(lFiles.cbegin(), lFiles.cend(), [](PVirtualNode p) { return p->Selected; }))
      continue;
    // In a group of three with one file selected, that file is unchecked and the other two are
    // checked. The marks go straight to the tree, since SetFileChecked may change other files of
    // the group; it is called once at the end, with the mark just chosen for the first file.
    for (PVirtualNode lFile : lFiles)
      if (!IsDisabledCheckState(lFile->CheckState))
        lTree->SetCheckState(lFile, lFile->Selected ? csUncheckedNormal : csCheckedNormal);
    // The group row from its files.
    if (!lFiles.isEmpty())
      pList.SetFileChecked(lFiles.first(), !lFiles.first()->Selected);
  }
  lTree->EndUpdate();
}

bool TSearchResultCommands::HasRows(TFileSearchPresenter& pList)
{
  // Counts top-level rows, so a duplicate group is one row here however many files it holds.
  return pList.GetView()->RootNodeCount() > 0;
}

bool TSearchResultCommands::HasSelection(TFileSearchPresenter& pList)
{
  return pList.GetView()->SelectedCount() > 0;
}

bool TSearchResultCommands::SelectionStartsWithNoFolder(TFileSearchPresenter& pList)
{
  // Looks at the first selected row alone; folders further down the selection do not change the
  // answer. An empty selection gives false.
  const PVirtualNode lFirst = pList.GetView()->GetFirstSelected();
  if (!lFirst)
    return false;
  const Ref<IHierarchicalObject> lItem = Supports<IHierarchicalObject>(lFirst->Data);
  return lItem && lItem->GetHierarchicalObjectType() != htFolder;
}

bool TSearchResultCommands::HasChecked(TFileSearchPresenter& pList)
{
  // Asked whenever the rows change: stops at the first checked row and keeps no list.
  const TListTree& lTree = *pList.GetView();
  // Rows with children are passed over as in LeafNodes, so the mark of a group row does not count
  // by itself.
  for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode))
    if (!TListTree::HasChildren(lNode) && IsChecked(lNode))
      return true;
  return false;
}
