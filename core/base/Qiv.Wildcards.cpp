#include "core/base/Qiv.Wildcards.h"

namespace {

// The character at pIndex and its length in UTF-16 units: a whole surrogate pair when
// code points are asked for, otherwise one unit (a lone surrogate is one character).
inline char32_t CharAt(QStringView pText, qsizetype pIndex, bool pCodePoints, qsizetype& pLength) noexcept
{
  const char16_t lUnit = pText[pIndex].unicode();
  if (pCodePoints && QChar::isHighSurrogate(lUnit) && pIndex + 1 < pText.size() &&
      QChar::isLowSurrogate(pText[pIndex + 1].unicode())) {
    pLength = 2;
    return QChar::surrogateToUcs4(lUnit, pText[pIndex + 1].unicode());
  }
  pLength = 1;
  return lUnit;
}

inline bool SameChar(char32_t pLeft, char32_t pRight, bool pFoldCase) noexcept
{
  if (pLeft == pRight)
    return true;
  if (!pFoldCase)
    return false;
  if ((pLeft | pRight) < 0x80) {
    const auto lLower = [](char32_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; };
    return lLower(pLeft) == lLower(pRight);
  }
  return QChar::toCaseFolded(pLeft) == QChar::toCaseFolded(pRight);
}

bool IsLiteralTail(QStringView pMask) noexcept
{
  for (QChar lChar : pMask)
    if (WildcardTokenOf(lChar) != TWildcardToken::Literal)
      return false;
  return true;
}

// UTF-16 units compared one by one (no code points: the caller's rules count units).
bool EndsWith(QStringView pText, QStringView pTail, bool pFoldCase) noexcept
{
  if (pTail.size() > pText.size())
    return false;
  const qsizetype lOffset = pText.size() - pTail.size();
  for (qsizetype i = 0; i < pTail.size(); ++i)
    if (!SameChar(pTail[i].unicode(), pText[lOffset + i].unicode(), pFoldCase))
      return false;
  return true;
}

// The first index from pFrom on where pLiteral, the mask character after a "*", could
// match: ASCII characters that differ from it are passed over. Any other character may
// equal it when folded, so the search stops there and leaves it to the comparison.
qsizetype NextPossibleStart(QStringView pText, qsizetype pFrom, char16_t pLiteral, bool pFoldCase) noexcept
{
  if (pLiteral >= 0x80)
    return pFrom;
  const auto lLower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  const char16_t lWanted = pFoldCase ? lLower(pLiteral) : pLiteral;
  qsizetype i = pFrom;
  for (; i < pText.size(); ++i) {
    const char16_t lUnit = pText[i].unicode();
    if (lUnit >= 0x80 || (pFoldCase ? lLower(lUnit) : lUnit) == lWanted)
      break;
  }
  return i;
}

// "*" and "?" over the whole of pText. Keeps one backtrack point, the last "*": when a
// later part fails, that "*" takes one more character (up to where the literal after it
// can match) and the rest is tried again.
bool Glob(QStringView pText, QStringView pMask, bool pCodePoints, bool pFoldCase) noexcept
{
  qsizetype t = 0, m = 0, lStarMask = -1, lStarText = 0;
  while (t < pText.size()) {
    if (m < pMask.size()) {
      const TWildcardToken lToken = WildcardTokenOf(pMask[m]);
      if (lToken == TWildcardToken::AnyRun) {
        lStarMask = m++;
        lStarText = t;
        if (m == pMask.size())
          return true; // a final "*" takes the rest
        if (!pCodePoints && IsLiteralTail(pMask.sliced(m)))
          return EndsWith(pText.sliced(t), pMask.sliced(m), pFoldCase); // "*.txt": one comparison
        continue;
      }
      qsizetype lTextLength;
      const char32_t lTextChar = CharAt(pText, t, pCodePoints, lTextLength);
      if (lToken == TWildcardToken::OneChar) {
        ++m;
        t += lTextLength;
        continue;
      }
      qsizetype lMaskLength;
      if (SameChar(CharAt(pMask, m, pCodePoints, lMaskLength), lTextChar, pFoldCase)) {
        m += lMaskLength;
        t += lTextLength;
        continue;
      }
    }
    if (lStarMask < 0)
      return false;
    qsizetype lSkipped;
    CharAt(pText, lStarText, pCodePoints, lSkipped);
    lStarText += lSkipped;
    m = lStarMask + 1;
    if (WildcardTokenOf(pMask[m]) == TWildcardToken::Literal)
      lStarText = NextPossibleStart(pText, lStarText, pMask[m].unicode(), pFoldCase);
    t = lStarText;
  }
  while (m < pMask.size() && WildcardTokenOf(pMask[m]) == TWildcardToken::AnyRun)
    ++m;
  return m == pMask.size();
}

// Glob, component by component when the wildcards stop at a delimiter: the k-th component
// of the mask matches the k-th component of the text, and both have as many.
bool GlobByRules(QStringView pText, QStringView pMask, const TWildcardRules& pRules) noexcept
{
  const bool lFoldCase = pRules.CaseSensitivity == Qt::CaseInsensitive;
  if (pRules.Delimiter.isNull())
    return Glob(pText, pMask, pRules.CodePoints, lFoldCase);
  qsizetype lTextStart = 0, lMaskStart = 0;
  for (;;) {
    const qsizetype lTextEnd = pText.indexOf(pRules.Delimiter, lTextStart);
    const qsizetype lMaskEnd = pMask.indexOf(pRules.Delimiter, lMaskStart);
    if ((lTextEnd < 0) != (lMaskEnd < 0))
      return false;
    const QStringView lText = lTextEnd < 0 ? pText.sliced(lTextStart) : pText.sliced(lTextStart, lTextEnd - lTextStart);
    const QStringView lMask = lMaskEnd < 0 ? pMask.sliced(lMaskStart) : pMask.sliced(lMaskStart, lMaskEnd - lMaskStart);
    if (!Glob(lText, lMask, pRules.CodePoints, lFoldCase))
      return false;
    if (lTextEnd < 0)
      return true;
    lTextStart = lTextEnd + 1;
    lMaskStart = lMaskEnd + 1;
  }
}

} // namespace

bool WildcardMatches(QStringView pText, QStringView pMask, const TWildcardRules& pRules) noexcept
{
  if (pRules.StarDotMatchesNoDot && pMask == u"*." && !pText.contains(u'.'))
    return true;
  if (GlobByRules(pText, pMask, pRules))
    return true;
  if (pRules.TrailingDotStar == TWildcardDotStar::Plain || !pMask.endsWith(u".*"))
    return false;
  if (pRules.TrailingDotStar == TWildcardDotStar::OptionalIfNoDot && pText.contains(u'.'))
    return false;
  return GlobByRules(pText, pMask.chopped(2), pRules);
}

namespace {

// Calls pVisit with each mask of the list that is not empty, in order, until it answers true.
template <class TVisit>
bool AnyMask(QStringView pMasks, bool pTrimBlanks, TVisit pVisit)
{
  qsizetype lStart = 0;
  for (;;) {
    const qsizetype lEnd = pMasks.indexOf(u';', lStart);
    QStringView lMask = lEnd < 0 ? pMasks.sliced(lStart) : pMasks.sliced(lStart, lEnd - lStart);
    if (pTrimBlanks)
      lMask = lMask.trimmed();
    if (!lMask.isEmpty() && pVisit(lMask))
      return true;
    if (lEnd < 0)
      return false;
    lStart = lEnd + 1;
  }
}

} // namespace

bool WildcardMatchesAny(QStringView pText, QStringView pMasks, const TWildcardRules& pRules, bool pTrimBlanks) noexcept
{
  return AnyMask(pMasks, pTrimBlanks, [&](QStringView pMask) { return WildcardMatches(pText, pMask, pRules); });
}

TWildcardMaskList::TWildcardMaskList(const QString& pMasks, bool pTrimBlanks)
    : fMasks(pMasks)
    , fTrimBlanks(pTrimBlanks)
{
  Split();
}

TWildcardMaskList::TWildcardMaskList(const TWildcardMaskList& pOther)
    : fMasks(pOther.fMasks)
    , fTrimBlanks(pOther.fTrimBlanks)
{
  Split();
}

TWildcardMaskList& TWildcardMaskList::operator=(const TWildcardMaskList& pOther)
{
  if (this != &pOther) {
    fMasks = pOther.fMasks;
    fTrimBlanks = pOther.fTrimBlanks;
    Split();
  }
  return *this;
}

void TWildcardMaskList::Split()
{
  fParts.clear();
  AnyMask(fMasks, fTrimBlanks, [this](QStringView pMask) {
    fParts.push_back(pMask);
    return false;
  });
}

bool TWildcardMaskList::Matches(QStringView pText, const TWildcardRules& pRules) const noexcept
{
  for (QStringView lMask : fParts)
    if (WildcardMatches(pText, lMask, pRules))
      return true;
  return false;
}

QString WildcardToRegExForm(QStringView pMask, const std::function<QString(QStringView)>& pEscapeLiterals)
{
  QString lResult;
  qsizetype lRunStart = 0;
  const auto lFlushRun = [&](qsizetype pEnd) {
    if (pEnd > lRunStart)
      lResult += pEscapeLiterals(pMask.sliced(lRunStart, pEnd - lRunStart));
  };
  for (qsizetype i = 0; i < pMask.size(); ++i) {
    const TWildcardToken lToken = WildcardTokenOf(pMask[i]);
    if (lToken == TWildcardToken::Literal)
      continue;
    lFlushRun(i);
    lResult += lToken == TWildcardToken::AnyRun ? QStringLiteral(".*") : QStringLiteral(".");
    lRunStart = i + 1;
  }
  lFlushRun(pMask.size());
  return lResult;
}
