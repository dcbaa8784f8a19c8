/*
 * Validates the text of line edits as it changes and shows the result in the edit. In
 * TCustomValidationEdit the setters store an option and call RebuildValidator, which makes a new
 * validator from all stored options; a text change runs Validate, which feeds the validator,
 * updates the display and emits Validated. Until the first validation fBeforeFirstValidation keeps
 * the hint icon up and stops a rebuild from validating. TRegExEdit works apart from this: it
 * checks its text as a pattern and SetValid switches its frame and tool tip.
 */
#include "gui/foundation/Qiv.UI.Validators.h"

#include "classification/Qiv.Validators.RegEx.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "reports/text/Qiv.Validators.Net.h"

#include <QAction>
#include <QLabel>
#include <QPainter>

TCustomValidationEdit::TCustomValidationEdit(QWidget* pParent)
    : QLineEdit(pParent)
    , fLeftStateImage(new QAction(this))
    , fRightStateImage(new QAction(this))
{
  fLeftStateImage->setObjectName(QStringLiteral("LeftStateImage"));
  fRightStateImage->setObjectName(QStringLiteral("RightStateImage"));
  addAction(fLeftStateImage, QLineEdit::LeadingPosition);
  addAction(fRightStateImage, QLineEdit::TrailingPosition);
  // Both actions live as long as the edit and are only shown or hidden, so UpdateStateImages never
  // has to create one.
  fLeftStateImage->setVisible(false);
  fRightStateImage->setVisible(false);
  // Validation runs before anyone else hears of the change.
  connect(this, &QLineEdit::textChanged, this, &TCustomValidationEdit::Validate);
}

bool TCustomValidationEdit::IsValid() const
{
  return !fValidator || fValidator->IsValid();
}

QString TCustomValidationEdit::ErrorMessage() const
{
  return fValidator ? fValidator->ErrorMessage() : QString();
}

void TCustomValidationEdit::Validate()
{
  if (!fValidator)
    return;
  // Cleared before UpdateDisplay, which would otherwise still choose the hint icon and leave the
  // tool tip alone.
  fBeforeFirstValidation = false;
  fValidator->SetValue(text());
  UpdateDisplay();
  Q_EMIT Validated();
}

void TCustomValidationEdit::SetCustomValidator(Ref<IValueValidator<QString>> pValidator)
{
  // The type goes first: changing it rebuilds, and a rebuild for svCustom sets fValidator to null.
  // In the reverse order the caller's validator would be lost.
  SetValidatorType(svCustom);
  fValidator = std::move(pValidator);
}

// Options reach a validator only when it is made, so every change of one needs a new validator. It
// does not know the text yet, hence the Validate at the end, which is left out while the user has
// not typed anything so that a fresh form shows no errors.
void TCustomValidationEdit::RebuildValidator()
{
  TValidatorOptions lOptions;
  lOptions.NotEmpty = !fAllowEmptyValue;
  lOptions.MultipleValues = fAllowMultipleValues;
  lOptions.DefaultErrorMessage = fStateTextError;
  lOptions.NotEmptyErrorMessage = fStateTextErrorNotEmpty;
  lOptions.MultipleValuesSeparator = fSeparator;
  lOptions.SanitizeBeforeValidation = fSanitizeBeforeValidation;
  switch (fValidationType) {
  case svRegEx:
    // An empty pattern means no validator, and the edit then counts as valid.
    fValidator = fRegExPattern.isEmpty()
                     ? nullptr
                     : Ref<IValueValidator<QString>>(Make<TRegExValidator>(fRegExPattern, lOptions));
    break;
  case svIPV4: fValidator = Make<TIPV4Validator>(lOptions); break;
  case svIPV6: fValidator = Make<TIPV6Validator>(lOptions); break;
  case svServerName: fValidator = Make<TServerNameValidator>(lOptions); break;
  case svMail: fValidator = Make<TMailValidator>(lOptions); break;
  case svURL: fValidator = Make<TUrlValidator>(lOptions); break;
  case svFTP: fValidator = Make<TftpAddressValidator>(lOptions); break;
  case svHTTP: fValidator = Make<ThttpAddressValidator>(lOptions); break;
  case svHTTPS: fValidator = Make<ThttpsAddressValidator>(lOptions); break;
  case svServerNameOrIPAddress: fValidator = Make<TServerNameOrIpAddressValidator>(lOptions); break;
  case svCustom: fValidator = nullptr; break;
  }
  if (!fBeforeFirstValidation)
    Validate();
}

void TCustomValidationEdit::SetValidatorType(TKnownStringValidationType pType)
{
  // The initial type is svCustom, so choosing any other type builds the first validator.
  if (pType == fValidationType)
    return;
  fValidationType = pType;
  RebuildValidator();
}

void TCustomValidationEdit::SetAllowEmptyValue(bool pAllow)
{
  if (pAllow == fAllowEmptyValue)
    return;
  fAllowEmptyValue = pAllow;
  RebuildValidator();
}

void TCustomValidationEdit::SetAllowMultipleValues(bool pAllow)
{
  if (pAllow == fAllowMultipleValues)
    return;
  fAllowMultipleValues = pAllow;
  RebuildValidator();
}

void TCustomValidationEdit::SetMultipleValueSeparator(const QString& pSeparator)
{
  if (pSeparator == fSeparator)
    return;
  fSeparator = pSeparator;
  RebuildValidator();
}

void TCustomValidationEdit::SetRegExPattern(const QString& pPattern)
{
  if (pPattern == fRegExPattern)
    return;
  fRegExPattern = pPattern;
  // The pattern matters to svRegEx alone. Rebuilding for svCustom would drop the caller's
  // validator for nothing.
  if (fValidationType == svRegEx)
    RebuildValidator();
}

void TCustomValidationEdit::SetSanitizeBeforeValidation(bool pSanitize)
{
  if (pSanitize == fSanitizeBeforeValidation)
    return;
  fSanitizeBeforeValidation = pSanitize;
  RebuildValidator();
}

void TCustomValidationEdit::SetStateTextError(const QString& pText)
{
  if (pText == fStateTextError)
    return;
  // The error texts are handed to the validator as options and so need a rebuild, unlike
  // fStateTextOk, which UpdateDisplay reads directly.
  fStateTextError = pText;
  RebuildValidator();
}

void TCustomValidationEdit::SetStateTextErrorNotEmpty(const QString& pText)
{
  if (pText == fStateTextErrorNotEmpty)
    return;
  fStateTextErrorNotEmpty = pText;
  RebuildValidator();
}

// Images and indexes may be set in either order; an index without a matching image simply shows no
// icon.
void TCustomValidationEdit::SetImages(const QList<QIcon>& pImages)
{
  fImages = pImages;
  UpdateStateImages();
}

void TCustomValidationEdit::SetStateImageIndexes(int pHint, int pError, int pOk)
{
  fStateImageHintIndex = pHint;
  fStateImageErrorIndex = pError;
  fStateImageOkIndex = pOk;
  UpdateStateImages();
}

void TCustomValidationEdit::SetUsedStateImages(TPossibleStateImages pUsed)
{
  fUsedStateImages = pUsed;
  UpdateStateImages();
}

void TCustomValidationEdit::SetStateImageComponent(QLabel* pLabel)
{
  fCustomStateImageComponent = pLabel;
  // The bit follows the label here, while UpdateStateImages goes by the label pointer itself.
  if (pLabel)
    fUsedStateImages |= siExternal;
  else
    fUsedStateImages &= ~siExternal;
  UpdateStateImages();
}

void TCustomValidationEdit::SetUseStateTextAsHint(bool pUse)
{
  fUseStateTextAsHint = pUse;
  if (!fBeforeFirstValidation)
    UpdateDisplay();
}

void TCustomValidationEdit::UpdateStateImages()
{
  if (fImages.isEmpty()) {
    fShownIndex = -1;
    fLeftStateImage->setVisible(false);
    fRightStateImage->setVisible(false);
    return;
  }
  // With indexes -1, 0, 1 for hint, error and ok, an untouched edit shows no icon, a wrong value
  // image 0 and a right one image 1. The index is kept even if it lies outside the list; lInList
  // then hides the icons.
  fShownIndex = fBeforeFirstValidation ? fStateImageHintIndex : IsValid() ? fStateImageOkIndex : fStateImageErrorIndex;
  const bool lInList = fShownIndex >= 0 && fShownIndex < fImages.size();
  const QIcon lIcon = lInList ? fImages[fShownIndex] : QIcon();
  fLeftStateImage->setIcon(lIcon);
  fRightStateImage->setIcon(lIcon);
  fLeftStateImage->setVisible(lInList && (fUsedStateImages & siLeft));
  fRightStateImage->setVisible(lInList && (fUsedStateImages & siRight));
  if (fCustomStateImageComponent) {
    // A label without a height yet gets a 16 pixel icon.
    const int lSide = fCustomStateImageComponent->height() > 0 ? fCustomStateImageComponent->height() : 16;
    fCustomStateImageComponent->setPixmap(lInList ? lIcon.pixmap(lSide, lSide) : QPixmap());
  }
}

void TCustomValidationEdit::UpdateDisplay()
{
  UpdateStateImages();
  const bool lValid = IsValid();
  const QString lStateText = lValid ? fStateTextOk : ErrorMessage();
  if (fUseStateTextAsHint && !fBeforeFirstValidation && toolTip() != lStateText)
    setToolTip(lStateText);
  // An edit that is not visible gets no balloon, for instance when its text is set before the form
  // is shown.
  if (fShowErrorHint && fValidator && isVisible()) {
    // A balloon of this edit with outdated text is taken down first. The next test asks for the
    // owner again, so the new text can follow, while a balloon with the same text is left alone
    // and does not restart on every key.
    if (BalloonTipControl() == this && BalloonTipText() != lStateText)
      HideBalloonTip(this);
    if (BalloonTipControl() != this && !lStateText.isEmpty())
      ShowBalloonTip(this, QString(), lStateText, lValid ? 1 : 3, width(), fShowErrorHintDuration);
  }
  if (fSanitizeBeforeValidation && fValidator && fValidator->GetValue() != text()) {
    const QString lClean = fValidator->GetValue();
    const int lRemoved = int(text().size() - lClean.size());
    // Read before setText, which moves the caret to the end. If cleaning cuts 10 characters to 8
    // with the caret at 5, it goes to 5 - 2 = 3, and never below 0.
    const int lCaret = qMax(0, cursorPosition() - lRemoved);
    const QSignalBlocker lBlocker(this); // the cleaned text is validated already
    setText(lClean);
    setCursorPosition(lCaret);
  }
}

TRegExEdit::TRegExEdit(QWidget* pParent)
    : QLineEdit(pParent)
{
  connect(this, &QLineEdit::textChanged, this, [this] {
    // The flag is read on each change, so SetAutoValidateRegEx needs no connecting or
    // disconnecting.
    if (fAutoValidateRegEx)
      ValidateRegEx();
  });
}

void TRegExEdit::SetAutoValidateRegEx(bool pAuto)
{
  fAutoValidateRegEx = pAuto;
  if (pAuto)
    ValidateRegEx();
  else
    SetValid(true);
}

void TRegExEdit::ValidateRegEx()
{
  if (text().isEmpty()) {
    SetValid(true);
    return;
  }
  Ref<TRegExSyntaxValidator> lValidator = Make<TRegExSyntaxValidator>(text());
  if (lValidator->IsValid())
    SetValid(true);
  else
    SetValid(false, lValidator->ErrorMessage());
}

// Can be called repeatedly with the same state. Each invalid call replaces the message, but the
// frame is saved and restored only when the state changes.
void TRegExEdit::SetValid(bool pValid, const QString& pError)
{
  if (!pValid) {
    // Saved once per invalid spell; a second save would take the previous error message for the
    // original tool tip. The optional tells a saved empty tool tip from none saved.
    if (!fHint)
      fHint = toolTip();
    setToolTip(pError);
  }
  if (pValid == fIsValid)
    return;
  fIsValid = pValid;
  if (pValid) {
    setFrame(fFrameVisible);
    if (fHint)
      setToolTip(*fHint);
    fHint.reset();
  } else {
    // Must be read before the frame is forced on, so that a frameless edit becomes frameless
    // again.
    fFrameVisible = hasFrame();
    setFrame(true);
  }
  // The red frame is drawn in paintEvent, so it appears or goes only with a repaint.
  update();
}

void TRegExEdit::paintEvent(QPaintEvent* pEvent)
{
  // The base class paints first; otherwise it would cover the red frame.
  QLineEdit::paintEvent(pEvent);
  if (fIsValid)
    return;
  // A flat frame in the error colour (clRed), which reads on light and dark alike.
  QPainter lPainter(this);
  lPainter.setPen(QPen(QColor(255, 0, 0), 1));
  lPainter.setBrush(Qt::NoBrush);
  // With a one pixel pen drawRect reaches one pixel past the given width and height. For an edit
  // of 100 by 24 it gets 99 by 23, which keeps the right and bottom lines inside.
  lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
}
