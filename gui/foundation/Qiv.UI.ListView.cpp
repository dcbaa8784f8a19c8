#include "gui/foundation/Qiv.UI.ListView.h"

#include "core/files/Qiv.PathUtils.h"
#include "core/system/Qiv.Registry.h"
#include "core/time/Qiv.FormatSettings.h"
#include "core/time/Qiv.StringUtils.Numbers.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>

namespace {

const QString cListViewKeyPrefix = QStringLiteral("Software\\QIV Software\\");

QString ListColumnSection(int pIndex)
{
  return QStringLiteral("ListColumn") + QString::number(pIndex);
}

// The text pItem shows in column pColumn (empty beyond its columns).
QString ListViewItemText(const QTreeWidgetItem* pItem, int pColumn)
{
  return pColumn < pItem->columnCount() ? pItem->text(pColumn) : QString();
}

int CompareListViewTexts(const QString& pText1, const QString& pText2)
{
  TDateTime lDate1 = 0;
  TDateTime lDate2 = 0;
  if (TryReadDateTime(pText1, lDate1) && TryReadDateTime(pText2, lDate2))
    return lDate1 < lDate2 ? -1 : lDate1 > lDate2 ? 1 : 0;
  double lNumber1 = 0;
  double lNumber2 = 0;
  QString lUnit;
  if (TryParseNumberWithUnit(pText1, lNumber1, lUnit) && TryParseNumberWithUnit(pText2, lNumber2, lUnit))
    return lNumber1 < lNumber2 ? -1 : lNumber1 > lNumber2 ? 1 : 0;
  const int lResult = QString::localeAwareCompare(pText1, pText2);
  return lResult < 0 ? -1 : lResult > 0 ? 1 : 0;
}

} // namespace

bool TryReadDateTime(const QString& pText, TDateTime& pValue)
{
  const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  const bool lHasDate =
      pText.count(lSettings->DateSeparator) >= 2 || (!pText.isEmpty() && pText.endsWith(lSettings->DateSeparator));
  const bool lHasTime = pText.contains(lSettings->TimeSeparator);
  if (!lHasDate && !lHasTime)
    return false;
  TDateTime lValue = 0;
  if (!TryStrToDateTime(pText, lValue, *lSettings) || lValue == 0)
    return false;
  pValue = lValue;
  return true;
}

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
  lState.SortDirection =
      lOrder >= 0 && lOrder <= static_cast<int>(TListViewSortDirection::Descending) && lState.SortColumn >= 0
          ? static_cast<TListViewSortDirection>(lOrder)
          : TListViewSortDirection::None;
  // Only the view's own columns are read: what is stored beyond them is never looked at.
  for (int i = 0; i < pColumnCount; ++i) {
    const int lWidth = lStore.ReadInteger(ListColumnSection(i), QStringLiteral("Width"), -1);
    lState.Widths.append(lWidth < 0 ? -1 : std::min(lWidth, std::max(0, pMaxWidth)));
  }
  return lState;
}

void TListViewColumnState::Write(const QString& pComponentName) const
{
  TRegIniFile lStore(KeyOf(pComponentName));
  lStore.WriteInteger(QString(), QStringLiteral("SortColumn"), SortColumn);
  lStore.WriteInteger(QString(), QStringLiteral("SortOrder"), static_cast<int>(SortDirection));
  for (int i = 0; i < Widths.size(); ++i)
    if (Widths.at(i) >= 0)
      lStore.WriteInteger(ListColumnSection(i), QStringLiteral("Width"), Widths.at(i));
}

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
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, &TListViewEx::HeaderClicked);
  fCurrentSortProc = [this](QTreeWidgetItem* pItem1, QTreeWidgetItem* pItem2, int pSortColumn) {
    return CompareListViewItems(pItem1, pItem2, pSortColumn);
  };
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pPos) { BuildColumnHeaderMenu()->popup(header()->mapToGlobal(pPos)); });
  connect(header(), &QHeaderView::sectionResized, this, &TListViewEx::SectionResized);
  header()->viewport()->installEventFilter(this);
}

TListViewEx::~TListViewEx()
{
  if (fAutoSaveSettings)
    SaveSettings();
}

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
  if (fOnCompare)
    CustomSortWith(nullptr, fSortColumn);
  else
    CustomSortWith(fCurrentSortProc, fSortColumn);
}

bool TListViewEx::CustomSortWith(const TListViewCompare& pCompare, int pSortColumn)
{
  if (pCompare)
    fCurrentSortProc = pCompare;
  const TListViewCompare lCompare =
      pCompare ? pCompare : [this](QTreeWidgetItem* p1, QTreeWidgetItem* p2, int pColumn) {
        return CompareListViewItems(p1, p2, pColumn);
      };
  // The items are taken out, ordered and put back; selection and current item stay theirs.
  QTreeWidgetItem* lCurrent = currentItem();
  const QList<QTreeWidgetItem*> lSelected = selectedItems();
  QList<QTreeWidgetItem*> lItems;
  lItems.reserve(topLevelItemCount());
  while (topLevelItemCount() > 0)
    lItems.append(takeTopLevelItem(0));
  std::stable_sort(lItems.begin(), lItems.end(),
                   [&](QTreeWidgetItem* p1, QTreeWidgetItem* p2) { return lCompare(p1, p2, pSortColumn) < 0; });
  addTopLevelItems(lItems);
  for (QTreeWidgetItem* lItem : lSelected)
    lItem->setSelected(true);
  if (lCurrent)
    setCurrentItem(lCurrent, currentColumn(), QItemSelectionModel::NoUpdate);
  return true;
}

int TListViewEx::CompareListViewItems(QTreeWidgetItem* pItem1, QTreeWidgetItem* pItem2, int pSortColumn) const
{
  if (!pItem1 || !pItem2)
    return 0;
  int lResult = 0;
  if (fOnCompare)
    lResult = fOnCompare(const_cast<TListViewEx*>(this), pItem1, pItem2, pSortColumn);
  else {
    const int lColumn = std::max(0, pSortColumn);
    lResult = CompareListViewTexts(ListViewItemText(pItem1, lColumn), ListViewItemText(pItem2, lColumn));
  }
  return fSortDirection == TListViewSortDirection::Descending ? -lResult : lResult;
}

// ---- column menu -----------------------------------------------------------------------------

QMenu* TListViewEx::BuildColumnHeaderMenu()
{
  delete fColumnHeaderMenu;
  fColumnHeaderMenu = new QMenu(this);
  fColumnHeaderMenu->setAccessibleName(QStringLiteral("Columns"));
  QTreeWidgetItem* lHeaderItem = headerItem();
  for (int lColumn = 0; lColumn < columnCount(); ++lColumn) {
    const bool lShown = !header()->isSectionHidden(lColumn) && header()->sectionSize(lColumn) > 0;
    if (lShown) {
      TColumnExInfo& lInfo = fColumnsWidth[lColumn];
      lInfo.Width = header()->sectionSize(lColumn);
      lInfo.Visible = true;
    }
    QAction* lAction = fColumnHeaderMenu->addAction(lHeaderItem->text(lColumn));
    lAction->setCheckable(true);
    lAction->setChecked(lShown);
    lAction->setData(lColumn);
    connect(lAction, &QAction::triggered, this, [this, lColumn, lShown] { ColumnMenuClicked(lColumn, lShown); });
  }
  return fColumnHeaderMenu;
}

void TListViewEx::ColumnMenuClicked(int pColumn, bool pShown)
{
  if (pColumn < 0 || pColumn >= columnCount())
    return;
  const auto lEntry = fColumnsWidth.find(pColumn);
  if (pShown) {
    header()->setSectionHidden(pColumn, true);
    if (lEntry != fColumnsWidth.end())
      lEntry->Visible = false;
    return;
  }
  const int lWidth = lEntry != fColumnsWidth.end() && lEntry->Width > 0
                         ? lEntry->Width
                         : fontMetrics().horizontalAdvance(headerItem()->text(pColumn));
  header()->setSectionHidden(pColumn, false);
  header()->resizeSection(pColumn, lWidth);
  if (lEntry != fColumnsWidth.end())
    lEntry->Visible = true;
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
  const TListViewSortDirection lDirection =
      pSection == fSortColumn && fSortDirection == TListViewSortDirection::Ascending
          ? TListViewSortDirection::Descending
          : TListViewSortDirection::Ascending;
  // Both parts first, then one sort.
  const bool lAutoResort = std::exchange(fAutoResort, false);
  SetSortDirection(lDirection);
  SetSortColumn(pSection);
  fAutoResort = lAutoResort;
  ShowSortIndicator();
  if (fAutoResort)
    Resort();
}

void TListViewEx::LoadSettings()
{
  fSettingsLoaded = true;
  if (objectName().isEmpty())
    return;
  const TListViewColumnState lState =
      TListViewColumnState::Read(objectName(), columnCount(), std::max(width(), viewport()->width()));
  lState.ApplyWidthsTo(header());
  SetSortDirection(lState.SortDirection);
  SetSortColumn(lState.SortColumn);
}

void TListViewEx::SaveSettings() const
{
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
  QTreeWidget::paintEvent(pEvent);
  if (topLevelItemCount() > 0 || fEmptyListMessage.isEmpty())
    return;
  QPainter lPainter(viewport());
  lPainter.setPen(palette().color(QPalette::PlaceholderText));
  lPainter.drawText(viewport()->rect().adjusted(5, 0, -5, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    fEmptyListMessage);
}

// ---- items -----------------------------------------------------------------------------------

QTreeWidgetItem* TListViewEx::Add(const QString& pCaption, bool pChecked)
{
  QTreeWidgetItem* lItem = nullptr;
  if (!fAllowDuplicates)
    for (int i = 0; i < topLevelItemCount() && !lItem; ++i)
      if (topLevelItem(i)->text(0) == pCaption)
        lItem = topLevelItem(i);
  if (!lItem) {
    lItem = new QTreeWidgetItem(QStringList{pCaption});
    addTopLevelItem(lItem);
  }
  lItem->setCheckState(0, pChecked ? Qt::Checked : Qt::Unchecked);
  return lItem;
}

void TListViewEx::Add(const QStringList& pCaptions, bool pChecked)
{
  for (const QString& lCaption : pCaptions)
    Add(lCaption, pChecked);
}

void TListViewEx::CheckAll()
{
  for (int i = 0; i < topLevelItemCount(); ++i)
    topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TListViewEx::UncheckAll()
{
  for (int i = 0; i < topLevelItemCount(); ++i)
    topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

int TListViewEx::GetTextWidth(const QString& pText) const
{
  return fontMetrics().horizontalAdvance(pText);
}

QRect TListViewEx::GetSubItemRect(const QTreeWidgetItem* pItem, int pSubItem, int pBorder) const
{
  if (!pItem)
    return {};
  QRect lRect = visualItemRect(pItem);
  for (int i = 1; i <= pSubItem && i < columnCount(); ++i) {
    lRect.moveLeft(lRect.left() + header()->sectionSize(i - 1));
    lRect.setWidth(header()->sectionSize(i));
  }
  if (pBorder > 0)
    lRect.adjust(pBorder, pBorder, -pBorder, -pBorder);
  return lRect;
}

// ---- tooltips --------------------------------------------------------------------------------

bool TListViewEx::IsCellTextTruncated(const QModelIndex& pIndex) const
{
  QAbstractItemDelegate* lDelegate = itemDelegateForIndex(pIndex);
  if (!lDelegate)
    return false;
  QStyleOptionViewItem lOption;
  initViewItemOption(&lOption);
  const QRect lCell = visualRect(pIndex);
  lOption.rect = lCell;
  return lDelegate->sizeHint(lOption, pIndex).width() > lCell.width();
}

bool TListViewEx::viewportEvent(QEvent* pEvent)
{
  if (pEvent->type() == QEvent::ToolTip) {
    const auto* lHelp = static_cast<QHelpEvent*>(pEvent);
    const QModelIndex lIndex = indexAt(lHelp->pos());
    // A cell with a tooltip of its own keeps it; for the others the tooltip is the text
    // that does not fit.
    if (lIndex.isValid() && !lIndex.data(Qt::ToolTipRole).isValid()) {
      if (fShowLongLineToolTip && IsCellTextTruncated(lIndex))
        QToolTip::showText(lHelp->globalPos(), lIndex.data(Qt::DisplayRole).toString(), viewport(), visualRect(lIndex));
      else
        QToolTip::hideText();
      return true;
    }
  }
  return QTreeWidget::viewportEvent(pEvent);
}

// ---- column resizing -------------------------------------------------------------------------

bool TListViewEx::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == header()->viewport()) {
    if (pEvent->type() == QEvent::MouseButtonPress)
      fHeaderPressed = true;
    else if (pEvent->type() == QEvent::MouseButtonRelease) {
      fHeaderPressed = false;
      const int lColumn = std::exchange(fResizingColumn, -1);
      if (lColumn >= 0)
        DoEndColumnResize(lColumn, lColumn < header()->count() ? header()->sectionSize(lColumn) : -1);
    }
  }
  return QTreeWidget::eventFilter(pWatched, pEvent);
}

void TListViewEx::SectionResized(int pSection, int pOldSize, int pNewSize)
{
  // Only a drag on the header reports; widths set by code (and the header's own fitting on
  // a double click) do not. The first column resized after the press is the dragged one;
  // the others move with it (a stretched last column) and report nothing.
  if (!fHeaderPressed)
    return;
  if (fResizingColumn < 0) {
    fResizingColumn = pSection;
    DoBeginColumnResize(pSection, pOldSize);
  }
  if (pSection == fResizingColumn)
    DoColumnResize(pSection, pNewSize);
}

void TListViewEx::DoBeginColumnResize(int pColumnIndex, int pColumnWidth)
{
  if (fBeginColumnResizeEvent)
    fBeginColumnResizeEvent(this, pColumnIndex, pColumnWidth);
}

void TListViewEx::DoEndColumnResize(int pColumnIndex, int pColumnWidth)
{
  if (fEndColumnResizeEvent)
    fEndColumnResizeEvent(this, pColumnIndex, pColumnWidth);
}

void TListViewEx::DoColumnResize(int pColumnIndex, int pColumnWidth)
{
  if (fColumnResizeEvent)
    fColumnResizeEvent(this, pColumnIndex, pColumnWidth);
}

// ---- looks -----------------------------------------------------------------------------------

void TListViewEx::SetTransparentItems(bool pValue)
{
  if (fTransparentItems == pValue)
    return;
  fTransparentItems = pValue;
  // The rows fill nothing themselves; the viewport's own fill in the base colour is all
  // that hides what lies behind the list.
  viewport()->setAutoFillBackground(!pValue);
  viewport()->update();
}

bool TListViewEx::UseExplorerFontSettings() const
{
  return !testAttribute(Qt::WA_SetFont);
}

void TListViewEx::SetUseExplorerFontSettings(bool pValue)
{
  if (pValue == UseExplorerFontSettings())
    return;
  if (pValue) {
    setFont(QFont());
    setAttribute(Qt::WA_SetFont, false);
    return;
  }
  // The font it has now becomes its own.
  QFont lFont = font();
  lFont.setResolveMask(QFont::AllPropertiesResolved);
  setFont(lFont);
}

void TListViewEx::showEvent(QShowEvent* pEvent)
{
  // The first showing is when the list has its columns and its size: the remembered state
  // is read then, once.
  if (!fSettingsLoaded && fAutoSaveSettings)
    LoadSettings();
  fSettingsLoaded = true;
  QTreeWidget::showEvent(pEvent);
}
