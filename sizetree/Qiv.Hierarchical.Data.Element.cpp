// TBaseHierarchicalElement and TContainerHierarchicalElement: tree positions, the
// folder-state word, the size hooks and the hint texts of tree nodes.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.SizeData.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

constexpr TShellColumnId RootColumn(uint32_t pPid) noexcept
{
  return TShellColumnId(RootColumnsFormatId, pPid);
}

// The root's columns the hint of the root node shows: scan time, file system, filter
// count and filter text.
constexpr TShellColumnId cRootScanTime = RootColumn(5);
constexpr TShellColumnId cRootFileSystem = RootColumn(4);
constexpr TShellColumnId cRootExcludedCount = RootColumn(102);
constexpr TShellColumnId cRootFilter = RootColumn(103);

// Adds (pSign 1) or subtracts (pSign -1) a plain value; "no value" changes nothing.
int64_t SignedPlainValue(const Ref<IMetaDataFormatter>& pSource, TViewType pViewType, int pSign)
{
  const int64_t lValue = pSource->GetPlainValue(Own(pViewType));
  if (lValue == NoPlainValue)
    return 0;
  return pSign > 0 ? lValue : -lValue;
}

using TElementEnumerable = IEnumerable<Ref<IHierarchicalElement>>;

class TChildrenView : public TOwnerView<TContainerHierarchicalElement, TElementEnumerable>
{
public:
  using TOwnerView::TOwnerView;
  Ref<IEnumerator<Ref<IHierarchicalElement>>> GetEnumerator() override { return Owner().GetEnumerator(); }
};

} // namespace

// ---- TBaseHierarchicalElement ---------------------------------------------------------------

TBaseHierarchicalElement::TBaseHierarchicalElement(IHierarchicalRoot* pRoot, const Ref<IHierarchicalElement>& pParent)
    : TBaseHierarchicalObject(pRoot)
    , fParentFolder(Ref<IHierarchicalElement>(pParent).Detach())
{
}

TBaseHierarchicalElement::~TBaseHierarchicalElement()
{
  // Nobody walks up from a node that is no longer referenced: the count goes at once.
  if (IHierarchicalElement* lParent = fParentFolder.load(std::memory_order_relaxed))
    lParent->Release();
}

void TBaseHierarchicalElement::Assign(const Ref<IHierarchicalBase>& Source)
{
  // A raw entry gives its name's bytes as the node keeps them: no text is made. A name's
  // bytes are never fewer than its characters, so that only a path that may pass the
  // limit is made.
  IRawEntrySource* lRaw = DynamicCast<IRawEntrySource>(Source.get());
  std::string_view lRawName;
  if (lRaw && !lRaw->GetRawName(lRawName))
    lRaw = nullptr;
  AssignFrom(Source, lRaw ? &lRawName : nullptr);
  if ((!lRaw || lRaw->GetRawFolderPathLength() + qsizetype(lRawName.size()) + 1 > MaxShortPathLength) &&
      Source->GetFullPath().size() > MaxShortPathLength)
    ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
}

QString TBaseHierarchicalElement::GetFullPath()
{
  QVariant lCached;
  if (TryGetMetaData(Own(vt_FullPath), lCached)) {
    const QString lText = VarToDisplayText(lCached);
    if (!lText.isEmpty())
      return lText;
  }
  IHierarchicalRoot* lRoot = RootPointer();
  if (!lRoot || !IsRoot())
    return BuildEncodedFullPath(Ref<IHierarchicalElement>(this), lRoot);
  const QString lPath = lRoot->GetPath();
  if (lPath.isEmpty() || lPath.endsWith(QLatin1Char('*')))
    return lPath;
  return AppendPathDelimiter(lPath);
}

TQivFileTime TBaseHierarchicalElement::GetLastChangeDate()
{
  if (!LastChangeDateField().IsValid()) {
    const QVariant lValue = CachedValue(Own(vt_LastChange), (RootState() & RootStateValid) != 0);
    SetLastChangeDateField(TQivFileTime(VarToInt64Def(lValue, 0)));
  }
  return LastChangeDateField();
}

Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>
TBaseHierarchicalElement::GetEnumeratorFiltered(const TRecursionLevel& pIncludedObjects)
{
  return TEmptyEnumerator<Ref<IHierarchicalElement>>::CreateFuture();
}

namespace {

// The waits for node states (see WaitForStateChanges). A waiter counts itself in Waiters
// before it asks its condition; a change is followed by a full fence before Waiters is
// read: so either the waiter's question sees the change, or the changer sees the waiter
// and moves Generation under the lock (a waiter that reads the new generation sees the
// change too). While nobody waits a change costs the fence and
// one load.
struct TStateChangeSignal
{
  std::atomic<int> Waiters{0};
  std::atomic<uint64_t> Generation{0};
  std::mutex Lock;
  std::condition_variable Changed;
};
TStateChangeSignal gStateChangeSignal;

constexpr uint16_t cEndingStates = TFolderStates{fsScanning, fsUpdatePending}.Bits();
constexpr uint16_t cBeginningStates = TFolderStates{fsRemoving}.Bits();

void SignalStateChange()
{
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (gStateChangeSignal.Waiters.load(std::memory_order_relaxed) == 0)
    return;
  {
    std::lock_guard lGuard(gStateChangeSignal.Lock);
    gStateChangeSignal.Generation.fetch_add(1, std::memory_order_release);
  }
  gStateChangeSignal.Changed.notify_all();
}

} // namespace

bool TBaseHierarchicalElement::ChangeFolderStatesInterlocked(TFolderStates pInlcude, TFolderStates pExclude)
{
  uint16_t lOld = fFolderState.load(std::memory_order_acquire);
  for (;;) {
    const uint16_t lNew = ((TFolderStates::FromBits(lOld) + pInlcude) - pExclude).Bits();
    if (lNew == lOld)
      return false;
    if (fFolderState.compare_exchange_weak(lOld, lNew, std::memory_order_acq_rel, std::memory_order_acquire)) {
      if ((lOld & ~lNew & cEndingStates) != 0 || (lNew & ~lOld & cBeginningStates) != 0)
        SignalStateChange();
      return true;
    }
  }
}

void TBaseHierarchicalElement::WaitForStateChanges(const std::function<bool()>& pDone)
{
  TStateChangeSignal& lSignal = gStateChangeSignal;
  lSignal.Waiters.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  struct TLeave
  {
    TStateChangeSignal& Signal;
    ~TLeave() { Signal.Waiters.fetch_sub(1, std::memory_order_relaxed); }
  } lLeave{lSignal};
  for (;;) {
    const uint64_t lSeen = lSignal.Generation.load(std::memory_order_acquire);
    // Asked without the lock: the condition may walk nodes, whose changes take it.
    if (pDone())
      return;
    std::unique_lock lGuard(lSignal.Lock);
    lSignal.Changed.wait(lGuard, [&] { return lSignal.Generation.load(std::memory_order_relaxed) != lSeen; });
  }
}

void TBaseHierarchicalElement::AddSizes(const Ref<IMetaDataFormatter>& pFormattable,
                                        const TMetaDataArray& pMetaDataToExclude)
{
  if (!TMetaDataHelper::IsIn(Own(vt_Size), pMetaDataToExclude))
    AddToSizeField(SignedPlainValue(pFormattable, vt_Size, 1));
  if (!TMetaDataHelper::IsIn(Own(vt_Allocated), pMetaDataToExclude))
    AddToAllocatedField(SignedPlainValue(pFormattable, vt_Allocated, 1));
}

void TBaseHierarchicalElement::SubSizes(const Ref<IMetaDataFormatter>& pFormattable,
                                        const TMetaDataArray& pMetaDataToExclude)
{
  if (!TMetaDataHelper::IsIn(Own(vt_Size), pMetaDataToExclude))
    AddToSizeField(SignedPlainValue(pFormattable, vt_Size, -1));
  if (!TMetaDataHelper::IsIn(Own(vt_Allocated), pMetaDataToExclude))
    AddToAllocatedField(SignedPlainValue(pFormattable, vt_Allocated, -1));
}

namespace {

// The walkers' counters: a thread keeps to one, picked when it first walks. Each on a cache
// line of its own, so that walks on different threads write no shared line. More threads
// than counters share them (a counter counts every walk under way on it).
struct alignas(64) TParentWalkCounter
{
  std::atomic<uint32_t> Walkers{0};
};
constexpr uint32_t cParentWalkCounters = 16;
TParentWalkCounter gParentWalkCounters[cParentWalkCounters];
// The swaps waiting in WaitForWalksUnderWay: a walk that ends wakes them only when there
// are some.
alignas(64) std::atomic<uint32_t> gParentSwapsWaiting{0};
std::atomic<uint32_t> gParentWalkThreads{0};

std::atomic<uint32_t>& OwnParentWalkCounter() noexcept
{
  thread_local std::atomic<uint32_t>& tCounter =
      gParentWalkCounters[gParentWalkThreads.fetch_add(1, std::memory_order_relaxed) % cParentWalkCounters].Walkers;
  return tCounter;
}

// How deep this thread is in walks: a swap from inside one would wait for itself.
thread_local uint32_t tParentWalkDepth = 0;

} // namespace

// The counters and the parent pointers are seq_cst on both sides: a walk's add comes before
// its reads of parents, a swap's exchange before its reads of the counters, so either the
// walk reads the new parent or the swap sees the walk and waits for its end.
TParentWalk::TParentWalk() noexcept
    : fWalkers(OwnParentWalkCounter())
{
  ++tParentWalkDepth;
  fWalkers.fetch_add(1, std::memory_order_seq_cst);
}

TParentWalk::~TParentWalk()
{
  --tParentWalkDepth;
  if (fWalkers.fetch_sub(1, std::memory_order_seq_cst) == 1 && gParentSwapsWaiting.load(std::memory_order_seq_cst) != 0)
    fWalkers.notify_all();
}

void TParentWalk::WaitForWalksUnderWay() noexcept
{
  Q_ASSERT(tParentWalkDepth == 0);
  gParentSwapsWaiting.fetch_add(1, std::memory_order_seq_cst);
  for (TParentWalkCounter& lCounter : gParentWalkCounters)
    for (uint32_t lWalkers; (lWalkers = lCounter.Walkers.load(std::memory_order_seq_cst)) != 0;)
      lCounter.Walkers.wait(lWalkers, std::memory_order_seq_cst);
  gParentSwapsWaiting.fetch_sub(1, std::memory_order_seq_cst);
}

Ref<IHierarchicalElement> TBaseHierarchicalElement::GetParent()
{
  const TParentWalk lWalk;
  return Ref<IHierarchicalElement>(ParentDuring(lWalk));
}

Ref<IHierarchicalElement> TBaseHierarchicalElement::ExchangeParent(Ref<IHierarchicalElement> pParent) noexcept
{
  IHierarchicalElement* const lNew = pParent.Detach();
  IHierarchicalElement* const lOld = SwapParent(lNew);
  // The same parent again stays counted by the new reference; nil has nothing to let go.
  if (lOld && lOld != lNew)
    TParentWalk::WaitForWalksUnderWay();
  return Ref<IHierarchicalElement>::Adopt(lOld);
}

TFolderStates TBaseHierarchicalElement::GetFolderState()
{
  return TFolderStates::FromBits(fFolderState.load(std::memory_order_acquire));
}

bool TBaseHierarchicalElement::IsRoot()
{
  return GetFolderState().Contains(fsIsRoot);
}

void TBaseHierarchicalElement::ReleaseParent() noexcept
{
  if (TParentReleaseBatch* const lBatch = TParentReleaseBatch::Current()) {
    if (IHierarchicalElement* const lOld = SwapParent(nullptr))
      lBatch->Keep(lOld);
    return;
  }
  // The old parent goes here, once no walk reads it: its last release may run any code.
  Ref<IHierarchicalElement> lOld = ExchangeParent(nullptr);
}

// ---- TParentReleaseBatch ------------------------------------------------------------------

namespace {
thread_local TParentReleaseBatch* tParentReleaseBatch = nullptr;
} // namespace

TParentReleaseBatch::TParentReleaseBatch() noexcept
    : fOutermost(tParentReleaseBatch == nullptr)
{
  if (fOutermost)
    tParentReleaseBatch = this;
}

TParentReleaseBatch::~TParentReleaseBatch()
{
  if (!fOutermost)
    return;
  // Releases in the flush may end nodes whose own disposal lets parents go: still batched.
  Flush();
  tParentReleaseBatch = nullptr;
}

TParentReleaseBatch* TParentReleaseBatch::Current() noexcept
{
  return tParentReleaseBatch;
}

void TParentReleaseBatch::Keep(IHierarchicalElement* pParent) noexcept
{
  try {
    fKept.push_back(pParent);
  } catch (...) {
    // No room to keep it: this one waits on its own.
    TParentWalk::WaitForWalksUnderWay();
    pParent->Release();
    return;
  }
  if (fKept.size() >= cMaxKept)
    Flush();
}

void TParentReleaseBatch::Flush() noexcept
{
  while (!fKept.empty()) {
    TParentWalk::WaitForWalksUnderWay();
    // Last releases may run any code, this batch's Keep among it.
    std::vector<IHierarchicalElement*> lKept;
    lKept.swap(fKept);
    for (IHierarchicalElement* const lParent : lKept)
      lParent->Release();
  }
}

QVariant TBaseHierarchicalElement::GetMetaDataFromSupplier(const TShellColumnId& pColumn)
{
  // Without a count on the supplier, which every thread that reads the root's nodes
  // shares: a root's supplier lives as long as the root, which outlives these reads.
  IInterface* const lRoot = RootPointer();
  auto* const lSupplier =
      lRoot ? static_cast<IMetaDataSupplier*>(lRoot->QueryInterface(InterfaceQueryOf<IMetaDataSupplier>())) : nullptr;
  QVariant lValue = VarNull();
  if (!lSupplier)
    return lValue;
  bool lCacheable = true;
  lSupplier->GetMetaData(lValue, Ref<IMetaDataFormatter>(this), pColumn, lCacheable);
  return lValue;
}

bool TBaseHierarchicalElement::TryGetMetaData(const TShellColumnId& pColumn, QVariant& pValue) const
{
  // Most nodes have no cache: they answer at once (an empty value; a Null one is made only
  // for the cache to fill).
  const Ref<IMetaDataCache> lCache = ExistingMetaDataCache();
  if (!lCache) {
    pValue = QVariant();
    return false;
  }
  pValue = VarNull();
  auto* lSelf = const_cast<TBaseHierarchicalElement*>(this);
  lCache->GetValue(pValue, pColumn, Ref<IMetaDataFormatter>(lSelf), false);
  return !VarIsNullOrEmpty(pValue);
}

QString TBaseHierarchicalElement::FormatSizeChange(const TSizeFormat& pSizeFormat)
{
  const int64_t lChange = GetPlainValue(Own(vt_SizeChange));
  const TRootStates lState = RootState();
  QString lText;
  if (lChange > 0 && (lState & RootStateCompared) != 0 && (lState & RootStateCompareReversed) == 0)
    lText = QStringLiteral("+");
  if (TModelSettings::Current()->DefaultViewTypeForPercent == Own(vt_Files)) {
    lText += FormatFloatWithSeparators(static_cast<double>(lChange), 0);
    if (pSizeFormat.IncludeUnit == iuAlways)
      lText += QLatin1Char(' ') + TViewTypeHelper::GetCaption(vt_Files);
    return lText;
  }
  return lText + pSizeFormat.Format(lChange);
}

QString TBaseHierarchicalElement::GetLongHintText()
{
  IHierarchicalRoot* lRoot = RootPointer();
  if (!lRoot)
    return {};
  QString lText;
  const TFolderStates lStates = GetFolderState();
  if (lStates.Contains(fsIsDummyForComparison))
    lText += FormatHintLine(ResStr("This folder no longer exists, but was present in the compare data"), QString()) +
             QStringLiteral("\r\n");
  const QString lError = GetFormattedString(Own(vt_Error));
  if (!lError.isEmpty())
    lText += FormatHintLine(ResStr("Error: ").toUpper(), lError);
  if ((GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    lText += FormatHintLine(ResStr("Link Target").toUpper(), VarToDisplayText(CachedValue(Own(vt_LinkTarget), true)));
  const bool lIsRoot = IsRoot();
  if (lIsRoot) {
    if ((lRoot->GetState() & RootStateSingleItems) != 0)
      lText +=
          FormatHintLine(ResStr("Scan time"), TQivFileTime(lRoot->GetPlainValue(cRootScanTime)).ToHumanReadable(0));
    const QString lFileSystem = lRoot->GetFormattedString(cRootFileSystem);
    if (!lFileSystem.isEmpty())
      lText += FormatHintLine(ResStr("File system"), lFileSystem);
    const int64_t lExcluded = lRoot->GetPlainValue(cRootExcludedCount);
    if (lExcluded > 0) {
      lText += FormatHintLine(ResStr("Filter"), lRoot->GetFormattedString(cRootFilter));
      lText += FormatHintLine(ResStr("Excluded objects"), QString::number(lExcluded));
    }
  }
  const int64_t lFree = GetPlainValue(TShellColumns::Volume_FreeSpace());
  if (lIsRoot || lRoot->GetPlainValue(TShellColumns::Volume_FreeSpace()) != lFree) {
    const int64_t lCapacity = GetPlainValue(TShellColumns::Volume_TotalSpace());
    if (lCapacity > 0 && lCapacity != NoPlainValue)
      lText += FormatHintLine(
          ResStr("Free Space"),
          TSizeFormat::Default().Format(lFree) +
              QStringLiteral("  (%1 %)")
                  .arg(QString::number(static_cast<double>(lFree) * 100.0 / static_cast<double>(lCapacity), 'f', 0)));
  }
  lText.chop(2);
  return lText;
}

void* TBaseHierarchicalElement::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TBaseHierarchicalObject::QueryInterface(pQuery);
}

// ---- TContainerHierarchicalElement ----------------------------------------------------------

void TContainerHierarchicalElement::Assign(const Ref<IHierarchicalBase>& Source)
{
  TBaseHierarchicalElement::Assign(Source);
  SetCompressionField((Source->GetAttributes() & FILE_ATTRIBUTE_COMPRESSED) != 0 ? TCompressionStates{compr_yes}
                                                                                 : TCompressionStates{compr_no});
  SetFilesCount(Source->GetPlainValue(Own(vt_Files)));
  SetFoldersCount(Source->GetPlainValue(Own(vt_Folders)));
}

TCompressionStates TContainerHierarchicalElement::GetCompression()
{
  return TCompressionStates::FromBits(fCompression.load(std::memory_order_relaxed));
}

QString TContainerHierarchicalElement::GetObjectName()
{
  QString lName = TBaseHierarchicalElement::GetObjectName();
  if (lName.isEmpty() && GetFolderState().Contains(fsIsRoot))
    if (IHierarchicalRoot* lRoot = RootPointer())
      lName = lRoot->GetFormattedString(Own(vt_DisplayPath));
  return lName;
}

void TContainerHierarchicalElement::AddSizes(const Ref<IMetaDataFormatter>& pFormattable,
                                             const TMetaDataArray& pMetaDataToExclude)
{
  TBaseHierarchicalElement::AddSizes(pFormattable, pMetaDataToExclude);
  if (!TMetaDataHelper::IsIn(Own(vt_Files), pMetaDataToExclude))
    AddToFilesCount(SignedPlainValue(pFormattable, vt_Files, 1));
  if (!TMetaDataHelper::IsIn(Own(vt_Folders), pMetaDataToExclude))
    AddToFoldersCount(SignedPlainValue(pFormattable, vt_Folders, 1));
  if (!TMetaDataHelper::IsIn(CompressionStateColumn, pMetaDataToExclude)) {
    const int64_t lStates = pFormattable->GetPlainValue(CompressionStateColumn);
    if (lStates != NoPlainValue)
      AddCompression(TCompressionStates::FromBits(static_cast<uint8_t>(lStates & 0x3)));
  }
}

void TContainerHierarchicalElement::SubSizes(const Ref<IMetaDataFormatter>& pFormattable,
                                             const TMetaDataArray& pMetaDataToExclude)
{
  TBaseHierarchicalElement::SubSizes(pFormattable, pMetaDataToExclude);
  if (!TMetaDataHelper::IsIn(Own(vt_Files), pMetaDataToExclude))
    AddToFilesCount(SignedPlainValue(pFormattable, vt_Files, -1));
  if (!TMetaDataHelper::IsIn(Own(vt_Folders), pMetaDataToExclude))
    AddToFoldersCount(SignedPlainValue(pFormattable, vt_Folders, -1));
}

void* TContainerHierarchicalElement::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<TElementEnumerable>() || pQuery.Is<IUntypedEnumerable>())
    return QueryView<TChildrenView>(this, pQuery);
  return TBaseHierarchicalElement::QueryInterface(pQuery);
}
