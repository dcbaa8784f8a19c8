/*
 * Turns a list's look settings and the state of a row's node into colours, fonts and painted
 * areas. Each entry point reaches the look through the index's or the view's model, and without a
 * look it draws or changes nothing. The cell option is adjusted in steps that build on each other:
 * background first, then text colour, then a readability correction that needs both. The branch
 * area and the stripes take their colours from the same row colour function as the cells, so a
 * row's tint continues across the full width. Nothing is kept between calls.
 */
#include "gui/foundation/Qiv.UI.ListRowLook.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Look.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace {

// The amounts by which odd rows are lighter than the scroll-bar shade.
constexpr int cRowTintLight = 38;
constexpr int cRowTintDark = 10;
// The share in percent of the selection colour in a group row's background.
constexpr int cGroupHighlightShare = 25;
// What each channel of a disabled row's text colour moves by.
constexpr uint8_t cDisabledRowFade = 178;

// Null for an invalid index's model and for any model that is not a TListTreeModel, a proxy over
// one included; the callers take null as "no rules apply".
Ref<IListPresenterLook> LookOfModel(const QAbstractItemModel* pModel)
{
  const auto* lModel = qobject_cast<const TListTreeModel*>(pModel);
  return lModel ? Supports<IListPresenterLook>(lModel->Cells()) : nullptr;
}

// Accepts a null look or node. A top-level row without children is no group row, so the answer can
// change as children come and go.
bool IsGroupRowOf(const IListPresenterLook* pLook, PVirtualNode pNode)
{
  return pLook && pLook->GetHighlightFirstLevelNodes() && pNode && !pNode->Parent && TListTree::HasChildren(pNode);
}

bool IsCompressedItem(PVirtualNode pNode)
{
  const Ref<IHierarchicalObject> lObject = pNode ? Supports<IHierarchicalObject>(pNode->Data) : nullptr;
  return lObject && (lObject->GetAttributes() & FILE_ATTRIBUTE_COMPRESSED) != 0;
}

} // namespace

// The index is the row's place among its siblings, so the first child of each parent starts
// untinted again. On a light list a Midlight channel of 200 becomes 238 in an odd row.
QColor ListRowColor(int pRowIndex, const QPalette& pPalette)
{
  const QColor lBase = pPalette.color(QPalette::Base);
  if (pRowIndex % 2 == 0)
    return lBase;
  const int lTint = TColorHelper::IsDark(FromQColor(lBase)) ? cRowTintDark : cRowTintLight;
  return ToQColor(TColorHelper::IncreaseRgbValues(FromQColor(pPalette.color(QPalette::Midlight)), lTint, lTint, lTint));
}

QColor ListGroupRowColor(const QPalette& pPalette)
{
  const QColor lBase = pPalette.color(QPalette::Base);
  const QColor lHighlight = pPalette.color(QPalette::Highlight);
  const auto lMix = [](int pBase, int pHighlight) {
    // Integer mix; the added 50 rounds to nearest. Base 255 with highlight 0 gives (19125 + 0 +
    // 50) / 100 = 191.
    return (pBase * (100 - cGroupHighlightShare) + pHighlight * cGroupHighlightShare + 50) / 100;
  };
  return QColor(lMix(lBase.red(), lHighlight.red()), lMix(lBase.green(), lHighlight.green()),
                lMix(lBase.blue(), lHighlight.blue()));
}

void ApplyListRowLook(QStyleOptionViewItem& pOption, const QModelIndex& pIndex)
{
  const Ref<IListPresenterLook> lLook = LookOfModel(pIndex.model());
  const PVirtualNode lNode = TListTreeModel::NodeOf(pIndex);
  if (!lLook || !lNode)
    return;
  const bool lGroupRow = IsGroupRowOf(lLook.get(), lNode);
  // Backgrounds: the row colour, a group row's own over it.
  if (lGroupRow)
    pOption.backgroundBrush = ListGroupRowColor(pOption.palette);
  else if (lLook->GetEnableRowColors())
    pOption.backgroundBrush = ListRowColor(pIndex.row(), pOption.palette);
  if (lGroupRow)
    pOption.font.setBold(true);
  // Must come after the background and the bold font, which selected group rows get too.
  if (pOption.state.testFlag(QStyle::State_Selected))
    return; // the selection's text colour stays
  QColor lText = pOption.palette.color(QPalette::Text);
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // A valid foreground from the model wins over the compression colour.
  if (lSettings->ColorForCompressed && IsCompressedItem(lNode) && !pIndex.data(Qt::ForegroundRole).isValid())
    lText = ToQColor(lSettings->ColorFullCompressed);
  // Fades whatever colour was chosen so far, so a disabled compressed row shows a faded
  // compression colour. Dark text moves towards light and light text towards dark.
  if (lNode->CheckState == csUncheckedDisabled) {
    const TColor lColor = FromQColor(lText);
    lText =
        ToQColor(TColorHelper::IsDark(lColor)
                     ? TColorHelper::IncreaseRgbValues(lColor, cDisabledRowFade, cDisabledRowFade, cDisabledRowFade)
                     : TColorHelper::DecreaseRgbValues(lColor, cDisabledRowFade, cDisabledRowFade, cDisabledRowFade));
  }
  // Whatever chose the colour, the text must stand out from what it is drawn on.
  const QColor lBackground = pOption.backgroundBrush.style() == Qt::SolidPattern
                                 ? pOption.backgroundBrush.color()
                                 : pOption.palette.color(QPalette::Base);
  // Needs the final background, so it stays last. A background brush that is not solid counts as
  // Base here.
  pOption.palette.setColor(QPalette::Text, ReadableTextColor(lBackground, lText, pOption.palette));
}

void PaintListBranchArea(QPainter& pPainter, const QRect& pRect, const QModelIndex& pIndex, const QPalette& pPalette)
{
  const Ref<IListPresenterLook> lLook = LookOfModel(pIndex.model());
  if (lLook && lLook->GetEnableRowColors())
    pPainter.fillRect(pRect, ListRowColor(pIndex.row(), pPalette));
}

void PaintListGroupRowLine(QPainter& pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex)
{
  const Ref<IListPresenterLook> lLook = LookOfModel(pIndex.model());
  if (!IsGroupRowOf(lLook.get(), TListTreeModel::NodeOf(pIndex)))
    return;
  pPainter.save();
  pPainter.setPen(pOption.palette.color(QPalette::Shadow));
  pPainter.drawLine(pOption.rect.topLeft(), pOption.rect.topRight());
  pPainter.restore();
}

void PaintListRowStripes(QPainter& pPainter, const QAbstractItemView& pView, const QHeaderView& pHeader,
                         const std::function<QModelIndex(const QModelIndex&)>& pRowBelow)
{
  const Ref<IListPresenterLook> lLook = LookOfModel(pView.model());
  if (!lLook || !lLook->GetEnableRowColors())
    return;
  const QRect lClient = pView.viewport()->rect();
  // Right of the last visible column.
  const int lRight = std::max(0, pHeader.length() - pHeader.offset());
  if (lRight <= 0)
    return;
  // Probes just inside the last column's right edge for the topmost row; an empty list gives an
  // invalid index, and the stripes below then start at the top with index 0.
  QModelIndex lRow = pView.indexAt(QPoint(lRight - 1, 0));
  int lTop = 0;
  int lRowIndex = 0;
  int lHeight = pView.fontMetrics().height() + 4;
  for (; lRow.isValid() && lTop < lClient.height(); lRow = pRowBelow(lRow)) {
    const QRect lRect = pView.visualRect(lRow);
    // At least 1, because the loop below advances by this height and would never end with 0.
    lHeight = std::max(1, lRect.height());
    if (lRight < lClient.width())
      pPainter.fillRect(QRect(lRight, lRect.top(), lClient.width() - lRight, lRect.height()),
                        ListRowColor(lRow.row(), pView.palette()));
    // QRect's bottom is the last pixel inside: a row at top 40 with height 20 ends at 59, so the
    // next starts at 60.
    lTop = lRect.bottom() + 1;
    lRowIndex = lRow.row() + 1;
  }
  // Below the last row: whole stripes of the default row height, the counting going on.
  for (; lTop < lClient.height(); lTop += lHeight, ++lRowIndex)
    pPainter.fillRect(QRect(0, lTop, lClient.width(), lHeight), ListRowColor(lRowIndex, pView.palette()));
}
