#include "classification/Qiv.PatternMatching.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/threading/Qiv.SysUtils.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString cUncheckedPrefix = QStringLiteral("<||");
// The separator the free-text parser turns every other separator into. The parser treats
// "," and ";" alike, so the outcome does not depend on which of them the locale uses.
const QChar cListSeparator = QLatin1Char(';');
const QChar cQuoteChar = QLatin1Char('"');

// The shell masks with the one extra rule of MatchesWildcardList: "*." also takes every
// name without a dot.
constexpr TWildcardRules cNoExtensionMaskRules{Qt::CaseInsensitive, false, QChar(), TWildcardDotStar::Optional, true};

// The list's order and identity of entries: letter case ignored.
int CompareEntries(const QString& pLeft, const QString& pRight)
{
  return pLeft.compare(pRight, Qt::CaseInsensitive);
}

bool EntryLess(const QString& pLeft, const QString& pRight)
{
  return CompareEntries(pLeft, pRight) < 0;
}

// Free text is trimmed of every control character and blank at both ends.
QString TrimBlanksAndControls(const QString& pText)
{
  static const TSysCharSet cBlanksAndControls = [] {
    TSysCharSet lResult;
    for (int i = 0; i <= ' '; ++i)
      lResult.set(i);
    return lResult;
  }();
  return TrimChars(pText, cBlanksAndControls);
}

} // namespace

bool MatchesSpec(const QString& pString, const QString& pMask)
{
  return WildcardMatches(pString, pMask, cShellMaskRules);
}

bool MatchesSpecMultiple(const QString& pString, const QString& pMasks, bool pDontStripSpaces)
{
  return WildcardMatchesAny(pString, pMasks, cShellMaskRules, !pDontStripSpaces);
}

bool MatchesWildcardList(const QString& pString, const QString& pMask)
{
  if (pMask == QLatin1String("*."))
    return WildcardMatches(pString, pMask, cNoExtensionMaskRules);
  return MatchesSpecMultiple(pString, pMask);
}

// ---- TCustomPatterns ----------------------------------------------------------------------

TCustomPatterns::TCustomPatterns(const QString& aName, bool pEmptyPatternsMatchAll)
    : fName(aName)
    , fMatchesAll(pEmptyPatternsMatchAll)
    , fMatchesNothing(!pEmptyPatternsMatchAll)
    , fEmptyPatternsMatchAll(pEmptyPatternsMatchAll)
{
}

void TCustomPatterns::SetEmptyPatternsMatchAll(bool pValue)
{
  fEmptyPatternsMatchAll = pValue;
  // A list of only unchecked entries answers like an empty one, so the flags follow the
  // setting whenever no entry is checked, not only when the list is empty.
  UpdateMatchFlags();
}

QString TCustomPatterns::Strings(int pIndex) const
{
  return fItems.at(pIndex);
}

int TCustomPatterns::IndexOf(const QString& pString) const
{
  const auto lPosition = std::lower_bound(fItems.cbegin(), fItems.cend(), pString, EntryLess);
  if (lPosition != fItems.cend() && CompareEntries(*lPosition, pString) == 0)
    return static_cast<int>(lPosition - fItems.cbegin());
  return -1;
}

int TCustomPatterns::Add(const QString& pString)
{
  if (pString.isEmpty())
    return Count();
  const auto lPosition = std::lower_bound(fItems.begin(), fItems.end(), pString, EntryLess);
  const int lIndex = static_cast<int>(lPosition - fItems.begin());
  if (lPosition != fItems.end() && CompareEntries(*lPosition, pString) == 0)
    return lIndex;
  fItems.insert(lIndex, pString);
  Changed();
  return lIndex;
}

void TCustomPatterns::AddStrings(const QStringList& pStrings)
{
  BeginUpdate();
  for (const QString& lString : pStrings)
    Add(lString);
  EndUpdate();
}

void TCustomPatterns::Delete(int pIndex)
{
  fItems.removeAt(pIndex);
  Changed();
}

void TCustomPatterns::Clear()
{
  fItems.clear();
  Changed();
}

void TCustomPatterns::BeginUpdate()
{
  ++fUpdateCount;
}

void TCustomPatterns::EndUpdate()
{
  if (fUpdateCount > 0 && --fUpdateCount == 0 && fChangedInUpdate) {
    fChangedInUpdate = false;
    Changed();
  }
}

QString TCustomPatterns::JoinedWith(QChar pDelimiter) const
{
  QStringList lParts;
  lParts.reserve(fItems.size());
  for (const QString& lItem : fItems)
    if (lItem.contains(pDelimiter) || lItem.contains(cQuoteChar))
      lParts.append(cQuoteChar + QString(lItem).replace(cQuoteChar, QStringLiteral("\"\"")) + cQuoteChar);
    else
      lParts.append(lItem);
  return lParts.join(pDelimiter);
}

QString TCustomPatterns::DelimitedText() const
{
  return JoinedWith(cListSeparator);
}

QString TCustomPatterns::SpaceText() const
{
  return JoinedWith(QLatin1Char(' '));
}

QString TCustomPatterns::DelimitedTextNoUnchecked() const
{
  QStringList lParts;
  for (const QString& lItem : fItems)
    if (!PatternIsUnchecked(lItem))
      lParts.append(lItem);
  return lParts.join(cListSeparator);
}

void TCustomPatterns::Assign(const TCustomPatterns* pSource)
{
  if (!pSource || pSource == this || Equals(pSource))
    return;
  fName = pSource->fName;
  fEmptyPatternsMatchAll = pSource->fEmptyPatternsMatchAll;
  fItems = pSource->fItems; // sorted by the same comparison
  Changed();
}

void TCustomPatterns::Assign(const QStringList& pSource)
{
  BeginUpdate();
  Clear();
  AddStrings(pSource);
  EndUpdate();
}

void TCustomPatterns::AssignWithoutUnchecked(const TCustomPatterns* pSource)
{
  if (!pSource)
    return;
  const QStringList lItems = pSource->fItems; // pSource may be this list
  BeginUpdate();
  fName = pSource->fName;
  fEmptyPatternsMatchAll = pSource->fEmptyPatternsMatchAll;
  Clear();
  for (const QString& lItem : lItems)
    if (!PatternIsUnchecked(lItem))
      Add(lItem);
  EndUpdate();
}

void TCustomPatterns::AssignFromString(const QString& pString)
{
  BeginUpdate();
  Clear();
  QString lText = pString;
  lText.replace(QLatin1Char(','), cListSeparator).replace(QLatin1Char('\t'), cListSeparator);
  if (!lText.contains(cListSeparator))
    lText.replace(QLatin1Char(' '), cListSeparator);
  lText = TrimBlanksAndControls(lText) + cListSeparator;
  // Walked by position: the text ends in a separator, so every part ends at one.
  qsizetype lStart = 0;
  while (lStart < lText.size()) {
    const qsizetype lEnd = lText.indexOf(cListSeparator, lStart);
    if (lEnd > lStart)
      Add(lText.mid(lStart, lEnd - lStart));
    lStart = lEnd + 1;
    while (lStart < lText.size() && lText[lStart] == QLatin1Char(' '))
      ++lStart;
  }
  EndUpdate();
}

bool TCustomPatterns::Equals(const TCustomPatterns* pPatterns) const
{
  if (!pPatterns)
    return false;
  if (Count() != pPatterns->Count() || fEmptyPatternsMatchAll != pPatterns->fEmptyPatternsMatchAll)
    return false;
  for (const QString& lItem : fItems)
    if (pPatterns->IndexOf(lItem) < 0)
      return false;
  return true;
}

QString TCustomPatterns::GetMatchingPattern(const QString& pString) const
{
  for (const QString& lItem : fItems)
    if (!PatternIsUnchecked(lItem) && MatchesWildcardList(pString, lItem))
      return lItem;
  return QString();
}

bool TCustomPatterns::PatternIsUnchecked(const QString& pPattern)
{
  return pPattern.startsWith(cUncheckedPrefix);
}

void TCustomPatterns::Changed()
{
  if (fUpdateCount > 0) {
    fChangedInUpdate = true;
    return;
  }
  UpdateMatchFlags();
  ClearConvertedPatterns();
}

void TCustomPatterns::UpdateMatchFlags()
{
  const bool lAllUnchecked =
      std::all_of(fItems.cbegin(), fItems.cend(), [](const QString& lItem) { return PatternIsUnchecked(lItem); });
  fMatchesAll =
      (fItems.size() == 1 && fItems.first() == QLatin1String("*")) || (lAllUnchecked && fEmptyPatternsMatchAll);
  fMatchesNothing = fItems.isEmpty() && !fEmptyPatternsMatchAll;
}

// ---- TPatterns ----------------------------------------------------------------------------

// The masks a match tries, in entry order: one text as the list shows it, and views into
// it split at ";" and trimmed, empty masks left out. Never changed once published.
struct TPatterns::TPrepared
{
  QString Text;
  std::vector<QStringView> Masks;
};

TPatterns::TPatterns(const QString& aName, bool pEmptyPatternsMatchAll)
    : TCustomPatterns(aName, pEmptyPatternsMatchAll)
{
}

TPatterns::TPatterns(const TCustomPatterns* pSource, bool pExcludeUnchecked)
    : TPatterns(QString(), false)
{
  if (pExcludeUnchecked)
    AssignWithoutUnchecked(pSource);
  else
    Assign(pSource);
}

TPatterns::TPatterns(const QStringList& pSource)
    : TPatterns(QString(), false)
{
  TCustomPatterns::Assign(pSource);
}

TPatterns::~TPatterns()
{
  delete fPrepared.load(std::memory_order_acquire);
}

void TPatterns::SetDelimiter(QChar pValue)
{
  if (pValue == fDelimiter)
    return;
  fDelimiter = pValue;
  ClearConvertedPatterns();
}

void TPatterns::Assign(const TCustomPatterns* pSource)
{
  if (!pSource || pSource == this || Equals(pSource))
    return;
  if (auto lPatterns = dynamic_cast<const TPatterns*>(pSource)) {
    fAutoWildcard = lPatterns->fAutoWildcard;
    fDelimiter = lPatterns->fDelimiter;
  }
  TCustomPatterns::Assign(pSource);
}

bool TPatterns::Matches(const QString& pString) const
{
  if (MatchesAll())
    return true;
  if (MatchesNothing())
    return false;
  for (const QStringView lMask : Prepared().Masks)
    if (WildcardMatches(pString, lMask, cShellMaskRules))
      return true;
  return false;
}

QString TPatterns::ConvertedPatterns() const
{
  return Prepared().Text;
}

const TPatterns::TPrepared& TPatterns::Prepared() const
{
  if (const TPrepared* lPrepared = fPrepared.load(std::memory_order_acquire))
    return *lPrepared;
  PrepareConvertedPatterns();
  return *fPrepared.load(std::memory_order_acquire);
}

// Owner's thread only (a change of the entries or of the delimiter): no match runs.
void TPatterns::ClearConvertedPatterns() const
{
  delete fPrepared.exchange(nullptr, std::memory_order_acq_rel);
}

// Any thread: the masks are built aside and published from nil; a thread that finds
// another's masks published first drops its own.
void TPatterns::PrepareConvertedPatterns() const
{
  if (fPrepared.load(std::memory_order_acquire))
    return;
  auto lPrepared = std::make_unique<TPrepared>();
  QStringList lMasks;
  const QString lDelimiter(fDelimiter);
  for (const QString& lItem : Items()) {
    if (PatternIsUnchecked(lItem))
      continue;
    QString lMask = lItem;
    if (lMask.endsWith(QLatin1String("*.*")))
      lMask += QLatin1String(".*");
    lMask = TSystem::ExpandEnvironmentStrings(lMask);
    lMasks.append(lMask);
    if (fAutoWildcard && !lMask.contains(QLatin1Char('*')) && !lMask.contains(QLatin1Char('?'))) {
      // The name as a folder anywhere in a path, and as the last component of a path, in
      // the delimiter of the items' target only.
      lMasks.append(QLatin1Char('*') + lDelimiter + lMask + lDelimiter + QLatin1Char('*'));
      lMasks.append(QLatin1Char('*') + lDelimiter + lMask);
    }
  }
  lPrepared->Text = lMasks.join(cListSeparator);
  for (const QStringView lPart : QStringView(lPrepared->Text).split(cListSeparator)) {
    const QStringView lMask = lPart.trimmed();
    if (!lMask.isEmpty())
      lPrepared->Masks.push_back(lMask);
  }
  const TPrepared* lExpected = nullptr;
  if (fPrepared.compare_exchange_strong(lExpected, lPrepared.get(), std::memory_order_acq_rel,
                                        std::memory_order_acquire))
    lPrepared.release();
}
