#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"

#include "core/threading/ThreadPool.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Counts a change of the rows as announced for as long as it lives.
struct TAnnouncing
{
  explicit TAnnouncing(int& pCount)
      : Count(pCount)
  {
    ++Count;
  }
  ~TAnnouncing() { --Count; }
  TAnnouncing(const TAnnouncing&) = delete;
  TAnnouncing& operator=(const TAnnouncing&) = delete;
  int& Count;
};

} // namespace

TDirectoryTreeModel::TDirectoryTreeModel()
    : fSelection(new QItemSelectionModel(this, this))
{
  if (QApplication::instance() && qobject_cast<QApplication*>(QApplication::instance())) {
    fFolderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    fFileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  }
}

TDirectoryTreeModel::~TDirectoryTreeModel()
{
  qDeleteAll(fLevels);
}

void TDirectoryTreeModel::AttachView(QTreeView* pView)
{
  if (fView && fView != pView && fView->model() == this)
    fView->setModel(nullptr);
  fView = pView;
  if (!pView)
    return;
  pView->setModel(this);
  // setModel made a selection model of its own: ours is the one the presenter reads.
  QItemSelectionModel* const lMade = pView->selectionModel();
  pView->setSelectionModel(fSelection);
  if (lMade && lMade != fSelection)
    lMade->deleteLater();
}

void TDirectoryTreeModel::SetDetailColumns(const QList<TShellColumnId>& pColumns)
{
  const TAnnouncing lAnnouncing(fAnnouncing);
  beginResetModel();
  fFetchingIndex = QModelIndex();
  fDetailColumns = pColumns;
  endResetModel();
}

TShellColumnId TDirectoryTreeModel::ColumnId(int pColumn) const
{
  if (pColumn <= 0 || pColumn > fDetailColumns.size())
    return Own(vt_Name);
  return fDetailColumns.at(pColumn - 1);
}

// ---- rows -------------------------------------------------------------------------------

void TDirectoryTreeModel::TRows::Reserve(size_t pRows)
{
  if (pRows <= size_t(fElements.capacity()))
    return;
  const size_t lRows = std::max(pRows, 2 * size_t(fElements.capacity()));
  fElements.reserve(qsizetype(lRows));
  fStates.reserve(lRows);
  if (!fSequences.empty())
    fSequences.reserve(lRows);
}

void TDirectoryTreeModel::TRows::KeepSequences()
{
  if (!fSequences.empty() || fElements.isEmpty())
    return;
  fSequences.resize(size_t(fElements.size()));
  for (size_t lRow = 0; lRow < fSequences.size(); ++lRow)
    fSequences[lRow] = fFirstSequence + uint32_t(lRow);
}

void TDirectoryTreeModel::TRows::Push(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, uint32_t pSequence)
{
  if (fElements.isEmpty() && fSequences.empty())
    fFirstSequence = pSequence;
  else if (!fSequences.empty() || pSequence != fFirstSequence + uint32_t(fElements.size())) {
    KeepSequences();
    fSequences.push_back(pSequence);
  }
  fElements.append(std::move(pElement));
  fStates.push_back(TRowState{pStates, false, false, false});
}

bool TDirectoryTreeModel::TRows::Adopt(QList<Ref<IHierarchicalElement>>& pElements, const uint8_t* pStates,
                                       uint32_t pFirstSequence)
{
  Q_ASSERT(fElements.isEmpty());
  // The states are written as the elements are checked, in one pass.
  const Ref<IHierarchicalElement>* const lEach = std::as_const(pElements).data();
  const size_t lCount = size_t(pElements.size());
  fStates.reserve(lCount);
  for (size_t lRow = 0; lRow < lCount; ++lRow) {
    if (!lEach[lRow]) {
      fStates.clear();
      return false;
    }
    fStates.push_back(TRowState{RowStates(pStates[lRow]), false, false, false});
  }
  fElements = std::move(pElements);
  pElements.clear();
  fSequences.clear();
  fFirstSequence = pFirstSequence;
  return true;
}

std::pair<Ref<IHierarchicalElement>, TDirectoryTreeModel::TRowState> TDirectoryTreeModel::TRows::Take(size_t pRow)
{
  if (pRow + 1 != size())
    KeepSequences();
  std::pair<Ref<IHierarchicalElement>, TRowState> lTaken{fElements.takeAt(qsizetype(pRow)), fStates[pRow]};
  fStates.erase(fStates.begin() + ptrdiff_t(pRow));
  if (!fSequences.empty())
    fSequences.erase(fSequences.begin() + ptrdiff_t(pRow));
  return lTaken;
}

void TDirectoryTreeModel::TRows::OrderFirst(size_t pCount, const TElementLess& pLess)
{
  std::vector<uint32_t> lOrder(pCount);
  for (size_t lRow = 0; lRow < pCount; ++lRow)
    lOrder[lRow] = uint32_t(lRow);
  std::stable_sort(lOrder.begin(), lOrder.end(),
                   [&](uint32_t pLeft, uint32_t pRight) { return pLess(fElements.at(pLeft), fElements.at(pRight)); });
  KeepSequences();
  QList<Ref<IHierarchicalElement>> lElements;
  lElements.reserve(fElements.capacity());
  std::vector<TRowState> lStates;
  lStates.reserve(fStates.capacity());
  std::vector<uint32_t> lSequences;
  lSequences.reserve(fSequences.capacity());
  for (const uint32_t lRow : lOrder) {
    lElements.append(std::move(fElements[lRow]));
    lStates.push_back(fStates[lRow]);
    lSequences.push_back(fSequences[lRow]);
  }
  for (size_t lRow = pCount; lRow < size(); ++lRow) {
    lElements.append(std::move(fElements[qsizetype(lRow)]));
    lStates.push_back(fStates[lRow]);
    lSequences.push_back(fSequences[lRow]);
  }
  fElements.swap(lElements);
  fStates.swap(lStates);
  fSequences.swap(lSequences);
}

void TDirectoryTreeModel::TRows::Clear()
{
  fElements.clear();
  fStates.clear();
  fSequences.clear();
  fFirstSequence = 0;
}

size_t TDirectoryTreeModel::TRows::Bytes() const
{
  return size_t(fElements.capacity()) * sizeof(Ref<IHierarchicalElement>) + fStates.capacity() * sizeof(TRowState) +
         fSequences.capacity() * sizeof(uint32_t);
}

void TDirectoryTreeModel::TRowIndex::Resize(size_t pRows)
{
  // Four slots of five used for pRows rows; more rows grow the table to twice as many.
  const size_t lSlots = std::max<size_t>(8, pRows * 5 / 4 + 1);
  std::vector<IInterface*> lKeys(lSlots, nullptr);
  std::vector<int32_t> lRows(lSlots, -1);
  lKeys.swap(fKeys);
  lRows.swap(fRows);
  fCount = 0;
  for (size_t lSlot = 0; lSlot < lKeys.size(); ++lSlot)
    if (lKeys[lSlot])
      Insert(lKeys[lSlot], lRows[lSlot]);
}

size_t TDirectoryTreeModel::TRowIndex::Slot(IInterface* pIdentity) const
{
  // Objects are at least 16 bytes apart: the low bits carry nothing. The high half of the
  // mixed bits is scaled to the table's size (no power of two needed).
  const uint64_t lMixed = (uint64_t(quintptr(pIdentity)) >> 4) * 0x9E3779B97F4A7C15ull;
  return size_t(((lMixed >> 32) * uint64_t(fKeys.size())) >> 32);
}

void TDirectoryTreeModel::TRowIndex::Insert(IInterface* pIdentity, int pRow)
{
  if (!pIdentity)
    return;
  if ((fCount + 1) * 5 > fKeys.size() * 4)
    Resize(fCount * 2);
  for (size_t lSlot = Slot(pIdentity);; lSlot = Next(lSlot)) {
    if (!fKeys[lSlot]) {
      fKeys[lSlot] = pIdentity;
      fRows[lSlot] = int32_t(pRow);
      ++fCount;
      return;
    }
    if (fKeys[lSlot] == pIdentity) {
      fRows[lSlot] = int32_t(pRow);
      return;
    }
  }
}

void TDirectoryTreeModel::TRowIndex::RowRemoved(IInterface* pIdentity, int pRow)
{
  if (size_t lFree = SlotOf(pIdentity); lFree != fKeys.size()) {
    // The entries after the freed slot that could not have their own slot move back into
    // it, so that no probe ends early: an entry stays where it is when its own slot lies
    // cyclically after the freed one and no later than where it is.
    for (size_t lNext = Next(lFree); fKeys[lNext]; lNext = Next(lNext)) {
      const size_t lHome = Slot(fKeys[lNext]);
      const bool lStays = lFree <= lNext ? lFree < lHome && lHome <= lNext : lFree < lHome || lHome <= lNext;
      if (lStays)
        continue;
      fKeys[lFree] = fKeys[lNext];
      fRows[lFree] = fRows[lNext];
      lFree = lNext;
    }
    fKeys[lFree] = nullptr;
    fRows[lFree] = -1;
    --fCount;
  }
  // The rows after it moved up by one (free slots hold -1 and stay so). Without a branch:
  // the rows lie in no order.
  for (int32_t& lRow : fRows)
    lRow -= int32_t(lRow > pRow);
}

size_t TDirectoryTreeModel::TRowIndex::SlotOf(IInterface* pIdentity) const
{
  if (!pIdentity)
    return fKeys.size();
  // Never full: a free slot ends every probe.
  for (size_t lSlot = Slot(pIdentity);; lSlot = Next(lSlot)) {
    if (fKeys[lSlot] == pIdentity)
      return lSlot;
    if (!fKeys[lSlot])
      return fKeys.size();
  }
}

int TDirectoryTreeModel::TRowIndex::Find(IInterface* pIdentity) const
{
  const size_t lSlot = SlotOf(pIdentity);
  return lSlot == fKeys.size() ? -1 : fRows[lSlot];
}

int TDirectoryTreeModel::RowIn(TLevel& pLevel, IInterface* pIdentity) const
{
  if (!pLevel.Lookup) {
    pLevel.Lookup = std::make_unique<TRowIndex>(pLevel.Rows.size());
    // Each element is asked for its identity once; the elements further on are fetched
    // meanwhile (they lie wherever the scan made them). The answer reads the object's start
    // as well as the interface: the interface is asked for far ahead, and the start, which
    // its table tells, nearer (the other threads of a listing may hold that line).
    constexpr size_t cInterfaceAhead = 24;
    constexpr size_t cObjectAhead = 12;
    const size_t lCount = pLevel.Rows.size();
    for (size_t lRow = 0; lRow < lCount; ++lRow) {
      if (lRow + cInterfaceAhead < lCount)
        __builtin_prefetch(pLevel.Rows.Element(lRow + cInterfaceAhead).get());
      if (lRow + cObjectAhead < lCount)
        if (IHierarchicalElement* const lAhead = pLevel.Rows.Element(lRow + cObjectAhead).get())
          __builtin_prefetch(dynamic_cast<const void*>(lAhead));
      pLevel.Lookup->Insert(ObjectIdentity(pLevel.Rows.Element(lRow).get()), int(lRow));
    }
  }
  return pLevel.Lookup->Find(pIdentity);
}

TDirectoryTreeModel::TPlace TDirectoryTreeModel::Find(const Ref<IHierarchicalElement>& pElement) const
{
  if (!pElement)
    return {};
  const Ref<IHierarchicalElement> lParent = pElement->GetParent();
  if (fFound && fFoundElement == pElement.get() && fFoundParent == lParent.get())
    return fFound;
  IInterface* const lIdentity = ObjectIdentity(pElement.get());
  if (!lIdentity)
    return {};
  auto& lSelf = const_cast<TDirectoryTreeModel&>(*this);
  // Below its parent's row; an element whose parent had no row when it came is a top-level
  // row.
  TPlace lPlace;
  if (lParent)
    if (TLevel* const lLevel = fLevels.value(ObjectIdentity(lParent.get()), nullptr))
      if (const int lRow = RowIn(*lLevel, lIdentity); lRow >= 0)
        lPlace = {lLevel, lRow};
  if (!lPlace)
    if (const int lRow = RowIn(lSelf.fTop, lIdentity); lRow >= 0)
      lPlace = {&lSelf.fTop, lRow};
  if (lPlace) {
    fFoundElement = pElement.get();
    fFoundParent = lParent.get();
    fFound = lPlace;
  }
  return lPlace;
}

TDirectoryTreeModel::TLevel* TDirectoryTreeModel::LevelBelow(const TPlace& pPlace) const
{
  return pPlace && pPlace.State().HasLevel ? fLevels.value(ObjectIdentity(pPlace.Element().get()), nullptr) : nullptr;
}

TDirectoryTreeModel::TLevel* TDirectoryTreeModel::LevelBelow(const QModelIndex& pIndex) const
{
  const TLevel* const lLevel = LevelOf(pIndex);
  if (lLevel != fLevelCacheOf || pIndex.row() != fLevelCacheRow) {
    fLevelCacheOf = lLevel;
    fLevelCacheRow = pIndex.row();
    fLevelCache = LevelBelow(TPlace{const_cast<TLevel*>(lLevel), pIndex.row()});
  }
  return fLevelCache;
}

TDirectoryTreeModel::TLevel* TDirectoryTreeModel::MakeLevelBelow(const TPlace& pPlace)
{
  if (TLevel* const lLevel = LevelBelow(pPlace))
    return lLevel;
  auto* const lLevel = new TLevel;
  lLevel->Parent = pPlace.Level;
  lLevel->Row = pPlace.Row;
  fLevels.insert(ObjectIdentity(pPlace.Element().get()), lLevel);
  pPlace.State().HasLevel = true;
  fLevelCacheOf = nullptr;
  ForgetFound();
  return lLevel;
}

void TDirectoryTreeModel::RowsMoved(TLevel& pLevel, int pFrom)
{
  ForgetFound();
  fLevelCacheOf = nullptr;
  for (size_t lRow = size_t(std::max(0, pFrom)); lRow < pLevel.Rows.size(); ++lRow)
    if (pLevel.Rows.State(lRow).HasLevel)
      fLevels.value(ObjectIdentity(pLevel.Rows.Element(lRow).get()))->Row = int(lRow);
}

QModelIndex TDirectoryTreeModel::IndexAt(const TPlace& pPlace, int pColumn) const
{
  if (!pPlace || pPlace.Row >= pPlace.Level->Shown)
    return QModelIndex();
  return createIndex(pPlace.Row, pColumn, pPlace.Level);
}

QModelIndex TDirectoryTreeModel::IndexAbove(const TLevel& pLevel) const
{
  return pLevel.Parent ? IndexAt(TPlace{pLevel.Parent, pLevel.Row}) : QModelIndex();
}

QModelIndex TDirectoryTreeModel::IndexOf(const Ref<IHierarchicalElement>& pElement, int pColumn)
{
  const TPlace lPlace = Find(pElement);
  if (lPlace && lPlace.Row >= lPlace.Level->Shown)
    Flush(*lPlace.Level);
  return IndexAt(lPlace, pColumn);
}

Ref<IHierarchicalElement> TDirectoryTreeModel::ElementOf(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid() || pIndex.model() != this)
    return nullptr;
  return ElementAt(pIndex);
}

void TDirectoryTreeModel::Flush(TLevel& pLevel)
{
  // Rows exist only under a folder in the model: a folder outside it is flushed with its
  // own parent's rows.
  if (pLevel.Parent && pLevel.Row >= pLevel.Parent->Shown) {
    if (IsFetched(*pLevel.Parent))
      Flush(*pLevel.Parent);
    return;
  }
  const int lShown = pLevel.Shown;
  const int lCount = int(pLevel.Rows.size());
  if (lCount <= lShown)
    return;
  {
    const TAnnouncing lAnnouncing(fAnnouncing);
    beginInsertRows(IndexAbove(pLevel), lShown, lCount - 1);
    pLevel.Shown = lCount;
    endInsertRows();
  }
  // Fetched folders among the new rows bring the rows that waited for them.
  for (int lRow = lShown; lRow < lCount && lRow < int(pLevel.Rows.size()); ++lRow)
    if (const TRowState& lChild = pLevel.Rows.State(size_t(lRow)); lChild.Fetched && lChild.HasLevel)
      if (TLevel* const lBelow = LevelBelow(TPlace{&pLevel, lRow}))
        Flush(*lBelow);
}

void TDirectoryTreeModel::FlushBelow(const TPlace& pPlace)
{
  if (TLevel* const lBelow = LevelBelow(pPlace))
    Flush(*lBelow);
  else if (pPlace.Row >= pPlace.Level->Shown && IsFetched(*pPlace.Level))
    Flush(*pPlace.Level); // the row itself waits: it enters with its level
}

void TDirectoryTreeModel::FlushPending()
{
  std::vector<TLevel*> lLevels;
  lLevels.swap(fPendingLevels);
  for (TLevel* lLevel : lLevels)
    // A folder removed meanwhile left the list (ForgetLevel).
    Flush(*lLevel);
}

void TDirectoryTreeModel::ScheduleFlush()
{
  if (fFlushQueued)
    return;
  fFlushQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fFlushQueued = false;
        FlushPending();
      },
      Qt::QueuedConnection);
}

bool TDirectoryTreeModel::HasNode(const Ref<IHierarchicalElement>& pElement)
{
  return static_cast<bool>(Find(pElement));
}

void TDirectoryTreeModel::AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates)
{
  if (!pElement || Find(pElement))
    return;
  const Ref<IHierarchicalElement> lParentElement = pElement->GetParent();
  const TPlace lParent = Find(lParentElement);
  TLevel& lLevel = lParent ? *MakeLevelBelow(lParent) : fTop;
  AppendRow(Ref<IHierarchicalElement>(pElement), pStates, lLevel, true);
  if (&lLevel == &fTop && lParentElement) {
    fTop.Rows.State(fTop.Rows.size() - 1).Orphan = true;
    ++fOrphans;
  }
}

TDirectoryTreeModel::TLevel& TDirectoryTreeModel::LevelFor(IHierarchicalElement* pParent)
{
  const TPlace lParentPlace = Find(Ref<IHierarchicalElement>(pParent));
  return lParentPlace ? *MakeLevelBelow(lParentPlace) : fTop;
}

template <class TElementAt, class TStatesAt>
TDirectoryTreeModel::TLevel* TDirectoryTreeModel::AppendSiblings(IHierarchicalElement* pParent, TLevel& pLevel,
                                                                 size_t pCount, TElementAt pElementAt,
                                                                 TStatesAt pStatesAt)
{
  pLevel.Rows.Reserve(pLevel.Rows.size() + pCount);
  const size_t lBefore = pLevel.Rows.size();
  if (&pLevel != &fTop && fOrphans == 0 && !pLevel.Lookup) {
    // Below the top, with no top-level row standing for an element and no lookup of the
    // level made, no element needs looking up: each goes in as it comes, and the run's
    // sequence numbers and count are kept aside until its end.
    uint32_t lSequence = fNextSequence;
    for (size_t lIndex = 0; lIndex < pCount; ++lIndex)
      if (Ref<IHierarchicalElement>& lElement = pElementAt(lIndex))
        pLevel.Rows.Push(std::move(lElement), RowStates(pStatesAt(lIndex)), lSequence++);
    fNextSequence = lSequence;
    fRowCount += qsizetype(pLevel.Rows.size() - lBefore);
    ForgetFound();
  } else
    for (size_t lIndex = 0; lIndex < pCount; ++lIndex) {
      Ref<IHierarchicalElement>& lElement = pElementAt(lIndex);
      if (!lElement)
        continue;
      // Elements without a node: only a top-level row can stand for one (it came before
      // its parent had a row), and at the top level every row is looked up.
      if (&pLevel == &fTop ? static_cast<bool>(Find(lElement))
                           : fOrphans > 0 && RowIn(fTop, ObjectIdentity(lElement.get())) >= 0)
        continue;
      PushRow(std::move(lElement), pStatesAt(lIndex), pLevel);
      if (&pLevel == &fTop && pParent) {
        fTop.Rows.State(fTop.Rows.size() - 1).Orphan = true;
        ++fOrphans;
      }
    }
  // No signal inside the loop: a view that answered it could come back for rows of the
  // same folder.
  return pLevel.Rows.size() != lBefore && RowsAppended(pLevel, lBefore, false) ? &pLevel : nullptr;
}

void TDirectoryTreeModel::AddNodes(std::vector<TNewTreeNode>& pNodes)
{
  std::vector<const TLevel*> lButtons; // folders that got their first row
  // Siblings come in runs: their parent's rows are found once per run, and the level hears
  // of its new rows once.
  for (size_t lFirst = 0; lFirst < pNodes.size();) {
    IHierarchicalElement* const lParent = pNodes[lFirst].Parent;
    size_t lEnd = lFirst + 1;
    while (lEnd < pNodes.size() && pNodes[lEnd].Parent == lParent)
      ++lEnd;
    TNewTreeNode* const lRun = pNodes.data() + lFirst;
    if (const TLevel* const lButton = AppendSiblings(
            lParent, LevelFor(lParent), lEnd - lFirst,
            [lRun](size_t pIndex) -> Ref<IHierarchicalElement>& { return lRun[pIndex].Element; },
            [lRun](size_t pIndex) { return lRun[pIndex].States; }))
      lButtons.push_back(lButton);
    lFirst = lEnd;
  }
  pNodes.clear();
  for (const TLevel* lButton : lButtons)
    if (const QModelIndex lParentRow = IndexAbove(*lButton); lParentRow.isValid())
      Q_EMIT dataChanged(lParentRow, lParentRow);
}

void TDirectoryTreeModel::AddChildNodes(IHierarchicalElement* pParent, QList<Ref<IHierarchicalElement>>& pChildren,
                                        const std::vector<uint8_t>& pStates)
{
  const size_t lCount = std::min(size_t(pChildren.size()), pStates.size());
  const uint8_t* const lStates = pStates.data();
  TLevel& lLevel = LevelFor(pParent);
  const TLevel* lButton = nullptr;
  // A folder's first rows below the top, where no top-level row may stand for one of them:
  // the listing becomes the rows as it is.
  if (lLevel.Rows.empty() && &lLevel != &fTop && fOrphans == 0 && lCount == size_t(pChildren.size()) &&
      lLevel.Rows.Adopt(pChildren, lStates, fNextSequence)) {
    lLevel.Lookup.reset();
    fNextSequence += uint32_t(lCount);
    fRowCount += qsizetype(lCount);
    ForgetFound();
    if (lCount != 0 && RowsAppended(lLevel, 0, false))
      lButton = &lLevel;
  } else {
    Ref<IHierarchicalElement>* const lChildren = pChildren.data();
    lButton = AppendSiblings(
        pParent, lLevel, lCount, [lChildren](size_t pIndex) -> Ref<IHierarchicalElement>& { return lChildren[pIndex]; },
        [lStates](size_t pIndex) { return lStates[pIndex]; });
  }
  pChildren.clear();
  if (lButton)
    if (const QModelIndex lParentRow = IndexAbove(*lButton); lParentRow.isValid())
      Q_EMIT dataChanged(lParentRow, lParentRow);
}

void TDirectoryTreeModel::PushRow(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, TLevel& pLevel)
{
  if (pLevel.Lookup)
    pLevel.Lookup->Insert(ObjectIdentity(pElement.get()), int(pLevel.Rows.size()));
  pLevel.Rows.Push(std::move(pElement), RowStates(pStates), fNextSequence++);
  ++fRowCount;
  ForgetFound();
}

bool TDirectoryTreeModel::AppendRow(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, TLevel& pLevel, bool pNotify)
{
  const size_t lBefore = pLevel.Rows.size();
  PushRow(std::move(pElement), pStates, pLevel);
  return RowsAppended(pLevel, lBefore, pNotify);
}

bool TDirectoryTreeModel::RowsAppended(TLevel& pLevel, size_t pBefore, bool pNotify)
{
  if (!IsFetched(pLevel)) {
    // The view learns of the rows when it fetches the folder; until then the button (of a
    // folder the view has a row of: one still waiting for its own insert has none to draw).
    if (pBefore != 0)
      return false;
    if (const QModelIndex lParentRow = IndexAbove(pLevel); pNotify && lParentRow.isValid())
      Q_EMIT dataChanged(lParentRow, lParentRow);
    return true;
  }
  if (fFetching && pLevel.Parent && pLevel.Parent->Rows.Element(size_t(pLevel.Row)).get() == fFetching)
    return false; // fetchMore inserts them together
  if (std::find(fPendingLevels.begin(), fPendingLevels.end(), &pLevel) == fPendingLevels.end())
    fPendingLevels.push_back(&pLevel);
  ScheduleFlush();
  return false;
}

void TDirectoryTreeModel::ForgetLevel(TLevel* pLevel, QList<Ref<IHierarchicalElement>>& pRemoved)
{
  ForgetFound();
  for (size_t lRow = 0; lRow < pLevel->Rows.size(); ++lRow) {
    const Ref<IHierarchicalElement>& lChild = pLevel->Rows.Element(lRow);
    if (pLevel->Rows.State(lRow).HasLevel)
      ForgetLevel(fLevels.take(ObjectIdentity(lChild.get())), pRemoved);
    if (fFetching == lChild.get())
      fFetching = nullptr;
    pRemoved.append(lChild);
  }
  fRowCount -= qsizetype(pLevel->Rows.size());
  fPendingLevels.erase(std::remove(fPendingLevels.begin(), fPendingLevels.end(), pLevel), fPendingLevels.end());
  delete pLevel;
}

QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::RemoveNode(const Ref<IHierarchicalElement>& pElement)
{
  QList<Ref<IHierarchicalElement>> lRemoved;
  const TPlace lPlace = Find(pElement);
  if (!lPlace)
    return lRemoved;
  TLevel& lLevel = *lPlace.Level;
  const bool lInModel = lPlace.Row < lLevel.Shown;
  fFetchingIndex = QModelIndex();
  const TAnnouncing lAnnouncing(fAnnouncing);
  if (lInModel)
    beginRemoveRows(IndexAbove(lLevel), lPlace.Row, lPlace.Row);
  auto [lElement, lState] = lLevel.Rows.Take(size_t(lPlace.Row));
  --fRowCount;
  fOrphans -= lState.Orphan ? 1 : 0;
  // The level's lookup learns of it: made again, it would read every element of the level
  // once for each row that leaves it.
  if (lLevel.Lookup)
    lLevel.Lookup->RowRemoved(ObjectIdentity(lElement.get()), lPlace.Row);
  RowsMoved(lLevel, lPlace.Row);
  if (lInModel)
    --lLevel.Shown;
  // The rows below it, at any depth, then the row itself.
  if (lState.HasLevel)
    ForgetLevel(fLevels.take(ObjectIdentity(lElement.get())), lRemoved);
  if (fFetching == lElement.get())
    fFetching = nullptr;
  lRemoved.append(lElement);
  if (lInModel)
    endRemoveRows();
  return lRemoved;
}

void TDirectoryTreeModel::Clear()
{
  const TAnnouncing lAnnouncing(fAnnouncing);
  beginResetModel();
  fPendingLevels.clear();
  fFetching = nullptr;
  fFetchingIndex = QModelIndex();
  fLevelCacheOf = nullptr;
  ForgetFound();
  qDeleteAll(fLevels);
  fLevels.clear();
  fTop.Rows.Clear();
  fTop.Lookup.reset();
  fTop.Shown = 0;
  fRowCount = 0;
  fOrphans = 0;
  endResetModel();
}

void TDirectoryTreeModel::NodeChanged(const Ref<IHierarchicalElement>& pElement)
{
  const TPlace lPlace = Find(pElement);
  const QModelIndex lFirst = IndexAt(lPlace);
  if (lFirst.isValid())
    Q_EMIT dataChanged(lFirst, IndexAt(lPlace, columnCount() - 1));
}

bool TDirectoryTreeModel::ExpandedInView(const TPlace& pPlace) const
{
  // The view marks a folder expanded before it asks for its rows: the presenter, asked to
  // fill them, is to see it closed until it has.
  if (pPlace.Element().get() == fFetching)
    return false;
  if (fView) {
    const QModelIndex lIndex = IndexAt(pPlace);
    return lIndex.isValid() && fView->isExpanded(lIndex);
  }
  return (pPlace.State().States & StateBit(vsExpanded)) != 0;
}

bool TDirectoryTreeModel::GetState(const Ref<IHierarchicalElement>& pElement, TViewState pState)
{
  if (pState == vsSelected)
    return IsSelected(pElement);
  const TPlace lPlace = Find(pElement);
  if (!lPlace)
    return false;
  if (pState == vsExpanded)
    return ExpandedInView(lPlace);
  return (lPlace.State().States & StateBit(pState)) != 0;
}

void TDirectoryTreeModel::SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable)
{
  if (pState == vsSelected) {
    SetSelected(pElement, pEnable);
    return;
  }
  const TPlace lPlace = Find(pElement);
  if (!lPlace)
    return;
  TRowState& lRow = lPlace.State();
  const uint8_t lBefore = lRow.States;
  lRow.States = pEnable ? uint8_t(lRow.States | StateBit(pState)) : uint8_t(lRow.States & ~StateBit(pState));
  const bool lChanged = lBefore != lRow.States;
  switch (pState) {
  case vsExpanded: {
    const bool lFetching = lPlace.Element().get() == fFetching;
    if (pEnable) {
      // The rows of an expanded folder are in the model.
      lRow.Fetched = true;
      FlushBelow(lPlace);
    }
    const QModelIndex lIndex = IndexAt(lPlace);
    if (fView && lIndex.isValid() && !lFetching && fView->isExpanded(lIndex) != pEnable)
      fView->setExpanded(lIndex, pEnable);
    return;
  }
  case vsVisible:
    if (fView && lChanged) {
      const QModelIndex lIndex = IndexAt(lPlace);
      if (lIndex.isValid())
        fView->setRowHidden(lIndex.row(), lIndex.parent(), !pEnable);
    }
    return;
  case vsExpandable:
    if (lChanged) {
      const QModelIndex lIndex = IndexAt(lPlace);
      if (lIndex.isValid())
        Q_EMIT dataChanged(lIndex, lIndex);
    }
    return;
  default: return;
  }
}

int TDirectoryTreeModel::ChildCount(const Ref<IHierarchicalElement>& pElement)
{
  const TLevel* const lBelow = LevelBelow(Find(pElement));
  return lBelow ? int(lBelow->Rows.size()) : 0;
}

QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::Elements()
{
  // Each row by its number in the order of adding.
  std::vector<std::pair<uint32_t, const Ref<IHierarchicalElement>*>> lRows;
  lRows.reserve(size_t(fRowCount));
  const auto lAdd = [&lRows](const TLevel& pLevel) {
    for (size_t lRow = 0; lRow < pLevel.Rows.size(); ++lRow)
      lRows.emplace_back(pLevel.Rows.Sequence(lRow), &pLevel.Rows.Element(lRow));
  };
  lAdd(fTop);
  for (const TLevel* lLevel : std::as_const(fLevels))
    lAdd(*lLevel);
  std::sort(lRows.begin(), lRows.end(),
            [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
  QList<Ref<IHierarchicalElement>> lResult;
  lResult.reserve(qsizetype(lRows.size()));
  for (const auto& lRow : lRows)
    lResult.append(*lRow.second);
  return lResult;
}

// ---- selection ----------------------------------------------------------------------------

bool TDirectoryTreeModel::IsSelected(const Ref<IHierarchicalElement>& pElement)
{
  const QModelIndex lIndex = IndexAt(Find(pElement));
  return lIndex.isValid() && fSelection->isSelected(lIndex);
}

void TDirectoryTreeModel::SetSelected(const Ref<IHierarchicalElement>& pElement, bool pSelected)
{
  const QModelIndex lIndex = IndexOf(pElement);
  if (!lIndex.isValid())
    return;
  if (!pSelected) {
    fSelection->select(lIndex, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return;
  }
  // A single selection takes the focus with it.
  if (!fSelection->hasSelection())
    fSelection->setCurrentIndex(lIndex, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  else
    fSelection->select(lIndex, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int TDirectoryTreeModel::SelectedCount()
{
  return int(fSelection->selectedRows().size());
}

QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::SelectedElements()
{
  std::vector<std::pair<uint32_t, const Ref<IHierarchicalElement>*>> lRows;
  for (const QModelIndex& lIndex : fSelection->selectedRows())
    lRows.emplace_back(LevelOf(lIndex)->Rows.Sequence(size_t(lIndex.row())), &ElementAt(lIndex));
  std::sort(lRows.begin(), lRows.end(),
            [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
  QList<Ref<IHierarchicalElement>> lResult;
  for (const auto& lRow : lRows)
    lResult.append(*lRow.second);
  return lResult;
}

// ---- canvas -----------------------------------------------------------------------------

QFont TDirectoryTreeModel::CanvasFont() const
{
  return fView ? fView->font() : QApplication::font();
}

const QFontMetrics& TDirectoryTreeModel::CanvasMetrics() const
{
  // Making metrics looks the font's engine up: once per font, not once per text measured.
  const QFont lFont = CanvasFont();
  if (!fMetrics || lFont != fMetricsFont) {
    fMetrics = std::make_unique<QFontMetrics>(lFont);
    fMetricsFont = lFont;
    ++fMetricsGeneration;
  }
  return *fMetrics;
}

uint64_t TDirectoryTreeModel::MetricsGeneration() const
{
  CanvasMetrics();
  return fMetricsGeneration;
}

int TDirectoryTreeModel::TextWidth(const QString& pText)
{
  return CanvasMetrics().horizontalAdvance(pText);
}

bool TDirectoryTreeModel::IsFontBold()
{
  return CanvasFont().bold();
}

// ---- the scan's images ----------------------------------------------------------------------

int TDirectoryTreeModel::StateImageIndex(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return -1;
  const TFolderStates lStates = pElement->GetFolderState();
  if (!lStates.Contains(fsIsRoot) || lStates.Contains(fsRemoving))
    return -1;
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (!lRoot || (lRoot->GetState() & (rsScanning | rsComparing)) == 0)
    return -1;
  if (const Ref<IPausable> lPausable = Supports<IPausable>(lRoot); lPausable && lPausable->GetPaused())
    return TQivResources::cPausedIndex;
  const double lProgress = double(lRoot->GetPlainValue(RootProgressColumn));
  const int lFrame = int(std::floor(lProgress / 1000000.0 * 15.0));
  return std::clamp(TQivResources::cFirstProgressIndex + lFrame, TQivResources::cFirstProgressIndex,
                    TQivResources::cFirstProgressIndex + TQivResources::cProgressFrameCount - 1);
}

int TDirectoryTreeModel::OverlayImageIndex(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return -1;
  const TFolderStates lStates = pElement->GetFolderState();
  if (lStates.Contains(fsRemoving))
    return -1;
  if (lStates.Contains(fsIsRoot)) {
    const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
    return lRoot && lRoot->GetPlainValue(RootExcludedObjectsColumn) >= 1
               ? TQivResources::Instance().GetFilterOverlayIndex()
               : -1;
  }
  if (lStates.Contains(fsScanning))
    return TQivResources::cPendingOverlayIndex;
  if (const Ref<IPending> lPending = Supports<IPending>(pElement); lPending && lPending->IsPending())
    return TQivResources::cPendingOverlayIndex;
  if (lStates.Contains(fsIsDummyForComparison))
    return TQivResources::cComparisonPlaceholderIndex;
  if (!pElement->GetFormattedString(Own(vt_Error)).isEmpty())
    return TQivResources::cErrorOverlayIndex;
  return -1;
}

QIcon TDirectoryTreeModel::Decoration(const Ref<IHierarchicalElement>& pElement) const
{
  const bool lFile = pElement->GetHierarchicalObjectType() == htFile;
  const QIcon& lIcon = lFile ? fFileIcon : fFolderIcon;
  // Without a widget application there are no pictures to draw on.
  if (lIcon.isNull())
    return lIcon;
  const int lState = StateImageIndex(pElement);
  const int lOverlay = lState < 0 ? OverlayImageIndex(pElement) : -1;
  if (lState < 0 && lOverlay < 0)
    return lIcon;
  const QSize lViewSize = fView ? fView->iconSize() : QSize();
  const int lSize = lViewSize.isValid() ? lViewSize.height()
                                        : QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, fView);
  TQivVirtualImageList* const lImages = TQivResources::Instance().GetImageListForSize(lSize);
  if (lState >= 0)
    return lImages->Icon(lState);
  const int lKey = (lOverlay * 1024 + lSize) * 2 + (lFile ? 1 : 0);
  if (const auto lCached = fOverlaidIcons.constFind(lKey); lCached != fOverlaidIcons.cend())
    return *lCached;
  QPixmap lPixmap = lIcon.pixmap(lSize, lSize);
  {
    QPainter lPainter(&lPixmap);
    lPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (lOverlay == TQivResources::Instance().GetFilterOverlayIndex()) {
      // The filter overlay is a whole picture with its mark in the corner already.
      lPainter.drawImage(QRect(0, 0, lSize, lSize), lImages->Image(lOverlay));
    } else {
      // The overlay takes the lower left corner, as the overlays of the other views do.
      const int lMark = std::max(6, int(std::lround(lSize * 0.6)));
      lPainter.drawImage(QRect(0, lSize - lMark, lMark, lMark), lImages->Image(lOverlay));
    }
  }
  const QIcon lOverlaid(lPixmap);
  fOverlaidIcons.insert(lKey, lOverlaid);
  return lOverlaid;
}

// ---- sorting ----------------------------------------------------------------------------

void TDirectoryTreeModel::SortLevel(TLevel& pLevel, const TElementLess& pLess, bool pRecursive)
{
  pLevel.Rows.OrderFirst(size_t(pLevel.Shown), pLess);
  pLevel.Lookup.reset();
  RowsMoved(pLevel, 0);
  if (pRecursive)
    for (size_t lRow = 0; lRow < pLevel.Rows.size(); ++lRow)
      if (TLevel* const lBelow = LevelBelow(TPlace{&pLevel, int(lRow)}))
        SortLevel(*lBelow, pLess, true);
}

void TDirectoryTreeModel::SortChildren(const Ref<IHierarchicalElement>& pParent, const TElementLess& pLess,
                                       bool pRecursive)
{
  const TPlace lParent = Find(pParent);
  if (pParent && !lParent)
    return;
  FlushPending();
  fFetchingIndex = QModelIndex();
  TLevel* const lLevel = pParent ? LevelBelow(lParent) : &fTop;
  const QList<QPersistentModelIndex> lParents =
      pParent && !pRecursive ? QList<QPersistentModelIndex>{IndexAt(lParent)} : QList<QPersistentModelIndex>();
  const TAnnouncing lAnnouncing(fAnnouncing);
  Q_EMIT layoutAboutToBeChanged(lParents, QAbstractItemModel::VerticalSortHint);
  // The rows of the persistent indexes by their elements: their levels stay, their rows move.
  const QModelIndexList lBefore = persistentIndexList();
  QList<IInterface*> lElements;
  lElements.reserve(lBefore.size());
  for (const QModelIndex& lIndex : lBefore)
    lElements.append(ObjectIdentity(ElementAt(lIndex).get()));
  if (lLevel)
    SortLevel(*lLevel, pLess, pRecursive);
  QModelIndexList lAfter;
  lAfter.reserve(lBefore.size());
  std::vector<TLevel*> lLooked;
  for (qsizetype lIndex = 0; lIndex < lBefore.size(); ++lIndex) {
    TLevel* const lIn = LevelOf(lBefore.at(lIndex));
    if (!lIn->Lookup)
      lLooked.push_back(lIn);
    lAfter.append(IndexAt(TPlace{lIn, RowIn(*lIn, lElements.at(lIndex))}, lBefore.at(lIndex).column()));
  }
  // The lookups made for the remapping go again: a level is looked up rarely.
  for (TLevel* lLevel : lLooked)
    lLevel->Lookup.reset();
  changePersistentIndexList(lBefore, lAfter);
  Q_EMIT layoutChanged(lParents, QAbstractItemModel::VerticalSortHint);
}

// ---- QAbstractItemModel -------------------------------------------------------------------

QModelIndex TDirectoryTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  if (pColumn < 0 || pColumn >= columnCount() || pRow < 0)
    return QModelIndex();
  if (pParent.isValid() && pParent.column() != 0)
    return QModelIndex();
  TLevel* const lLevel = pParent.isValid() ? LevelBelow(pParent) : const_cast<TLevel*>(&fTop);
  if (!lLevel || pRow >= lLevel->Shown)
    return QModelIndex();
  return createIndex(pRow, pColumn, lLevel);
}

QModelIndex TDirectoryTreeModel::parent(const QModelIndex& pChild) const
{
  if (!pChild.isValid())
    return QModelIndex();
  return IndexAbove(*LevelOf(pChild));
}

int TDirectoryTreeModel::rowCount(const QModelIndex& pParent) const
{
  if (!pParent.isValid())
    return fTop.Shown;
  if (pParent.column() != 0)
    return 0;
  const TLevel* const lBelow = LevelBelow(pParent);
  return lBelow ? lBelow->Shown : 0;
}

int TDirectoryTreeModel::columnCount(const QModelIndex&) const
{
  return 1 + int(fDetailColumns.size());
}

bool TDirectoryTreeModel::hasChildren(const QModelIndex& pParent) const
{
  if (!pParent.isValid())
    return fTop.Shown > 0;
  if (pParent.column() != 0)
    return false;
  const TRowState& lRow = StateOf(pParent);
  if ((lRow.States & StateBit(vsExpandable)) != 0)
    return true;
  const TLevel* const lBelow = lRow.HasLevel ? LevelBelow(pParent) : nullptr;
  return lBelow && !lBelow->Rows.empty();
}

bool TDirectoryTreeModel::canFetchMore(const QModelIndex& pParent) const
{
  if (!pParent.isValid() || pParent.column() != 0)
    return false;
  return !StateOf(pParent).Fetched && hasChildren(pParent);
}

void TDirectoryTreeModel::fetchMore(const QModelIndex& pParent)
{
  if (!canFetchMore(pParent))
    return;
  if (fAnnouncing > 0) {
    // Asked for from inside the announcement of another change (a view laying itself out
    // while it hears of inserted rows): the fetch follows once that announcement is over.
    QMetaObject::invokeMethod(
        this,
        [this, lParent = QPersistentModelIndex(pParent)] {
          if (lParent.isValid())
            fetchMore(lParent);
        },
        Qt::QueuedConnection);
    return;
  }
  LevelOf(pParent)->Rows.State(size_t(pParent.row())).Fetched = true;
  const Ref<IHierarchicalElement> lElement = ElementAt(pParent);
  // A plain index, compared and never followed: a change that moves rows during the fill
  // (a removal, a sort, a reset) drops it, and the view then hears of the rows as of any.
  const QModelIndex lOuter = std::exchange(fFetchingIndex, pParent.siblingAtColumn(0));
  const auto lRestore = qScopeGuard([this, lOuter] { fFetchingIndex = lOuter; });
  if (fFetchHandler) {
    fFetching = lElement.get();
    try {
      fFetchHandler(lElement);
    } catch (...) {
      fFetching = nullptr;
      throw;
    }
    fFetching = nullptr;
  }
  // The handler may have taken the row away (a removed folder).
  if (const TPlace lStill = Find(lElement))
    FlushBelow(lStill);
}

QVariant TDirectoryTreeModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid())
    return QVariant();
  const Ref<IHierarchicalElement>& lElement = ElementAt(pIndex);
  const int lColumn = pIndex.column();
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole:
    if (lColumn == 0)
      return fTextHandler ? fTextHandler(lElement) : lElement->GetFormattedString(Own(vt_Name));
    return lElement->GetFormattedString(ColumnId(lColumn));
  case Qt::EditRole: return lElement->GetFormattedString(Own(vt_Name));
  case Qt::DecorationRole:
    if (lColumn != 0)
      return QVariant();
    return Decoration(lElement);
  case ScanImageRole: {
    if (lColumn != 0)
      return QVariant();
    const int lState = StateImageIndex(lElement);
    const int lImage = lState >= 0 ? lState : OverlayImageIndex(lElement);
    return lImage >= 0 ? QVariant(lImage) : QVariant();
  }
  case Qt::FontRole:
  case Qt::ForegroundRole: {
    TCustomStyleSettings lStyles = TCustomStyleSettings::Create();
    TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(
        lElement, lColumn == 0 ? Own(vt_Size) : ColumnId(lColumn), lStyles);
    if (pRole == Qt::FontRole) {
      if (!lStyles.FontStyle.Contains(fsBold))
        return QVariant();
      QFont lFont = CanvasFont();
      lFont.setBold(true);
      return lFont;
    }
    // The default text colour is the palette's; only a rule's colour is data.
    if (lStyles.FontColor == clBlack || lStyles.FontColor == clWindowText)
      return QVariant();
    const QPalette lPalette = fView ? fView->palette() : QApplication::palette();
    return ReadableTextColor(lPalette.color(QPalette::Base), ResolvedColor(lStyles.FontColor, lPalette), lPalette);
  }
  case RawValueRole: {
    const TShellColumnId lColumnId = lColumn == 0 ? Own(vt_Size) : ColumnId(lColumn);
    return QVariant::fromValue(qint64(lElement->GetPlainValue(lColumnId)));
  }
  case ElementRole: return QVariant::fromValue(quintptr(lElement.get()));
  default: return QVariant();
  }
}

QVariant TDirectoryTreeModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  if (pOrientation != Qt::Horizontal || pRole != Qt::DisplayRole || pSection < 0 || pSection >= columnCount())
    return QVariant();
  return TMetaDataHelper::GetCaption(ColumnId(pSection));
}

Qt::ItemFlags TDirectoryTreeModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (pIndex.column() == 0)
    lFlags |= Qt::ItemIsEditable;
  return lFlags;
}

bool TDirectoryTreeModel::InsertsFetchedRowsBelow(const QModelIndex& pParent) const
{
  if (!fFetchingIndex.isValid())
    return false;
  for (QModelIndex lWalk = pParent.siblingAtColumn(0); lWalk.isValid(); lWalk = parent(lWalk))
    if (lWalk == fFetchingIndex)
      return true;
  return false;
}

// ---- checks -------------------------------------------------------------------------------

qint64 TDirectoryTreeModel::MemoryUsage() const
{
  // The rows' lists (as allocated), the levels and their lookups, and the level index: a hash
  // entry is its key, its value and the span's offset byte, at QHash's load.
  const auto lLevelBytes = [](const TLevel& pLevel) {
    qint64 lBytes = qint64(pLevel.Rows.Bytes());
    if (pLevel.Lookup)
      lBytes += qint64(sizeof(TRowIndex) + pLevel.Lookup->Bytes());
    return lBytes;
  };
  qint64 lBytes = lLevelBytes(fTop);
  for (const TLevel* lLevel : std::as_const(fLevels))
    lBytes += qint64(sizeof(TLevel)) + lLevelBytes(*lLevel);
  lBytes += qint64(sizeof(IInterface*) + sizeof(TLevel*) + 1) * fLevels.capacity();
  return lBytes;
}

bool TDirectoryTreeModel::IsConsistent() const
{
  qsizetype lCounted = 0;
  qsizetype lLevels = 0;
  // A folder outside the model has no rows in it; an unfetched one has none either. Every
  // row is found where it is, and every level hangs at its folder's row.
  const std::function<bool(const TLevel&, bool)> lCheck = [&](const TLevel& pLevel, bool pInModel) {
    if (pLevel.Shown > int(pLevel.Rows.size()) || ((!pInModel || !IsFetched(pLevel)) && pLevel.Shown != 0))
      return false;
    for (size_t lRow = 0; lRow < pLevel.Rows.size(); ++lRow) {
      const Ref<IHierarchicalElement>& lChild = pLevel.Rows.Element(lRow);
      const TPlace lFound = Find(lChild);
      if (lFound.Level != &pLevel || lFound.Row != int(lRow))
        return false;
      ++lCounted;
      TLevel* const lBelow = fLevels.value(ObjectIdentity(lChild.get()), nullptr);
      if (pLevel.Rows.State(lRow).HasLevel != (lBelow != nullptr))
        return false;
      if (!lBelow)
        continue;
      ++lLevels;
      if (lBelow->Parent != &pLevel || lBelow->Row != int(lRow) ||
          !lCheck(*lBelow, pInModel && int(lRow) < pLevel.Shown))
        return false;
    }
    return true;
  };
  qsizetype lOrphans = 0;
  for (size_t lRow = 0; lRow < fTop.Rows.size(); ++lRow)
    lOrphans += fTop.Rows.State(lRow).Orphan ? 1 : 0;
  return lCheck(fTop, true) && lCounted == fRowCount && lLevels == fLevels.size() && lOrphans == fOrphans;
}
