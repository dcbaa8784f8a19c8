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
// Threads: filled and changed on the owner's thread; Matches, GetMatchingPattern and the
// other queries may be called from any number of threads as long as nobody changes the
// list meanwhile. The prepared masks are an immutable object made by the first match
// after a change and published with a compare-and-swap from nil (a thread that loses the
// race drops its own); a match takes no lock and copies nothing.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <QStringList>
#include <atomic>

// One mask (no ";" splitting) against a name.
bool MatchesSpec(const QString& pString, const QString& pMask);
// Several masks separated by ";", one of which must match. Without pDontStripSpaces the
// blanks around each mask are removed; empty masks are skipped.
bool MatchesSpecMultiple(const QString& pString, const QString& pMasks, bool pDontStripSpaces = false);
// The mask list with the extra rule that the mask exactly "*." stands for names without a dot.
bool MatchesWildcardList(const QString& pString, const QString& pMask);

// The local path delimiter, which AutoWildcard masks use unless a list is told another.
inline constexpr QChar cLocalPatternsDelimiter = u'/';

// The abstract mask list. Entries are kept sorted and without duplicates, both with
// letter case ignored (the order does not depend on the locale); entries beginning with
// "<||" are unchecked: kept, shown unchecked by editors, matching nothing (a local name
// may hold "<" and "|", so they are left out of matching rather than trusted to fail).
class TCustomPatterns : public TObject
{
public:
  TCustomPatterns(const QString& aName, bool pEmptyPatternsMatchAll);
  ~TCustomPatterns() override = default;
  TCustomPatterns(const TCustomPatterns&) = delete;
  TCustomPatterns& operator=(const TCustomPatterns&) = delete;

  QString Name() const { return fName; }
  void SetName(const QString& pValue) { fName = pValue; }
  // Cached by every change: the list matches every name / no name.
  bool MatchesAll() const { return fMatchesAll; }
  bool MatchesNothing() const { return fMatchesNothing; }
  // What a list without checked entries answers. Setting it renews MatchesAll and
  // MatchesNothing (for a list of only unchecked entries too).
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
  // Changes between BeginUpdate and the matching EndUpdate end in one renewal of the caches.
  void BeginUpdate();
  void EndUpdate();
  // Index of the entry equal to pString by the list's comparison; -1 when none.
  int IndexOf(const QString& pString) const;
  // Entries joined by ";"; an entry holding ";" or a double quote is written in double
  // quotes, its double quotes doubled.
  QString DelimitedText() const;
  // The same with a blank as the delimiter (entries holding a blank are quoted).
  QString SpaceText() const;
  // The entries that are not unchecked, in order, joined by ";" (no quoting).
  QString DelimitedTextNoUnchecked() const;

  // Nothing when pSource equals this list; else Name, EmptyPatternsMatchAll (and the
  // kind's own settings) and the entries are copied.
  virtual void Assign(const TCustomPatterns* pSource);
  // Replaces the entries by those of a plain list.
  void Assign(const QStringList& pSource);
  void AssignWithoutUnchecked(const TCustomPatterns* pSource);
  // Parses free text: "," ";" and tabs separate masks, and blanks when there is none of
  // those; the blanks after a separator are dropped. Any length is parsed.
  void AssignFromString(const QString& pString);
  // False for nil; else equal counts, equal EmptyPatternsMatchAll, and every entry of this
  // list held by the other (letter case ignored).
  bool Equals(const TCustomPatterns* pPatterns) const;
  // The first checked entry, in sorted order, that MatchesWildcardList accepts; empty
  // when none.
  QString GetMatchingPattern(const QString& pString) const;

  static bool PatternIsUnchecked(const QString& pPattern);

protected:
  // Every change of the entries ends here: caches renewed (once, at the end of an update).
  void Changed();
  // The kind's prepared form of the entries: dropped by every change (owner's thread),
  // made again when needed.
  virtual void ClearConvertedPatterns() const = 0;
  virtual void PrepareConvertedPatterns() const = 0;

private:
  void UpdateMatchFlags();
  // The entries joined by pDelimiter, quoted as DelimitedText describes.
  QString JoinedWith(QChar pDelimiter) const;

  int fUpdateCount = 0;
  bool fChangedInUpdate = false;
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
  ~TPatterns() override;

  // Entries without "*" or "?" also match as a folder anywhere in a path and as a path's
  // last component. Read when the masks are prepared: a change takes effect at the next
  // change of the entries.
  bool AutoWildcard() const { return fAutoWildcard; }
  void SetAutoWildcard(bool pValue) { fAutoWildcard = pValue; }
  // The path delimiter of the items' target, the only one AutoWildcard masks use: on a
  // local root ("/") a name holding "\" is one name, never a path. Default "/"; a change
  // prepares the masks again.
  QChar Delimiter() const { return fDelimiter; }
  void SetDelimiter(QChar pValue);

  // Copies AutoWildcard and Delimiter too when pSource is a TPatterns (and not equal).
  void Assign(const TCustomPatterns* pSource) override;
  using TCustomPatterns::Assign;

  // Whether the name (or path) matches one of the masks. No lock and no copy per call.
  bool Matches(const QString& pString) const;
  // The prepared masks as one ";"-separated text (prepared on demand).
  QString ConvertedPatterns() const;

protected:
  void ClearConvertedPatterns() const override;
  void PrepareConvertedPatterns() const override;

private:
  struct TPrepared;
  // The prepared masks, made and published on first use after a change.
  const TPrepared& Prepared() const;

  bool fAutoWildcard = true;
  QChar fDelimiter = cLocalPatternsDelimiter;
  // Owned; replaced only by the owner's changes, published once from nil by matches.
  mutable std::atomic<const TPrepared*> fPrepared{nullptr};
};
