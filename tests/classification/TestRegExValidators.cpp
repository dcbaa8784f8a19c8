/*
 * Runs regular-expression validators on fixed texts and checks both the verdict and the error
 * message. The element validator gets its options from one shared helper and reports the message
 * set there, while the syntax validator takes the text itself as the expression and reports why it
 * does not compile. In each check IsValid is called before ErrorMessage, and a valid value must
 * leave the message empty.
 */
#include "classification/Qiv.Validators.RegEx.h"

#include <gtest/gtest.h>

namespace {

// Leaves the list settings at their defaults, under which a value such as "123;456" is tested as
// one element.
TValidatorOptions SingleValue(bool pNotEmpty)
{
  TValidatorOptions lOptions;
  lOptions.NotEmpty = pNotEmpty;
  lOptions.DefaultErrorMessage = QStringLiteral("No match");
  return lOptions;
}

TEST(RegExValidator, AnElementIsValidWhenTheExpressionMatchesSomewhereInIt)
{
  struct TCase
  {
    QString Pattern;
    bool NotEmpty;
    QString Value;
    bool Valid;
  };
  // With "x*" the first match in "axc" is the empty one before "a". When values must not be empty,
  // the search has to go on to the "x" at index 1, so "axc" passes and "abc" does not.
  const TCase lCases[] = {
      {QStringLiteral("[0-9]"), true, QStringLiteral("ab1c"), true}, // anywhere in the element
      {QStringLiteral("^[a-z]+$"), true, QStringLiteral("abc"), true},
      {QStringLiteral("^[a-z]+$"), true, QStringLiteral("ABC"), false},  // letter case counts
      {QStringLiteral("^[a-z]+$"), true, QStringLiteral(" abc "), true}, // the element is trimmed
      {QStringLiteral("x*"), false, QStringLiteral("abc"), true},        // an empty match counts
      {QStringLiteral("x*"), true, QStringLiteral("abc"), false},        // ... unless values must not be empty
      {QStringLiteral("x*"), true, QStringLiteral("axc"), true},
      {QStringLiteral("(unbalanced"), false, QStringLiteral("unbalanced"), false}, // matches nothing
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Pattern.toStdString() + " on " + lCase.Value.toStdString());
    auto lValidator = Make<TRegExValidator>(lCase.Pattern, SingleValue(lCase.NotEmpty));
    lValidator->SetValue(lCase.Value);
    EXPECT_EQ(lValidator->IsValid(), lCase.Valid);
    EXPECT_EQ(lValidator->ErrorMessage(), lCase.Valid ? QString() : QStringLiteral("No match"));
  }
}

TEST(RegExValidator, ACompiledExpressionServesSeveralValidators)
{
  const auto lRegEx = std::make_shared<const TCompiledRegEx>(QStringLiteral("^[0-9]{3}$"), TCompiledRegEx::TOptions{});
  // Starts from the same options as the single validator, so only the splitting can make the
  // results differ.
  TValidatorOptions lList = SingleValue(true);
  lList.MultipleValues = true;
  lList.MultipleValuesSeparator = QStringLiteral(";");
  auto lSingle = Make<TRegExValidator>(lRegEx, SingleValue(true));
  auto lMany = Make<TRegExValidator>(lRegEx, lList);
  // Unsplit, "123;456" has seven characters and fails the anchored three-digit expression; split
  // at ";", "123" and "456" each match.
  lSingle->SetValue(QStringLiteral("123;456"));
  lMany->SetValue(QStringLiteral("123;456"));
  EXPECT_FALSE(lSingle->IsValid());
  EXPECT_TRUE(lMany->IsValid());
}

TEST(RegExSyntaxValidator, TheWholeTextMustCompileAndTheMessageIsTheCompilers)
{
  struct TCase
  {
    QString Value;
    bool Valid;
    // Only a fragment of the expected message, compared with contains; left empty for valid texts,
    // where the whole message must be empty.
    QString MessagePart;
  };
  const TCase lCases[] = {
      {QStringLiteral("(abc"), false, QStringLiteral("missing closing parenthesis")},
      {QStringLiteral("[a-"), false, QStringLiteral("missing terminating ]")},
      {QStringLiteral("^te.t$"), true, {}},
      {QStringLiteral("(a,b)"), true, {}}, // not split at ","
      {QStringLiteral("a\\ "), true, {}},  // nor trimmed (trimmed, the escape would end the text)
      {QStringLiteral("a\\"), false, QStringLiteral("\\ at end of pattern")},
      {QString(), true, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Value.toStdString());
    auto lValidator = Make<TRegExSyntaxValidator>(lCase.Value);
    EXPECT_EQ(lValidator->GetValue(), lCase.Value);
    EXPECT_EQ(lValidator->IsValid(), lCase.Valid);
    if (lCase.Valid)
      EXPECT_EQ(lValidator->ErrorMessage(), QString());
    else
      EXPECT_TRUE(lValidator->ErrorMessage().contains(lCase.MessagePart)) << lValidator->ErrorMessage().toStdString();
  }
  // A new text is checked again: the message of the previous one is gone.
  auto lValidator = Make<TRegExSyntaxValidator>(QStringLiteral("(abc"));
  EXPECT_FALSE(lValidator->IsValid());
  // Reuses the validator that has just failed, so a verdict or message kept from "(abc" would show
  // here.
  lValidator->SetValue(QStringLiteral("(abc)"));
  EXPECT_TRUE(lValidator->IsValid());
  EXPECT_EQ(lValidator->ErrorMessage(), QString());
}

} // namespace
