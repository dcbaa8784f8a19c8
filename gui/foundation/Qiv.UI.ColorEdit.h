// TQivColorEdit: a compact colour picker button. It shows its selected colour as a swatch
// and drops down a grid of the standard colours, with "More Colors..." (the colour dialog)
// when ShowCustomColor is on. OnChange follows every new selection (also a set from code),
// OnDropDown and OnCloseUp the drop-down's opening and closing.
//
// The selected colour is data (a TColor, system colours included); the swatch's frame and
// the grid's look come from the palette. Main thread.
#pragma once

#include "core/base/Qiv.Graphics.h"

#include <QToolButton>
#include <functional>

class QMenu;

class TQivColorEdit : public QToolButton
{
public:
  explicit TQivColorEdit(QWidget* pParent = nullptr);

  TColor SelectedColor() const { return fSelectedColor; }
  // Fires OnChange when the colour differs.
  void SetSelectedColor(TColor pColor);
  bool ShowCustomColor() const { return fShowCustomColor; }
  void SetShowCustomColor(bool pShow);
  // The colours of the drop-down grid, in their order.
  static const QList<TColor>& StandardColors();
  // The drop-down (tests pick from it).
  QMenu* DropDown() const { return fMenu; }

  std::function<void()> OnChange;
  std::function<void()> OnDropDown;
  std::function<void()> OnCloseUp;

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void RebuildDropDown();
  void PickCustomColor();

  TColor fSelectedColor = 0;
  bool fShowCustomColor = false;
  QMenu* fMenu; // owned by the button
};
