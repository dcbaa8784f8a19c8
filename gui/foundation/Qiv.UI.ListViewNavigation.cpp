/*
 * Turns the item and group collections into one flat list of heading and entry rows, and keeps the
 * selected row in step with the page control. Three numberings meet here: an item's index in
 * fMenuItems, its position among the visible items (TRow::Item) and its row in the model. Update
 * rebuilds the rows and then selects through SetSelectedItemIndex, whose selection change comes
 * back through SelectionChanged, and that reports the entry and shows its page. Changes made
 * directly in the collections take effect at the next Update.
 */
#include "gui/foundation/Qiv.UI.ListViewNavigation.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// The margin after the longest caption, and the gap between a heading's text and its line
// (unscaled pixels); headings are 2 points larger than the entries.
constexpr int cNavigationWidthMargin = 10;
constexpr int cNavigationHeadingGap = 6;
constexpr int cNavigationHeadingGrowth = 2;

QFont NavigationHeadingFont(const QFont& pFont)
{
  QFont lFont = pFont;
  // A font sized in pixels reports a point size of -1; it is returned unchanged, so its headings
  // are no larger than the entries.
  if (lFont.pointSizeF() > 0)
    lFont.setPointSizeF(lFont.pointSizeF() + cNavigationHeadingGrowth);
  return lFont;
}

// Draws headings (their text left-aligned and vertically centred, a line from a gap after
// it to a gap before the right edge) and entries as the style does, indented once.
class TNavigationDelegate : public QStyledItemDelegate
{
public:
  // pIndent: the indent of the entries in pixels (asked at each paint: the images may change).
  TNavigationDelegate(QObject* pParent, std::function<int()> pIndent)
      : QStyledItemDelegate(pParent)
      , fIndent(std::move(pIndent))
  {
  }

  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    if (!pIndex.data(TNavigationListModel::HeadingRole).toBool()) {
      QStyleOptionViewItem lOption(pOption);
      // Only the left edge moves, so the style draws icon, text and selection in the narrower
      // rectangle.
      lOption.rect.adjust(fIndent(), 0, 0, 0);
      QStyledItemDelegate::paint(pPainter, lOption, pIndex);
      return;
    }
    const QWidget* lWidget = pOption.widget;
    // The view paints further rows with the same painter, so the heading's font and pen must be
    // undone by the restore at the end.
    pPainter->save();
    const QFont lFont = NavigationHeadingFont(pOption.font);
    pPainter->setFont(lFont);
    pPainter->setPen(pOption.palette.color(QPalette::WindowText));
    const QString lText = pIndex.data(Qt::DisplayRole).toString();
    const QRect lRect = pOption.rect.adjusted(2, 0, 0, 0);
    pPainter->drawText(lRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lText);
    const int lGap = ScaleValue(lWidget, cNavigationHeadingGap);
    const int lTextRight = lRect.left() + QFontMetrics(lFont).horizontalAdvance(lText);
    const int lY = lRect.center().y();
    pPainter->setPen(ResolvedColor(clActiveBorder, pOption.palette));
    // With a row from x = 0 to 199, a text 80 pixels wide and a scaled gap of 6, the text starts
    // at 2 and ends at 82, and the line runs from 88 to 193. An empty caption gets no gap in
    // front, and a caption that leaves no room gets no line.
    const int lLineLeft = lText.isEmpty() ? lRect.left() : lTextRight + lGap;
    if (lLineLeft < pOption.rect.right() - lGap)
      pPainter->drawLine(lLineLeft, lY, pOption.rect.right() - lGap, lY);
    pPainter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    QSize lSize = QStyledItemDelegate::sizeHint(pOption, pIndex);
    // Measured with the enlarged heading font, as paint uses it; the base class measures with the
    // entry font.
    if (pIndex.data(TNavigationListModel::HeadingRole).toBool())
      lSize.setHeight(QFontMetrics(NavigationHeadingFont(pOption.font)).height() + 8);
    return lSize;
  }

private:
  std::function<int()> fIndent;
};

} // namespace

// ---- TNavigationItem, TNavigationItems -------------------------------------------------------

void TNavigationItem::SetCaption(const QString& pCaption)
{
  // "  Colours " becomes " Colours". The leading blank is part of the displayed text and of the
  // measured width; data() trims it off again for accessibility.
  fCaption = QLatin1Char(' ') + pCaption.trimmed();
}

QWidget* TNavigationItem::FocusControl(const TQivPageControl* pPageControl)
{
  // The page is searched only while none is cached. The QPointer turns null when the page is
  // destroyed, so the next call searches by name again. The loop has no break, which is why the
  // last match wins.
  if (!fFocusControl && pPageControl)
    for (int i = 0; i < pPageControl->count(); ++i)
      if (QWidget* lPage = pPageControl->widget(i); lPage->objectName() == fFocusControlName)
        fFocusControl = lPage;
  return fFocusControl;
}

void TNavigationItem::SetFocusControl(QWidget* pPage)
{
  // The name is copied at this moment; a later change of the page's object name is not followed.
  fFocusControl = pPage;
  fFocusControlName = pPage ? pPage->objectName() : QString();
}

void TNavigationItem::SetFocusControlName(const QString& pName)
{
  if (pName == fFocusControlName)
    return;
  fFocusControlName = pName;
  fFocusControl = nullptr;
}

TNavigationItem* TNavigationItems::GetVisibleItem(int pIndex)
{
  int lVisible = 0;
  // With the second of three items hidden, pIndex 1 gives the third item. The result points into
  // this list, so it holds only until the list is changed.
  for (TNavigationItem& lItem : *this)
    if (lItem.Visible && lVisible++ == pIndex)
      return &lItem;
  return nullptr;
}

bool TNavigationItems::ContainsFocusControl(const QString& pFocusControlName) const
{
  // Hidden items count as well, so Loaded adds no second entry for a page whose entry is hidden.
  for (const TNavigationItem& lItem : *this)
    if (lItem.FocusControlName() == pFocusControlName)
      return true;
  return false;
}

TNavigationItem* TNavigationItems::Find(const QWidget* pPage)
{
  if (!pPage)
    return nullptr;
  // Compares names, not pointers, so an item matches even before its page was resolved.
  for (TNavigationItem& lItem : *this)
    if (lItem.FocusControlName() == pPage->objectName())
      return &lItem;
  return nullptr;
}

// ---- TNavigationListModel --------------------------------------------------------------------

TNavigationListModel::TNavigationListModel(QObject* pParent)
    : QAbstractListModel(pParent)
{
}

void TNavigationListModel::SetRows(QList<TRow> pRows)
{
  beginResetModel();
  fRows = std::move(pRows);
  endResetModel();
}

int TNavigationListModel::RowOfItem(int pItem) const
{
  // pItem must not be negative, since heading rows carry -1. An item whose group has no heading
  // has no row and gives -1.
  for (int i = 0; i < fRows.size(); ++i)
    if (fRows.at(i).Item == pItem)
      return i;
  return -1;
}

int TNavigationListModel::rowCount(const QModelIndex& pParent) const
{
  // A flat list: a valid parent is a row, and rows have no children.
  return pParent.isValid() ? 0 : static_cast<int>(fRows.size());
}

QVariant TNavigationListModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid() || pIndex.row() >= fRows.size())
    return {};
  const TRow& lRow = fRows.at(pIndex.row());
  switch (pRole) {
  case Qt::DisplayRole: return lRow.Text;
  case Qt::AccessibleTextRole:
    // A heading without caption is drawn as a bare line, so it is given a name to read out.
    return lRow.Heading && lRow.Text.trimmed().isEmpty() ? ResStr("Pages") : lRow.Text.trimmed();
  case Qt::DecorationRole:
    if (!lRow.Heading && fImages && lRow.ImageIndex >= 0)
      return fImages->Icon(lRow.ImageIndex);
    return {};
  case HeadingRole: return lRow.Heading;
  default: return {};
  }
}

Qt::ItemFlags TNavigationListModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid() || pIndex.row() >= fRows.size())
    return Qt::NoItemFlags;
  // Headings stay enabled, so they are not greyed out, but cannot be selected.
  return fRows.at(pIndex.row()).Heading ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- TListViewNavigation ---------------------------------------------------------------------

TListViewNavigation::TListViewNavigation(QWidget* pParent)
    : QListView(pParent)
    , fModel(new TNavigationListModel(this))
{
  setAccessibleName(ResStr("Pages"));
  setModel(fModel);
  // The indent is one icon width, and 0 without images; FittedWidth counts the same indent.
  setItemDelegate(new TNavigationDelegate(this, [this] { return fImages ? iconSize().width() : 0; }));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Heading rows have another height than entry rows, so the view must ask for the size of each
  // row.
  setUniformItemSizes(false);
  // Must come after setModel, which creates the selection model connected here.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
}

void TListViewNavigation::SetMenuItems(const TNavigationItems& pItems)
{
  fMenuItems = pItems;
  Update();
}

void TListViewNavigation::SetMenuGroups(const TNavigationGroups& pGroups)
{
  fMenuGroups = pGroups;
  Update();
}

void TListViewNavigation::SetImages(TQivVirtualImageList* pImages)
{
  fImages = pImages;
  // Model and icon size are set before Update, because the fitted width depends on the icon size.
  fModel->SetImages(pImages);
  if (pImages)
    setIconSize(QSize(pImages->Size(), pImages->Size()));
  Update();
}

void TListViewNavigation::Loaded()
{
  fLoading = true;
  if (fPageControl)
    for (int i = 0; i < fPageControl->count(); ++i) {
      QWidget* lPage = fPageControl->widget(i);
      if (fMenuItems.ContainsFocusControl(lPage->objectName()))
        continue;
      TNavigationItem lItem;
      lItem.SetCaption(fPageControl->tabText(i));
      // The new item keeps GroupIndex 0, which is also the index of the default group appended
      // below, so its row appears under that heading.
      lItem.SetFocusControl(lPage);
      fMenuItems.append(lItem);
    }
  if (fMenuGroups.isEmpty())
    fMenuGroups.append(TNavigationGroup());
  // Must be reset before Update, which restores no selection while fLoading is set.
  fLoading = false;
  Update();
}

void TListViewNavigation::Update()
{
  // Read before the rows are replaced, since the model reset drops the selection. This is a
  // position among the visible items of the old rows; the loop below looks it up in the present
  // items. Position 1 with the second item hidden gives collection index 2. If fewer items are
  // visible now, the index stays -1 and nothing is selected.
  int lRemembered = SelectedItemIndex();
  if (lRemembered < 0)
    lRemembered = 0;
  // The collection index of the remembered visible entry.
  int lCollectionIndex = -1;
  for (int i = 0, lVisible = 0; i < fMenuItems.size(); ++i)
    if (fMenuItems.at(i).Visible && lVisible++ == lRemembered)
      lCollectionIndex = i;
  QList<TNavigationListModel::TRow> lRows;
  QList<int> lVisibleItems; // collection indexes of the visible entries
  for (int i = 0; i < fMenuItems.size(); ++i)
    if (fMenuItems.at(i).Visible)
      lVisibleItems.append(i);
  for (const TNavigationGroup& lGroup : fMenuGroups) {
    lRows.append({true, lGroup.Caption, -1, -1});
    // lVisible counts over all groups, not within one. With visible items A (group 1) and B (group
    // 0) and headings 0 and 1, the rows are heading 0, B with Item 1, heading 1, A with Item 0. An
    // item whose group has no heading gets no row.
    for (int lVisible = 0; lVisible < lVisibleItems.size(); ++lVisible) {
      const TNavigationItem& lItem = fMenuItems.at(lVisibleItems.at(lVisible));
      if (lItem.GroupIndex == lGroup.GroupIndex)
        lRows.append({false, lItem.Caption(), lVisible, lItem.ImageIndex});
    }
  }
  {
    // Keeps the loss of the selection during the reset from reaching SelectionChanged, which would
    // queue a reselection. The block ends before the new selection is made, so that one is
    // reported.
    const QSignalBlocker lBlocker(selectionModel());
    fModel->SetRows(std::move(lRows));
  }
  FitWidth();
  fSelectedItem = -1;
  if (lCollectionIndex >= 0 && !fLoading)
    SetSelectedItemIndex(lCollectionIndex);
}

int TListViewNavigation::SelectedItemIndex() const
{
  const QModelIndexList lSelected = selectionModel()->selectedRows();
  if (lSelected.isEmpty() || lSelected.first().row() >= fModel->Rows().size())
    return -1;
  return fModel->Rows().at(lSelected.first().row()).Item;
}

void TListViewNavigation::SetSelectedItemIndex(int pValue)
{
  if (fLoading)
    return;
  if (pValue < 0 || pValue >= fMenuItems.size())
    throw EInvalidArgumentValue(ResStr("Not a valid item index. Ensure the specified item exists and is visible."));
  int lListIndex = 0;
  // Converts the collection index into the position among visible items: pValue 2 with item 1
  // hidden gives 1.
  for (int i = 0; i < pValue; ++i)
    if (fMenuItems.at(i).Visible)
      ++lListIndex;
  const int lRow = fModel->RowOfItem(lListIndex);
  if (lRow < 0)
    return;
  const QModelIndex lIndex = fModel->index(lRow);
  selectionModel()->setCurrentIndex(lIndex, QItemSelectionModel::ClearAndSelect);
  scrollTo(lIndex, QAbstractItemView::EnsureVisible);
  // Called here too because selecting the row that is already selected emits no selectionChanged,
  // and the page may still be another one.
  ActivatePage(fMenuItems.GetVisibleItem(lListIndex));
}

void TListViewNavigation::SelectionChanged()
{
  const int lSelected = SelectedItemIndex();
  if (lSelected >= 0) {
    fSelectedItem = lSelected;
    TNavigationItem* lItem = fMenuItems.GetVisibleItem(lSelected);
    if (!lItem)
      return;
    // The handler runs before the page is switched. lItem points into fMenuItems and is used again
    // afterwards, so the handler must not add, remove or replace items.
    if (OnSelectMenuItem)
      OnSelectMenuItem(this, lItem, true);
    if (!fLoading)
      ActivatePage(lItem);
    return;
  }
  // The list keeps one entry selected: the active page's, on the next turn of the loop.
  ExecuteLater(this, [this] {
    // By this turn another entry may have been selected, and then nothing is left to do.
    if (SelectedItemIndex() >= 0 || fMenuItems.isEmpty())
      return;
    int lIndex = fPageControl && fPageControl->currentIndex() >= 0 ? fPageControl->currentIndex() : 0;
    // The entry named after the current page wins; its distance from the start of the list is its
    // collection index. Otherwise the page's own index serves, or 0 without a current page.
    if (TNavigationItem* lActive = fPageControl ? fMenuItems.Find(fPageControl->currentWidget()) : nullptr)
      lIndex = static_cast<int>(lActive - fMenuItems.data());
    // A page control can have more pages than there are items, and SetSelectedItemIndex throws for
    // an index beyond them.
    if (lIndex < fMenuItems.size())
      SetSelectedItemIndex(lIndex);
  });
}

void TListViewNavigation::ActivatePage(TNavigationItem* pItem)
{
  if (!pItem || !fPageControl)
    return;
  // An item may hold a page that is not in this page control; indexOf then gives -1 and the
  // current page stays.
  if (QWidget* lPage = pItem->FocusControl(fPageControl); lPage && fPageControl->indexOf(lPage) >= 0)
    fPageControl->SetActivePageIndex(fPageControl->indexOf(lPage));
}

int TListViewNavigation::FittedWidth() const
{
  const QFontMetrics lMetrics(font());
  const int lImageWidth = fImages ? iconSize().width() : 0;
  constexpr int cIndent = 1;
  int lWidest = 0;
  // Hidden items are measured too, headings are not. A caption of 120 pixels with a margin of 10
  // and icons of 16 needs 120 + 10 + 2 * 16 = 162, one icon width for the indent and one for the
  // icon. A scroll bar of 14 and a frame of 1 make it 178.
  for (const TNavigationItem& lItem : fMenuItems)
    lWidest = std::max(lWidest, lMetrics.horizontalAdvance(lItem.Caption()) + ScaleValue(this, cNavigationWidthMargin) +
                                    lImageWidth * (cIndent + 1));
  if (lWidest <= 0)
    return 0;
  return lWidest + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2 * frameWidth();
}

void TListViewNavigation::FitWidth()
{
  // Switching AutoWidth on changes nothing until the next Update comes here. Without items the
  // width is 0 and the present width is kept.
  if (!fAutoWidth)
    return;
  const int lWidth = FittedWidth();
  if (lWidth > 0)
    setFixedWidth(lWidth);
}
