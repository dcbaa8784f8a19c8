/*
 * Keeps a bounded ranking of files, sorted by falling measure, with an optional second list for
 * the other measure. An offer enters through AddItem, which tests it against an atomic threshold
 * without a lock; Offer then updates a known member or inserts a new one under fLock, and tells
 * observers once the lock is released. Members leave when they are pushed out, by path, through
 * Clear, or in a refresh run that reaches the list over a shared link. Insertion, Clear and
 * Reinitialize recompute the threshold before they release the lock, because admission relies on
 * it.
 */
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t cRefreshInterval = 500; // ms

// Without a root, or with an empty answer, the delimiter is "/", which makes path comparison exact
// and leaves the exclusion of system folders off. Of a longer text only the first character
// counts.
QChar RootDelimiter(const Ref<IHierarchicalRoot>& pRoot)
{
  const QString lDelimiter = pRoot ? pRoot->GetFormattedString(Own(vt_PathDelimiter)) : QString();
  return lDelimiter.isEmpty() ? QLatin1Char('/') : lDelimiter.at(0);
}

// pPath without one trailing pDelimiter (a lone delimiter stays).
QStringView WithoutTrailingDelimiter(const QString& pPath, QChar pDelimiter)
{
  if (pPath.size() > 1 && pPath.endsWith(pDelimiter))
    return QStringView(pPath).left(pPath.size() - 1);
  return QStringView(pPath);
}

Qt::CaseSensitivity PathCase(QChar pDelimiter)
{
  return pDelimiter == QLatin1Char('\\') ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

} // namespace

// Passes on tvoFinished alone: additions, removals and changes are told by the companion itself,
// from a ranking whose members can differ from this list's.
class TTopSizeFileList::TFinishedRelay : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  explicit TFinishedRelay(const Ref<IObservable<Ref<IHierarchicalObject>>>& pTarget)
      : fTarget(pTarget)
  {
  }
  void Update(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    if (pOperation == tvoFinished)
      fTarget->Notify(pValue, pOperation);
  }

private:
  const Ref<IObservable<Ref<IHierarchicalObject>>> fTarget;
};

TTopSizeFileList::TTopSizeFileList(const Ref<IHierarchicalRoot>& pRoot, int pMax, bool pUseSizeOnStorage,
                                   bool pWithCompanion)
    : TBase(nullptr, 0)
    , fMax(pMax)
    , fDelimiter(RootDelimiter(pRoot))
    , fExcludeSystemFolders(fDelimiter == QLatin1Char('\\'))
    , fRoot(pRoot.get())
    , fUseSizeOnStorage(pUseSizeOnStorage)
    , fRefreshLink(Make<TRefreshLink>())
{
  fRefreshLink->List = this;
  // The callback holds the link and not the list, so a run that starts late finds a live mutex and
  // a null List instead of a destroyed object.
  const Ref<TRefreshLink> lLink = fRefreshLink;
  fRefreshAggregator = Make<TUpdateAggregator>(
      [lLink] {
        std::lock_guard lGuard(lLink->Lock);
        if (lLink->List)
          lLink->List->DoRefresh();
      },
      true, cRefreshInterval, true);
  if (!pWithCompanion)
    return;
  // Made without a companion of its own, which ends the recursion after one level.
  fCompanion = Make<TTopSizeFileList>(pRoot, pMax, !pUseSizeOnStorage, false);
  fFinishedRelay = Make<TFinishedRelay>(Supports<IObservable<Ref<IHierarchicalObject>>>(fCompanion));
  Observers()->Subscribe(fFinishedRelay);
}

void TTopSizeFileList::Dispose()
{
  // The order matters: the aggregator is stopped, then the link is cut, so that a run already past
  // the check finishes before the members and the root go.
  fRefreshAggregator->Dispose();
  {
    // Waits for a refresh under way.
    std::lock_guard lGuard(fRefreshLink->Lock);
    fRefreshLink->List = nullptr;
  }
  if (fCompanion)
    Observers()->Unsubscribe(fFinishedRelay);
  TBase::Dispose(); // the virtual Clear, the companion's too
  if (fCompanion)
    fCompanion->Dispose();
  TWriteLockGuard lGuard(fLock);
  fRoot = nullptr;
}

void TTopSizeFileList::Clear()
{
  if (fCompanion)
    fCompanion->Clear();
  TBase::Clear();
  TWriteLockGuard lGuard(fLock);
  // An offer between the two holds may have added members; the threshold follows the list.
  UpdateMinSizeNeeded();
}

void TTopSizeFileList::AddRange(const Ref<IEnumerable<Ref<IHierarchicalObject>>>& pItems)
{
  if (!pItems)
    return;
  const Ref<IEnumerator<Ref<IHierarchicalObject>>> lEnumerator = pItems->GetEnumerator();
  while (lEnumerator->MoveNext())
    AddItem(lEnumerator->GetCurrent(), true);
}

void TTopSizeFileList::RemovePath(const QString& pPath)
{
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("pPath"), QString(), ResStr("Must not be empty."));
  if (fCompanion)
    fCompanion->RemovePath(pPath);
  QList<Ref<IHierarchicalObject>> lRemoved;
  {
    TWriteLockGuard lGuard(fLock);
    for (qsizetype i = fList.size() - 1; i >= 0; --i)
      if (IsAtOrBelow(fList.at(i)->GetFullPath(), pPath, fDelimiter))
        lRemoved.append(fList.at(i));
  }
  for (const Ref<IHierarchicalObject>& lItem : lRemoved)
    Remove(lItem);
}

void TTopSizeFileList::AddItem(const Ref<IHierarchicalBase>& pItem, bool pCheckExisting)
{
  if (!pItem)
    return;
  // Comes before the threshold test because the measures differ: a sparse file with 10 GB of size
  // and 4 KB allocated can fail here and still lead the companion.
  if (fCompanion)
    fCompanion->AddItem(pItem, pCheckExisting);
  const int64_t lMeasure = MeasureOf(*pItem);
  // Below the threshold a file is not admitted (this also keeps files of size 0 out). A
  // known file that shrank below it is still looked up, so that its member does not keep
  // the old size.
  const bool lBelowThreshold = lMeasure < fMinSizeNeeded.load(std::memory_order_relaxed);
  if (lBelowThreshold && !pCheckExisting)
    return;
  // The threshold was read without the lock and may be out of date, so Offer compares the measure
  // again under it.
  Offer(pItem, lMeasure, lBelowThreshold, pCheckExisting);
}

void TTopSizeFileList::Offer(const Ref<IHierarchicalBase>& pItem, int64_t pMeasure, bool pBelowThreshold,
                             bool pCheckExisting)
{
  if (fExcludeSystemFolders && IsSystemItem(*pItem))
    return;
  // An enumerator item is copied, so that the list does not keep the enumerator alive. The
  // copy is made before the lock: the list's lock is held for the insertion only.
  Ref<IHierarchicalObject> lCandidate = Supports<IHierarchicalObject>(pItem);
  // Below the threshold only a known member can change, so no copy is needed; lCandidate stays
  // null, and the test ahead of the insertion returns before it is used.
  if (!lCandidate && !pBelowThreshold) {
    Ref<IHierarchicalRoot> lRoot;
    {
      TReadLockGuard lGuard(fLock);
      lRoot = fRoot;
    }
    if (!lRoot)
      return;
    lCandidate = Make<THierarchicalObject>(pItem, lRoot);
  }

  Ref<IHierarchicalObject> lAdded;
  Ref<IHierarchicalObject> lPushedOut;
  Ref<IHierarchicalObject> lChanged;
  {
    TWriteLockGuard lGuard(fLock);
    if (!fRoot)
      return;

    if (pCheckExisting) {
      const int lIndex = FindPath(pItem->GetFullPath());
      if (lIndex >= 0) {
        lChanged = fList.at(lIndex);
        lChanged->Assign(pItem);
        const int64_t lNew = MeasureOf(*lChanged);
        // The other members are already in order, so comparing with the two neighbours is enough
        // to know whether the change broke it.
        const bool lBreaksOrder = (lIndex > 0 && MeasureOf(*fList.at(lIndex - 1)) < lNew) ||
                                  (lIndex + 1 < fList.size() && MeasureOf(*fList.at(lIndex + 1)) > lNew);
        if (lBreaksOrder)
          std::stable_sort(fList.begin(), fList.end(),
                           [this](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                             return MeasureOf(*pLeft) > MeasureOf(*pRight);
                           });
        // A member that shrank lowers the bar: with a threshold of 201, one falling to 150 sets it
        // to 151, so that files above 150 are admitted again.
        if (lNew < fMinSizeNeeded.load(std::memory_order_relaxed))
          fMinSizeNeeded.store(lNew + 1, std::memory_order_relaxed);
      }
    }

    if (!lChanged) {
      if (pBelowThreshold || pMeasure < fMinSizeNeeded.load(std::memory_order_relaxed))
        return;
      const int lPosition = FindInsertPosition(pMeasure);
      // A member that grew does not raise the threshold, so a candidate may pass it and still
      // belong behind the end of a full list; it is dropped here.
      if (lPosition >= fMax)
        return;
      if (lPosition < fList.size()) {
        const Ref<IHierarchicalObject>& lThere = fList.at(lPosition);
        if (lThere == lCandidate || SamePath(lThere->GetFullPath(), lCandidate->GetFullPath(), fDelimiter))
          return;
      }
      // The smallest leaves before the insertion: in a full list of 3 with position 2, two members
      // remain and the new one is appended at index 2.
      if (fList.size() >= fMax)
        lPushedOut = fList.takeLast();
      fList.insert(std::min<qsizetype>(lPosition, fList.size()), lCandidate);
      SyncCount();
      UpdateMinSizeNeeded();
      lAdded = std::move(lCandidate);
    }
  }
  if (lChanged) {
    Observers()->Notify(lChanged, tvoChanged);
    return;
  }
  Notify(lAdded, caAdded);
  if (lPushedOut)
    Notify(lPushedOut, caRemoved);
}

void TTopSizeFileList::Reinitialize(int pMax, bool pUseSizeOnStorage)
{
  if (fCompanion)
    fCompanion->Reinitialize(pMax, !pUseSizeOnStorage);
  // Members ranked by the old measure would break the order that the binary search needs, so the
  // list is emptied before the measure changes.
  Clear();
  TWriteLockGuard lGuard(fLock);
  fMax = pMax;
  fUseSizeOnStorage.store(pUseSizeOnStorage, std::memory_order_relaxed);
  UpdateMinSizeNeeded();
}

Ref<IConcurrentList<Ref<IHierarchicalObject>>> TTopSizeFileList::RankedBy(bool pUseSizeOnStorage)
{
  if (fCompanion && pUseSizeOnStorage != fUseSizeOnStorage.load(std::memory_order_relaxed))
    return Ref<IConcurrentList<Ref<IHierarchicalObject>>>(fCompanion);
  return Ref<IConcurrentList<Ref<IHierarchicalObject>>>(this);
}

void TTopSizeFileList::Refresh(bool pRecursive)
{
  if (fCompanion)
    fCompanion->Refresh(pRecursive);
  fRefreshAggregator->Execute();
}

bool TTopSizeFileList::IsAtOrBelow(const QString& pPath, const QString& pBase, QChar pDelimiter)
{
  const QStringView lBase = WithoutTrailingDelimiter(pBase, pDelimiter);
  const QStringView lPath = WithoutTrailingDelimiter(pPath, pDelimiter);
  const Qt::CaseSensitivity lCase = PathCase(pDelimiter);
  // With the base "/data", "/data/x" matches and "/database" does not, since a "b" and no
  // delimiter follows the base. The base "/" keeps its delimiter, so "/etc" counts as below it.
  if (!lPath.startsWith(lBase, lCase))
    return false;
  if (lPath.size() == lBase.size())
    return true;
  // Below: the base is followed by a delimiter (or is the lone delimiter of the root).
  return lBase.endsWith(pDelimiter) || lPath.at(lBase.size()) == pDelimiter;
}

bool TTopSizeFileList::SamePath(const QString& pPath1, const QString& pPath2, QChar pDelimiter)
{
  if (pDelimiter != QLatin1Char('\\'))
    return pPath1 == pPath2;
  return QStringView(WithoutTrailingDelimiter(pPath1, pDelimiter))
             .compare(WithoutTrailingDelimiter(pPath2, pDelimiter), Qt::CaseInsensitive) == 0;
}

void TTopSizeFileList::DoRefresh()
{
  Ref<IRootOperations> lOperations;
  {
    TReadLockGuard lGuard(fLock);
    if (fRoot)
      lOperations = Supports<IRootOperations>(Ref<IHierarchicalRoot>(fRoot));
  }
  if (!lOperations)
    return;
  QList<Ref<IHierarchicalObject>> lGone;
  {
    // The checks run under the exclusive lock, so offers wait until the whole list has been looked
    // at; the removals follow after its release.
    TWriteLockGuard lGuard(fLock);
    for (qsizetype i = fList.size() - 1; i >= 0; --i)
      if (!lOperations->CheckIfValid(fList.at(i)))
        lGone.append(fList.at(i));
  }
  for (const Ref<IHierarchicalObject>& lItem : lGone)
    Remove(lItem);
}

int TTopSizeFileList::FindPath(const QString& pPath) const
{
  for (qsizetype i = fList.size() - 1; i >= 0; --i)
    if (SamePath(fList.at(i)->GetFullPath(), pPath, fDelimiter))
      return static_cast<int>(i);
  return -1;
}

// In 900, 500, 200 a measure of 300 gives 2 and one of 100 gives 3, behind the end. An equal
// measure returns the index of a member with that value, so the newcomer goes in front of it.
int TTopSizeFileList::FindInsertPosition(int64_t pMeasure) const
{
  if (fList.isEmpty())
    return 0;
  qsizetype lLow = 0;
  qsizetype lHigh = fList.size() - 1;
  while (lLow < lHigh) {
    const qsizetype lMiddle = (lLow + lHigh) / 2;
    const int64_t lThere = MeasureOf(*fList.at(lMiddle));
    if (pMeasure < lThere)
      lLow = lMiddle + 1;
    else if (pMeasure == lThere)
      return static_cast<int>(lMiddle);
    else
      lHigh = lMiddle;
  }
  return static_cast<int>(pMeasure < MeasureOf(*fList.at(lHigh)) ? lHigh + 1 : lHigh);
}

void TTopSizeFileList::UpdateMinSizeNeeded()
{
  // A full list of 900, 500, 200 with fMax 3 gives 201, so another file of 200 is turned away.
  const int64_t lThreshold =
      fMax > 0 && fList.size() >= fMax ? MeasureOf(*fList.at(fMax - 1)) + 1 : (fMax > 0 ? 1 : INT64_MAX);
  fMinSizeNeeded.store(lThreshold, std::memory_order_relaxed);
}

bool TTopSizeFileList::IsSystemItem(IHierarchicalBase& pItem)
{
  // INVALID_FILE_ATTRIBUTES has all bits set, so without this test an item with unreadable
  // attributes would pass for a system file.
  const TAttributes lAttributes = pItem.GetAttributes();
  if (lAttributes != AttributesUnknown && lAttributes != INVALID_FILE_ATTRIBUTES &&
      (lAttributes & FILE_ATTRIBUTE_SYSTEM) != 0)
    return true;
  // Catches items in the two folders that do not carry the system attribute themselves.
  const QString lFolder = pItem.GetFormattedString(Own(vt_PathWithoutName));
  return TPath::IsSystemVolumeInformationFolder(lFolder) || TPath::IsRecycleBinFolder(lFolder);
}
