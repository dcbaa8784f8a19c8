/*
 * Builds four margin edits and two orientation buttons and keeps them in step with a borrowed
 * TPageSetupValues. A user's edit goes from the control's change signal straight into the matching
 * field, and ShowValues carries the fields back into the controls. The two directions share
 * fShowing: it is set while ShowValues fills the controls, so that their signals do not write
 * back. The constructor fills in no values, so ShowValues has to follow each load.
 */
#include "gui/options/Qiv.UI.PageSetupFrame.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.SpinEdit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TPageSetupFrame::TPageSetupFrame(TPageSetupValues* pValues, QWidget* pParent)
    : QWidget(pParent)
    , fValues(pValues)
{
  setObjectName(QStringLiteral("PageSetupFrame"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lGroup = new QGroupBox(ResStr("Page Setup"), this);
  lGroup->setObjectName(QStringLiteral("PageSetupGroupBox"));
  auto* lForm = new QFormLayout(lGroup);
  lLayout->addWidget(lGroup);

  // Each row ties a control name and caption to a frame member and a margin field, so one loop
  // builds and binds all four. The Top row, for instance, sets fTop and writes MarginTop.
  const struct
  {
    const char* Name;
    const char* Caption;
    TQivMeasureEdit** Edit;
    double TPageSetupValues::*Margin;
  } cMargins[] = {{"MarginLeftSpinEdit", "Margin &Left:", &fLeft, &TPageSetupValues::MarginLeft},
                  {"MarginTopSpinEdit", "Margin &Top:", &fTop, &TPageSetupValues::MarginTop},
                  {"MarginRightSpinEdit", "Margin &Right:", &fRight, &TPageSetupValues::MarginRight},
                  {"MarginBottomSpinEdit", "Margin &Bottom:", &fBottom, &TPageSetupValues::MarginBottom}};
  for (const auto& lMargin : cMargins) {
    auto* lEdit = new TQivMeasureEdit(lGroup);
    lEdit->setObjectName(QString::fromLatin1(lMargin.Name));
    lEdit->setMaximum(1000);
    // remove changes lSpoken in place: "Margin &Left:" is spoken as "Margin Left:", while the
    // label below still needs the ampersand for its shortcut.
    QString lSpoken = ResStr(lMargin.Caption);
    lEdit->setAccessibleName(lSpoken.remove(u'&'));
    auto* lLabel = new QLabel(ResStr(lMargin.Caption), lGroup);
    lLabel->setBuddy(lEdit);
    lForm->addRow(lLabel, lEdit);
    *lMargin.Edit = lEdit;
    // Copied so that the lambda holds the member pointer itself; cMargins is gone once the
    // constructor returns.
    const auto lField = lMargin.Margin;
    connect(lEdit, &TQivMeasureEdit::ValueChanged, this, [this, lEdit, lField](double) {
      if (!fShowing)
        fValues->*lField = lEdit->InternalValue();
    });
  }

  auto* lButtons = new QWidget(lGroup);
  auto* lRow = new QHBoxLayout(lButtons);
  lRow->setContentsMargins(0, 0, 0, 0);
  fPortrait = new QRadioButton(ResStr("&Portrait"), lButtons);
  fPortrait->setObjectName(QStringLiteral("OrientationPortraitCheckbox"));
  fPortrait->setAccessibleName(ResStr("Portrait"));
  fLandscape = new QRadioButton(ResStr("L&andscape"), lButtons);
  fLandscape->setObjectName(QStringLiteral("OrientationLandscapeCheckbox"));
  fLandscape->setAccessibleName(ResStr("Landscape"));
  // The group makes the buttons exclusive, so listening to fLandscape is enough: choosing Portrait
  // unchecks it and stores false.
  auto* lOrientation = new QButtonGroup(lButtons);
  lOrientation->addButton(fPortrait);
  lOrientation->addButton(fLandscape);
  lRow->addWidget(fPortrait);
  lRow->addWidget(fLandscape);
  lRow->addStretch(1);
  auto* lOrientationLabel = new QLabel(ResStr("Page orientation:"), lGroup);
  lOrientationLabel->setBuddy(fPortrait);
  lForm->addRow(lOrientationLabel, lButtons);
  connect(fLandscape, &QRadioButton::toggled, this, [this](bool pChecked) {
    if (!fShowing)
      fValues->Landscape = pChecked;
  });
}

void TPageSetupFrame::ShowValues()
{
  fShowing = true;
  fLeft->SetInternalValue(fValues->MarginLeft);
  fTop->SetInternalValue(fValues->MarginTop);
  fRight->SetInternalValue(fValues->MarginRight);
  fBottom->SetInternalValue(fValues->MarginBottom);
  (fValues->Landscape ? fLandscape : fPortrait)->setChecked(true);
  fPortrait->setEnabled(fValues->OrientationAvailable);
  fLandscape->setEnabled(fValues->OrientationAvailable);
  const QString lHint = fValues->OrientationAvailable
                            ? QString()
                            : ResStr("The page orientation is taken from a printer; none is there.");
  fPortrait->setToolTip(lHint);
  fLandscape->setToolTip(lHint);
  fShowing = false;
}
