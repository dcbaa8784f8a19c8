// The table of the wildcard rules: each case (a text and a mask) with the answer of every
// matcher side by side, so that where they agree and where they differ is read in one
// place. tests/core runs it against the engine's rule sets, MatchesFileMask and the
// regular-expression form (WildcardToRegEx); the classification and expression tests run
// the same table through MatchesSpec and the string condition's "Matches" operator.
#pragma once

#include <QString>
#include <span>

struct TWildcardCase
{
  const char* Text; // UTF-8
  const char* Mask; // UTF-8
  bool Spec;        // MatchesSpec: shell masks of patterns and mask lists
  bool FileMask;    // MatchesFileMask: file masks of searches and registered objects
  bool Condition;   // the "Matches" operator of string conditions (also WildcardToRegEx, anchored)
  bool Delimited;   // the shell rules with "/" as a delimiter the wildcards do not cross

  QString TextString() const { return QString::fromUtf8(Text); }
  QString MaskString() const { return QString::fromUtf8(Mask); }
};

// clang-format off
inline constexpr TWildcardCase cWildcardCases[] = {
  //  text                    mask           Spec   FileMask Cond.  Delim.
  // Where all agree: "*" any run, "?" one character, letter case ignored.
  {"report.txt",             "*.txt",        true,  true,  true,  true },
  {"REPORT.TXT",             "*.txt",        true,  true,  true,  true },
  {"report.txt",             "r*.t?t",       true,  true,  true,  true },
  {"report.txt",             "*.doc",        false, false, false, false},
  {"txt",                    "*.txt",        false, false, false, false},
  {".txt",                   "*.txt",        true,  true,  true,  true },
  {"a.txt.TXT",              "*.txt",        true,  true,  true,  true },
  {"file.tar.gz",            "*.gz",         true,  true,  true,  true },
  {"file.tar.gz",            "file.*",       true,  true,  true,  true },
  {"a",                      "?",            true,  true,  true,  true },
  {"ab",                     "?",            false, false, false, false},
  {"",                       "*",            true,  true,  true,  true },
  {"",                       "",             true,  true,  true,  true },
  {"abc",                    "",             false, false, false, false},
  {"x",                      "**",           true,  true,  true,  true },
  {"aaa",                    "*a*a*a*",      true,  true,  true,  true },
  {"aa",                     "*a*a*a*",      false, false, false, false},
  {"mississippi",            "*sip*",        true,  true,  true,  true },
  {"mississippi",            "m*i*s*p",      false, false, false, false},
  {"a+b(1)[2]{3}^$|.txt",    "a+b(1)[2]{3}^$|.*", true, true, true, true},
  {"a\nb",                   "a*b",          true,  true,  true,  true },
  {"a\nb",                   "a?b",          true,  true,  true,  true },
  {"name.",                  "*.",           true,  true,  true,  true },
  {"name.",                  "name.*",       true,  true,  true,  true },
  {"name",                   "name.",        false, false, false, false},
  {"a.b",                    "*.",           false, false, false, false},
  {"\xC3\x84RGER.TXT",       "\xC3\xA4rger.*", true, true, true,  true },  // Ä / ä
  {"\xE2\x84\xAA",           "k",            true,  true,  true,  true },  // Kelvin sign folds to k
  {"\xC3\x9F",               "SS",           false, false, false, false},  // no multi-character folding
  // A trailing ".*": optional for shell masks, for file masks only on names without a dot,
  // literal for conditions.
  {"readme",                 "*.*",          true,  true,  false, true },
  {"readme",                 "readme.*",     true,  true,  false, true },
  {"x.y",                    "x.y.*",        true,  false, false, true },
  // "*." alone takes names without a dot for file masks only.
  {"readme",                 "*.",           false, true,  false, false},
  // Characters outside the basic plane: "?" takes one UTF-16 unit except in conditions,
  // which take whole code points.
  {"\xF0\x9D\x92\xB3.txt",   "?.txt",        false, false, true,  false},  // U+1D4B3
  {"\xF0\x9D\x92\xB3.txt",   "??.txt",       true,  true,  false, true },
  {"\xF0\x90\x90\x80",       "\xF0\x90\x90\xA8", false, false, true, false},  // Deseret capital / small letter
  // Delimiters: every matcher's "*" and "?" cross them; with "/" as the delimiter they do
  // not, and a "\" in a local name is an ordinary character.
  {"src/a.txt",              "*.txt",        true,  true,  true,  false},
  {"src/a.txt",              "*/*.txt",      true,  true,  true,  true },
  {"src/a.txt",              "src?a.txt",    true,  true,  true,  false},
  {"src/a.txt",              "*/*/*.txt",    false, false, false, false},
  {"a\\b.txt",               "*.txt",        true,  true,  true,  true },
  {"a\\b.txt",               "a?b.txt",      true,  true,  true,  true },
};
// clang-format on

inline constexpr std::span<const TWildcardCase> WildcardCases()
{
  return cWildcardCases;
}
