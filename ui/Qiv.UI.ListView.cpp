/*
 * Keeps the sort state and column widths of a plain list and stores them in the registry between
 * uses. LoadSettings reads a TListViewColumnState limited to the current columns and width,
 * applies the widths to the header and passes the sort state through the setters; SaveSettings
 * takes a new state from the header and writes it. Header clicks go through the same setters,
 * which update the indicator and, with fAutoResort on, sort the rows. The columns and the object
 * name must be set before LoadSettings is called.
 */
#include "ui/Qiv.UI.ListView.h"

#include "core/files/Qiv.PathUtils.h"
#include "core/system/Qiv.Registry.h"

#include <QHeaderView>
#include <QPainter>
#include <algorithm>

namespace {

const QString cListViewKeyPrefix = QStringLiteral("Software\\QIV Software\\");

QString ListColumnSection(int pIndex)
{
  return QStringLiteral("ListColumn") + QString::number(pIndex);
}

} // namespace

// ---- remembered state ------------------------------------------------------------------------

QString TListViewColumnState::KeyOf(const QString& pComponentName)
{
  return cListViewKeyPrefix + TPath::ApplicationTitle() + QLatin1Char('\\') + pComponentName;
}

TListViewColumnState TListViewColumnState::Read(const QString& pComponentName, int pColumnCount, int pMaxWidth)
{
  TListViewColumnState lState;
  pColumnCount = std::max(0, pColumnCount);
  TRegIniFile lStore(KeyOf(pComponentName));
  const int lSortColumn = lStore.ReadInteger(QString(), QStringLiteral("SortColumn"), -1);
  lState.SortColumn = lSortColumn >= 0 && lSortColumn < pColumnCount ? lSortColumn : -1;
  const int lOrder = lStore.ReadInteger(QString(), QStringLiteral("SortOrder"), 0);
  // The number is cast only once it is known to be a valid ordinal. Without a valid sort column
  // the direction is dropped too: stored column 7 with order 2 in a list of 5 columns reads as -1
  // and None.
  lState.SortDirection =
      lOrder >= 0 && lOrder <= static_cast<int>(TListViewSortDirection::Descending) && lState.SortColumn >= 0
          ? static_cast<TListViewSortDirection>(lOrder)
          : TListViewSortDirection::None;
  // Only the view's own columns are read: what is stored beyond them is never looked at.
  for (int i = 0; i < pColumnCount; ++i) {
    const int lWidth = lStore.ReadInteger(ListColumnSection(i), QStringLiteral("Width"), -1);
    // A missing or negative width becomes -1, and larger ones are cut: 900 with a pMaxWidth of 640
    // reads as 640.
    lState.Widths.append(lWidth < 0 ? -1 : std::min(lWidth, std::max(0, pMaxWidth)));
  }
  return lState;
}

void TListViewColumnState::Write(const QString& pComponentName) const
{
  TRegIniFile lStore(KeyOf(pComponentName));
  lStore.WriteInteger(QString(), QStringLiteral("SortColumn"), SortColumn);
  // The ordinal is what gets stored, so reordering the values of TListViewSortDirection would
  // change the meaning of states already saved.
  lStore.WriteInteger(QString(), QStringLiteral("SortOrder"), static_cast<int>(SortDirection));
  // A width of -1 is skipped, which leaves the value already stored for that column in place.
  for (int i = 0; i < Widths.size(); ++i)
    if (Widths.at(i) >= 0)
      lStore.WriteInteger(ListColumnSection(i), QStringLiteral("Width"), Widths.at(i));
}

// Widths are taken by logical index, so the order to which sections were dragged is not part of
// the state. A hidden section is recorded as 0.
TListViewColumnState TListViewColumnState::Of(const QHeaderView* pHeader, int pSortColumn,
                                              TListViewSortDirection pDirection)
{
  TListViewColumnState lState;
  lState.SortColumn = pSortColumn;
  lState.SortDirection = pDirection;
  for (int i = 0; i < pHeader->count(); ++i)
    lState.Widths.append(pHeader->isSectionHidden(i) ? 0 : pHeader->sectionSize(i));
  return lState;
}

// A negative width leaves both size and visibility alone, 0 hides the section, and a positive
// width also shows a section that was hidden.
void TListViewColumnState::ApplyWidthsTo(QHeaderView* pHeader) const
{
  for (int i = 0; i < std::min(static_cast<int>(Widths.size()), pHeader->count()); ++i) {
    const int lWidth = Widths.at(i);
    if (lWidth < 0)
      continue;
    pHeader->setSectionHidden(i, lWidth == 0);
    if (lWidth > 0)
      pHeader->resizeSection(i, lWidth);
  }
}

// ---- the list --------------------------------------------------------------------------------

TListViewEx::TListViewEx(QWidget* pParent)
    : QTreeWidget(pParent)
{
  setRootIsDecorated(false);
  // This lets the view measure one row for all, so the rows must have equal heights.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  // QHeaderView emits sectionClicked only while its sections are clickable; HeaderClicked depends
  // on it.
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &TListViewEx::HeaderClicked);
}

TListViewEx::~TListViewEx()
{
  // The header and the object name still exist here, because the base class destructors run after
  // this body.
  if (fAutoSaveSettings)
    SaveSettings();
}

// The value is stored even when no such column exists; the range is checked only before sorting. A
// negative value hides the indicator.
void TListViewEx::SetSortColumn(int pValue)
{
  if (pValue == fSortColumn)
    return;
  fSortColumn = pValue;
  ShowSortIndicator();
  if (fSortColumn >= 0 && fSortColumn < columnCount() && fSortDirection != TListViewSortDirection::None && fAutoResort)
    Resort();
}

void TListViewEx::SetSortDirection(TListViewSortDirection pValue)
{
  if (pValue == fSortDirection)
    return;
  fSortDirection = pValue;
  ShowSortIndicator();
  if (fSortDirection != TListViewSortDirection::None && fAutoResort)
    Resort();
}

void TListViewEx::Resort()
{
  if (fSortColumn < 0 || fSortColumn >= columnCount() || fSortDirection == TListViewSortDirection::None)
    return;
  // This sorts once. The class does not turn on the widget's continuous sorting, so rows added
  // later wait for the next Resort.
  sortItems(fSortColumn,
            fSortDirection == TListViewSortDirection::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TListViewEx::ShowSortIndicator()
{
  const bool lShown = fSortColumn >= 0 && fSortDirection != TListViewSortDirection::None;
  header()->setSortIndicatorShown(lShown);
  if (lShown)
    header()->setSortIndicator(fSortColumn, fSortDirection == TListViewSortDirection::Descending ? Qt::DescendingOrder
                                                                                                 : Qt::AscendingOrder);
}

void TListViewEx::HeaderClicked(int pSection)
{
  // On column 2 sorted ascending, a click on section 2 gives descending and another gives
  // ascending again; a click on section 3 starts ascending.
  const TListViewSortDirection lDirection =
      pSection == fSortColumn && fSortDirection == TListViewSortDirection::Ascending
          ? TListViewSortDirection::Descending
          : TListViewSortDirection::Ascending;
  // Both parts first, then one sort.
  const bool lAutoResort = std::exchange(fAutoResort, false);
  // fAutoResort is off during both setters, since each would otherwise sort, the first one still
  // by the old column. If it was off before the click, only the state and the indicator change.
  SetSortDirection(lDirection);
  SetSortColumn(pSection);
  fAutoResort = lAutoResort;
  ShowSortIndicator();
  if (fAutoResort)
    Resort();
}

void TListViewEx::LoadSettings()
{
  if (objectName().isEmpty())
    return;
  const TListViewColumnState lState =
      TListViewColumnState::Read(objectName(), columnCount(), std::max(width(), viewport()->width()));
  lState.ApplyWidthsTo(header());
  // On a list without a sort column yet, setting the direction does not sort, so the rows are
  // sorted once, when the column follows.
  SetSortDirection(lState.SortDirection);
  SetSortColumn(lState.SortColumn);
}

void TListViewEx::SaveSettings() const
{
  // The object name is the last part of the registry key; a list without one neither saves nor
  // loads.
  if (objectName().isEmpty())
    return;
  TListViewColumnState::Of(header(), fSortColumn, fSortDirection).Write(objectName());
}

void TListViewEx::SetEmptyListMessage(const QString& pValue)
{
  if (fEmptyListMessage == pValue)
    return;
  fEmptyListMessage = pValue;
  viewport()->update();
}

void TListViewEx::paintEvent(QPaintEvent* pEvent)
{
  // The base class paints first, so the message lies on top of its background and the second
  // painter opens on the viewport after the first is done.
  QTreeWidget::paintEvent(pEvent);
  if (topLevelItemCount() > 0 || fEmptyListMessage.isEmpty())
    return;
  QPainter lPainter(viewport());
  lPainter.setPen(palette().color(QPalette::PlaceholderText));
  lPainter.drawText(viewport()->rect().adjusted(5, 0, -5, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    fEmptyListMessage);
}
