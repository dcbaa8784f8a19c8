// What the shell lists draw beyond Qt's own item painting:
// - TQivThumbnailImageList: the thumbnail pictures of a list, all of one size (logical
//   pixels; the pictures are made at the list's pixel ratio). A slot is taken when a row's
//   thumbnail is asked for and filled when it arrives; an empty slot draws the row's icon.
// - TQivShellListDelegate: the item painting of TQivBaseShellListView in every style: the
//   check boxes' state pictures (TQivStateImageDelegate), the row's picture as the view
//   chooses it (thumbnail, custom icon of TGlobalCustomIconHandler, icon at the style's
//   size) and the custom caption; a painted row without thumbnail is reported to the view.
//   A descendant view may paint a cell itself, or over what the delegate painted
//   (TQivBaseShellListView::PaintCell, PaintCellOver).
//
// Main thread only.
#pragma once

#include "gui/shell/ShellControls.SelectionStateImageList.h"

#include <QImage>
#include <QSize>
#include <vector>

class TQivBaseShellListView;

class TQivThumbnailImageList
{
public:
  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  QSize Size() const { return QSize(fWidth, fHeight); }
  // A new size (at least 1 × 1) empties the list.
  void SetSize(int pWidth, int pHeight);
  qreal DevicePixelRatio() const { return fDevicePixelRatio; }
  void SetDevicePixelRatio(qreal pValue);
  // The size of the pictures in device pixels.
  QSize PixelSize() const;
  int Count() const { return int(fImages.size()); }
  // A new empty slot; its index.
  int Add();
  // Replaces a slot's picture; false for an index outside the list.
  bool Replace(int pIndex, const QImage& pImage);
  // A slot's picture; null when empty or outside the list.
  QImage Image(int pIndex) const;
  void Clear() { fImages.clear(); }

private:
  int fWidth = 96;
  int fHeight = 96;
  qreal fDevicePixelRatio = 1;
  std::vector<QImage> fImages;
};

class TQivShellListDelegate : public TQivStateImageDelegate
{
  Q_OBJECT

public:
  explicit TQivShellListDelegate(TQivBaseShellListView* pView);

  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  // pOption made up for the item as it is painted: its text, icon and state.
  QStyleOptionViewItem StyleOption(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const;

protected:
  void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override;

private:
  TQivBaseShellListView* fView;
};
