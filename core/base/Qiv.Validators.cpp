#include "core/base/Qiv.Validators.h"

#include "core/base/Qiv.StringUtils.h"

#include <QStringList>

namespace {

// Blanks and control characters: what is trimmed from the ends of an element.
const TSysCharSet& BlanksAndControls()
{
  static const TSysCharSet sChars = [] {
    TSysCharSet lChars;
    for (int lChar = 0; lChar <= ' '; ++lChar)
      lChars.set(lChar);
    return lChars;
  }();
  return sChars;
}

} // namespace

QString TStringValueValidatorBase::NotEmptyMessage() const
{
  return fOptions.NotEmptyErrorMessage.isEmpty() ? fOptions.DefaultErrorMessage : fOptions.NotEmptyErrorMessage;
}

bool TStringValueValidatorBase::Validate()
{
  fErrorMessage.clear();
  if (fOptions.SanitizeBeforeValidation)
    if (ISanitize* lSanitize = dynamic_cast<ISanitize*>(this))
      lSanitize->Sanitize();

  const QString& lSeparator = fOptions.MultipleValuesSeparator;
  // An empty separator separates nothing: the value is one element.
  const bool lList = fOptions.MultipleValues && !lSeparator.isEmpty();
  if (lList && fOptions.NotEmpty && (fValue.startsWith(lSeparator) || fValue.endsWith(lSeparator))) {
    fErrorMessage = NotEmptyMessage();
    return false;
  }
  const QStringList lParts = lList ? fValue.split(lSeparator, Qt::KeepEmptyParts) : QStringList{fValue};

  bool lResult = true;
  for (const QString& lPart : lParts) {
    const QString lElement = TrimChars(lPart, BlanksAndControls());
    lResult = (!fOptions.NotEmpty && lElement.isEmpty()) || ValidateSingleElement(lElement);
    if (!lResult) {
      fErrorMessage = fOptions.NotEmpty && lElement.isEmpty() && !fOptions.NotEmptyErrorMessage.isEmpty()
                          ? fOptions.NotEmptyErrorMessage
                          : fOptions.DefaultErrorMessage;
      break;
    }
  }
  return lResult;
}
