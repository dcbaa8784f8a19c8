// The one wildcard engine of the program: "*" (any run of characters) and "?" (one
// character) masks matched against names, paths and column texts. Every mask matcher is
// this engine with its own rules: the shell masks of patterns and mask lists
// (MatchesSpec), the file masks of searches and registered objects (MatchesFileMask), the
// "Matches" operator of string conditions, and the regular-expression forms of a mask
// (WildcardToRegEx, whole-word tests), which are built from the same token table.
//
// Matching is iterative with one backtrack point (the last "*"): no recursion, no
// allocation, no regular expression, linear in practice. Every routine is reentrant.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

// What one mask character stands for. This is the whole rule table of the mask syntax:
// there is no escape character and no character class.
enum class TWildcardToken : uint8_t {
  Literal, // the character itself (letter case by the rules)
  AnyRun,  // "*": any run of characters, also none
  OneChar, // "?": exactly one character
};

constexpr TWildcardToken WildcardTokenOf(QChar pChar) noexcept
{
  return pChar == u'*' ? TWildcardToken::AnyRun : pChar == u'?' ? TWildcardToken::OneChar : TWildcardToken::Literal;
}

// How a mask ending in ".*" treats names without that last part.
enum class TWildcardDotStar : uint8_t {
  Plain,           // ".*" is matched as written: a "." and any run
  Optional,        // also matches as if the ".*" were absent ("*.*" takes every name, "readme.*" "readme")
  OptionalIfNoDot, // as Optional, but only for names without any "."
};

struct TWildcardRules
{
  // Letter case: ignored by simple Unicode case folding (QChar::toCaseFolded), or exact.
  Qt::CaseSensitivity CaseSensitivity = Qt::CaseInsensitive;
  // One character is one UTF-16 unit, or one code point (a surrogate pair is one
  // character for "?", "*" never splits it and letter case folds whole code points).
  bool CodePoints = false;
  // When set, "*" and "?" never take this character, so a mask matches component by
  // component: the mask's delimiters stand for the text's delimiters one for one. Null:
  // the wildcards take every character, delimiters included.
  QChar Delimiter;
  TWildcardDotStar TrailingDotStar = TWildcardDotStar::Plain;
  // The mask exactly "*." also matches every name without a ".".
  bool StarDotMatchesNoDot = false;
};

// The rules of the program's matchers, side by side (the table test pins each one):
// - shell masks (MatchesSpec, mask lists, patterns): case ignored, UTF-16 units, "*"
//   crosses delimiters, a trailing ".*" is optional;
inline constexpr TWildcardRules cShellMaskRules{Qt::CaseInsensitive, false, QChar(), TWildcardDotStar::Optional, false};
// - file masks (MatchesFileMask): as shell masks, but the trailing ".*" is optional only
//   for names without a dot, and "*." also takes names without a dot;
inline constexpr TWildcardRules cFileMaskRules{Qt::CaseInsensitive, false, QChar(), TWildcardDotStar::OptionalIfNoDot,
                                               true};
// - the "Matches" operator of string conditions: case ignored, whole code points, the mask
//   exactly as written (no ".*" or "*." rule).
inline constexpr TWildcardRules cConditionMaskRules{Qt::CaseInsensitive, true, QChar(), TWildcardDotStar::Plain, false};

// Whether pText matches the one mask pMask (no list splitting).
bool WildcardMatches(QStringView pText, QStringView pMask, const TWildcardRules& pRules) noexcept;

// Whether pText matches one of the masks in pMasks, separated by ";". With pTrimBlanks
// the blanks around each mask are removed. Empty masks are skipped (they match nothing).
bool WildcardMatchesAny(QStringView pText, QStringView pMasks, const TWildcardRules& pRules, bool pTrimBlanks) noexcept;

// A ";"-separated mask list split once, for matching many texts against the same list:
// Matches answers as WildcardMatchesAny on the list.
class TWildcardMaskList
{
public:
  TWildcardMaskList() = default;
  TWildcardMaskList(const QString& pMasks, bool pTrimBlanks);
  TWildcardMaskList(const TWildcardMaskList& pOther);
  TWildcardMaskList& operator=(const TWildcardMaskList& pOther);

  const QString& Masks() const noexcept { return fMasks; }
  bool Matches(QStringView pText, const TWildcardRules& pRules) const noexcept;

private:
  void Split();

  QString fMasks;
  bool fTrimBlanks = false;
  std::vector<QStringView> fParts; // into fMasks, empty ones left out
};

// The regular-expression form of a mask, unanchored: "*" becomes ".*", "?" "." and each
// run of literal characters is written by pEscapeLiterals (the caller's escaping). Only
// for uses that need a regular expression (searching inside a text, external query
// languages); matching a whole text is WildcardMatches. The form answers the mask as
// written: the ".*" and "*." rules have no regular-expression form here.
QString WildcardToRegExForm(QStringView pMask, const std::function<QString(QStringView)>& pEscapeLiterals);
