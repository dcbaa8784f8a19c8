/*
 * Turns a typed mask into a matcher. UpdateMembers expands and completes the text once, keeps the
 * result in fConvertedPattern and picks the function in fMatchesString; MatchesString then only
 * applies them to a candidate. Masks that come down to plain text with outer stars use a contains,
 * startsWith or endsWith test, others the general mask matcher. Both members are derived from text
 * and target, so a change of either must go through UpdateMembers.
 */
#include "classification/Qiv.PatternMatching.h"
#include "classification/Qiv.PatternMatchingEx.Detail.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <algorithm>

QIV_REGISTER_CLASS(TWildcardPattern, "Qiv.PatternMatchingEx");

using namespace QivDetail::PatternMatchingEx;

namespace {

// "%DATE%" (any letter case) becomes today's date in the short date format, then the
// environment variables are expanded: done once per rebuild, so a mask keeps the date of
// its rebuild.
QString ExpandDateAndEnvironment(const QString& pText)
{
  QString lText = pText;
  static const QString cDate = QStringLiteral("%DATE%");
  // The date goes in first, so the environment call never sees "%DATE%".
  if (lText.contains(cDate, Qt::CaseInsensitive))
    lText.replace(cDate, TDateUtils::DateTimeToString(Now(), dfDate, true), Qt::CaseInsensitive);
  return TSystem::ExpandEnvironmentStrings(lText);
}

} // namespace

// ---- TWildcardPattern ---------------------------------------------------------------------

TWildcardPattern::TWildcardPattern()
{
  // Nothing is built here: fMatchesString stays empty until a text, target or type is set, and
  // calling it before that throws.
  InitDefaults();
}

TWildcardPattern::TWildcardPattern(const QString& pPattern, TPatternType pPatternType)
{
  Construct(pPattern, GuessTarget(pPattern), pPatternType);
}

TWildcardPattern::TWildcardPattern(const QString& pPattern, const TShellColumnId& pPatternTarget,
                                   TPatternType pPatternType)
{
  Construct(pPattern, pPatternTarget, pPatternType);
}

void TWildcardPattern::SetPattern(const QString& pString)
{
  TCustomPattern::SetPattern(pString);
  // Must follow the base call, which rebuilds fConvertedPattern. The mask function reads that
  // member when it runs, so it sees the suffix.
  if (fConvertedPattern.endsWith(QLatin1String("*.*"), Qt::CaseInsensitive))
    fConvertedPattern += QLatin1String(".*");
}

void TWildcardPattern::UpdateMembers()
{
  const auto lMask = [this](QStringView s) { return WildcardMatchesAny(s, fConvertedPattern, cShellMaskRules, false); };
  fMatchesString = lMask;
  fEndsWithNoExtensionPattern = fPattern.endsWith(QLatin1String("*."));
  if (fEndsWithNoExtensionPattern) {
    fConvertedPattern = fPattern;
    return;
  }
  if (fPattern.size() >= 3 && fPattern.startsWith(QLatin1Char('"')) && fPattern.endsWith(QLatin1Char('"'))) {
    // Quotes suppress the added stars: "abc" in quotes has to match as a whole, though wildcards
    // inside them still work.
    fConvertedPattern = fPattern.mid(1, fPattern.size() - 2);
    return;
  }
  // Only blanks and control characters (nothing left after trimming them).
  if (std::all_of(fPattern.cbegin(), fPattern.cend(), [](QChar c) { return c.unicode() <= u' '; }))
    fPattern = QLatin1Char('*') + fPattern + QLatin1Char('*');
  const auto lHasWildcard = [](const QString& s) {
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
  };
  TPatternTarget lTarget = ptaObjectName;
  const bool lKnownTarget = TargetOf(fPatternTarget, lTarget);
  QString c;
  if (lKnownTarget && lTarget == ptaFullPath) {
    c = ExpandDateAndEnvironment(fPattern);
    if (!c.startsWith(QLatin1Char('*')) && !c.startsWith(QLatin1Char('?'))) {
      // An unrooted docs/old becomes *docs/old*; a rooted path gets only the end star and stays
      // tied to its start. A semicolon at either end suppresses the star there.
      const bool lRooted = IsRootedPath(c);
      if (!c.endsWith(QLatin1Char(';')) && !lHasWildcard(c))
        c += QLatin1Char('*');
      if (!lRooted && !c.startsWith(QLatin1Char(';')))
        c = QLatin1Char('*') + c;
    }
  } else if (lKnownTarget && lTarget == ptaFileType) {
    fConvertedPattern = fPattern;
    return;
  } else {
    c = ExpandDateAndEnvironment(fPattern);
    // Here report becomes *report*. Wildcards are looked for in the typed text, before expansion.
    if (!lHasWildcard(fPattern)) {
      if (!fPattern.startsWith(QLatin1Char(';')))
        c = QLatin1Char('*') + c;
      if (!fPattern.endsWith(QLatin1Char(';')))
        c += QLatin1Char('*');
    }
  }
  fConvertedPattern = c;
  if (c.contains(QLatin1Char(';')))
    return;
  // Outer stars come off: *report* leaves report and a contains test, report* a startsWith test. A
  // lone * leaves nothing and a*b keeps an inner star, so both stay with the mask function.
  QString s = c;
  const bool lLeading = s.startsWith(QLatin1Char('*'));
  if (lLeading)
    s.remove(0, 1);
  const bool lTrailing = !s.isEmpty() && s.endsWith(QLatin1Char('*'));
  if (lTrailing)
    s.chop(1);
  if (s.isEmpty() || lHasWildcard(s))
    return;
  fConvertedPattern = s;
  if (lLeading && lTrailing)
    fMatchesString = [s](QStringView pString) { return pString.contains(s, Qt::CaseInsensitive); };
  else if (lLeading)
    fMatchesString = [s](QStringView pString) { return pString.endsWith(s, Qt::CaseInsensitive); };
  else if (lTrailing)
    fMatchesString = [s](QStringView pString) { return pString.startsWith(s, Qt::CaseInsensitive); };
}

bool TWildcardPattern::MatchesString(QStringView pString, const TPathDelimiters& pDelimiters)
{
  if (fEndsWithNoExtensionPattern) {
    // The mask read*. is tested as read*, so readme matches and readme.txt does not.
    const QStringView m = QStringView(fConvertedPattern).chopped(1);
    if (!pString.contains(u'.'))
      return WildcardMatches(pString, m, cShellMaskRules);
    if (!ContainsDelimiter(pString, pDelimiters))
      return false;
    const QStringView lLast = NameOf(pString, pDelimiters);
    if (lLast.isEmpty() || lLast.contains(u'.'))
      return false;
    return fPatternTarget != Target(ptaFullPath) || WildcardMatches(pString, m, cShellMaskRules);
  }
  if (fMatchesString(pString))
    return true;
  // Folder paths may end in a delimiter: /srv/data/ fails *data at first and matches once the
  // delimiter is cut.
  return IsPathColumn(fPatternTarget) && EndsWithDelimiter(pString, pDelimiters) && fMatchesString(pString.chopped(1));
}

bool TWildcardPattern::MatchesAll()
{
  return TCustomPattern::MatchesAll() || (fPatternType == ptyInclude && fPattern == QLatin1String("*"));
}

QString TWildcardPattern::ToString()
{
  // Built from the typed text, because fConvertedPattern may have lost its stars.
  if (fPattern.contains(QLatin1Char('*')))
    return fPattern;
  if (fPatternTarget == Target(ptaFullPath) && IsRootedPath(fPattern))
    return fPattern + QLatin1Char('*');
  return QLatin1Char('*') + fPattern + QLatin1Char('*');
}
