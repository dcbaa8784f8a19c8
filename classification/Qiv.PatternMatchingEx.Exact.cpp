/*
 * Compares a whole text, letter case ignored, with the pattern's text, or looks for that text as
 * one complete folder name inside a path. Both tests read the converted text that UpdateMembers
 * derives from the pattern and its target, so it must be renewed after either changes and before
 * the next match.
 */
#include "classification/Qiv.PatternMatchingEx.Detail.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/threading/Qiv.SysUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"

QIV_REGISTER_CLASS(TExactPattern, "Qiv.PatternMatchingEx");

using namespace QivDetail::PatternMatchingEx;

// ---- TExactPattern ------------------------------------------------------------------------

TExactPattern::TExactPattern()
{
  InitDefaults();
}

TExactPattern::TExactPattern(const QString& pPattern, TPatternType pPatternType)
{
  Construct(pPattern, GuessTarget(pPattern), pPatternType);
}

TExactPattern::TExactPattern(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType)
{
  Construct(pPattern, pPatternTarget, pPatternType);
}

void TExactPattern::SetPattern(const QString& pString)
{
  StorePattern(pString, true);
}

void TExactPattern::UpdateMembers()
{
  // Text sought in file contents is taken literally; expanding it would turn a search for a
  // variable's notation into one for its value.
  const bool lContent =
      fPatternTarget == Target(ptaFileContent) || fPatternTarget == Target(ptaFileContentCaseInsensitive);
  fConvertedPattern = lContent ? fPattern : TSystem::ExpandEnvironmentStrings(fPattern);
}

bool TExactPattern::MatchesString(QStringView pString, const TPathDelimiters& pDelimiters)
{
  if (QStringView(fConvertedPattern).compare(pString, Qt::CaseInsensitive) == 0)
    return true;
  // A path may arrive with a closing delimiter: the pattern "/a/b" also takes "/a/b/", whose last
  // character is chopped for this second comparison.
  return IsPathColumn(fPatternTarget) && EndsWithDelimiter(pString, pDelimiters) &&
         QStringView(fConvertedPattern).compare(pString.chopped(1), Qt::CaseInsensitive) == 0;
}

// The folder part of the path must hold the text as one whole folder name, between two
// delimiters of the path.
bool TExactPattern::AnyParentFolderMatches(QStringView pPath, const TPathDelimiters& pDelimiters)
{
  // The last delimiter stays, so the innermost folder is closed on both sides: "/src/lib/a.txt"
  // gives "/src/lib/".
  const QStringView lFolder = pPath.left(LastDelimiterOf(pPath, pDelimiters) + 1);
  if (!lFolder.contains(fConvertedPattern, Qt::CaseInsensitive))
    return false;
  // A failed hit moves the search on by one character: for "lib" in "/mylib/lib/" the hit at 3
  // follows "y" and fails, while the one at 7 lies between the delimiters at 6 and 10.
  for (qsizetype i = lFolder.indexOf(fConvertedPattern, 0, Qt::CaseInsensitive); i >= 0;
       i = lFolder.indexOf(fConvertedPattern, i + 1, Qt::CaseInsensitive)) {
    const qsizetype lEnd = i + fConvertedPattern.size();
    if (i > 0 && lEnd < lFolder.size() && pDelimiters.Is(lFolder[i - 1]) && pDelimiters.Is(lFolder[lEnd]) &&
        lFolder[i - 1] == lFolder[lEnd])
      return true;
  }
  return false;
}

QString TExactPattern::ToString()
{
  if (fPattern.size() >= 3 && fPattern.startsWith(QLatin1Char('"')) && fPattern.endsWith(QLatin1Char('"')))
    return fPattern;
  return QLatin1Char('"') + fPattern + QLatin1Char('"');
}
