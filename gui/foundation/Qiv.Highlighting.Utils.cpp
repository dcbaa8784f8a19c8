/*
 * Finds which characters of a cell's text belong to the filter's text conditions and paints boxes
 * behind them. GetHighlightPositions is the hub: it looks in the per-item cache, and on a miss
 * lets Collect walk the expression tree for conditions shown in the asked column. RunsOf turns
 * each of them into runs through ConditionPattern, which builds a regular expression, and
 * FindRuns, which applies it. DrawHighlighted hands the result to DrawHighlightBoxes. Cached runs
 * belong to one expression, so SetExpression empties the cache when it takes another.
 */
#include "gui/foundation/Qiv.Highlighting.Utils.h"

#include "classification/Qiv.PatternMatching.h"
#include "expressions/Qiv.Expressions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>

namespace {

TShellColumnId Pattern(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// A negated condition is met by what is absent from the text, so RunsOf finds nothing to mark for
// it.
bool IsNegated(TStringOperator pOperator)
{
  switch (pOperator) {
  case TStringOperator::NotEquals:
  case TStringOperator::NotStartsWith:
  case TStringOperator::NotContains:
  case TStringOperator::NotEndsWith:
  case TStringOperator::NotMatches:
  case TStringOperator::NotMatchesRegEx: return true;
  default: return false;
  }
}

// The characters that end a word: controls 0, 9, 10, 13, blank and most punctuation, but
// not "+" and not "=".
bool IsWordDelimiter(QChar pChar)
{
  const char16_t c = pChar.unicode();
  return c == 0 || c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 42) || (c >= 44 && c <= 47) ||
         (c >= 58 && c <= 60) || (c >= 62 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// A wildcard value as pieces of a regular expression: escaped literal text, "." for "?",
// and a star mark for every "*" (the caller decides what a star becomes).
struct TWildcardPiece
{
  QString Text;
  bool Star = false;
};

// Literal characters gather in lLiteral until a special one or the end flushes them, so the pieces
// keep the order of the value and no literal piece is empty. The value a*b?.txt gives a, a star,
// b, the any-character dot and \.txt.
QList<TWildcardPiece> SplitWildcard(const QString& pValue)
{
  QList<TWildcardPiece> lPieces;
  QString lLiteral;
  auto lFlush = [&] {
    if (!lLiteral.isEmpty()) {
      // Escapes every character outside [A-Za-z0-9_], "/" among them; surrogate pairs
      // stay whole.
      lPieces.append({QRegularExpression::escape(lLiteral), false});
      lLiteral.clear();
    }
  };
  for (qsizetype i = 0; i < pValue.size(); ++i) {
    const QChar c = pValue.at(i);
    if (c == u'*') {
      lFlush();
      lPieces.append({QString(), true});
    } else if (c == u'?') {
      lFlush();
      lPieces.append({QStringLiteral("."), false});
    } else if (c == u'\r' && i + 1 < pValue.size() && pValue.at(i + 1) == u'\n') {
      lFlush();
      lPieces.append({QStringLiteral("\\r\\n"), false});
      ++i;
    } else {
      lLiteral.append(c);
    }
  }
  lFlush();
  return lPieces;
}

// Without a star the pieces form one unanchored pattern, found anywhere in the text, and
// pWholeWord stays as it came. With a star they become alternatives: ab*cd gives ^ab|cd$, where
// each anchor binds its own side only. *ab* gives |ab|, whose empty alternatives yield empty
// matches that FindRuns drops. An empty value has no pieces and no star, so first() and last() are
// not reached.
QString WildcardToPattern(const QString& pValue, bool& pWholeWord)
{
  const QList<TWildcardPiece> lPieces = SplitWildcard(pValue);
  const bool lHasStar = std::any_of(lPieces.begin(), lPieces.end(), [](const TWildcardPiece& p) { return p.Star; });
  QString lResult;
  if (lHasStar) {
    // Each piece between the stars is marked on its own: the first one only at the start
    // and the last one only at the end, unless a star stands there.
    if (!lPieces.first().Star)
      lResult += u'^';
    for (const TWildcardPiece& lPiece : lPieces)
      lResult += lPiece.Star ? QStringLiteral("|") : lPiece.Text;
    if (!lPieces.last().Star)
      lResult += u'$';
    pWholeWord = false;
  } else {
    for (const TWildcardPiece& lPiece : lPieces)
      lResult += lPiece.Text;
  }
  return lResult;
}

} // namespace

void DrawHighlightBox(QPainter& pPainter, const QRectF& pBox)
{
  pPainter.save();
  pPainter.setRenderHint(QPainter::Antialiasing, true);
  // fromRgba keeps the alpha byte; a QColor constructed from the plain QRgb value would be opaque.
  pPainter.setBrush(QColor::fromRgba(cHighlightFill));
  pPainter.setPen(QPen(QColor::fromRgba(cHighlightOutline), 1));
  // Corner arcs in 4 × 4 squares: a radius of 2.
  QPainterPath lPath;
  lPath.addRoundedRect(pBox, 2, 2);
  pPainter.drawPath(lPath);
  pPainter.restore();
}

void DrawHighlightBoxes(QPainter& pPainter, const QString& pText, const THighlightPositions& pRuns,
                        const QRect& pDrawRect)
{
  const auto lLength = static_cast<int32_t>(pText.size());
  const QFontMetricsF lMetrics(pPainter.font());
  const qreal lHeight = lMetrics.height();
  const qreal lTop = pDrawRect.top() + (pDrawRect.height() / 2 - static_cast<int>(lHeight) / 2);
  for (qsizetype i = 0; i < pRuns.Positions.size() && i < cHighlightBoxesPerCell; ++i) {
    const auto [lStart, lRunLength] = pRuns.Positions.at(i);
    // A run computed on another column's text may reach past this one: only what is there.
    const int32_t lFrom = std::clamp(lStart, 0, lLength);
    // lFrom as the lower bound keeps the length from going negative. In a text of 10, the run (8,
    // 5) is cut to 8..10, while (12, 3) becomes 10..10 and is skipped, though it still counts
    // towards the box limit.
    const int32_t lTo = std::clamp(lStart + lRunLength, lFrom, lLength);
    if (lTo == lFrom)
      continue;
    const qreal lWidth = lMetrics.horizontalAdvance(pText.mid(lFrom, lTo - lFrom));
    const qreal lLeft = pDrawRect.left() + lMetrics.horizontalAdvance(pText.left(lFrom));
    DrawHighlightBox(pPainter, QRectF(lLeft - 1, lTop - 1, lWidth, lHeight));
  }
}

THighlightingProvider::THighlightingProvider(const Ref<IExpression>& pExpression)
    : fExpression(pExpression)
{
}

// Compares the objects, not their content: the same object keeps the cached runs, another one
// drops them even if it says the same.
void THighlightingProvider::SetExpression(const Ref<IExpression>& pExpression)
{
  if (pExpression.get() == fExpression.get())
    return;
  fExpression = pExpression;
  fHighlightCache.clear();
}

// Collect compares the result with the column being painted, so conditions on several columns can
// mark one cell: the extension and the file name both show in the name. Asking for the extension
// column itself finds no conditions, as they have moved to the name.
TShellColumnId THighlightingProvider::DisplayColumn(const TShellColumnId& pColumn)
{
  if (pColumn == Pattern(ptaObjectName) || pColumn == Pattern(ptaFolderName) || pColumn == Pattern(ptaFileName) ||
      pColumn == Own(vt_Extension) || pColumn == Pattern(ptaFileType))
    return Own(vt_Name);
  if (pColumn == Pattern(ptaParentFolderName) || pColumn == Own(vt_DisplayPath) ||
      pColumn == Pattern(ptaAnyParentFolderName))
    return Own(vt_DisplayPathWithoutName);
  if (pColumn == Pattern(ptaFileContent))
    return Pattern(ptaFileContentCaseInsensitive);
  return pColumn;
}

QString THighlightingProvider::ConditionPattern(TStringOperator pOperator, const QString& pValue, bool& pWholeWord)
{
  switch (pOperator) {
  case TStringOperator::MatchesRegEx: return pValue;
  case TStringOperator::Matches: return WildcardToPattern(pValue, pWholeWord);
  case TStringOperator::Equals:
  case TStringOperator::StartsWith:
  case TStringOperator::Contains:
  case TStringOperator::EndsWith: {
    QString lValue = pValue;
    // Wildcards count only for Matches; here they are taken out and the rest is literal text.
    // StartsWith with IMG*1 becomes ^IMG1. Equals gets no anchors and is marked like Contains.
    lValue.remove(u'*').remove(u'?');
    QString lPattern = WildcardToPattern(lValue, pWholeWord);
    if (lPattern.isEmpty())
      return lPattern;
    if (pOperator == TStringOperator::StartsWith)
      lPattern.prepend(u'^');
    else if (pOperator == TStringOperator::EndsWith)
      lPattern.append(u'$');
    return lPattern;
  }
  default: return QString();
  }
}

THighlightPositions THighlightingProvider::FindRuns(const QString& pPattern, const QString& pText, bool pWholeWord,
                                                    bool pCaseSensitive)
{
  THighlightPositions lRuns;
  if (pPattern.isEmpty() || pText.isEmpty())
    return lRuns;
  QRegularExpression::PatternOptions lOptions = QRegularExpression::UseUnicodePropertiesOption;
  if (!pCaseSensitive)
    lOptions |= QRegularExpression::CaseInsensitiveOption;
  const QRegularExpression lExpression(pPattern, lOptions);
  // A MatchesRegEx value arrives here as it stands, so one that does not compile gives no runs.
  if (!lExpression.isValid())
    return lRuns;
  const qsizetype lLength = pText.size();
  QRegularExpressionMatchIterator lMatches = lExpression.globalMatch(pText);
  while (lMatches.hasNext()) {
    const QRegularExpressionMatch lMatch = lMatches.next();
    const qsizetype lStart = lMatch.capturedStart();
    const qsizetype lEnd = lMatch.capturedEnd();
    if (lEnd <= lStart)
      continue; // empty matches never count
    if (pWholeWord) {
      // The text's ends are tested first, which keeps lStart - 1 and lEnd inside the string. A
      // match that itself begins or ends with a delimiter is bounded on that side. For cat, my
      // cat.jpg counts (blank before, dot after); concat.jpg does not, as n stands before it.
      const bool lStartsWord =
          lStart == 0 || IsWordDelimiter(pText.at(lStart)) || IsWordDelimiter(pText.at(lStart - 1));
      const bool lEndsWord = lEnd == lLength || IsWordDelimiter(pText.at(lEnd - 1)) || IsWordDelimiter(pText.at(lEnd));
      if (!lStartsWord || !lEndsWord)
        continue;
    }
    lRuns.AddHighlight(static_cast<int32_t>(lStart), static_cast<int32_t>(lEnd - lStart));
  }
  return lRuns;
}

void THighlightingProvider::AddFileTypeGroup(const QString& pGroup, QList<TCondition>& pConditions)
{
  const Ref<IFileTypeGroups> lGroups = TFileTypeGroupExpression::GroupsInForce();
  const Ref<IFileTypeGroup> lGroup = lGroups ? lGroups->GetGroupByCaption(pGroup) : nullptr;
  if (!lGroup || !lGroup->GetPatterns())
    return;
  const QStringList lPatterns = lGroup->GetPatterns()->Items();
  if (lPatterns.contains(QStringLiteral("*")))
    return; // a group of every file marks nothing
  // Each pattern is looked for in the name with case ignored: *.jpg becomes |\.jpg$ and marks the
  // ending .jpg.
  for (const QString& lPattern : lPatterns)
    pConditions.append({lPattern, TStringOperator::Matches, Own(vt_Name), false, false});
}

// Appends in tree order, which is also the order in which runs are found. The AND test is made on
// children, so the root is collected without one. An OR group passes untested, and FindRuns then
// shows which of its conditions have something to mark.
void THighlightingProvider::Collect(IExpression* pNode, IMetaDataFormatter* pItem, const TShellColumnId& pColumn,
                                    QList<TCondition>& pConditions) const
{
  if (pNode->GetActive()) {
    if (auto* lBound = dynamic_cast<IMetaDataExpression*>(pNode)) {
      const TShellColumnId lColumn = lBound->GetMetaData();
      if (DisplayColumn(lColumn) == pColumn) {
        if (auto* lString = dynamic_cast<IStringExpression*>(pNode)) {
          // A file type condition holds the caption of a group, not text to look for, so the
          // group's patterns take its place.
          if (lColumn == Pattern(ptaFileType))
            AddFileTypeGroup(lString->GetValue(), pConditions);
          else
            pConditions.append({lString->GetValue(), lString->GetOperator(), lColumn, lString->GetWholeWordOnly(),
                                lString->GetCaseSensitive()});
        }
      }
    }
  }
  auto* lContainer = dynamic_cast<IMultiExpression*>(pNode);
  if (!lContainer)
    return;
  for (const Ref<IExpression>& lChild : lContainer->GetSubExpressions()) {
    if (!lChild)
      continue;
    // An AND group that fails for the item gave nothing of its match: none of it is marked.
    if (lChild->GetActive() && dynamic_cast<TExpressionAnd*>(lChild.get())) {
      const Ref<IMatchResult> lResult = lChild->Matches(pItem);
      if (!lResult || lResult->Value() != TMatchResultValue::Match)
        continue;
    }
    Collect(lChild.get(), pItem, pColumn, pConditions);
  }
}

THighlightPositions THighlightingProvider::RunsOf(const TCondition& pCondition, IMetaDataFormatter* pItem)
{
  TShellColumnId lColumn = pCondition.Column;
  TStringOperator lOperator = pCondition.Operator;
  // The folder is only a part of the path searched here, so an anchored operator could miss it:
  // StartsWith photos turns into Matches photos and is found anywhere in the path. Negation is
  // carried over for the next test to drop.
  if (lColumn == Pattern(ptaParentFolderName) || lColumn == Pattern(ptaAnyParentFolderName)) {
    lColumn = Own(vt_DisplayPathWithoutName);
    lOperator = IsNegated(lOperator) ? TStringOperator::NotMatches : TStringOperator::Matches;
  }
  if (IsNegated(lOperator))
    return {};
  bool lWholeWord = pCondition.WholeWordOnly;
  const QString lPattern = ConditionPattern(lOperator, pCondition.Value, lWholeWord);
  THighlightPositions lRuns =
      FindRuns(lPattern, pItem->GetFormattedString(lColumn), lWholeWord, pCondition.CaseSensitive);
  if (lColumn == Own(vt_Extension) && !lRuns.IsEmpty()) {
    // The extension is shown inside the name, after the name without it.
    const auto lShift = static_cast<int32_t>(pItem->GetFormattedString(Own(vt_NameWithoutExtension)).size());
    for (auto& lRun : lRuns.Positions)
      lRun.first += lShift;
  }
  return lRuns;
}

THighlightPositions THighlightingProvider::GetHighlightPositions(IMetaDataFormatter* pItem,
                                                                 const TShellColumnId& pMetaData)
{
  if (!pItem)
    return {};
  auto lCached = fHighlightCache.find(pItem);
  if (lCached != fHighlightCache.end()) {
    for (const auto& [lColumn, lRuns] : lCached->Cells)
      if (lColumn == pMetaData)
        return lRuns;
  }
  THighlightPositions lRuns;
  if (fExpression) {
    QList<TCondition> lConditions;
    Collect(fExpression.get(), pItem, pMetaData, lConditions);
    for (const TCondition& lCondition : lConditions)
      lRuns.Combine(RunsOf(lCondition, pItem));
  }
  if (lCached == fHighlightCache.end()) {
    // Reached only for a new item, when lCached is the end iterator, so clearing invalidates
    // nothing still in use; the insert then supplies the iterator for the append below.
    if (fHighlightCache.size() >= cMaxCachedItems)
      fHighlightCache.clear();
    lCached = fHighlightCache.insert(pItem, TCacheEntry{Ref<IMetaDataFormatter>(pItem), {}});
  }
  // Empty results are stored too, so a cell without matches is not evaluated again at each
  // repaint.
  lCached->Cells.append({pMetaData, lRuns});
  return lRuns;
}

void THighlightingProvider::DrawHighlighted(IMetaDataFormatter* pItem, const TShellColumnId& pMetaData,
                                            QPainter& pPainter, const QRect& pDrawRect)
{
  const THighlightPositions lRuns = GetHighlightPositions(pItem, pMetaData);
  if (!lRuns.IsEmpty())
    DrawHighlightBoxes(pPainter, pItem->GetFormattedString(pMetaData), lRuns, pDrawRect);
}
