/*
 * Fills a lexer grammar with the words of the search box and turns each property, operator and
 * value of a query into a filter expression. The register functions store lambdas in the grammar;
 * the work happens later, when a lambda gets the three texts and hands them to the builders
 * further down. A builder returns an empty reference when there is no value to compare with, and
 * throws when a size, a date or a regular expression cannot be read. The code keeps no state
 * between queries: model settings, locale formats and file type groups are asked for at the moment
 * an expression is built. Conjunctions then join the finished expressions with AndWith and OrWith.
 */
#include "expressions/Qiv.Search.Syntax.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/time/Qiv.FileTime.h"
#include "core/time/Qiv.FormatSettings.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Search.Lexer.h"
#include "model/Qiv.ModelSettings.h"

#include <QRegularExpression>
#include <limits>

namespace {

// These sets are handed to the grammar together with a property or an operator; no builder below
// reads them.
const QString cSearchBlank = QStringLiteral(" ");
const QString cSearchBlankAndComma = QStringLiteral(" ,");
const QString cRegExIgnoreChars = QStringLiteral(" ,()");
// A TDateTime counts days, so a second is 1/86400 of one, and 60 of them make the minute that
// EndOfInclusiveBound adds.
constexpr TDateTime cOneSecond = 1.0 / 86400.0;

// An escaped path delimiter in a regular expression.
bool HasEscapedPathDelimiter(const QString& pValue)
{
  // The literals stand for two backslashes and for a backslash followed by a slash. A single
  // backslash is not enough, since it also starts classes: "\d+" is no path, "src\\main" is one.
  return pValue.contains(QLatin1String("\\\\")) || pValue.contains(QLatin1String("\\/"));
}

// For plain and wildcard texts, where a delimiter is written as it is; patterns go through
// HasEscapedPathDelimiter instead.
bool HasPathDelimiter(const QString& pValue)
{
  return pValue.contains(QLatin1Char('\\')) || pValue.contains(QLatin1Char('/'));
}

// The value in Unicode form D without its combining marks ("é" becomes "e"); a value that
// already is in form D stays as it is.
QString WithoutCombiningMarks(const QString& pValue)
{
  const QString lDecomposed = pValue.normalized(QString::NormalizationForm_D);
  if (lDecomposed == pValue)
    return pValue;
  QString lResult;
  lResult.reserve(lDecomposed.size());
  // The loop sees UTF-16 units. Halves of a surrogate pair have a category of their own and are
  // therefore copied, so no pair is torn apart.
  for (QChar lChar : lDecomposed)
    if (lChar.category() != QChar::Mark_NonSpacing && lChar.category() != QChar::Mark_SpacingCombining)
      lResult += lChar;
  return lResult;
}

// Joins pNext to pResult with Or (the first becomes the result).
void OrInto(Ref<IExpression>& pResult, const Ref<IExpression>& pNext)
{
  // A list without items leaves pResult empty, and the builders return it like that.
  pResult = pResult ? Ref<IExpression>(pResult->OrWith(pNext)) : pNext;
}

Ref<IExpression> MakeStringCondition(const QString& pValue, TStringOperator pOperator, const TShellColumnId& pColumn,
                                     bool pWholeWord = false)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pValue, pOperator, pColumn, false, pWholeWord, false));
}

// Looks at hours, minutes and seconds alone, and takes a value that cannot be decoded for a plain
// date. A midnight that was typed out ("2021-12-31 00:00") cannot be told from a date without
// time, so it is treated as the whole day.
bool HasTimeOfDay(TDateTime pValue)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pValue, lParts))
    return false;
  return lParts.Hour != 0 || lParts.Minute != 0 || lParts.Second != 0;
}

// A bound that has no time of day moves to the last second of its day, one with a time
// of day one minute later.
TDateTime EndOfInclusiveBound(TDateTime pValue)
{
  // "2021-12-31" becomes 2021-12-31 23:59:59, and "2021-12-31 14:30" becomes 14:31:00 of the same
  // day. The second is taken off so that the bound does not slip into the next day.
  return HasTimeOfDay(pValue) ? pValue + 60 * cOneSecond : pValue + 1.0 - cOneSecond;
}

// A calendar date written year first ("2021-12-31", a time of day "hh:mm" or "hh:mm:ss"
// after a blank or "T" allowed), read whatever the locale: no locale puts a four-digit
// year first in another order.
bool TryReadIsoDate(const QString& pText, TDateTime& pValue)
{
  // Compiled once, on the first call. Groups 1 to 3 are the date, 4 to 6 the time; the anchors
  // refuse any other text around them, so a range of two dates does not match.
  static const QRegularExpression cIsoDate(
      QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
  const QRegularExpressionMatch lMatch = cIsoDate.match(pText);
  if (!lMatch.hasMatch())
    return false;
  TDateTime lDate = 0;
  TDateTime lTime = 0;
  // The pattern checks the number of digits, not the calendar: "2021-13-45" matches and is turned
  // down here.
  if (!TryEncodeDate(lMatch.captured(1).toInt(), lMatch.captured(2).toInt(), lMatch.captured(3).toInt(), lDate))
    return false;
  // Group 4 tells whether there is a time at all. Without seconds group 6 is empty and toInt gives
  // 0, so "14:30" is encoded as 14, 30, 0.
  if (!lMatch.captured(4).isEmpty() &&
      !TryEncodeTime(lMatch.captured(4).toInt(), lMatch.captured(5).toInt(), lMatch.captured(6).toInt(), 0, lTime))
    return false;
  // pValue is written on success and left alone on each failure above.
  pValue = ComposeDateTime(lDate, lTime);
  return true;
}

// A date and time in the locale's short forms, or year first.
bool TryReadSearchDate(const QString& pText, TDateTime& pValue)
{
  // The locale goes first; the year-first form is tried when the locale cannot read the text.
  return TryStrToDateTime(pText, pValue, *TFormatSettings::Current()) || TryReadIsoDate(pText, pValue);
}

// Does not return, which lets ReadFileTimeText end with this call instead of a return statement.
[[noreturn]] void RefuseDate(const QString& pText)
{
  throw EConvertError(Format(ResStr("\"%s\" is no date: write it as the locale writes dates, or year first as in "
                                    "2021-12-31."),
                             {pText.trimmed()}));
}

// A bound of a comparison: a date the search reads, else an error of the text.
TDateTime ReadSearchDate(const QString& pText)
{
  TDateTime lValue = 0;
  if (!TryReadSearchDate(pText, lValue))
    RefuseDate(pText);
  return lValue;
}

// The text conversion of file times; a text that is no date is an error of the text.
TDateTime ReadFileTimeText(const QString& pText)
{
  // Used for "=" and its ranges, while the bounds of <, <=, > and >= come from ReadSearchDate. The
  // difference is that the date here passes through a file time and back to local time.
  const QString lText = pText.trimmed();
  TDateTime lValue = 0;
  // lValue serves as a test here; TQivFileTime reads the text itself once it is known to be a
  // date.
  if (TryStrToDateTime(lText, lValue, *TFormatSettings::Current()))
    return TQivFileTime::FromString(lText).ToLocalDateTime();
  if (TryReadIsoDate(lText, lValue))
    return TQivFileTime::FromLocalDateTime(lValue).ToLocalDateTime();
  RefuseDate(lText);
}

// True when a size text would pass the size reader's form but its number does not fit in
// 64 bits: that is an error of its own, not a text that selects nothing.
bool SizeTextOverflows(const QString& pText, bool pUnitRequired)
{
  // Everything behind the last digit is taken for the unit: in "10 GB" the last digit is at index
  // 1 and the unit is "GB". A text without digits cannot overflow.
  const QString lText = pText.trimmed();
  qsizetype lLastDigit = lText.size() - 1;
  while (lLastDigit >= 0 && !lText.at(lLastDigit).isDigit())
    --lLastDigit;
  if (lLastDigit < 0)
    return false;
  const QString lUnit = lText.mid(lLastDigit + 1).trimmed();
  if (lUnit.isEmpty() && pUnitRequired)
    return false; // refused for its missing unit; read as bytes then
  // A number without unit is weighed as megabytes. The first whole number that no longer fits is
  // then 8796093022208 (2^43), because 2^43 times 2^20 is 2^63, one more than an int64_t holds.
  int64_t lFactor = int64_t(1) << 20;
  if (!lUnit.isEmpty() && !TSizeUnitHelper::TryParseUnit(lUnit, lFactor))
    return false;
  // The check after each digit also protects the wide type: a product that just passed is below
  // 2^63, and one more digit makes it about ten times as large, far from the limit of 128 bits.
  __int128 lValue = 0;
  for (QChar lChar : QStringView(lText).left(lLastDigit + 1)) {
    // Blanks, points and commas are passed over whatever their role, so "1.5" is weighed as 15.
    // GetSizeValue asks this function after the size reader has refused the text, not in place of
    // the reader.
    if (lChar == QLatin1Char(' ') || lChar == QLatin1Char('.') || lChar == QLatin1Char(','))
      continue;
    // isDigit also accepts the digits of other scripts, whose code minus '0' is not their value.
    // Such a text, like one with a letter or a sign in the number, is not counted as an overflow.
    if (!lChar.isDigit() || lChar.unicode() > u'9')
      return false;
    lValue = lValue * 10 + (lChar.unicode() - u'0');
    if (lValue * lFactor > std::numeric_limits<int64_t>::max())
      return true;
  }
  return false;
}

} // namespace

// ---- The vocabulary -------------------------------------------------------------------------

void TDSMParserSyntax::RegisterSearchBoxVocabulary(ILexerGrammar* pGrammar)
{
  // "name:" is the one property registered as the default. "ext:" and "cont:" are second spellings
  // of "extension:" and "content:" and share their handlers.
  RegisterNameProperty(pGrammar, QStringLiteral("name:"), true);
  RegisterPathProperty(pGrammar, QStringLiteral("path:"), false);
  RegisterExtensionProperty(pGrammar, QStringLiteral("extension:"), false);
  RegisterExtensionProperty(pGrammar, QStringLiteral("ext:"), false);
  RegisterGroupProperty(pGrammar, QStringLiteral("filetype:"), false);
  RegisterContentProperty(pGrammar, QStringLiteral("content:"), false);
  RegisterContentProperty(pGrammar, QStringLiteral("cont:"), false);
  RegisterAttributesProperty(pGrammar, QStringLiteral("attribute:"), false);
  // The setting is read while the grammar is filled, so a later change does not reach a grammar
  // that already exists. Without it words such as "size:" are not registered here at all.
  if (pGrammar->GetSettings().UseAdditionalSyntax) {
    RegisterSizeProperty(pGrammar, QStringLiteral("size:"), false);
    RegisterAllocatedProperty(pGrammar, QStringLiteral("allocated:"), false);
    RegisterAccessedProperty(pGrammar, QStringLiteral("accessed:"), false);
    RegisterCreatedProperty(pGrammar, QStringLiteral("created:"), false);
    RegisterModifiedProperty(pGrammar, QStringLiteral("modified:"), false);
    RegisterDateTakenProperty(pGrammar, QStringLiteral("datetaken:"), false);
    RegisterOwnerProperty(pGrammar, QStringLiteral("owner:"), false);
    RegisterCreatorProperty(pGrammar, QStringLiteral("creator:"), false);
    RegisterKeyWordsProperty(pGrammar, QStringLiteral("keyword:"), false);
  }
  // Each conjunction has a word and a character. The comma joins conditions of the query, while
  // ";" separates items inside one value and is split by the builders, so it is not registered
  // here.
  RegisterANDConjunction(pGrammar, QStringLiteral("AND"));
  RegisterANDConjunction(pGrammar, QStringLiteral(" "));
  RegisterORConjunction(pGrammar, QStringLiteral("OR"));
  RegisterORConjunction(pGrammar, QStringLiteral(","));
  RegisterEqualsOperator(pGrammar, QStringLiteral("="));
  RegisterNotEqualsOperator(pGrammar, QStringLiteral("!="));
  RegisterSmallerOperator(pGrammar, QStringLiteral("<"));
  RegisterSmallerOrEqualOperator(pGrammar, QStringLiteral("<="));
  RegisterLargerOperator(pGrammar, QStringLiteral(">"));
  RegisterLargerOrEqualOperator(pGrammar, QStringLiteral(">="));
  RegisterRegExOperator(pGrammar, QStringLiteral("~"));
  RegisterNotRegExOperator(pGrammar, QStringLiteral("!~"));
}

// ---- Properties -----------------------------------------------------------------------------

void TDSMParserSyntax::RegisterNameProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  // The lambda gets the property, the value and the operator as texts. An operator without meaning
  // for strings, such as "<", is treated as "=" by GetStringOperator.
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [](const QString&, const QString& pValue, const QString& pOperator) {
        return GetNameExpression(pValue, GetStringOperator(pOperator), Own(vt_Name));
      },
      {}, pMakeDefault);
}

void TDSMParserSyntax::RegisterPathProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [](const QString&, const QString& pValue, const QString& pOperator) {
        return GetPathExpression(pValue, GetStringOperator(pOperator));
      },
      cSearchBlank, pMakeDefault);
}

void TDSMParserSyntax::RegisterExtensionProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [](const QString&, const QString& pValue, const QString& pOperator) {
        return GetFileTypeGroupExpression(pValue, pOperator);
      },
      {}, pMakeDefault);
}

void TDSMParserSyntax::RegisterGroupProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  // Same builder as for extensions, so group captions and extensions can be mixed under either
  // word; what differs is the set of characters given to the grammar.
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [](const QString&, const QString& pValue, const QString& pOperator) {
        return GetFileTypeGroupExpression(pValue, pOperator);
      },
      cSearchBlank, pMakeDefault);
}

void TDSMParserSyntax::RegisterContentProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [](const QString&, const QString& pValue, const QString& pOperator) -> Ref<IExpression> {
        // No value means no condition, which is told by an empty reference and not by an
        // expression that matches everything.
        if (pValue.isEmpty())
          return {};
        TStringOperator lOperator = GetStringOperator(pOperator);
        TStringOperatorOptions lOptions;
        QString lValue = pValue;
        if (!TStringOperatorHelper::IsRegEx(lOperator)) {
          // Outside regular expressions a content search is a search for a part of the text: "!="
          // negates it, and every other operator becomes Contains.
          lOperator = pOperator == QLatin1String("!=") ? TStringOperator::NotContains : TStringOperator::Contains;
          if (IsQuotedText(lValue)) {
            // The quotes are dropped and turned into the WholeWord option: "main" in quotes looks
            // for main as a word. A regular expression keeps its quotes as part of the pattern.
            lValue = lValue.mid(1, lValue.size() - 2);
            lOptions.Include(TStringOperatorOption::WholeWord);
          }
        } else {
          CheckRegularExpression(lValue);
        }
        return Make<TFileContentExpression>(
            TStringExpressionParameters::CreateForFileContent(lValue, lOperator, lOptions, false));
      },
      {}, pMakeDefault);
}

void TDSMParserSyntax::RegisterAttributesProperty(ILexerGrammar* pGrammar, const QString& pIdentifier,
                                                  bool pMakeDefault)
{
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [](const QString&, const QString& pValue, const QString& pOperator) -> Ref<IExpression> {
        if (pValue.isEmpty())
          return {};
        QString lLetters = pValue;
        // Letters may be typed with blanks between them: "R H" is read as "RH".
        lLetters.remove(QLatin1Char(' '));
        TAttributes lAttributes = AttributesUnknown;
        try {
          lAttributes = TAttributesHelper::FromLetters(lLetters);
        } catch (const EConvertError&) {
          lAttributes = AttributesUnknown; // an undetermined set
        }
        // Unreadable letters do not end the query, unlike an unreadable size or date; the
        // expression is built with the unknown set.
        return Make<TAttributeExpression>(lAttributes, pOperator == QLatin1String("!="));
      },
      cSearchBlank, pMakeDefault);
}

void TDSMParserSyntax::RegisterSizeProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterNumericProperty(pGrammar, pIdentifier, Own(vt_Size), pMakeDefault);
}

void TDSMParserSyntax::RegisterAllocatedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterNumericProperty(pGrammar, pIdentifier, Own(vt_Allocated), pMakeDefault);
}

void TDSMParserSyntax::RegisterAccessedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterDateProperty(pGrammar, pIdentifier, Own(vt_LastAccess), pMakeDefault);
}

void TDSMParserSyntax::RegisterCreatedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterDateProperty(pGrammar, pIdentifier, Own(vt_CreationDate), pMakeDefault);
}

void TDSMParserSyntax::RegisterModifiedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterDateProperty(pGrammar, pIdentifier, Own(vt_LastChange), pMakeDefault);
}

void TDSMParserSyntax::RegisterDateTakenProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterDateProperty(pGrammar, pIdentifier, TShellColumns::Photo_DateTaken(), pMakeDefault);
}

void TDSMParserSyntax::RegisterOwnerProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterStringProperty(pGrammar, Own(vt_Owner), pIdentifier, pMakeDefault);
}

void TDSMParserSyntax::RegisterCreatorProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  // One value is compared with two columns, the Office author and the owner, and the conditions
  // are joined with Or.
  RegisterStringProperties(pGrammar, TMetaDataArray{Own(vt_OfficeAuthor), Own(vt_Owner)}, pIdentifier, pMakeDefault);
}

void TDSMParserSyntax::RegisterKeyWordsProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault)
{
  RegisterStringProperty(pGrammar, TShellColumns::Keywords(), pIdentifier, pMakeDefault);
}

void TDSMParserSyntax::RegisterStringProperties(ILexerGrammar* pGrammar, const TMetaDataArray& pMetadata,
                                                const QString& pIdentifier, bool pMakeDefault)
{
  // The columns are captured by value because the grammar keeps the lambda after this function has
  // returned and its reference parameter is gone.
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [pMetadata](const QString&, const QString& pValue, const QString& pOperator) -> Ref<IExpression> {
        if (pValue.isEmpty())
          return {};
        const TStringOperator lOperator =
            pOperator == QLatin1String("!=") ? TStringOperator::NotContains : GetStringOperator(pOperator);
        Ref<IExpression> lResult;
        // Builds one condition per item and column: "Ann;Bob" on two columns gives four, joined
        // with Or. A value made of semicolons and blanks gives none, and the result stays empty.
        for (const QString& lItem : SplitPlainList(pValue))
          for (const TShellColumnId& lColumn : pMetadata)
            OrInto(lResult, MakeStringCondition(lItem, lOperator, lColumn));
        return lResult;
      },
      cSearchBlankAndComma, pMakeDefault);
}

void TDSMParserSyntax::RegisterStringProperty(ILexerGrammar* pGrammar, const TShellColumnId& pMetadata,
                                              const QString& pIdentifier, bool pMakeDefault)
{
  RegisterStringProperties(pGrammar, TMetaDataArray{pMetadata}, pIdentifier, pMakeDefault);
}

void TDSMParserSyntax::RegisterNumericProperty(ILexerGrammar* pGrammar, const QString& pIdentifier,
                                               const TShellColumnId& pSizeValue, bool pMakeDefault)
{
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [pSizeValue](const QString&, const QString& pValue, const QString& pOperator) -> Ref<IExpression> {
        if (pValue.isEmpty())
          return {};
        const TOperator lComparison = GetComparison(pOperator);
        // A "-" makes a range with "=" alone; after "<" or ">" the whole text goes to the size
        // reader.
        if (lComparison == TOperator::Equal && pValue.contains(QLatin1Char('-'))) {
          QStringList lParts;
          for (const QString& lPart : pValue.split(QLatin1Char('-')))
            if (!lPart.trimmed().isEmpty())
              lParts.append(lPart.trimmed());
          // Blank parts were dropped, so "10 MB-20 MB" leaves two and becomes >= 10 MB and <= 20
          // MB. With one part or more than two the text is read as a single size below. The ends
          // are not swapped: a range typed the wrong way round selects nothing.
          if (lParts.size() == 2) {
            const int64_t lFrom = GetSizeValue(lParts[0], TOperator::LargerOrEqual, false);
            const int64_t lTo = GetSizeValue(lParts[1], TOperator::SmallerOrEqual, false);
            return Make<TNumericExpression>(pSizeValue, TOperator::LargerOrEqual, lFrom, false)
                ->AndWith(Make<TNumericExpression>(pSizeValue, TOperator::SmallerOrEqual, lTo, false));
          }
        }
        // A single size asks for a unit first, and a number without one is then read as bytes in
        // GetSizeValue; in a range the size reader accepts the number without a unit.
        return Make<TNumericExpression>(pSizeValue, lComparison, GetSizeValue(pValue, lComparison, true), false);
      },
      cSearchBlank, pMakeDefault);
}

void TDSMParserSyntax::RegisterDateProperty(ILexerGrammar* pGrammar, const QString& pIdentifier,
                                            const TShellColumnId& pDateValue, bool pMakeDefault)
{
  pGrammar->GetProperties()->Add(
      pIdentifier,
      [pDateValue](const QString&, const QString& pValue, const QString& pOperator) -> Ref<IExpression> {
        if (pValue.isEmpty())
          return {};
        // GetTimespan applies the operator while it computes both ends, so the expression needs
        // nothing but the span and the column.
        return Make<TTimespanExpression>(GetTimespan(pValue, pOperator), pDateValue, false);
      },
      cSearchBlankAndComma, pMakeDefault);
}

void TDSMParserSyntax::RegisterMetaDataProperties(ILexerGrammar* pGrammar)
{
  // Not part of RegisterSearchBoxVocabulary, so a grammar that is to know metadata columns has to
  // be passed here separately.
  pGrammar->GetProperties()->SetSupportMetaData(true);
  pGrammar->GetProperties()->Add(
      QStringLiteral("mdata:"),
      [](const QString& pProperty, const QString& pValue, const QString& pOperator) -> Ref<IExpression> {
        TShellColumnId lColumn;
        // The column is named inside the property text. A name that cannot be resolved gives no
        // condition, just as an empty value does.
        if (pValue.isEmpty() || !TMetaDataHelper::TryParse(TProperties::KeyOf(pProperty), lColumn))
          return {};
        return MakeStringCondition(
            pValue, pOperator == QLatin1String("!=") ? TStringOperator::NotContains : TStringOperator::Contains,
            lColumn);
      },
      {}, false);
}

// ---- Conjunctions and operators -------------------------------------------------------------

void TDSMParserSyntax::RegisterANDConjunction(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetConjunctions()->Add(
      pIdentifier,
      [](const Ref<IExpression>& pLeft, const Ref<IExpression>& pRight) -> Ref<IExpression> {
        // An And takes a missing operand too, which it refuses: an error of the query.
        if (!pRight)
          if (auto* lAnd = dynamic_cast<TExpressionAnd*>(pLeft.get()))
            lAnd->Add(pRight);
        // pLeft is used without a test, so the caller has to supply it; only the right side may be
        // missing.
        return pLeft->AndWith(pRight);
      },
      true);
}

void TDSMParserSyntax::RegisterORConjunction(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetConjunctions()->Add(
      pIdentifier,
      [](const Ref<IExpression>& pLeft, const Ref<IExpression>& pRight) -> Ref<IExpression> {
        // Same order as for And: an Or on the left gets the missing operand before OrWith is
        // called.
        if (!pRight)
          if (auto* lOr = dynamic_cast<TExpressionOr*>(pLeft.get()))
            lOr->Add(pRight);
        return pLeft->OrWith(pRight);
      },
      false);
}

void TDSMParserSyntax::RegisterEqualsOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  // An operator is registered as a mere text. What it does is decided when an expression is built,
  // by comparing that text with "~", "!~" and "!=" or through GetComparison. Another spelling
  // registered here, say for "not equal", must be added to those comparisons too, or it would
  // count as a plain match.
  pGrammar->GetOperators()->Add(pIdentifier, {}, true);
}

void TDSMParserSyntax::RegisterNotEqualsOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetOperators()->Add(pIdentifier, {}, false);
}

void TDSMParserSyntax::RegisterSmallerOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetOperators()->Add(pIdentifier, {}, false);
}

void TDSMParserSyntax::RegisterSmallerOrEqualOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetOperators()->Add(pIdentifier, {}, false);
}

void TDSMParserSyntax::RegisterLargerOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetOperators()->Add(pIdentifier, {}, false);
}

void TDSMParserSyntax::RegisterLargerOrEqualOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetOperators()->Add(pIdentifier, {}, false);
}

void TDSMParserSyntax::RegisterRegExOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  // The set holds characters that are conjunctions or brackets elsewhere in a query but are
  // ordinary parts of a pattern, as in "(a, b)".
  pGrammar->GetOperators()->Add(pIdentifier, cRegExIgnoreChars, false);
}

void TDSMParserSyntax::RegisterNotRegExOperator(ILexerGrammar* pGrammar, const QString& pIdentifier)
{
  pGrammar->GetOperators()->Add(pIdentifier, cRegExIgnoreChars, false);
}

// ---- Expression builders --------------------------------------------------------------------

Ref<IExpression> TDSMParserSyntax::GetNameExpression(const QString& pPropertyValue, TStringOperator pOperator,
                                                     const TShellColumnId& pMetaData)
{
  if (pPropertyValue.isEmpty())
    return {};
  QString lValue = pPropertyValue;
  // Done before anything else, so that list items and regular expressions alike are compared
  // without their marks.
  if (TModelSettings::Current()->MatchNormalizedText)
    lValue = WithoutCombiningMarks(lValue);
  TShellColumnId lColumn = pMetaData;
  if (TStringOperatorHelper::IsRegEx(pOperator)) {
    // A file name holds no path delimiter, so a pattern that asks for one is matched against the
    // full path. The whole value is one pattern: ";" does not split it.
    if (HasEscapedPathDelimiter(lValue))
      lColumn = Own(vt_FullPath);
    CheckRegularExpression(lValue);
    return MakeStringCondition(lValue, pOperator, lColumn);
  }
  Ref<IExpression> lResult;
  // The item is a copy because quotes are cut off and wildcards added below.
  for (QString lItem : SplitPlainList(lValue)) {
    if (HasPathDelimiter(lItem))
      lColumn = Own(vt_DisplayPath); // also for the items after it
    bool lWholeWord = false;
    if (IsQuotedText(lItem)) {
      lItem = lItem.mid(1, lItem.size() - 2);
      // Whole words apply to the name column. A quoted item with a path loses its quotes and is
      // then widened like an unquoted one.
      lWholeWord = lColumn == Own(vt_Name);
    }
    // Three outcomes: report becomes "*report*"; the same word in quotes stays as it is and is
    // matched as a whole word; a quoted "re?ort" is forced to "*re?ort*" and keeps the whole-word
    // flag.
    if (!lWholeWord)
      lItem = PrepareWildcard(lItem, pOperator, false);
    else if (lItem.contains(QLatin1Char('?')) || lItem.contains(QLatin1Char('*')))
      lItem = PrepareWildcard(lItem, pOperator, true);
    OrInto(lResult, MakeStringCondition(lItem, pOperator, lColumn, lWholeWord));
  }
  return lResult;
}

Ref<IExpression> TDSMParserSyntax::GetPathExpression(const QString& pPropertyValue, TStringOperator pOperator)
{
  if (pPropertyValue.isEmpty())
    return {};
  // The value is taken as one text, not as a list separated by ";". Wildcards come before the
  // check, so a faulty pattern is reported in its widened form, the one that would be used.
  const QString lValue = PrepareWildcard(pPropertyValue, pOperator, false);
  const bool lRegEx = TStringOperatorHelper::IsRegEx(pOperator);
  if (lRegEx)
    CheckRegularExpression(lValue);
  // "docs\2021" is compared with the full path as "*docs\2021*", while "docs" has no delimiter and
  // is compared with the names of parent folders. A regular expression needs an escaped delimiter
  // for the same choice.
  if ((!lRegEx && HasPathDelimiter(lValue)) || (lRegEx && HasEscapedPathDelimiter(lValue)))
    return MakeStringCondition(lValue, pOperator, Own(vt_FullPath));
  return Make<TParentFolderNameExpression>(lValue, pOperator, true, false);
}

TStringOperator TDSMParserSyntax::GetStringOperator(const QString& pOperator)
{
  if (pOperator == QLatin1String("~"))
    return TStringOperator::MatchesRegEx;
  if (pOperator == QLatin1String("!~"))
    return TStringOperator::NotMatchesRegEx;
  if (pOperator == QLatin1String("!="))
    return TStringOperator::NotMatches;
  // Everything else ends here: "=", an empty operator and the comparison signs.
  return TStringOperator::Matches;
}

TOperator TDSMParserSyntax::GetComparison(const QString& pOperator)
{
  // Equal is set beforehand, so a symbol for which the helper leaves the variable alone compares
  // as equal.
  TOperator lComparison = TOperator::Equal;
  TOperatorHelper::FromSymbol(pOperator, lComparison);
  return lComparison;
}

QString TDSMParserSyntax::PrepareWildcard(const QString& pValue, TStringOperator pOperator, bool pForce)
{
  // A star typed by the user means that the extent of the match is already chosen: "a*b" stays as
  // it is, and with pForce it becomes "*a*b*". A "?" does not count: "a?b" becomes "*a?b*" either
  // way.
  if (pValue.isEmpty() || (!pForce && pValue.contains(QLatin1Char('*'))))
    return pValue;
  QString lValue = pValue;
  if (!lValue.startsWith(QLatin1Char('*')))
    lValue.prepend(QLatin1Char('*'));
  // The order of the steps yields ".*" at both ends: "src" grows to "*src", ".*src", ".*src." and
  // at last ".*src.*". Adding the last star before the dot would give "*." at the end.
  if (TStringOperatorHelper::IsRegEx(pOperator)) {
    if (!lValue.startsWith(QLatin1Char('.')))
      lValue.prepend(QLatin1Char('.'));
    if (!lValue.endsWith(QLatin1Char('.')))
      lValue.append(QLatin1Char('.'));
  }
  if (!lValue.endsWith(QLatin1Char('*')))
    lValue.append(QLatin1Char('*'));
  return lValue;
}

QString TDSMParserSyntax::GetExtensionOrGroupValue(const QString& pValue)
{
  // The reference lasts until the end of this statement, so the bare pointer is valid throughout
  // the call.
  return GetExtensionOrGroupValue(pValue, TFileTypeGroupExpression::GroupsInForce().get());
}

QString TDSMParserSyntax::GetExtensionOrGroupValue(const QString& pValue, IFileTypeGroups* pGroups)
{
  // Captions are tried first and without regard to case, since a caption turned into an extension
  // would no longer name its group. Without groups the value can only be an extension.
  if (pGroups)
    for (int lIndex = 0; lIndex < pGroups->GetCount(); ++lIndex)
      if (pGroups->GetItem(lIndex)->GetCaption().compare(pValue, Qt::CaseInsensitive) == 0)
        return pValue;
  // "*.cpp" and ".cpp" pass unchanged; "cpp" gets its dot below.
  if (pValue.startsWith(QLatin1String("*."), Qt::CaseInsensitive) || pValue.startsWith(QLatin1Char('.')))
    return pValue;
  return QLatin1Char('.') + pValue;
}

Ref<IExpression> TDSMParserSyntax::GetFileTypeGroupExpression(const QString& pValue, const QString& pOperator)
{
  if (pValue.isEmpty())
    return {};
  // File types are compared as a whole, without wildcards or patterns: "!=" negates, any other
  // operator is Equals.
  const TStringOperator lOperator =
      pOperator == QLatin1String("!=") ? TStringOperator::NotEquals : TStringOperator::Equals;
  // This list honours quotes, so a group caption that contains ";" can be given in quotes.
  const QStringList lItems = SplitQuotedList(pValue);
  if (lItems.isEmpty())
    return {};
  // Fetched once for the whole list: every item is judged by the same groups, and the reference
  // keeps them alive during the loop.
  const Ref<IFileTypeGroups> lGroups = TFileTypeGroupExpression::GroupsInForce();
  Ref<IExpression> lResult;
  for (const QString& lItem : lItems)
    OrInto(lResult, Make<TFileTypeGroupExpression>(GetExtensionOrGroupValue(lItem, lGroups.get()), lOperator, false));
  return lResult;
}

int64_t TDSMParserSyntax::GetSizeValue(const QString& pValue, TOperator pComparison, bool pUnitRequired)
{
  try {
    // The first of three readings. For "500" with a unit required the reader refuses, the overflow
    // test says no because the unit is missing, and the number is taken as 500 bytes below.
    return StrToSize(pValue, pUnitRequired);
  } catch (const EConvertError&) {
    // Passes on the reader's own error for a number that is too large; otherwise the text would
    // end in the message that it is no size at all.
    if (SizeTextOverflows(pValue, pUnitRequired))
      throw;
  }
  bool lIsNumber = false;
  const QString lText = pValue.trimmed();
  const qlonglong lBytes = lText.toLongLong(&lIsNumber);
  if (lIsNumber)
    return lBytes;
  // Reached when toLongLong has failed as well, for instance on a row of twenty nines. Should the
  // reader return after all, the error below is still thrown.
  if (SizeTextOverflows(lText, false))
    StrToSize(lText, false); // a number of bytes beyond 64 bits: the size reader's error
  // A text that is no size would compare with a bound that selects nothing (or, negated,
  // everything): an error of the text.
  (void)pComparison;
  throw EConvertError(Format(ResStr("\"%s\" is no size: write a number of bytes, or a number with a unit such as KB, "
                                    "MB or GB."),
                             {lText}));
}

TTimespan TDSMParserSyntax::GetTimespan(const QString& pValue, const QString& pOperator)
{
  bool lIsNumber = false;
  const int64_t lRaw = pValue.trimmed().toLongLong(&lIsNumber);
  // The value as a raw file time, with 0 standing in for a text that is no number. This span
  // survives for "!=" and for a number that "=" takes for neither a date nor a range; the other
  // branches replace both ends.
  const TDateTime lRawDate = TQivFileTime(lIsNumber ? lRaw : int64_t(0)).ToLocalDateTime();
  TDateTime lFrom = lRawDate;
  TDateTime lTo = lRawDate;
  switch (GetComparison(pOperator)) {
  case TOperator::Smaller:
  case TOperator::SmallerOrEqual:
    lFrom = MinDateTime;
    lTo = ReadSearchDate(pValue);
    // For 2021-12-31, "<=" ends at 23:59:59 of that day and "<" at 23:59:59 of the day before.
    lTo = GetComparison(pOperator) == TOperator::SmallerOrEqual ? EndOfInclusiveBound(lTo) : lTo - cOneSecond;
    break;
  case TOperator::Larger:
  case TOperator::LargerOrEqual:
    lFrom = ReadSearchDate(pValue);
    // ">" starts at the end of the given day or minute, ">=" at the date as typed.
    if (GetComparison(pOperator) == TOperator::Larger)
      lFrom = EndOfInclusiveBound(lFrom);
    lTo = MaxDateTime;
    break;
  case TOperator::Equal: {
    // The number of dashes decides how the text is read, because "-" both joins two dates and may
    // separate the parts of one.
    bool lRange = true;
    const qsizetype lDashes = pValue.count(QLatin1Char('-'));
    // Where the third "-" cuts a range of two dates written with "-" (-1: none).
    const auto lThirdDash = [&pValue]() {
      // In "2021-01-05-2021-02-10" the dashes are at 4, 7, 10, 15 and 18, so the cut is at 10 and
      // both halves are full dates. The text must have at least three dashes: after a failed
      // search the next one would start again at 0. The callers ask with five.
      qsizetype lCut = -1;
      for (int lIndex = 0; lIndex < 3; ++lIndex)
        lCut = pValue.indexOf(QLatin1Char('-'), lCut + 1);
      return lCut;
    };
    TDateTime lIgnored = 0;
    if (lDashes == 0) {
      // A single date gives both ends; the upper one is moved to the end of its day further down.
      lFrom = lTo = ReadFileTimeText(pValue);
    } else if (TFormatSettings::Current()->DateSeparator == QLatin1Char('-')) {
      // Where the locale itself writes dates with "-", two dashes make one date and five make two
      // dates. With any other number the joining dash cannot be told from the rest.
      if (lDashes == 2) {
        lFrom = lTo = ReadFileTimeText(pValue);
      } else if (lDashes == 5) {
        const qsizetype lCut = lThirdDash();
        lFrom = ReadFileTimeText(pValue.left(lCut));
        lTo = ReadFileTimeText(pValue.mid(lCut + 1));
      } else {
        lRange = false;
      }
    } else if (lDashes == 2 && TryReadIsoDate(pValue, lIgnored)) {
      // A year-first date in a locale with another separator; it has to be tested before the split
      // below, which would cut it into three parts.
      lFrom = lTo = ReadFileTimeText(pValue);
    } else if (const qsizetype lCut = lDashes == 5 ? lThirdDash() : -1;
               lCut > 0 && TryReadIsoDate(pValue.left(lCut), lIgnored) &&
               TryReadIsoDate(pValue.mid(lCut + 1), lIgnored)) {
      // Taken when both halves are year-first dates; any other text with five dashes goes on to
      // the general split.
      lFrom = ReadFileTimeText(pValue.left(lCut));
      lTo = ReadFileTimeText(pValue.mid(lCut + 1));
    } else {
      // The locale's dates hold no "-" here, so each dash is a joint: "01.01.2021 - 31.01.2021"
      // leaves two parts. Blank parts are dropped, and anything but two is no range.
      QStringList lParts;
      for (const QString& lPart : pValue.split(QLatin1Char('-')))
        if (!lPart.trimmed().isEmpty())
          lParts.append(lPart.trimmed());
      lRange = lParts.size() == 2;
      if (lRange) {
        lFrom = ReadFileTimeText(lParts[0]);
        lTo = ReadFileTimeText(lParts[1]);
      }
    }
    // Neither a date nor a range of two: only a raw file time means something then.
    if (!lRange && !lIsNumber)
      RefuseDate(pValue);
    // Turns the upper date into an inclusive end: "=2021-12-31" runs from 00:00:00 to 23:59:59,
    // and a time of 14:30 runs to 14:31. For a raw file time this is left out, so both ends stay
    // equal.
    if (lRange)
      lTo = EndOfInclusiveBound(lTo);
    break;
  }
  case TOperator::NotEqual:
    if (!lIsNumber)
      throw EConvertError(Format(ResStr("\"%s\": a date is compared with <, <=, >, >= or = (or a range of two dates "
                                        "joined by \"-\"), not with \"!=\"."),
                                 {pValue.trimmed()}));
    break;
  }
  // A bound moved past the calendar is an error of the text, not a date of another year.
  if (lFrom < MinDateTime || lTo > MaxDateTime + cOneSecond)
    throw EConvertError(Format(ResStr("\"%s\" lies beyond the dates that can be searched for."), {pValue}));
  // The ends are passed on in the order they were typed; nothing above swaps them.
  return TTimespan::Create(lFrom, lTo);
}

// ---- Texts and lists ------------------------------------------------------------------------

bool TDSMParserSyntax::IsQuotedText(const QString& pText)
{
  // Three characters at least, so a pair of quotes with nothing between them does not count, and
  // callers that cut off the quotes keep at least one character.
  return pText.size() >= 3 && pText.front() == QLatin1Char('"') && pText.back() == QLatin1Char('"');
}

QStringList TDSMParserSyntax::SplitPlainList(const QString& pValue)
{
  QStringList lItems;
  // Quotes do not protect a ";" here, in contrast to SplitQuotedList. Blank items vanish: " a ;
  // ;b" gives a and b.
  for (const QString& lItem : pValue.split(QLatin1Char(';')))
    if (const QString lTrimmed = lItem.trimmed(); !lTrimmed.isEmpty())
      lItems.append(lTrimmed);
  return lItems;
}

QStringList TDSMParserSyntax::SplitQuotedList(const QString& pValue)
{
  QStringList lItems;
  QString lItem;
  // True while the scan is between quotes, where ";" is an ordinary character: "a;b";c gives the
  // two items a;b and c.
  bool lQuoted = false;
  const auto lFinish = [&]() {
    // Trimming comes before the quotes are removed, so blanks outside them go and blanks inside
    // stay. A missing closing quote is tolerated, and an item of two quotes alone is dropped as
    // empty.
    QString lTrimmed = lItem.trimmed();
    if (lTrimmed.startsWith(QLatin1Char('"'))) {
      lTrimmed.remove(0, 1);
      if (lTrimmed.endsWith(QLatin1Char('"')))
        lTrimmed.chop(1);
    }
    if (!lTrimmed.isEmpty())
      lItems.append(lTrimmed);
    lItem.clear();
  };
  for (qsizetype lIndex = 0; lIndex < pValue.size(); ++lIndex) {
    const QChar lChar = pValue.at(lIndex);
    if (lChar == QLatin1Char('"')) {
      if (lQuoted && lIndex + 1 < pValue.size() && pValue.at(lIndex + 1) == QLatin1Char('"')) {
        lItem += lChar; // a doubled quote inside a quoted run
        // Steps over the second quote, which would otherwise end the quoted run. Thus "a""b" gives
        // one item, a"b.
        ++lIndex;
        continue;
      }
      lQuoted = !lQuoted;
      // The quote stays in the item for now, because lFinish needs it to see that the item was
      // quoted.
      lItem += lChar;
    } else if (lChar == QLatin1Char(';') && !lQuoted) {
      lFinish();
    } else {
      lItem += lChar;
    }
  }
  // The last item has no ";" behind it. After an unclosed quote this is the whole rest of the
  // text, semicolons included.
  lFinish();
  return lItems;
}

void TDSMParserSyntax::CheckRegularExpression(const QString& pPattern)
{
  // An empty text means that the pattern compiles. The builders call this before they create the
  // expression, so a faulty pattern fails while the query is being read and not during matching.
  const QString lError = TCompiledRegEx::CompileError(pPattern, true);
  if (!lError.isEmpty())
    throw EInvalidArgumentValue(Format(ResStr("The regular expression \"%s\" is invalid: %s"), {pPattern, lError}));
}
