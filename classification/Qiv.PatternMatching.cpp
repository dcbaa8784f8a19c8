#include "classification/Qiv.PatternMatching.h"

#include "core/base/Qiv.Wildcards.h"
#include "core/threading/Qiv.SysUtils.h"

#include <algorithm>

namespace {

const QString cUncheckedPrefix = QStringLiteral("<||");
// The separator the free-text parser turns every other separator into.
const QChar cListSeparator = QLatin1Char(';');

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
  if (pMask != QLatin1String("*."))
    return MatchesSpecMultiple(pString, pMask);
  return !pString.contains(QLatin1Char('.')) || MatchesSpec(pString, pMask);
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
  if (fItems.isEmpty()) {
    fMatchesAll = pValue;
    fMatchesNothing = !pValue;
  }
}

QString TCustomPatterns::Strings(int pIndex) const
{
  return fItems.at(pIndex);
}

int TCustomPatterns::IndexOf(const QString& pString) const
{
  for (int i = 0; i < fItems.size(); ++i)
    if (fItems[i].compare(pString, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TCustomPatterns::Add(const QString& pString)
{
  if (pString.isEmpty())
    return Count();
  const auto lPosition =
      std::lower_bound(fItems.begin(), fItems.end(), pString,
                       [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  const int lIndex = static_cast<int>(lPosition - fItems.begin());
  if (lPosition != fItems.end() && lPosition->compare(pString, Qt::CaseInsensitive) == 0)
    return lIndex;
  fItems.insert(lIndex, pString);
  Changed();
  return lIndex;
}

void TCustomPatterns::AddStrings(const QStringList& pStrings)
{
  for (const QString& lString : pStrings)
    Add(lString);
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

QString TCustomPatterns::DelimitedText() const
{
  QStringList lParts;
  for (const QString& lItem : fItems)
    lParts.append(lItem.contains(QLatin1Char(';')) || lItem.contains(QLatin1Char(' '))
                      ? QLatin1Char('"') + QString(lItem).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                            QLatin1Char('"')
                      : lItem);
  return lParts.join(QLatin1Char(';'));
}

QString TCustomPatterns::SpaceText() const
{
  return fItems.join(QLatin1Char(' '));
}

QString TCustomPatterns::DelimitedTextNoUnchecked() const
{
  QStringList lParts;
  for (const QString& lItem : fItems)
    if (!PatternIsUnchecked(lItem))
      lParts.append(lItem);
  return lParts.join(QLatin1Char(';'));
}

void TCustomPatterns::Assign(const TCustomPatterns* pSource)
{
  if (!pSource || pSource == this || Equals(pSource))
    return;
  fName = pSource->fName;
  fEmptyPatternsMatchAll = pSource->fEmptyPatternsMatchAll;
  fItems = pSource->fItems;
  Changed();
}

void TCustomPatterns::Assign(const QStringList& pSource)
{
  fItems.clear();
  for (const QString& lString : pSource)
    Add(lString);
  Changed();
}

void TCustomPatterns::AssignWithoutUnchecked(const TCustomPatterns* pSource)
{
  fName = pSource->fName;
  fEmptyPatternsMatchAll = pSource->fEmptyPatternsMatchAll;
  fItems.clear();
  for (const QString& lItem : pSource->fItems)
    if (!PatternIsUnchecked(lItem))
      Add(lItem);
  Changed();
}

void TCustomPatterns::AssignFromString(const QString& pString)
{
  fItems.clear();
  QString lText = pString;
  lText.replace(QLatin1Char(','), cListSeparator).replace(QLatin1Char('\t'), cListSeparator);
  if (!lText.contains(cListSeparator))
    lText.replace(QLatin1Char(' '), cListSeparator);
  lText = lText.trimmed() + cListSeparator;
  while (!lText.isEmpty()) {
    const qsizetype lEnd = lText.indexOf(cListSeparator);
    const QString lPart = lText.left(lEnd);
    if (!lPart.isEmpty())
      Add(lPart);
    qsizetype lNext = lEnd + 1;
    while (lNext < lText.size() && lText[lNext] == QLatin1Char(' '))
      ++lNext;
    lText = lText.mid(lNext);
  }
  Changed();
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
    if (MatchesWildcardList(pString, lItem))
      return lItem;
  return QString();
}

bool TCustomPatterns::PatternIsUnchecked(const QString& pPattern)
{
  return pPattern.startsWith(cUncheckedPrefix, Qt::CaseInsensitive);
}

void TCustomPatterns::Changed()
{
  const bool lAllUnchecked =
      std::all_of(fItems.cbegin(), fItems.cend(), [](const QString& lItem) { return PatternIsUnchecked(lItem); });
  fMatchesAll =
      (fItems.size() == 1 && fItems.first() == QLatin1String("*")) || (lAllUnchecked && fEmptyPatternsMatchAll);
  fMatchesNothing = fItems.isEmpty() && !fEmptyPatternsMatchAll;
  ClearConvertedPatterns();
}

// ---- TPatterns ----------------------------------------------------------------------------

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

void TPatterns::Assign(const TCustomPatterns* pSource)
{
  if (auto lPatterns = dynamic_cast<const TPatterns*>(pSource); lPatterns && lPatterns != this)
    fAutoWildcard = lPatterns->fAutoWildcard;
  TCustomPatterns::Assign(pSource);
}

bool TPatterns::Matches(const QString& pString) const
{
  if (MatchesAll())
    return true;
  if (MatchesNothing())
    return false;
  return MatchesSpecMultiple(pString, ConvertedPatterns(), true);
}

QString TPatterns::ConvertedPatterns() const
{
  std::lock_guard lGuard(fConvertLock);
  if (!fConvertedValid)
    PrepareConvertedPatterns();
  return fConvertedPatterns;
}

void TPatterns::ClearConvertedPatterns() const
{
  std::lock_guard lGuard(fConvertLock);
  fConvertedValid = false;
  fConvertedPatterns.clear();
}

// Called with fConvertLock held.
void TPatterns::PrepareConvertedPatterns() const
{
  QStringList lMasks;
  for (const QString& lItem : Items()) {
    QString lMask = lItem;
    if (lMask.endsWith(QLatin1String("*.*"), Qt::CaseInsensitive))
      lMask += QLatin1String(".*");
    lMask = TSystem::ExpandEnvironmentStrings(lMask);
    lMasks.append(lMask);
    if (fAutoWildcard && !lMask.contains(QLatin1Char('*')) && !lMask.contains(QLatin1Char('?'))) {
      // The name as a folder anywhere in a path, and as the last component of a path.
      lMasks.append(QLatin1String("*/") + lMask + QLatin1String("/*"));
      lMasks.append(QLatin1String("*/") + lMask);
      lMasks.append(QLatin1String("*\\") + lMask + QLatin1String("\\*"));
      lMasks.append(QLatin1String("*\\") + lMask);
    }
  }
  fConvertedPatterns = lMasks.join(QLatin1Char(';'));
  fConvertedValid = true;
}
