// Value validators: they check a text that the user typed (a host name, an address, a
// mail address, a regular expression, a pattern) and give a validity flag and an error
// message. A validator checks one value or a list of values separated by a separator, may
// clean the text first (when it implements ISanitize), and tells "empty" from "wrong" in
// its error message. The edits that validate what is typed hold one validator each.
//
// The concrete validators derive from TStringValueValidatorBase and supply the test of one
// element; the regular-expression validators live in classification/, the network ones
// in reports/text/.
//
// A validator belongs to its owner's thread; nothing here is locked.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Validate.h"

#include <QString>
#include <optional>

struct TValidatorOptions
{
  // An empty value (or an empty element of a list) is an error.
  bool NotEmpty = false;
  // The value is a list of elements.
  bool MultipleValues = false;
  // The message for a wrong value.
  QString DefaultErrorMessage;
  // The message for a missing value; DefaultErrorMessage serves when it is empty.
  QString NotEmptyErrorMessage;
  // The separator between the elements of a list.
  QString MultipleValuesSeparator;
  // Clean the value through ISanitize before checking it.
  bool SanitizeBeforeValidation = false;
};

// Holds the value and the result of its validation: a new value starts without a result,
// and the first IsValid or ErrorMessage computes it with Validate.
template <class T>
class TValueValidatorBase : public TInterfacedObject, public virtual IValueValidator<T>
{
public:
  // The value is empty and not yet validated.
  explicit TValueValidatorBase(const TValidatorOptions& pOptions)
      : fOptions(pOptions)
  {
  }

  bool IsValid() override
  {
    EnsureValidated();
    return *fIsValid;
  }
  // Empty when the value is valid.
  QString ErrorMessage() override
  {
    EnsureValidated();
    return fErrorMessage;
  }
  // The stored value; after a validation that sanitised it, the cleaned value.
  T GetValue() override { return fValue; }
  // Stores the value and forgets the previous result.
  void SetValue(const T& pValue) override
  {
    fValue = pValue;
    fIsValid.reset();
  }
  const TValidatorOptions& Options() const { return fOptions; }

protected:
  // Computes the result of the current value (and the error message).
  virtual bool Validate() = 0;

  T fValue{};
  const TValidatorOptions fOptions;
  std::optional<bool> fIsValid; // none until the current value has been validated
  QString fErrorMessage;

private:
  void EnsureValidated()
  {
    if (!fIsValid)
      fIsValid = Validate();
  }
};

// Validates a text as one element or as a list of elements; every concrete validator
// supplies the test of one element.
class TStringValueValidatorBase : public TValueValidatorBase<QString>
{
public:
  using TValueValidatorBase::TValueValidatorBase;

protected:
  // 1. Clears the message; sanitises first when asked and the validator can.
  // 2. A list (MultipleValues) with NotEmpty that starts or ends with the separator is
  //    invalid with the not-empty message. Otherwise it is split at every separator,
  //    keeping empty parts; a single value is one part.
  // 3. Each part, trimmed of blanks and control characters at both ends: an empty part is
  //    valid without NotEmpty; any other must pass ValidateSingleElement. At the first
  //    invalid part the message is the not-empty one (when NotEmpty, the part is empty and
  //    that message is set), else the default one, and validation stops.
  bool Validate() override;
  virtual bool ValidateSingleElement(const QString& pElement) = 0;

  // The message for a missing value: NotEmptyErrorMessage, or DefaultErrorMessage when
  // that is empty.
  QString NotEmptyMessage() const;
};
