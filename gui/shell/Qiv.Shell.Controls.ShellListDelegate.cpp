/*
 * Keeps the thumbnails of a list in numbered slots of one size, and paints list cells with the
 * view having the first and the last word. paint offers a cell to the view, falls back to the
 * inherited painting and then lets the view draw over it. initStyleOption lays the view's caption
 * and picture over what the model supplied and asks for thumbnails that are missing.
 */
#include "gui/shell/Qiv.Shell.Controls.ShellListDelegate.h"

#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"

#include <QPixmap>
#include <algorithm>
#include <cmath>

// ---- TQivThumbnailImageList ----------------------------------------------------------------

void TQivThumbnailImageList::SetSize(int pWidth, int pHeight)
{
  // Sizes below 1 are raised, so (0, -5) gives 1 × 1. Indexes from earlier Add calls are void
  // afterwards.
  fWidth = std::max(1, pWidth);
  fHeight = std::max(1, pHeight);
  fImages.clear();
}

void TQivThumbnailImageList::SetDevicePixelRatio(qreal pValue)
{
  // Zero, a negative or the present ratio changes nothing and keeps the pictures; a real change
  // voids all slots.
  if (pValue > 0 && pValue != fDevicePixelRatio) {
    fDevicePixelRatio = pValue;
    fImages.clear();
  }
}

QSize TQivThumbnailImageList::PixelSize() const
{
  // A 96 × 96 list at ratio 1.25 needs pictures of 120 × 120.
  return QSize(int(std::lround(fWidth * fDevicePixelRatio)), int(std::lround(fHeight * fDevicePixelRatio)));
}

int TQivThumbnailImageList::Add()
{
  fImages.emplace_back();
  return int(fImages.size()) - 1;
}

bool TQivThumbnailImageList::Replace(int pIndex, const QImage& pImage)
{
  // An index kept from before the list was emptied can end up here, so it is refused, not written.
  if (pIndex < 0 || pIndex >= Count())
    return false;
  fImages[size_t(pIndex)] = pImage;
  return true;
}

QImage TQivThumbnailImageList::Image(int pIndex) const
{
  return pIndex >= 0 && pIndex < Count() ? fImages[size_t(pIndex)] : QImage();
}

// ---- TQivShellListDelegate -----------------------------------------------------------------

TQivShellListDelegate::TQivShellListDelegate(TQivBaseShellListView* pView)
    : TQivStateImageDelegate(pView)
    , fView(pView)
{
}

void TQivShellListDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                                  const QModelIndex& pIndex) const
{
  // True means the view has painted the whole cell, so PaintCellOver is not called either.
  if (fView->PaintCell(pPainter, pOption, pIndex))
    return;
  TQivStateImageDelegate::paint(pPainter, pOption, pIndex);
  fView->PaintCellOver(pPainter, pOption, pIndex);
}

QStyleOptionViewItem TQivShellListDelegate::StyleOption(const QStyleOptionViewItem& pOption,
                                                        const QModelIndex& pIndex) const
{
  QStyleOptionViewItem lOption = pOption;
  // More than a query: for a row without a thumbnail this can also call ThumbnailWanted.
  initStyleOption(&lOption, pIndex);
  return lOption;
}

void TQivShellListDelegate::initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const
{
  TQivStateImageDelegate::initStyleOption(pOption, pIndex);
  // Pictures and captions belong to the first column; the row check keeps Item from being asked
  // for a row past the end.
  if (pIndex.column() != 0 || pIndex.row() >= fView->Model()->Count())
    return;
  const int lRow = pIndex.row();
  QString lCaption;
  const bool lCustom = fView->CustomIconOf(lRow, nullptr, &lCaption);
  if (!lCaption.isEmpty())
    pOption->text = lCaption;
  const bool lOwnStyle = fView->ViewStyle() == vsIcon;
  if (!lCustom && !lOwnStyle)
    return; // the model's small icon
  const QImage lImage = fView->ItemImage(lRow);
  // A null picture leaves the icon set by the base class.
  if (!lImage.isNull()) {
    pOption->icon = QIcon(QPixmap::fromImage(lImage));
    pOption->features |= QStyleOptionViewItem::HasDecoration;
  }
  if (lOwnStyle) {
    pOption->decorationSize = fView->IconViewIconSize();
    pOption->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
  }
  // A slot counts from the moment it is taken: with an index of 0 or more the row is not reported
  // again, even while its picture is still empty.
  if (fView->Thumbnails() && fView->Model()->Item(lRow).ThumbnailIndex < 0)
    fView->ThumbnailWanted(lRow);
}
