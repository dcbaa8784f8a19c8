/*
 * Draws check box pictures for the selection states once, at construction, and shows them at the
 * left of a view's items in place of Qt's own check indicator. The delegate reads an item's state
 * from the model through StateOf, and painting, sizing, editor placement and input handling all
 * depend on that answer. A click on the picture or a press of the space key goes through Toggle,
 * which writes Qt::CheckStateRole, while the picture follows TQivSelectionStateRole. The model
 * therefore has to keep the two roles in step for a toggle to become visible.
 */
#include "gui/shell/ShellControls.SelectionStateImageList.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <qdrawutil.h>

namespace {

// The pictures in the order of TQivSelectionState after ssUnused: (checked, disabled).
constexpr std::array<std::pair<bool, bool>, 4> cDrawnStates = {{
    {false, true},  // ssDisabled
    {true, false},  // ssChecked
    {false, false}, // ssUnChecked
    {true, true},   // ssGrayed
}};

// Room between the state picture and the item's own content.
constexpr int cStateImageGap = 2;

} // namespace

// ---- TQivSelectionStateImageList -----------------------------------------------------------

TQivSelectionStateImageList::TQivSelectionStateImageList(QWidget* pOwner, int pRightMargin, bool pStyled)
    : QObject(pOwner)
    , fDevicePixelRatio(pOwner ? pOwner->devicePixelRatioF() : qApp->devicePixelRatio())
    , fStyled(pStyled)
{
  const int lMargin = fStyled ? std::max(0, pRightMargin) : 0;
  if (fStyled) {
    const QStyle* lStyle = pOwner ? pOwner->style() : QApplication::style();
    // The larger indicator side is used for both directions, so the box area is square. For an
    // indicator of 16 by 14 and a margin of 4, the height is 16 and the width 20. Both must be set
    // before the first image is made, because the images take their size from them.
    fHeight = std::max(lStyle->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, pOwner),
                       lStyle->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, pOwner));
    fWidth = fHeight + lMargin;
  }
  // ssUnused: nothing to see, but the room of a box.
  QImage lEmpty(QSize(fWidth, fHeight) * fDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  lEmpty.setDevicePixelRatio(fDevicePixelRatio);
  // A QImage made from a size starts with undefined pixels, so it has to be cleared even when
  // nothing is drawn on it.
  lEmpty.fill(Qt::transparent);
  fImages[ssUnused] = lEmpty;
  // Slot 0 is already taken by the empty picture, hence the shift by one. The pictures keep the
  // palette, style and pixel ratio found at construction.
  for (size_t i = 0; i < cDrawnStates.size(); ++i)
    fImages[i + 1] = DrawCheckBitmap(pOwner, cDrawnStates[i].first, cDrawnStates[i].second, lMargin);
}

QImage TQivSelectionStateImageList::Image(int pIndex) const
{
  // An index out of range gives a null image.
  return pIndex >= 0 && pIndex < cImageCount ? fImages[size_t(pIndex)] : QImage();
}

QImage TQivSelectionStateImageList::DrawCheckBitmap(QWidget* pOwner, bool pChecked, bool pDisabled, int pMargin) const
{
  QImage lImage(QSize(fWidth, fHeight) * fDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so that drawing uses logical units: at a ratio of 2, a 20 by 16
  // picture has 40 by 32 pixels but is still drawn as 20 by 16.
  lImage.setDevicePixelRatio(fDevicePixelRatio);
  lImage.fill(Qt::transparent);
  QPainter lPainter(&lImage);
  const QPalette lPalette = pOwner ? pOwner->palette() : QApplication::palette();
  if (fStyled) {
    // The box sits at the left; the margin stays transparent.
    QStyleOptionButton lOption;
    lOption.rect = QRect(0, 0, fWidth - pMargin, fHeight);
    lOption.palette = lPalette;
    lOption.state =
        (pChecked ? QStyle::State_On : QStyle::State_Off) | (pDisabled ? QStyle::State_None : QStyle::State_Enabled);
    if (pDisabled)
      lOption.palette.setCurrentColorGroup(QPalette::Disabled);
    const QStyle* lStyle = pOwner ? pOwner->style() : QApplication::style();
    lStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &lOption, &lPainter, pOwner);
    return lImage;
  }
  // The classic frame box: sunken, white inside (the button face when disabled).
  const QRect lBox = QRect(0, 0, fWidth, fHeight).adjusted(2, 2, -1, -1);
  const QPalette::ColorGroup lGroup = pDisabled ? QPalette::Disabled : QPalette::Active;
  const QBrush lFill = pDisabled ? lPalette.brush(lGroup, QPalette::Button) : lPalette.brush(lGroup, QPalette::Base);
  qDrawWinPanel(&lPainter, lBox, lPalette, true, &lFill);
  if (pChecked) {
    lPainter.setRenderHint(QPainter::Antialiasing);
    lPainter.setPen(QPen(lPalette.color(lGroup, QPalette::Text), 1.6));
    // For a 16 by 16 picture the box starts at 2 and is 13 wide, which leaves an inner square from
    // 5 to 12. The tick then runs from (5, 8.5) through (7.8, 12) to (12, 5).
    const QRectF lInner = QRectF(lBox).adjusted(3, 3, -3, -3);
    const QPointF lMark[] = {{lInner.left(), lInner.center().y()},
                             {lInner.left() + lInner.width() * 0.4, lInner.bottom()},
                             {lInner.right(), lInner.top()}};
    lPainter.drawPolyline(lMark, 3);
  }
  return lImage;
}

// ---- TQivStateImageDelegate ----------------------------------------------------------------

TQivStateImageDelegate::TQivStateImageDelegate(QObject* pParent)
    : QStyledItemDelegate(pParent)
{
}

TQivSelectionState TQivStateImageDelegate::StateOf(const QModelIndex& pIndex) const
{
  // Any result other than ssUnused implies that fStateImages is set; the other methods use the
  // pointer on the strength of that.
  if (!fStateImages || !pIndex.isValid())
    return ssUnused;
  const QVariant lState = pIndex.data(TQivSelectionStateRole);
  if (!lState.isValid())
    return ssUnused;
  const int lOrdinal = lState.toInt();
  // A number outside the known states counts as no state, so the item is handled as a plain one.
  return lOrdinal > ssUnused && lOrdinal <= ssGrayed ? TQivSelectionState(lOrdinal) : ssUnused;
}

QRect TQivStateImageDelegate::StateImageRect(const QRect& pItemRect, const QModelIndex& pIndex) const
{
  if (StateOf(pIndex) == ssUnused)
    return QRect();
  const QSize lSize(fStateImages->Width(), fStateImages->Height());
  // Centred in the row: with top 10, row height 20 and picture height 16, it starts at 12.
  return QRect(QPoint(pItemRect.left() + 1, pItemRect.top() + (pItemRect.height() - lSize.height()) / 2), lSize);
}

bool TQivStateImageDelegate::Toggle(QAbstractItemModel* pModel, const QModelIndex& pIndex, TQivSelectionState pState)
{
  if (!pModel || pState == ssUnused || pState == ssDisabled)
    return false;
  const bool lChecked = pState == ssChecked || pState == ssGrayed;
  // A grayed item counts as checked, so toggling clears it. The result is the model's own answer,
  // false if it refuses the change.
  return pModel->setData(pIndex, lChecked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TQivStateImageDelegate::initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const
{
  QStyledItemDelegate::initStyleOption(pOption, pIndex);
  if (StateOf(pIndex) != ssUnused) {
    // The base call sets this flag from Qt::CheckStateRole, so it can be cleared only afterwards.
    // Left on, the style would draw a second box and reserve room for it.
    pOption->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    pOption->checkState = Qt::Unchecked;
  }
}

QStyleOptionViewItem TQivStateImageDelegate::ItemOption(const QStyleOptionViewItem& pOption,
                                                        const QModelIndex& pIndex) const
{
  QStyleOptionViewItem lOption = pOption;
  const QRect lImage = StateImageRect(pOption.rect, pIndex);
  // With the item at 0 and a picture 16 wide, the picture covers 1 to 16 and the content starts at
  // 19, matching the width sizeHint adds.
  if (!lImage.isEmpty() && pOption.decorationPosition != QStyleOptionViewItem::Top)
    lOption.rect.setLeft(lImage.right() + 1 + cStateImageGap);
  return lOption;
}

void TQivStateImageDelegate::PaintStateImage(QPainter* pPainter, const QRect& pItemRect,
                                             const QModelIndex& pIndex) const
{
  const TQivSelectionState lState = StateOf(pIndex);
  if (lState != ssUnused)
    pPainter->drawImage(StateImageRect(pItemRect, pIndex).topLeft(), fStateImages->Image(lState));
}

void TQivStateImageDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                                   const QModelIndex& pIndex) const
{
  // The picture comes second because, with the decoration on top, the content keeps the full
  // rectangle and could paint over it.
  QStyledItemDelegate::paint(pPainter, ItemOption(pOption, pIndex), pIndex);
  PaintStateImage(pPainter, pOption.rect, pIndex);
}

QSize TQivStateImageDelegate::sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
  QSize lSize = QStyledItemDelegate::sizeHint(pOption, pIndex);
  if (StateOf(pIndex) != ssUnused && pOption.decorationPosition != QStyleOptionViewItem::Top) {
    lSize.rwidth() += fStateImages->Width() + 1 + cStateImageGap;
    lSize.setHeight(std::max(lSize.height(), fStateImages->Height()));
  }
  return lSize;
}

void TQivStateImageDelegate::setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const
{
  // Views load the editor again when the item's data changes; text the user has already typed must
  // survive that.
  if (const auto* lEdit = qobject_cast<const QLineEdit*>(pEditor); lEdit && lEdit->isModified())
    return;
  QStyledItemDelegate::setEditorData(pEditor, pIndex);
}

bool TQivStateImageDelegate::editorEvent(QEvent* pEvent, QAbstractItemModel* pModel,
                                         const QStyleOptionViewItem& pOption, const QModelIndex& pIndex)
{
  const TQivSelectionState lState = StateOf(pIndex);
  if (lState == ssUnused)
    return QStyledItemDelegate::editorEvent(pEvent, pModel, pOption, pIndex);
  switch (pEvent->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick: {
    const auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    if (lMouse->button() != Qt::LeftButton ||
        !StateImageRect(pOption.rect, pIndex).contains(lMouse->position().toPoint()))
      return false;
    // Presses and double clicks on the box only select nothing and open nothing.
    if (pEvent->type() != QEvent::MouseButtonRelease)
      return true;
    // Acting on the release alone gives one toggle per click. A disabled item yields false here.
    return Toggle(pModel, pIndex, lState);
  }
  case QEvent::KeyPress: {
    const auto* lKey = static_cast<QKeyEvent*>(pEvent);
    // With Ctrl or Shift held, the key is left to the view, which uses such combinations for
    // selection.
    if ((lKey->key() != Qt::Key_Space && lKey->key() != Qt::Key_Select) ||
        (lKey->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
      return false;
    return Toggle(pModel, pIndex, lState);
  }
  default: return false;
  }
}

void TQivStateImageDelegate::updateEditorGeometry(QWidget* pEditor, const QStyleOptionViewItem& pOption,
                                                  const QModelIndex& pIndex) const
{
  // Uses the same shifted rectangle as the painted content, so an open editor leaves the picture
  // uncovered.
  QStyledItemDelegate::updateEditorGeometry(pEditor, ItemOption(pOption, pIndex), pIndex);
}
