/*
 * Lists drives and folders with their capacity and free space, and reads both away from the main
 * thread so that a hanging mount cannot block the window. An enumeration started by FillDriveList
 * comes back to DrivesListed, which adds rows; each row starts a reading that ends in
 * UpdateDiskSpace, or in SpaceTimedOut when it takes too long. Serial numbers tell a current reply
 * from an outdated one, and fRunning holds the one reading allowed for a path. The model keeps the
 * drive data in fDrives under the serial of the base's row, so sorting need not move it. While an
 * editor is open, sorting and change notices wait, and FinishLabelEdit catches up on them.
 */
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/Qiv.Shell.Controls.HeaderMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "gui/shell/Qiv.Shell.Controls.Volumes.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/QivItemIdList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numeric>

namespace {

QString FormatByteSize(int64_t pSize)
{
  return TSizeFormat::Default().Format(pSize);
}

QString PercentText(const TQivDriveListItem& pItem)
{
  return QString::number(qint64(std::nearbyint(pItem.PercentFree()))) + QStringLiteral(" %");
}

// A path of another computer ("//server/share"): it sorts last and is never excluded.
bool IsNetworkPath(const QString& pPath)
{
  return pPath.startsWith(QLatin1String("//"));
}

// The shell item of a row's path: a local absolute path's (parsed, never looked up: a
// mount may hang); none for another computer's path or one being typed in.
Ref<IItemIdList> ShellItemOf(const QString& pPath)
{
  return pPath.startsWith(u'/') && !IsNetworkPath(pPath) ? TQivItemIdList::Parse(pPath) : nullptr;
}

// Reduces a 64-bit difference to -1, 0 or 1. A plain conversion to int could lose the upper bits:
// a difference of 4294967296 would become 0 and look like equality.
int Sign(int64_t pValue)
{
  return pValue < 0 ? -1 : (pValue > 0 ? 1 : 0);
}

} // namespace

// Red sits in the lowest byte, then green, then blue: 0x0000FF gives pure red and 0xFF0000 pure
// blue. QRgb has red and blue the other way round, so such a value must not go into a QColor
// unconverted.
QColor DriveListColorToQColor(TDriveListColor pColor)
{
  return QColor(int(pColor & 0xFF), int((pColor >> 8) & 0xFF), int((pColor >> 16) & 0xFF));
}

TShellColumnId TCustomDriveListColumns::SMART()
{
  // Has to differ from the number of UsedSize, because ColumnOf and the cell code tell columns
  // apart by id alone.
  return TShellColumns::CreateCustomId(255);
}

TShellColumnId TCustomDriveListColumns::UsedSize()
{
  return TShellColumns::CreateCustomId(254);
}

// A total below 1, such as the 0 stored after a failed reading, gives 0 instead of dividing by
// zero. 50 free of 200 gives 25.0.
double TQivDriveListItem::PercentFree() const
{
  return TotalSpace < 1 ? 0.0 : double(FreeSpace) / double(TotalSpace) * 100.0;
}

// ---- TQivDriveListModel

TQivDriveListModel::TQivDriveListModel(QObject* pParent)
    : TQivBaseShellListModel(pParent)
{
  const QString lFree = ResStr("Free Space");
  // The position here is the column number used by the base, the header and every index, so new
  // entries belong at the end. The constructor of the list relies on the name being column 0,
  // which it sorts by.
  fColumns = {
      {TShellColumns::Name(), ResStr("Name"), 200, true},
      {TShellColumns::FullCapacity(), ResStr("Total Size"), 90, true},
      {TShellColumns::FreeSize(), lFree, 90, true},
      {TShellColumns::QivDriveListFreePercentage(), QStringLiteral("% ") + lFree, 100, true},
      {TCustomDriveListColumns::UsedSize(), ResStr("Used"), 75, false},
      {TCustomDriveListColumns::SMART(), ResStr("SMART"), 75, false},
  };
  // Columns from this index on come from AddColumn, and data() asks OwnerColumnData for their
  // content. It has to be taken here, before anything can be added.
  fOwnColumnCount = fColumns.size();
  ResetBaseColumns();
  // rows are appended; the list sorts them when it wants
  IsSorted = false;
  // The base compares its own row records, so the drive data is fetched by serial first. OnCompare
  // runs after the built-in comparison and is handed its result.
  CustomCompare = [this](const TQivShellListItem& pLeft, const TQivShellListItem& pRight, int pColumn) {
    const TQivDriveListItem& lLeft = DriveOf(pLeft.Serial);
    const TQivDriveListItem& lRight = DriveOf(pRight.Serial);
    int lResult = CompareDriveListItems(pColumn, lLeft, lRight);
    if (OnCompare)
      OnCompare(lLeft, lRight, pColumn, lResult);
    return lResult;
  };
}

// Builds the base's columns anew from fColumns, which stays the source for order, caption and
// width. Visibility is not passed on: the view applies it to the header in ApplyColumns. Needed
// whenever the number of columns changes.
void TQivDriveListModel::ResetBaseColumns()
{
  std::vector<TColumnInfo> lColumns;
  for (const TDriveListColumn& lColumn : fColumns) {
    TColumnInfo lInfo = TColumnInfo::Default();
    lInfo.fShellColumn = lColumn.Id;
    lInfo.fTitle = lColumn.Caption;
    lInfo.fWidth = lColumn.Width;
    lColumns.push_back(lInfo);
  }
  SetColumns(std::move(lColumns));
}

// An id that is already there gives its existing index and leaves that column unchanged, whatever
// caption or width pColumn has. A new one goes to the end: after the six own columns the first
// added gets index 6.
int TQivDriveListModel::AddColumn(const TDriveListColumn& pColumn)
{
  if (const int lColumn = ColumnOf(pColumn.Id); lColumn >= 0)
    return lColumn;
  fColumns.push_back(pColumn);
  ResetBaseColumns();
  return int(fColumns.size()) - 1;
}

// Finds the drive data of a base row. While Append inserts a row its serial is not in fDrives yet,
// and fIncoming answers instead; any other unknown serial gives an empty item. The reference can
// point into fDrives, so take a copy before rows are added or removed, as FolderChanged and
// UpdateDiskSpace do.
const TQivDriveListItem& TQivDriveListModel::DriveOf(uint64_t pSerial) const
{
  if (const auto lDrive = fDrives.constFind(pSerial); lDrive != fDrives.constEnd())
    return *lDrive;
  static const TQivDriveListItem cNone;
  return fIncoming ? *fIncoming : cNone;
}

// The subscript creates an empty entry for a serial that has none, so this is only for a row in
// range whose data has been stored.
TQivDriveListItem& TQivDriveListModel::DriveAt(int pRow)
{
  return fDrives[TQivBaseShellListModel::Item(pRow).Serial];
}

const TQivDriveListItem& TQivDriveListModel::Item(int pRow) const
{
  return DriveOf(TQivBaseShellListModel::Item(pRow).Serial);
}

int TQivDriveListModel::ColumnOf(const TShellColumnId& pId) const
{
  for (size_t i = 0; i < fColumns.size(); ++i)
    if (fColumns[i].Id == pId)
      return int(i);
  return -1;
}

void TQivDriveListModel::SetColumnCaption(const TShellColumnId& pId, const QString& pCaption)
{
  const int lColumn = ColumnOf(pId);
  if (lColumn < 0 || fColumns[size_t(lColumn)].Caption == pCaption)
    return;
  fColumns[size_t(lColumn)].Caption = pCaption;
  // headerData reads the caption from fColumns, so it is enough to tell the header; the base's
  // columns are not made again.
  Q_EMIT headerDataChanged(Qt::Horizontal, lColumn, lColumn);
}

// Only remembers the width; the header gets it from ApplyColumns. The header's own resize signal
// ends up here as well, so resizing the header from this method would feed back into itself.
void TQivDriveListModel::SetColumnWidth(const TShellColumnId& pId, int pWidth)
{
  if (const int lColumn = ColumnOf(pId); lColumn >= 0)
    fColumns[size_t(lColumn)].Width = pWidth;
}

void TQivDriveListModel::SetColumnVisible(const TShellColumnId& pId, bool pVisible)
{
  if (const int lColumn = ColumnOf(pId); lColumn >= 0)
    fColumns[size_t(lColumn)].Visible = pVisible;
}

// Compares the whole path exactly, upper and lower case included, and gives -1 for a path that is
// not listed. Rows move when the list sorts, so code that has to find a row again keeps the path
// and asks here.
int TQivDriveListModel::RowOf(const QString& pPath) const
{
  for (int i = 0; i < Count(); ++i)
    if (Item(i).Path == pPath)
      return i;
  return -1;
}

int TQivDriveListModel::Append(const TQivDriveListItem& pItem, bool pChecked)
{
  TQivShellListItem lRow;
  lRow.NameBytes = EncodeFileName(pItem.Path);
  lRow.CustomCaption = pItem.Caption;
  lRow.AbsoluteItemIdList = ShellItemOf(pItem.Path);
  lRow.CheckState = pChecked ? ssChecked : ssUnChecked;
  // Appended: the list sorts when it wants (DoSort). The view asks for the row's cells while
  // the base inserts it.
  const QScopedValueRollback lAppended(IsSorted, false);
  // Set for the time of the insertion only: the base gives the row its serial in InsertItem, so
  // the data can be stored under it only afterwards, while the view already asks for the cells.
  fIncoming = &pItem;
  const int lAdded = InsertItem(Count(), std::move(lRow));
  fIncoming = nullptr;
  fDrives.insert(TQivBaseShellListModel::Item(lAdded).Serial, pItem);
  return lAdded;
}

// A row out of range is ignored, which lets DeleteItem pass on the -1 that RowOf gives for an
// unknown path.
void TQivDriveListModel::Remove(int pRow)
{
  if (pRow < 0 || pRow >= Count())
    return;
  // The serial is read before the row goes, and the drive data is dropped after it. Handlers of
  // rowsAboutToBeRemoved, such as the one that releases the folder watch, can therefore still read
  // the path.
  const uint64_t lSerial = TQivBaseShellListModel::Item(pRow).Serial;
  RemoveRow(pRow);
  fDrives.remove(lSerial);
}

void TQivDriveListModel::Clear()
{
  // Row by row, not reset: the header keeps its sections' widths and hidden columns.
  while (Count() > 0)
    Remove(Count() - 1);
}

// Replaces the drive data of a row. It does not touch the folder watch: a caller that changes the
// path has to release the old folder before and follow the new one after, as FolderChanged does.
void TQivDriveListModel::Change(int pRow, const TQivDriveListItem& pItem)
{
  if (pRow < 0 || pRow >= Count())
    return;
  // Has to be decided before the next line overwrites the stored path.
  const bool lMoved = Item(pRow).Path != pItem.Path;
  DriveAt(pRow) = pItem;
  // the row's key follows its path (the base tells of the change)
  if (lMoved) {
    // the row stays where it is until the list sorts
    const QScopedValueRollback lInPlace(IsSorted, false);
    RenameRow(pRow, EncodeFileName(pItem.Path), ShellItemOf(pItem.Path), pItem.Caption);
  } else
    Q_EMIT dataChanged(index(pRow, 0), index(pRow, columnCount() - 1));
}

// Announces the tool tip role alone, so the texts of the row need no new look. An unchanged tip
// sends no signal.
void TQivDriveListModel::SetInfoTip(int pRow, const QString& pTip)
{
  if (pRow < 0 || pRow >= Count() || Item(pRow).InfoTip == pTip)
    return;
  DriveAt(pRow).InfoTip = pTip;
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, columnCount() - 1), {Qt::ToolTipRole});
}

// The captions are stored in the items and not worked out on display, so all of them are rewritten
// before the name column is reported as changed.
void TQivDriveListModel::SetShowShellObjectNames(bool pValue)
{
  if (fShowShellObjectNames == pValue)
    return;
  fShowShellObjectNames = pValue;
  for (TQivDriveListItem& lItem : fDrives)
    lItem.Caption = GetItemName(lItem);
  if (Count() > 0)
    Q_EMIT dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::DisplayRole});
}

// A label "Data" on "/mnt/data" gives "Data (/mnt/data)"; without a label the path stands alone.
QString TQivDriveListModel::DisplayName(const TQivDriveListItem& pItem)
{
  if (pItem.Label.isEmpty())
    return pItem.Path;
  return pItem.Label + QStringLiteral(" (") + pItem.Path + QLatin1Char(')');
}

QString TQivDriveListModel::GetItemName(const TQivDriveListItem& pItem) const
{
  return fShowShellObjectNames ? DisplayName(pItem) : pItem.Path;
}

// Uses the exact percentage, not the rounded one on display, and tests the error limit first. With
// limits of 5 and 10, 4.9 gives ErrorColor, 5 and 9.6 give WarnColor although 9.6 reads "10 %",
// and 10 gives StatusBarColor. An optical drive keeps the plain colour however full it is.
TDriveListColor TQivDriveListModel::GetSpaceColor(const TQivDriveListItem& pItem) const
{
  if (pItem.DriveType == TVolumeKind::CdRom)
    return StatusBarColor;
  const double lPercent = pItem.PercentFree();
  if (lPercent < double(ErrorLevelPercent))
    return ErrorColor;
  if (lPercent < double(WarnLevelPercent))
    return WarnColor;
  return StatusBarColor;
}

// The order of the tests decides what a row shows: the name in every state, then for a hanging
// drive just the notice in the percentage column, and for a drive without a known total nothing
// more.
QString TQivDriveListModel::CellText(int pRow, int pColumn) const
{
  if (pRow < 0 || pRow >= Count() || pColumn < 0 || pColumn >= columnCount())
    return QString();
  const TQivDriveListItem& lItem = Item(pRow);
  const TShellColumnId& lId = fColumns[size_t(pColumn)].Id;
  if (lId == TShellColumns::Name())
    return lItem.Caption.isEmpty() ? GetItemName(lItem) : lItem.Caption;
  if (lItem.NotResponding)
    return lId == TShellColumns::QivDriveListFreePercentage() ? TQivDriveList::NotRespondingText() : QString();
  if (lItem.TotalSpace <= 0)
    return QString();
  if (lId == TShellColumns::FullCapacity())
    return FormatByteSize(lItem.TotalSpace);
  if (lId == TShellColumns::FreeSize())
    return FormatByteSize(lItem.FreeSpace);
  if (lId == TShellColumns::QivDriveListFreePercentage())
    return PercentText(lItem);
  // Used space is a difference, so it appears only for a pair of sizes that fits together: 100 in
  // total with 30 free gives 70, while a negative free space or one above the total leaves the
  // cell empty.
  if (lId == TCustomDriveListColumns::UsedSize() && lItem.FreeSpace >= 0 && lItem.TotalSpace >= lItem.FreeSpace)
    return FormatByteSize(lItem.TotalSpace - lItem.FreeSpace);
  return QString();
}

int TQivDriveListModel::CompareDriveListItems(int pColumn, const TQivDriveListItem& pLeft,
                                              const TQivDriveListItem& pRight) const
{
  // The same fallback as in CellText, so that the comparison works on the text the user sees even
  // before a row has a stored caption.
  const QString lLeftCaption = pLeft.Caption.isEmpty() ? GetItemName(pLeft) : pLeft.Caption;
  const QString lRightCaption = pRight.Caption.isEmpty() ? GetItemName(pRight) : pRight.Caption;
  const auto lByCaption = [&] { return CompareText(lLeftCaption, lRightCaption); };
  const TShellColumnId lId = pColumn >= 0 && pColumn < columnCount() ? fColumns[size_t(pColumn)].Id : TShellColumnId();
  if (lId == TShellColumns::Name()) {
    // Two rows with the same path are told apart by caption, and there too a caption naming
    // another computer goes last.
    if (pLeft.Path == pRight.Path) {
      if (!lLeftCaption.isEmpty() && !lRightCaption.isEmpty() &&
          IsNetworkPath(lLeftCaption) != IsNetworkPath(lRightCaption))
        return IsNetworkPath(lLeftCaption) ? 1 : -1;
      return lByCaption();
    }
    // Rows without a path go last and those of other computers just before them; the remaining
    // ones go by path, not by the caption shown. Ascending order is thus "/home",
    // "//server/share", then the empty path.
    if (pLeft.Path.isEmpty() != pRight.Path.isEmpty())
      return pLeft.Path.isEmpty() ? 1 : -1;
    if (IsNetworkPath(pLeft.Path) != IsNetworkPath(pRight.Path))
      return IsNetworkPath(pLeft.Path) ? 1 : -1;
    return CompareText(pLeft.Path, pRight.Path);
  }
  if (lId == TShellColumns::FullCapacity()) {
    const int lResult = Sign(pLeft.TotalSpace - pRight.TotalSpace);
    return lResult != 0 ? lResult : lByCaption();
  }
  if (lId == TShellColumns::FreeSize()) {
    const int lResult = Sign(pLeft.FreeSpace - pRight.FreeSpace);
    return lResult != 0 ? lResult : lByCaption();
  }
  if (lId == TShellColumns::QivDriveListFreePercentage()) {
    // Compared as displayed: 11.6 and 12.4 both round to 12, count as equal and go by caption.
    // Without the rounding, rows showing the same number would seem to be in random order.
    const auto lRounded = [](const TQivDriveListItem& pItem) {
      return pItem.TotalSpace <= 0 ? int64_t(0) : int64_t(std::nearbyint(pItem.PercentFree()));
    };
    const int lResult = Sign(lRounded(pLeft) - lRounded(pRight));
    return lResult != 0 ? lResult : lByCaption();
  }
  if (lId == TCustomDriveListColumns::UsedSize()) {
    const int lResult = Sign((pLeft.TotalSpace - pLeft.FreeSpace) - (pRight.TotalSpace - pRight.FreeSpace));
    return lResult != 0 ? lResult : lByCaption();
  }
  // The SMART column and the added ones have no built-in order, so OnCompare gets 0 for them.
  return 0;
}

bool TQivDriveListModel::IsRowIndex(const QModelIndex& pIndex) const
{
  return pIndex.isValid() && pIndex.model() == this && pIndex.row() < Count() && pIndex.column() < columnCount();
}

QVariant TQivDriveListModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!IsRowIndex(pIndex))
    return QVariant();
  const TQivDriveListItem& lItem = Item(pIndex.row());
  const TShellColumnId& lId = fColumns[size_t(pIndex.column())].Id;
  // The owner supplies text, icon and tips for the added columns. Other roles, such as text
  // colour, alignment and the bar roles, go on to the switch and are answered as for the list's
  // own columns.
  if (size_t(pIndex.column()) >= fOwnColumnCount && (pRole == Qt::DisplayRole || pRole == Qt::DecorationRole ||
                                                     pRole == Qt::ToolTipRole || pRole == Qt::AccessibleTextRole))
    return OwnerColumnData ? OwnerColumnData(pIndex.row(), lId, pRole) : QVariant();
  switch (pRole) {
  case Qt::EditRole:
    // The editor starts with the bare path and not the caption, because the text it returns is
    // taken as a path.
    if (pIndex.column() == 0)
      return lItem.Path;
    return QVariant();
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole: return CellText(pIndex.row(), pIndex.column());
  case Qt::ToolTipRole: {
    // the name the row does not show: its display name under a path caption
    QString lTip = fShowShellObjectNames ? lItem.Path : DisplayName(lItem);
    // One extra line at most: a hanging drive says so, one that was read and is unavailable gives
    // the hint, and an available one gives its information.
    if (lItem.NotResponding)
      lTip += QStringLiteral("\n") + TQivDriveList::NotRespondingText();
    else if (lItem.Filled && !lItem.IsAvailable() && !UnavailableHint.isEmpty())
      lTip += QStringLiteral("\n") + UnavailableHint;
    else if (lItem.IsAvailable() && !lItem.InfoTip.isEmpty())
      lTip += QStringLiteral("\n") + lItem.InfoTip;
    return lTip;
  }
  case Qt::ForegroundRole:
    // Filled is set by the first completed reading. Without that test each new row would look
    // dimmed until its answer arrives.
    if (DimUnavailable && lItem.Filled && !lItem.IsAvailable())
      return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    return QVariant();
  case Qt::TextAlignmentRole:
    if (lId == TShellColumns::QivDriveListFreePercentage())
      return QVariant::fromValue(Qt::AlignCenter);
    if (lId == TShellColumns::Name())
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  case Qt::DecorationRole: {
    if (lId != TShellColumns::Name())
      return QVariant();
    // the row of a path being typed in shows a folder
    QStyle::StandardPixmap lPixmap = lItem.Placeholder ? QStyle::SP_DirIcon : QStyle::SP_DriveHDIcon;
    // A placeholder is treated as Unknown here, so that no case replaces the folder icon chosen
    // above.
    switch (lItem.Placeholder ? TVolumeKind::Unknown : lItem.DriveType) {
    case TVolumeKind::Remote: lPixmap = QStyle::SP_DriveNetIcon; break;
    case TVolumeKind::CdRom: lPixmap = QStyle::SP_DriveCDIcon; break;
    case TVolumeKind::Removable: lPixmap = QStyle::SP_DriveFDIcon; break;
    default: break;
    }
    return QApplication::style()->standardIcon(lPixmap);
  }
  case Qt::CheckStateRole:
  case TQivSelectionStateRole: return TQivBaseShellListModel::data(pIndex, pRole);
  case PercentFreeRole: return lItem.PercentFree();
  case BarColorRole: return DriveListColorToQColor(GetSpaceColor(lItem));
  case AvailableRole: return lItem.IsAvailable();
  case PathRole: return lItem.Path;
  default: return QVariant();
  }
}

bool TQivDriveListModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  // the typed path of a placeholder row
  if (pRole == Qt::EditRole && IsRowIndex(pIndex) && pIndex.column() == 0 && Item(pIndex.row()).Placeholder) {
    // Only keeps the text; whether the path is accepted is decided in FinishLabelEdit when the
    // editor closes.
    DriveAt(pIndex.row()).Path = pValue.toString();
    Q_EMIT dataChanged(pIndex, pIndex);
    return true;
  }
  // the check marks are the base rows' own
  if (pRole == Qt::CheckStateRole)
    return TQivBaseShellListModel::setData(pIndex, pValue, pRole);
  // The new name of a listed row is refused here on purpose of no loss: closeEditor takes the text
  // from the editor itself, and FinishLabelEdit replaces the row.
  return false;
}

QVariant TQivDriveListModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  if (pOrientation != Qt::Horizontal || pSection < 0 || pSection >= columnCount())
    return QVariant();
  if (pRole == Qt::DisplayRole || pRole == Qt::AccessibleTextRole)
    return fColumns[size_t(pSection)].Caption;
  return QVariant();
}

Qt::ItemFlags TQivDriveListModel::flags(const QModelIndex& pIndex) const
{
  if (!IsRowIndex(pIndex))
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Of the base's flags only the check box is taken over, so whatever else the base allows for a
  // row does not apply here.
  lFlags |= TQivBaseShellListModel::flags(pIndex) & Qt::ItemIsUserCheckable;
  if (pIndex.column() == 0 && (EditableNames || Item(pIndex.row()).Placeholder))
    lFlags |= Qt::ItemIsEditable;
  return lFlags;
}

// ---- TQivDriveList

void TQivDriveList::DrawPercentageBar(QPainter* pPainter, const QPalette& pPalette, const QRect& pRect, double pPercent,
                                      const QColor& pColor, int pInset, const QString& pText)
{
  // The inset shrinks the bar only; the text is centred in the whole of pRect.
  const QRect lFrame = pRect.adjusted(pInset, pInset, -pInset, -pInset);
  pPainter->save();
  pPainter->setPen(pPalette.color(QPalette::Mid));
  pPainter->setBrush(pPalette.color(QPalette::Button));
  // A one pixel pen draws the right and bottom lines just outside the given size, so the rectangle
  // is made one smaller to stay inside lFrame.
  pPainter->drawRect(lFrame.adjusted(0, 0, -1, -1));
  // A frame that starts at x 10 and is 100 wide gives, at 25 percent, lRight 35 and a fill from x
  // 11 to 34. At 0 percent the fill has a negative width and at 1 percent a width of 0, hence the
  // test before painting.
  const int lRight = lFrame.left() + int(std::nearbyint(double(lFrame.width()) * pPercent / 100.0));
  const QRect lFill(QPoint(lFrame.left() + 1, lFrame.top() + 1), QPoint(lRight - 1, lFrame.bottom() - 1));
  const bool lFilled = lFill.width() > 0;
  if (lFilled)
    pPainter->fillRect(lFill, pColor);
  // The text in the button text colour beside the fill, and over the fill in the colour that
  // reads on it: a digit half on the bar stays legible in either style.
  pPainter->save();
  // IntersectClip narrows the clip the painter came with instead of replacing it. The inner save
  // and restore bring that clip back, so that the second text is not limited to the area beside
  // the fill.
  pPainter->setClipRegion(lFilled ? QRegion(pRect).subtracted(QRegion(lFill)) : QRegion(pRect), Qt::IntersectClip);
  pPainter->setPen(pPalette.color(QPalette::ButtonText));
  pPainter->drawText(pRect, Qt::AlignCenter, pText);
  pPainter->restore();
  if (lFilled) {
    // Packs the colour the way DriveListColorToQColor unpacks it, red lowest, since
    // ReadableTextColor works on that form.
    const TDriveListColor lFillColor =
        TDriveListColor(pColor.red()) | (TDriveListColor(pColor.green()) << 8) | (TDriveListColor(pColor.blue()) << 16);
    pPainter->setClipRegion(QRegion(lFill), Qt::IntersectClip);
    pPainter->setPen(DriveListColorToQColor(TColorHelper::ReadableTextColor(lFillColor)));
    pPainter->drawText(pRect, Qt::AlignCenter, pText);
  }
  pPainter->restore();
}

// The model goes to the base as its owner, and fDriveModel is a second pointer to it with the
// exact type. Nothing is enumerated here: rows come with the first FillDriveList, for example when
// the list is enabled or refreshed, or with Add.
TQivDriveList::TQivDriveList(QWidget* pParent)
    : TQivCustomFileList(std::make_unique<TQivDriveListModel>(), pParent)
    , fDriveModel(static_cast<TQivDriveListModel*>(TQivCustomFileList::Model()))
    , fColumnLayout(new TQivDriveListColumnLayout(this))
    , fReplies(std::make_shared<TDriveSpaceReplies>(this))
    , fSpaceReader(&TQivDriveList::ReadDrive)
    , fDriveSource([] { return ListDrives(); })
    , fRootCheck(&TQivDriveList::HasRoot)
    , fUpdateTimer(new QTimer(this))
{
  setObjectName(QStringLiteral("DriveList"));
  setAccessibleName(ResStr("Drives"));
  // the list's own columns, sorting, header menu and mouse; no drags, no drops
  fDriveModel->ResetBaseColumns();
  // Cuts the connections the base made from its header to this list. It has to stay ahead of the
  // connects below, or they would be cut as well.
  disconnect(header(), nullptr, this, nullptr);
  setDragEnabled(false);
  setAcceptDrops(false);
  SetOleDragDrop(false);
  setAutoScroll(true);
  SetCustomIcons(false);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // the row being typed in stays under its editor: the entry's end sorts
  fDriveModel->HoldSort = [this] { return state() == QAbstractItemView::EditingState; };
  setSortingEnabled(true);
  sortByColumn(0, Qt::AscendingOrder);
  // after the view's own sort of a header click
  connect(header(), &QHeaderView::sortIndicatorChanged, this, [this] {
    if (state() != QAbstractItemView::EditingState)
      ScrollToSelected();
  });
  header()->setStretchLastSection(false);
  // a column the user made wider or narrower stays so when the columns are made again
  connect(header(), &QHeaderView::sectionResized, this, [this](int pColumn, int, int pNewSize) {
    // Resizes made by ApplyColumns are not the user's, and a size of 0 is what the header reports
    // for a section being hidden. Storing either would lose the width to come back to.
    if (fApplyingColumns || pNewSize <= 0 || size_t(pColumn) >= fDriveModel->Columns().size())
      return;
    fDriveModel->SetColumnWidth(fDriveModel->Columns()[size_t(pColumn)].Id, pNewSize);
  });
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header(), &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint& pAt) { CreateHeaderMenu()->popup(header()->viewport()->mapToGlobal(pAt)); });
  ApplyColumns();
  fUpdateTimer->setSingleShot(true);
  connect(fUpdateTimer, &QTimer::timeout, this, &TQivDriveList::UpdateTimerTimer);
  // The drives are watched once the first enumeration is in; the folder of every row added
  // by path while the row is listed (one watch per folder, never recursive).
  // The list's watcher tells ShellChangeNotify.
  Notifier().SetEnabled(true);
  // This signal arrives while Append is still inserting, before the drive data is stored;
  // FollowRows reads the path through fIncoming.
  connect(fDriveModel, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int pFirst, int pLast) { FollowRows(pFirst, pLast, true); });
  // Before the removal and not after it, because the path is needed to find the folder whose watch
  // is released.
  connect(fDriveModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int pFirst, int pLast) { FollowRows(pFirst, pLast, false); });
}

// Threads may still be reading: they share fReplies, which outlives the list, and Detach parts it
// from the list being destroyed. The model and the notifier are disconnected so that neither calls
// back into a half-destroyed list.
TQivDriveList::~TQivDriveList()
{
  fReplies->Detach();
  disconnect(fDriveModel, nullptr, this, nullptr);
  Notifier().OnChange = nullptr;
}

QString TQivDriveList::NotRespondingText()
{
  return ResStr("not responding");
}

void TQivDriveList::ApplyColumns()
{
  const QScopedValueRollback lApplying(fApplyingColumns, true);
  const auto& lColumns = fDriveModel->Columns();
  for (size_t i = 0; i < lColumns.size(); ++i) {
    // drive health is not read on this system: never shown
    const bool lVisible = lColumns[i].Visible && !(lColumns[i].Id == TCustomDriveListColumns::SMART());
    header()->setSectionHidden(int(i), !lVisible);
    // For a hidden section the header keeps this width and uses it once the section is shown
    // again.
    header()->resizeSection(int(i), lColumns[i].Width);
  }
  // The name column takes the space the others leave, whatever width was stored for it.
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

void TQivDriveList::CreateColumns()
{
  // the handlers set captions, widths and visibility first
  Q_EMIT ColumnsCreated();
  ApplyColumns();
}

TQivDriveListColumnLayout::TQivDriveListColumnLayout(TQivDriveList* pList)
    : QObject(pList)
    , fList(pList)
{
  setObjectName(QStringLiteral("DriveListColumns"));
}

// Writes one entry for each column, as name, width and 1 or 0 for shown, joined by semicolons:
// "A,90,1;B,75,0". SetColumns reads the same form. A hidden section has the size 0 in the header,
// so its stored width is written instead.
QString TQivDriveListColumnLayout::Columns() const
{
  const auto& lColumns = fList->Model()->Columns();
  QStringList lEntries;
  for (size_t i = 0; i < lColumns.size(); ++i) {
    // a shown column as wide as the user made it
    const int lWidth =
        fList->header()->isSectionHidden(int(i)) ? lColumns[i].Width : fList->header()->sectionSize(int(i));
    lEntries.append(TMetaDataHelper::GetCanonicalName(lColumns[i].Id) + u',' + QString::number(lWidth) + u',' +
                    (lColumns[i].Visible ? u'1' : u'0'));
  }
  return lEntries.join(u';');
}

// Each entry stands for itself: one without exactly three parts, with a width that is no number or
// is negative, or with a flag other than 0 and 1 is skipped, and an unknown name changes nothing.
// Columns not mentioned keep their settings, so a text from a list with other columns can be read
// too.
void TQivDriveListColumnLayout::SetColumns(const QString& pText)
{
  // A text of more than 65536 characters is ignored as a whole, while too large a width is cut:
  // 12000 becomes 10000.
  constexpr qsizetype cMaxText = 64 * 1024;
  constexpr int cMaxWidth = 10000;
  if (pText.size() > cMaxText)
    return;
  TQivDriveListModel* lModel = fList->Model();
  const auto& lColumns = lModel->Columns();
  for (const QString& lEntry : pText.split(u';', Qt::SkipEmptyParts)) {
    const QStringList lParts = lEntry.split(u',');
    if (lParts.size() != 3)
      continue;
    bool lWidthOk = false;
    const int lWidth = lParts.at(1).toInt(&lWidthOk);
    if (!lWidthOk || lWidth < 0 || (lParts.at(2) != u"0" && lParts.at(2) != u"1"))
      continue;
    for (const TDriveListColumn& lColumn : lColumns)
      if (TMetaDataHelper::GetCanonicalName(lColumn.Id).compare(lParts.at(0), Qt::CaseInsensitive) == 0) {
        const TShellColumnId lId = lColumn.Id;
        lModel->SetColumnWidth(lId, std::min(lWidth, cMaxWidth));
        // the name column is always shown
        lModel->SetColumnVisible(lId, lParts.at(2) == u"1" || lId == TShellColumns::Name());
        break;
      }
  }
  fList->ApplyColumns();
}

void TQivDriveList::SetColumnVisibility(const TShellColumnId& pId, bool pVisible)
{
  fDriveModel->SetColumnVisible(pId, pVisible);
  ApplyColumns();
}

QMenu* TQivDriveList::CreateHeaderMenu()
{
  // popup() returns before the user has chosen, so the menu has to outlive the call. It stays in
  // fHeaderMenu until the next one is made.
  delete fHeaderMenu;
  std::vector<TQivHeaderMenuItem> lEntries;
  const auto& lColumns = fDriveModel->Columns();
  for (size_t i = 0; i < lColumns.size(); ++i) {
    const TShellColumnId lId = lColumns[i].Id;
    // Not offered, since ApplyColumns would keep the column hidden whatever the user chose.
    if (lId == TCustomDriveListColumns::SMART())
      continue;
    lEntries.push_back({lId, fDriveModel->headerData(int(i), Qt::Horizontal).toString(), lColumns[i].Visible,
                        !(lId == TShellColumns::Name())});
  }
  fHeaderMenu = CreateColumnHeaderMenu(this, lEntries, [this](const TShellColumnId& pId, bool pVisible) {
    SetColumnVisibility(pId, pVisible);
    Q_EMIT ColumnVisibilityChanged(pId, pVisible);
    return true;
  });
  return fHeaderMenu;
}

bool TQivDriveList::IsExcluded(const QString& pPath) const
{
  return fExcludeList.contains(pPath);
}

void TQivDriveList::SetExcludeList(const QStringList& pPaths)
{
  fExcludeList = pPaths;
  // Rows already listed leave at once. A path dropped from the exclusions does not return by
  // itself: it takes a new enumeration or an Add.
  for (const QString& lPath : pPaths)
    DeleteItem(lPath);
}

void TQivDriveList::RemoveFromExcludeList(const QString& pPath)
{
  fExcludeList.removeAll(pPath);
}

void TQivDriveList::SetStatusBarColor(TDriveListColor pColor)
{
  if (fDriveModel->StatusBarColor == pColor)
    return;
  fDriveModel->StatusBarColor = pColor;
  if (isEnabled())
    FullRefresh();
}

void TQivDriveList::SetDefaultUpdateInterval(uint32_t pValue)
{
  fDefaultUpdateInterval = pValue;
  if (pValue == 0)
    fUpdateTimer->stop();
  else
    fUpdateTimer->start(int(pValue));
}

// A reading that timed out or lost its row stays in fRunning until its thread answers, but does
// not count here. Otherwise a single hanging mount would hold back CalculationsFinished for as
// long as it hangs.
bool TQivDriveList::IsCalculating() const
{
  for (auto lIt = fRunning.constBegin(); lIt != fRunning.constEnd(); ++lIt)
    if (!lIt->TimedOut && fDriveModel->RowOf(lIt.key()) >= 0)
      return true;
  return false;
}

// One enumeration at a time: fPopulating stays set until DrivesListed clears it. The thread works
// with its own copies of the source, the serial and the shared replies and does not touch the
// list; the result returns through Post.
void TQivDriveList::FillDriveList()
{
  if (fPopulating)
    return;
  fPopulating = true;
  const uint64_t lSerial = fNextSerial++;
  fEnumerationSerial = lSerial;
  RunOnThreadOfItsOwn([lReplies = fReplies, lSource = fDriveSource, lSerial] {
    const QList<TMountEntry> lDrives = lSource();
    lReplies->Post([lSerial, lDrives](TQivDriveList* pList) { pList->DrivesListed(lSerial, lDrives); });
  });
}

void TQivDriveList::DrivesListed(uint64_t pSerial, const QList<TMountEntry>& pDrives)
{
  // FullRefresh sets the expected serial to 0, so the answer of an enumeration it abandoned ends
  // here and does not clear the fPopulating of the new one.
  if (pSerial != fEnumerationSerial)
    return;
  fPopulating = false;
  // AddRow refuses listed and excluded paths, so a repeated enumeration only adds what is new.
  // Drives that have gone are not removed here.
  for (const TMountEntry& lDrive : pDrives)
    AddRow(lDrive.MountPoint, false, true, IncludeClouds && IsCloudFileSystemType(lDrive.FileSystemType));
  if (!fWatchingDrives) {
    fWatchingDrives = true;
    Notifier().AddPath(QString(), false, TNotificationEvents{neDriveAdd, neDriveRemove});
  }
  if (fDefaultUpdateInterval != 0 && !fUpdateTimer->isActive())
    fUpdateTimer->start(int(fDefaultUpdateInterval));
  Q_EMIT Populated();
  // If no row has a reading under way, no later answer would announce the end, so it is announced
  // here.
  if (!IsCalculating())
    Q_EMIT CalculationsFinished();
}

// Sorts change notices in fixed steps: kinds of no interest are dropped, notices during an entry
// are put off, DoShellNotification may then claim one, and what remains goes by kind to the rename
// and delete, the folder update or the drive code.
void TQivDriveList::ShellChanged(int pEvent, const QString& pPath, const QString& pNewPath)
{
  const bool lFolderEvent =
      pEvent == neFolderRename || pEvent == neFileRename || pEvent == neFolderDelete || pEvent == neFileDelete;
  // the watches of the rows' folders also tell what else happens there
  if (!lFolderEvent && pEvent != neDriveAdd && pEvent != neDriveRemove && pEvent != neFolderUpdate)
    return;
  if (state() == QAbstractItemView::EditingState) {
    // the rows stay as they are under the editor
    if (lFolderEvent)
      fLaterChanges.append(TLaterChange{pEvent, pPath, pNewPath});
    else
      fRefreshLater = true;
    return;
  }
  if (DoShellNotification(TNotificationEvent(pEvent), pPath, pNewPath))
    return;
  if (lFolderEvent) {
    FolderChanged(pEvent, pPath, pNewPath);
    return;
  }
  if (pEvent == neFolderUpdate) {
    // a row's folder changed, or a watched folder lost changes: the space of the rows there
    // is read again (the readings run off the main thread)
    for (int i = 0; i < fDriveModel->Count(); ++i)
      if (QDir::cleanPath(fDriveModel->Item(i).Path) == pPath || FollowedFolderOf(fDriveModel->Item(i)) == pPath)
        RefreshItemSpace(i);
    return;
  }
  // an arrival told after the drive went again (the mount point is no root any more)
  if (pEvent == neDriveAdd && !fRootCheck(pPath))
    pEvent = neDriveRemove;
  const int lRow = fDriveModel->RowOf(pPath);
  if (pEvent == neDriveAdd) {
    // The mount is looked up only when cloud drives matter, and it counts only if pPath is its
    // mount point: a folder inside a cloud mount is not such a drive itself.
    const std::optional<TMountEntry> lMount = IncludeClouds ? FindMountOfPath(pPath) : std::nullopt;
    AddRow(pPath, false, true, lMount && lMount->MountPoint == pPath && IsCloudFileSystemType(lMount->FileSystemType));
  } else if (pEvent == neDriveRemove && lRow >= 0) {
    // A removable drive or one of unknown kind leaves the list when it is gone. Another kind keeps
    // its row and is read again, unless CheckIfExists is set, which removes it too.
    if (CheckIfExists || fDriveModel->Item(lRow).DriveType == TVolumeKind::Removable ||
        fDriveModel->Item(lRow).DriveType == TVolumeKind::Unknown)
      DeleteItem(pPath);
    else
      RefreshItemSpace(lRow);
  }
  // the space of every drive a second later
  fUpdateTimer->start(1000);
}

// Gives the parent folder, since a folder's own renaming or deletion is seen from there.
// "/data/photos/" is cleaned and gives "/data", and "/data" gives "/". Empty means nothing to
// watch: for "/", for drives and other computers' paths, which are not Followed, and for a row
// being typed in.
QString TQivDriveList::FollowedFolderOf(const TQivDriveListItem& pItem)
{
  if (!pItem.Followed || pItem.Placeholder)
    return QString();
  const QString lPath = QDir::cleanPath(pItem.Path);
  const qsizetype lSlash = lPath.lastIndexOf(QLatin1Char('/'));
  if (lPath == QLatin1String("/") || lSlash < 0)
    return QString();
  return lSlash == 0 ? QStringLiteral("/") : lPath.left(lSlash);
}

// Every Add needs its Release with the same folder. The folder is worked out from the path the row
// has at the moment of the call, so a release has to come before the path changes or the row goes.
void TQivDriveList::FollowRows(int pFirst, int pLast, bool pFollow)
{
  for (int i = std::max(pFirst, 0); i <= pLast && i < fDriveModel->Count(); ++i) {
    const QString lFolder = FollowedFolderOf(fDriveModel->Item(i));
    if (lFolder.isEmpty())
      continue;
    if (pFollow)
      Watches().Add(lFolder);
    else
      Watches().Release(lFolder);
  }
}

void TQivDriveList::FolderChanged(int pEvent, const QString& pPath, const QString& pNewPath)
{
  int lRow = -1;
  // The watch on a parent folder also reports its other entries; a notice that matches no followed
  // row ends below.
  for (int i = 0; i < fDriveModel->Count() && lRow < 0; ++i)
    if (fDriveModel->Item(i).Followed && !fDriveModel->Item(i).Placeholder &&
        QDir::cleanPath(fDriveModel->Item(i).Path) == pPath)
      lRow = i;
  if (lRow < 0)
    return;
  // A copy, as the signals below still need the old path after the row has gone or changed.
  const QString lOld = fDriveModel->Item(lRow).Path;
  const bool lDeleted = pEvent == neFolderDelete || pEvent == neFileDelete;
  if (!lDeleted && (pNewPath.isEmpty() || pNewPath == pPath))
    return;
  // a folder renamed to a path that is listed or excluded already leaves as one deleted
  if (lDeleted || IsExcluded(pNewPath) || fDriveModel->RowOf(pNewPath) >= 0) {
    DeleteItem(lOld);
    Q_EMIT ItemRemoved(lOld);
    return;
  }
  FollowRows(lRow, lRow, false);
  TQivDriveListItem lItem = fDriveModel->Item(lRow);
  lItem.Path = pNewPath;
  lItem.Caption = fDriveModel->GetItemName(lItem);
  fDriveModel->Change(lRow, lItem);
  FollowRows(lRow, lRow, true);
  DoSort();
  // Sorting may have moved the row, so it is looked up by its new path.
  RefreshItemSpace(fDriveModel->RowOf(pNewPath));
  Q_EMIT ItemRenamed(lOld, pNewPath);
}

bool TQivDriveList::WaitUntilWatching(std::chrono::milliseconds pGuard) const
{
  return Notifier().WaitUntilWatching(pGuard);
}

void TQivDriveList::ShellChangeNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath)
{
  ShellChanged(int(pEvent), pPath, pNewPath);
}

// Gives up a running enumeration, so that FillDriveList can start another at once, and makes the
// rows anew. Rows from Add go as well, and only the drives return. A reading still under way is
// kept in fRunning, and its answer fills the new row of the same path.
void TQivDriveList::FullRefresh()
{
  fEnumerationSerial = 0;
  fPopulating = false;
  fDriveModel->Clear();
  CreateColumns();
  SmartRefresh();
}

// Keeps the rows: those listed are read again now, while the enumeration adds new drives once it
// is in.
void TQivDriveList::SmartRefresh()
{
  fRefreshLater = false;
  FillDriveList();
  for (int i = 0; i < fDriveModel->Count(); ++i)
    CalculateItemSpace(i);
}

int TQivDriveList::Add(const QString& pPath, bool pChecked)
{
  return AddRow(pPath, pChecked, false);
}

int TQivDriveList::AddRow(const QString& pPath, bool pChecked, bool pDrive, bool pCloud)
{
  // A relative path would name a folder of whatever folder the program runs in.
  if (!QDir::isAbsolutePath(pPath) || IsExcluded(pPath) || fDriveModel->RowOf(pPath) >= 0)
    return -1;
  // the owner's refusal (a panel limited to local drives)
  if (OnAddPath && !OnAddPath(pPath))
    return -1;
  TQivDriveListItem lItem;
  lItem.Path = pPath;
  // a mount point cannot be renamed or deleted while mounted: its unmount is told
  lItem.Followed = !pDrive && !IsNetworkPath(pPath);
  lItem.IsSynchronizedCloud = pCloud;
  fDriveModel->Append(lItem, pChecked);
  DoSort();
  // Sorting may have moved the row away from the index Append returned, so the path finds it
  // again. The row shows without sizes until its reading answers.
  const int lRow = fDriveModel->RowOf(pPath);
  CalculateItemSpace(lRow);
  if (pChecked)
    scrollTo(fDriveModel->index(lRow, 0));
  return lRow;
}

// Adds a placeholder row and opens its editor. When the editor closes, FinishLabelEdit removes the
// placeholder and adds the typed path as an ordinary row, so the returned index holds only during
// the entry. Gives -1 while another entry runs.
int TQivDriveList::AddEditable(const QString& pPath, bool pChecked)
{
  if (state() == QAbstractItemView::EditingState)
    return -1;
  // the entry needs a list that takes typed paths; it ends as read-only as it was
  if (!fReadOnlyAfterEntry)
    fReadOnlyAfterEntry = fReadOnly;
  SetReadOnly(false);
  TQivDriveListItem lItem;
  lItem.Path = pPath;
  lItem.Placeholder = true;
  const int lRow = fDriveModel->Append(lItem, pChecked && fDriveModel->ShowCheckBoxes());
  const QModelIndex lIndex = fDriveModel->index(lRow, 0);
  clearSelection();
  setCurrentIndex(lIndex);
  scrollTo(lIndex);
  edit(lIndex);
  return lRow;
}

// Two things have to agree: EditableNames gives the name cells their editable flag, and the
// triggers let keys and clicks open the editor.
void TQivDriveList::SetReadOnly(bool pValue)
{
  fReadOnly = pValue;
  fDriveModel->EditableNames = !pValue;
  setEditTriggers(pValue ? QAbstractItemView::NoEditTriggers
                         : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

bool TQivDriveList::edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent)
{
  // the base takes clicks on check boxes and Space (all selected rows together)
  if (!TQivCustomFileList::edit(pIndex, pTrigger, pEvent))
    return false;
  // The base also returns true for clicks on check boxes, so only the editing state shows that an
  // editor opened. The persistent index follows the row if it moves, and the start path later
  // tells an unchanged text from a new one.
  if (state() == QAbstractItemView::EditingState && pIndex.isValid()) {
    fEditIndex = pIndex;
    fEditStartPath = fDriveModel->Item(pIndex.row()).Path;
  }
  return true;
}

// The text is read before the base closes the editor. FinishLabelEdit comes after it, because
// DoSort, SmartRefresh's rows and ShellChanged rely on the editing state being over.
void TQivDriveList::closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint pHint)
{
  const QLineEdit* lLine = qobject_cast<const QLineEdit*>(pEditor);
  const QString lTyped = lLine ? lLine->text() : QString();
  QTreeView::closeEditor(pEditor, pHint);
  FinishLabelEdit(pHint == QAbstractItemDelegate::RevertModelCache, lTyped);
}

void TQivDriveList::FinishLabelEdit(bool pCancelled, const QString& pTyped)
{
  // what the folders' watches told meanwhile, in order
  for (const TLaterChange& lChange : std::exchange(fLaterChanges, {}))
    ShellChanged(lChange.Event, lChange.Path, lChange.NewPath);
  if (fRefreshLater)
    SmartRefresh();
  const QPersistentModelIndex lEdited = std::exchange(fEditIndex, QPersistentModelIndex());
  int lRow = -1;
  for (int i = 0; i < fDriveModel->Count(); ++i)
    if (fDriveModel->Item(i).Placeholder)
      lRow = i;
  const bool lPlaceholder = lRow >= 0;
  // An ordinary row is found through its persistent index, which is invalid if the replayed
  // changes removed the row.
  if (!lPlaceholder && lEdited.isValid())
    lRow = lEdited.row();
  // only a changed, absolute path is taken (Add refuses one relative to the working folder):
  // a listed row typed over with anything else stays as it was
  const bool lTaken = !pCancelled && !pTyped.isEmpty() && pTyped != fEditStartPath && QDir::isAbsolutePath(pTyped);
  // A placeholder goes in any case, even when the entry was cancelled. A listed row goes only if a
  // new path replaces it.
  if (lRow >= 0 && (lPlaceholder || lTaken))
    fDriveModel->Remove(lRow);
  // what was asked for while the entry ran
  DoSort();
  if (lTaken) {
    // Typing a path overrides its exclusion; left on the exclude list, it would be refused by
    // AddRow.
    RemoveFromExcludeList(pTyped);
    Add(pTyped, true);
    if (const int lAdded = fDriveModel->RowOf(pTyped); lAdded >= 0)
      setCurrentIndex(fDriveModel->index(lAdded, 0));
  }
  // Undoes the SetReadOnly of AddEditable and clears the remembered state for the next entry. An
  // ordinary rename remembered nothing and changes nothing here.
  if (fReadOnlyAfterEntry)
    SetReadOnly(*std::exchange(fReadOnlyAfterEntry, std::nullopt));
  ScrollToSelected();
}

void TQivDriveList::ListItemAction(int pRow, TQivListItemAction pAction)
{
  if (OnListItemAction)
    OnListItemAction(this, pRow, pAction);
}

// Does nothing during an entry, when the row has to stay under its editor; FinishLabelEdit calls
// it again.
void TQivDriveList::DoSort()
{
  if (state() == QAbstractItemView::EditingState)
    return;
  fDriveModel->sort(fDriveModel->SortColumn(), fDriveModel->SortOrder());
  ScrollToSelected();
}

void TQivDriveList::ScrollToSelected()
{
  if (const QModelIndexList lSelected = selectionModel()->selectedRows(); !lSelected.isEmpty())
    scrollTo(lSelected.first());
}

void TQivDriveList::AddStrings(const QStringList& pPaths)
{
  for (const QString& lPath : pPaths)
    Add(lPath, false);
}

void TQivDriveList::DeleteItem(const QString& pPath)
{
  fDriveModel->Remove(fDriveModel->RowOf(pPath));
}

QStringList TQivDriveList::CheckedDrives() const
{
  QStringList lPaths;
  for (int i = fDriveModel->Count() - 1; i >= 0; --i)
    if (fDriveModel->GetChecked(i))
      lPaths.append(fDriveModel->Item(i).Path);
  // Sorted so that the result does not depend on how the list is sorted at the moment.
  lPaths.sort(Qt::CaseInsensitive);
  return lPaths;
}

void TQivDriveList::RefreshItemSpace(int pRow)
{
  CalculateItemSpace(pRow);
}

// Starts a reading of one row and returns at once; the answer goes to UpdateDiskSpace, and running
// past SpaceTimeLimit goes to SpaceTimedOut. A disabled list, a row out of range and, with
// IncludeClouds, a synchronized cloud drive are not read.
void TQivDriveList::CalculateItemSpace(int pRow)
{
  if (!isEnabled() || pRow < 0 || pRow >= fDriveModel->Count() ||
      (IncludeClouds && fDriveModel->Item(pRow).IsSynchronizedCloud))
    return;
  const QString lPath = fDriveModel->Item(pRow).Path;
  // The timer asks for every row again and again. Without this test a hanging mount would tie up
  // one more thread in each round.
  if (const auto lRunning = fRunning.constFind(lPath); lRunning != fRunning.constEnd()) {
    // one reading a path; a row made anew learns that it hangs
    if (lRunning->TimedOut && !fDriveModel->Item(pRow).NotResponding) {
      TQivDriveListItem lItem = fDriveModel->Item(pRow);
      lItem.NotResponding = true;
      fDriveModel->Change(pRow, lItem);
    }
    return;
  }
  const uint64_t lSerial = fNextSerial++;
  fRunning.insert(lPath, TRunningReading{lSerial, false});
  // The reader and the path are captured by value, as the reader runs away from the main thread.
  // The reply carries the path and not the row number, which may belong to another row by then.
  StartVolumeReading<TQivDriveList, TDriveReading>(
      this, fReplies, SpaceTimeLimit, [lReader = fSpaceReader, lPath] { return lReader(lPath); },
      [lPath, lSerial](TQivDriveList* pList, const TDriveReading& pReading) {
        pList->UpdateDiskSpace(lPath, lSerial, pReading);
      },
      [this, lPath, lSerial] { SpaceTimedOut(lPath, lSerial); });
}

// Runs away from the main thread and works from its argument alone. The space is asked for first,
// and if that fails the path is not touched again.
TQivDriveList::TDriveReading TQivDriveList::ReadDrive(const QString& pPath)
{
  TDriveReading lReading;
  lReading.Error = GetVolumeSpace(pPath, lReading.Space);
  if (lReading.Error != 0)
    return lReading;
  lReading.InfoTip = TQivItemIdList::Parse(pPath)->GetShellInformation(
      {TShellColumns::ElementType(), TShellColumns::WriteTime()}, false);
  if (const std::optional<TMountEntry> lMount = FindMountOfPath(pPath)) {
    lReading.Kind = GetVolumeKind(*lMount);
    TVolumeProbe lProbe;
    // Only the mount point itself carries the label: a folder inside the volume is listed without
    // one. A source outside "/dev/", such as "tmpfs" or a server's export, is no device to probe.
    if (lMount->MountPoint == pPath && lMount->Source.startsWith(QLatin1String("/dev/")) &&
        ProbeVolume(lMount->Source, lProbe))
      lReading.Label = lProbe.Label;
  }
  return lReading;
}

// The mount found for a path may be one further up: after "/media/usb" is unmounted it can be that
// of "/". Comparing the mount point with the path tells the two apart, and cleaning both makes a
// trailing slash irrelevant.
bool TQivDriveList::HasRoot(const QString& pPath)
{
  if (!QDir::isAbsolutePath(pPath))
    return false;
  const std::optional<TMountEntry> lMount = FindMountForPath(ReadMountTable(), pPath);
  return lMount && QDir::cleanPath(lMount->MountPoint) == QDir::cleanPath(pPath);
}

void TQivDriveList::SpaceTimedOut(const QString& pPath, uint64_t pSerial)
{
  const auto lRunning = fRunning.find(pPath);
  if (lRunning == fRunning.end() || lRunning->Serial != pSerial)
    return;
  // The entry is marked and stays in fRunning, so no second reading starts while this one hangs. A
  // late answer still has the right serial and lets UpdateDiskSpace take the notice away.
  lRunning->TimedOut = true;
  const int lRow = fDriveModel->RowOf(pPath);
  if (lRow < 0)
    return;
  TQivDriveListItem lItem = fDriveModel->Item(lRow);
  lItem.NotResponding = true;
  fDriveModel->Change(lRow, lItem);
  Q_EMIT ItemNotResponding(pPath);
  if (!IsCalculating())
    Q_EMIT CalculationsFinished();
}

// Takes in the answer of a reading. The entry leaves fRunning before anything else happens, so
// that handlers can start a new reading and IsCalculating no longer counts this one.
void TQivDriveList::UpdateDiskSpace(const QString& pPath, uint64_t pSerial, const TDriveReading& pReading)
{
  if (fRunning.value(pPath).Serial != pSerial)
    return;
  fRunning.remove(pPath);
  int lRow = fDriveModel->RowOf(pPath);
  if (lRow >= 0) {
    TQivDriveListItem lItem = fDriveModel->Item(lRow);
    const bool lWasNotResponding = lItem.NotResponding;
    lItem.NotResponding = false;
    if (lItem.DriveType == TVolumeKind::Unknown)
      lItem.DriveType = pReading.Kind;
    // Only the first answer for a row reports whether its path exists. An error such as refused
    // access counts as success here, because the path is there.
    if (!lItem.PathChecked) {
      // a path that is not there (an existing one may still not tell its space)
      lItem.PathChecked = true;
      fDriveModel->Change(lRow, lItem);
      ListItemAction(lRow, pReading.Error == ENOENT || pReading.Error == ENOTDIR ? shiPathCheckFailed
                                                                                 : shiPathCheckSucceeded);
      lRow = fDriveModel->RowOf(pPath); // the handler may have changed the rows
      if (lRow < 0) {
        if (!IsCalculating())
          Q_EMIT CalculationsFinished();
        return;
      }
      lItem = fDriveModel->Item(lRow);
    }
    const QString& lLabel = pReading.Label;
    // -1 marks a failed reading for the test below; a row that stays listed gets 0 for both sizes
    // instead.
    int64_t lTotal = pReading.Error == 0 ? pReading.Space.TotalBytes : -1;
    int64_t lFree = pReading.Error == 0 ? pReading.Space.FreeBytes : -1;
    if (lTotal < 0 && (lItem.DriveType == TVolumeKind::CdRom || CheckIfExists)) {
      // an empty optical drive, or a path that is gone
      DeleteItem(pPath);
    } else {
      if (lTotal < 0) {
        lTotal = 0;
        lFree = 0;
      }
      // The free space is compared as text: a change too small to alter what is shown does not
      // count, so the row is not redrawn and DriveSpaceChanged is not sent for every few bytes
      // written.
      const bool lSameText = lItem.Filled && FormatByteSize(lItem.FreeSpace) == FormatByteSize(lFree) &&
                             lItem.TotalSpace == lTotal && lItem.Label == lLabel;
      if (lSameText && !lWasNotResponding && lItem.InfoTip != pReading.InfoTip)
        fDriveModel->SetInfoTip(lRow, pReading.InfoTip); // the texts stay as they are
      if (!lSameText || lWasNotResponding) {
        // Kept for the comparison at the end: a new label or a drive that responds again updates
        // the row, but sends no DriveSpaceChanged while the amount is the same.
        const int64_t lOldFree = lItem.FreeSpace;
        lItem.InfoTip = pReading.InfoTip;
        lItem.TotalSpace = lTotal;
        lItem.FreeSpace = lFree;
        lItem.Label = lLabel;
        lItem.Caption = fDriveModel->GetItemName(lItem);
        lItem.Filled = true;
        fDriveModel->Change(lRow, lItem);
        ListItemAction(lRow, shiDataLoaded);
        if (CheckIfExists && !lItem.IsAvailable())
          DeleteItem(pPath);
        else if (lOldFree != lFree)
          Q_EMIT DriveSpaceChanged(pPath, lTotal, lFree);
      }
    }
  }
  if (!IsCalculating())
    Q_EMIT CalculationsFinished();
}

// The timer fires once for each start, so a regular interval is set going again here. With an
// interval of 0 this is a single round, such as the one ShellChanged asks for.
void TQivDriveList::UpdateTimerTimer()
{
  if (fDefaultUpdateInterval != 0)
    fUpdateTimer->start(int(fDefaultUpdateInterval));
  for (int i = 0; i < fDriveModel->Count(); ++i)
    CalculateItemSpace(i);
}

void TQivDriveList::keyPressEvent(QKeyEvent* pEvent)
{
  if (pEvent->key() == Qt::Key_F5) {
    SmartRefresh();
    pEvent->accept();
    return;
  }
  TQivCustomFileList::keyPressEvent(pEvent);
  // The base sees the key first. During an entry Delete belongs to the text and must not remove
  // the row.
  if (pEvent->key() == Qt::Key_Delete && !IsEditing())
    DeleteSelected();
}

// The paths are collected first, since each removal shifts the rows behind it. Local paths are
// also excluded, or the next enumeration would bring them back. Returns how many rows were
// selected.
int TQivDriveList::DeleteSelected()
{
  QStringList lPaths;
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    lPaths.append(fDriveModel->Item(lIndex.row()).Path);
  for (const QString& lPath : lPaths) {
    DeleteItem(lPath);
    if (!IsNetworkPath(lPath))
      fExcludeList.append(lPath);
  }
  return int(lPaths.size());
}

int TQivDriveList::SelectedCount() const
{
  return int(selectionModel()->selectedRows().size());
}

// Delete only takes the rows off the list, while copy and explore run a shell verb on the items.
// Any other command, an entry in progress, an empty selection or a refusal by the hooks gives
// false.
bool TQivDriveList::InvokeCommandOnSelected(const TShellCommand& pCommand)
{
  const bool lOwn = pCommand == saDelete || pCommand == saCopy || pCommand == saExplore;
  if (!lOwn || state() == QAbstractItemView::EditingState)
    return false;
  const Ref<IItemIdListCollection> lSelection = SelectionCollection();
  if (lSelection->Count() == 0 || !AllowedByHooks(pCommand, lSelection, TCommandSource::Call))
    return false;
  if (pCommand == saCopy || pCommand == saExplore)
    return RunVerb(MenuVerbOf(pCommand), lSelection->Items());
  return DeleteSelected() > 0;
}

QString TQivDriveList::ShowContextMenu(const QPoint& pGlobalPos)
{
  // With another policy the request goes out as an event, so that Qt handles it as that policy
  // says. Under the default policy the same event would lead back here through contextMenuEvent,
  // without end.
  if (contextMenuPolicy() != Qt::DefaultContextMenu) {
    QContextMenuEvent lEvent(QContextMenuEvent::Other, viewport()->mapFromGlobal(pGlobalPos), pGlobalPos);
    QCoreApplication::sendEvent(viewport(), &lEvent);
    return QString();
  }
  if (SelectedCount() == 0)
    return QString();
  bool lHandled = false;
  if (OnContextPopup)
    OnContextPopup(this, viewport()->mapFromGlobal(pGlobalPos), lHandled);
  if (lHandled)
    return QString();
  return TQivCustomFileList::ShowContextMenu(pGlobalPos);
}

void TQivDriveList::contextMenuEvent(QContextMenuEvent* pEvent)
{
  const bool lKeyboard = pEvent->reason() == QContextMenuEvent::Keyboard;
  const QModelIndex lAt = lKeyboard ? currentIndex() : indexAt(pEvent->pos());
  // The menu acts on the selection, so a click beside it opens none, and the ignored event can go
  // on to the parent.
  if (!lAt.isValid() || !selectionModel()->isRowSelected(lAt.row(), QModelIndex())) {
    pEvent->ignore();
    return;
  }
  // from the keyboard, below the selected row's text
  const QPoint lPos = lKeyboard ? viewport()->mapToGlobal(visualRect(lAt).bottomLeft()) : pEvent->globalPos();
  ShowContextMenu(lPos);
  pEvent->accept();
}

QStringList TQivDriveList::SelectedPaths() const
{
  QModelIndexList lRows = selectionModel()->selectedRows();
  // selectedRows promises no order; sorted indexes give the paths in the order of the list.
  std::sort(lRows.begin(), lRows.end());
  QStringList lPaths;
  for (const QModelIndex& lIndex : lRows)
    lPaths.append(fDriveModel->Item(lIndex.row()).Path);
  return lPaths;
}

Ref<IItemIdListCollection> TQivDriveList::SelectionCollection() const
{
  // by path: another computer's row has no shell item
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  lItems->AddStrings(SelectedPaths());
  return lItems;
}

QString TQivDriveList::ItemMenuName() const
{
  return ResStr("Drive menu");
}

bool TQivDriveList::MenuReadOnly() const
{
  return fReadOnly;
}

QStringList TQivDriveList::LeftOutMenuVerbs() const
{
  // a mount point is not cut away
  QStringList lLeftOut = TQivCustomFileList::LeftOutMenuVerbs();
  if (!lLeftOut.contains(ShellActionToVerb(saCut)))
    lLeftOut.prepend(ShellActionToVerb(saCut));
  return lLeftOut;
}

void TQivDriveList::RemoveSelectedRows()
{
  // the rows leave the list; the drives and folders stay as they are
  DeleteSelected();
}

// AllEditTriggers opens the editor whatever triggers are set, but the cell still needs its
// editable flag, so a read-only list refuses.
bool TQivDriveList::RenameSelected()
{
  const QModelIndexList lRows = selectionModel()->selectedRows();
  return lRows.size() == 1 && edit(lRows.first(), QAbstractItemView::AllEditTriggers, nullptr);
}

void TQivDriveList::changeEvent(QEvent* pEvent)
{
  QTreeView::changeEvent(pEvent);
  // Fills an empty list once it becomes enabled; one that has rows is not enumerated again.
  if (pEvent->type() == QEvent::EnabledChange && isEnabled() && fDriveModel->Count() == 0)
    FillDriveList();
}

bool TQivDriveList::viewportEvent(QEvent* pEvent)
{
  // Resting the mouse on a row has it read again. The tip shown now still comes from the data at
  // hand, as the answer arrives later.
  if (pEvent->type() == QEvent::ToolTip)
    if (const QModelIndex lIndex = indexAt(static_cast<QHelpEvent*>(pEvent)->pos()); lIndex.isValid())
      RefreshItemSpace(lIndex.row());
  return QTreeView::viewportEvent(pEvent);
}

// True means the cell is drawn. A disabled or very narrow cell, a drive without a known total and
// a hanging one give false and are left to the usual drawing with the text of CellText.
bool TQivDriveList::PaintCell(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
  const TShellColumnId& lId = fDriveModel->Columns().at(size_t(pIndex.column())).Id;
  const TQivDriveListItem& lItem = fDriveModel->Item(pIndex.row());
  const bool lEnabled = pOption.state & QStyle::State_Enabled;
  if (!(lId == TShellColumns::QivDriveListFreePercentage()) || !lEnabled || pOption.rect.width() <= 10 ||
      lItem.TotalSpace < 1 || lItem.NotResponding)
    return false;
  // the selection behind, the bar over it
  QStyleOptionViewItem lOption = CellStyleOption(pOption, pIndex);
  // Without its text the style draws just the background and the selection; the bar writes the
  // percentage itself.
  lOption.text.clear();
  QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &lOption, pPainter, lOption.widget);
  DrawPercentageBar(pPainter, pOption.palette, pOption.rect, lItem.PercentFree(),
                    DriveListColorToQColor(fDriveModel->GetSpaceColor(lItem)), 2, PercentText(lItem));
  return true;
}

void TQivDriveList::PaintCellOver(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                                  const QModelIndex& pIndex) const
{
  const TShellColumnId& lId = fDriveModel->Columns().at(size_t(pIndex.column())).Id;
  const TQivDriveListItem& lItem = fDriveModel->Item(pIndex.row());
  // The cross is for the name cell of an unavailable drive with a total of 0, the value
  // UpdateDiskSpace stores after a failed reading.
  if (!(lId == TShellColumns::Name()) || lItem.IsAvailable() || lItem.TotalSpace != 0)
    return;
  // a grey cross over the lower right corner of the icon: 2 and 6 pixels at 96 dpi
  const QStyleOptionViewItem lOption = CellStyleOption(pOption, pIndex);
  const QRect lIcon =
      QApplication::style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &lOption, lOption.widget);
  const int lDpi = lOption.widget ? lOption.widget->logicalDpiX() : 96;
  // Scales with the resolution: 6 pixels at 96 dpi and 12 at 192. The lower limits, 4 here and 2
  // for the pen, keep the cross visible at low resolutions.
  const int lSize = std::max(4, 6 * lDpi / 96);
  const QPoint lEnd = lIcon.bottomRight() - QPoint(1, 1);
  pPainter->save();
  pPainter->setRenderHint(QPainter::Antialiasing);
  pPainter->setPen(QPen(pOption.palette.color(QPalette::PlaceholderText), std::max(2, 2 * lDpi / 96)));
  pPainter->drawLine(lEnd - QPoint(lSize, lSize), lEnd);
  pPainter->drawLine(QPoint(lEnd.x(), lEnd.y() - lSize), QPoint(lEnd.x() - lSize, lEnd.y()));
  pPainter->restore();
}
