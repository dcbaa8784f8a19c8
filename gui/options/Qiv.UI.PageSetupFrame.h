// The page-setup frame on Qt Widgets: "Page Setup" with the four print margins (measure
// edits in millimetres or inches, held in 0.1 mm) and the page orientation, over a
// TPageSetupValues of the options core (the Printer and PDF pages). Each control is named
// after the frame's control and labelled for assistive technology. Without an orientation
// to edit (no printer), the orientation buttons are disabled.
//
// Main thread only.
#pragma once

#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QWidget>

class QRadioButton;
class TQivMeasureEdit;

class TPageSetupFrame : public QWidget
{
  Q_OBJECT

public:
  // pValues: what the frame edits (borrowed; outlives the frame).
  TPageSetupFrame(TPageSetupValues* pValues, QWidget* pParent);

  // Shows the values (after each load).
  void ShowValues();

  TQivMeasureEdit* MarginLeftSpinEdit() const { return fLeft; }
  TQivMeasureEdit* MarginTopSpinEdit() const { return fTop; }
  TQivMeasureEdit* MarginRightSpinEdit() const { return fRight; }
  TQivMeasureEdit* MarginBottomSpinEdit() const { return fBottom; }
  QRadioButton* OrientationPortraitCheckbox() const { return fPortrait; }
  QRadioButton* OrientationLandscapeCheckbox() const { return fLandscape; }

private:
  TPageSetupValues* fValues;
  bool fShowing = false;
  TQivMeasureEdit* fLeft = nullptr;
  TQivMeasureEdit* fTop = nullptr;
  TQivMeasureEdit* fRight = nullptr;
  TQivMeasureEdit* fBottom = nullptr;
  QRadioButton* fPortrait = nullptr;
  QRadioButton* fLandscape = nullptr;
};
