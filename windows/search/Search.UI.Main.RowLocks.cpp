/*
 * Locks and unlocks result rows, takes rows out by a filter and empties the trash. The lock
 * commands run through LockMatching, which stores the filter in the search settings, into
 * LockAllMatching, which walks the tree and changes the marks; a lock lives in the row's check
 * state alone. Removal goes from query text through the parser to ApplyRemoveFilter, which stores
 * its filter in the same settings slot and leaves the removal itself to TSearchResultCommands. The
 * trash is emptied on a worker, and its result reaches the caller through a completion.
 */
#include "windows/search/Search.UI.Main.RowLocks.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/threading/Qiv.Threading.h"
#include "expressions/Qiv.Expressions.h"
#include "platform/Platform.Errors.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "windows/search/Search.Presenter.Duplicates.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <memory>

bool TSearchRowLocks::IsLocked(PVirtualNode pNode)
{
  return pNode && pNode->CheckState == csUncheckedDisabled;
}

int TSearchRowLocks::LockAllMatching(TFileSearchPresenter& pList, const Ref<IExpression>& pFilter,
                                     TMarkState pMarkState, bool pLock)
{
  if (!pFilter)
    return 0;
  auto* lDuplicates = dynamic_cast<TDuplicateSearchPresenter*>(&pList);
  TListTree* lTree = pList.GetView();
  // The rows first: a lock changes what the mark states select.
  QList<PVirtualNode> lRows;
  for (PVirtualNode lNode = lTree->GetFirst(); lNode; lNode = lTree->GetNext(lNode)) {
    // Rows already in the wanted state are passed over, so the answer counts real changes: of five
    // matching rows with two locked, locking answers 3. Unlocking for the same reason reaches only
    // locked rows and leaves the check marks of the others alone.
    if (TListTree::HasChildren(lNode) || !lNode->Data || IsLocked(lNode) == pLock)
      continue;
    if (!pList.HasMarkState(lNode->Data, pMarkState))
      continue;
    const Ref<IMatchResult> lMatch = pFilter->Matches(lNode->Data.get());
    if (lMatch && lMatch->Value() == TMatchResultValue::Match)
      lRows.append(lNode);
  }
  lTree->BeginUpdate();
  // In a duplicates list the change goes through the presenter, because the group row has to
  // follow its files; a plain list takes the check state directly. Unlocking gives an unchecked
  // row, as the mark from before the lock is kept nowhere.
  for (PVirtualNode lNode : std::as_const(lRows))
    if (lDuplicates)
      lDuplicates->SetFileLocked(lNode, pLock);
    else
      lTree->SetCheckState(lNode, pLock ? csUncheckedDisabled : csUncheckedNormal);
  lTree->EndUpdate();
  return static_cast<int>(lRows.size());
}

int TSearchRowLocks::LockMatching(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings,
                                  const Ref<IExpression>& pFilter, TMarkState pMarkState, bool pLock)
{
  if (!pFilter)
    return 0;
  // Stored before the walk, so the filter is remembered even when it matches no row; a nil filter
  // has returned above and leaves the remembered one as it was.
  if (pSettings)
    pSettings->SetLockAllMatchingExpression(pFilter);
  return LockAllMatching(pList, pFilter, pMarkState, pLock);
}

int TSearchRowLocks::LockSelected(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings, bool pLock)
{
  return LockMatching(pList, pSettings, TSearchResultCommands::MatchAllForRemoval(), ms_Selected, pLock);
}

int TSearchRowLocks::UnlockAll(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings)
{
  return LockMatching(pList, pSettings, TSearchResultCommands::MatchAllForRemoval(), ms_All, false);
}

QString TSearchRowLocks::LockFilterTitle()
{
  return ResStr("Lock the following files:");
}

QString TSearchRowLocks::LockFilterSummary(int pCount)
{
  return ResStr("{0} elements have been locked").replace(QStringLiteral("{0}"), QString::number(pCount));
}

QString TSearchRowLocks::RemoveFilterTitle()
{
  return ResStr("Remove the following files:");
}

int TSearchRowLocks::ApplyRemoveFilter(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings,
                                       const Ref<IExpression>& pFilter, TMarkState pMarkState)
{
  if (!pFilter)
    return 0;
  if (pSettings)
    pSettings->SetLockAllMatchingExpression(pFilter);
  return TSearchResultCommands::ExcludeFromSearchResults(pList, pFilter, pMarkState);
}

int TSearchRowLocks::RemoveByWrittenFilter(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings,
                                           const QString& pFilterText, TMarkState pMarkState, QString& pError)
{
  pError.clear();
  // Blank text answers 0 before the parser sees it, which keeps -1 for text that fails to parse.
  // In both cases the remembered filter stays unchanged.
  if (pFilterText.trimmed().isEmpty())
    return 0;
  const Ref<IExpression> lFilter = TSearchFormCore::ParseBasicSearchText(pFilterText, pError);
  if (!lFilter)
    return -1;
  return ApplyRemoveFilter(pList, pSettings, lFilter, pMarkState);
}

QString TSearchRowLocks::RemoveFilterSummary(int pCount)
{
  return ResStr("{0} elements have been removed").replace(QStringLiteral("{0}"), QString::number(pCount));
}

Ref<IExpression> TSearchRowLocks::InsideFolderCondition(const QString& pFolder)
{
  // "/data" becomes "/data/", which matches "/data/a.txt" but neither "/data2/a.txt" nor a row
  // whose path is "/data" itself. The root "/" already ends with the delimiter and is kept.
  QString lFolder = pFolder;
  if (!lFolder.endsWith(u'/'))
    lFolder += u'/';
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      lFolder, TStringOperator::StartsWith, TViewTypeHelper::ToMetaData(vt_DisplayPath), false, false, false));
}

QStringList TSearchRowLocks::FolderListEntries(const QStringList& pCheckedPaths)
{
  QStringList lEntries;
  // The first occurrence decides the position: "/a", "", "/b", "/a" gives "/a", "/b". The
  // comparison is exact, so "/a" and "/a/" remain two entries.
  for (const QString& lPath : pCheckedPaths)
    if (!lPath.isEmpty() && !lEntries.contains(lPath))
      lEntries.append(lPath);
  return lEntries;
}

QString TSearchRowLocks::EmptyTrashQuestion()
{
  return ResStr("Empty the trash?");
}

QString TSearchRowLocks::EmptyTrashDetails()
{
  return ResStr("Everything in your trash folders, in your home folder and on every mounted volume, is removed for "
                "good. This cannot be undone.");
}

void TSearchRowLocks::EmptyTrashAsync(std::function<QList<TMountEntry>()> pMounts,
                                      std::function<void(const TEmptyTrashResult&)> pDone)
{
  // The result travels from the worker to the completion through a shared holder.
  auto lResult = std::make_shared<TEmptyTrashResult>();
  // pMounts is called on the worker, after this method may have returned, so whatever it captures
  // must live that long and be usable off the main thread. Without it EmptyTrash runs with its own
  // default.
  TAsyncProcedure::CreateAndQueue(
      [lResult, pMounts = std::move(pMounts)] { *lResult = pMounts ? EmptyTrash(pMounts()) : EmptyTrash(); }, nullptr,
      [lResult, pDone = std::move(pDone)] {
        if (pDone)
          pDone(*lResult);
      });
}

QString TSearchRowLocks::EmptyTrashErrorText(const TEmptyTrashResult& pResult)
{
  if (pResult.Error == 0)
    return {};
  // The error is an errno value, while SysErrorMessage is given a Windows code, hence the
  // conversion. The failed path and the message share the second line.
  return ResStr("The trash could not be emptied.") + u'\n' + pResult.FailedPath + QStringLiteral(": ") +
         SysErrorMessage(WindowsErrorFromErrno(pResult.Error));
}
