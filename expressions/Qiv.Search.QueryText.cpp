/*
 * Writes a filter-expression tree as search-box text and proves the text by parsing it again. Text
 * walks the groups and hands each leaf to ConditionText, which picks a writer by the leaf's class;
 * a part without words ends in RefuseText, whose exception abandons the whole text. The writers
 * may emit a doubtful value, because FromExpression compares the parsed tree with the given one,
 * both normalised, before it returns a written text. That comparison optimises the caller's groups
 * in place, so it runs after the text is built.
 */
#include "expressions/Qiv.Search.QueryText.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/time/Qiv.DateTime.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"

#include <optional>

namespace {

// Callers use this as a guard: code after a failed check relies on never being reached, and
// functions may end in this call without a return.
[[noreturn]] void RefuseText()
{
  throw ENotSupportedException(TSearchQueryText::NotWritableMessage());
}

// Callers compare the result by address with a staticMetaObject, so a class matches only itself,
// not its base. An expression without IClassType gives nullptr, which ConditionText refuses.
const QMetaObject* ClassOf(IExpression* pExpression)
{
  const Ref<IClassType> lClassType = Supports<IClassType>(pExpression);
  return lClassType ? lClassType->ClassType() : nullptr;
}

bool IsNegated(IExpression* pExpression)
{
  const Ref<INegatable> lNegatable = Supports<INegatable>(pExpression);
  return lNegatable && lNegatable->GetNegated();
}

// The operator word of the wildcard and regular-expression operators; refused for others.
QString PatternOperatorWord(TStringOperator pOperator)
{
  // Matches is written by leaving the operator out: "*.tmp" becomes "name:*.tmp", and with
  // NotMatches "name:!=*.tmp".
  switch (pOperator) {
  case TStringOperator::Matches: return {};
  case TStringOperator::NotMatches: return QStringLiteral("!=");
  case TStringOperator::MatchesRegEx: return QStringLiteral("~");
  case TStringOperator::NotMatchesRegEx: return QStringLiteral("!~");
  default: RefuseText();
  }
}

QString Quoted(const QString& pValue)
{
  return QLatin1Char('"') + pValue + QLatin1Char('"');
}

QString StringConditionText(IExpression* pExpression, const QMetaObject* pClass)
{
  const Ref<IStringExpression> lString = Supports<IStringExpression>(pExpression);
  if (!lString || lString->GetCaseSensitive() || lString->GetValue().isEmpty())
    RefuseText();
  const TStringOperator lOperator = lString->GetOperator();
  const QString lValue = lString->GetValue();
  const bool lWholeWord = lString->GetWholeWordOnly();

  // For content the condition without an operator word is Contains, while for names and paths that
  // place belongs to Matches; hence the separate operator table here.
  if (pClass == &TFileContentExpression::staticMetaObject) {
    switch (lOperator) {
    case TStringOperator::Contains: return QStringLiteral("content:") + (lWholeWord ? Quoted(lValue) : lValue);
    case TStringOperator::NotContains: return QStringLiteral("content:!=") + (lWholeWord ? Quoted(lValue) : lValue);
    case TStringOperator::MatchesRegEx:
    case TStringOperator::NotMatchesRegEx:
      // Quotes are the sign for a whole word, and a regular expression is written without them, so
      // the two cannot be combined.
      if (lWholeWord)
        RefuseText();
      return QStringLiteral("content:") + PatternOperatorWord(lOperator) + lValue;
    default: RefuseText();
    }
  }
  if (lWholeWord && pClass != &TStringExpression::staticMetaObject)
    RefuseText();
  if (pClass == &TFileTypeGroupExpression::staticMetaObject) {
    if (lOperator == TStringOperator::Equals)
      return QStringLiteral("filetype:") + lValue;
    if (lOperator == TStringOperator::NotEquals)
      return QStringLiteral("filetype:!=") + lValue;
    RefuseText();
  }
  if (pClass == &TParentFolderNameExpression::staticMetaObject)
    return QStringLiteral("path:") + PatternOperatorWord(lOperator) + lValue;
  if (pClass != &TStringExpression::staticMetaObject)
    RefuseText();

  const Ref<IMetaDataExpression> lColumnOf = Supports<IMetaDataExpression>(pExpression);
  const TShellColumnId lColumn = lColumnOf->GetMetaData();
  // Both columns share one keyword, and the value decides which of them the parser picks. A column
  // that does not fit its value is caught by the comparison in FromExpression, not here.
  if (lColumn == Own(vt_Name) || lColumn == Own(vt_DisplayPath))
    return QStringLiteral("name:") + PatternOperatorWord(lOperator) + (lWholeWord ? Quoted(lValue) : lValue);
  if (lWholeWord)
    RefuseText();
  if (lColumn == Own(vt_FullPath)) {
    // A regular expression with an escaped path delimiter tests the full path under
    // "name:"; under "path:" it would gain a leading ".*".
    const bool lRegEx = TStringOperatorHelper::IsRegEx(lOperator);
    return (lRegEx ? QStringLiteral("name:") : QStringLiteral("path:")) + PatternOperatorWord(lOperator) + lValue;
  }
  if (lColumn == Own(vt_Owner)) {
    if (lOperator == TStringOperator::NotContains)
      return QStringLiteral("owner:!=") + lValue;
    return QStringLiteral("owner:") + PatternOperatorWord(lOperator) + lValue;
  }
  RefuseText();
}

QString NumericConditionText(IExpression* pExpression)
{
  const Ref<INumberExpression> lNumber = Supports<INumberExpression>(pExpression);
  const Ref<IMetaDataExpression> lColumnOf = Supports<IMetaDataExpression>(pExpression);
  QString lProperty;
  if (lColumnOf->GetMetaData() == Own(vt_Size))
    lProperty = QStringLiteral("size:");
  else if (lColumnOf->GetMetaData() == Own(vt_Allocated))
    lProperty = QStringLiteral("allocated:");
  else
    RefuseText();
  if (lNumber->GetValue() < 0)
    RefuseText();
  const TOperator lOperator = lNumber->GetOperator();
  const QString lSymbol = lOperator == TOperator::Equal ? QString() : TOperatorHelper::GetSymbol(lOperator);
  return lProperty + lSymbol + QString::number(lNumber->GetValue());
}

// TDateTime counts in days. Adding a second turns an inclusive end such as 23:59:59 into the
// midnight that follows.
constexpr TDateTime cOneSecond = 1.0 / 86400.0;

QString DatePropertyWord(const TShellColumnId& pColumn)
{
  if (pColumn == Own(vt_LastChange))
    return QStringLiteral("modified:");
  if (pColumn == Own(vt_CreationDate))
    return QStringLiteral("created:");
  if (pColumn == Own(vt_LastAccess))
    return QStringLiteral("accessed:");
  if (pColumn == TShellColumns::Photo_DateTaken())
    return QStringLiteral("datetaken:");
  RefuseText();
}

struct TWrittenDate
{
  QString Text;
  // False at midnight, where Text is the date alone; callers use it to recognise the boundary of a
  // day.
  bool HasTimeOfDay = false;
};

// A date written year first, which the parser reads whatever the locale; the time of day
// follows a "T" (a blank would end the condition). Fractions of a second have no words.
TWrittenDate DateText(TDateTime pValue)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pValue, lParts) || lParts.MilliSecond != 0)
    RefuseText();
  TWrittenDate lDate;
  lDate.Text = QString::asprintf("%04d-%02d-%02d", lParts.Year, lParts.Month, lParts.Day);
  lDate.HasTimeOfDay = lParts.Hour != 0 || lParts.Minute != 0 || lParts.Second != 0;
  if (lDate.HasTimeOfDay)
    lDate.Text += QString::asprintf("T%02d:%02d:%02d", lParts.Hour, lParts.Minute, lParts.Second);
  return lDate;
}

// The bound the parser widens to pTo: the day whose last second pTo is, or the minute a
// time of day covers; refused when pTo is neither.
QString InclusiveEndText(TDateTime pTo)
{
  // A pTo of 2024-03-05 23:59:59 becomes midnight of 2024-03-06 here, and one day less gives
  // "2024-03-05".
  const TWrittenDate lNextSecond = DateText(pTo + cOneSecond);
  if (!lNextSecond.HasTimeOfDay)
    return DateText(pTo + cOneSecond - 1.0).Text;
  // For a pTo of 14:31:00 the time is written as "T14:30:00"; the parser's widening adds back the
  // minute taken off here.
  const TWrittenDate lMinuteBefore = DateText(pTo - 60 * cOneSecond);
  // A pTo of 00:01:00 lands on midnight, whose text would be the bare date and so mean the whole
  // day.
  if (!lMinuteBefore.HasTimeOfDay)
    RefuseText();
  return lMinuteBefore.Text;
}

// A date condition as the parser writes its bounds: ">=" from a date on, "<=" up to a whole
// day, "<" up to a second, a single day (or minute), or a range of two joined by "-".
QString TimespanConditionText(IExpression* pExpression)
{
  const Ref<ITimespanExpression> lTimespan = Supports<ITimespanExpression>(pExpression);
  const Ref<IMetaDataExpression> lColumnOf = Supports<IMetaDataExpression>(pExpression);
  if (!lTimespan || !lColumnOf)
    RefuseText();
  const TTimespan lSpan = lTimespan->GetValue();
  if (lSpan.fRelative)
    RefuseText();
  const QString lWord = DatePropertyWord(lColumnOf->GetMetaData());
  const bool lOpenStart = lSpan.fDateFrom <= MinDateTime;
  const bool lOpenEnd = lSpan.fDateTo >= MaxDateTime;
  // Any date at all (the unrestricted span starts at day 0) has no words of its own.
  if (lOpenEnd && lSpan.fDateFrom <= 0)
    RefuseText();
  // The open end is settled first, so below this branch the span has a real upper bound and only
  // its start may be open.
  if (lOpenEnd)
    return lWord + QStringLiteral(">=") + DateText(lSpan.fDateFrom).Text;
  if (lOpenStart) {
    // An end of 2024-03-05 23:59:59 gives "<=2024-03-05". An end of 14:29:59 on that day gives
    // "<2024-03-05T14:30:00", naming the first second that no longer belongs to the span.
    if (!DateText(lSpan.fDateTo + cOneSecond).HasTimeOfDay)
      return lWord + QStringLiteral("<=") + InclusiveEndText(lSpan.fDateTo);
    return lWord + QLatin1Char('<') + DateText(lSpan.fDateTo + cOneSecond).Text;
  }
  const QString lFrom = DateText(lSpan.fDateFrom).Text;
  const QString lTo = InclusiveEndText(lSpan.fDateTo);
  // From 2024-03-05 00:00:00 to 23:59:59 both texts are "2024-03-05", written once; an end two
  // days later gives "2024-03-05-2024-03-07".
  return lWord + (lFrom == lTo ? lFrom : lFrom + QLatin1Char('-') + lTo);
}

QString ConditionText(IExpression* pExpression)
{
  if (!pExpression->GetActive())
    RefuseText();
  const QMetaObject* lClass = ClassOf(pExpression);
  if (!lClass)
    RefuseText();
  // Attributes come before the negation test because their negation is written into the text as
  // "!="; after that test a negated one would be refused.
  if (lClass == &TAttributeExpression::staticMetaObject) {
    const auto* lAttributes = dynamic_cast<TAttributeExpression*>(pExpression);
    const QString lLetters = TAttributesHelper::ToLetters(lAttributes->GetValue());
    if (lLetters.isEmpty())
      RefuseText();
    return QStringLiteral("attribute:") + (lAttributes->GetNegated() ? QStringLiteral("!=") : QString()) + lLetters;
  }
  // The language writes negation into the operator, which the parser reads back as a
  // condition that is not negated: another tree.
  if (IsNegated(pExpression))
    RefuseText();
  if (lClass == &TNumericExpression::staticMetaObject)
    return NumericConditionText(pExpression);
  if (lClass == &TTimespanExpression::staticMetaObject)
    return TimespanConditionText(pExpression);
  if (Supports<IStringExpression>(pExpression))
    return StringConditionText(pExpression, lClass);
  RefuseText();
}

// An Or of name conditions written as one ";" list ("name:*.tmp;a/*"): the parser tests the
// display path from the first item with a path delimiter on, the name before it. Empty when
// the members do not form such a list.
QString NameListText(const TExpressions& pMembers)
{
  QStringList lItems;
  // The first member sets the operator and the others have to agree, since the list has room for
  // one operator word. Text passes at least two members, so it is set when it is read at the end.
  std::optional<TStringOperator> lOperator;
  bool lPathSeen = false;
  for (const Ref<IExpression>& lMember : pMembers) {
    if (ClassOf(lMember.get()) != &TStringExpression::staticMetaObject || !lMember->GetActive())
      return {};
    const Ref<IStringExpression> lString = Supports<IStringExpression>(lMember);
    const TShellColumnId lColumn = Supports<IMetaDataExpression>(lMember)->GetMetaData();
    const QString lValue = lString->GetValue();
    const TStringOperator lMemberOperator = lString->GetOperator();
    // A ";" inside a value would split it into two items on reading.
    if (IsNegated(lMember.get()) || lString->GetWholeWordOnly() || lString->GetCaseSensitive() || lValue.isEmpty() ||
        lValue.contains(QLatin1Char(';')) ||
        (lMemberOperator != TStringOperator::Matches && lMemberOperator != TStringOperator::NotMatches) ||
        (lOperator && *lOperator != lMemberOperator))
      return {};
    lOperator = lMemberOperator;
    lPathSeen = lPathSeen || lValue.contains(QLatin1Char('/')) || lValue.contains(QLatin1Char('\\'));
    if (lColumn != Own(lPathSeen ? vt_DisplayPath : vt_Name))
      return {};
    lItems.append(lValue);
  }
  return QStringLiteral("name:") + PatternOperatorWord(*lOperator) + lItems.join(QLatin1Char(';'));
}

QString Text(IExpression* pExpression, bool pBracketed)
{
  const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(pExpression);
  if (!lGroup)
    return ConditionText(pExpression);
  const QMetaObject* lClass = ClassOf(pExpression);
  const bool lAnd = lClass == &TExpressionAnd::staticMetaObject;
  if ((!lAnd && lClass != &TExpressionOr::staticMetaObject) || !pExpression->GetActive())
    RefuseText();
  const TExpressions lMembers = lGroup->GetSubExpressions();
  if (lMembers.isEmpty())
    RefuseText();
  // The list reads as a single condition, so it is returned without brackets even inside an And.
  if (!lAnd && lMembers.size() > 1)
    if (const QString lList = NameListText(lMembers); !lList.isEmpty())
      return lList;
  QStringList lParts;
  for (const Ref<IExpression>& lMember : lMembers)
    lParts.append(Text(lMember.get(), true));
  const QString lText = lParts.join(lAnd ? QStringLiteral(" ") : QStringLiteral(" OR "));
  // AND binds tighter than OR, so an Or inside an And needs brackets: a name and two sizes give
  // "name:*.tmp (size:1 OR size:2)". The outermost group and a group of one member go without.
  return pBracketed && lMembers.size() > 1 ? QLatin1Char('(') + lText + QLatin1Char(')') : lText;
}

} // namespace

QString TSearchQueryText::NotWritableMessage()
{
  return ResStr("This filter cannot be written as a search text.");
}

Ref<IExpression> TSearchQueryText::Normalized(const Ref<IExpression>& pExpression)
{
  if (!pExpression)
    return nullptr;
  // The common And root lets a lone condition and an And holding just that condition compare as
  // equal.
  const Ref<IMultiExpression> lGroup = Make<TExpressionAnd>();
  lGroup->Add(pExpression);
  lGroup->Optimize(false);
  return lGroup;
}

QString TSearchQueryText::FromExpression(const Ref<IExpression>& pExpression, IExpressionParser* pParser)
{
  if (!pExpression)
    return {};
  const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(pExpression.get());
  if (lGroup && lGroup->Count() == 0 && ClassOf(pExpression.get()) == &TExpressionAnd::staticMetaObject)
    return {};
  const QString lText = Text(pExpression.get(), false);

  // Declared outside the block because pParser is a plain pointer: this reference keeps the parser
  // alive until Parse has returned.
  Ref<IExpressionParser> lOwnParser;
  if (!pParser) {
    lOwnParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
    pParser = lOwnParser.get();
  }
  Ref<IExpression> lReadBack;
  try {
    lReadBack = pParser->Parse(lText);
  } catch (const EInvalidArgumentValue&) {
    RefuseText();
  }
  const Ref<IExpression> lExpected = Normalized(pExpression);
  const Ref<IExpression> lActual = Normalized(lReadBack);
  // Nil from the parser counts as a mismatch. An unquoted value such as "a b" also ends here,
  // since its blank reads as a conjunction.
  if (!lActual || !lActual->IsEqualTo(lExpected.get()))
    RefuseText();
  return lText;
}
