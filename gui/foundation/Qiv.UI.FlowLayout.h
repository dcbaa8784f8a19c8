// TQivFlowLayout: lays its widgets out in their order from left to right, each at its size
// hint (within its minimum and maximum), and starts a further row below when the next one
// would run past the right edge. A row is as high as its highest widget with its margins;
// rows follow without a gap. A widget that does not fit even alone gets a row of its own
// and runs past the right edge (the parent cuts it). The margins given with a widget are
// room outside it, kept free in the row (a widget's own contents margins stay inside it).
// Hidden widgets take no room.
//
// The layout does not grow its parent: a parent lower than its rows shows the first ones
// only, and the others are placed below its bottom edge. Main thread.
#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>

class TQivFlowLayout : public QLayout
{
  Q_OBJECT

public:
  explicit TQivFlowLayout(QWidget* pParent = nullptr);
  ~TQivFlowLayout() override;

  // Puts pWidget at pIndex (-1 or past the end: last) with room pMargins around it.
  void InsertWidget(int pIndex, QWidget* pWidget, const QMargins& pMargins = QMargins());
  // The room around pWidget; nothing for a widget the layout does not hold.
  void SetWidgetMargins(QWidget* pWidget, const QMargins& pMargins);
  QMargins WidgetMargins(QWidget* pWidget) const;

  void addItem(QLayoutItem* pItem) override;
  int count() const override;
  QLayoutItem* itemAt(int pIndex) const override;
  QLayoutItem* takeAt(int pIndex) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int pWidth) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& pRect) override;

private:
  struct TEntry
  {
    QLayoutItem* Item;
    QMargins Margins;
  };
  // Places the items in pRect (only when pApply) and answers the height the rows take.
  int Arrange(const QRect& pRect, bool pApply) const;

  QList<TEntry> fEntries;
};
