#include "sizetree/Korvalin.Custom.Folder.h"

#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/containers/Qiv.StringUtils.Comparer.h"
#include "core/threading/Qiv.ClaimedWork.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.FileAgeCounters.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Korvalin.Custom.SingleFile.h"
#include "sizetree/Qiv.Hierarchical.ChildList.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <optional>
#include <string_view>

namespace {

// The folder node behind an interface, or nil for other implementations.
TCustomFolderData* AsFolderNode(IInterface* pObject)
{
  return DynamicCast<TCustomFolderData>(pObject);
}

// The pool whose free workers share the walks over wide folders; nil once it is ending
// (the caller then walks alone).
Ref<IWorkerThreadPool> WalkHelpers()
{
  try {
    return TWorkerPool::GlobalInstance();
  } catch (const Exception&) {
    return nullptr;
  }
}

// The children of a folder at one moment: the snapshot shares the child list's array
// (taking it costs one atomic increment, not one per child); the folder's next change of
// its list copies the array instead. The children stay alive while the snapshot holds
// them, so a walk is safe while the folder removes them. Sorting makes a private copy.
// The shared array is let go under the folder's shared lock: the list's owner changes the
// array in place once nobody else holds it, and the lock orders our last reads of it
// before that change.
class TChildEnumerator : public TInterfacedObject,
                         public virtual IEnumerator<Ref<IHierarchicalElement>>,
                         public virtual IEnumerable<Ref<IHierarchicalElement>>,
                         public virtual ISortable<Ref<IHierarchicalElement>>
{
public:
  TChildEnumerator(QList<Ref<IFolderData>> pChildren, Ref<IInterface> pOwner, TSlimReaderWriterLock& pOwnerLock)
      : fOwner(std::move(pOwner))
      , fOwnerLock(pOwnerLock)
      , fChildren(std::move(pChildren))
  {
  }
  ~TChildEnumerator() override { LetGoOfChildren(); }

  bool MoveNext() override
  {
    const qsizetype lCount = fSorted ? fSorted->size() : fChildren.size();
    if (++fIndex < lCount)
      return true;
    fIndex = -1;
    return false;
  }
  Ref<IHierarchicalElement> GetCurrent() override
  {
    if (fIndex < 0)
      return nullptr;
    return fSorted ? fSorted->at(fIndex) : Ref<IHierarchicalElement>(fChildren.at(fIndex));
  }
  Ref<IEnumerator<Ref<IHierarchicalElement>>> GetEnumerator() override
  {
    return Ref<IEnumerator<Ref<IHierarchicalElement>>>(this);
  }
  // The cursor keeps its index, as with the other snapshot enumerators.
  void Sort(const Ref<IComparer<Ref<IHierarchicalElement>>>& pComparer) override
  {
    if (!fSorted) {
      fSorted.emplace();
      fSorted->reserve(fChildren.size());
      for (const Ref<IFolderData>& lChild : fChildren)
        fSorted->append(Ref<IHierarchicalElement>(lChild));
      LetGoOfChildren();
    }
    const Ref<IComparer<Ref<IHierarchicalElement>>> lComparer =
        pComparer ? pComparer : TComparer<Ref<IHierarchicalElement>>::Default();
    std::stable_sort(fSorted->begin(), fSorted->end(),
                     [&](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
                       return lComparer->Compare(pLeft, pRight) < 0;
                     });
  }

private:
  void LetGoOfChildren() noexcept
  {
    TReadLockGuard lGuard(fOwnerLock);
    fChildren = QList<Ref<IFolderData>>();
  }

  Ref<IInterface> fOwner; // keeps fOwnerLock alive
  TSlimReaderWriterLock& fOwnerLock;
  QList<Ref<IFolderData>> fChildren;
  std::optional<QList<Ref<IHierarchicalElement>>> fSorted;
  qsizetype fIndex = -1;
};

// A sum made during a walk is kept on folders with at least this many folders below: asking
// a big subtree again is then cheap, and the kept sums stay a small part of the tree.
constexpr int64_t cKeptSumFolders = 256;

// The pCount entries at pAdd added to (pSign > 0) or subtracted from pInto; both sorted by
// key id, pAdd's keys taken through pKeyMask (which drops a kind tag). A new key takes
// pAdd's name. Merged in place (a subtree sum merges every folder's sum into its parent's,
// and a new list per merge cost an allocation and a copy per folder and kind): the keys
// pInto holds already are added where they are, from the front; from the first key it
// lacks on, the keys pAdd brings in are counted, pInto grows by them once and is filled
// from its end.
void MergeEntries(std::vector<TStatisticEntry>& pInto, const TStatisticEntry* pAdd, size_t pCount, int pSign,
                  TStatisticKeyId pKeyMask)
{
  // Most merges bring no new key (a parent's sum soon holds the keys of its children).
  const int64_t lFactor = pSign < 0 ? -1 : 1;
  for (size_t lLeft = 0; pCount > 0; ++pAdd, --pCount) {
    const TStatisticKeyId lKey = pAdd->Key & pKeyMask;
    while (lLeft < pInto.size() && pInto[lLeft].Key < lKey)
      ++lLeft;
    if (lLeft == pInto.size() || pInto[lLeft].Key != lKey)
      break;
    TStatisticEntry& lSum = pInto[lLeft];
    lSum.Files += lFactor * pAdd->Files;
    lSum.Size += lFactor * pAdd->Size;
    lSum.Allocated += lFactor * pAdd->Allocated;
  }
  if (pCount == 0)
    return;
  const auto lSigned = [pSign, pKeyMask](TStatisticEntry pEntry) {
    pEntry.Key &= pKeyMask;
    if (pSign < 0) {
      pEntry.Files = -pEntry.Files;
      pEntry.Size = -pEntry.Size;
      pEntry.Allocated = -pEntry.Allocated;
    }
    return pEntry;
  };
  const auto lAddTo = [](TStatisticEntry& pSum, const TStatisticEntry& pEntry) {
    pSum.Files += pEntry.Files;
    pSum.Size += pEntry.Size;
    pSum.Allocated += pEntry.Allocated;
  };
  size_t lNew = 0;
  for (size_t lLeft = 0, lRight = 0; lRight < pCount;) {
    if (lLeft < pInto.size() && pInto[lLeft].Key < (pAdd[lRight].Key & pKeyMask))
      ++lLeft;
    else if (lLeft < pInto.size() && pInto[lLeft].Key == (pAdd[lRight].Key & pKeyMask))
      ++lLeft, ++lRight;
    else
      ++lNew, ++lRight;
  }
  const size_t lOld = pInto.size();
  pInto.resize(lOld + lNew);
  // From the end: an entry of pInto moves only to a place at or after its own.
  size_t lLeft = lOld;
  size_t lRight = pCount;
  size_t lTarget = pInto.size();
  while (lRight > 0) {
    const TStatisticEntry lEntry = lSigned(pAdd[lRight - 1]);
    if (lLeft > 0 && pInto[lLeft - 1].Key > lEntry.Key) {
      pInto[--lTarget] = pInto[--lLeft];
      continue;
    }
    --lRight;
    if (lLeft > 0 && pInto[lLeft - 1].Key == lEntry.Key) {
      TStatisticEntry lSum = pInto[--lLeft];
      lAddTo(lSum, lEntry);
      pInto[--lTarget] = lSum;
    } else {
      pInto[--lTarget] = lEntry;
    }
  }
}

void MergeEntries(std::vector<TStatisticEntry>& pInto, const std::vector<TStatisticEntry>& pAdd, int pSign)
{
  MergeEntries(pInto, pAdd.data(), pAdd.size(), pSign, ~TStatisticKeyId(0));
}

constexpr auto cPendingWalkLimit = std::chrono::milliseconds(250);
// Set by a walk of IsPending that its time limit cut short (on the walking thread).
thread_local bool tPendingWalkCutShort = false;

} // namespace

// The statistics of a node. The stores hold the node's own part only: the files of the
// folder level it holds (a "[Files]" node, a folder without sub-folders, a scan job's
// accumulator), plus what operations on the node itself added or subtracted. The subtree
// statistics are that part plus the subtree statistics of the folder children (file nodes
// count in the level of their holder), summed when asked. Each change of a part moves the
// generation of the node and of every ancestor, after the change; a sum is kept with the
// generation read before it was made and reused while that generation holds.
// The ICustomAssocSizeArray objects callers get are arrays over the sum made when asked.
// One store holds the part of every kind: a key id carries its kind in its top bits (see
// KindKey), so the kinds stay apart and each kind's entries stay sorted by key id.
static_assert(TStatisticKeys::MaxKeys - 1 <= TCustomFolderData::cKindKeyMask, "key ids leave the top bits to the kind");
static_assert(TCustomFolderData::cStatisticKinds <= 4);

// The block is made when a node first has a part of its own or keeps a sum: the folders
// above the level holders mostly have neither. A level holder's part mostly has one owner
// and one file age, each carrying the level's whole totals: those two entries are implied
// (the node's fImplied) and only their keys are kept, where a kept sum would be (a level
// holder keeps none: it has no sub-folders).
struct TCustomFolderData::TStatistics
{
  TStatisticStore Own;
  union {
    // The last subtree sum kept, one counted reference (nil: none); while fImplied is 0.
    // Guarded by the node lock.
    TStatisticSum* Sum = nullptr;
    // The key ids (without the kind) of the implied entries; their names are the same.
    struct
    {
      TStatisticKeyId User;
      TStatisticKeyId Age;
    } Implied;
  };
};

// The subtree statistics of a node at one generation, sorted by key id per kind; not
// changed once handed out.
struct TCustomFolderData::TStatisticSum : public TInterfacedObject
{
  uint64_t Generation = 0;
  std::vector<TStatisticEntry> Kinds[cStatisticKinds];
};

// A loaded scan's folder collects no statistics, so its block keeps no subtree sum; its
// Sum holds this instead (an empty sum for any reader of sums): what the scan's store
// answered, read once per kind (a store does not change). Guarded by the node lock,
// written under the exclusive lock.
struct TCustomFolderData::TStoredStatistics : public TCustomFolderData::TStatisticSum
{
  bool Read[cStatisticKinds] = {};
  Ref<IInterface> Values[cStatisticKinds];
};

// What AddSizesRecursive/SubSizesRecursive carry to every ancestor, read once from the
// source.
struct TCustomFolderData::TTotals : TCustomFolderData::TFileTotals
{
  int64_t Folders = 0;
  // The source's subtree statistics per kind, sorted by key id (nil: none of the kind);
  // they point into Sum, which keeps them.
  const std::vector<TStatisticEntry>* Statistics[cStatisticKinds] = {};
  Ref<TStatisticSum> Sum;
};

// ---- views of the interfaces a folder answers besides its own chain ---------------------------

namespace {

class TFolderDistributionView : public TOwnerView<TCustomFolderData, IDistributionProvider>
{
public:
  using TOwnerView::TOwnerView;
  Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>& pFileAges, TDateType pDateType) override
  {
    return Owner().GetFileAgeDistribution(pFileAges, pDateType);
  }
  Ref<ICustomAssocSizeArray> GetExtensionSizeArray() override { return Owner().GetExtensionSizeArray(); }
  Ref<ICustomAssocSizeArray> GetUserSizeArray() override { return Owner().GetUserSizeArray(); }
};

// The largest files of a loaded scan's folder, read from the scan's store when asked for:
// the view answers ITopSizeList, and the list it holds answers the rest (its items).
class TStoredTopFilesView : public TInterfacedObject, public virtual ITopSizeList
{
public:
  explicit TStoredTopFilesView(TCustomFolderData* pFolder)
      : fList(pFolder->CreateStoredTopSizeList())
  {
    if (!fList)
      throw ENotSupportedException(QStringLiteral("The scan keeps no largest files"));
  }
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<ITopSizeList>())
      return pQuery.Cast(this);
    return fList->QueryInterface(pQuery);
  }
  void Dispose() override { fList->Dispose(); }
  void RemovePath(const QString& pPath) override { fList->RemovePath(pPath); }
  void AddItem(const Ref<IHierarchicalBase>& pItem, bool pCheckExisting) override
  {
    fList->AddItem(pItem, pCheckExisting);
  }
  void Reinitialize(int pMax, bool pUseSizeOnStorage) override { fList->Reinitialize(pMax, pUseSizeOnStorage); }

private:
  const Ref<TTopSizeFileList> fList;
};

// The subtree statistics of one kind of a folder, for the arrays it hands out.
class TFolderStatisticSource final : public IStatisticSource
{
public:
  TFolderStatisticSource(TCustomFolderData& pFolder, int pKind)
      : fFolder(pFolder)
      , fKind(pKind)
  {
  }
  uint64_t Generation() const override { return fFolder.StatisticGeneration(); }
  std::vector<TStatisticEntry> Sum() override { return fFolder.SubtreeStatistics(fKind); }
  void Add(const TStatisticEntry* pEntries, size_t pCount, int pSign) override
  {
    std::vector<TStatisticEntry> lTagged(pEntries, pEntries + pCount);
    for (TStatisticEntry& lEntry : lTagged)
      lEntry.Key = TCustomFolderData::KindKey(fKind, lEntry.Key);
    fFolder.ChangeOwnEntries(lTagged.data(), lTagged.size(), pSign);
  }
  void Ensure(TStatisticKey pKey) override
  {
    fFolder.EnsureOwnEntry({TCustomFolderData::KindKey(fKind, pKey.Key), pKey.Name});
  }
  void SetName(TStatisticKeyId pKey, TStatisticKeyId pName) override
  {
    fFolder.SetOwnEntryName(TCustomFolderData::KindKey(fKind, pKey), pName);
  }
  void Changed() override { fFolder.StatisticsChanged(); }
  bool SameTarget(const IStatisticSource& pOther) const override
  {
    const auto* lOther = dynamic_cast<const TFolderStatisticSource*>(&pOther);
    return lOther && &lOther->fFolder == &fFolder && lOther->fKind == fKind;
  }

private:
  TCustomFolderData& fFolder; // kept alive by the array
  const int fKind;
};

// The file-age intervals of a root; nil when it collects no file ages.
Ref<IFileAges> FileAgesOf(IInterface* pRoot)
{
  if (Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(pRoot))
    return lProvider->GetFileAges();
  return nullptr;
}

// The file ages of a folder's subtree, over the counters the folder keeps inline (entries
// keyed by interval index + 1): reads sum the subtree when asked; changes go to the
// folder's own part, as changes through its extension and owner arrays do, so the folder
// and its ancestors see them. The entries handed out are copies of the values at the call.
class TFolderAgeDistribution final : public TInterfacedObject,
                                     public virtual IFileAgeDistribution,
                                     public IFileAgeXMLAttributes
{
public:
  TFolderAgeDistribution(TCustomFolderData& pFolder, Ref<IFileAges> pFileAges, int pCount)
      : fOwner(static_cast<IFolderData*>(&pFolder))
      , fFolder(pFolder)
      , fFileAges(std::move(pFileAges))
      , fCount(pCount)
  {
  }

  // The intervals are the scan root's; a folder takes no others.
  Ref<IFileAges> GetFileAges() override { return fFileAges; }
  void SetFileAges(const Ref<IFileAges>& pFileAges) override
  {
    TFileAgeRules::CheckFileAges(pFileAges);
    if (pFileAges->GetCount() != fCount)
      throw ENotSupportedException(ResStr("Folder data can only provide the file ages as configured during the scan"));
    Reset();
  }
  void Assign(const Ref<IFileAgeDistribution>& pFileAgeDistribution) override
  {
    if (!pFileAgeDistribution || pFileAgeDistribution.get() == static_cast<IFileAgeDistribution*>(this))
      return;
    SetFileAges(pFileAgeDistribution->GetFileAges());
    AddDistribution(pFileAgeDistribution);
  }
  void Reset() override { SetValues(std::vector<TStatisticValues>(size_t(fCount))); }
  bool IsEmpty() override
  {
    const std::vector<TStatisticValues> lValues = Values();
    return std::all_of(lValues.begin(), lValues.end(), [](const TStatisticValues& pItem) { return pItem.IsZero(); });
  }
  int GetCount() override { return fCount; }
  void AddDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution) override
  {
    ChangeBy(pFileAgeDistribution, 1);
  }
  void SubtractDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution) override
  {
    ChangeBy(pFileAgeDistribution, -1);
  }
  void AddFile(const Ref<IHierarchicalBase>& pItem, TDateType pDateType,
               const Ref<IMetaDataFormatter>& pSizeData) override
  {
    const TQivFileTime lDate = TFileAgeRules::FileDateOf(*pItem, pDateType);
    const int lIndex = TFileAgeRules::IntervalOf(TFileAgeRules::LimitsOf(Bounds(), DateOf(Now())), lDate);
    if (lIndex < 0 || lIndex >= fCount)
      return;
    std::vector<TStatisticValues> lChange(static_cast<size_t>(fCount));
    lChange[size_t(lIndex)] = TFileAgeRules::SizesOf(pSizeData);
    Change(lChange, 1);
  }
  QList<Ref<IBasicSizeData>> GetItems() override
  {
    QList<Ref<IBasicSizeData>> lItems;
    for (const TStatisticValues& lValues : Values())
      lItems.append(SizeDataOf(lValues));
    return lItems;
  }
  Ref<IBasicSizeData> GetItem(int pIndex) override
  {
    if (pIndex < 0 || pIndex >= fCount)
      throw EArgumentOutOfRangeException(
          QStringLiteral("Age interval %1 out of range (0..%2)").arg(pIndex).arg(fCount - 1));
    return SizeDataOf(Values()[size_t(pIndex)]);
  }
  void ReadFromXML(const QXmlStreamAttributes& pAttributes) override
  {
    const std::vector<TStatisticValues> lCurrent = Values();
    std::vector<TStatisticValues> lValues = lCurrent;
    TFileAgeRules::ReadValues(pAttributes, Bounds(), lValues);
    SetValues(lCurrent, lValues);
  }
  void ReadFromRawXML(const TXMLRawAttributes& pAttributes) override
  {
    // The subtree is summed once: the values read replace some of it.
    const std::vector<TStatisticValues> lCurrent = Values();
    std::vector<TStatisticValues> lValues = lCurrent;
    TFileAgeRules::ReadValues(pAttributes, Bounds(), lValues);
    SetValues(lCurrent, lValues);
  }
  void WriteToXML(TXMLFileStream& pXMLStream, const QString& pName) override
  {
    TFileAgeRules::WriteValues(pXMLStream, pName, Bounds(), Values());
  }
  bool AddXMLAttributes(TXMLAttributes& pAttributes) override
  {
    return TFileAgeRules::AddValueAttributes(pAttributes, Bounds(), Values());
  }

  // The subtree takes pOther's values, entry by entry as far as both have entries (the
  // rest become zero).
  void TakeValuesOf(const Ref<IFileAgeDistribution>& pOther)
  {
    std::vector<TStatisticValues> lValues;
    for (const Ref<IBasicSizeData>& lItem : pOther->GetItems())
      lValues.push_back({lItem->GetFiles(), lItem->GetSize(), lItem->GetAllocated()});
    SetValues(lValues);
  }

private:
  static Ref<IBasicSizeData> SizeDataOf(const TStatisticValues& pValues)
  {
    const auto lData = Make<TBasicSizeData>();
    lData->SetFiles(pValues.Files);
    lData->SetSize(pValues.Size);
    lData->SetAllocated(pValues.Allocated);
    return lData;
  }
  // The bounds of the intervals the folder counts (the root's, cut to the folder's count).
  std::vector<int64_t> Bounds() const
  {
    std::vector<int64_t> lBounds = TFileAgeRules::BoundsOf(fFileAges);
    lBounds.resize(size_t(fCount), lBounds.empty() ? 0 : lBounds.back());
    return lBounds;
  }
  // The subtree values per interval.
  std::vector<TStatisticValues> Values() const
  {
    std::vector<TStatisticValues> lValues(static_cast<size_t>(fCount));
    for (const TStatisticEntry& lEntry : fFolder.SubtreeStatistics(TCustomFolderData::cAgeKind))
      if (lEntry.Key >= 1 && lEntry.Key <= TStatisticKeyId(fCount))
        lValues[lEntry.Key - 1] = lEntry.Values();
    return lValues;
  }
  // Adds (pSign < 0: subtracts) pChange, one value per interval, to the own part.
  void Change(const std::vector<TStatisticValues>& pChange, int pSign)
  {
    std::vector<TStatisticEntry> lEntries;
    for (size_t i = 0; i < pChange.size() && i < size_t(fCount); ++i)
      if (!pChange[i].IsZero()) {
        const auto lKey = TStatisticKeyId(i + 1);
        lEntries.push_back({TCustomFolderData::KindKey(TCustomFolderData::cAgeKind, lKey), lKey, pChange[i].Files,
                            pChange[i].Size, pChange[i].Allocated});
      }
    if (lEntries.empty())
      return;
    fFolder.ChangeOwnEntries(lEntries.data(), lEntries.size(), pSign);
    fFolder.StatisticsChanged();
  }
  // Changes the own part so that the subtree reads pValues.
  void SetValues(const std::vector<TStatisticValues>& pValues) { SetValues(Values(), pValues); }
  // The same, where pCurrent holds what the subtree reads now.
  void SetValues(const std::vector<TStatisticValues>& pCurrent, const std::vector<TStatisticValues>& pValues)
  {
    std::vector<TStatisticValues> lChange(static_cast<size_t>(fCount));
    for (size_t i = 0; i < lChange.size(); ++i) {
      const TStatisticValues lWanted = i < pValues.size() ? pValues[i] : TStatisticValues{};
      lChange[i] = {lWanted.Files - pCurrent[i].Files, lWanted.Size - pCurrent[i].Size,
                    lWanted.Allocated - pCurrent[i].Allocated};
    }
    Change(lChange, 1);
  }
  void ChangeBy(const Ref<IFileAgeDistribution>& pOther, int pSign)
  {
    if (!pOther)
      return;
    std::vector<TStatisticValues> lChange;
    for (const Ref<IBasicSizeData>& lItem : pOther->GetItems())
      lChange.push_back({lItem->GetFiles(), lItem->GetSize(), lItem->GetAllocated()});
    Change(lChange, pSign);
  }

  const Ref<IInterface> fOwner; // keeps fFolder alive
  TCustomFolderData& fFolder;
  const Ref<IFileAges> fFileAges;
  const int fCount;
};

class TFolderPendingView : public TOwnerView<TCustomFolderData, IPending>
{
public:
  using TOwnerView::TOwnerView;
  bool IsPending() override { return Owner().IsPending(); }
};

} // namespace

// ---- construction ------------------------------------------------------------------------------

TCustomFolderData::TCustomFolderData(IKorvalinRoot* pRoot)
    : TKorvalinNode(static_cast<IHierarchicalRoot*>(pRoot), nullptr)
{
  SetAttributesField(FILE_ATTRIBUTE_DIRECTORY);
  CreateStatistics(pRoot, true);
}

TCustomFolderData::TCustomFolderData(const Ref<IHierarchicalElement>& pParent, IKorvalinRoot* pRoot, bool pDirectory,
                                     const Ref<IHierarchicalBase>& pAssignFrom)
    : TKorvalinNode(static_cast<IHierarchicalRoot*>(pRoot), pParent)
{
  SetAttributesField(pDirectory ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : 0);
  CreateStatistics(pRoot, pDirectory);
  if (pAssignFrom)
    TCustomFolderData::Assign(pAssignFrom);
}

TCustomFolderData::TCustomFolderData(TCustomFolderData& pSource)
    : TKorvalinNode(pSource.RootPointer(), nullptr)
{
  SetAttributesField(pSource.GetAttributes());
  CopyFrom(Ref<IFolderData>(&pSource));
}

TCustomFolderData::~TCustomFolderData()
{
  FreeStatistics(fStatistics.load(std::memory_order_acquire), fImplied.load(std::memory_order_acquire));
}

void TCustomFolderData::FreeStatistics(TStatistics* pStatistics, uint8_t pImplied) noexcept
{
  static_assert(sizeof(TStatistics) == sizeof(TStatisticStore) + sizeof(void*),
                "the implied keys take no room of their own");
  if (!pStatistics)
    return;
  if (pImplied == 0 && pStatistics->Sum)
    pStatistics->Sum->Release();
  delete pStatistics;
}

TCustomFolderData::TStatisticSum* TCustomFolderData::KeptSum(const TStatistics* pStatistics) const
{
  if (!pStatistics || fImplied.load(std::memory_order_acquire) != 0)
    return nullptr;
  return pStatistics->Sum;
}

void TCustomFolderData::OwnEntries(const TStatistics& pStatistics, std::vector<TStatisticEntry>& pInto) const
{
  pStatistics.Own.SnapshotInto(pInto);
  const uint8_t lImplied = fImplied.load(std::memory_order_acquire);
  if (lImplied == 0)
    return;
  TStatisticValues lLevel;
  for (const TStatisticEntry& lEntry : pInto)
    if ((lEntry.Key >> cKindShift) == TStatisticKeyId(cExtensionKind)) {
      lLevel.Files += lEntry.Files;
      lLevel.Size += lEntry.Size;
      lLevel.Allocated += lEntry.Allocated;
    }
  auto lInsert = [&pInto, &lLevel](int pKind, TStatisticKeyId pKey) {
    const TStatisticEntry lEntry{KindKey(pKind, pKey), pKey, lLevel.Files, lLevel.Size, lLevel.Allocated};
    const auto lAt =
        std::lower_bound(pInto.begin(), pInto.end(), lEntry.Key,
                         [](const TStatisticEntry& pEntry, TStatisticKeyId pId) { return pEntry.Key < pId; });
    pInto.insert(lAt, lEntry);
  };
  if ((lImplied & cImpliedUser) != 0)
    lInsert(cUserKind, pStatistics.Implied.User);
  if ((lImplied & cImpliedAge) != 0)
    lInsert(cAgeKind, pStatistics.Implied.Age);
}

void TCustomFolderData::StoreImpliedEntries()
{
  if (fImplied.load(std::memory_order_acquire) == 0)
    return;
  TStatistics* lStatistics = fStatistics.load(std::memory_order_acquire);
  std::vector<TStatisticEntry> lEntries;
  OwnEntries(*lStatistics, lEntries);
  lStatistics->Own.AssignSorted(lEntries.data(), lEntries.size());
  lStatistics->Sum = nullptr;
  fImplied.store(0, std::memory_order_release);
}

template <class TChange>
void TCustomFolderData::ChangeOwnPart(bool pEnsure, TChange&& pChange)
{
  for (;;) {
    {
      TReadLockGuard lGuard(fLock);
      if (fImplied.load(std::memory_order_acquire) == 0) {
        pChange(pEnsure ? &EnsureStatistics() : fStatistics.load(std::memory_order_acquire));
        return;
      }
    }
    TWriteLockGuard lGuard(fLock);
    StoreImpliedEntries();
  }
}

void TCustomFolderData::TakeLevelEntries(const TStatisticEntry* pEntries, size_t pCount)
{
  if (pCount == 0)
    return;
  {
    TWriteLockGuard lGuard(fLock);
    if (!fStatistics.load(std::memory_order_acquire)) {
      // The level's totals are the sum of its extension entries (every file has one); an
      // owner or file age whose only entry carries them is implied.
      TStatisticValues lLevel;
      const TStatisticEntry* lKinds[cStatisticKinds] = {};
      size_t lCounts[cStatisticKinds] = {};
      for (size_t i = 0; i < pCount; ++i) {
        const TStatisticKeyId lKind = pEntries[i].Key >> cKindShift;
        if (lKind >= TStatisticKeyId(cStatisticKinds))
          continue;
        if (lCounts[lKind]++ == 0)
          lKinds[lKind] = &pEntries[i];
        if (lKind == TStatisticKeyId(cExtensionKind)) {
          lLevel.Files += pEntries[i].Files;
          lLevel.Size += pEntries[i].Size;
          lLevel.Allocated += pEntries[i].Allocated;
        }
      }
      auto lImplies = [&](int pKind) {
        const TStatisticEntry* lEntry = lKinds[pKind];
        return lCounts[cExtensionKind] > 0 && lCounts[pKind] == 1 && lEntry->Values() == lLevel &&
               lEntry->Name == (lEntry->Key & cKindKeyMask);
      };
      uint8_t lImplied = 0;
      if (lImplies(cUserKind))
        lImplied |= cImpliedUser;
      if (lImplies(cAgeKind))
        lImplied |= cImpliedAge;
      auto lNew = std::make_unique<TStatistics>();
      if (lImplied == 0) {
        lNew->Own.AssignSorted(pEntries, pCount);
      } else {
        thread_local std::vector<TStatisticEntry> tStored;
        tStored.clear();
        for (size_t i = 0; i < pCount; ++i) {
          const TStatisticEntry* lEntry = &pEntries[i];
          if (!((lImplied & cImpliedUser) != 0 && lEntry == lKinds[cUserKind]) &&
              !((lImplied & cImpliedAge) != 0 && lEntry == lKinds[cAgeKind]))
            tStored.push_back(*lEntry);
        }
        lNew->Own.AssignSorted(tStored.data(), tStored.size());
        lNew->Implied.User = (lImplied & cImpliedUser) != 0 ? lKinds[cUserKind]->Key & cKindKeyMask : 0;
        lNew->Implied.Age = (lImplied & cImpliedAge) != 0 ? lKinds[cAgeKind]->Key & cKindKeyMask : 0;
      }
      fStatistics.store(lNew.release(), std::memory_order_release);
      fImplied.store(lImplied, std::memory_order_release);
      return;
    }
  }
  ChangeOwnEntries(pEntries, pCount, 1);
}

TCustomFolderData::TStatistics& TCustomFolderData::EnsureStatistics()
{
  if (TStatistics* lStatistics = fStatistics.load(std::memory_order_acquire))
    return *lStatistics;
  auto lNew = std::make_unique<TStatistics>();
  TStatistics* lExpected = nullptr;
  if (fStatistics.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel))
    return *lNew.release();
  return *lExpected;
}

TCustomFolderData::TStatisticKinds TCustomFolderData::StatisticKindsOf(IKorvalinRoot* pRoot, bool pDirectory)
{
  TStatisticKinds lKinds;
  if (!pRoot)
    return lKinds;
  // Folders of a loaded scan fetch their statistics from the scan when asked.
  if (pDirectory && (pRoot->GetState() & RootStateLoadedScan) != 0)
    return lKinds;
  lKinds.Extensions = pRoot->GetDoExtensionsStatistics();
  lKinds.Users = pRoot->GetDoUsersStatistics();
  if (Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(pRoot))
    if (Ref<IFileAges> lAges = lProvider->GetFileAges())
      lKinds.AgeIntervals = std::clamp(lAges->GetCount(), 0, int(UINT8_MAX));
  return lKinds;
}

void TCustomFolderData::CreateStatistics(IKorvalinRoot* pRoot, bool pDirectory)
{
  const TStatisticKinds lKinds = StatisticKindsOf(pRoot, pDirectory);
  if (!lKinds.Extensions && !lKinds.Users && lKinds.AgeIntervals == 0)
    return;
  fStatisticFlags = uint8_t(cCollects | (lKinds.Extensions ? cExtensions : 0) | (lKinds.Users ? cUsers : 0));
  fAgeIntervals = uint8_t(lKinds.AgeIntervals);
}

Ref<IFolderData> TCustomFolderData::CreateChild(const Ref<IHierarchicalElement>& pParentfolder, IKorvalinRoot* pRoot,
                                                THierarchicalObjectType pType,
                                                const Ref<IHierarchicalBase>& pAssignFrom)
{
  Ref<IFolderData> lNode;
  switch (pType) {
  case htFolder: lNode = Make<TFolderData>(pParentfolder, pRoot, true, pAssignFrom); break;
  case htFile: lNode = Make<TFileData>(pParentfolder, pRoot, pAssignFrom); break;
  case htFileCollection: lNode = Make<TFileGroupData>(pParentfolder, pRoot, pAssignFrom); break;
  }
  if (pParentfolder) {
    if (pParentfolder->GetFolderState().Contains(fsRemoving))
      lNode->ChangeFolderStatesInterlocked({fsRemoving}, {});
    if (Ref<IFolderData> lParent = Supports<IFolderData>(pParentfolder))
      lParent->AddSubFolder(lNode);
    if (pAssignFrom)
      NotifyRoot(pRoot, lNode, tvoAdd);
  }
  return lNode;
}

Ref<IFolderData> TCustomFolderData::CreateSubItem(const Ref<IHierarchicalBase>& pItem)
{
  return CreateChild(Ref<IHierarchicalElement>(this), KorvalinRoot(), pItem->IsFolder() ? htFolder : htFile, pItem);
}

Ref<IFolderData> TCustomFolderData::Clone()
{
  return Make<TCustomFolderData>(*this);
}

// ---- plain queries -----------------------------------------------------------------------------

bool TCustomFolderData::IsLoadedScanFolder() const
{
  return RootHas(RootStateLoadedScan) && const_cast<TCustomFolderData*>(this)->GetHierarchicalObjectType() == htFolder;
}

Ref<IFolderDataList> TCustomFolderData::GetSubFolders()
{
  TReadLockGuard lGuard(fLock);
  return fSubItems;
}

Ref<TSubFolderList> TCustomFolderData::SubItems()
{
  TReadLockGuard lGuard(fLock);
  return fSubItems;
}

Ref<IFolderData> TCustomFolderData::GetFilesNode()
{
  TReadLockGuard lGuard(fLock);
  return fSubItems ? fSubItems->FilesNode() : nullptr;
}

QList<Ref<IFolderData>> TCustomFolderData::ChildrenSnapshot(bool* pNoList) const
{
  TReadLockGuard lGuard(fLock);
  if (pNoList)
    *pNoList = !fSubItems;
  return fSubItems ? fSubItems->Snapshot() : QList<Ref<IFolderData>>();
}

qsizetype TCustomFolderData::WalkChildrenOfKinds(const Ref<IFolderData>* pEach, qsizetype pBegin, qsizetype pEnd,
                                                 THierarchicalObjectTypes pTypes, Ref<IHierarchicalElement>* pTaken,
                                                 uint8_t* pShown, std::vector<TCustomFolderData*>& pFirstMarked)
{
  // The children lie scattered in the heap, each over several cache lines: a child's
  // interface (which tells where its node is) is asked for far ahead, and its node's
  // fields nearer, once the interface has arrived. The nodes found then wait in a ring
  // until the walk reaches them.
  constexpr qsizetype cInterfaceAhead = 24;
  constexpr qsizetype cNodeAhead = 12;
  constexpr qsizetype cRing = 16; // more than cNodeAhead, a power of two
  TCustomFolderData* lRing[cRing];
  for (qsizetype lIndex = pBegin; lIndex < std::min(pBegin + cNodeAhead, pEnd); ++lIndex)
    lRing[lIndex % cRing] = AsFolderNode(pEach[lIndex].get());
  qsizetype lTaken = 0;
  for (qsizetype lIndex = pBegin; lIndex < pEnd; ++lIndex) {
    if (lIndex + cInterfaceAhead < pEnd)
      __builtin_prefetch(pEach[lIndex + cInterfaceAhead].get());
    if (lIndex + cNodeAhead < pEnd) {
      TCustomFolderData* const lAhead = AsFolderNode(pEach[lIndex + cNodeAhead].get());
      lRing[(lIndex + cNodeAhead) % cRing] = lAhead;
      if (lAhead)
        lAhead->PrefetchForWalk();
    }
    IFolderData* const lChild = pEach[lIndex].get();
    // Another kind of node (a file's) is asked through its interface.
    TCustomFolderData* const lNode = lRing[lIndex % cRing];
    const TFolderStates lState = lNode ? lNode->GetFolderState() : lChild->GetFolderState();
    const THierarchicalObjectType lType =
        lNode ? lNode->GetHierarchicalObjectType() : lChild->GetHierarchicalObjectType();
    if (lState.Contains(fsRemoving) || !pTypes.Contains(lType))
      continue;
    pTaken[lTaken] = Ref<IHierarchicalElement>(lChild);
    if (!pShown) {
      ++lTaken;
      continue;
    }
    // Another kind of node is left to the fill: it is asked for its values without this
    // lock.
    if (!lNode) {
      pShown[lTaken++] = 0;
      continue;
    }
    // The mark is a compare-and-swap of the child's state word: no lock of the child is
    // taken under this one. A child the state just read shows marked needs none.
    const bool lFirst = !lState.Contains(fsShownInView) && lNode->ChangeFolderStatesInterlocked({fsShownInView}, {});
    uint8_t lRead = TChildList::ssMarked | (lFirst ? TChildList::ssFirstMark : 0);
    // As GetPlainValue reads vt_Folders and vt_Files.
    if (!lState.Contains(fsIsDummyForComparison) && lNode->GetFoldersCount() >= 1)
      lRead |= TChildList::ssHasFolders;
    if (lType != htFile && lNode->GetFilesCount() > 0)
      lRead |= TChildList::ssHasFiles;
    if (lFirst)
      pFirstMarked.push_back(lNode);
    pShown[lTaken++] = lRead;
  }
  return lTaken;
}

void TCustomFolderData::AppendChildrenOfKinds(THierarchicalObjectTypes pTypes,
                                              QList<Ref<IHierarchicalElement>>& pResult, std::vector<uint8_t>* pShown,
                                              bool* pNoList) const
{
  // Children marked for the first time, held by pResult; their own children are marked once
  // this node's lock is let go.
  std::vector<TCustomFolderData*> lFirstMarked;
  {
    TReadLockGuard lGuard(fLock);
    if (pNoList)
      *pNoList = !fSubItems;
    if (!fSubItems)
      return;
    const QList<Ref<IFolderData>>& lChildren = fSubItems->Items();
    const qsizetype lCount = lChildren.size();
    const Ref<IFolderData>* const lEach = lChildren.data();
    // Room for every child; what the walk leaves out is given back at the end.
    const qsizetype lStart = pResult.size();
    const size_t lShownStart = pShown ? pShown->size() : 0;
    pResult.resize(lStart + lCount);
    if (pShown)
      pShown->resize(lShownStart + size_t(lCount));
    Ref<IHierarchicalElement>* const lTaken = pResult.data() + lStart;
    uint8_t* const lStates = pShown ? pShown->data() + lShownStart : nullptr;
    qsizetype lTakenCount = 0;
    try {
      if (lCount < cWalkInPiecesFrom) {
        lTakenCount = WalkChildrenOfKinds(lEach, 0, lCount, pTypes, lTaken, lStates, lFirstMarked);
      } else {
        // A wide folder: the walk waits on memory, so the pool's free workers take stretches
        // of it too, each with its own misses in flight. Each stretch puts what it takes at
        // its own start; the gaps are closed once all have ended.
        const size_t lPieces = size_t((lCount + cWalkPiece - 1) / cWalkPiece);
        std::vector<qsizetype> lTakenIn(lPieces);
        std::vector<std::vector<TCustomFolderData*>> lMarkedIn(lPieces);
        RunPieces(WalkHelpers().get(), lPieces, cWalkHelpers, [&](size_t pPiece) {
          const qsizetype lBegin = qsizetype(pPiece) * cWalkPiece;
          const qsizetype lEnd = std::min(lCount, lBegin + cWalkPiece);
          lTakenIn[pPiece] = WalkChildrenOfKinds(lEach, lBegin, lEnd, pTypes, lTaken + lBegin,
                                                 lStates ? lStates + lBegin : nullptr, lMarkedIn[pPiece]);
        });
        for (size_t lPiece = 0; lPiece < lPieces; ++lPiece) {
          const qsizetype lFrom = qsizetype(lPiece) * cWalkPiece;
          if (lFrom != lTakenCount)
            for (qsizetype lIndex = 0; lIndex < lTakenIn[lPiece]; ++lIndex) {
              lTaken[lTakenCount + lIndex] = std::move(lTaken[lFrom + lIndex]);
              if (lStates)
                lStates[lTakenCount + lIndex] = lStates[lFrom + lIndex];
            }
          lTakenCount += lTakenIn[lPiece];
          lFirstMarked.insert(lFirstMarked.end(), lMarkedIn[lPiece].begin(), lMarkedIn[lPiece].end());
        }
      }
    } catch (...) {
      pResult.resize(lStart);
      if (pShown)
        pShown->resize(lShownStart);
      throw;
    }
    pResult.resize(lStart + lTakenCount);
    if (pShown)
      pShown->resize(lShownStart + size_t(lTakenCount));
  }
  // The nodes lie scattered in the heap, but their addresses are known: the locks further on
  // are asked for while the walk waits for the current one. Many of them are shared with
  // the pool's free workers, as the walk above.
  const auto lMark = [&lFirstMarked](size_t pBegin, size_t pEnd) {
    constexpr size_t cAhead = 16;
    for (size_t lIndex = pBegin; lIndex < pEnd; ++lIndex) {
      if (lIndex + cAhead < pEnd) {
        __builtin_prefetch(&lFirstMarked[lIndex + cAhead]->fLock, 1);
        __builtin_prefetch(&lFirstMarked[lIndex + cAhead]->fSubItems);
      }
      lFirstMarked[lIndex]->MarkChildrenInShownFolder();
    }
  };
  const size_t lMarked = lFirstMarked.size();
  if (lMarked < size_t(cWalkInPiecesFrom)) {
    lMark(0, lMarked);
    return;
  }
  const size_t lPiece = size_t(cWalkPiece);
  RunPieces(WalkHelpers().get(), (lMarked + lPiece - 1) / lPiece, cWalkHelpers,
            [&](size_t pPiece) { lMark(pPiece * lPiece, std::min(lMarked, (pPiece + 1) * lPiece)); });
}

void TCustomFolderData::MarkChildrenInShownFolder() const
{
  // The mark of this folder came first: a child appended under the lock after this walk
  // took it sees the mark when AddSubFolder asks for it.
  TReadLockGuard lGuard(fLock);
  if (!fSubItems)
    return;
  for (const Ref<IFolderData>& lChild : fSubItems->Items())
    lChild->ChangeFolderStatesInterlocked({fsInShownFolder}, {});
}

Ref<IHierarchicalElementEnumerator> TCustomFolderData::GetEnumerator()
{
  return Make<TChildEnumerator>(ChildrenSnapshot(), Ref<IInterface>(static_cast<IFolderData*>(this)), fLock);
}

Ref<IHierarchicalEnumerator> TCustomFolderData::StoredScanEnumerator()
{
  if (!IsLoadedScanFolder())
    return nullptr;
  IKorvalinRoot* lRoot = KorvalinRoot();
  if (!lRoot || (lRoot->GetState() & RootStateStopped) != 0)
    return nullptr;
  return lRoot->CreateEnumerator({heoNoRecursive}, Ref<IHierarchicalBase>(this));
}

Ref<IInterface> TCustomFolderData::StoredStatistic(int pKind)
{
  {
    TReadLockGuard lGuard(fLock);
    if (const auto* lStored =
            dynamic_cast<const TStoredStatistics*>(KeptSum(fStatistics.load(std::memory_order_acquire))))
      if (lStored->Read[pKind])
        return lStored->Values[pKind];
  }
  // Read outside the lock: the store answers with a query of its own.
  Ref<IInterface> lValue;
  if (const Ref<IDistributionProvider> lStored = Supports<IDistributionProvider>(StoredScanEnumerator())) {
    if (pKind == cExtensionKind) {
      lValue = lStored->GetExtensionSizeArray();
    } else if (pKind == cUserKind) {
      lValue = lStored->GetUserSizeArray();
    } else {
      IKorvalinRoot* lRoot = KorvalinRoot();
      const Ref<IFileAges> lAges = FileAgesOf(RootPointer());
      if (lRoot && lAges && lRoot->GetFileAgesDateType() != dtNone)
        lValue = lStored->GetFileAgeDistribution(lAges, lRoot->GetFileAgesDateType());
    }
  }
  Ref<TStatisticSum> lReplaced; // released after the lock
  TWriteLockGuard lGuard(fLock);
  StoreImpliedEntries();
  TStatistics& lStatistics = EnsureStatistics();
  auto* lStored = dynamic_cast<TStoredStatistics*>(lStatistics.Sum);
  if (!lStored) {
    const Ref<TStoredStatistics> lNew = Make<TStoredStatistics>();
    lStored = lNew.get();
    lReplaced = Ref<TStatisticSum>::Adopt(std::exchange(lStatistics.Sum, Ref<TStatisticSum>(lNew).Detach()));
  }
  if (lStored->Read[pKind])
    return lStored->Values[pKind]; // another reader was first
  lStored->Read[pKind] = true;
  lStored->Values[pKind] = lValue;
  return lValue;
}

Ref<ICustomAssocSizeArray> TCustomFolderData::GetExtensionSizeArray()
{
  if (IsLoadedScanFolder())
    return Supports<ICustomAssocSizeArray>(StoredStatistic(cExtensionKind));
  if (!HasKind(cExtensionKind))
    return nullptr;
  return Make<TExtensionSizeArray>(std::unique_ptr<IStatisticSource>(new TFolderStatisticSource(*this, cExtensionKind)),
                                   Ref<IInterface>(static_cast<IFolderData*>(this)));
}

Ref<ICustomAssocSizeArray> TCustomFolderData::GetUserSizeArray()
{
  if (IsLoadedScanFolder())
    return Supports<ICustomAssocSizeArray>(StoredStatistic(cUserKind));
  if (!HasKind(cUserKind))
    return nullptr;
  return Make<TUserSizeArray>(std::unique_ptr<IStatisticSource>(new TFolderStatisticSource(*this, cUserKind)),
                              Ref<IInterface>(static_cast<IFolderData*>(this)));
}

// ---- statistics summed when asked --------------------------------------------------------------

uint64_t TCustomFolderData::StatisticGeneration() const
{
  return CollectsStatistics() ? fStatisticGeneration.load(std::memory_order_acquire) : 0;
}

// The block is used under the node lock (shared), so that it stays while it is used: it
// goes only under the exclusive lock (see ChangeOwnStatistics).
void TCustomFolderData::ChangeOwnEntries(const TStatisticEntry* pEntries, size_t pCount, int pSign)
{
  ChangeOwnPart(true, [&](TStatistics* pStatistics) { pStatistics->Own.AddSorted(pEntries, pCount, pSign); });
}

void TCustomFolderData::EnsureOwnEntry(TStatisticKey pKey)
{
  ChangeOwnPart(true, [&](TStatistics* pStatistics) { pStatistics->Own.Ensure(pKey); });
}

void TCustomFolderData::SetOwnEntryName(TStatisticKeyId pKey, TStatisticKeyId pName)
{
  ChangeOwnPart(true, [&](TStatistics* pStatistics) { pStatistics->Own.SetName(pKey, pName); });
}

void TCustomFolderData::SplitKinds(const std::vector<TStatisticEntry>& pOwn, TStatisticSum& pSum)
{
  // The entries are sorted by their tagged keys: each kind is one run, its keys sorted.
  for (size_t lBegin = 0, lEnd = 0; lBegin < pOwn.size(); lBegin = lEnd) {
    const TStatisticKeyId lKind = pOwn[lBegin].Key >> cKindShift;
    lEnd = lBegin + 1;
    while (lEnd < pOwn.size() && (pOwn[lEnd].Key >> cKindShift) == lKind)
      ++lEnd;
    if (lKind < TStatisticKeyId(cStatisticKinds))
      MergeEntries(pSum.Kinds[lKind], pOwn.data() + lBegin, lEnd - lBegin, 1, cKindKeyMask);
  }
}

void TCustomFolderData::StatisticsChanged()
{
  const TParentWalk lWalk;
  for (TCustomFolderData* lNode = this; lNode; lNode = AsFolderNode(lNode->ParentDuring(lWalk)))
    if (lNode->CollectsStatistics())
      lNode->fStatisticGeneration.fetch_add(1, std::memory_order_acq_rel);
}

std::vector<TStatisticEntry> TCustomFolderData::SubtreeStatistics(int pKind)
{
  return SubtreeSum(true)->Kinds[pKind];
}

// The generation is read first: a change that lands while the sum is made moves it, and
// the sum kept with the older generation is not used again. The folders whose sums are
// under way are kept in a list of their own, each with the sub-folders still to add (a
// loop, not a call per level: no thread's stack limits the depth of a tree).
Ref<TCustomFolderData::TStatisticSum> TCustomFolderData::SubtreeSum(bool pKeep)
{
  struct TPart
  {
    TCustomFolderData* Folder = nullptr;
    bool Keep = false;
    uint64_t Generation = 0;
    Ref<TStatisticSum> Sum;
    std::vector<Ref<IFolderData>> Children; // the sub-folders
    size_t Next = 0;                        // the first not yet added
  };
  std::vector<TPart> lUnderWay;
  // The own entries of the folder begun last (one buffer for the whole walk).
  std::vector<TStatisticEntry> lOwn;
  // The finished sum of pFolder; nil when its part is under way (the last one), or when
  // its entries went into pInto, the sum of its parent under way, already: a folder
  // without sub-folders (most of them) needs no sum of its own.
  const auto lBegin = [&lUnderWay, &lOwn](TCustomFolderData& pFolder, bool pKeepSum,
                                          TStatisticSum* pInto) -> Ref<TStatisticSum> {
    if (!pFolder.CollectsStatistics())
      return Make<TStatisticSum>();
    TPart lPart;
    lPart.Folder = &pFolder;
    lPart.Keep = pKeepSum;
    lPart.Generation = pFolder.fStatisticGeneration.load(std::memory_order_acquire);
    Ref<TStatisticSum> lSum;
    {
      TReadLockGuard lGuard(pFolder.fLock);
      TStatistics* lStatistics = pFolder.fStatistics.load(std::memory_order_acquire);
      if (TStatisticSum* lKept = pFolder.KeptSum(lStatistics); lKept && lKept->Generation == lPart.Generation)
        return Ref<TStatisticSum>(lKept);
      if (pFolder.fSubItems)
        for (int lIndex = 0; lIndex < pFolder.fSubItems->GetCount(); ++lIndex) {
          Ref<IFolderData> lChild = pFolder.fSubItems->GetItem(lIndex);
          if (AsFolderNode(lChild.get()))
            lPart.Children.push_back(std::move(lChild));
        }
      if (lPart.Children.empty() && pInto) {
        if (lStatistics) {
          pFolder.OwnEntries(*lStatistics, lOwn);
          SplitKinds(lOwn, *pInto);
        }
        return nullptr;
      }
      lSum = Make<TStatisticSum>();
      if (lStatistics) {
        pFolder.OwnEntries(*lStatistics, lOwn);
        SplitKinds(lOwn, *lSum);
      }
    }
    lSum->Generation = lPart.Generation;
    lPart.Sum = std::move(lSum);
    lUnderWay.push_back(std::move(lPart));
    return nullptr;
  };
  Ref<TStatisticSum> lFinished = lBegin(*this, pKeep, nullptr);
  while (!lUnderWay.empty()) {
    if (lFinished) {
      // The sum of the last sub-folder begun goes into its parent's.
      TStatisticSum& lSum = *lUnderWay.back().Sum;
      for (int lKind = 0; lKind < cStatisticKinds; ++lKind)
        MergeEntries(lSum.Kinds[lKind], lFinished->Kinds[lKind], 1);
      lFinished = nullptr;
    }
    TPart& lPart = lUnderWay.back();
    if (lPart.Next < lPart.Children.size()) {
      TCustomFolderData* lChild = AsFolderNode(lPart.Children[lPart.Next++].get());
      lFinished = lBegin(*lChild, lChild->GetFoldersCount() >= cKeptSumFolders, lPart.Sum.get());
      continue;
    }
    // A folder without sub-folders keeps no sum: its sum is its own entries, read as fast
    // as the kept copy (a reader that reads the file ages of every files node kept one per
    // node).
    if (lPart.Keep && !lPart.Children.empty()) {
      TWriteLockGuard lGuard(lPart.Folder->fLock);
      lPart.Folder->StoreImpliedEntries();
      TStatistics& lStatistics = lPart.Folder->EnsureStatistics();
      if (!lStatistics.Sum || lStatistics.Sum->Generation <= lPart.Generation)
        Ref<TStatisticSum>::Adopt(std::exchange(lStatistics.Sum, Ref<TStatisticSum>(lPart.Sum).Detach()));
    }
    lFinished = std::move(lPart.Sum);
    lUnderWay.pop_back();
  }
  return lFinished;
}

Ref<TCustomFolderData::TStatisticSum> TCustomFolderData::SumOf(IInterface* pChild)
{
  TCustomFolderData* lFolder = AsFolderNode(pChild);
  if (!lFolder || !lFolder->CollectsStatistics())
    return nullptr;
  {
    // A node without statistics of its own and without children (one just made) has
    // nothing to give: no sum is made for it.
    TReadLockGuard lGuard(lFolder->fLock);
    if (!lFolder->fStatistics.load(std::memory_order_acquire) && !lFolder->fSubItems)
      return nullptr;
  }
  Ref<TStatisticSum> lSum = lFolder->SubtreeSum(false);
  for (const std::vector<TStatisticEntry>& lKind : lSum->Kinds)
    if (!lKind.empty())
      return lSum;
  return nullptr;
}

Ref<TCustomFolderData::TStatisticSum> TCustomFolderData::SumOf(const Ref<TSubFolderList>& pChildren)
{
  if (!pChildren)
    return nullptr;
  Ref<TStatisticSum> lSum = Make<TStatisticSum>();
  bool lAny = false;
  for (int lIndex = 0; lIndex < pChildren->GetCount(); ++lIndex)
    if (Ref<TStatisticSum> lChild = SumOf(pChildren->GetItem(lIndex).get())) {
      lAny = true;
      for (int lKind = 0; lKind < cStatisticKinds; ++lKind)
        MergeEntries(lSum->Kinds[lKind], lChild->Kinds[lKind], 1);
    }
  return lAny ? lSum : nullptr;
}

// Entries that end at zero are dropped, so that parts that only passed a change on (a
// level published before it became the "[Files]" node) take no room.
void TCustomFolderData::ChangeOwnStatistics(const std::vector<TStatisticEntry>* pKinds, int pSign, bool pLocked)
{
  const std::vector<TStatisticEntry>* lKinds[cStatisticKinds];
  for (int lKind = 0; lKind < cStatisticKinds; ++lKind)
    lKinds[lKind] = &pKinds[lKind];
  ChangeOwnStatistics(lKinds, pSign, pLocked);
}

void TCustomFolderData::ChangeOwnStatistics(const std::vector<TStatisticEntry>* const* pKinds, int pSign, bool pLocked)
{
  if (!CollectsStatistics())
    return;
  std::vector<TStatisticEntry> lTagged;
  bool lChanged[cStatisticKinds] = {};
  for (int lKind = 0; lKind < cStatisticKinds; ++lKind) {
    if (!HasKind(lKind) || !pKinds[lKind] || pKinds[lKind]->empty())
      continue;
    lChanged[lKind] = true;
    for (TStatisticEntry lEntry : *pKinds[lKind]) {
      lEntry.Key = KindKey(lKind, lEntry.Key);
      lTagged.push_back(lEntry);
    }
  }
  if (lTagged.empty())
    return;
  auto lChange = [&](TStatistics& pStatistics) {
    pStatistics.Own.AddSorted(lTagged.data(), lTagged.size(), pSign);
    if (pSign < 0)
      for (int lKind = 0; lKind < cStatisticKinds; ++lKind)
        if (lChanged[lKind])
          pStatistics.Own.DropZeroEntries(KindKey(lKind, 0), KindKey(lKind, cKindKeyMask));
  };
  if (!pLocked) {
    ChangeOwnPart(true, [&](TStatistics* pStatistics) { lChange(*pStatistics); });
    return;
  }
  StoreImpliedEntries();
  TStatistics& lStatistics = EnsureStatistics();
  lChange(lStatistics);
  // A part given back to a new child (a folder level that became the "[Files]" node)
  // leaves nothing here: the block goes, as nobody can be using it.
  if (pSign < 0 && lStatistics.Own.Count() == 0 && !lStatistics.Sum)
    FreeStatistics(fStatistics.exchange(nullptr, std::memory_order_acq_rel), 0);
}

void TCustomFolderData::ChangeOwnStatistics(const TTotals& pTotals, int pSign)
{
  ChangeOwnStatistics(pTotals.Statistics, pSign, false);
}

Ref<IFileAgeDistribution> TCustomFolderData::GetFileAgeDistribution(const Ref<IFileAges>& pFileAges,
                                                                    TDateType pDateType)
{
  if (pFileAges || pDateType != dtNone)
    throw ENotSupportedException(ResStr("Folder data can only provide the file ages as configured during the scan"));
  // A loaded scan answers the intervals and the date of its root from its store.
  if (IsLoadedScanFolder())
    return Supports<IFileAgeDistribution>(StoredStatistic(cAgeKind));
  if (!HasKind(cAgeKind))
    return nullptr;
  return Make<TFolderAgeDistribution>(*this, FileAgesOf(RootPointer()), fAgeIntervals);
}

bool TCustomFolderData::HasKind(int pKind) const
{
  if (!CollectsStatistics())
    return false;
  switch (pKind) {
  case cExtensionKind: return (fStatisticFlags & cExtensions) != 0;
  case cUserKind: return (fStatisticFlags & cUsers) != 0;
  default: return fAgeIntervals > 0;
  }
}

// What a scan thread needs to sort files into the age intervals of a root: read from the
// root and the settings at most once a second per thread, so that counting a file takes
// no reference on objects that every scan thread shares. Ages count from today's local
// midnight, as with every file-age distribution (TFileAgeRules).
struct TAgeClassifier
{
  const IHierarchicalRoot* Root = nullptr;
  std::chrono::steady_clock::time_point Read;
  std::vector<uint64_t> Limits;
  TDateType DateType = dtLastChange;
};

int TCustomFolderData::AgeIntervalOf(const Ref<IMetaDataFormatter>& pItem)
{
  auto* lItem = DynamicCast<IHierarchicalBase>(pItem.get());
  if (!lItem)
    return -1;
  thread_local TAgeClassifier tClassifier;
  const auto lClock = std::chrono::steady_clock::now();
  if (tClassifier.Root != RootPointer() || lClock - tClassifier.Read >= std::chrono::seconds(1)) {
    tClassifier.Root = RootPointer();
    tClassifier.Read = lClock;
    Ref<IFileAges> lAges;
    if (Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(RootPointer()))
      lAges = lProvider->GetFileAges();
    tClassifier.Limits = TFileAgeRules::LimitsOf(TFileAgeRules::BoundsOf(lAges), DateOf(Now()));
    tClassifier.DateType = TModelSettings::Current()->FileAgesDateType;
    if (tClassifier.DateType != dtLastAccess && tClassifier.DateType != dtCreation)
      tClassifier.DateType = dtLastChange;
  }
  if (tClassifier.Limits.empty())
    return -1;
  const int lIndex =
      TFileAgeRules::IntervalOf(tClassifier.Limits, TFileAgeRules::FileDateOf(*lItem, tClassifier.DateType));
  return lIndex < int(fAgeIntervals) ? lIndex : -1;
}

void TCustomFolderData::AddSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude)
{
  TContainerHierarchicalElement::AddSizes(pFormattable, pMetaDataToExclude);
  AddFileAge(pFormattable, pFormattable);
}

void TCustomFolderData::AddFileAge(const Ref<IMetaDataFormatter>& pItem, const Ref<IMetaDataFormatter>& pValues)
{
  if (!HasKind(cAgeKind))
    return;
  const int lIndex = AgeIntervalOf(pItem);
  if (lIndex < 0)
    return;
  const TStatisticKeyId lKey = TStatisticKeyId(lIndex + 1);
  const TStatisticEntry lEntry{KindKey(cAgeKind, lKey), lKey, pValues->GetPlainValue(Own(vt_Files)),
                               pValues->GetPlainValue(Own(vt_Size)), pValues->GetPlainValue(Own(vt_Allocated))};
  ChangeOwnEntries(&lEntry, 1, 1);
  StatisticsChanged();
}

TCompressionStates TCustomFolderData::SetAttributes(TAttributes pAttributes)
{
  SetAttributesField(pAttributes);
  const TCompressionStates lStates =
      (pAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0 ? TCompressionStates{compr_yes} : TCompressionStates{compr_no};
  SetCompressionField(lStates);
  return lStates;
}

bool TCustomFolderData::HasSubFolders()
{
  return GetFoldersCount() > 0;
}

bool TCustomFolderData::HasChildren()
{
  if (GetFoldersCount() >= 1)
    return true;
  if (TModelSettings::Current()->FilesInTree && RootHas(RootStateValid)) {
    if (GetFilesCount() >= 1)
      return true;
    TReadLockGuard lGuard(fLock);
    return fSubItems && fSubItems->GetCount() > 0;
  }
  return false;
}

bool TCustomFolderData::ContainsChildOfType(THierarchicalObjectType pType)
{
  Ref<IHierarchicalElementEnumerator> lChildren = GetEnumerator();
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetHierarchicalObjectType() == pType)
      return true;
  return false;
}

bool TCustomFolderData::IsStopping()
{
  return GetFolderState().Contains(fsRemoving) || RootHas(RootStateStopped);
}

bool TCustomFolderData::IsPending()
{
  const TFolderStates lState = GetFolderState();
  if (lState.Contains(fsSubFolderScanningFinished))
    return false;
  if (RootPointer() && !RootHas(RootStateScanRunning))
    return false;
  if (lState.Contains(fsScanning))
    return true;
  if (!HasSubFolders())
    return false;
  const auto lStart = std::chrono::steady_clock::now();
  Ref<IHierarchicalElementEnumerator> lChildren = GetEnumerator();
  while (lChildren->MoveNext()) {
    if (Ref<IPending> lPending = Supports<IPending>(lChildren->GetCurrent()))
      if (lPending->IsPending())
        return true;
    if (std::chrono::steady_clock::now() - lStart >= cPendingWalkLimit) {
      tPendingWalkCutShort = true;
      const TFolderStates lNow = GetFolderState();
      return !lNow.Contains(fsRemoving) && !lNow.Contains(fsSubFolderScanningFinished);
    }
  }
  ChangeFolderStatesInterlocked({fsSubFolderScanningFinished}, {});
  return false;
}

void TCustomFolderData::CancelPendingScans(bool pWait)
{
  if (!RootPointer())
    return;
  const TRootStates lRoot = RootState();
  if ((lRoot & RootStateStopped) != 0 &&
      (lRoot & (RootStateScanning | RootStateScanRunning | RootStateCompareReversed)) == 0)
    return;
  const bool lFinished = GetFolderState().Contains(fsSubFolderScanningFinished);
  if ((lRoot & RootStateScanRunning) != 0 && lFinished)
    return;
  // Walk a snapshot of each level: no node lock is held while another node is called.
  QList<Ref<IHierarchicalElement>> lPending;
  {
    Ref<IHierarchicalElementEnumerator> lChildren = GetEnumerator();
    while (lChildren->MoveNext())
      lPending.append(lChildren->GetCurrent());
  }
  while (!lPending.isEmpty()) {
    Ref<IHierarchicalElement> lChild = lPending.takeLast();
    lChild->ChangeFolderStatesInterlocked({fsRemoving}, {});
    if (lFinished || lChild->GetHierarchicalObjectType() == htFile)
      continue;
    if (TCustomFolderData* lFolder = AsFolderNode(lChild.get())) {
      Ref<IHierarchicalElementEnumerator> lGrandChildren = lFolder->GetEnumerator();
      while (lGrandChildren->MoveNext())
        lPending.append(lGrandChildren->GetCurrent());
    }
  }
  if (pWait)
    WaitWhilePending();
}

void TCustomFolderData::WaitWhilePending()
{
  WaitForStateChanges([this] {
    // A walk cut short saw no end but got further (the finished children keep their
    // mark): it goes on at once, not after the next change.
    for (;;) {
      tPendingWalkCutShort = false;
      if (!IsPending())
        return true;
      if (!tPendingWalkCutShort)
        return false;
    }
  });
}

// ---- folder states -----------------------------------------------------------------------------

void TCustomFolderData::MarkLongPathsBelow(Ref<IHierarchicalElement> pAncestor)
{
  while (pAncestor) {
    TCustomFolderData* const lFolder = AsFolderNode(pAncestor.get());
    if (!lFolder) {
      pAncestor->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
      return;
    }
    // The folder's own change without its walk to the parent (which this loop takes over);
    // the mark alone changes no placeholder state.
    if (!lFolder->TContainerHierarchicalElement::ChangeFolderStatesInterlocked({fsContainsLongPaths}, {}))
      return;
    pAncestor = lFolder->GetParent();
  }
}

bool TCustomFolderData::ChangeFolderStatesInterlocked(TFolderStates pInlcude, TFolderStates pExclude)
{
  const TFolderStates lOld = GetFolderState();
  const bool lChanged = TContainerHierarchicalElement::ChangeFolderStatesInterlocked(pInlcude, pExclude);
  if (lChanged && pInlcude.Contains(fsContainsLongPaths) && !lOld.Contains(fsContainsLongPaths))
    MarkLongPathsBelow(GetParent());
  // A placeholder of a comparison stands for a folder that only the other scan has: it is
  // not one of its tree's folders, so it leaves the counts of its ancestors, which took it
  // in when it was made (and comes back into them should it stop being one).
  if (lChanged && GetHierarchicalObjectType() == htFolder) {
    const bool lWasDummy = lOld.Contains(fsIsDummyForComparison);
    const bool lIsDummy = GetFolderState().Contains(fsIsDummyForComparison);
    const Ref<IHierarchicalElement> lParent = lWasDummy != lIsDummy ? GetParent() : nullptr;
    if (TCustomFolderData* lFolder = AsFolderNode(lParent.get()))
      lFolder->AddToFolderCounts(lIsDummy ? -1 : 1);
  }
  // Automatic unloading of finished folders belongs to the data model unloader.
  return lChanged;
}

// ---- totals ------------------------------------------------------------------------------------

void TCustomFolderData::SnapshotTotals(const Ref<IFolderData>& pSource, TTotals& pTotals, bool pStatistics)
{
  if (TCustomFolderData* lFolder = AsFolderNode(pSource.get())) {
    pTotals.Size = lFolder->GetSize();
    pTotals.Allocated = lFolder->GetAllocated();
    pTotals.Files = lFolder->GetFilesCount();
    pTotals.Folders = lFolder->GetFolderState().Contains(fsIsDummyForComparison) ? 0 : lFolder->GetFoldersCount();
    pTotals.Compression = lFolder->GetCompression();
    pTotals.LastAccess = lFolder->LastAccessDateField();
    pTotals.LastChange = lFolder->LastChangeDateField();
    if (pStatistics && lFolder->CollectsStatistics()) {
      // The sum is read where it is (it does not change once handed out), not copied.
      pTotals.Sum = lFolder->SubtreeSum(false);
      for (int lKind = 0; lKind < cStatisticKinds; ++lKind)
        if (lFolder->HasKind(lKind))
          pTotals.Statistics[lKind] = &pTotals.Sum->Kinds[lKind];
    }
  } else {
    pTotals.Size = pSource->GetPlainValue(Own(vt_Size));
    pTotals.Allocated = pSource->GetPlainValue(Own(vt_Allocated));
    pTotals.Files = pSource->GetPlainValue(Own(vt_Files));
    pTotals.Folders = pSource->GetPlainValue(Own(vt_Folders));
    pTotals.Compression =
        TCompressionStates::FromBits(static_cast<uint8_t>(pSource->GetPlainValue(CompressionStateColumn)));
    pTotals.LastAccess = pSource->GetLastAccessDate();
    pTotals.LastChange = pSource->GetLastChangeDate();
    if (pStatistics) {
      pTotals.Sum = Make<TStatisticSum>();
      if (auto* lArray = dynamic_cast<TCustomAssocSizeArray*>(pSource->GetExtensionSizeArray().get())) {
        pTotals.Sum->Kinds[cExtensionKind] = lArray->Store().Snapshot();
        pTotals.Statistics[cExtensionKind] = &pTotals.Sum->Kinds[cExtensionKind];
      }
      if (auto* lArray = dynamic_cast<TCustomAssocSizeArray*>(pSource->GetUserSizeArray().get())) {
        pTotals.Sum->Kinds[cUserKind] = lArray->Store().Snapshot();
        pTotals.Statistics[cUserKind] = &pTotals.Sum->Kinds[cUserKind];
      }
    }
  }
  pTotals.LongPaths = pSource->GetFolderState().Contains(fsContainsLongPaths);
}

// Changes this node only: dates (raised, never lowered), the totals as atomic adds, and
// the statistics generation (the statistics themselves change in one node's own part,
// before this).
void TCustomFolderData::ApplyTotals(const TTotals& pTotals, int pSign, TQivFileTime pLimit)
{
  if (CollectsStatistics())
    fStatisticGeneration.fetch_add(1, std::memory_order_acq_rel);
  auto lPlausible = [&pLimit](TQivFileTime pDate) { return pLimit.Date == 0 || pDate.Date <= pLimit.Date; };
  if (lPlausible(pTotals.LastAccess))
    RaiseLastAccessDateField(pTotals.LastAccess);
  if (lPlausible(pTotals.LastChange))
    RaiseLastChangeDateField(pTotals.LastChange);
  AddToSizeField(pSign * pTotals.Size);
  AddToAllocatedField(pSign * pTotals.Allocated);
  AddToFilesCount(pSign * pTotals.Files);
  AddToFoldersCount(pSign * pTotals.Folders);
  if (pSign > 0) {
    AddCompression(pTotals.Compression);
    if (pTotals.LongPaths)
      TContainerHierarchicalElement::ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
  }
}

TQivFileTime TCustomFolderData::PlausibleDateLimit() const
{
  IKorvalinRoot* lRoot = KorvalinRoot();
  return lRoot ? lRoot->GetLatestPlausibleItemDate() : TQivFileTime();
}

// The ancestors of a folder node, parent after child, read during one walk up (TParentWalk):
// no counts while the walk lasts.
namespace {

using TFolderChain = QVarLengthArray<TCustomFolderData*, 32>;

// pFirst and its ancestors as long as they are folder nodes; the first other kind of
// parent, counted, as IFolderData in pOther (nil when the chain ends at the top).
void CollectFolderChain(const TParentWalk& pWalk, TCustomFolderData* pFirst, TFolderChain& pChain,
                        Ref<IFolderData>& pOther)
{
  for (TCustomFolderData* lFolder = pFirst; lFolder;) {
    pChain.append(lFolder);
    IHierarchicalElement* const lParent = lFolder->ParentDuring(pWalk);
    if (!lParent)
      return;
    lFolder = AsFolderNode(lParent);
    if (!lFolder)
      pOther = Supports<IFolderData>(Ref<IHierarchicalElement>(lParent));
  }
}

} // namespace

void TCustomFolderData::AddTotalsUpward(const TTotals& pTotals, const std::function<Ref<IFolderData>()>& pSource)
{
  // The chain from this node up, so that the topmost ancestor is updated first. Another
  // kind of node above carries the sizes on to its own ancestors before that, outside the
  // walk (it may call anywhere): the chain is counted for that while.
  TFolderChain lChain;
  Ref<IFolderData> lOther;
  QVarLengthArray<Ref<IHierarchicalElement>, 32> lHeld;
  {
    const TParentWalk lWalk;
    CollectFolderChain(lWalk, this, lChain, lOther);
    if (!lOther) {
      ApplyTotalsDownward(lChain.data(), lChain.size(), pTotals);
      return;
    }
    for (TCustomFolderData* lFolder : lChain)
      lHeld.append(Ref<IHierarchicalElement>(static_cast<IHierarchicalElement*>(lFolder)));
  }
  lOther->AddSizesRecursive(pSource());
  ApplyTotalsDownward(lChain.data(), lChain.size(), pTotals);
}

// Asks no more of a node than its root's date limit (an atomic read): a walk may be under way.
void TCustomFolderData::ApplyTotalsDownward(TCustomFolderData* const* pChain, qsizetype pCount, const TTotals& pTotals)
{
  // The nodes of a chain mostly share their root: its limit is asked once per root.
  IHierarchicalRoot* lRoot = nullptr;
  TQivFileTime lLimit;
  for (qsizetype lIndex = pCount - 1; lIndex >= 0; --lIndex) {
    TCustomFolderData* lFolder = pChain[lIndex];
    if (lIndex == pCount - 1 || lFolder->RootPointer() != lRoot) {
      lRoot = lFolder->RootPointer();
      lLimit = lFolder->PlausibleDateLimit();
    }
    lFolder->ApplyTotals(pTotals, 1, lLimit);
  }
}

void TCustomFolderData::AddSizesRecursive(const Ref<IFolderData>& pSource)
{
  TTotals lTotals;
  SnapshotTotals(pSource, lTotals, true);
  // The statistics are stored once, here; the walk up moves the generations.
  ChangeOwnStatistics(lTotals, 1);
  AddTotalsUpward(lTotals, [&pSource] { return pSource; });
}

void TCustomFolderData::TakeLevel(const TLevelSums& pSums, const std::function<Ref<IFolderData>()>& pMakeNode)
{
  if (pSums.Count > 0 && CollectsStatistics()) {
    // The kinds this folder collects, as ChangeOwnStatistics keeps them.
    thread_local std::vector<TStatisticEntry> tKept;
    const TStatisticEntry* lEntries = pSums.Entries;
    size_t lCount = pSums.Count;
    const bool lAll = std::all_of(pSums.Entries, pSums.Entries + pSums.Count, [this](const TStatisticEntry& pEntry) {
      return HasKind(int(pEntry.Key >> cKindShift));
    });
    if (!lAll) {
      tKept.clear();
      std::copy_if(pSums.Entries, pSums.Entries + pSums.Count, std::back_inserter(tKept),
                   [this](const TStatisticEntry& pEntry) { return HasKind(int(pEntry.Key >> cKindShift)); });
      lEntries = tKept.data();
      lCount = tKept.size();
    }
    if (lCount > 0)
      TakeLevelEntries(lEntries, lCount);
  }
  TTotals lTotals;
  static_cast<TFileTotals&>(lTotals) = pSums;
  AddTotalsUpward(lTotals, pMakeNode);
}

void TCustomFolderData::AttachLevel(const Ref<IFolderData>& pLevel)
{
  TCustomFolderData* lLevel = AsFolderNode(pLevel.get());
  if (!lLevel) {
    AddSizesRecursive(pLevel);
    pLevel->SetParentFolder(SelfRef(), true);
    return;
  }
  lLevel->ExchangeParent(Ref<IHierarchicalElement>(this));
  bool lAdded = false;
  {
    TWriteLockGuard lGuard(fLock);
    if (!GetFolderState().Contains(fsRemoving)) {
      AppendChild(pLevel);
      lAdded = true;
    }
  }
  TTotals lTotals;
  // A folder being removed takes no child: it keeps the level's statistics in its own
  // part, as it keeps the level's totals.
  SnapshotTotals(pLevel, lTotals, !lAdded);
  if (!lAdded)
    ChangeOwnStatistics(lTotals, 1);
  else if (GetFolderState().Contains(fsShownInView))
    pLevel->ChangeFolderStatesInterlocked({fsInShownFolder}, {});
  AddTotalsUpward(lTotals, [&pLevel] { return pLevel; });
}

void TCustomFolderData::SubSizesRecursive(const Ref<IFolderData>& pSource, bool pNotify)
{
  if (!RootPointer())
    return;
  TTotals lTotals;
  SnapshotTotals(pSource, lTotals, true);
  ChangeOwnStatistics(lTotals, -1);
  SubTotalsUpward(lTotals, pSource, pNotify);
}

void TCustomFolderData::SubTotalsUpward(const TTotals& pTotals, const Ref<IFolderData>& pSource, bool pNotify)
{
  // The chain from this node up (a loop, not a call per level: no thread's stack limits
  // the depth of a tree); another kind of node above takes the sizes from its own
  // ancestors first.
  QVarLengthArray<Ref<IFolderData>, 32> lChain;
  Ref<IFolderData> lNode(this);
  while (lNode) {
    TCustomFolderData* lFolder = AsFolderNode(lNode.get());
    if (!lFolder) {
      lNode->SubSizesRecursive(pSource, pNotify);
      break;
    }
    lChain.append(lNode);
    lNode = lFolder->GetParentFolder();
  }
  for (qsizetype lIndex = lChain.size() - 1; lIndex >= 0; --lIndex) {
    TCustomFolderData* lFolder = AsFolderNode(lChain[lIndex].get());
    lFolder->ApplyTotals(pTotals, -1, lFolder->PlausibleDateLimit());
    if (pNotify)
      NotifyRoot(lFolder->RootPointer(), Ref<IHierarchicalObject>(lFolder), tvoChanged);
  }
}

void TCustomFolderData::CompactChildren()
{
  TWriteLockGuard lGuard(fLock);
  if (fSubItems)
    fSubItems->Squeeze();
}

int64_t TCustomFolderData::IncrementFolderCount()
{
  return AddToFolderCounts(1);
}

int64_t TCustomFolderData::AddToFolderCounts(int64_t pDelta)
{
  const int64_t lCount = AddToFoldersCount(pDelta);
  // Every ancestor in one walk; another kind of node counts on to its own ancestors, after
  // the walk. Such a node (the folder of all scans) is only told of one more: it takes
  // its totals from its members when it rebuilds them.
  Ref<IFolderData> lOther;
  {
    const TParentWalk lWalk;
    IHierarchicalElement* lParent = ParentDuring(lWalk);
    while (lParent) {
      TCustomFolderData* lFolder = AsFolderNode(lParent);
      if (!lFolder) {
        lOther = Supports<IFolderData>(Ref<IHierarchicalElement>(lParent));
        break;
      }
      lFolder->AddToFoldersCount(pDelta);
      lParent = lFolder->ParentDuring(lWalk);
    }
  }
  if (lOther && pDelta > 0)
    lOther->IncrementFolderCount();
  return lCount;
}

// ---- children ----------------------------------------------------------------------------------

void TCustomFolderData::AppendChild(const Ref<IFolderData>& pChild)
{
  if (!fSubItems)
    fSubItems = Make<TSubFolderList>();
  fSubItems->Add(pChild);
  if (pChild->GetHierarchicalObjectType() == htFileCollection)
    fSubItems->SetFilesNode(pChild);
}

// A child brings its subtree statistics into this folder's sum; this folder's own part
// gives them back, so that the sums stay what they were (AddSizesRecursive is what adds).
void TCustomFolderData::AddSubFolder(const Ref<IFolderData>& pChild)
{
  const Ref<TStatisticSum> lSum = CollectsStatistics() ? SumOf(pChild.get()) : nullptr;
  bool lAdded = false;
  {
    TWriteLockGuard lGuard(fLock);
    if (!GetFolderState().Contains(fsRemoving)) {
      AppendChild(pChild);
      lAdded = true;
      if (lSum)
        ChangeOwnStatistics(lSum->Kinds, -1, true);
    }
  }
  if (lAdded && lSum)
    StatisticsChanged();
  // Before the child is announced: a view that shows this folder hears of it.
  if (lAdded && GetFolderState().Contains(fsShownInView))
    pChild->ChangeFolderStatesInterlocked({fsInShownFolder}, {});
  if (pChild->GetHierarchicalObjectType() == htFolder && !RootHas(RootStateLoadedScan))
    CreateFilesNodeIfNeeded(IncrementFolderCount(), false);
}

// After a new sub-folder: the first sub-folder of a folder that already holds files
// (outside a running scan of it) moves those files under a new "[Files]" node.
void TCustomFolderData::CreateFilesNodeIfNeeded(int64_t pNewFolderCount, bool)
{
  if (pNewFolderCount != 1)
    return;
  const TFolderStates lState = GetFolderState();
  if (lState.Contains(fsScanning) || lState.Contains(fsRemoving) || GetFilesCount() < 1)
    return;
  if (RootHas(RootStateScanRunning | RootStateCompareReversed) || GetFilesNode())
    return;
  CreateChild(Ref<IHierarchicalElement>(this), KorvalinRoot(), htFileCollection, Ref<IHierarchicalBase>(this));
}

void TCustomFolderData::RemoveSubFolder(const Ref<IFolderData>& pChild)
{
  if (!RootPointer())
    return;
  Ref<TSubFolderList> lList = SubItems();
  if (lList && lList->GetCount() > 0) {
    if (!pChild->GetFolderState().Contains(fsRemoving))
      SubSizesRecursive(pChild, true);
    // The child takes its subtree statistics out of this folder's sum; this folder's own
    // part keeps them, as the totals keep its sizes (SubSizesRecursive is what takes).
    const Ref<TStatisticSum> lSum = CollectsStatistics() ? SumOf(pChild.get()) : nullptr;
    bool lRemoved = false;
    {
      TWriteLockGuard lGuard(fLock);
      if (fSubItems && fSubItems->Remove(pChild) >= 0) {
        lRemoved = true;
        if (lSum)
          ChangeOwnStatistics(lSum->Kinds, 1, true);
      }
    }
    if (lRemoved && lSum)
      StatisticsChanged();
  }
  // An emptied "[Files]" node disappears.
  if (GetHierarchicalObjectType() == htFileCollection && GetFilesCount() == 0 &&
      !GetFolderState().Contains(fsIsDummyForComparison) && GetParent())
    Remove(false);
}

Ref<IHierarchicalElement> TCustomFolderData::FindChild(const QList<Ref<IFolderData>>& pCandidates, const QString& pName,
                                                       THierarchicalObjectTypes pTypes)
{
  // Names of local items are compared exactly, as the file system's bytes: the wanted
  // name is encoded once, and no child's name becomes text. A name the codec cannot
  // carry back exactly (made up elsewhere) is compared as text.
  const QByteArray lBytes = EncodeFileName(pName);
  const bool lByBytes = DecodeFileName(lBytes) == pName;
  const std::string_view lWanted(lBytes.constData(), size_t(lBytes.size()));
  for (const Ref<IFolderData>& lCandidate : pCandidates) {
    if (!lCandidate)
      throw EInvalidOperation(QStringLiteral("Enumerator returned a null value. Path: ") + GetFullPath());
    if (!pTypes.Contains(lCandidate->GetHierarchicalObjectType()))
      continue;
    if (pName.isEmpty() || (lByBytes ? lCandidate->HasNameBytes(lWanted) : lCandidate->GetObjectName() == pName))
      return lCandidate;
  }
  return nullptr;
}

Ref<IHierarchicalElement> TCustomFolderData::GetSubFolder(const QString& pSubFolderName, bool pCreate,
                                                          THierarchicalObjectTypes pHierarchicalObjectType)
{
  const THierarchicalObjectType lOwnType = GetHierarchicalObjectType();
  if ((pHierarchicalObjectType == THierarchicalObjectTypes{htFolder} && lOwnType == htFileCollection) ||
      GetFolderState().Contains(fsRemoving) || !RootPointer())
    return nullptr;
  {
    // Looked up in place under the shared lock: no copy of the list, nothing let go later.
    TReadLockGuard lGuard(fLock);
    if (fSubItems)
      if (Ref<IHierarchicalElement> lFound = FindChild(fSubItems->Items(), pSubFolderName, pHierarchicalObjectType))
        return lFound;
  }
  if (pHierarchicalObjectType.Contains(htFile) && lOwnType == htFolder)
    if (Ref<IFolderData> lFiles = GetFilesNode())
      if (Ref<IHierarchicalElement> lFound = lFiles->GetSubFolder(pSubFolderName, false, pHierarchicalObjectType))
        return lFound;
  const TFolderStates lState = GetFolderState();
  if (!pCreate || lState.Contains(fsScanning) || lState.Contains(fsRemoving))
    return nullptr;
  THierarchicalObjectType lType = htFile;
  if (!pHierarchicalObjectType.Contains(htFile)) {
    const uint8_t lBits = pHierarchicalObjectType.Bits();
    if (lBits == 0 || (lBits & (lBits - 1)) != 0)
      throw EInvalidOperation(QStringLiteral("ToHierarchicalObjectType() can only be called if a single flag is set."));
    lType = static_cast<THierarchicalObjectType>(__builtin_ctz(lBits));
  }
  if (lType == htFileCollection)
    return CreateChild(Ref<IHierarchicalElement>(this), KorvalinRoot(), htFileCollection,
                       HasSubFolders() ? nullptr : Ref<IHierarchicalBase>(this));
  Ref<IFolderData> lNew = CreateChild(nullptr, KorvalinRoot(), lType, nullptr);
  dynamic_cast<TBaseHierarchicalObject&>(*lNew).SetValue(Own(vt_Name), pSubFolderName);
  {
    TWriteLockGuard lGuard(fLock);
    // A node created meanwhile by another thread wins.
    if (fSubItems)
      if (Ref<IHierarchicalElement> lFound = FindChild(fSubItems->Items(), pSubFolderName, pHierarchicalObjectType))
        return lFound;
    lNew->SetParentFolder(Ref<IFolderData>(this), false);
    AppendChild(lNew);
  }
  // As every child this folder takes: a view that shows the folder hears of the new one.
  if (GetFolderState().Contains(fsShownInView))
    lNew->ChangeFolderStatesInterlocked({fsInShownFolder}, {});
  if (lType == htFolder)
    CreateFilesNodeIfNeeded(IncrementFolderCount(), false);
  NotifyRoot(RootPointer(), lNew, tvoAdd);
  return lNew;
}

// ---- assignment --------------------------------------------------------------------------------

void TCustomFolderData::Assign(const Ref<IHierarchicalBase>& Source)
{
  // A raw entry gives its name's bytes as the node keeps them: no text is made.
  IRawEntrySource* lRaw = DynamicCast<IRawEntrySource>(Source.get());
  std::string_view lRawName;
  if (lRaw && lRaw->GetRawName(lRawName))
    SetNameBytes(lRawName);
  else {
    lRaw = nullptr;
    SetName(Source->GetObjectName());
  }
  // The owner the entry tells of a folder below a local root; none from any other source.
  uint32_t lOwner = cNoKeptOwnerId;
  IKorvalinRoot* lRoot = lRaw ? KorvalinRoot() : nullptr;
  if (!lRoot || !TCustomFileData::IsLocalOwnerPath(lRoot->GetPath()) || !RawOwnerOfEntry(*lRaw, lOwner))
    lOwner = cNoKeptOwnerId;
  fScannedOwnerId.store(lOwner, std::memory_order_relaxed);
  SetAttributes(Source->GetAttributes());
  SetCreationDateField(TQivFileTime(Source->GetPlainValue(Own(vt_CreationDate))));
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (!lSettings->FolderDateBasedOnFilesOnly) {
    SetLastAccessDateField(Source->GetLastAccessDate());
    SetLastChangeDateField(Source->GetLastChangeDate());
  }
  // A folder's full path ends with its delimiter; a name's bytes are never fewer than its
  // characters, so that only a path that may reach the limit is made.
  if ((!lRaw || lRaw->GetRawFolderPathLength() + qsizetype(lRawName.size()) + 1 >= lSettings->LongPathLength) &&
      Source->GetFullPath().size() >= lSettings->LongPathLength)
    ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
  const TMetaDataArray lAdditional = Source->GetAdditionalMetaData();
  if (!lAdditional.isEmpty())
    if (Ref<IVariantMetaDataProvider> lValues = Supports<IVariantMetaDataProvider>(Source))
      for (const TShellColumnId& lColumn : lAdditional)
        SetValue(lColumn, lValues->GetVariantValue(lColumn));
  if (IsLoadedScanFolder()) {
    fStatisticFlags = 0;
    fAgeIntervals = 0;
    FreeStatistics(fStatistics.exchange(nullptr, std::memory_order_acq_rel), fImplied.exchange(0));
  } else if (Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(Source))
    AssignDistributions(lProvider);
}

void TCustomFolderData::AssignDistributions(const Ref<IDistributionProvider>& pProvider)
{
  const Ref<ICustomAssocSizeArray> lExtensions = pProvider->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lUsers = pProvider->GetUserSizeArray();
  const Ref<IFileAgeDistribution> lAges = pProvider->GetFileAgeDistribution(nullptr, dtNone);
  if (!CollectsStatistics() && !lExtensions && !lUsers && !lAges)
    return;
  fStatisticFlags |= cCollects;
  // A provider without extension statistics leaves this node's as they are; one without
  // owner statistics drops this node's.
  if (lExtensions) {
    fStatisticFlags |= cExtensions;
    GetExtensionSizeArray()->Assign(lExtensions);
  }
  fStatisticFlags = uint8_t(lUsers ? fStatisticFlags | cUsers : fStatisticFlags & ~cUsers);
  if (lUsers) {
    GetUserSizeArray()->Assign(lUsers);
  } else {
    ChangeOwnPart(false, [](TStatistics* pStatistics) {
      if (pStatistics)
        pStatistics->Own.RemoveRange(KindKey(cUserKind, 0), KindKey(cUserKind, cKindKeyMask));
    });
    StatisticsChanged();
  }
  // File ages: the subtree takes the provider's values, in the intervals of this node's
  // root (a node whose root has none keeps no file ages).
  if (lAges) {
    const Ref<IFileAges> lIntervals = FileAgesOf(RootPointer());
    if (fAgeIntervals == 0 && lIntervals)
      fAgeIntervals = uint8_t(std::clamp(lIntervals->GetCount(), 0, int(UINT8_MAX)));
    if (fAgeIntervals > 0)
      Make<TFolderAgeDistribution>(*this, lIntervals, fAgeIntervals)->TakeValuesOf(lAges);
  }
}

void TCustomFolderData::CopyFrom(const Ref<IFolderData>& pSource)
{
  SetName(pSource->GetObjectName());
  const TFolderStates lWanted =
      pSource->GetFolderState() -
      TFolderStates{fsScanning, fsUpdatePending, fsIsRoot, fsRefreshRequested, fsShownInView, fsInShownFolder};
  TContainerHierarchicalElement::ChangeFolderStatesInterlocked(lWanted,
                                                               TFolderStates::FromBits(uint16_t(~lWanted.Bits())));
  SetCreationDateField(TQivFileTime(pSource->GetPlainValue(Own(vt_CreationDate))));
  SetLastChangeDateField(pSource->GetLastChangeDate());
  SetLastAccessDateField(pSource->GetLastAccessDate());
  SetSizeField(pSource->GetSize());
  SetAllocatedField(pSource->GetAllocated());
  SetCompressionField(
      TCompressionStates::FromBits(static_cast<uint8_t>(pSource->GetPlainValue(CompressionStateColumn))));
  SetFilesCount(pSource->GetPlainValue(Own(vt_Files)));
  SetFoldersCount(pSource->GetPlainValue(Own(vt_Folders)));
  const Ref<ICustomAssocSizeArray> lExtensions = pSource->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lUsers = pSource->GetUserSizeArray();
  if (lExtensions || lUsers)
    fStatisticFlags |= cCollects;
  if (lExtensions) {
    fStatisticFlags |= cExtensions;
    GetExtensionSizeArray()->Assign(lExtensions);
  }
  if (lUsers) {
    fStatisticFlags |= cUsers;
    GetUserSizeArray()->Assign(lUsers);
  }
  // File ages: this node's sum becomes the source's.
  TCustomFolderData* lSource = AsFolderNode(pSource.get());
  if (lSource && lSource != this && lSource->HasKind(cAgeKind)) {
    fStatisticFlags |= cCollects;
    fAgeIntervals = lSource->fAgeIntervals;
    std::vector<TStatisticEntry> lChange[cStatisticKinds];
    lChange[cAgeKind] = lSource->SubtreeSum(false)->Kinds[cAgeKind];
    MergeEntries(lChange[cAgeKind], SubtreeSum(false)->Kinds[cAgeKind], -1);
    ChangeOwnStatistics(lChange, 1, false);
    ChangeOwnPart(false, [](TStatistics* pStatistics) {
      if (pStatistics)
        pStatistics->Own.DropZeroEntries(KindKey(cAgeKind, 0), KindKey(cAgeKind, cKindKeyMask));
    });
    StatisticsChanged();
  }
}

void TCustomFolderData::InvalidateColumn(const TShellColumnId& pColumn, bool pRecursive)
{
  if (TMetaDataHelper::IsViewType(pColumn, vt_Owner))
    fScannedOwnerId.store(cNoKeptOwnerId, std::memory_order_relaxed);
  if (Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Remove(pColumn);
  if (!pRecursive)
    return;
  Ref<IHierarchicalElementEnumerator> lChildren = GetEnumerator();
  while (lChildren->MoveNext())
    if (Ref<IFolderData> lChild = Supports<IFolderData>(lChildren->GetCurrent()))
      lChild->InvalidateColumn(pColumn, true);
}

// ---- disposal ----------------------------------------------------------------------------------

void TCustomFolderData::Dispose()
{
  if (!RootPointer()) {
    TContainerHierarchicalElement::Dispose();
    return;
  }
  // A parent's re-read sums only its own files, never its sub-folders: a folder that leaves
  // while its parent is read takes its totals along all the same.
  Ref<IFolderData> lParent = GetParentFolder();
  const bool lUpdate = lParent && !RootHas(RootStateStopped);
  Remove(lUpdate);
}

// One folder of a subtree that Remove takes apart: the update claim it holds until its
// end, its parent, and its former children, of which the first Next are removed.
struct TCustomFolderData::TRemoval
{
  explicit TRemoval(TCustomFolderData& pFolder)
      : Folder(&pFolder)
      , Self(&pFolder)
  {
  }
  TCustomFolderData* Folder;
  Ref<IFolderData> Self; // first: the claim below refers to the folder
  std::optional<TUpdateClaimScope> Claim;
  Ref<IFolderData> Parent;
  QList<Ref<IFolderData>> Children;
  qsizetype Next = 0;
};

void TCustomFolderData::Remove(bool pUpdateParent)
{
  // Each folder begins before its children and ends after them, as a call per level
  // would have it, but the folders under way are kept in a list of their own: no
  // thread's stack limits the depth of a tree. The nodes let go of their parents together.
  const TParentReleaseBatch lParents;
  std::vector<std::unique_ptr<TRemoval>> lUnderWay;
  if (std::unique_ptr<TRemoval> lFirst = BeginRemove(pUpdateParent))
    lUnderWay.push_back(std::move(lFirst));
  while (!lUnderWay.empty()) {
    TRemoval& lCurrent = *lUnderWay.back();
    if (lCurrent.Next < lCurrent.Children.size()) {
      const Ref<IFolderData> lChild = lCurrent.Children.at(lCurrent.Next++);
      if (TCustomFolderData* lFolder = AsFolderNode(lChild.get())) {
        if (std::unique_ptr<TRemoval> lNext = lFolder->BeginRemove(false))
          lUnderWay.push_back(std::move(lNext));
      } else {
        lChild->Remove(false);
      }
      continue;
    }
    lCurrent.Folder->EndRemove(lCurrent);
    lUnderWay.pop_back();
  }
}

std::unique_ptr<TCustomFolderData::TRemoval> TCustomFolderData::BeginRemove(bool pUpdateParent)
{
  IHierarchicalRoot* lRoot = RootPointer();
  if (!lRoot)
    return nullptr;
  auto lRemoval = std::make_unique<TRemoval>(*this);
  if (ChangeFolderStatesInterlocked({fsRemoving}, {}))
    CancelPendingScans(true);
  // A re-read of this folder's level (or of its "[Files]" node) that already runs ends
  // first: the sizes it applies are then part of what leaves with the folder, instead of
  // being taken from the ancestors a second time. No new one starts once fsRemoving is set.
  if (WaitForUpdateClaim())
    lRemoval->Claim.emplace(*this);
  const Ref<IFolderData> lFilesNode = GetFilesNode();
  if (TCustomFolderData* lFiles = AsFolderNode(lFilesNode.get())) {
    lFiles->ChangeFolderStatesInterlocked({fsRemoving}, {});
    if (lFiles->WaitForUpdateClaim())
      lFiles->ChangeFolderStatesInterlocked({}, {fsUpdatePending}); // only waited for its end
  }
  if (!ChangeFolderStatesInterlocked({fsDisposed}, {}))
    return nullptr;
  const Ref<IFolderData>& lSelf = lRemoval->Self;
  lRemoval->Parent = GetParentFolder();
  const Ref<IFolderData>& lParent = lRemoval->Parent;
  // Only nodes of the tree are announced: a free-standing accumulator or copy (a level
  // being summed, a difference being applied) was never shown.
  if (lParent || IsRoot())
    NotifyRoot(lRoot, lSelf, tvoRemove);
  if (Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Dispose();
  if (pUpdateParent && lParent) {
    // The folder counts itself in its parent's totals.
    if (GetHierarchicalObjectType() == htFolder)
      AddToFoldersCount(1);
    lParent->SubSizesRecursive(lSelf, true);
  }
  // The children leave without touching the totals (Remove(false)), each with its subtree.
  if (const Ref<TSubFolderList> lList = DetachChildren())
    lRemoval->Children = lList->TakeAll();
  return lRemoval;
}

void TCustomFolderData::EndRemove(TRemoval& pRemoval)
{
  if (pRemoval.Parent) {
    pRemoval.Parent->RemoveSubFolder(pRemoval.Self);
    ReleaseParent();
  }
  TContainerHierarchicalElement::Dispose();
}

void TCustomFolderData::Unload(bool pForce)
{
  if (pForce) {
    Remove(true);
    return;
  }
  // Each folder's children, the last first, between the folder's beginning and its end,
  // with the folders under way in a list of their own (as in Remove).
  struct TUnloading
  {
    TCustomFolderData* Folder;
    Ref<IFolderData> Self;
    QList<Ref<IFolderData>> Children;
    qsizetype Left; // the children not yet unloaded: the first Left
  };
  const TParentReleaseBatch lParents;
  std::vector<TUnloading> lUnderWay;
  const auto lBegin = [&lUnderWay](TCustomFolderData& pFolder) {
    if (!pFolder.BeginUnload())
      return;
    pFolder.WaitWhilePending();
    QList<Ref<IFolderData>> lChildren;
    if (const Ref<TSubFolderList> lList = pFolder.DetachChildren()) {
      // The detached list is emptied at once (removing the children one by one searched
      // it from the start for each).
      lChildren = lList->TakeAll();
      if (!lChildren.isEmpty())
        pFolder.CancelPendingScans(true);
    }
    const qsizetype lCount = lChildren.size();
    lUnderWay.push_back({&pFolder, Ref<IFolderData>(&pFolder), std::move(lChildren), lCount});
  };
  lBegin(*this);
  while (!lUnderWay.empty()) {
    TUnloading& lCurrent = lUnderWay.back();
    if (lCurrent.Left > 0) {
      const Ref<IFolderData> lChild = lCurrent.Children.at(--lCurrent.Left);
      if (TCustomFolderData* lFolder = AsFolderNode(lChild.get()))
        lBegin(*lFolder);
      else
        lChild->Unload(false);
      continue;
    }
    TCustomFolderData& lFolder = *lCurrent.Folder;
    if (const Ref<IFolderData> lParent = lFolder.LeaveParentOnUnload())
      if (Ref<IPending> lPending = Supports<IPending>(lParent))
        lPending->IsPending();
    lFolder.TContainerHierarchicalElement::Dispose();
    lUnderWay.pop_back();
  }
}

void TCustomFolderData::Test(bool)
{
  throw EInvalidOperation(QStringLiteral("TFolderData.Test() should not be called in non Debug versions"));
}

Ref<TSubFolderList> TCustomFolderData::DetachChildren()
{
  // The own part takes over the children's statistics: the node keeps its sums. A tree
  // whose root is disposed is read no more: its nodes leave without summing their
  // subtrees (which would walk every subtree once per level above it).
  const Ref<TStatisticSum> lSum = CollectsStatistics() && !RootHas(RootStateStopped) ? SumOf(SubItems()) : nullptr;
  Ref<TSubFolderList> lList;
  {
    TWriteLockGuard lGuard(fLock);
    lList.Swap(fSubItems);
    if (lSum)
      ChangeOwnStatistics(lSum->Kinds, 1, true);
  }
  if (lSum)
    StatisticsChanged();
  return lList;
}

size_t TCustomFolderData::HeapBytes() const
{
  size_t lBytes = NameField().HeapBytes();
  TReadLockGuard lGuard(fLock);
  if (TStatistics* lStatistics = fStatistics.load(std::memory_order_acquire)) {
    lBytes += sizeof(TStatistics) + lStatistics->Own.HeapBytes();
    if (const TStatisticSum* lSum = KeptSum(lStatistics)) {
      lBytes += sizeof(TStatisticSum);
      for (const std::vector<TStatisticEntry>& lKind : lSum->Kinds)
        lBytes += lKind.capacity() * sizeof(TStatisticEntry);
    }
  }
  return lBytes;
}

size_t TCustomFolderData::StatisticHeapBytes() const
{
  TReadLockGuard lGuard(fLock);
  const TStatistics* lStatistics = fStatistics.load(std::memory_order_acquire);
  return lStatistics ? lStatistics->Own.HeapBytes() : 0;
}

int TCustomFolderData::StoredStatisticCount() const
{
  TReadLockGuard lGuard(fLock);
  const TStatistics* lStatistics = fStatistics.load(std::memory_order_acquire);
  return lStatistics ? lStatistics->Own.Count() + std::popcount(fImplied.load(std::memory_order_acquire)) : 0;
}

void* TCustomFolderData::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IDistributionProvider>())
    return QueryView<TFolderDistributionView>(this, pQuery);
  if (pQuery.Is<ITopSizeList>() && IsLoadedScanFolder())
    return QueryView<TStoredTopFilesView>(this, pQuery);
  if (pQuery.Is<IPending>())
    return QueryView<TFolderPendingView>(this, pQuery);
  if (pQuery.Is<IViewTypeSetter>())
    return QueryView<TNodeValueSetterView<TCustomFolderData>>(this, pQuery);
  if (void* lRefreshable = QueryRefreshable(pQuery))
    return lRefreshable;
  return TContainerHierarchicalElement::QueryInterface(pQuery);
}

Ref<TTopSizeFileList> TCustomFolderData::CreateStoredTopSizeList()
{
  const Ref<ITopSizeListFactory> lFactory = Supports<ITopSizeListFactory>(StoredScanEnumerator());
  IKorvalinRoot* lRoot = KorvalinRoot();
  if (!lFactory || !lRoot)
    return nullptr;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const int lMaximum = std::max(0, lSettings->NumberOfTopFiles);
  const bool lUseSizeOnStorage = lSettings->UseSizeOnStorageforCompare;
  const Ref<TTopSizeFileList> lList =
      Make<TTopSizeFileList>(Ref<IHierarchicalRoot>(lRoot), lMaximum, lUseSizeOnStorage);
  for (const Ref<IHierarchicalBase>& lFile : lFactory->CreateTopSizeList(lMaximum, lUseSizeOnStorage))
    lList->AddItem(lFile, false);
  return lList;
}
