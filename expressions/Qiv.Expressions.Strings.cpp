#include "core/base/Qiv.StringUtils.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QRegularExpression>

QIV_REGISTER_CLASS(TStringExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TFileContentExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TParentFolderNameExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

namespace {

bool SamePath(const QString& pLeft, const QString& pRight)
{
  auto lStrip = [](const QString& pPath) {
    return pPath.size() > 1 && (pPath.endsWith(QLatin1Char('\\')) || pPath.endsWith(QLatin1Char('/')))
               ? pPath.left(pPath.size() - 1)
               : pPath;
  };
  return lStrip(pLeft).compare(lStrip(pRight), Qt::CaseInsensitive) == 0;
}

bool IsPathDelimiter(QChar pChar)
{
  return pChar == QLatin1Char('\\') || pChar == QLatin1Char('/');
}

// pPath lies below pFolder: it begins with the folder followed by a path delimiter.
bool IsSubPathOf(const QString& pPath, const QString& pFolder)
{
  QString lFolder = pFolder;
  while (!lFolder.isEmpty() && IsPathDelimiter(lFolder.back()))
    lFolder.chop(1);
  return pPath.size() > lFolder.size() && pPath.startsWith(lFolder, Qt::CaseInsensitive) &&
         IsPathDelimiter(pPath[lFolder.size()]);
}

// Word delimiters of the whole-word test: NUL, tab, LF, CR, the blank and the ASCII
// punctuation except "+" and "=".
bool IsWordDelimiter(QChar pChar)
{
  const ushort c = pChar.unicode();
  if (c > 255)
    return false;
  return c == 0 || c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 42) || (c >= 44 && c <= 47) ||
         (c >= 58 && c <= 60) || (c >= 62 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

QString WordDelimiterClass()
{
  QString lClass = QStringLiteral("[\\x00\\t\\n\\r");
  for (ushort c = 32; c <= 126; ++c)
    if (IsWordDelimiter(QChar(c)))
      lClass += QLatin1Char('\\') + QChar(c);
  return lClass + QLatin1Char(']');
}

// A wildcard mask ("*", "?") as a regular expression (unanchored); literal runs escaped
// by PCRE2's rule.
QString MaskToRegEx(const QString& pMask)
{
  return WildcardToRegExForm(pMask, [](QStringView pRun) { return QRegularExpression::escape(pRun); });
}

} // namespace

// ---- TStringExpressionParameters ----------------------------------------------------------

TStringExpressionParameters TStringExpressionParameters::Create(const QString& pValue, TStringOperator pOperator,
                                                                const TShellColumnId& pMetaData, bool pNegateCondition,
                                                                bool pWholeWordOnly, bool pCaseSensitive)
{
  TStringExpressionParameters lResult;
  lResult.Value = pValue;
  lResult.Operator = pOperator;
  lResult.MetaData = pMetaData;
  lResult.NegateCondition = pNegateCondition;
  lResult.CaseSensitive = pCaseSensitive;
  lResult.WholeWordOnly = pWholeWordOnly;
  return lResult;
}

TStringExpressionParameters TStringExpressionParameters::CreateForFileContent(const QString& pValue,
                                                                              TStringOperator pOperator,
                                                                              TStringOperatorOptions pOperatorOptions,
                                                                              bool pNegateCondition)
{
  const bool lCaseSensitive = pOperatorOptions.Contains(TStringOperatorOption::CaseSensitive);
  return Create(pValue, pOperator, PatternColumn(lCaseSensitive ? 59 : 60), pNegateCondition,
                pOperatorOptions.Contains(TStringOperatorOption::WholeWord), lCaseSensitive);
}

// ---- TStringExpression --------------------------------------------------------------------

namespace {
std::atomic<int> gSubFolderPathCheckMode{1};
}

int GetSubFolderPathCheckMode() noexcept
{
  return gSubFolderPathCheckMode.load(std::memory_order_relaxed);
}

void SetSubFolderPathCheckMode(int pValue) noexcept
{
  gSubFolderPathCheckMode.store(pValue, std::memory_order_relaxed);
}

TStringExpression::TStringExpression(const TStringExpressionParameters& pParameters)
    : TMetaDataExpression(pParameters.MetaData, pParameters.NegateCondition)
    , fValue(pParameters.Value)
    , fOperator(pParameters.Operator)
    , fWholeWordOnly(pParameters.WholeWordOnly)
    , fCaseSensitive(pParameters.CaseSensitive)
{
  const int lMode = GetSubFolderPathCheckMode();
  fCheckSubFolderFullPaths = lMode == 1 || lMode == 2;
  fCheckUnwantedFolderMatches = lMode == 2;
  Prepare();
}

void TStringExpression::SetOperator(TStringOperator pValue)
{
  // A stored ordinal outside the enumeration is refused; the operator stays as it was.
  if (static_cast<int>(pValue) < StringOperatorCount)
    fOperator = pValue;
}

TStringOperatorOptions TStringExpression::GetOptions() const
{
  TStringOperatorOptions lResult;
  if (fWholeWordOnly)
    lResult.Include(TStringOperatorOption::WholeWord);
  if (fCaseSensitive)
    lResult.Include(TStringOperatorOption::CaseSensitive);
  return lResult;
}

bool TStringExpression::Negate()
{
  fOperator = TStringOperatorHelper::Negate(fOperator);
  return GetNegated();
}

Ref<IExpression> TStringExpression::Clone()
{
  Ref<TStringExpression> lClone = Make<TStringExpression>(
      TStringExpressionParameters::Create(fValue, fOperator, fMetaData, GetNegated(), fWholeWordOnly, fCaseSensitive));
  CopyStateTo(lClone.get());
  return lClone;
}

bool TStringExpression::IsEqualTo(IExpression* Other)
{
  if (!TMetaDataExpression::IsEqualTo(Other))
    return false;
  Ref<IStringExpression> lOther = Supports<IStringExpression>(static_cast<IInterface*>(Other));
  return lOther && lOther->GetValue() == fValue && lOther->GetOperator() == fOperator;
}

int TStringExpression::GetCost()
{
  return CanReturnNeverMatch() ? 5 : TMetaDataExpression::GetCost();
}

bool TStringExpression::CanReturnNeverMatch()
{
  return fCheckSubFolderFullPaths || fCheckUnwantedFolderMatches || fMetaData == PatternColumn(58);
}

TStringOperator TStringExpression::EffectiveOperator() const
{
  return GetNegated() ? TStringOperatorHelper::Negate(fOperator) : fOperator;
}

void TStringExpression::Prepare()
{
  using enum TStringOperator;
  fValueForMatching = fValue;
  if (TMetaDataHelper::IsViewType(fMetaData) &&
      IsOneOf(fOperator, {StartsWith, Contains, EndsWith, NotStartsWith, NotContains, NotEndsWith})) {
    fValueForMatching.remove(QLatin1Char('*'));
    fValueForMatching.remove(QLatin1Char('?'));
  }
  if (fMetaData == Own(vt_Extension) && IsOneOf(fOperator, {Equals, StartsWith, NotEquals, NotStartsWith}) &&
      !fValueForMatching.isEmpty() && !fValueForMatching.startsWith(QLatin1Char('.')))
    fValueForMatching.prepend(QLatin1Char('.'));
  if (fCheckSubFolderFullPaths)
    fCheckSubFolderFullPaths = IsOneOf(fMetaData, {vt_FullPath, vt_DisplayPath}) &&
                               IsOneOf(fOperator, {StartsWith, NotStartsWith, Contains, NotContains, Matches,
                                                   MatchesRegEx, NotMatches, NotMatchesRegEx});
}

namespace {

bool WholeWordAt(const QString& pText, qsizetype pPosition, qsizetype pLength)
{
  const bool lStartOk = pPosition == 0 || IsWordDelimiter(pText[pPosition - 1]);
  const bool lEndOk = pPosition + pLength >= pText.size() || IsWordDelimiter(pText[pPosition + pLength]);
  return lStartOk && lEndOk;
}

bool WholeWordCheck(const QString& pText, const QString& pValue, TStringOperator pOperator)
{
  const qsizetype L = pText.size();
  const qsizetype N = pValue.size();
  switch (pOperator) {
  case TStringOperator::StartsWith: return L == N || (N < L && IsWordDelimiter(pText[N]));
  case TStringOperator::EndsWith: return L == N || (N < L && IsWordDelimiter(pText[L - N - 1]));
  case TStringOperator::Contains:
    if (L == N)
      return true;
    for (qsizetype p = 0; p + N <= L; ++p)
      if (QStringView(pText).mid(p, N).compare(pValue, Qt::CaseInsensitive) == 0 && WholeWordAt(pText, p, N))
        return true;
    return false;
  case TStringOperator::Matches: {
    const QString lExpression = MaskToRegEx(pValue);
    const QString lDelimiters = WordDelimiterClass();
    const QRegularExpression lRegEx(QStringLiteral("(") + lDelimiters + QStringLiteral("|^)(") + lExpression +
                                        QStringLiteral(")(") + lDelimiters + QStringLiteral("|$)"),
                                    QRegularExpression::CaseInsensitiveOption);
    return lRegEx.match(pText).hasMatch();
  }
  default: return true;
  }
}

} // namespace

bool TStringExpression::Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator)
{
  using enum TStringOperator;
  if (TStringOperatorHelper::IsNegated(pOperator))
    return !Evaluate(pItem, TStringOperatorHelper::Negate(pOperator));
  const QString T = pItem->GetFormattedString(fMetaData);
  const QString& V = fValueForMatching;
  bool lResult = false;
  switch (pOperator) {
  case Equals:
    lResult = IsOneOf(fMetaData, {vt_DisplayPath, vt_FullPath, vt_DisplayPathWithoutName, vt_PathWithoutName})
                  ? SamePath(T, V)
                  : T.compare(V, Qt::CaseInsensitive) == 0;
    break;
  case StartsWith: lResult = T.startsWith(V, Qt::CaseInsensitive); break;
  case Contains: lResult = V.isEmpty() || T.contains(V, Qt::CaseInsensitive); break;
  case EndsWith: lResult = T.endsWith(V, Qt::CaseInsensitive); break;
  case Matches: lResult = WildcardMatches(T, V, cConditionMaskRules); break;
  case MatchesRegEx:
    lResult = QRegularExpression(V, QRegularExpression::CaseInsensitiveOption).match(T).hasMatch();
    break;
  default: return false;
  }
  if (lResult && fWholeWordOnly && IsOneOf(pOperator, {StartsWith, Contains, EndsWith, Matches}))
    lResult = WholeWordCheck(T, V, pOperator);
  return lResult;
}

Ref<IMatchResult> TStringExpression::Matches(IMetaDataFormatter* pItem)
{
  if (Evaluate(pItem, EffectiveOperator()))
    return GetMatchedResult();
  if (IsNeverMatch(pItem))
    return TMatchResult::NeverMatch();
  return TMatchResult::NoMatch();
}

bool TStringExpression::IsNeverMatch(IMetaDataFormatter* pItem)
{
  using enum TStringOperator;
  const bool lPositive = !TStringOperatorHelper::IsNegated(EffectiveOperator());
  if (!fCheckSubFolderFullPaths) {
    if (fMetaData == PatternColumn(58) && !lPositive)
      return true;
    if (fCheckUnwantedFolderMatches && !lPositive)
      return IsFolder(pItem);
    return false;
  }
  switch (fOperator) {
  case Matches:
  case MatchesRegEx:
  case NotMatches:
  case NotMatchesRegEx:
    if (fOperator == NotMatches &&
        (fValueForMatching.endsWith(QLatin1Char('*')) || !ContainsAnyChar(fValueForMatching, QStringLiteral("*?"))))
      return true;
    if (fOperator == NotMatchesRegEx && !fValueForMatching.endsWith(QLatin1Char('$')))
      return true;
    // Whether a pattern can still be reached below the folder is not decided here: no
    // pruning, which costs time but never loses an item.
    return false;
  case StartsWith:
  case NotStartsWith:
    if (lPositive)
      return !IsSubPathOf(fValueForMatching, pItem->GetFormattedString(Own(vt_FullPath)));
    return true;
  case Contains:
  case NotContains: return !lPositive;
  default: return false;
  }
}

QString TStringExpression::QuotedValue() const
{
  if (fValue.isEmpty())
    return QString();
  if (fValue.size() >= 3 && fValue.startsWith(QLatin1Char('"')) && fValue.endsWith(QLatin1Char('"')))
    return fValue;
  return QLatin1Char('"') + fValue + QLatin1Char('"');
}

QString TStringExpression::GetDisplayText()
{
  return TMetaDataHelper::GetCaption(fMetaData) + QLatin1Char(' ') +
         TStringOperatorHelper::GetCaption(EffectiveOperator()) + QLatin1Char(' ') + QuotedValue();
}

QString TStringExpression::GetStringRepresentation()
{
  return TMetaDataHelper::GetCanonicalName(fMetaData) + QLatin1Char(' ') +
         TStringOperatorHelper::GetText(EffectiveOperator()) + QLatin1Char(' ') + QuotedValue();
}

QString TStringExpression::ToSharePointQuery()
{
  if (fValue.isEmpty() || fValue == QStringLiteral("*"))
    return QString();
  QString lText = fValue;
  lText.replace(QLatin1Char('?'), QLatin1Char('*'));
  lText.replace(QLatin1Char('.'), QLatin1Char('*'));
  while (lText.startsWith(QLatin1Char('*')))
    lText.remove(0, 1);
  const qsizetype lStar = lText.indexOf(QLatin1Char('*'), 1);
  if (lStar >= 0)
    lText.truncate(lStar + 1);
  lText = QLatin1Char('"') + lText + QLatin1Char('"');
  if (fMetaData != Own(vt_Name) && fMetaData != PatternColumn(61))
    lText = TMetaDataHelper::GetSearchPropertyName(fMetaData) + QLatin1Char(':') + lText;
  if (TStringOperatorHelper::IsNegated(EffectiveOperator()))
    lText = QStringLiteral("NOT (") + lText + QLatin1Char(')');
  return lText;
}

QString TStringExpression::ToJSONFilter()
{
  using enum TStringOperator;
  QString lProperty;
  if (fMetaData == PatternColumn(58) || fMetaData == Own(vt_DisplayPath))
    lProperty = TMetaDataHelper::GetCanonicalName(Own(vt_PathWithoutName));
  else if (fMetaData == PatternColumn(59) || fMetaData == PatternColumn(60))
    lProperty = TMetaDataHelper::GetCanonicalName(PatternColumn(60));
  else
    lProperty = TMetaDataHelper::GetCanonicalName(fMetaData);
  const TStringOperator lOperator = EffectiveOperator();
  QString lName;
  switch (lOperator) {
  case Equals: lName = QStringLiteral("Equal"); break;
  case StartsWith: lName = QStringLiteral("StartWith"); break;
  case Contains:
  case Matches: lName = fWholeWordOnly ? QStringLiteral("Equal") : QStringLiteral("Like"); break;
  case EndsWith: lName = QStringLiteral("EndWith"); break;
  case MatchesRegEx: lName = QStringLiteral("Match"); break;
  case NotEquals:
  case NotMatches: lName = QStringLiteral("NotLike"); break;
  case NotStartsWith: lName = QStringLiteral("NotStartWith"); break;
  case NotContains: lName = QStringLiteral("NotEqual"); break;
  case NotEndsWith: lName = QStringLiteral("NotEndWith"); break;
  case NotMatchesRegEx: lName = QStringLiteral("NotMatch"); break;
  default: throw EUnknownEnumException::CreateForValue(lOperator);
  }
  return JsonFilter(lProperty, lName, fValue);
}

// ---- TParentFolderNameExpression ----------------------------------------------------------

TParentFolderNameExpression::TParentFolderNameExpression(const QString& pValue, TStringOperator pOperator,
                                                         bool pAnyParent, bool pNegateCondition)
    : TStringExpression(TStringExpressionParameters::Create(pValue, pOperator, PatternColumn(pAnyParent ? 58 : 57),
                                                            pNegateCondition, false, false))
{
}

Ref<IExpression> TParentFolderNameExpression::Clone()
{
  Ref<TParentFolderNameExpression> lClone =
      Make<TParentFolderNameExpression>(fValue, fOperator, fMetaData == PatternColumn(58), GetNegated());
  CopyStateTo(lClone.get());
  return lClone;
}

// ---- TFileContentExpression ---------------------------------------------------------------

TFileContentExpression::TFileContentExpression(const TStringExpressionParameters& pParameters)
    : TStringExpression(pParameters)
{
}

Ref<IExpression> TFileContentExpression::Clone()
{
  Ref<TFileContentExpression> lClone = Make<TFileContentExpression>(
      TStringExpressionParameters::Create(fValue, fOperator, fMetaData, GetNegated(), fWholeWordOnly, fCaseSensitive));
  CopyStateTo(lClone.get());
  return lClone;
}

Ref<IMatchResult> TFileContentExpression::Matches(IMetaDataFormatter*)
{
  throw ENotImplemented(QStringLiteral("The content search is not available in this build."));
}
