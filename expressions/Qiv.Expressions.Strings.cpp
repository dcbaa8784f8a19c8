#include "classification/Qiv.PatternMatchingEx.h"
#include "classification/content/Qiv.SearchUtils.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Streams.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "expressions/Qiv.Expressions.LinkSetting.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.ContentText.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.FileSystem.h"

#include <QRegularExpression>

QIV_REGISTER_CLASS(TStringExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TFileContentExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TParentFolderNameExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

namespace {

// pPath may lie below pFolder: it begins with the folder (letter case ignored, as the
// StartsWith test that asks ignores it) followed by a delimiter of the path's own form
// ("/" for local paths, where "\\" is part of a name).
bool MayLieBelow(const QString& pPath, const QString& pFolder)
{
  QString lFolder = pFolder;
  while (!lFolder.isEmpty() && TPath::IsDelimiterIn(lFolder, lFolder.back()))
    lFolder.chop(1);
  return pPath.size() > lFolder.size() && pPath.startsWith(lFolder, Qt::CaseInsensitive) &&
         TPath::IsDelimiterIn(pPath, pPath[lFolder.size()]);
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

// The whole-word form of a mask: the mask between a word delimiter or the start and a word
// delimiter or the end of the text; letter case ignored.
QRegularExpression WholeWordRegEx(const QString& pMask)
{
  const QString lDelimiters = WordDelimiterClass();
  QRegularExpression lResult(QStringLiteral("(") + lDelimiters + QStringLiteral("|^)(") + MaskToRegEx(pMask) +
                                 QStringLiteral(")(") + lDelimiters + QStringLiteral("|$)"),
                             QRegularExpression::CaseInsensitiveOption);
  lResult.optimize();
  return lResult;
}

bool IsPatternOperator(TStringOperator pOperator)
{
  using enum TStringOperator;
  return IsOneOf(pOperator, {Matches, MatchesRegEx, NotMatches, NotMatchesRegEx});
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

TStringExpression::~TStringExpression()
{
  ReleaseSlot(fPattern);
  delete fWholeWordRegEx.exchange(nullptr);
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
  // The pattern follows the value and operator read last (Prepare runs before matching).
  ReleaseSlot(fPattern);
  if (fCheckSubFolderFullPaths)
    fCheckSubFolderFullPaths =
        IsOneOf(fMetaData, {vt_FullPath, vt_DisplayPath}) &&
        (IsOneOf(fOperator, {StartsWith, NotStartsWith, Contains, NotContains}) || GetPattern() != nullptr);
  // The whole-word form is made of the escaped value, so it always compiles: it waits for
  // the first match instead of slowing every parse down.
  delete fWholeWordRegEx.exchange(nullptr);
}

const QRegularExpression& TStringExpression::WholeWordRegExForMatching()
{
  if (const QRegularExpression* lRegEx = fWholeWordRegEx.load(std::memory_order_acquire))
    return *lRegEx;
  auto lNew = std::make_unique<const QRegularExpression>(WholeWordRegEx(fValueForMatching));
  const QRegularExpression* lExpected = nullptr;
  if (fWholeWordRegEx.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel))
    return *lNew.release();
  return *lExpected; // another thread compiled it first
}

bool TStringExpression::HasCompiledWholeWordRegEx() const
{
  return fWholeWordRegEx.load(std::memory_order_acquire) != nullptr;
}

IPattern* TStringExpression::PatternForMatching()
{
  if (IPattern* lPattern = fPattern.load(std::memory_order_acquire))
    return lPattern;
  return GetPattern().get(); // once published, the slot keeps the pattern alive
}

Ref<IPattern> TStringExpression::GetPattern()
{
  using enum TStringOperator;
  if (!IsPatternOperator(fOperator) || fValue.isEmpty())
    return nullptr;
  if (IPattern* lPattern = fPattern.load(std::memory_order_acquire))
    return Ref<IPattern>(lPattern);
  Ref<IPattern> lNew;
  if (IsOneOf(fOperator, {Matches, NotMatches}))
    lNew = Make<TWildcardPattern>(fValue, fMetaData, ptyInclude);
  else
    lNew = Make<TRegExPattern>(fValue, fMetaData, ptyInclude);
  return PublishOnce(fPattern, lNew);
}

namespace {

bool WholeWordAt(const QString& pText, qsizetype pPosition, qsizetype pLength)
{
  const bool lStartOk = pPosition == 0 || IsWordDelimiter(pText[pPosition - 1]);
  const bool lEndOk = pPosition + pLength >= pText.size() || IsWordDelimiter(pText[pPosition + pLength]);
  return lStartOk && lEndOk;
}

// The whole-word test of StartsWith, Contains and EndsWith; Matches has its own expression.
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
    // Paths name the same item: exact for local paths, letter case ignored for Windows
    // forms; one trailing delimiter does not count.
    lResult = IsOneOf(fMetaData, {vt_DisplayPath, vt_FullPath, vt_DisplayPathWithoutName, vt_PathWithoutName})
                  ? TPath::Equals(T, V)
                  : T.compare(V, Qt::CaseInsensitive) == 0;
    break;
  case StartsWith: lResult = T.startsWith(V, Qt::CaseInsensitive); break;
  case Contains: lResult = V.isEmpty() || T.contains(V, Qt::CaseInsensitive); break;
  case EndsWith: lResult = T.endsWith(V, Qt::CaseInsensitive); break;
  // Masks follow the condition rules (whole code points, the mask as written) and need no
  // compiled form; regular expressions are compiled once, in the condition's pattern.
  case Matches: lResult = WildcardMatches(T, V, cConditionMaskRules); break;
  case MatchesRegEx: {
    IPattern* lPattern = PatternForMatching();
    lResult = lPattern && lPattern->Matches(pItem, false);
    break;
  }
  default: return false;
  }
  if (lResult && fWholeWordOnly && pOperator == Matches)
    lResult = WholeWordRegExForMatching().match(T).hasMatch();
  else if (lResult && fWholeWordOnly && IsOneOf(pOperator, {StartsWith, Contains, EndsWith}))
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
  const TStringOperator lEffective = EffectiveOperator();
  switch (fOperator) {
  case Matches:
  case MatchesRegEx:
  case NotMatches:
  case NotMatchesRegEx:
    // The item failed a negative pattern test, so its path matches the pattern. A mask that
    // ends with "*" (or has no wildcard, and so gets one) matches every path below it too,
    // and so does a regular expression that is not anchored at the end.
    if (lEffective == NotMatches &&
        (fValueForMatching.endsWith(QLatin1Char('*')) || !ContainsAnyChar(fValueForMatching, QStringLiteral("*?"))))
      return true;
    if (lEffective == NotMatchesRegEx && !fValueForMatching.endsWith(QLatin1Char('$')))
      return true;
    // A positive test prunes where the pattern cannot be reached below the item. Below an
    // item that matches a negative test's pattern other paths may not match it, so a
    // negative test prunes only by the rules above.
    if (!lPositive)
      return false;
    if (IPattern* lPattern = PatternForMatching())
      return !lPattern->FullPathCanBeReached(pItem->GetFormattedString(Own(vt_FullPath)));
    return false;
  case StartsWith:
  case NotStartsWith:
    if (lPositive)
      return !MayLieBelow(fValueForMatching, pItem->GetFormattedString(Own(vt_FullPath)));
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
  // A value the user wrote in quotes keeps them; quotes inside are doubled, the way the
  // program's quoted texts write a quote, so that no quote ends the run early.
  const bool lQuoted = fValue.size() >= 3 && fValue.startsWith(QLatin1Char('"')) && fValue.endsWith(QLatin1Char('"'));
  QString lInner = lQuoted ? fValue.mid(1, fValue.size() - 2) : fValue;
  lInner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + lInner + QLatin1Char('"');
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
  lText = KeywordPhrase(lText);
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

TParentFolderNameExpression::~TParentFolderNameExpression()
{
  ReleaseSlot(fTextPattern);
}

void TParentFolderNameExpression::Prepare()
{
  TStringExpression::Prepare();
  ReleaseSlot(fTextPattern);
}

Ref<IPattern> TParentFolderNameExpression::GetPattern()
{
  using enum TStringOperator;
  if (Ref<IPattern> lPattern = TStringExpression::GetPattern())
    return lPattern;
  if (fValue.isEmpty() || IsPatternOperator(fOperator))
    return nullptr;
  if (IPattern* lPattern = fTextPattern.load(std::memory_order_acquire))
    return Ref<IPattern>(lPattern);
  const TStringOperator lOperator =
      TStringOperatorHelper::IsNegated(fOperator) ? TStringOperatorHelper::Negate(fOperator) : fOperator;
  QString lMask = fValue;
  if (lOperator == StartsWith || lOperator == Contains)
    if (!lMask.endsWith(QLatin1Char('*')))
      lMask += QLatin1Char('*');
  if (lOperator == EndsWith || lOperator == Contains)
    if (!lMask.startsWith(QLatin1Char('*')))
      lMask.prepend(QLatin1Char('*'));
  Ref<IPattern> lNew;
  if (lOperator == Equals)
    lNew = Make<TExactPattern>(fValue, fMetaData, ptyInclude);
  else
    lNew = Make<TWildcardPattern>(lMask, fMetaData, ptyInclude);
  return PublishOnce(fTextPattern, lNew);
}

bool TParentFolderNameExpression::Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator)
{
  using enum TStringOperator;
  if (IsOneOf(pOperator, {Equals, StartsWith, Contains, EndsWith}))
    if (Ref<IPattern> lPattern = GetPattern())
      return lPattern->Matches(pItem, false);
  return TStringExpression::Evaluate(pItem, pOperator);
}

// ---- TFileContentExpression ---------------------------------------------------------------

namespace {
constexpr TAttributes cOfflineAttribute = 0x1000; // bit 12
} // namespace

TFileContentExpression::TFileContentExpression(const TStringExpressionParameters& pParameters)
    : TStringExpression(pParameters)
    , fCancellationToken(TCancellationToken::Construct())
{
  Prepare(); // the base constructor ran only the text preparation
}

Ref<IExpression> TFileContentExpression::Clone()
{
  Ref<TFileContentExpression> lClone = Make<TFileContentExpression>(
      TStringExpressionParameters::Create(fValue, fOperator, fMetaData, GetNegated(), fWholeWordOnly, fCaseSensitive));
  CopyStateTo(lClone.get());
  return lClone;
}

void TFileContentExpression::Prepare()
{
  TStringExpression::Prepare();
  fMetaData = PatternColumn(59);
  if (!fCancellationToken)
    fCancellationToken = TCancellationToken::Construct();
}

void* TFileContentExpression::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if ((pQuery.Is<ICancellationToken>() || pQuery.Is<ICancellationIndicator>()) && fCancellationToken)
    return fCancellationToken->QueryInterface(pQuery);
  return TStringExpression::QueryInterface(pQuery);
}

namespace {

bool IsSymbolicLink(const QString& pPath)
{
  struct statx lStat;
  return StatPath(pPath, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISLNK(lStat.stx_mode);
}

// The item whose status TFileContentExpression::Matches has just read on this thread, and
// whether it is a symbolic link: the search of its content needs no second status read.
struct TStatusOfItem
{
  const IMetaDataFormatter* Item = nullptr;
  bool IsLink = false;
};
thread_local TStatusOfItem tStatusOfItem;

// Keeps the status of an item for the evaluation it is read for.
class TStatusOfItemScope
{
public:
  TStatusOfItemScope(const IMetaDataFormatter* pItem, bool pIsLink)
      : fPrevious(tStatusOfItem)
  {
    tStatusOfItem = {pItem, pIsLink};
  }
  ~TStatusOfItemScope() { tStatusOfItem = fPrevious; }
  TStatusOfItemScope(const TStatusOfItemScope&) = delete;
  TStatusOfItemScope& operator=(const TStatusOfItemScope&) = delete;

private:
  TStatusOfItem fPrevious;
};

// The file whose content is read for an item's path: a symbolic link stands for its target
// (resolved, so that the file is opened without following a link); a link that cannot be
// resolved stays, and its open reports why.
QString ContentPath(const IMetaDataFormatter* pItem, const QString& pPath)
{
  if (!pPath.startsWith(QLatin1Char('/')))
    return pPath;
  const bool lLink = tStatusOfItem.Item == pItem ? tStatusOfItem.IsLink : IsSymbolicLink(pPath);
  if (!lLink)
    return pPath;
  const QString lTarget = ResolvedPath(pPath);
  return lTarget.isEmpty() ? pPath : lTarget;
}

// Whether a symbolic link stands for its target here: as the walk on this thread says (a
// search's own setting), else as the scan's setting says.
bool FollowsLinks()
{
  if (const std::optional<bool> lWalk = TLinkSettingScope::Current())
    return *lWalk;
  return TModelSettings::Current()->HierarchicalEnumeratorOptions.Contains(heoFollowLinks);
}

// The status an enumerator read for the item it stands at (links not followed), when it
// has one with the type.
const struct statx* EnumeratedStatus(IMetaDataFormatter* pItem)
{
  const Ref<IRawEntrySource> lRaw = Supports<IRawEntrySource>(pItem);
  const struct statx* lStatus = lRaw ? lRaw->GetRawStatus() : nullptr;
  return lStatus && (lStatus->stx_mask & STATX_TYPE) != 0 ? lStatus : nullptr;
}

// The content text of an item that holds its content itself (IItemContentText).
bool ContentText(IMetaDataFormatter* pItem, QString& pText)
{
  const Ref<IItemContentText> lSource = Supports<IItemContentText>(pItem);
  return lSource && lSource->GetContentText(pText);
}

} // namespace

Ref<IMatchResult> TFileContentExpression::Matches(IMetaDataFormatter* pItem)
{
  // Only regular files have content to search: a FIFO, socket or device is not even opened
  // (reading one would block or never end), whatever the operator.
  // A symbolic link has the content of its target only where links are followed (by the
  // search's setting in a search, else by the scan's); otherwise it is passed over like other
  // items without content of their own. One status of the item itself answers both for
  // anything but a followed link, whose target's status is read then: the one the
  // enumerator read for the item, else one read here. An item whose status cannot be read
  // goes on to the open, which reports why.
  if (IsFolder(pItem))
    return TStringExpression::Matches(pItem);
  const QString lPath = pItem->GetFormattedString(Own(vt_FullPath));
  const struct statx* lStatus = nullptr;
  struct statx lStat;
  if (lPath.startsWith(QLatin1Char('/'))) {
    lStatus = EnumeratedStatus(pItem);
    if (!lStatus && StatPath(lPath, TFollowLinks::No, STATX_TYPE, lStat) == 0)
      lStatus = &lStat;
  }
  if (lStatus) {
    const bool lIsLink = S_ISLNK(lStatus->stx_mode);
    if (lIsLink) {
      if (!FollowsLinks())
        return TMatchResult::NoMatch();
      if (StatPath(lPath, TFollowLinks::Yes, STATX_TYPE, lStat) == 0 && !S_ISREG(lStat.stx_mode))
        return TMatchResult::NoMatch();
    } else if (!S_ISREG(lStatus->stx_mode)) {
      return TMatchResult::NoMatch();
    }
    // The search of the content goes on from this status (a link is resolved, anything else
    // is read as it is).
    const TStatusOfItemScope lScope(pItem, lIsLink);
    return TStringExpression::Matches(pItem);
  }
  return TStringExpression::Matches(pItem);
}

bool TFileContentExpression::Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator)
{
  using enum TStringOperator;
  if (IsFolder(pItem))
    return false;
  const TAttributes lAttributes = GetItemAttributes(pItem);
  if (lAttributes != AttributesUnknown && (lAttributes & cOfflineAttribute) != 0 &&
      TModelSettings::Current()->DoNotDownloadOfflineFiles)
    throw EOSError(ResStr("Cloud storage file cannot be accessed without downloading and will be skipped"), 4350);
  switch (pOperator) {
  case Contains: return ContainsTexts(pItem);
  case NotContains: return !Evaluate(pItem, Contains);
  case MatchesRegEx: {
    QString lText;
    if (ContentText(pItem, lText))
      return TFileContentSearch::TextMatchesRegEx(lText, !fCaseSensitive, fValue);
    return TFileContentSearch::ContentMatchesRegEx(ContentPath(pItem, pItem->GetFormattedString(Own(vt_FullPath))),
                                                   !fCaseSensitive, fValue, fCancellationToken);
  }
  case NotMatchesRegEx: return !Evaluate(pItem, MatchesRegEx);
  default:
    throw ENotImplemented(ResStr("Only \"Contains\", \"Not Contains\" \"Matches RegEx\" and \"Not Matches RegEx\" are "
                                 "supported at the moment"));
  }
}

bool TFileContentExpression::ContainsTexts(IMetaDataFormatter* pItem)
{
  const QStringList lTexts = TCustomPattern::SplitSearchTexts(fValue);
  const bool lIgnoreCase = !fCaseSensitive;
  if (TCustomPattern::IsFileSystemItem(pItem))
    return TFileContentSearch::FileContains(ContentPath(pItem, pItem->GetFormattedString(Own(vt_FullPath))), lTexts,
                                            lIgnoreCase, fWholeWordOnly, fCancellationToken);
  if (QString lText; ContentText(pItem, lText))
    return TFileContentSearch::TextContains(lText, lTexts, lIgnoreCase, fWholeWordOnly, fCancellationToken);
  if (const Ref<IStream> lStream = Supports<IStream>(pItem)) {
    const std::unique_ptr<QIODevice> lDevice = CreateOleStream(lStream);
    return TFileContentSearch::FileContains(lDevice.get(), pItem->GetFormattedString(Own(vt_Extension)), lTexts,
                                            lIgnoreCase, fWholeWordOnly, fCancellationToken);
  }
  if (const Ref<ITemporaryFile> lTemporaryFile = Supports<ITemporaryFile>(pItem))
    return TFileContentSearch::FileContains(lTemporaryFile->GetFilePath(), lTexts, lIgnoreCase, fWholeWordOnly,
                                            fCancellationToken);
  throw EOSError(ResStr("This scan target is not supported by the content search."), 1);
}

QString TFileContentExpression::ToSharePointQuery()
{
  if (fValue.isEmpty() || fValue == QStringLiteral("*"))
    return QString();
  const QString V = fWholeWordOnly ? fValue : fValue + QLatin1Char('*');
  QString lQuery = QStringLiteral("(body:") + V + QStringLiteral(" OR contents:") + V + QLatin1Char(')');
  if (TStringOperatorHelper::IsNegated(EffectiveOperator()))
    lQuery = QStringLiteral("NOT (") + lQuery + QLatin1Char(')');
  return lQuery;
}
