/*
 * Keeps a tree of scanned folders and files as a Qt item model, in which rows can exist before the
 * view hears of them. The rows of one folder form a level; fTop holds the top-level rows, and
 * fLevels finds a folder's level by the identity of its element. In a level the first Shown rows
 * are in the model and the rest wait. Added rows wait until fetchMore, or a queued flush of an
 * already fetched folder, inserts them as one block. Removing and sorting move rows and so drop
 * the lookups and cached places that hold row numbers.
 */
#include "ui/Qiv.UI.DirectoryTree.Model.h"

#include "core/threading/ThreadPool.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "ui/Qiv.UI.GraphicsUtils.h"
#include "ui/Qiv.UI.Resources.h"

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

TDirectoryTreeModel::TDirectoryTreeModel()
    : fSelection(new QItemSelectionModel(this, this))
{
  // Style icons need a widget application. Under a plain core application, or none, both icons
  // stay null, and Decoration hands the null icon back before it touches a style or a painter.
  if (QApplication::instance() && qobject_cast<QApplication*>(QApplication::instance())) {
    fFolderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    fFileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  }
}

TDirectoryTreeModel::~TDirectoryTreeModel()
{
  // The levels are plain allocations owned by fLevels. fTop is a member and the selection model is
  // a child object of this one, so neither is deleted here.
  qDeleteAll(fLevels);
}

void TDirectoryTreeModel::AttachView(QTreeView* pView)
{
  // The view left behind lets go of the model only if it still shows this one; a view that was
  // given another model meanwhile keeps it.
  if (fView && fView != pView && fView->model() == this)
    fView->setModel(nullptr);
  fView = pView;
  if (!pView)
    return;
  pView->setModel(this);
  // setModel made a selection model of its own: ours is the one the presenter reads.
  QItemSelectionModel* const lMade = pView->selectionModel();
  // The order matters: a view takes only a selection model that works on its current model, and
  // setModel would replace one that was set before it. The view does not delete the selection
  // model it is made to give up, hence the deleteLater below.
  pView->setSelectionModel(fSelection);
  if (lMade && lMade != fSelection)
    lMade->deleteLater();
}

void TDirectoryTreeModel::SetDetailColumns(const QList<TShellColumnId>& pColumns)
{
  // A full reset, as the number of columns changes for every parent at once. The rows and their
  // Fetched marks stay as they are; only the views start afresh.
  beginResetModel();
  fFetchingIndex = QModelIndex();
  fDetailColumns = pColumns;
  endResetModel();
}

TShellColumnId TDirectoryTreeModel::ColumnId(int pColumn) const
{
  // Column 0 is the tree column and detail column n lies at n - 1 in the list: with three detail
  // columns, column 3 is entry 2. Column 4 or a negative one falls back to the name.
  if (pColumn <= 0 || pColumn > fDetailColumns.size())
    return Own(vt_Name);
  return fDetailColumns.at(pColumn - 1);
}

// ---- rows -------------------------------------------------------------------------------

void TDirectoryTreeModel::TRowIndex::Resize(size_t pRows)
{
  // Four slots of five used for pRows rows; more rows grow the table to twice as many.
  const size_t lSlots = std::max<size_t>(8, pRows * 5 / 4 + 1);
  // The new table is filled by swapping it in and inserting the old entries again, since a key's
  // slot depends on the table's size. For 100 rows there are 100 * 5 / 4 + 1 = 126 slots; for 0
  // rows the minimum of 8.
  std::vector<IInterface*> lKeys(lSlots, nullptr);
  std::vector<int32_t> lRows(lSlots, -1);
  lKeys.swap(fKeys);
  lRows.swap(fRows);
  fCount = 0;
  for (size_t lSlot = 0; lSlot < lKeys.size(); ++lSlot)
    if (lKeys[lSlot])
      Insert(lKeys[lSlot], lRows[lSlot]);
}

// The slot at which the search for a key begins. Multiplying a 32-bit fraction by the size and
// dropping 32 bits gives a number below the size without a division: a high half of 0x80000000
// lands in the middle of the table.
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
  // Keeps at least a fifth of the slots free, which Find relies on to end. With 8 slots the
  // seventh key is too many (7 * 5 = 35 > 32): Resize(12) makes 16 slots. An empty table fails the
  // test at once and gets its first 8 slots here.
  if ((fCount + 1) * 5 > fKeys.size() * 4)
    Resize(fCount * 2);
  for (size_t lSlot = Slot(pIdentity);; lSlot = lSlot + 1 == fKeys.size() ? 0 : lSlot + 1) {
    if (!fKeys[lSlot]) {
      fKeys[lSlot] = pIdentity;
      fRows[lSlot] = int32_t(pRow);
      ++fCount;
      return;
    }
    // A key that is there already takes the new row and is not counted again, so of two equal keys
    // the later row wins.
    if (fKeys[lSlot] == pIdentity) {
      fRows[lSlot] = int32_t(pRow);
      return;
    }
  }
}

// Follows the same path as Insert: from the key's slot onwards, around the end of the table, until
// the key or a free slot turns up. Entries are not taken out one by one, which would break such a
// path; the table is dropped as a whole instead.
int TDirectoryTreeModel::TRowIndex::Find(IInterface* pIdentity) const
{
  if (!pIdentity)
    return -1;
  // Never full: a free slot ends every probe.
  for (size_t lSlot = Slot(pIdentity);; lSlot = lSlot + 1 == fKeys.size() ? 0 : lSlot + 1) {
    if (fKeys[lSlot] == pIdentity)
      return fRows[lSlot];
    if (!fKeys[lSlot])
      return -1;
  }
}

// The row of an element in one level, or -1. The lookup is made at the first question, so levels
// nobody asks about cost no table. Once made it must cover every row of the level: PushRow adds to
// it, and RowsMoved throws it away.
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
        __builtin_prefetch(pLevel.Rows[lRow + cInterfaceAhead].Element.get());
      if (lRow + cObjectAhead < lCount)
        if (IHierarchicalElement* const lAhead = pLevel.Rows[lRow + cObjectAhead].Element.get())
          __builtin_prefetch(dynamic_cast<const void*>(lAhead));
      pLevel.Lookup->Insert(ObjectIdentity(pLevel.Rows[lRow].Element.get()), int(lRow));
    }
  }
  return pLevel.Lookup->Find(pIdentity);
}

TDirectoryTreeModel::TPlace TDirectoryTreeModel::Find(const Ref<IHierarchicalElement>& pElement) const
{
  if (!pElement)
    return {};
  const Ref<IHierarchicalElement> lParent = pElement->GetParent();
  // The last place found is kept, as callers tend to ask several things about one element in a
  // row. The parent is part of the key: an element that has got another parent since is searched
  // again. Misses are not kept, so an element added later is found. Whatever moves rows or deletes
  // levels must call ForgetFound first, or the place would point to a wrong row.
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
  // HasLevel on the row spares the hash lookup for files and for folders without rows. The mark
  // and the entry in fLevels must therefore be set and cleared together.
  return pPlace && pPlace.Get().HasLevel ? fLevels.value(ObjectIdentity(pPlace.Get().Element.get()), nullptr) : nullptr;
}

TDirectoryTreeModel::TLevel* TDirectoryTreeModel::LevelBelow(const QModelIndex& pIndex) const
{
  const TLevel* const lLevel = LevelOf(pIndex);
  // One answer is remembered, by level and row, because a view asks for the row count and the
  // indexes below one parent many times over. "No level" is remembered as well, so MakeLevelBelow
  // has to clear the cache when it makes one.
  if (lLevel != fLevelCacheOf || pIndex.row() != fLevelCacheRow) {
    fLevelCacheOf = lLevel;
    fLevelCacheRow = pIndex.row();
    fLevelCache = LevelBelow(TPlace{const_cast<TLevel*>(lLevel), pIndex.row()});
  }
  return fLevelCache;
}

// Gives the level below a row, making it if there is none. Parent and Row are the way back up,
// from which the parent index is built. The level is keyed by its element, not by its row, and
// stays at its address when rows are sorted; only Row needs mending then.
TDirectoryTreeModel::TLevel* TDirectoryTreeModel::MakeLevelBelow(const TPlace& pPlace)
{
  if (TLevel* const lLevel = LevelBelow(pPlace))
    return lLevel;
  auto* const lLevel = new TLevel;
  lLevel->Parent = pPlace.Level;
  lLevel->Row = pPlace.Row;
  fLevels.insert(ObjectIdentity(pPlace.Get().Element.get()), lLevel);
  pPlace.Get().HasLevel = true;
  fLevelCacheOf = nullptr;
  ForgetFound();
  return lLevel;
}

// To be called after rows of a level changed their positions, with the first row affected. It
// drops what remembers row numbers and corrects Row in the levels below. After row 2 is removed,
// the folder that was row 5 is row 4, and its level must say so, or parent() would name the wrong
// row.
void TDirectoryTreeModel::RowsMoved(TLevel& pLevel, int pFrom)
{
  ForgetFound();
  pLevel.Lookup.reset();
  fLevelCacheOf = nullptr;
  for (size_t lRow = size_t(std::max(0, pFrom)); lRow < pLevel.Rows.size(); ++lRow)
    if (pLevel.Rows[lRow].HasLevel)
      fLevels.value(ObjectIdentity(pLevel.Rows[lRow].Element.get()))->Row = int(lRow);
}

QModelIndex TDirectoryTreeModel::IndexAt(const TPlace& pPlace, int pColumn) const
{
  // Rows from Shown on have no index, since the view does not know them yet. The index carries the
  // level the row lies in, not the row's own children; LevelOf and parent() build on that.
  if (!pPlace || pPlace.Row >= pPlace.Level->Shown)
    return QModelIndex();
  return createIndex(pPlace.Row, pColumn, pPlace.Level);
}

QModelIndex TDirectoryTreeModel::IndexAbove(const TLevel& pLevel) const
{
  // An invalid index has two meanings here: the level is the top one, or its folder's row is
  // itself still waiting. Flush tells the two apart before it inserts anything.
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
  return RowOf(pIndex).Element;
}

// Puts the waiting rows of a level into the model in one insert. If the folder's own row is
// waiting, the folder's level goes first, and the loop at the end of that call comes back to this
// level if the folder is fetched.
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
  beginInsertRows(IndexAbove(pLevel), lShown, lCount - 1);
  // Shown changes between the two calls because rowCount reports it: views must see the old count
  // before the insert and the new one after it. With Shown 3 and five rows, rows 3 to 4 are
  // announced and Shown becomes 5.
  pLevel.Shown = lCount;
  endInsertRows();
  // Fetched folders among the new rows bring the rows that waited for them.
  for (int lRow = lShown; lRow < lCount && lRow < int(pLevel.Rows.size()); ++lRow)
    if (const TRow& lChild = pLevel.Rows[size_t(lRow)]; lChild.Fetched && lChild.HasLevel)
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
  // Many additions in one turn of the event loop share a single queued flush. The flag falls
  // before the flush runs, so rows added by a receiver of the insert signals queue another one. Qt
  // drops the call if the model is destroyed first.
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

// Adds one element below its parent's row. Null and elements that have a row already are ignored,
// so a repeated call does no harm.
void TDirectoryTreeModel::AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates)
{
  if (!pElement || Find(pElement))
    return;
  const Ref<IHierarchicalElement> lParentElement = pElement->GetParent();
  const TPlace lParent = Find(lParentElement);
  TLevel& lLevel = lParent ? *MakeLevelBelow(lParent) : fTop;
  AppendRow(Ref<IHierarchicalElement>(pElement), pStates, lLevel, true);
  // The parent has no row, so the element stands at the top level for now. fOrphans counts such
  // rows; while it is not zero, AppendSiblings has to check new elements against the top level.
  if (&lLevel == &fTop && lParentElement) {
    fTop.Rows.back().Orphan = true;
    ++fOrphans;
  }
}

// The common part of AddNodes and AddChildNodes: one run of elements with the same parent.
// pElementAt returns a reference because the element is moved out of the caller's list; null
// elements are skipped. Below the top level an element that is already in this very level is not
// noticed, so callers pass new ones only. The result is the level if its unfetched folder has just
// got its first rows, so that the caller can redraw the folder's button, and null otherwise.
template <class TElementAt, class TStatesAt>
TDirectoryTreeModel::TLevel* TDirectoryTreeModel::AppendSiblings(IHierarchicalElement* pParent, size_t pCount,
                                                                 TElementAt pElementAt, TStatesAt pStatesAt)
{
  const TPlace lParentPlace = Find(Ref<IHierarchicalElement>(pParent));
  TLevel& lLevel = lParentPlace ? *MakeLevelBelow(lParentPlace) : fTop;
  // The row list grows once for the run, geometrically over several fills.
  const size_t lWanted = lLevel.Rows.size() + pCount;
  // Reserving exactly what each run needs would copy the list at every run. At capacity 100 and
  // 100 rows, a run of 10 reserves 200, and the next nine such runs fit in.
  if (lWanted > lLevel.Rows.capacity())
    lLevel.Rows.reserve(std::max(lWanted, 2 * lLevel.Rows.capacity()));
  const size_t lBefore = lLevel.Rows.size();
  // Below the top, with no top-level row standing for an element and no lookup of the level
  // made, no element needs looking up: each goes in as it comes, and the run's sequence
  // numbers and count are kept aside until its end.
  if (&lLevel != &fTop && fOrphans == 0 && !lLevel.Lookup) {
    uint32_t lSequence = fNextSequence;
    for (size_t lIndex = 0; lIndex < pCount; ++lIndex)
      if (Ref<IHierarchicalElement>& lElement = pElementAt(lIndex))
        lLevel.Rows.push_back(NewRow(std::move(lElement), pStatesAt(lIndex), lSequence++));
    fNextSequence = lSequence;
    fRowCount += qsizetype(lLevel.Rows.size() - lBefore);
    ForgetFound();
    // Leaves nothing for the loop below, which is the slower way with a check for each element.
    pCount = 0;
  }
  for (size_t lIndex = 0; lIndex < pCount; ++lIndex) {
    Ref<IHierarchicalElement>& lElement = pElementAt(lIndex);
    if (!lElement)
      continue;
    // Elements without a node: only a top-level row can stand for one (it came before its
    // parent had a row), and at the top level every row is looked up.
    if (&lLevel == &fTop ? static_cast<bool>(Find(lElement))
                         : fOrphans > 0 && RowIn(fTop, ObjectIdentity(lElement.get())) >= 0)
      continue;
    PushRow(std::move(lElement), pStatesAt(lIndex), lLevel);
    if (&lLevel == &fTop && pParent) {
      fTop.Rows.back().Orphan = true;
      ++fOrphans;
    }
  }
  // No signal inside the loop: a view that answered it could come back for rows of the
  // same folder.
  return lLevel.Rows.size() != lBefore && RowsAppended(lLevel, lBefore, false) ? &lLevel : nullptr;
}

// Takes the nodes over and leaves the list empty. Only neighbours with the same parent make a run:
// for parents A, A, B, A there are three, and the last finds A's level already there. The signals
// for the buttons wait until every run is in, so no receiver sees the list half processed.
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
            lParent, lEnd - lFirst,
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
  // Only pairs count: with five children and three states, three rows are made, and the other two
  // children go with the list when it is cleared.
  const size_t lCount = std::min(size_t(pChildren.size()), pStates.size());
  // data() detaches a shared list once, before the loop, so moving the elements out does not empty
  // a copy held elsewhere.
  Ref<IHierarchicalElement>* const lChildren = pChildren.data();
  const uint8_t* const lStates = pStates.data();
  const TLevel* const lButton = AppendSiblings(
      pParent, lCount, [lChildren](size_t pIndex) -> Ref<IHierarchicalElement>& { return lChildren[pIndex]; },
      [lStates](size_t pIndex) { return lStates[pIndex]; });
  pChildren.clear();
  if (lButton)
    if (const QModelIndex lParentRow = IndexAbove(*lButton); lParentRow.isValid())
      Q_EMIT dataChanged(lParentRow, lParentRow);
}

TDirectoryTreeModel::TRow TDirectoryTreeModel::NewRow(Ref<IHierarchicalElement>&& pElement, uint8_t pStates,
                                                      uint32_t pSequence)
{
  TRow lRow;
  lRow.Element = std::move(pElement);
  lRow.Sequence = pSequence;
  // A new row starts unselected and closed whatever the caller passes: selection lives in
  // fSelection, and a row gets expanded only through SetState or the view.
  lRow.States = uint8_t(pStates & ~StateBit(vsSelected) & ~StateBit(vsExpanded));
  return lRow;
}

void TDirectoryTreeModel::PushRow(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, TLevel& pLevel)
{
  TRow lRow = NewRow(std::move(pElement), pStates, fNextSequence++);
  // Before the push, while the size of the list is still the new row's number.
  if (pLevel.Lookup)
    pLevel.Lookup->Insert(ObjectIdentity(lRow.Element.get()), int(pLevel.Rows.size()));
  pLevel.Rows.push_back(std::move(lRow));
  ++fRowCount;
  ForgetFound();
}

bool TDirectoryTreeModel::AppendRow(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, TLevel& pLevel, bool pNotify)
{
  const size_t lBefore = pLevel.Rows.size();
  PushRow(std::move(pElement), pStates, pLevel);
  return RowsAppended(pLevel, lBefore, pNotify);
}

// Decides how the view learns of rows just appended from pBefore on. An unfetched folder needs no
// insert, only a button once it has its first row; the folder being fetched is left to fetchMore;
// any other level is queued for a flush. True means the first case with its first rows, where
// pNotify chooses between sending dataChanged here and leaving that to the caller.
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
  if (fFetching && pLevel.Parent && pLevel.Parent->Rows[size_t(pLevel.Row)].Element.get() == fFetching)
    return false; // fetchMore inserts them together
  // A level is queued once, however many times it grows before the flush.
  if (std::find(fPendingLevels.begin(), fPendingLevels.end(), &pLevel) == fPendingLevels.end())
    fPendingLevels.push_back(&pLevel);
  ScheduleFlush();
  return false;
}

// Deletes a level and everything below it, adding the elements to pRemoved with each folder after
// its contents. The caller has taken the level out of fLevels already. The level must leave the
// pending list too, or the next flush would follow a deleted pointer. fOrphans needs no care, as
// only top-level rows are marked as orphans.
void TDirectoryTreeModel::ForgetLevel(TLevel* pLevel, QList<Ref<IHierarchicalElement>>& pRemoved)
{
  ForgetFound();
  for (size_t lRow = 0; lRow < pLevel->Rows.size(); ++lRow) {
    const TRow& lChild = pLevel->Rows[lRow];
    if (lChild.HasLevel)
      ForgetLevel(fLevels.take(ObjectIdentity(lChild.Element.get())), pRemoved);
    if (fFetching == lChild.Element.get())
      fFetching = nullptr;
    pRemoved.append(lChild.Element);
  }
  fRowCount -= qsizetype(pLevel->Rows.size());
  fPendingLevels.erase(std::remove(fPendingLevels.begin(), fPendingLevels.end(), pLevel), fPendingLevels.end());
  delete pLevel;
}

// Removes a row with all that lies below it and returns the elements, the removed one last; the
// list is empty if the element has no row. The view is told of the single row only, since Qt takes
// the rows below it as gone too.
QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::RemoveNode(const Ref<IHierarchicalElement>& pElement)
{
  QList<Ref<IHierarchicalElement>> lRemoved;
  const TPlace lPlace = Find(pElement);
  if (!lPlace)
    return lRemoved;
  TLevel& lLevel = *lPlace.Level;
  // A row that still waits was never announced, so its removal is silent. With Shown 3 and five
  // rows, removing row 4 sends nothing and keeps Shown, while removing row 1 sends both signals
  // and leaves Shown at 2.
  const bool lInModel = lPlace.Row < lLevel.Shown;
  fFetchingIndex = QModelIndex();
  if (lInModel)
    beginRemoveRows(IndexAbove(lLevel), lPlace.Row, lPlace.Row);
  // The row is moved out before the erase, because its element and marks are needed afterwards to
  // find and delete the level below it.
  TRow lRow = std::move(lPlace.Get());
  lLevel.Rows.erase(lLevel.Rows.begin() + lPlace.Row);
  --fRowCount;
  fOrphans -= lRow.Orphan ? 1 : 0;
  RowsMoved(lLevel, lPlace.Row);
  if (lInModel)
    --lLevel.Shown;
  // The rows below it, at any depth, then the row itself.
  if (lRow.HasLevel)
    ForgetLevel(fLevels.take(ObjectIdentity(lRow.Element.get())), lRemoved);
  if (fFetching == lRow.Element.get())
    fFetching = nullptr;
  lRemoved.append(lRow.Element);
  if (lInModel)
    endRemoveRows();
  return lRemoved;
}

// Empties the model but lets the sequence numbers run on. A flush queued earlier may still arrive;
// it finds no pending level and does nothing.
void TDirectoryTreeModel::Clear()
{
  beginResetModel();
  fPendingLevels.clear();
  fFetching = nullptr;
  fFetchingIndex = QModelIndex();
  fLevelCacheOf = nullptr;
  ForgetFound();
  qDeleteAll(fLevels);
  fLevels.clear();
  fTop.Rows.clear();
  fTop.Lookup.reset();
  fTop.Shown = 0;
  fRowCount = 0;
  fOrphans = 0;
  endResetModel();
}

// IndexAt, not IndexOf: a row still waiting needs no redraw, as it is read afresh when it enters
// the model.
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
  if (pPlace.Get().Element.get() == fFetching)
    return false;
  // With a view, the view itself is the authority, for the user opens and closes folders there
  // without the stored bit being told. The bit serves only a model without a view.
  if (fView) {
    const QModelIndex lIndex = IndexAt(pPlace);
    return lIndex.isValid() && fView->isExpanded(lIndex);
  }
  return (pPlace.Get().States & StateBit(vsExpanded)) != 0;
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
  return (lPlace.Get().States & StateBit(pState)) != 0;
}

// Changes one state of a row and passes it on to the view where the view has a part in it.
// Selection is not a bit of the row and goes to the selection model. An element without a row is
// ignored.
void TDirectoryTreeModel::SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable)
{
  if (pState == vsSelected) {
    SetSelected(pElement, pEnable);
    return;
  }
  const TPlace lPlace = Find(pElement);
  if (!lPlace)
    return;
  TRow& lRow = lPlace.Get();
  const uint8_t lBefore = lRow.States;
  lRow.States = pEnable ? uint8_t(lRow.States | StateBit(pState)) : uint8_t(lRow.States & ~StateBit(pState));
  const bool lChanged = lBefore != lRow.States;
  switch (pState) {
  case vsExpanded: {
    // While this folder is being fetched the view is in the middle of expanding it, so setExpanded
    // is not called for it. Marking the row as fetched also means that the fetch handler will not
    // be asked for it later: whoever expands a folder this way supplies its rows.
    const bool lFetching = lRow.Element.get() == fFetching;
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

// Counts the waiting rows too, unlike rowCount, which tells only what the view may know.
int TDirectoryTreeModel::ChildCount(const Ref<IHierarchicalElement>& pElement)
{
  const TLevel* const lBelow = LevelBelow(Find(pElement));
  return lBelow ? int(lBelow->Rows.size()) : 0;
}

// The elements in the order in which they were added. The levels come out of a hash in no useful
// order, so the rows are sorted by their sequence numbers. Pointers to rows are enough, as nothing
// changes the levels meanwhile.
QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::Elements()
{
  std::vector<const TRow*> lRows;
  lRows.reserve(size_t(fRowCount));
  const auto lAdd = [&lRows](const TLevel& pLevel) {
    for (const TRow& lRow : pLevel.Rows)
      lRows.push_back(&lRow);
  };
  lAdd(fTop);
  for (const TLevel* lLevel : std::as_const(fLevels))
    lAdd(*lLevel);
  std::sort(lRows.begin(), lRows.end(),
            [](const TRow* pLeft, const TRow* pRight) { return pLeft->Sequence < pRight->Sequence; });
  QList<Ref<IHierarchicalElement>> lResult;
  lResult.reserve(qsizetype(lRows.size()));
  for (const TRow* lRow : lRows)
    lResult.append(lRow->Element);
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
  // IndexOf puts a row that still waits into the model first, so an element can be selected right
  // after it was added, without waiting for the queued flush.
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
  // selectedRows gives one index per selected row; counting the selected indexes would count each
  // row once per column.
  return int(fSelection->selectedRows().size());
}

QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::SelectedElements()
{
  std::vector<const TRow*> lRows;
  for (const QModelIndex& lIndex : fSelection->selectedRows())
    lRows.push_back(&RowOf(lIndex));
  std::sort(lRows.begin(), lRows.end(),
            [](const TRow* pLeft, const TRow* pRight) { return pLeft->Sequence < pRight->Sequence; });
  QList<Ref<IHierarchicalElement>> lResult;
  for (const TRow* lRow : lRows)
    lResult.append(lRow->Element);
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
  // The generation rises whenever the metrics are made anew, so text widths kept by a caller can
  // be recognised as outdated by comparing numbers.
  if (!fMetrics || lFont != fMetricsFont) {
    fMetrics = std::make_unique<QFontMetrics>(lFont);
    fMetricsFont = lFont;
    ++fMetricsGeneration;
  }
  return *fMetrics;
}

uint64_t TDirectoryTreeModel::MetricsGeneration() const
{
  // Called for its effect: a font changed since the last measurement must raise the number before
  // it is read.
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
  // The picture that replaces the icon of a scan root while it is scanned or compared: the paused
  // one or a frame of the progress. -1 means that there is none, as for anything that is not a
  // root and for a root being removed.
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
  // A progress of 500000 gives 0.5 * 15 = 7.5, so frame 7. At 1000000 the frame would be 15; the
  // clamp below keeps this and any value out of range within the frames there are.
  const double lProgress = double(lRoot->GetPlainValue(RootProgressColumn));
  const int lFrame = int(std::floor(lProgress / 1000000.0 * 15.0));
  return std::clamp(TQivResources::cFirstProgressIndex + lFrame, TQivResources::cFirstProgressIndex,
                    TQivResources::cFirstProgressIndex + TQivResources::cProgressFrameCount - 1);
}

int TDirectoryTreeModel::OverlayImageIndex(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return -1;
  // The order of the tests is the order of precedence, as an icon has room for one mark. Removal
  // hides every mark; a root shows the filter mark or nothing; for the others, scanning and
  // pending come before the comparison placeholder, and an error shows last.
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
  // A state picture takes the place of the whole icon, so the overlay is asked for only without
  // one.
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
  // Overlay, size and kind in one number, distinct for sizes below 1024. Overlay 3 at 16 pixels
  // gives (3 * 1024 + 16) * 2 = 6176 for a folder and 6177 for a file. The painted icons are
  // shared by all elements with the same key.
  const int lKey = (lOverlay * 1024 + lSize) * 2 + (lFile ? 1 : 0);
  if (const auto lCached = fOverlaidIcons.constFind(lKey); lCached != fOverlaidIcons.cend())
    return *lCached;
  QPixmap lPixmap = lIcon.pixmap(lSize, lSize);
  {
    // The block ends the painter before the pixmap goes into an icon; a pixmap must not be copied
    // while it is painted on.
    QPainter lPainter(&lPixmap);
    lPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (lOverlay == TQivResources::Instance().GetFilterOverlayIndex()) {
      // The filter overlay is a whole picture with its mark in the corner already.
      lPainter.drawImage(QRect(0, 0, lSize, lSize), lImages->Image(lOverlay));
    } else {
      // The overlay takes the lower left corner, as the overlays of the other views do.
      const int lMark = std::max(6, int(std::lround(lSize * 0.6)));
      // At 16 pixels the mark is lround(9.6) = 10 pixels wide and starts 6 pixels down. At 8
      // pixels it would be 5 and is raised to 6.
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
  // Only the rows in the model are sorted. The waiting ones must stay behind them, since Flush
  // inserts what follows Shown as one block. Equal elements keep their order.
  std::stable_sort(pLevel.Rows.begin(), pLevel.Rows.begin() + pLevel.Shown,
                   [&](const TRow& pLeft, const TRow& pRight) { return pLess(pLeft.Element, pRight.Element); });
  RowsMoved(pLevel, 0);
  if (pRecursive)
    for (size_t lRow = 0; lRow < pLevel.Rows.size(); ++lRow)
      if (TLevel* const lBelow = LevelBelow(TPlace{&pLevel, int(lRow)}))
        SortLevel(*lBelow, pLess, true);
}

// Sorts the rows below pParent, or the top level for null, and with pRecursive the levels below as
// well. A parent without a row is ignored. It is a layout change and not a reset, so selection,
// current row and expanded folders survive in the views.
void TDirectoryTreeModel::SortChildren(const Ref<IHierarchicalElement>& pParent, const TElementLess& pLess,
                                       bool pRecursive)
{
  const TPlace lParent = Find(pParent);
  if (pParent && !lParent)
    return;
  // Rows waiting in fetched folders enter first and so take part in the sort.
  FlushPending();
  fFetchingIndex = QModelIndex();
  TLevel* const lLevel = pParent ? LevelBelow(lParent) : &fTop;
  // Naming the parent lets views confine their work to one folder. An empty list stands for the
  // whole model, used for a recursive sort and for the top level.
  const QList<QPersistentModelIndex> lParents =
      pParent && !pRecursive ? QList<QPersistentModelIndex>{IndexAt(lParent)} : QList<QPersistentModelIndex>();
  Q_EMIT layoutAboutToBeChanged(lParents, QAbstractItemModel::VerticalSortHint);
  // The rows of the persistent indexes by their elements: their levels stay, their rows move.
  const QModelIndexList lBefore = persistentIndexList();
  // The persistent indexes are read after layoutAboutToBeChanged, as views may make some in answer
  // to it, and turned into elements before the sort, since afterwards their row numbers point to
  // other rows.
  QList<IInterface*> lElements;
  lElements.reserve(lBefore.size());
  for (const QModelIndex& lIndex : lBefore)
    lElements.append(ObjectIdentity(RowOf(lIndex).Element.get()));
  if (lLevel)
    SortLevel(*lLevel, pLess, pRecursive);
  QModelIndexList lAfter;
  lAfter.reserve(lBefore.size());
  std::vector<TLevel*> lLooked;
  for (qsizetype lIndex = 0; lIndex < lBefore.size(); ++lIndex) {
    TLevel* const lIn = LevelOf(lBefore.at(lIndex));
    // The sort dropped the lookups of the levels it touched, and RowIn makes them again. Each
    // level gets into this list once, because it has a lookup from its first index on; a lookup
    // that was there before stays.
    if (!lIn->Lookup)
      lLooked.push_back(lIn);
    lAfter.append(IndexAt(TPlace{lIn, RowIn(*lIn, lElements.at(lIndex))}, lBefore.at(lIndex).column()));
  }
  // The lookups made for the remapping go again: a level is looked up rarely.
  for (TLevel* lLevel : lLooked)
    lLevel->Lookup.reset();
  // Must come before layoutChanged, on which views read their persistent indexes again.
  changePersistentIndexList(lBefore, lAfter);
  Q_EMIT layoutChanged(lParents, QAbstractItemModel::VerticalSortHint);
}

// ---- QAbstractItemModel -------------------------------------------------------------------

QModelIndex TDirectoryTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  if (pColumn < 0 || pColumn >= columnCount() || pRow < 0)
    return QModelIndex();
  // Only column 0 has children, the usual rule for Qt trees; rowCount and hasChildren keep to it
  // as well.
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
  // Shown and not the size of the list: a count that included waiting rows would contradict the
  // insert announced for them later.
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
  const TRow& lRow = RowOf(pParent);
  // Can be true while rowCount is 0: an expandable folder that is still unfilled shows its button,
  // and expanding it leads to fetchMore. Likewise the test below looks at the rows held and not at
  // Shown, so waiting rows are enough for a button.
  if ((lRow.States & StateBit(vsExpandable)) != 0)
    return true;
  const TLevel* const lBelow = lRow.HasLevel ? LevelBelow(pParent) : nullptr;
  return lBelow && !lBelow->Rows.empty();
}

bool TDirectoryTreeModel::canFetchMore(const QModelIndex& pParent) const
{
  if (!pParent.isValid() || pParent.column() != 0)
    return false;
  return !RowOf(pParent).Fetched && hasChildren(pParent);
}

// Called by the view when a folder is opened for the first time. The handler has the rows added,
// which RowsAppended leaves alone meanwhile, and FlushBelow inserts them together at the end.
void TDirectoryTreeModel::fetchMore(const QModelIndex& pParent)
{
  if (!canFetchMore(pParent))
    return;
  // Set before the handler runs: a second request for the folder from within the fill is then
  // refused by canFetchMore, and the rows added count as those of a fetched folder.
  LevelOf(pParent)->Rows[size_t(pParent.row())].Fetched = true;
  const Ref<IHierarchicalElement> lElement = RowOf(pParent).Element;
  // A plain index, compared and never followed: a change that moves rows during the fill
  // (a removal, a sort, a reset) drops it, and the view then hears of the rows as of any.
  const QModelIndex lOuter = std::exchange(fFetchingIndex, pParent.siblingAtColumn(0));
  // Runs on leaving the function, by exception too, and so only after FlushBelow: during that
  // insert InsertsFetchedRowsBelow still answers true. Putting back the earlier index serves a
  // fetch started within another one.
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
  const Ref<IHierarchicalElement>& lElement = RowOf(pIndex).Element;
  const int lColumn = pIndex.column();
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole:
    if (lColumn == 0)
      return fTextHandler ? fTextHandler(lElement) : lElement->GetFormattedString(Own(vt_Name));
    return lElement->GetFormattedString(ColumnId(lColumn));
  // The editor starts from the plain name, while the display may show the text handler's version
  // of it.
  case Qt::EditRole: return lElement->GetFormattedString(Own(vt_Name));
  case Qt::DecorationRole:
    if (lColumn != 0)
      return QVariant();
    return Decoration(lElement);
  // The image as a number, for those who draw it themselves; the choice is Decoration's, state
  // before overlay.
  case ScanImageRole: {
    if (lColumn != 0)
      return QVariant();
    const int lState = StateImageIndex(lElement);
    const int lImage = lState >= 0 ? lState : OverlayImageIndex(lElement);
    return lImage >= 0 ? QVariant(lImage) : QVariant();
  }
  case Qt::FontRole:
  case Qt::ForegroundRole: {
    // Column 0 takes the style rules of the size column, so a folder's name is emphasised as its
    // size is. The raw value below makes the same substitution.
    TCustomStyleSettings lStyles = TCustomStyleSettings::Create();
    TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(
        lElement, lColumn == 0 ? Own(vt_Size) : ColumnId(lColumn), lStyles);
    if (pRole == Qt::FontRole) {
      // Without bold no font is returned, and the view uses its own.
      if (!lStyles.FontStyle.Contains(fsBold))
        return QVariant();
      QFont lFont = CanvasFont();
      lFont.setBold(true);
      return lFont;
    }
    // The default text colour is the palette's; only a rule's colour is data.
    if (lStyles.FontColor == clBlack || lStyles.FontColor == clWindowText)
      return QVariant();
    return ResolvedColor(lStyles.FontColor, fView ? fView->palette() : QApplication::palette());
  }
  case RawValueRole: {
    const TShellColumnId lColumnId = lColumn == 0 ? Own(vt_Size) : ColumnId(lColumn);
    return QVariant::fromValue(qint64(lElement->GetPlainValue(lColumnId)));
  }
  // The bare address of the element, which keeps nothing alive: good for comparing, and to be
  // followed only while the element is held elsewhere.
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
  // Walks from pParent up to the top level, so rows deeper down count too: a flush that inserts a
  // folder's rows goes on into fetched folders among them. Comparing in column 0 is enough, as
  // only that column has children.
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
    // Capacity and not size, since growing by doubling can leave up to half of the list unused.
    // The elements themselves are not counted.
    qint64 lBytes = qint64(pLevel.Rows.capacity() * sizeof(TRow));
    if (pLevel.Lookup)
      lBytes += qint64(sizeof(TRowIndex) + pLevel.Lookup->Bytes());
    return lBytes;
  };
  qint64 lBytes = lLevelBytes(fTop);
  for (const TLevel* lLevel : std::as_const(fLevels))
    lBytes += qint64(sizeof(TLevel)) + lLevelBytes(*lLevel);
  // With 8-byte pointers each place of the hash counts 17 bytes: a capacity of 128 adds 2176.
  lBytes += qint64(sizeof(IInterface*) + sizeof(TLevel*) + 1) * fLevels.capacity();
  return lBytes;
}

// Compares the whole structure with its counters by walking down from the top level. It is a check
// for tests and diagnosis, not for frequent use: Find makes the lookups of the levels it visits,
// and they stay, so MemoryUsage can be higher afterwards.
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
      const TRow& lChild = pLevel.Rows[lRow];
      // Also reveals an element held twice in one level: the lookup knows the later row only, so
      // the earlier one is not found at its place.
      const TPlace lFound = Find(lChild.Element);
      if (lFound.Level != &pLevel || lFound.Row != int(lRow))
        return false;
      ++lCounted;
      TLevel* const lBelow = fLevels.value(ObjectIdentity(lChild.Element.get()), nullptr);
      if (lChild.HasLevel != (lBelow != nullptr))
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
  const qsizetype lOrphans =
      std::count_if(fTop.Rows.begin(), fTop.Rows.end(), [](const TRow& pRow) { return pRow.Orphan; });
  // The totals catch what the walk cannot meet: a level left in fLevels that hangs at no row makes
  // its size larger than the number of levels counted.
  return lCheck(fTop, true) && lCounted == fRowCount && lLevels == fLevels.size() && lOrphans == fOrphans;
}
