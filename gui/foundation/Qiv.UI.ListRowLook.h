// How the rows of a list presenter's view are drawn beyond what the view model's styles
// give (IListPresenterLook says which rules a list uses):
// - group rows (a top-level row with children, when the list highlights first-level
//   nodes) are bold, on the group background (ListGroupRowColor), with a line along
//   their top;
// - with row colours, odd rows are tinted (ListRowColor), and the stripes go on right of
//   the last column and below the last row (PaintListRowStripes);
// - a compressed item is drawn in the settings' compression colour where the view model
//   gives no colour of its own;
// - a row whose check state is csUncheckedDisabled is drawn faded;
// - the text colour, whichever rule chose it, is made readable on the cell's background
//   (ReadableTextColor: at least 4.5:1).
// A selected row keeps the selection's text colour. Backgrounds come from the palette; the
// compression colour is the settings'.
//
// Main thread only.
#pragma once

#include <QColor>
#include <functional>

class QModelIndex;
class QPainter;
class QPalette;
class QRect;
class QStyleOptionViewItem;
class QAbstractItemView;
class QHeaderView;

// The background of row pRowIndex with row colours on: the list's colour (Base) for even
// rows; for odd rows the palette's scroll-bar shade (Midlight) with each channel raised by
// 38, by 10 on a dark list.
QColor ListRowColor(int pRowIndex, const QPalette& pPalette);
// A group row's background: the list's colour (Base) with a quarter of the selection
// colour (Highlight) mixed in, so that it follows the palette.
QColor ListGroupRowColor(const QPalette& pPalette);
// The rules above applied to a cell's option, after the model's roles were taken into it.
void ApplyListRowLook(QStyleOptionViewItem& pOption, const QModelIndex& pIndex);
// The indentation left of a row's first cell in its row colour (with row colours on).
void PaintListBranchArea(QPainter& pPainter, const QRect& pRect, const QModelIndex& pIndex, const QPalette& pPalette);
// The line along the top of a group row's cell (not when the view draws grid lines).
void PaintListGroupRowLine(QPainter& pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex);
// With row colours on: the row colours right of the last column and below the last row of
// pView's viewport (over what the view left in the list's colour). pHeader is the view's
// column header, pRowBelow the row shown below a row (invalid after the last).
void PaintListRowStripes(QPainter& pPainter, const QAbstractItemView& pView, const QHeaderView& pHeader,
                         const std::function<QModelIndex(const QModelIndex&)>& pRowBelow);
