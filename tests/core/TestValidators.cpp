#include "core/base/Qiv.Validators.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// An element is valid when it is a non-empty run of decimal digits. Keeps the elements it
// was asked about, so a test sees what reached the element test.
class TDigitsValidator : public TStringValueValidatorBase
{
public:
  using TStringValueValidatorBase::TStringValueValidatorBase;
  QStringList fElements;

protected:
  bool ValidateSingleElement(const QString& pElement) override
  {
    fElements.append(pElement);
    return !pElement.isEmpty() && std::all_of(pElement.begin(), pElement.end(), [](QChar c) { return c.isDigit(); });
  }
};

// Sanitising keeps the digits and the list separator ",".
class TSanitizingDigitsValidator : public TDigitsValidator, public virtual ISanitize
{
public:
  using TDigitsValidator::TDigitsValidator;
  void Sanitize() override { fValue.remove(QRegularExpression(QStringLiteral("[^0-9,]"))); }
};

const QString cWrong = QStringLiteral("Not a number");
const QString cMissing = QStringLiteral("A number is missing");

TValidatorOptions Options(bool pNotEmpty, bool pMultiple, const QString& pSeparator = QStringLiteral(","),
                          const QString& pNotEmptyMessage = cMissing)
{
  TValidatorOptions lOptions;
  lOptions.NotEmpty = pNotEmpty;
  lOptions.MultipleValues = pMultiple;
  lOptions.DefaultErrorMessage = cWrong;
  lOptions.NotEmptyErrorMessage = pNotEmptyMessage;
  lOptions.MultipleValuesSeparator = pSeparator;
  return lOptions;
}

TEST(ValueValidators, ListsSingleValuesAndTheirMessages)
{
  struct TCase
  {
    TValidatorOptions Options;
    QString Value;
    bool Valid;
    QString Message;
  };
  const TValidatorOptions lRequiredList = Options(true, true);
  const TValidatorOptions lOptionalList = Options(false, true);
  const TValidatorOptions lNoMissingMessage = Options(true, true, QStringLiteral(","), QString());
  const TCase lCases[] = {
      // A required list: a leading or trailing separator means a missing value.
      {lRequiredList, QStringLiteral("1,2,3"), true, {}},
      {lRequiredList, QStringLiteral(",1"), false, cMissing},
      {lRequiredList, QStringLiteral("1,"), false, cMissing},
      {lRequiredList, QStringLiteral("1,,2"), false, cMissing},  // the empty middle part
      {lRequiredList, QStringLiteral("1, ,2"), false, cMissing}, // blank is empty
      {lRequiredList, QStringLiteral("1,x,2"), false, cWrong},
      {lRequiredList, QStringLiteral(" 1 ,\t2\n, 3"), true, {}}, // blanks and controls trimmed
      {lRequiredList, QString(), false, cMissing},
      // Without its own message a missing value gets the default one.
      {lNoMissingMessage, QStringLiteral(",1"), false, cWrong},
      {lNoMissingMessage, QStringLiteral("1,,2"), false, cWrong},
      // An optional list: empty and blank elements are fine, wrong ones are not.
      {lOptionalList, QString(), true, {}},
      {lOptionalList, QStringLiteral(",1,"), true, {}},
      {lOptionalList, QStringLiteral(" , "), true, {}},
      {lOptionalList, QStringLiteral("1,,x"), false, cWrong},
      // A single value is not split.
      {Options(true, false), QStringLiteral("1,2"), false, cWrong},
      {Options(true, false), QStringLiteral(" 12 "), true, {}},
      {Options(true, false), QStringLiteral("  "), false, cMissing},
      {Options(false, false), QStringLiteral("  "), true, {}},
      // A separator of several characters, compared with letter case.
      {Options(true, true, QStringLiteral("; ")), QStringLiteral("1; 2"), true, {}},
      {Options(true, true, QStringLiteral("x")), QStringLiteral("1X2"), false, cWrong},
      {Options(true, true, QStringLiteral("x")), QStringLiteral("1x2"), true, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Value.toStdString());
    auto lValidator = Make<TDigitsValidator>(lCase.Options);
    lValidator->SetValue(lCase.Value);
    EXPECT_EQ(lValidator->IsValid(), lCase.Valid);
    EXPECT_EQ(lValidator->ErrorMessage(), lCase.Message);
  }
}

TEST(ValueValidators, ValidationStopsAtTheFirstWrongElementAndSeesTrimmedElements)
{
  auto lValidator = Make<TDigitsValidator>(Options(true, true));
  lValidator->SetValue(QStringLiteral(" 1 ,x, 2"));
  EXPECT_FALSE(lValidator->IsValid());
  EXPECT_EQ(lValidator->fElements, (QStringList{QStringLiteral("1"), QStringLiteral("x")}));
  // The value itself stays as typed.
  EXPECT_EQ(lValidator->GetValue(), QStringLiteral(" 1 ,x, 2"));
}

TEST(ValueValidators, ANewValueForgetsTheResultAndTheMessage)
{
  const Ref<IValueValidator<QString>> lValidator = Make<TDigitsValidator>(Options(true, false));
  // Asking for the message first validates as well.
  lValidator->SetValue(QStringLiteral("x"));
  EXPECT_EQ(lValidator->ErrorMessage(), cWrong);
  EXPECT_FALSE(lValidator->IsValid());
  lValidator->SetValue(QStringLiteral("42"));
  EXPECT_TRUE(lValidator->IsValid());
  EXPECT_EQ(lValidator->ErrorMessage(), QString());
  lValidator->SetValue(QString());
  EXPECT_EQ(lValidator->ErrorMessage(), cMissing);
}

TEST(ValueValidators, SanitisingCleansTheValueOnlyWhenAsked)
{
  struct TCase
  {
    bool Sanitize;
    bool Valid;
    QString ValueAfter;
  };
  const TCase lCases[] = {{true, true, QStringLiteral("12,34")}, {false, false, QStringLiteral("1a2,3 4")}};
  for (const TCase& lCase : lCases) {
    TValidatorOptions lOptions = Options(true, true);
    lOptions.SanitizeBeforeValidation = lCase.Sanitize;
    auto lValidator = Make<TSanitizingDigitsValidator>(lOptions);
    lValidator->SetValue(QStringLiteral("1a2,3 4"));
    EXPECT_EQ(lValidator->IsValid(), lCase.Valid) << lCase.Sanitize;
    EXPECT_EQ(lValidator->GetValue(), lCase.ValueAfter) << lCase.Sanitize;
  }
  // A validator that cannot sanitise ignores the option.
  TValidatorOptions lOptions = Options(true, false);
  lOptions.SanitizeBeforeValidation = true;
  auto lPlain = Make<TDigitsValidator>(lOptions);
  lPlain->SetValue(QStringLiteral("1a"));
  EXPECT_FALSE(lPlain->IsValid());
  EXPECT_EQ(lPlain->GetValue(), QStringLiteral("1a"));
}

} // namespace
