// The vocabulary of include/exclude patterns: what a pattern is (IPattern), what a list of
// them answers (IPatterns), the pattern types and classes, and the options of a pattern
// list's text form.
//
// A pattern names its target as a column id (TShellColumnId), so that a pattern can in
// principle address any column; the ten pattern targets (TPatternTarget) convert to and
// from those ids through TPatternTargetHelper (core/columns).
//
// Threads: matching operations may be called by many threads at once; setters belong to
// the thread that owns the pattern or list (see the implementing classes).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Validate.h" // ISanitize
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.DateUtils.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <cstdint>

class IHierarchicalBase;

enum TPatternType : uint8_t { ptyInclude, ptyExclude };
QIV_ENUM_NAMES(TPatternType, "ptyInclude", "ptyExclude");

enum TPatternClass : uint8_t { pcWildcard, pcRegEx, pcExact };
QIV_ENUM_NAMES(TPatternClass, "pcWildcard", "pcRegEx", "pcExact");

using TPatternTypes = TEnumSet<TPatternType, 2>;
using TPatternTargets = TEnumSet<TPatternTarget, 16>;

// One include or exclude condition on a file-system item. Matching may run on any number
// of threads at once; the setters are for the owning thread.
class IPattern : public virtual IInterface
{
public:
  // False for nil or another class; otherwise equal texts (letter case ignored), types,
  // targets and, with pConsiderActive, Active.
  virtual bool Equals(const Ref<IPattern>& pPattern, bool pConsiderActive) = 0;
  // The pattern tested against a path. With pConsiderPatternType an exclude pattern
  // answers the inverted result. An empty path never matches (before the inversion).
  virtual bool Matches(const QString& pPath, bool pConsiderPatternType) = 0;
  // The same against an item's column texts.
  virtual bool Matches(IMetaDataFormatter* pEnumerator, bool pConsiderPatternType) = 0;
  virtual bool MatchesAll() = 0;
  // Whether a folder of that full path can still lead to a match (path includes only).
  virtual bool FullPathCanBeReached(const QString& pFullPath) = 0;
  // The display form of the kind ("*abc*", "/x/i", "\"name\"").
  virtual QString ToString() = 0;
  // The implementing class.
  virtual const QMetaObject* ClassType() = 0;
  virtual QString GetPattern() = 0;
  virtual TShellColumnId GetTarget() = 0;
  virtual TPatternType GetPatternType() = 0;
  virtual TPatternClass PatternClass() = 0;
  virtual bool GetActive() = 0;
  // Active := source.Active, then text, target and type; the receiver keeps its kind.
  virtual void Assign(const Ref<IPattern>& pSource) = 0;
  virtual void SetPattern(const QString& pString) = 0;
  virtual void SetTarget(const TShellColumnId& pValue) = 0;
  virtual void SetPatternType(TPatternType pValue) = 0;
  virtual void SetActive(bool pValue) = 0;
};

using IPatternEnumerable = IEnumerable<Ref<IPattern>>;

// The options of IPatterns::ToString.
struct TPatternsToStringRepresentationOptions
{
  bool fActivePatternsOnly = true;
  TPatternTypes fIncludedPatternTypes;    // empty: all types
  TMetaDataArray fIncludedPatternTargets; // empty: all targets
  bool fAddUncheckedPrefixForInactivePatterns = false;
  QString fDelimiter = QStringLiteral("; ");

  static TPatternsToStringRepresentationOptions Create(bool pActivePatternsOnly, TPatternTypes pIncludedPatternTypes,
                                                       const TMetaDataArray& pIncludedPatternTargets,
                                                       const QString& pDelimiter,
                                                       bool pAddUncheckedPrefixForInactivePatterns);
  // (true, all types, all targets, no unchecked prefix, "; ").
  static TPatternsToStringRepresentationOptions Default();

  bool ActivePatternsOnly() const { return fActivePatternsOnly; }
  TPatternTypes IncludedPatternTypes() const { return fIncludedPatternTypes; }
  TMetaDataArray IncludedPatternTargets() const { return fIncludedPatternTargets; }
  bool AddUncheckedPrefixForInactivePatterns() const { return fAddUncheckedPrefixForInactivePatterns; }
  QString Delimiter() const { return fDelimiter; }
};

// An ordered list of patterns. Evaluation (Matches, StopTraversing, GetMatchingPattern,
// Count) may run on many threads at once; changes are for the owning thread but are
// locked against running evaluations. Enumeration walks a snapshot.
class IPatterns : public virtual IPatternEnumerable
{
public:
  // Include patterns of one target group are alternatives, different groups must all
  // match, any matching active exclude rejects.
  virtual bool Matches(const QString& pPath) = 0;
  virtual bool Matches(IHierarchicalBase* pEnumerator, bool pTraversingFullHierarchy) = 0;
  // The first active pattern (of either type) that matches the item; nil when none.
  virtual Ref<IPattern> GetMatchingPattern(IHierarchicalBase* pEnumerator) = 0;
  virtual bool MatchesAll() = 0;
  // Nothing is added when an equal pattern (Active aside) is held; an active newcomer
  // activates the held one.
  virtual void Add(const Ref<IPattern>& pPattern) = 0;
  // A pattern of the class for pPatternClass, created with (text, target, type).
  virtual void Add(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType,
                   TPatternClass pPatternClass) = 0;
  // One pattern string with its marks ("<||", "(+)", "(-)", "/re/i", "\"exact\"").
  virtual void Add(const QString& pPattern, TPatternType pPatternType) = 0;
  // A ";"-separated text of pattern strings.
  virtual void AddStrings(const QString& pStrings, TPatternType pPatternType) = 0;
  virtual void AddStrings(const QStringList& pStrings, TPatternType pPatternType) = 0;
  // Clear, copy the source's settings when it is a pattern list, add (active) patterns,
  // then deactivate invalid ones. Patterns are shared, not copied.
  virtual void Assign(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly) = 0;
  virtual void AddRange(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly) = 0;
  virtual void Clear() = 0;
  virtual bool Equal(const Ref<IPatterns>& pPatterns, bool pActiveOnly) = 0;
  // An active pattern with a target in pPatternTargets (any when empty) and a type in
  // pPatternTypes (any when empty).
  virtual bool Contains(const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes) = 0;
  // True when the folder item need not be entered (a file: always true).
  virtual bool StopTraversing(IHierarchicalBase* pEnumerator) = 0;
  virtual int Count(bool pActiveOnly) = 0;
  virtual QString ToString(const TPatternsToStringRepresentationOptions& pOptions) = 0;
};
