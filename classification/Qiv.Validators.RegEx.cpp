#include "classification/Qiv.Validators.RegEx.h"

namespace {

TValidatorOptions SyntaxValidatorOptions()
{
  TValidatorOptions lOptions;
  lOptions.MultipleValuesSeparator = QStringLiteral(",");
  return lOptions;
}

} // namespace

// ---- TRegExValidator ------------------------------------------------------------------------

TRegExValidator::TRegExValidator(std::shared_ptr<const TCompiledRegEx> pRegEx, const TValidatorOptions& pOptions)
    : TStringValueValidatorBase(pOptions)
    , fRegEx(std::move(pRegEx))
{
}

TRegExValidator::TRegExValidator(const QString& pRegExPattern, const TValidatorOptions& pOptions)
    : TRegExValidator(std::make_shared<const TCompiledRegEx>(pRegExPattern,
                                                             TCompiledRegEx::TOptions{false, false, pOptions.NotEmpty}),
                      pOptions)
{
}

bool TRegExValidator::ValidateSingleElement(const QString& pElement)
{
  return fRegEx && fRegEx->Matches(pElement);
}

// ---- TRegExSyntaxValidator ------------------------------------------------------------------

TRegExSyntaxValidator::TRegExSyntaxValidator(const QString& pRegEx)
    : TStringValueValidatorBase(SyntaxValidatorOptions())
{
  fValue = pRegEx;
}

bool TRegExSyntaxValidator::Validate()
{
  return ValidateSingleElement(fValue);
}

bool TRegExSyntaxValidator::ValidateSingleElement(const QString& pElement)
{
  fErrorMessage.clear();
  // The compiled form probes one match against "test": an expression that fails there is
  // as unusable as one that does not compile.
  const TCompiledRegEx lRegEx(pElement, TCompiledRegEx::TOptions{true, false, false});
  if (lRegEx.IsValid())
    return true;
  fErrorMessage = lRegEx.ErrorMessage();
  return false;
}
