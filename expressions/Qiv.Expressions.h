// Filter expressions: the match results, the abstract base, the compounds (And, Or and the
// container that only carries sub-expressions through persistence), the negatable base,
// the column conditions on text, attributes and dates, the file-type-group condition,
// the parameter record of text conditions and helpers over whole trees.
//
// Objects are counted (Make<T>, Ref<T>) and used through IExpression and its companions.
// Every expression is a TPublishedObject: its published properties are what the settings
// store holds (an element per property, "Type" naming the class; compounds hold one
// "Item" child per sub-expression and nothing else). The classes are registered under the
// unit name "Qiv.Expressions" so that a reader can make them from a stored class name.
//
// Threads: built and edited on one thread, then matched from many. The only writes while
// matching are lazily created shared results, published with a compare-and-swap from nil.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

#include <QMetaProperty>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// ---- Match results ------------------------------------------------------------------------

class TMatchResult : public TInterfacedObject, public virtual IMatchResult
{
public:
  // Value Match with the reason pMessage.
  explicit TMatchResult(const QString& pMessage);
  TMatchResult(TMatchResultValue pValue, const QString& pMessage);

  // The two shared failure results (reason "No match"); the same object on every call,
  // kept for the whole process and not counted.
  static Ref<IMatchResult> NoMatch();
  static Ref<IMatchResult> NeverMatch();

  QString ToString() override { return fMessage; }
  TMatchResultValue Value() override { return fValue; }

protected:
  TMatchResultValue fValue;
  QString fMessage;
};

// Given to items reported because a folder above them matched.
class TChildMatchReason : public TMatchResult
{
public:
  explicit TChildMatchReason(const QString& pParentMessage);
};

// The result of a matching And: its reason joins the sub-results' reasons with "AND".
// The text is built eagerly, so the object is read-only once made.
class TAndMatchResult : public TMatchResult
{
public:
  explicit TAndMatchResult(const TMatchResults& pSubMatchResults);

private:
  TMatchResults fSubMatchResults;
};

// ---- Base classes -------------------------------------------------------------------------

class IMultiExpression;

class TBaseExpression : public TPublishedObject,
                        public virtual IClassType,
                        public virtual IQIVSerializable,
                        public virtual IExpression
{
  Q_OBJECT
  Q_PROPERTY(bool Active READ GetActive WRITE SetActive)

public:
  TBaseExpression();

  void SetActive(bool Value) override;
  bool GetActive() const override { return fActive; }
  bool IsEmpty() override { return false; }
  Ref<IMultiExpression> AndWith(const Ref<IExpression>& Other) override;
  Ref<IMultiExpression> OrWith(const Ref<IExpression>& Other) override;
  QString ToXMLString() override;
  int GetCost() override { return 10; }
  bool IsEqualTo(IExpression* Other) override;
  const QMetaObject* ClassType() override { return metaObject(); }

  // Writes "Type" and the published properties (section pPrefix, created when missing).
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // Reads the published properties from the section pPrefix (never created); true when at
  // least one was found. Missing values leave the properties as they are.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

  // Both objects have the same class name.
  static bool HaveSameType(IExpression* pExpression1, IExpression* pExpression2);
  // The class name as stored in "Type" ("TStringExpression").
  QString ExpressionClassName() const;

protected:
  // Values the generic property rules cannot store (records that are no gadgets). Answer
  // true when the property was handled.
  virtual bool WriteSpecialProperty(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty);
  virtual bool ReadSpecialProperty(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty, bool& pFound);
  // Runs after a successful read (string conditions rebuild their derived state).
  virtual void AfterRead() {}

  static bool IsFolder(IMetaDataFormatter* pItem);
  // AttributesUnknown for items without attribute information.
  static TAttributes GetItemAttributes(IMetaDataFormatter* pItem);
  static bool IsOffline(IMetaDataFormatter* pItem);

private:
  bool fActive = true;
};

// Compounds. The active list is a snapshot rebuilt by Add, Remove, Clear, SetActive and
// Optimize.
class TMultiExpression : public TBaseExpression,
                         public virtual IMultiExpression,
                         public virtual IEnumerable<Ref<IExpression>>
{
  Q_OBJECT

public:
  TMultiExpression() = default;

  // A new compound of the class pClass (a registered descendant of TMultiExpression, or
  // TContainerExpression) holding the non-nil expressions in order.
  static Ref<IMultiExpression> Combine(const QMetaObject* pClass, const TExpressions& pExpressions);
  template <class T>
  static Ref<IMultiExpression> Combine(const TExpressions& pExpressions)
  {
    Ref<T> lResult = Make<T>();
    for (const Ref<IExpression>& lExpression : pExpressions)
      if (lExpression)
        lResult->Add(lExpression);
    return lResult;
  }

  void Add(const Ref<IExpression>& Expression) override;
  void Remove(IExpression* Expression) override;
  void Clear() override;
  int Count() override { return static_cast<int>(fSubExpressions.size()); }
  int ActiveCount() override { return static_cast<int>(fActiveSubExpressions.size()); }
  void Optimize(bool Sort) override;
  TExpressions GetSubExpressions() override { return fSubExpressions; }
  Ref<IEnumerator<Ref<IExpression>>> GetEnumerator() override;

  void SetActive(bool Value) override;
  bool IsEmpty() override;
  bool IsEqualTo(IExpression* Other) override;

  // Type, then one "Item" child per sub-expression; the compound's own Active is not stored.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // Clears, then reads every child whose name begins with "Item" as an expression of its
  // stored class; unknown classes are skipped (debug log). True when one was added.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

protected:
  void RebuildActiveList();
  virtual void SubExpressionsChanged() {}
  // Clones of every sub-expression added to pTarget (each must support cloning).
  void CloneSubExpressionsInto(TMultiExpression* pTarget);

  TExpressions fSubExpressions;
  TExpressions fActiveSubExpressions;
};

class TExpressionAnd : public TMultiExpression,
                       public virtual ICloneable<IExpression>,
                       public virtual IExpressionMetaInformation
{
  Q_OBJECT

public:
  Q_INVOKABLE TExpressionAnd() = default;
  ~TExpressionAnd() override;

  // Appending looks for an Or in the new member only, so that building a long And costs
  // time in proportion to its size.
  void Add(const Ref<IExpression>& Expression) override;
  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  Ref<IMultiExpression> AndWith(const Ref<IExpression>& Other) override;
  QString ToString() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;
  int GetCost() override;
  Ref<IExpression> Clone() override;
  void Optimize(bool Sort) override;

  bool MatchesFilesOnly() override;
  bool RequiresFolderTotals() override;
  bool RequiresHardLinkTracking() override;
  bool CanReturnNeverMatch() override;

  virtual Ref<IMatchResult> CreateMatchResult(const TMatchResults& SubResults);

protected:
  void SubExpressionsChanged() override;

private:
  void CheckIfCacheAllowed();

  std::atomic<IMatchResult*> fCachedMatchResult{nullptr}; // counted; released by the destructor
  bool fAllowCache = true;                                // no Or anywhere in the tree
  bool fAppending = false;                                // inside Add
};

class TExpressionOr : public TMultiExpression,
                      public virtual ICloneable<IExpression>,
                      public virtual IExpressionMetaInformation
{
  Q_OBJECT

public:
  Q_INVOKABLE TExpressionOr() = default;

  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  Ref<IMultiExpression> OrWith(const Ref<IExpression>& Other) override;
  QString ToString() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;
  int GetCost() override;
  Ref<IExpression> Clone() override;

  bool MatchesFilesOnly() override;
  bool RequiresFolderTotals() override;
  bool RequiresHardLinkTracking() override;
  bool CanReturnNeverMatch() override;
};

// Carries sub-expressions through persistence; never matched.
class TContainerExpression : public TMultiExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TContainerExpression() = default;
  // A container filled from a document whose element (or a child of it) is named
  // "TContainerExpression"; empty for any other or malformed text. Never raises for bad
  // content.
  static Ref<TContainerExpression> CreateFromXML(const QString& pXML);

  // Raise EInvalidOperation.
  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;
  // The sub-expressions' canonical texts concatenated.
  QString GetStringRepresentation() override;
  QString ToString() override { return GetStringRepresentation(); }
};

// Orders expressions by cost, cheapest first.
class TExpressionComparer : public TInterfacedObject, public virtual IComparer<Ref<IExpression>>
{
public:
  // The three-way comparison of the two costs.
  int Compare(const Ref<IExpression>& Left, const Ref<IExpression>& Right) override;
};

class TNegatableExpression : public TBaseExpression, public virtual ICloneable<IExpression>, public virtual INegatable
{
  Q_OBJECT
  Q_PROPERTY(bool Negated READ GetNegated WRITE SetNegated)

public:
  explicit TNegatableExpression(bool pNegateCondition = false);

  bool Negate() override;
  bool GetNegated() const override { return fNegateCondition; }
  void SetNegated(bool pValue) { fNegateCondition = pValue; }
  bool IsEqualTo(IExpression* Other) override;

protected:
  bool fNegateCondition = false;
};

// ---- Column conditions --------------------------------------------------------------------

class TMetaDataExpression : public TNegatableExpression,
                            public virtual IExpressionMetaInformation,
                            public virtual IMetaDataExpression
{
  Q_OBJECT
  Q_PROPERTY(TShellColumnId MetaData READ GetMetaData WRITE SetMetaData)

public:
  TMetaDataExpression() = default;
  TMetaDataExpression(const TShellColumnId& pMetaData, bool pNegateCondition);
  ~TMetaDataExpression() override;

  TShellColumnId GetMetaData() const override { return fMetaData; }
  void SetMetaData(const TShellColumnId& pValue) { fMetaData = pValue; }
  bool IsEqualTo(IExpression* Other) override;
  int GetCost() override;
  QString ToString() override { return GetDisplayText(); }

  bool MatchesFilesOnly() override { return false; }
  bool RequiresFolderTotals() override;
  bool RequiresHardLinkTracking() override;
  bool CanReturnNeverMatch() override { return false; }

  // Translated text shown to the user and used as the match reason.
  virtual QString GetDisplayText() = 0;

protected:
  // The condition's own result, made on the first match and shared afterwards.
  Ref<IMatchResult> GetMatchedResult();
  // Copies Active (and the flags of this level) onto a clone.
  void CopyStateTo(TMetaDataExpression* pTarget);

  TShellColumnId fMetaData;

private:
  std::atomic<IMatchResult*> fMatchResult{nullptr}; // counted; released by the destructor
};

// The arguments from which text conditions are made.
struct TStringExpressionParameters
{
  QString Value;
  TStringOperator Operator = TStringOperator::Equals;
  TShellColumnId MetaData;
  bool NegateCondition = false;
  bool CaseSensitive = false;
  bool WholeWordOnly = false;

  // Note the argument order: whole word before case-sensitive.
  static TStringExpressionParameters Create(const QString& pValue, TStringOperator pOperator,
                                            const TShellColumnId& pMetaData, bool pNegateCondition, bool pWholeWordOnly,
                                            bool pCaseSensitive);
  // The file-content column (case-sensitive or not by the options).
  static TStringExpressionParameters CreateForFileContent(const QString& pValue, TStringOperator pOperator,
                                                          TStringOperatorOptions pOperatorOptions,
                                                          bool pNegateCondition);
};

// 0 no sub-folder checks, 1 (the start value) check sub-folder full paths, 2 also check
// unwanted folder matches. Read when a text condition is made.
int GetSubFolderPathCheckMode() noexcept;
void SetSubFolderPathCheckMode(int pValue) noexcept;

class TStringExpression : public TMetaDataExpression, public virtual IStringExpression
{
  Q_OBJECT
  Q_PROPERTY(QString Value READ GetValue WRITE SetValue)
  Q_PROPERTY(TStringOperator Operator READ GetOperator WRITE SetOperator)
  Q_PROPERTY(bool WholeWordOnly READ GetWholeWordOnly WRITE SetWholeWordOnly)
  Q_PROPERTY(bool CaseSensitive READ GetCaseSensitive WRITE SetCaseSensitive)

public:
  Q_INVOKABLE TStringExpression() = default;
  explicit TStringExpression(const TStringExpressionParameters& pParameters);
  ~TStringExpression() override;

  QString GetValue() const override { return fValue; }
  void SetValue(const QString& pValue) { fValue = pValue; }
  TStringOperator GetOperator() const override { return fOperator; }
  void SetOperator(TStringOperator pValue);
  bool GetWholeWordOnly() const override { return fWholeWordOnly; }
  void SetWholeWordOnly(bool pValue) { fWholeWordOnly = pValue; }
  bool GetCaseSensitive() const override { return fCaseSensitive; }
  void SetCaseSensitive(bool pValue) { fCaseSensitive = pValue; }
  TStringOperatorOptions GetOptions() const override;

  // Negates the operator; Negated stays as it is.
  bool Negate() override;
  Ref<IExpression> Clone() override;
  bool IsEqualTo(IExpression* Other) override;
  bool IsEmpty() override { return fValue.isEmpty(); }
  int GetCost() override;
  bool CanReturnNeverMatch() override;

  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  QString GetDisplayText() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;

  // The stored operator, negated once more when Negated is set.
  TStringOperator EffectiveOperator() const;
  // Whether a match has compiled the whole-word expression since the value was last prepared.
  bool HasCompiledWholeWordRegEx() const;

protected:
  // Rebuilds the value prepared for matching and the sub-folder flags.
  virtual void Prepare();
  virtual bool Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator);
  void AfterRead() override { Prepare(); }
  bool IsNeverMatch(IMetaDataFormatter* pItem);
  // The value in double quotes for the canonical and display texts; a quote inside the
  // value is doubled, so the value stays one quoted run.
  QString QuotedValue() const;
  // The wildcard pattern (Matches, NotMatches) or regular-expression pattern (MatchesRegEx,
  // NotMatchesRegEx) of the value on this column, made on first use and shared by every
  // thread; nil for the other operators and for an empty value.
  virtual Ref<IPattern> GetPattern();

  QString fValue;
  QString fValueForMatching;
  TStringOperator fOperator = TStringOperator::Equals;
  bool fCheckSubFolderFullPaths = false;
  bool fCheckUnwantedFolderMatches = false;
  bool fWholeWordOnly = false;
  bool fCaseSensitive = false;

private:
  // The pattern without taking a reference: the slot holds one for as long as the
  // condition lives (matching never runs beside Prepare).
  IPattern* PatternForMatching();

  // The whole-word test of Matches: the value's mask between word delimiters (or the ends
  // of the text), compiled by the first match and shared by every thread.
  const QRegularExpression& WholeWordRegExForMatching();

  std::atomic<const QRegularExpression*> fWholeWordRegEx{nullptr}; // owned; dropped by Prepare
  std::atomic<IPattern*> fPattern{nullptr};                        // counted; released by Prepare and the destructor
};

// Membership in a file type group named by its caption. Operators: Equals, NotEquals.
class TFileTypeGroupExpression : public TStringExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TFileTypeGroupExpression() = default;
  TFileTypeGroupExpression(const QString& pValue, TStringOperator pOperator, bool pNegate);

  ~TFileTypeGroupExpression() override;

  Ref<IExpression> Clone() override;
  // True when the caption names the catch-all group of the groups in force.
  bool IsFallbackGroup() const;

protected:
  // The text preparation, then the group resolved into its compiled masks from the file
  // type groups in force (IFileTypeGroupsProvider of the service container; the standard
  // groups when none is registered). The catch-all group is tested as "no other group
  // claims the item". When the groups cannot be had yet (settings still being read), the
  // first match resolves them instead.
  void Prepare() override;
  bool Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator) override;

public:
  // Keyword query and JSON filter over the group's masks.
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;

  // The file type groups in force; the standard ones while none are registered (or the
  // registered provider has none).
  static Ref<IFileTypeGroups> GroupsInForce();

private:
  struct TGroupPattern;
  static std::unique_ptr<const TGroupPattern> ResolveGroupPattern(const QString& pCaption);
  bool MatchesGroup(IMetaDataFormatter* pItem) const;
  // The resolved group; made once and published with a compare-and-swap from nil, read
  // without a lock by every matching thread.
  const TGroupPattern& GroupPattern() const;
  void DropGroupPattern();

  mutable std::atomic<const TGroupPattern*> fGroupPattern{nullptr}; // owned; immutable once published
};

// The name of the parent folder (any ancestor when pAnyParent). Text operators as for
// TStringExpression, applied to the parent-folder column's text.
class TParentFolderNameExpression : public TStringExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TParentFolderNameExpression() = default;
  TParentFolderNameExpression(const QString& pValue, TStringOperator pOperator, bool pAnyParent, bool pNegateCondition);
  ~TParentFolderNameExpression() override;

  Ref<IExpression> Clone() override;

protected:
  void Prepare() override;
  // The text operators become patterns on the parent-folder column (exact for Equals,
  // masks for the others), which look at the folder names of the item's path.
  Ref<IPattern> GetPattern() override;
  bool Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator) override;

private:
  std::atomic<IPattern*> fTextPattern{nullptr}; // counted; released by Prepare and the destructor
};

// A condition on the file content: Contains / NotContains (the value, or each text of
// "{a;b}", is searched with the content search) and MatchesRegEx / NotMatchesRegEx. Folders
// and items that exist but are no regular file (FIFO, socket, device) never match and are
// never opened. The condition answers ICancellationToken with its own token: Cancel stops
// a content search of this condition in progress (any thread).
class TFileContentExpression : public TStringExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TFileContentExpression() = default;
  explicit TFileContentExpression(const TStringExpressionParameters& pParameters);

  Ref<IExpression> Clone() override;
  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  int GetCost() override { return 80; }
  // "(body:V OR contents:V)" with V the value and a "*" unless whole words only; wrapped in
  // "NOT ( … )" when the effective operator is a negated one.
  QString ToSharePointQuery() override;
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  Ref<ICancellationToken> CancellationToken() const { return fCancellationToken; }

protected:
  // The text preparation, then the file-content column (the case choice lives in
  // CaseSensitive only); a condition read from XML gets its cancellation token here.
  void Prepare() override;
  bool Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator) override;

private:
  bool ContainsTexts(IMetaDataFormatter* pItem);

  Ref<ICancellationToken> fCancellationToken; // set before matching, never replaced while matching
};

class TAttributeExpression : public TMetaDataExpression, public virtual IValueListExpression
{
  Q_OBJECT
  Q_PROPERTY(TAttributes Value READ GetValue WRITE SetValue)

public:
  Q_INVOKABLE TAttributeExpression();
  TAttributeExpression(TAttributes pAttributes, bool pNegateCondition);

  TAttributes GetValue() const { return fAttributes; }
  void SetValue(TAttributes pValue) { fAttributes = pValue; }

  Ref<IExpression> Clone() override;
  bool IsEqualTo(IExpression* Other) override;
  bool IsEmpty() override { return fAttributes == 0; }
  bool RequiresHardLinkTracking() override;

  // The captions of the set bits 0 to 31 in bit order, joined with ", ".
  QString GetValueCaptions() const override;
  void SetValueFromLetters(const QString& pText) override;

  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  QString GetDisplayText() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;

protected:
  TAttributes fAttributes = 0;
};

class TTimespanExpression : public TMetaDataExpression, public virtual ITimespanExpression
{
  Q_OBJECT
  Q_PROPERTY(TTimespan Value READ GetValue WRITE SetValue)

public:
  Q_INVOKABLE TTimespanExpression() = default;
  TTimespanExpression(const TTimespan& pTimespan, const TShellColumnId& pMetaData, bool pNegateCondition);

  TTimespan GetValue() const override;
  void SetValue(const TTimespan& pValue);

  Ref<IExpression> Clone() override;
  bool IsEqualTo(IExpression* Other) override;
  int GetCost() override { return 14; }

  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  QString GetDisplayText() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;

protected:
  bool WriteSpecialProperty(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty) override;
  bool ReadSpecialProperty(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty, bool& pFound) override;

private:
  // The span's bounds, resolved once under the lock on the first match and read without
  // it afterwards (fBoundsReady publishes them).
  void ResolveBounds();

  // The span's cached bounds are filled on first use; the lock keeps concurrent matches
  // from filling them at the same time.
  mutable std::mutex fTimespanLock;
  TTimespan fTimespan;
  std::atomic<bool> fBoundsReady{false};
  TQivFileTime fStart; // valid once fBoundsReady
  TQivFileTime fEnd;   // likewise
};

// ---- Tree helpers -------------------------------------------------------------------------

struct TExpressionHelper
{
  // Visits pExpression, then (pre-order) every sub-expression of every compound, active
  // or not.
  static void ForEachExpression(const Ref<IExpression>& pExpression,
                                const std::function<void(const Ref<IExpression>&)>& pVisit);
  // An active node tests one of the two file-content columns.
  static bool IsFileContentSearchActive(const Ref<IExpression>& pExpression);
  // Active, non-empty leaves.
  static int CountExpressions(const Ref<IExpression>& pExpression);
  // Compound: active with an active member; leaf: active.
  static bool IsEffective(const Ref<IExpression>& pExpression);

  // ---- Tree transformations (for trees nobody matches meanwhile) ----
  // The logical negation as a new tree (De Morgan): an And becomes an active Or of the
  // negated sub-expressions, an Or an active And; any other expression is cloned and the
  // clone negated when it can be (text and numeric conditions negate their operator, the
  // others toggle Negated). EInvalidOperation for an expression that cannot be copied.
  static Ref<IExpression> Negate(const Ref<IExpression>& pExpression);
  // An Or of "folders only" and pCondition: folders pass, files still meet the condition.
  static Ref<IExpression> ExemptFolders(const Ref<IExpression>& pCondition);
  // In a compound (and, in place, in every compound below it), each date condition becomes
  // an Or of "folders only" and that condition (ExemptFolders), so that a date filter never
  // removes folders. Anything else is left alone.
  static void ExemptFoldersFromTimespans(const Ref<IExpression>& pExpression);
};
