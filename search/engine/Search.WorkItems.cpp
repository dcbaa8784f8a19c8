/*
 * Works on single search rows from a worker thread. One work item asks the row's root about the
 * item and hands the row to one of two callbacks. The other enumerates the row's folder and runs
 * through the whole subtree of a sub-folder before it makes the child row, because the totals are
 * complete only then. When links are followed, a set of folder identities travels down the
 * recursion by value and keeps a link from leading back into a folder above. Pause and cancel are
 * looked at before each step of the walk.
 */
#include "search/engine/Search.WorkItems.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Enumerators.Nested.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "search/engine/Search.Results.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

namespace {

// A folder that is a link (or the root of a mount).
constexpr TAttributes cDirectorySizeReparseAttribute = 0x400;

// The match reason of the row at the top of pRow's parents.
QString TopmostMatchReasonOf(const Ref<IHierarchicalObject>& pRow)
{
  Ref<IHierarchicalObject> lRow = pRow;
  // Climbs until a row offers no parent interface or answers no parent; a row without a parent
  // gives its own reason. For a file below a folder below a matching row, the reason of the
  // matching row comes back.
  while (Ref<IHasParent<Ref<IHierarchicalObject>>> lChild = Supports<IHasParent<Ref<IHierarchicalObject>>>(lRow)) {
    Ref<IHierarchicalObject> lParent = lChild->GetParent();
    if (!lParent)
      break;
    lRow = lParent;
  }
  return lRow->GetFormattedString(Own(vt_MatchReason));
}

} // namespace

// ---- TCheckExistenceWorkItem --------------------------------------------------------------------

TCheckExistenceWorkItem::TCheckExistenceWorkItem(const Ref<IHierarchicalObject>& pItem,
                                                 const Ref<ICancellationIndicator>& pCancellationToken,
                                                 const TWorkDoneEvent& pOnWorkDone,
                                                 const TItemEvent& pOnExistanceConfirmed,
                                                 const TItemEvent& pOnItemInvalid)
    : TBasicWorkItem(pCancellationToken, pOnWorkDone)
    , fItem(pItem)
    , fOnExistanceConfirmed(pOnExistanceConfirmed)
    , fOnItemInvalid(pOnItemInvalid)
{
  SetFireOnWorkDoneSynchronized(false);
}

// Cancellation is looked at once, before the check; a cancel that arrives during the check still
// leads to a callback.
void TCheckExistenceWorkItem::DoWork()
{
  if (IsCancellationRequested())
    return;
  bool lExists = false;
  const Ref<IHierarchicalRoot> lRoot = fItem->GetRoot();
  if (Ref<IRootOperations> lOperations = Supports<IRootOperations>(lRoot)) {
    try {
      lExists = lOperations->CheckIfValid(fItem);
    } catch (const Exception&) {
      lExists = false; // what cannot be checked is not confirmed
    }
  }
  // The callback runs outside the try block, so an exception it raises is not mistaken for a
  // failed check.
  const TItemEvent& lCallback = lExists ? fOnExistanceConfirmed : fOnItemInvalid;
  if (lCallback)
    lCallback(fItem);
}

// ---- TSearchDirectorySizeWorkItem ---------------------------------------------------------------

TSearchDirectorySizeWorkItem::TSearchDirectorySizeWorkItem(const Ref<IHierarchicalObject>& pObject)
    : fObject(pObject)
{
}

bool TSearchDirectorySizeWorkItem::Proceed()
{
  TTaskStatus lStatus = GetStatus();
  // A loop, because the item may be paused again between waking up and reading the status; only a
  // status read after the wait decides.
  while (lStatus == TTaskStatus::Paused) {
    WaitWhilePaused();
    lStatus = GetStatus();
  }
  return lStatus != TTaskStatus::Canceled;
}

// Decides whether to descend into pItem and, when links are followed, adds its identity to pAbove.
// The callers pass a copy of their own set, so the addition counts for the folders below pItem but
// not for its siblings.
bool TSearchDirectorySizeWorkItem::MayEnter(const Ref<IHierarchicalEnumerator>& pItem,
                                            QSet<TFolderIdentity>& pAbove) const
{
  if (!pItem->IsFolder())
    return false;
  const TAttributes lAttributes = pItem->GetAttributes();
  // Unknown attributes are ruled out before the bit test, so that their value is not read as a set
  // of flags.
  const bool lIsLink = lAttributes != AttributesUnknown && (lAttributes & cDirectorySizeReparseAttribute) != 0;
  if (lIsLink && !fFollowLinks)
    return false;
  if (fFollowLinks) {
    TFolderIdentity lIdentity;
    if (TSearchWorkItem::FolderIdentityOf(pItem->GetFullPath(), lIdentity)) {
      // Only folders above count: two links in one folder to the same target are both entered,
      // while a link to a folder above is refused.
      if (pAbove.contains(lIdentity))
        return false;
      pAbove.insert(lIdentity);
    }
  }
  return true;
}

void TSearchDirectorySizeWorkItem::SummarizeSubtree(const Ref<IHierarchicalEnumerator>& pEnumerator,
                                                    QSet<TFolderIdentity> pAbove)
{
  const Ref<IHierarchicalEnumerator> lChildren = pEnumerator->GetChildHierarchicalEnumerator();
  if (!lChildren)
    return;
  // The items themselves are not used here; stepping through them to the end is what completes the
  // totals for the row DoWork makes.
  while (Proceed() && lChildren->Next()) {
    QSet<TFolderIdentity> lAbove = pAbove;
    if (MayEnter(lChildren, lAbove))
      SummarizeSubtree(lChildren, lAbove);
  }
}

void TSearchDirectorySizeWorkItem::DoWork()
{
  const auto lSettings = TModelSettings::Current();
  const THierarchicalEnumeratorFlags lFlags = lSettings->HierarchicalEnumeratorOptions;
  // Must be set before the walk, since MayEnter reads it for every folder.
  fFollowLinks = lFlags.Contains(heoFollowLinks);
  const QString lPath = fObject->GetFullPath();
  TExceptionHandler::HandleDefaultExceptions(
      [&] {
        const Ref<IHierarchicalEnumerator> lEnumerator = Make<TSummarizingEnumerator>(
            THierarchicalEnumeratorFactory::CreateForPath(lPath, THierarchicalEnumeratorOptions::Create(lFlags)),
            nullptr, lSettings->FolderDateBasedOnFilesOnly);
        const Ref<IHierarchicalParent> lParent = Supports<IHierarchicalParent>(fObject);
        const QString lReason = TopmostMatchReasonOf(fObject);
        QSet<TFolderIdentity> lAbove;
        // The start folder counts as a folder above too, so a link inside it that points back to
        // it is not entered.
        if (fFollowLinks) {
          TFolderIdentity lIdentity;
          if (TSearchWorkItem::FolderIdentityOf(lPath, lIdentity))
            lAbove.insert(lIdentity);
        }
        while (Proceed() && lEnumerator->Next()) {
          QSet<TFolderIdentity> lBelow = lAbove;
          if (MayEnter(lEnumerator, lBelow))
            SummarizeSubtree(lEnumerator, lBelow);
          // SummarizeSubtree also returns early on a cancel, leaving incomplete totals; this check
          // keeps such a child from becoming a row.
          if (!Proceed())
            return;
          if (!lParent)
            continue;
          const Ref<IHierarchicalObject> lItem =
              Make<THierarchicalObject>(Ref<IHierarchicalBase>(lEnumerator), fObject->GetRoot());
          Make<TSearchResultData>(lItem, fObject, Ref<IMatchReason>(Make<TChildMatchReason>(lReason)));
        }
      },
      QString(), mlError);
}
