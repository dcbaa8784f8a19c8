// The regular-expression validators: an element is valid when an expression matches
// somewhere in it (TRegExValidator), or a text is valid when it compiles as an expression
// (TRegExSyntaxValidator, whose error message is the compiler's).
#pragma once

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Validators.h"

#include <memory>

class TRegExValidator : public TStringValueValidatorBase
{
public:
  // pRegEx may be shared with other validators (it is immutable).
  TRegExValidator(std::shared_ptr<const TCompiledRegEx> pRegEx, const TValidatorOptions& pOptions);
  // Compiles pRegExPattern (letter case counts); an empty match does not count when
  // pOptions.NotEmpty. A pattern that does not compile matches nothing.
  TRegExValidator(const QString& pRegExPattern, const TValidatorOptions& pOptions);

protected:
  bool ValidateSingleElement(const QString& pElement) override;

private:
  std::shared_ptr<const TCompiledRegEx> fRegEx;
};

class TRegExSyntaxValidator : public TStringValueValidatorBase
{
public:
  // The value is pRegEx; one value, empty allowed, no messages of its own.
  explicit TRegExSyntaxValidator(const QString& pRegEx);

protected:
  // The whole value, neither trimmed, split nor sanitised.
  bool Validate() override;
  // Compiles pElement ignoring letter case and matches it once against "test"; when that
  // fails the element is invalid and the error message is the compiler's text.
  bool ValidateSingleElement(const QString& pElement) override;
};
