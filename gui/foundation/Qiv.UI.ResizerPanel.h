// TResizerGrip: a 19 by 19 size grip at the bottom-right corner of a popup or panel, 4
// pixels from its edges, through which the user resizes that window. Main thread.
#pragma once

#include <QPointer>
#include <QSizeGrip>

class TResizerGrip : public QSizeGrip
{
  Q_OBJECT

public:
  static constexpr int cGripSide = 19; // not scaled
  static constexpr int cEdgeDistance = 4;

  explicit TResizerGrip(QWidget* pParent = nullptr);

  QWidget* ResizeComponent() const { return fResizeComponent; }
  // Places the grip on pControl (when it has no parent yet) at its bottom-right corner and
  // keeps it there while pControl changes its size.
  void SetResizeComponent(QWidget* pControl);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void PlaceAtCorner();

  QPointer<QWidget> fResizeComponent;
};
