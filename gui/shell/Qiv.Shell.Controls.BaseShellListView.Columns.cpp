// The base shell list's columns by key (shown, hidden, their order and widths, the header
// menu), its sorting by key with the header's arrow, and its check boxes in the four check
// modes.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "gui/shell/Qiv.Shell.Controls.HeaderMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ShellListDelegate.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ViewSettings.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace {

// The narrowest a column read from settings is made.
constexpr int cMinColumnWidth = 20;
// Shell indexes with a remembered width.
constexpr int cRememberedColumns = 321;
// One more than SF_INVALID, so that SF_INVALID itself is still a valid row index of the width
// table.
constexpr int cShellFolderKinds = SF_INVALID + 1;
// The column flag of columns offered only in the chooser.
constexpr std::uint32_t cSecondaryUiFlag = 0x80;

// Custom columns and columns without shell index rank after every shell column.
int ColumnRank(int pShellIndex)
{
  // A column without shell index gets 321 - 1 = 320, while shell index 5 simply ranks 5.
  // NewColumnPosition compares these ranks to place a new column.
  return pShellIndex >= 0 ? pShellIndex : cRememberedColumns - 1;
}

// The hourglass while a long run goes, restored in every case.
class TWaitCursor
{
public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
  // gives it even when the sorting throws.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time and take away an hourglass set by someone else.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

void TQivBaseShellListView::ConnectColumnHeader()
{
  // SortedBy and GetSortDirection use fViewSettings without a null test, so an object has to be
  // there before the first sort or arrow update.
  fViewSettings = Make<TNoPersistViewSettings>();
  // One row of widths per kind of folder. RememberedWidth checks its indexes against the
  // constants, not against the size of this table, so the table must be filled before any column
  // is applied.
  fColumnWidth.assign(size_t(cShellFolderKinds), {});
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(0, Qt::AscendingOrder);
  // The header reports a logical index, but SetSortColumn takes a screen position; the two differ
  // as soon as a column has been moved.
  connect(header(), &QHeaderView::sectionClicked, this,
          [this](int pLogical) { SetSortColumn(header()->visualIndex(pLogical)); });
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pAt) {
    if (ShowHeaderContextMenu)
      GetHeaderMenu()->popup(header()->viewport()->mapToGlobal(pAt));
  });
  connect(fModel, &QAbstractItemModel::modelReset, this, [this] { UpdateSortArrows(); });
  // KeepNameColumnFirst moves a section itself and so causes this signal again; its flag ends the
  // nested call.
  connect(header(), &QHeaderView::sectionMoved, this, [this] { KeepNameColumnFirst(); });
  // Starting a running QTimer begins its interval anew, so a quick series of starts ends in a
  // single adjustment 100 ms after the last one.
  fAutoSizeTimer.setSingleShot(true);
  fAutoSizeTimer.setInterval(100);
  connect(&fAutoSizeTimer, &QTimer::timeout, this, &TQivBaseShellListView::AdjustAutoSizeColumn);
}

void TQivBaseShellListView::SetNameColumnFixed(bool pValue)
{
  fNameColumnFixed = pValue;
  KeepNameColumnFirst();
}

void TQivBaseShellListView::KeepNameColumnFirst()
{
  const int lName = fModel->ColumnOf(TShellColumns::Name());
  if (!fNameColumnFixed || fRestoringNameColumn || lName < 0 || header()->visualIndex(lName) == 0)
    return;
  // a drag of the name column, or one onto its place, is undone
  const QScopedValueRollback lRestoring(fRestoringNameColumn, true);
  // sectionMoved is emitted during this call and leads straight back into this method. The flag
  // set above makes that inner call return at once, and the rollback clears it on leaving.
  header()->moveSection(header()->visualIndex(lName), 0);
}

// pValue is a screen position, not a logical index: whichever column stands there takes the spare
// width. A negative value switches this off and lets the last section stretch again.
void TQivBaseShellListView::SetAutoSizeColumn(int pValue)
{
  fAutoSizeColumn = pValue;
  // one column takes the rest: the last one no longer stretches
  header()->setStretchLastSection(pValue < 0);
  AdjustAutoSizeColumn();
}

void TQivBaseShellListView::AdjustAutoSizeColumn()
{
  if (fAutoSizeColumn < 0 || fAutoSizeColumn >= header()->count())
    return;
  constexpr int cMinAutoSizeWidth = 80;
  const int lLogical = header()->logicalIndex(fAutoSizeColumn);
  int lTotal = 0;
  for (int i = 0; i < header()->count(); ++i)
    if (!header()->isSectionHidden(i))
      lTotal += header()->sectionSize(i);
  // The column gets its own width plus what the view has left over, which can be negative. With a
  // view of 800, columns totalling 900 and this one at 300, it becomes 300 + 800 - 900 = 200. In a
  // view of 600 the result would be 0, so it stays at 80 and the header is wider than the view.
  const int lWidth = header()->sectionSize(lLogical) + viewport()->width() - lTotal;
  header()->resizeSection(lLogical, std::max(lWidth, cMinAutoSizeWidth));
}

void TQivBaseShellListView::AutoAdjustColumnWidths(int pMinWidth, int pMaxWidth)
{
  // An empty list has nothing to measure: the widths stay and ColumnWidthsAdjusted is not emitted.
  if (fModel->Count() == 0)
    return;
  if (fViewStyle == vsList) {
    // the columns of the list style take the widest name, up to pMaxWidth
    int lWidest = pMinWidth;
    for (int lRow = 0; lRow < fModel->Count(); ++lRow)
      lWidest = std::max(lWidest, fontMetrics().horizontalAdvance(fModel->Item(lRow).Caption()));
    // The 20 added leaves room beside the text. With a maximum of 200, a widest name of 150 gives
    // 170, and one of 250 gives 200.
    SetDefaultColumnWidth(pMaxWidth < lWidest ? pMaxWidth : lWidest + 20);
    Q_EMIT ColumnWidthsAdjusted();
    return;
  }
  // the visible rows, the parent-folder row aside, must have their values first
  const QModelIndex lTop = indexAt(QPoint(1, 1));
  const int lFirst = lTop.isValid() ? lTop.row() : 0;
  // The added 1 covers a row cut off at the bottom: a height of 400 with rows of 20 gives 21. The
  // inner max guards the division, since sizeHintForRow returns -1 for a row it cannot measure.
  const int lVisible = std::max(1, viewport()->height() / std::max(1, sizeHintForRow(lFirst)) + 1);
  for (int lRow = lFirst; lRow < std::min(fModel->Count(), lFirst + lVisible); ++lRow) {
    const TQivShellListItem& lItem = fModel->Item(lRow);
    if (!lItem.IsParentFolderItem && !lItem.Initialized) {
      // Measuring now would size the columns to missing values, so the whole method is tried again
      // after 100 ms, as often as a visible row is still not initialized. The token is captured by
      // value: cancelling the one current now stops the retry, even if the list has since got
      // another. Passing this as context drops the call when the list is destroyed.
      QTimer::singleShot(100, this, [this, lToken = fCancellationToken, pMinWidth, pMaxWidth] {
        if (!lToken->IsCancellationRequested())
          AutoAdjustColumnWidths(pMinWidth, pMaxWidth);
      });
      return;
    }
  }
  for (int lColumn = 0; lColumn < header()->count(); ++lColumn) {
    resizeColumnToContents(lColumn);
    // std::clamp requires a lower bound no greater than the upper one, hence the inner max: a
    // minimum of 100 with a maximum of 50 gives exactly 100.
    header()->resizeSection(lColumn,
                            std::clamp(header()->sectionSize(lColumn), pMinWidth, std::max(pMinWidth, pMaxWidth)));
  }
  // Runs after the loop, because the auto-size column takes what the other columns' final widths
  // leave over.
  AdjustAutoSizeColumn();
  Q_EMIT ColumnWidthsAdjusted();
}

void TQivBaseShellListView::ResetColumns()
{
  const Ref<IItemIdList> lFolder = ColumnFolder();
  // -3 marks a slot as holding no width, so ShowColumn will use the width from the column's
  // description. This must come before ApplyColumnInfos, which sets the slots of the shown columns
  // to 0.
  for (int i = 0; i < cRememberedColumns; ++i)
    RememberedWidth(i) = -3;
  QList<TColumnInfo> lColumns;
  if (lFolder)
    try {
      for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(lFolder, false))
        lColumns.append(TQivShellColumnProvider::ReadColumnInfo(lFolder, lId));
    } catch (const ENavloraError&) {
      // Drops a list that was only partly read. ApplyColumnInfos turns the empty list into the
      // name column alone.
      lColumns.clear();
    }
  ApplyColumnInfos(lColumns);
  FillColumn(-1);
}

// ---- custom columns -----------------------------------------------------------------------

int TQivShellListColumns::Add(int pPid, const QString& pCaption, int pWidth, int pPosition)
{
  // Columns are looked up by key through ColumnOf, so two with the same pPid could not be told
  // apart; the second is refused before anything has changed.
  const TShellColumnId lId = TShellColumns::CreateCustomId(pPid);
  if (fOwner.fModel->ColumnOf(lId) >= 0)
    throw EArgumentException(QStringLiteral("pPid must be unique."));
  // The shell index -1 marks the column as foreign to the folder: it ranks last in ColumnRank and
  // has no slot in the remembered widths.
  TColumnInfo lInfo = TColumnInfo::Create(-1, lId);
  lInfo.fTitle = pCaption;
  // fWidth is unsigned, so a negative pWidth is raised to 0 first; converted directly it would
  // become a huge width.
  lInfo.fWidth = std::uint32_t(std::max(pWidth, 0));
  // The model gets the column at its end, which leaves the logical indexes of the existing columns
  // unchanged. Only the header moves it on screen, and a position too large is cut to the last
  // one: 10 becomes 3 with four columns. The return value is the logical index, not the position.
  const int lLogical = int(fOwner.fModel->Columns().size());
  fOwner.fModel->InsertColumn(lLogical, lInfo);
  QHeaderView* const lHeader = fOwner.header();
  lHeader->resizeSection(lLogical, int(lInfo.fWidth));
  if (pPosition >= 0)
    lHeader->moveSection(lHeader->visualIndex(lLogical), std::min(pPosition, lHeader->count() - 1));
  fOwner.DropHeaderMenu();
  fOwner.AdjustAutoSizeColumn();
  return lLogical;
}

int TQivShellListColumns::Add()
{
  // The counter advances before the other Add runs, so it moves on even when that one throws for
  // an id already taken, and the next call tries the following id.
  return Add(fNextColumnId++);
}

int TQivShellListColumns::Count() const
{
  return int(fOwner.fModel->Columns().size());
}

bool TQivShellListColumns::HasCustomColumns() const
{
  // The search starts at the second logical column. The min keeps the start within the vector when
  // there are no columns.
  const auto& lColumns = fOwner.fModel->Columns();
  return std::any_of(lColumns.begin() + std::min<size_t>(1, lColumns.size()), lColumns.end(),
                     [](const TColumnInfo& pColumn) { return TShellColumns::IsCustomColumnId(pColumn.fShellColumn); });
}

bool TQivShellListColumns::IsCustomColumn(int pIndex) const
{
  const auto& lColumns = fOwner.fModel->Columns();
  return pIndex >= 0 && pIndex < int(lColumns.size()) &&
         TShellColumns::IsCustomColumnId(lColumns[size_t(pIndex)].fShellColumn);
}

void TQivBaseShellListView::DoCreateColumns()
{
  // Places from an earlier run are dropped even without a handler, since they belong to the former
  // set of columns.
  fFixedPositions.clear();
  if (!OnCreateColumns)
    return;
  OnCreateColumns(this);
  // a custom column left of a shell column keeps its place; one after them all does not
  bool lShellColumnRight = false;
  // Walks from right to left so that one flag tells whether a shell column lies further right. For
  // Name, A, Size, B with custom columns A and B: B is met first and not recorded, Size sets the
  // flag, and A is stored with place 1.
  for (int lVisual = header()->count() - 1; lVisual >= 0; --lVisual) {
    const int lLogical = header()->logicalIndex(lVisual);
    if (lLogical < 0 || lLogical >= int(fModel->Columns().size()))
      continue;
    const TShellColumnId& lId = fModel->Columns()[size_t(lLogical)].fShellColumn;
    if (!TShellColumns::IsCustomColumnId(lId))
      lShellColumnRight = true;
    else if (lShellColumnRight)
      fFixedPositions.insert(lId, lVisual);
  }
}

int TQivBaseShellListView::PlaceRank(int pLogical) const
{
  const TColumnInfo& lColumn = fModel->Columns()[size_t(pLogical)];
  // A pinned column ranks by its stored screen place, the others by ColumnRank. One pinned at 1
  // ranks 1 and thus stays left of shell column 4; an unpinned custom column ranks 320.
  return fFixedPositions.value(lColumn.fShellColumn, ColumnRank(lColumn.fShellIndex));
}

// ---- columns ------------------------------------------------------------------------------

TColumnInfo TQivBaseShellListView::DescribeColumn(const Ref<IItemIdList>& pFolder, const TShellColumnId& pId) const
{
  TColumnInfo lInfo = TQivShellColumnProvider::ReadColumnInfo(pFolder, pId);
  // The handler gets the description by reference after it has been read, so it can replace the
  // caption, width or flags before the column is used.
  if (OnGetColumnInfo)
    OnGetColumnInfo(pId, lInfo);
  return lInfo;
}

bool TQivBaseShellListView::IsColumnVisible(const TShellColumnId& pId) const
{
  const int lColumn = fModel->ColumnOf(pId);
  // Being in the model is not enough: HideColumn leaves a custom column there and hides just its
  // section.
  return lColumn >= 0 && !header()->isSectionHidden(lColumn);
}

int TQivBaseShellListView::GetColumnPosition(const TShellColumnId& pId) const
{
  const int lColumn = fModel->ColumnOf(pId);
  // -1 stands both for a column the model does not have and for a hidden one; callers cannot tell
  // the two apart here.
  return lColumn < 0 || header()->isSectionHidden(lColumn) ? -1 : header()->visualIndex(lColumn);
}

TColumnArray TQivBaseShellListView::GetVisibleColumns() const
{
  TColumnArray lResult;
  for (int i = 0; i < header()->count(); ++i) {
    const int lLogical = header()->logicalIndex(i);
    if (lLogical >= 0 && lLogical < int(fModel->Columns().size()) && !header()->isSectionHidden(lLogical))
      lResult.push_back(fModel->Columns()[size_t(lLogical)].fShellColumn);
  }
  return lResult;
}

// Lists the shown columns in screen order with their present widths, the form in which
// ApplyColumnInfos takes them back. A section of size 0 keeps the width from its record.
QList<TColumnInfo> TQivBaseShellListView::CurrentColumnInfos() const
{
  QList<TColumnInfo> lResult;
  for (int i = 0; i < header()->count(); ++i) {
    const int lLogical = header()->logicalIndex(i);
    if (lLogical < 0 || lLogical >= int(fModel->Columns().size()) || header()->isSectionHidden(lLogical))
      continue;
    TColumnInfo lInfo = fModel->Columns()[size_t(lLogical)];
    if (header()->sectionSize(lLogical) > 0)
      lInfo.fWidth = std::uint32_t(header()->sectionSize(lLogical));
    lResult.append(lInfo);
  }
  return lResult;
}

int TQivBaseShellListView::MaxColumnWidth() const
{
  // no wider than the view, or the screen while the view is not laid out yet
  const int lScreen = screen() ? screen()->availableGeometry().width() : 0;
  // Taking the largest value keeps the limit at 20 or more, which the std::clamp in
  // ApplyColumnInfos needs: its lower bound is cMinColumnWidth.
  return std::max({viewport()->width(), lScreen, cMinColumnWidth});
}

void TQivBaseShellListView::ApplyColumnInfos(const QList<TColumnInfo>& pColumns)
{
  const Ref<IItemIdList> lFolder = ColumnFolder();
  QList<TShellColumnId> lOffered;
  if (lFolder)
    try {
      for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(lFolder, true))
        lOffered.append(lId);
    } catch (const ENavloraError&) {
      // With a folder present and nothing offered, each stored column fails the test below, and
      // the name column alone remains.
      lOffered.clear();
    }
  std::vector<TColumnInfo> lColumns;
  QSet<QString> lSeen;
  const int lMaxWidth = MaxColumnWidth();
  for (const TColumnInfo& lStored : pColumns) {
    const TShellColumnId& lId = lStored.fShellColumn;
    // Skips invalid keys, repeats of a key (the first one counts) and columns the folder does not
    // offer. Without a folder there is nothing to compare with, so the stored columns are taken as
    // they are.
    if (!lId.IsValid() || lSeen.contains(lId.ToString()) || (lFolder && !lOffered.contains(lId)))
      continue;
    lSeen.insert(lId.ToString());
    // Just the key and the width are used from a stored column when a folder is there; caption,
    // flags and shell index are read anew.
    TColumnInfo lColumn = lFolder ? DescribeColumn(lFolder, lId) : lStored;
    // The unsigned width is cut to INT32_MAX before it becomes an int, otherwise a large value
    // would turn negative and end up as the minimum. A stored 5 gives 20, and 4000000000 gives
    // lMaxWidth.
    lColumn.fWidth =
        std::uint32_t(std::clamp(int(std::min<std::uint32_t>(lStored.fWidth, INT32_MAX)), cMinColumnWidth, lMaxWidth));
    lColumns.push_back(lColumn);
  }
  if (std::none_of(lColumns.begin(), lColumns.end(),
                   [](const TColumnInfo& pColumn) { return pColumn.fShellColumn == TShellColumns::Name(); })) {
    // the name column is always shown, first when it was missing
    lColumns.insert(lColumns.begin(),
                    lFolder ? DescribeColumn(lFolder, TShellColumns::Name())
                            : TQivShellColumnProvider::GetColumnInfoFromPropertySystem(TShellColumns::Name()));
  }
  fModel->SetColumns(std::move(lColumns));
  // the header keeps moved sections over a reset: the screen order is the given one again
  for (int i = 0; i < int(fModel->Columns().size()); ++i) {
    // Each step settles position i and takes the section from further right, so the positions
    // already settled do not shift.
    header()->moveSection(header()->visualIndex(i), i);
    header()->resizeSection(i, int(fModel->Columns()[size_t(i)].fWidth));
    RememberedWidth(fModel->Columns()[size_t(i)].fShellIndex) = 0; // shown: its width is the column's
  }
  DropHeaderMenu();
  // The columns were replaced, so the sort key may now have another index or no column at all; the
  // rows are sorted and the arrow is set anew.
  ApplySortState();
  AdjustAutoSizeColumn();
}

// Gives the slot for this column in the current folder's kind, so widths are kept apart per kind.
// A slot holds 0 for a column just shown, a negative number for the width a column had when hidden
// (-150 for 150), -3 for none, and a positive number for a width saved by StoreColumnWidths.
int& TQivBaseShellListView::RememberedWidth(int pShellIndex)
{
  static int lNoSlot = 0;
  const Ref<IItemIdList> lFolder = ColumnFolder();
  const int lKind = lFolder ? int(lFolder->SpecialFolder()) : int(SF_UNKNOWN);
  if (pShellIndex < 0 || pShellIndex >= cRememberedColumns || lKind < 0 || lKind >= cShellFolderKinds) {
    // Callers write through the returned reference, so an index outside 0 to 320 or an unknown
    // kind gets a spare variable. It is reset each time, so that an earlier write is not read back
    // as a width.
    lNoSlot = 0;
    return lNoSlot;
  }
  return fColumnWidth[size_t(lKind)][size_t(pShellIndex)];
}

int TQivBaseShellListView::RememberedColumnWidth(int pShellIndex) const
{
  return const_cast<TQivBaseShellListView*>(this)->RememberedWidth(pShellIndex);
}

void TQivBaseShellListView::StoreColumnWidths()
{
  const auto& lColumns = fModel->Columns();
  // Hidden sections have size 0 and are passed over, which leaves their slots as they were.
  for (int i = 0; i < int(lColumns.size()); ++i)
    if (lColumns[size_t(i)].fShellIndex >= 0 && header()->sectionSize(i) > 0)
      RememberedWidth(lColumns[size_t(i)].fShellIndex) = header()->sectionSize(i);
}

int TQivBaseShellListView::NewColumnPosition(int pShellIndex) const
{
  // after the last column of a lower rank on screen, or of the same rank when it is pinned
  // there (a pinned column ranks by its place), else first
  const int lRank = ColumnRank(pShellIndex);
  // Searches from the right for the first column the new one must follow. With ranks 0, 1, 4 on
  // screen, shell index 3 gives position 2, before the 4, and index 7 gives position 3, the end.
  for (int lVisual = header()->count() - 1; lVisual >= 0; --lVisual) {
    const int lLogical = header()->logicalIndex(lVisual);
    if (lLogical < 0 || lLogical >= int(fModel->Columns().size()))
      continue;
    const int lOther = PlaceRank(lLogical);
    if (lOther < lRank ||
        (lOther == lRank && fFixedPositions.contains(fModel->Columns()[size_t(lLogical)].fShellColumn)))
      return lVisual + 1;
  }
  return 0;
}

int TQivBaseShellListView::ShowColumn(const TShellColumnId& pId)
{
  if (IsColumnVisible(pId))
    return GetColumnPosition(pId);
  // A column that is in the model but not visible needs no description from the folder, so this
  // works without a folder too.
  if (const int lHidden = fModel->ColumnOf(pId); lHidden >= 0) {
    // a hidden custom column comes back with its width
    header()->showSection(lHidden);
    UpdateSortArrows();
    AdjustAutoSizeColumn();
    DropHeaderMenu();
    Q_EMIT ShellColumnChanged(pId, scAdded);
    return GetColumnPosition(pId);
  }
  const Ref<IItemIdList> lFolder = ColumnFolder();
  if (!lFolder)
    return -1;
  TColumnInfo lInfo;
  try {
    lInfo = DescribeColumn(lFolder, pId);
  } catch (const ENavloraError&) {
    return -1;
  }
  if (lInfo.fShellIndex < 0)
    return -1; // the folder does not offer it
  // Only a width saved on hiding is used again: -150 gives 150. For 0, a positive number or -3 the
  // described width stands. The slot then goes to 0, as for other shown columns.
  const int lRemembered = RememberedWidth(lInfo.fShellIndex);
  if (lRemembered < 0 && lRemembered != -3)
    lInfo.fWidth = std::uint32_t(-lRemembered);
  RememberedWidth(lInfo.fShellIndex) = 0;
  // Worked out before the insertion, because the new column would otherwise be compared with
  // itself.
  const int lTarget = NewColumnPosition(lInfo.fShellIndex);
  const int lLogical = int(fModel->Columns().size());
  fModel->InsertColumn(lLogical, lInfo);
  header()->resizeSection(lLogical, int(lInfo.fWidth));
  header()->moveSection(header()->visualIndex(lLogical), std::min(lTarget, header()->count() - 1));
  FillColumn(lLogical);
  UpdateSortArrows();
  AdjustAutoSizeColumn();
  DropHeaderMenu();
  // Emitted last, so receivers find the column in its final place, with its width and with the
  // arrow updated.
  Q_EMIT ShellColumnChanged(pId, scAdded);
  return GetColumnPosition(pId);
}

// Returns -1 when the column was hidden, -2 for the name column, which has to stay, and -3 when it
// was not shown. ToggleFromMenu relies on -1 meaning success.
int TQivBaseShellListView::HideColumn(const TShellColumnId& pId)
{
  const int lColumn = fModel->ColumnOf(pId);
  if (lColumn < 0 || header()->isSectionHidden(lColumn))
    return -3;
  if (pId == TShellColumns::Name())
    return -2;
  if (TShellColumns::IsCustomColumnId(pId)) {
    // a custom column stays, with its values and its width for later
    header()->hideSection(lColumn);
    UpdateSortArrows();
    AdjustAutoSizeColumn();
    DropHeaderMenu();
    Q_EMIT ShellColumnChanged(pId, scRemoved);
    return -1;
  }
  const TColumnInfo lInfo = fModel->Columns()[size_t(lColumn)];
  // The width has to be read before RemoveColumn, since the section goes with the column. The
  // minus sign marks it as a hidden column's width for ShowColumn.
  if (lInfo.fShellIndex >= 0 && header()->sectionSize(lColumn) > 0)
    RememberedWidth(lInfo.fShellIndex) = -header()->sectionSize(lColumn);
  fModel->RemoveColumn(lColumn);
  UpdateSortArrows();
  AdjustAutoSizeColumn();
  DropHeaderMenu();
  Q_EMIT ShellColumnChanged(pId, scRemoved);
  return -1;
}

int TQivBaseShellListView::SetColumnVisibility(const TShellColumnId& pId, bool pVisible)
{
  const int lResult = pVisible ? ShowColumn(pId) : HideColumn(pId);
  // ShowColumn and HideColumn return early when they change nothing; the menu is dropped in those
  // cases as well.
  DropHeaderMenu();
  return lResult;
}

bool TQivBaseShellListView::ToggleFromMenu(const TShellColumnId& pId, bool pVisible)
{
  // The handler can refuse the change, and it is asked for menu clicks only: direct calls of
  // SetColumnVisibility do not pass here.
  if (OnBeforeShellColumnChanged && !OnBeforeShellColumnChanged(pId, pVisible ? scAdded : scRemoved))
    return false;
  const int lResult = SetColumnVisibility(pId, pVisible);
  // Success looks different in each direction: showing returns a position from 0 up, hiding
  // returns -1. An attempt to hide the name column returns -2 and so reports false.
  return pVisible ? lResult >= 0 : lResult == -1;
}

void TQivBaseShellListView::DropHeaderMenu()
{
  // made again on next use; this may run from one of its entries
  if (fHeaderMenu)
    std::exchange(fHeaderMenu, nullptr)->deleteLater();
}

QMenu* TQivBaseShellListView::GetHeaderMenu()
{
  // A menu left without entries is made anew like a missing one; deleting a null pointer does
  // nothing.
  if (!fHeaderMenu || fHeaderMenu->actions().isEmpty()) {
    delete fHeaderMenu;
    fHeaderMenu = CreateHeaderMenu();
  }
  return fHeaderMenu;
}

QMenu* TQivBaseShellListView::CreateHeaderMenu()
{
  std::vector<TQivHeaderMenuItem> lEntries;
  QSet<QString> lCaptions;
  const auto lAdd = [&](const TColumnInfo& pInfo) {
    // an entry without a caption could not be told from the others
    if (pInfo.fTitle.isEmpty() || lCaptions.contains(pInfo.fTitle))
      return;
    lCaptions.insert(pInfo.fTitle);
    // The last value is false for the name column, which HideColumn refuses to hide.
    lEntries.push_back({pInfo.fShellColumn, pInfo.fTitle, IsColumnVisible(pInfo.fShellColumn),
                        !(pInfo.fShellColumn == TShellColumns::Name())});
  };
  if (const Ref<IItemIdList> lFolder = ColumnFolder())
    try {
      // The folder's columns come first, and then the shown ones add what is missing, such as
      // custom columns. When two columns share a caption, the first one gets the entry.
      for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(lFolder, true)) {
        const TColumnInfo lInfo = DescribeColumn(lFolder, lId);
        // columns of the chooser only are listed while they are shown
        if ((lInfo.fFlags == 0 || (lInfo.fFlags & cSecondaryUiFlag)) && !IsColumnVisible(lId))
          continue;
        lAdd(lInfo);
      }
    } catch (const ENavloraError&) {
      // a folder without columns of its own: the shown ones
    }
  for (const TColumnInfo& lShown : fModel->Columns())
    lAdd(lShown);
  return CreateColumnHeaderMenu(
      this, lEntries, [this](const TShellColumnId& pId, bool pVisible) { return ToggleFromMenu(pId, pVisible); },
      [this] { ChooseColumns(); });
}

// ---- sorting ------------------------------------------------------------------------------

TShellColumnId TQivBaseShellListView::SortedBy() const
{
  // The key is held by the view settings and not by a column, so it remains valid while its column
  // is hidden or removed.
  return fViewSettings->GetSortColumnId();
}

int TQivBaseShellListView::GetSortDirection() const
{
  return fViewSettings->GetSortDirection();
}

Ref<IQivViewSettings> TQivBaseShellListView::ViewSettings() const
{
  return fViewSettings;
}

void TQivBaseShellListView::SetViewSettings(const Ref<IQivViewSettings>& pValue)
{
  // A null value is ignored to keep fViewSettings usable. The list is not sorted by the new
  // settings here; that takes a call of Sort.
  if (pValue)
    fViewSettings = pValue;
}

void TQivBaseShellListView::Sort(const TShellColumnId& pId, int pDirection)
{
  if (!pId.IsValid() || pId == TShellColumns::Invalid())
    return;
  // Anything but -1 counts as ascending, so 0 becomes 1.
  if (pDirection != -1)
    pDirection = 1;
  // A shell column that is not shown must at least be known to the folder, since its values are
  // needed for sorting. Custom columns are exempt, as the folder knows nothing of them.
  if (!IsColumnVisible(pId) && !TShellColumns::IsCustomColumnId(pId)) {
    const Ref<IItemIdList> lFolder = ColumnFolder();
    TColumnInfo lInfo;
    if (lFolder)
      lInfo = TQivShellColumnProvider::ReadColumnInfo(lFolder, pId);
    if (lInfo.fShellIndex < 0) {
      const Ref<IHasDebugInfo> lDebugInfo = Supports<IHasDebugInfo>(lFolder);
      throw ENavloraError(QStringLiteral("Column ") + pId.ToString() +
                          QStringLiteral(" is not supported in this view: ") +
                          (lDebugInfo ? lDebugInfo->GetInfo(TItemIdListInfoLevel::Normal) : QString()));
    }
  }
  fModel->IsSorted = true;
  try {
    // Must precede ApplySortState, which takes key and direction from the settings and not from
    // the parameters.
    fViewSettings->SetSortColumn(SORTCOLUMN{pId, pDirection});
  } catch (const EInvalidOperation&) {
    // settings not opened for a folder yet: the list sorts all the same
  } catch (const ENavloraError&) {
    // the settings could not be written: the list sorts all the same
  }
  ApplySortState();
}

void TQivBaseShellListView::Sort()
{
  fModel->IsSorted = true;
  ApplySortState();
}

void TQivBaseShellListView::ApplySortState()
{
  if (fModel->IsSorted) {
    const TShellColumnId lKey = SortedBy();
    const Qt::SortOrder lOrder = GetSortDirection() == -1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    int lColumn = fModel->ColumnOf(lKey);
    // A key whose column is not shown: by its values all the same.
    const bool lHidden = lColumn < 0 && lKey.IsValid() && !(lKey == TShellColumns::Invalid()) &&
                         !(lKey == TShellColumns::Name()) && !TShellColumns::IsCustomColumnId(lKey);
    // With no column for the key, the name column stands in, or column 0 if that is missing too. A
    // hidden shell key does not use this index; it takes the branch below.
    if (lColumn < 0)
      lColumn = std::max(0, fModel->ColumnOf(TShellColumns::Name()));
    Q_EMIT Sorted(ssBeforeSort);
    const TWaitCursor lWait;
    if (lHidden) {
      // Compared before SortByHiddenColumn replaces the key. Sorting again by the same hidden key,
      // for instance in the other direction, thus does not fetch the values a second time.
      const bool lNewKey = !fModel->SortsByHiddenColumn() || !(fModel->HiddenSortColumn().fShellColumn == lKey);
      TColumnInfo lInfo;
      if (const Ref<IItemIdList> lFolder = ColumnFolder())
        lInfo = TQivShellColumnProvider::ReadColumnInfo(lFolder, lKey);
      // Without a folder lInfo is still a default record, so the key is set explicitly.
      lInfo.fShellColumn = lKey;
      fModel->SortByHiddenColumn(lInfo, lOrder);
      if (lNewKey)
        FillColumn(-1); // the rows' values of the key are made
    } else {
      fModel->sort(lColumn, lOrder);
    }
    // The hourglass still shows while the receivers run, because lWait lives to the end of this
    // block.
    Q_EMIT Sorted(ssAfterSort);
  }
  UpdateSortArrows();
}

// Does nothing when the direction already matches. Otherwise it goes through Sort, which also
// switches sorting on.
void TQivBaseShellListView::SetReverseSortOrder(bool pValue)
{
  const int lDirection = pValue ? -1 : 1;
  if (lDirection != GetSortDirection())
    Sort(SortedBy(), lDirection);
}

void TQivBaseShellListView::SetIsSorted(bool pValue)
{
  if (fModel->IsSorted == pValue)
    return;
  // Switching off changes the flag and the arrow without a new sort; key and direction stay in the
  // settings for the next time.
  fModel->IsSorted = pValue;
  if (pValue)
    Sort(SortedBy(), GetSortDirection());
  else
    UpdateSortArrows();
}

int TQivBaseShellListView::SortColumn() const
{
  return fModel->Columns().empty() ? -1 : GetColumnPosition(SortedBy());
}

void TQivBaseShellListView::SetSortColumn(int pPosition)
{
  if (pPosition == -1) {
    SetIsSorted(false);
    return;
  }
  if (pPosition < 0 || pPosition >= header()->count() || fModel->Columns().empty())
    throw EArgumentException(QStringLiteral("The column index passed exceeds the range of existing columns."));
  const TColumnInfo& lColumn = fModel->Columns()[size_t(header()->logicalIndex(pPosition))];
  const TShellColumnId lId = lColumn.fShellColumn;
  int lDirection = 1;
  // The sorted column reverses: a direction of -1 becomes 1. For another column the bit test
  // decides. The shell's type values are 1 for text, 2 for numbers and 3 for dates, so numbers and
  // dates both have the bit and start at -1, while text starts at 1.
  if (lId == SortedBy() && IsSorted())
    lDirection = -GetSortDirection();
  else if (lColumn.fFlags & SHCOLSTATE_TYPE_INT)
    lDirection = -1; // numbers and dates start with the largest
  Sort(lId, lDirection);
}

void TQivBaseShellListView::UpdateSortArrows()
{
  // A key without a column, as when sorting by a removed one, shows no arrow at all, so that none
  // points at a column that did not decide the order.
  const int lColumn = fModel->ColumnOf(SortedBy());
  const bool lShown = fModel->IsSorted && lColumn >= 0;
  header()->setSortIndicatorShown(lShown);
  if (lShown)
    header()->setSortIndicator(lColumn, GetSortDirection() == -1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---- check boxes --------------------------------------------------------------------------

void TQivBaseShellListView::SetCheckMode(TQivCheckMode pValue)
{
  if (fCheckMode == pValue)
    return;
  // Set before SetCheckboxes is called, because the two methods call each other. SetCheckboxes
  // then finds mode and value in agreement and does not call back.
  fCheckMode = pValue;
  fModel->SetUsesSelectionList(pValue == TQivCheckMode::None || pValue == TQivCheckMode::SelectionList);
  SetCheckboxes(pValue != TQivCheckMode::None);
}

void TQivBaseShellListView::SetCheckboxes(bool pValue)
{
  // Turning the boxes on without a mode chosen picks SelectionList; a mode already set is kept.
  if (pValue && fCheckMode == TQivCheckMode::None)
    SetCheckMode(TQivCheckMode::SelectionList);
  else if (!pValue && fCheckMode != TQivCheckMode::None)
    SetCheckMode(TQivCheckMode::None);
  fModel->SetShowCheckBoxes(pValue);
  // drawn from the list's own TQivSelectionStateImageList while they show
  ApplyStateImages();
}

bool TQivBaseShellListView::IsItemChecked(int pRow) const
{
  const TQivSelectionState lState = fModel->GetItemSelectionState(pRow);
  // A grayed box counts as checked, so ToggleChecked clears it rather than filling it.
  return lState == ssChecked || lState == ssGrayed;
}

void TQivBaseShellListView::ToggleChecked(int pRow)
{
  if (!(fModel->flags(fModel->index(pRow, 0)) & Qt::ItemIsUserCheckable))
    return; // ssDisabled, ssUnused and the parent-folder row stay
  fModel->setData(fModel->index(pRow, 0), IsItemChecked(pRow) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TQivBaseShellListView::SetAllChecked(bool pChecked, bool pSelectedOnly)
{
  if (!Checkboxes() || fModel->Count() == 0)
    return;
  // The rows are collected before the first setData, so a selection that changes while marks are
  // set does not alter which rows are treated.
  QList<int> lRows;
  if (pSelectedOnly)
    for (const QModelIndex& lIndex : selectionModel()->selectedRows())
      lRows.push_back(lIndex.row());
  else
    for (int i = 0; i < fModel->Count(); ++i)
      lRows.push_back(i);
  for (int lRow : lRows)
    if (fModel->flags(fModel->index(lRow, 0)) & Qt::ItemIsUserCheckable)
      fModel->setData(fModel->index(lRow, 0), pChecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

QRect TQivBaseShellListView::CheckBoxRect(int pRow) const
{
  const QModelIndex lIndex = fModel->index(pRow, 0);
  if (!lIndex.isValid())
    return {};
  // the box drawn from the list's state pictures, where it shows them
  const QRect lStateImage = fDelegate->StateImageRect(visualRect(lIndex), lIndex);
  if (!lStateImage.isEmpty())
    return lStateImage;
  // Without a state picture the style is asked for the place of its own indicator. It reserves
  // that place only when HasCheckIndicator is set, so the feature is added by hand.
  QStyleOptionViewItem lOption;
  initViewItemOption(&lOption);
  lOption.rect = visualRect(lIndex);
  lOption.features |= QStyleOptionViewItem::HasCheckIndicator;
  lOption.index = lIndex;
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &lOption, this);
}

bool TQivBaseShellListView::IsCheckBoxClick(const QModelIndex& pIndex, const QEvent* pEvent) const
{
  if (!Checkboxes() || !pEvent || !pIndex.isValid() || pIndex.column() != 0)
    return false;
  // The type test comes first because the cast below is valid for mouse events alone.
  if (pEvent->type() != QEvent::MouseButtonPress && pEvent->type() != QEvent::MouseButtonDblClick &&
      pEvent->type() != QEvent::MouseButtonRelease)
    return false;
  const auto* lMouse = static_cast<const QMouseEvent*>(pEvent);
  return lMouse->button() == Qt::LeftButton && CheckBoxRect(pIndex.row()).contains(lMouse->position().toPoint());
}

bool TQivBaseShellListView::edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent)
{
  if (!Checkboxes() || !pEvent || !pIndex.isValid())
    return EditInRowsView(pIndex, pTrigger, pEvent);
  const int lRow = pIndex.row();
  // on a selected row the mark goes to all selected rows, the opposite of this row's
  const auto lToggle = [&](bool pSelectedRowsTogether) {
    if (pSelectedRowsTogether)
      SetAllChecked(!IsItemChecked(lRow), true);
    else
      ToggleChecked(lRow);
  };
  const auto lSelectedRows = [&] {
    QList<int> lRows;
    for (const QModelIndex& lIndex : selectionModel()->selectedRows())
      lRows.push_back(lIndex.row());
    return lRows;
  };
  switch (pEvent->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseButtonRelease: {
    if (!IsCheckBoxClick(pIndex, pEvent))
      return EditInRowsView(pIndex, pTrigger, pEvent);
    // Kept until the release, when the present selection may no longer be the one the user clicked
    // into.
    if (pEvent->type() == QEvent::MouseButtonPress)
      fCheckClickRows = lSelectedRows(); // the selection the click began with
    if (pEvent->type() == QEvent::MouseButtonRelease) {
      // With rows 2, 5 and 7 selected, a click on the unchecked box of row 5 checks all three,
      // whatever state 2 and 7 had. In AutoCheckSelect the marks follow the selection, so there
      // just the clicked row is toggled.
      if (fCheckMode != TQivCheckMode::AutoCheckSelect && fCheckClickRows.size() > 1 &&
          fCheckClickRows.contains(lRow)) {
        // a click on a box is no selection: the rows selected at the press get the mark
        const bool lChecked = !IsItemChecked(lRow);
        QItemSelection lSelection;
        // Each range reaches to the last column, because selectedRows returns only rows selected
        // in all columns, and SetAllChecked takes its rows from there. The selection therefore has
        // to be restored before the marks are set.
        for (int lSelected : std::as_const(fCheckClickRows))
          lSelection.select(fModel->index(lSelected, 0), fModel->index(lSelected, fModel->columnCount() - 1));
        selectionModel()->select(lSelection, QItemSelectionModel::ClearAndSelect);
        SetAllChecked(lChecked, true);
      } else
        lToggle(false);
      fCheckClickRows.clear();
    }
    return true; // the click on the box is this list's; a press or double click does nothing
  }
  case QEvent::KeyPress: {
    const auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if (lKey->key() != Qt::Key_Space)
      return EditInRowsView(pIndex, pTrigger, pEvent);
    if (lKey->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
      return false; // Space with Ctrl or Shift selects and never toggles
    // Space on a selected row gives all selected rows the opposite of this row's mark; on an
    // unselected row it toggles that one alone.
    lToggle(IsItemSelected(lRow));
    return true;
  }
  default: return EditInRowsView(pIndex, pTrigger, pEvent);
  }
}

void TQivBaseShellListView::AutoCheckSelection(const QItemSelection& pSelected, const QItemSelection& pDeselected)
{
  // Does nothing in the other modes, where marks are independent of the selection.
  if (fCheckMode != TQivCheckMode::AutoCheckSelect || !Checkboxes())
    return;
  // the mark follows the selection
  for (const QModelIndex& lIndex : pDeselected.indexes())
    if (lIndex.column() == 0 && (fModel->flags(lIndex) & Qt::ItemIsUserCheckable))
      fModel->setData(lIndex, Qt::Unchecked, Qt::CheckStateRole);
  // A selection lists one index per cell, so three rows with four columns give twelve. The column
  // test reduces them to one mark per row.
  for (const QModelIndex& lIndex : pSelected.indexes())
    if (lIndex.column() == 0 && (fModel->flags(lIndex) & Qt::ItemIsUserCheckable))
      fModel->setData(lIndex, Qt::Checked, Qt::CheckStateRole);
}
