// Edits that check their text while the user types. TCustomValidationEdit owns one value
// validator (core/base/Qiv.Validators.h), chosen by a validation type or given by the
// caller, validates on every change and shows the outcome as a state icon inside the edit
// (left, right) or in an outside label, as its tool tip and as a balloon next to it.
// TValidationEdit is the same control for forms. TRegExEdit marks itself with a red frame
// while its text is no valid regular expression. Main thread.
#pragma once

#include "core/base/Qiv.Validators.h"

#include <QIcon>
#include <QLineEdit>
#include <QList>
#include <QPointer>

class QAction;
class QLabel;

enum TKnownStringValidationType {
  svRegEx,
  svIPV4,
  svIPV6,
  svServerName,
  svMail,
  svURL,
  svFTP,
  svHTTP,
  svHTTPS,
  svServerNameOrIPAddress,
  svCustom
};

enum TPossibleStateImage { siLeft = 1, siRight = 2, siExternal = 4 };
using TPossibleStateImages = int; // a set of TPossibleStateImage bits

class TCustomValidationEdit : public QLineEdit
{
  Q_OBJECT

public:
  explicit TCustomValidationEdit(QWidget* pParent = nullptr);

  // True without a validator.
  bool IsValid() const;
  // Empty without a validator or when valid.
  QString ErrorMessage() const;
  // Hands the text to the validator and shows the outcome; nothing without a validator.
  void Validate();
  // The caller's validator: the type becomes svCustom. Changing any property that rebuilds
  // the validator later drops it again.
  void SetCustomValidator(Ref<IValueValidator<QString>> pValidator);
  Ref<IValueValidator<QString>> Validator() const { return fValidator; }

  TKnownStringValidationType ValidatorType() const { return fValidationType; }
  void SetValidatorType(TKnownStringValidationType pType);
  bool AllowEmptyValue() const { return fAllowEmptyValue; }
  void SetAllowEmptyValue(bool pAllow);
  bool AllowMultipleValues() const { return fAllowMultipleValues; }
  void SetAllowMultipleValues(bool pAllow);
  QString MultipleValueSeparator() const { return fSeparator; }
  void SetMultipleValueSeparator(const QString& pSeparator);
  QString RegExPattern() const { return fRegExPattern; }
  void SetRegExPattern(const QString& pPattern);
  bool SanitizeBeforeValidation() const { return fSanitizeBeforeValidation; }
  void SetSanitizeBeforeValidation(bool pSanitize);
  QString StateTextError() const { return fStateTextError; }
  void SetStateTextError(const QString& pText);
  QString StateTextErrorNotEmpty() const { return fStateTextErrorNotEmpty; }
  void SetStateTextErrorNotEmpty(const QString& pText);
  QString StateTextOk() const { return fStateTextOk; }
  void SetStateTextOk(const QString& pText) { fStateTextOk = pText; }

  // The state icons: indexes into Images (-1: none) before the first validation, for an
  // error and for a valid value.
  void SetImages(const QList<QIcon>& pImages);
  void SetStateImageIndexes(int pHint, int pError, int pOk);
  // The index shown now (-1 before any images are given).
  int StateImageIndex() const { return fShownIndex; }
  TPossibleStateImages UsedStateImages() const { return fUsedStateImages; }
  void SetUsedStateImages(TPossibleStateImages pUsed);
  // An outside label that shows the state icon too (siExternal is used while one is set).
  void SetStateImageComponent(QLabel* pLabel);

  bool UseStateTextAsHint() const { return fUseStateTextAsHint; }
  void SetUseStateTextAsHint(bool pUse);
  bool ShowStateHints() const { return fShowErrorHint; }
  void SetShowStateHints(bool pShow) { fShowErrorHint = pShow; }
  int ShowStateHintsDuration() const { return fShowErrorHintDuration; }
  void SetShowStateHintsDuration(int pMilliseconds) { fShowErrorHintDuration = pMilliseconds; }

  // The inner state icons (for tests and the accessibility walk).
  QAction* LeftStateImage() const { return fLeftStateImage; }
  QAction* RightStateImage() const { return fRightStateImage; }

Q_SIGNALS:
  // After every validation.
  void Validated();

private:
  void RebuildValidator();
  void UpdateDisplay();
  void UpdateStateImages();

  Ref<IValueValidator<QString>> fValidator;
  TKnownStringValidationType fValidationType = svCustom;
  bool fAllowEmptyValue = false;
  bool fAllowMultipleValues = false;
  QString fSeparator = QStringLiteral(",");
  QString fRegExPattern;
  bool fSanitizeBeforeValidation = false;
  QString fStateTextError;
  QString fStateTextErrorNotEmpty;
  QString fStateTextOk;
  int fStateImageHintIndex = -1;
  int fStateImageErrorIndex = -1;
  int fStateImageOkIndex = -1;
  int fShownIndex = -1;
  QList<QIcon> fImages;
  TPossibleStateImages fUsedStateImages = siRight;
  QPointer<QLabel> fCustomStateImageComponent;
  QAction* fLeftStateImage;
  QAction* fRightStateImage;
  bool fUseStateTextAsHint = false;
  bool fShowErrorHint = true;
  int fShowErrorHintDuration = 2000;
  bool fBeforeFirstValidation = true;
};

class TValidationEdit : public TCustomValidationEdit
{
  Q_OBJECT

public:
  using TCustomValidationEdit::TCustomValidationEdit;
};

// Checks that its text compiles as a regular expression (when AutoValidateRegEx): an
// invalid one gets a red frame and the compiler's message as its tool tip; once valid or
// empty, the earlier tool tip comes back.
class TRegExEdit : public QLineEdit
{
  Q_OBJECT

public:
  explicit TRegExEdit(QWidget* pParent = nullptr);

  bool AutoValidateRegEx() const { return fAutoValidateRegEx; }
  void SetAutoValidateRegEx(bool pAuto);
  bool IsValid() const { return fIsValid; }
  void ValidateRegEx();

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void SetValid(bool pValid, const QString& pError = {});

  std::optional<QString> fHint; // the tool tip saved while the text is invalid
  bool fFrameVisible = false;
  bool fAutoValidateRegEx = false;
  bool fIsValid = true;
};
