// Simple mask lists: sorted, duplicate-free lists of file-name masks edited as one
// ";"-separated text (the masks of a file type group, of dialog filters). TPatterns
// answers whether a name matches any of its masks. Also the mask matching itself
// (PathMatchSpec / PathMatchSpecEx of the original platform, here our own).
//
// Mask semantics (MatchesSpec): letter case ignored; "*" any run of characters (path
// delimiters included), "?" exactly one character; a trailing ".*" is optional, so
// "*.*" matches every name and "name.*" also matches "name". These are the shell-mask
// rules of the wildcard engine (cShellMaskRules, core/base/Qiv.Wildcards.h).
//
// Ownership: a TPatterns is owned by whoever created it (a file type group owns its
// list); it is not reference counted.
// Threads: filled on the owner's thread; Matches may be called from any number of
// threads as long as nobody changes the entries meanwhile (the prepared mask list is
// built under a lock of its own).
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <QStringList>
#include <mutex>

// One mask (no ";" splitting) against a name.
bool MatchesSpec(const QString& pString, const QString& pMask);
// Several masks separated by ";", one of which must match. Without pDontStripSpaces the
// blanks around each mask are removed; empty masks are skipped.
bool MatchesSpecMultiple(const QString& pString, const QString& pMasks, bool pDontStripSpaces = false);
// The mask list with the extra rule that the mask exactly "*." stands for names without a dot.
bool MatchesWildcardList(const QString& pString, const QString& pMask);

// The abstract mask list. Entries are kept sorted (letter case ignored), without
// duplicates (letter case ignored); entries beginning with "<||" are unchecked: kept,
// shown unchecked by editors, matching nothing.
class TCustomPatterns : public TObject
{
public:
  TCustomPatterns(const QString& aName, bool pEmptyPatternsMatchAll);
  ~TCustomPatterns() override = default;
  TCustomPatterns(const TCustomPatterns&) = delete;
  TCustomPatterns& operator=(const TCustomPatterns&) = delete;

  QString Name() const { return fName; }
  void SetName(const QString& pValue) { fName = pValue; }
  bool MatchesAll() const { return fMatchesAll; }
  bool MatchesNothing() const { return fMatchesNothing; }
  bool EmptyPatternsMatchAll() const { return fEmptyPatternsMatchAll; }
  void SetEmptyPatternsMatchAll(bool pValue);

  // The string-list side.
  int Count() const { return static_cast<int>(fItems.size()); }
  QString Strings(int pIndex) const;
  const QStringList& Items() const { return fItems; }
  // Adds at the sorted position; an empty string or a duplicate is not stored. Answers
  // the index of the entry (the held one for a duplicate; Count() for an empty string).
  int Add(const QString& pString);
  void AddStrings(const QStringList& pStrings);
  void Delete(int pIndex);
  void Clear();
  // Index of the entry equal to pString ignoring case; -1 when none.
  int IndexOf(const QString& pString) const;
  // Entries joined by ";" (entries with blanks or ";" in double quotes).
  QString DelimitedText() const;
  // Entries joined by blanks.
  QString SpaceText() const;
  // The entries that are not unchecked, joined by ";" (no quoting).
  QString DelimitedTextNoUnchecked() const;

  // Nothing when pSource equals this list; else Name, EmptyPatternsMatchAll (and the
  // kind's own settings) and the entries are copied.
  virtual void Assign(const TCustomPatterns* pSource);
  // Replaces the entries by those of a plain list.
  void Assign(const QStringList& pSource);
  void AssignWithoutUnchecked(const TCustomPatterns* pSource);
  // Parses free text: "," ";" and tabs separate masks, and blanks when there is none of those.
  void AssignFromString(const QString& pString);
  // False for nil; else equal counts, equal EmptyPatternsMatchAll, and every entry of this
  // list held by the other (letter case ignored).
  bool Equals(const TCustomPatterns* pPatterns) const;
  // The first entry, in sorted order, that MatchesWildcardList accepts; empty when none.
  QString GetMatchingPattern(const QString& pString) const;

  static bool PatternIsUnchecked(const QString& pPattern);

protected:
  // Every change of the entries ends here: caches renewed.
  void Changed();
  virtual void ClearConvertedPatterns() const = 0;
  virtual void PrepareConvertedPatterns() const = 0;

private:
  QString fName;
  bool fMatchesAll = false;
  bool fMatchesNothing = true;
  bool fEmptyPatternsMatchAll = false;
  QStringList fItems;
};

class TPatterns : public TCustomPatterns
{
public:
  explicit TPatterns(const QString& aName = QString(), bool pEmptyPatternsMatchAll = false);
  TPatterns(const TCustomPatterns* pSource, bool pExcludeUnchecked);
  explicit TPatterns(const QStringList& pSource);

  bool AutoWildcard() const { return fAutoWildcard; }
  void SetAutoWildcard(bool pValue) { fAutoWildcard = pValue; }

  void Assign(const TCustomPatterns* pSource) override;
  using TCustomPatterns::Assign;

  // Whether the name (or path) matches one of the masks.
  bool Matches(const QString& pString) const;
  // The prepared mask list (built on demand).
  QString ConvertedPatterns() const;

protected:
  void ClearConvertedPatterns() const override;
  void PrepareConvertedPatterns() const override;

private:
  bool fAutoWildcard = true;
  mutable std::mutex fConvertLock; // guards the two fields below
  mutable bool fConvertedValid = false;
  mutable QString fConvertedPatterns;
};
