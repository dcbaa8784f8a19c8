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
  const bool lContent =
      fPatternTarget == Target(ptaFileContent) || fPatternTarget == Target(ptaFileContentCaseInsensitive);
  fConvertedPattern = lContent ? fPattern : TSystem::ExpandEnvironmentStrings(fPattern);
}

bool TExactPattern::MatchesString(const QString& pString)
{
  if (fConvertedPattern.compare(pString, Qt::CaseInsensitive) == 0)
    return true;
  return IsPathColumn(fPatternTarget) && EndsWithDelimiter(pString) &&
         fConvertedPattern.compare(pString.chopped(1), Qt::CaseInsensitive) == 0;
}

bool TExactPattern::AnyParentFolderMatches(const QString& pPath)
{
  qsizetype lLast = pPath.size() - 1;
  while (lLast >= 0 && !IsDelimiter(pPath[lLast]))
    --lLast;
  const QString lFolder = pPath.left(lLast + 1);
  if (!lFolder.contains(fConvertedPattern, Qt::CaseInsensitive))
    return false;
  return lFolder.contains(QLatin1Char('\\') + fConvertedPattern + QLatin1Char('\\'), Qt::CaseInsensitive) ||
         lFolder.contains(QLatin1Char('/') + fConvertedPattern + QLatin1Char('/'), Qt::CaseInsensitive);
}

QString TExactPattern::ToString()
{
  if (fPattern.size() >= 3 && fPattern.startsWith(QLatin1Char('"')) && fPattern.endsWith(QLatin1Char('"')))
    return fPattern;
  return QLatin1Char('"') + fPattern + QLatin1Char('"');
}
