// TQivGradientSelector: a compact control for the two colours of a horizontal colour
// gradient (the options use it for the directory tree's bars): a colour edit on the left
// (start colour), one on the right (end colour) and a live preview of the gradient between
// them. The colours are data; the preview's frame is drawn in the palette's window-frame
// colour. Disabled, the preview is hidden and both edits are disabled.
//
// Main thread.
#pragma once

#include "core/base/Qiv.Graphics.h"

#include <QWidget>

class TQivColorEdit;
class TQivPanel;

class TQivGradientSelector : public QWidget
{
public:
  explicit TQivGradientSelector(QWidget* pParent = nullptr);

  // The start colour (ColorButton1's selection) and the end colour (ColorButton2's); a
  // write updates the preview at once.
  TColor Color1() const;
  void SetColor1(TColor pColor);
  TColor Color2() const;
  void SetColor2(TColor pColor);
  // A colour drop-down of either edit is open.
  bool IsDropdownShowing() const { return fDropdownShowing; }

  TQivColorEdit* ColorButton1() const { return fColorButton1; }
  TQivColorEdit* ColorButton2() const { return fColorButton2; }
  TQivPanel* GradientPanel() const { return fGradientPanel; }

  // 24 pixels high by default.
  QSize sizeHint() const override;

protected:
  void changeEvent(QEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  // The preview's colours: Color1 to Color2, no middle colour.
  void UpdateGradientPreview();
  // Names, widths and places of the three parts (again after a change of scale).
  void LayoutGradientSelector();

  bool fDropdownShowing = false;
  TQivColorEdit* fColorButton1;
  TQivPanel* fGradientPanel;
  TQivColorEdit* fColorButton2;
};
