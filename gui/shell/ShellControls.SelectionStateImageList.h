// The check boxes of the shell controls as pictures: one per TQivSelectionState, so a row or
// node shows its state by its ordinal (0 no box, 1 disabled, 2 checked, 3 unchecked,
// 4 grayed), and the delegate that paints them in front of an item and toggles them.
//
// TQivSelectionStateImageList draws its pictures once, when it is made, at the owner's device
// pixel ratio; a control whose ratio changes makes a new one. Styled pictures come from the
// owner's QStyle (its check-box indicator, with a transparent right margin); unstyled ones
// are 16 × 16 frame boxes and take no margin.
//
// TQivStateImageDelegate reads an item's state from TQivSelectionStateRole and changes it
// through Qt::CheckStateRole (Checked or Unchecked), so models keep one way to be checked.
// ssUnused and ssDisabled items cannot be toggled. Main thread only.
#pragma once

#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <array>

class QWidget;

// The role under which the shell models answer an item's TQivSelectionState (an int;
// ssUnused or nothing: no check box).
constexpr int TQivSelectionStateRole = Qt::UserRole + 64;

class TQivSelectionStateImageList : public QObject
{
  Q_OBJECT

public:
  static constexpr int cImageCount = 5;

  // pOwner: the control whose style and device pixel ratio the pictures follow; it owns the
  // list. pRightMargin: transparent room right of each box (styled only). pStyled: drawn by
  // the owner's style; false gives the plain 16 × 16 boxes.
  explicit TQivSelectionStateImageList(QWidget* pOwner, int pRightMargin = 0, bool pStyled = true);

  // Logical size of every picture (device pixels: times DevicePixelRatio).
  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  int Count() const { return cImageCount; }
  qreal DevicePixelRatio() const { return fDevicePixelRatio; }
  bool Styled() const { return fStyled; }
  // The picture of a state's ordinal; a null image outside 0 .. 4.
  QImage Image(int pIndex) const;

private:
  QImage DrawCheckBitmap(QWidget* pOwner, bool pChecked, bool pDisabled, int pMargin) const;

  std::array<QImage, cImageCount> fImages;
  int fWidth = 16;
  int fHeight = 16;
  qreal fDevicePixelRatio = 1;
  bool fStyled = true;
};

class TQivStateImageDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  explicit TQivStateImageDelegate(QObject* pParent = nullptr);

  // The pictures drawn; nil: items show no check box. Not owned.
  TQivSelectionStateImageList* StateImages() const { return fStateImages; }
  void SetStateImages(TQivSelectionStateImageList* pImages) { fStateImages = pImages; }
  // The item's state; ssUnused when it has none or no pictures are set.
  TQivSelectionState StateOf(const QModelIndex& pIndex) const;
  // Where the state picture of an item in pItemRect goes (empty: none).
  QRect StateImageRect(const QRect& pItemRect, const QModelIndex& pIndex) const;
  // Toggles an item that can be: its opposite checked state through Qt::CheckStateRole.
  static bool Toggle(QAbstractItemModel* pModel, const QModelIndex& pIndex, TQivSelectionState pState);

  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  bool editorEvent(QEvent* pEvent, QAbstractItemModel* pModel, const QStyleOptionViewItem& pOption,
                   const QModelIndex& pIndex) override;
  void updateEditorGeometry(QWidget* pEditor, const QStyleOptionViewItem& pOption,
                            const QModelIndex& pIndex) const override;
  // A change to the row while its caption is edited (its icon, check state or sub-folders
  // arriving) leaves what the user typed: Qt would put the row's text back in the editor.
  void setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const override;

protected:
  // Qt's own check box is left out where a state picture is drawn.
  void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override;
  // The item's option without Qt's own check box (the state picture takes its place) and
  // with its rectangle moved right of the picture.
  QStyleOptionViewItem ItemOption(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const;
  void PaintStateImage(QPainter* pPainter, const QRect& pItemRect, const QModelIndex& pIndex) const;

private:
  QPointer<TQivSelectionStateImageList> fStateImages;
};
