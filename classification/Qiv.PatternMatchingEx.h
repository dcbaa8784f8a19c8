// Pattern kinds and the pattern list.
//
// TCustomPattern is the base of the pattern kinds TWildcardPattern (masks), TRegExPattern
// (PCRE2 regular expressions) and TExactPattern (names compared as a whole, letter case
// ignored); TFileGroupPattern (Qiv.FileGroupPattern.h) names a file type group. A pattern
// is a text applied to one target column (file name, full path, owner, ...). Patterns are
// published objects: their persisted state is the published properties Pattern, Active,
// PatternType, Target (and CaseSensitive for regular expressions); the class names are
// registered, so a pattern can be created from the class name stored in a file.
//
// TPatternList is an ordered (optionally cost-sorted) list of patterns: include patterns
// of one target group are alternatives, different groups must all match, any matching
// active exclude pattern rejects. Stored as a settings section (IQIVSerializable: one
// "Item" section per pattern) and as a scan-file element (IXMLSerializable, write only).
//
// Paths are split at the delimiter of their target: "/" on local paths, where "\" is an
// ordinary name character; Windows forms (drive letters, "\\server") from scan files
// written on Windows also take "\"; an item names its own (vt_PathDelimiter).
//
// Threads: patterns are shared by every worker that evaluates a list; matching is
// read-only and allocates nothing in the common case. A regular-expression pattern
// compiles on first use and publishes the immutable compiled form with a compare-and-swap;
// each thread matches with match data of its own. Setters of a pattern belong to its
// owner's thread and must not run while other threads match. A list is evaluated
// under its shared lock and changed under its exclusive lock; MatchesAll is a cached flag.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/base/Qiv.Validate.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>
#include <atomic>
#include <functional>
#include <mutex>

// The delimiters that separate the components of one path: Delimiter always ("/" unless
// the item's target names another); "\" and "/" both in Windows forms.
struct TPathDelimiters
{
  QChar Delimiter = u'/';
  bool WindowsForm = false;

  bool Is(QChar pChar) const { return pChar == Delimiter || (WindowsForm && (pChar == u'\\' || pChar == u'/')); }
  // The delimiters of a path text (by its form).
  static TPathDelimiters OfPath(const QString& pPath);
};

class TCustomPattern : public TPublishedObject,
                       public virtual IPattern,
                       public virtual IQIVSerializable,
                       public virtual IXMLSerializable
{
  Q_OBJECT
  Q_PROPERTY(QString Pattern READ GetPattern WRITE SetPattern)
  Q_PROPERTY(bool Active READ GetActive WRITE SetActive)
  Q_PROPERTY(TPatternType PatternType READ GetPatternType WRITE SetPatternType)
  Q_PROPERTY(TShellColumnId Target READ GetTarget WRITE SetTarget)

public:
  // IPattern
  bool Equals(const Ref<IPattern>& pPattern, bool pConsiderActive) override;
  bool Matches(const QString& pPath, bool pConsiderPatternType) override;
  bool Matches(IMetaDataFormatter* pEnumerator, bool pConsiderPatternType) override;
  bool MatchesAll() override;
  bool FullPathCanBeReached(const QString& pFullPath) override;
  QString ToString() override;
  const QMetaObject* ClassType() override { return metaObject(); }
  QString GetPattern() override { return fPattern; }
  TShellColumnId GetTarget() override { return fPatternTarget; }
  TPatternType GetPatternType() override { return fPatternType; }
  TPatternClass PatternClass() override = 0;
  bool GetActive() override { return fActive; }
  void Assign(const Ref<IPattern>& pSource) override;
  void SetPattern(const QString& pString) override;
  void SetTarget(const TShellColumnId& pValue) override;
  void SetPatternType(TPatternType pValue) override;
  void SetActive(bool pValue) override { fActive = pValue; }

  // IQIVSerializable: the published properties.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;
  // IXMLSerializable: one empty element with Class, Text, Active, Target_fmtid,
  // Target_pid, PatternType.
  void ReadFromXML(const QXmlStreamAttributes& pAttributes) override;
  void WriteToXML(TXMLFileStream& pXMLStream, const QString& pName) override;

  // Answers ICancellationToken with the pattern's token.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  Ref<ICancellationToken> CancellationToken() const { return fCancellationToken; }

  // The text actually matched (after the kind's conversion).
  virtual QString GetEffectivePattern() { return fPattern; }
  // The target a text suggests: ptaFullPath when it holds a path delimiter ("/", or "\" in
  // a Windows form), else ptaObjectName.
  static TShellColumnId GuessTarget(const QString& pPattern);

  // A pattern of the class named by "Class", read from the attributes. Raises
  // EUnknownValueException for a name that is no registered pattern class.
  static Ref<TCustomPattern> CreateForXML(const QXmlStreamAttributes& pAttributes);
  // "Wildcard", "Regular Expr.", "Exact Match" / "Include", "Exclude".
  static QString PatternClassToString(TPatternClass pPatternClass);
  static QString PatternTypeToString(TPatternType pPatternType);
  // Creates a pattern of a registered pattern class in its default state; nil when the
  // name is unknown or no pattern class.
  static Ref<TCustomPattern> CreateByClassName(const QString& pClassName);
  // The four path columns (display path, folder path and their encoded forms).
  static bool IsPathColumn(const TShellColumnId& pColumn);
  // The search texts of a content pattern: "{a;b}" gives a and b.
  static QStringList SplitSearchTexts(const QString& pText);
  // Whether the item's content is reached by its full path: its protocol prefix is
  // "file:", "webdav:" or "vdisk:" (any case).
  static bool IsFileSystemItem(IMetaDataFormatter* pItem);

protected:
  TCustomPattern();
  // Default state, then Initialize.
  void Construct(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType);

  virtual void UpdateMembers() = 0;
  virtual void Initialize(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType);
  virtual bool AnyParentFolderMatches(QStringView pPath, const TPathDelimiters& pDelimiters);
  virtual void InitDefaults();
  // pDelimiters: those of the path pString is (or is taken from).
  virtual bool MatchesString(QStringView pString, const TPathDelimiters& pDelimiters) = 0;
  // Stores the text (raising for an empty one unless the kind allows it) and rebuilds.
  void StorePattern(const QString& pString, bool pAllowEmpty);
  // The content match of a path / an item.
  bool ContentMatches(const QString& pFileName);
  bool ContentMatches(IMetaDataFormatter* pEnumerator);

  QString fPattern;
  TShellColumnId fPatternTarget;
  TPatternType fPatternType = ptyInclude;
  bool fActive = true;
  Ref<ICancellationToken> fCancellationToken;
};

class TWildcardPattern : public TCustomPattern
{
  Q_OBJECT

public:
  Q_INVOKABLE TWildcardPattern();
  // Target guessed from the text.
  TWildcardPattern(const QString& pPattern, TPatternType pPatternType);
  TWildcardPattern(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType);

  TPatternClass PatternClass() override { return pcWildcard; }
  QString GetEffectivePattern() override { return fConvertedPattern; }
  void SetPattern(const QString& pString) override;
  bool MatchesAll() override;
  QString ToString() override;

protected:
  void UpdateMembers() override;
  bool MatchesString(QStringView pString, const TPathDelimiters& pDelimiters) override;

  QString fConvertedPattern;
  std::function<bool(QStringView)> fMatchesString;
  bool fEndsWithNoExtensionPattern = false;
};

struct pcre2_real_code_16;

// Called once per compiled expression, the first time one of its matches is stopped by a
// limit, with a message naming the expression. Must be safe to call from any thread.
using TRegExLimitHandler = void (*)(const QString& pMessage);
// Installs pHandler for the whole process; nullptr: limits are only written to the debug
// log. Returns the handler installed before.
TRegExLimitHandler SetRegExLimitHandler(TRegExLimitHandler pHandler) noexcept;

// A compiled PCRE2 expression over UTF-16 text (UTF mode; invalid UTF-16 in the text is
// tolerated). An expression that does not compile, or fails on a probe match, is invalid
// and carries the compiler's message. Immutable after construction: any thread may match.
//
// Expressions are user text, so every match runs inside limits: cMatchLimit backtracking
// steps per start position, cDepthLimit nested backtracking frames, cHeapLimitKiB of heap
// and a JIT stack of at most cJitStackMaxBytes. A match stopped by a limit counts as no
// match; the first such stop of an expression goes to the limit handler.
class TCompiledRegEx
{
public:
  static constexpr uint32_t cMatchLimit = 1000000;
  static constexpr uint32_t cDepthLimit = 250000;
  static constexpr uint32_t cHeapLimitKiB = 64 * 1024;
  static constexpr size_t cJitStackMaxBytes = 1024 * 1024;

  struct TOptions
  {
    bool IgnoreCase = false;
    bool MultiLine = false;
    bool NotEmpty = false; // a match must not be empty
  };

  TCompiledRegEx(const QString& pPattern, TOptions pOptions);
  ~TCompiledRegEx();
  TCompiledRegEx(const TCompiledRegEx&) = delete;
  TCompiledRegEx& operator=(const TCompiledRegEx&) = delete;

  bool IsValid() const { return fCode != nullptr; }
  const QString& ErrorMessage() const { return fErrorMessage; }
  // The index of the first match at or after pOffset; -1 when there is none, also for an
  // invalid expression or a failure while matching.
  qsizetype IndexIn(QStringView pText, qsizetype pOffset = 0) const;
  bool Matches(QStringView pText) const { return IndexIn(pText) >= 0; }
  // pText with every match replaced by pReplacement, left to right without overlaps
  // (PCRE2's replacement syntax: "$1", "${name}", "$$"), empty matches skipped when the
  // expression was made with NotEmpty. False with pError set when the expression is
  // invalid or the replacement fails (a bad group reference, a limit); pResult is then
  // untouched.
  bool ReplaceAll(QStringView pText, const QString& pReplacement, QString& pResult, QString& pError) const;
  // A match of this expression was stopped by a limit.
  bool LimitReached() const noexcept { return fLimitReached.load(std::memory_order_relaxed); }
  // The message of the first match stopped by a limit (the limit handler's), empty while
  // none was.
  QString LimitMessage() const;

  // The compiler's message and offset when pPattern does not compile, else empty. Compiles
  // only (no JIT, no probe), for checking what a user typed.
  static QString CompileError(const QString& pPattern, bool pIgnoreCase);

private:
  int Match(QStringView pText, qsizetype pOffset) const;
  void ReportLimit(int pErrorCode) const;

  pcre2_real_code_16* fCode = nullptr;
  QString fErrorMessage;
  TOptions fOptions;
  QString fPattern;
  mutable std::atomic<bool> fLimitReached{false};
  mutable std::atomic<int> fLimitErrorCode{0}; // of the first stop, set before fLimitReached
};

class TRegExPattern : public TCustomPattern, public virtual IValidate
{
  Q_OBJECT
  Q_PROPERTY(bool CaseSensitive READ GetCaseSensitive WRITE SetCaseSensitive)

public:
  Q_INVOKABLE TRegExPattern();
  ~TRegExPattern() override;
  TRegExPattern(const QString& pPattern, TPatternType pPatternType);
  TRegExPattern(const QString& pPattern, TPatternType pPatternType, bool pIgnoreCase);
  TRegExPattern(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType);

  TPatternClass PatternClass() override { return pcRegEx; }
  bool MatchesAll() override;
  QString ToString() override;
  void Assign(const Ref<IPattern>& pSource) override;
  bool GetCaseSensitive() const { return !fIgnoreCase; }
  void SetCaseSensitive(bool pValue);

  // IValidate: compiles on first use; the compiler's message when it fails.
  bool IsValid() override;
  QString ErrorMessage() override;
  // Why a match of the current expression was stopped by a limit (TCompiledRegEx's
  // LimitMessage); empty while none was, and for an expression not compiled yet.
  QString LimitMessage() const;

  // A "/" (escaped or not) → ptaFullPath; so is an escaped "\" in a Windows form
  // ("C:\\...", "\\\\server..."); else ptaObjectName.
  static TShellColumnId GuessTarget(const QString& pPattern);

protected:
  void UpdateMembers() override;
  void InitDefaults() override;
  bool MatchesString(QStringView pString, const TPathDelimiters& pDelimiters) override;

private:
  // The compiled form of the current text and options, made on first use.
  const TCompiledRegEx& Compiled();
  // Drops the compiled form (owner's thread): the next use compiles again.
  void Forget();

  std::atomic<const TCompiledRegEx*> fCompiled{nullptr}; // immutable once published
  bool fIgnoreCase = true;
};

class TExactPattern : public TCustomPattern
{
  Q_OBJECT

public:
  Q_INVOKABLE TExactPattern();
  TExactPattern(const QString& pPattern, TPatternType pPatternType);
  TExactPattern(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType);

  TPatternClass PatternClass() override { return pcExact; }
  QString GetEffectivePattern() override { return fConvertedPattern; }
  void SetPattern(const QString& pString) override;
  QString ToString() override;

protected:
  void UpdateMembers() override;
  bool MatchesString(QStringView pString, const TPathDelimiters& pDelimiters) override;
  bool AnyParentFolderMatches(QStringView pPath, const TPathDelimiters& pDelimiters) override;

  QString fConvertedPattern;
};

// ---- Pattern list -------------------------------------------------------------------------

// Orders patterns by cost, cheapest first (target + class + type cost).
class TPatternComparer : public TInterfacedObject, public virtual IComparer<Ref<IPattern>>
{
public:
  int Compare(const Ref<IPattern>& Left, const Ref<IPattern>& Right) override;
  static int GetPatternTargetCost(const TShellColumnId& pTarget);
  static int GetPatternClassCost(TPatternClass pPatternClass);
  static int GetPatternTypeCost(TPatternType pPatternType);
};

class TPatternList : public TInterfacedObject,
                     public virtual IPatterns,
                     public virtual ICloneable<IPatterns>,
                     public virtual ISanitize,
                     public virtual IUpdatable,
                     public virtual IQIVSerializable,
                     public virtual IXMLSerializable
{
public:
  TPatternList(bool pEmptyPatternListMatchesAll, TPatternType pDefaultPatternType, bool pAutoSort);
  // (false, ptyInclude, no sorting), then Assign(pPatterns, pActiveOnly).
  TPatternList(const Ref<IPatterns>& pPatterns, bool pActiveOnly);
  // (false, type, no sorting), then the strings.
  TPatternList(const QStringList& pStrings, TPatternType pDefaultPatternType);

  static Ref<IPatterns> CreateFor(const QStringList& pIncludeFilter, const QStringList& pExcludeFilter);
  static Ref<IPatterns> CreateFor(const QString& pIncludePattern, const QString& pExcludePattern);
  // The patterns of a ".txt" file (entries separated by commas, blanks and line breaks,
  // double quotes group an entry) or of a ".csv" file (the locale's list separator instead
  // of the comma), as pattern strings of the default type; any other file is a settings
  // file holding the list in its section "TPatternList". A missing file raises EFOpenError;
  // errors reading the file propagate.
  static Ref<IPatterns> CreateFromFile(const QString& pImportFileFullPath, TPatternType pDefaultPatternType);
  // The patterns of an XML text: a settings document holding the list in its first-level
  // section "TPatternList", or the element "TPatternList" itself (with or without an XML
  // declaration before it). A text that holds no readable list gives an empty list.
  static Ref<IPatterns> CreateFromXMLText(const QString& pText, TPatternType pDefaultPatternType);
  // The counterpart of CreateFromFile: a ".txt" file gets the text form (ToString) with ","
  // between the patterns, a ".csv" file the same with the locale's list separator, both as
  // UTF-8; any other name becomes a settings file holding the list in its section
  // "TPatternList" (what was in the file before goes). Errors writing raise EOSError (a
  // folder the settings file cannot be made in: the settings store's error).
  void SaveToFile(const QString& pExportFileFullPath);
  // The list as the element "TPatternList", indented, without CDATA sections.
  QString ToXMLText();

  // IEnumerable: a snapshot.
  Ref<IEnumerator<Ref<IPattern>>> GetEnumerator() override;
  // IPatterns
  bool Matches(const QString& pPath) override;
  bool Matches(IHierarchicalBase* pEnumerator, bool pTraversingFullHierarchy) override;
  Ref<IPattern> GetMatchingPattern(IHierarchicalBase* pEnumerator) override;
  bool MatchesAll() override { return fMatchesAll.load(std::memory_order_acquire); }
  void Add(const Ref<IPattern>& pPattern) override;
  void Add(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType,
           TPatternClass pPatternClass) override;
  void Add(const QString& pPattern, TPatternType pPatternType) override;
  void AddStrings(const QString& pStrings, TPatternType pPatternType) override;
  void AddStrings(const QStringList& pStrings, TPatternType pPatternType) override;
  void AddStrings(const QStringList& pStrings) { AddStrings(pStrings, fDefaultPatternType); }
  void Assign(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly) override;
  void AddRange(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly) override;
  void Clear() override;
  bool Equal(const Ref<IPatterns>& pPatterns, bool pActiveOnly) override;
  bool Contains(const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes) override;
  bool StopTraversing(IHierarchicalBase* pEnumerator) override;
  int Count(bool pActiveOnly) override;
  QString ToString(const TPatternsToStringRepresentationOptions& pOptions) override;
  // Active patterns only, all targets and types, no unchecked prefix.
  QString ToString(const QString& pDelimiter);
  QString ToString(bool pActiveOnly, const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes,
                   const QString& pDelimiter, bool pAddUncheckedPrefix);

  // String assignments: Clear, then the strings (pattern strings with their marks).
  void Assign(const QStringList& pStrings, TPatternType pPatternType);
  void Assign(const QStringList& pStrings);
  void Assign(const QString& pString);

  bool Remove(const Ref<IPattern>& pPattern);
  void Activate(const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes, bool pActivate);
  bool ContainsPattern(const Ref<IPattern>& pPattern, bool pConsiderActive);
  int IndexOf(const QString& pPattern);
  // Raises EArgumentOutOfRangeException outside the list.
  Ref<IPattern> GetItem(int pIndex);

  bool GetEmptyPatternListMatchesAll() const { return fEmptyPatternListMatchesAll; }
  void SetEmptyPatternListMatchesAll(bool pValue);
  TPatternType GetDefaultPatternType() const { return fDefaultPatternType; }
  bool GetAutoSort();
  void SetAutoSort(bool pValue);

  // ICloneable: a new list holding the same pattern objects.
  Ref<IPatterns> Clone() override;
  // ISanitize: patterns that are IValidate and not valid become inactive.
  void Sanitize() override;
  // IUpdatable
  void BeginUpdate() override;
  void EndUpdate() override;
  bool IsUpdating() override;

  // IQIVSerializable
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;
  // IXMLSerializable: only writing; ReadFromXML raises ENotImplemented.
  void ReadFromXML(const QXmlStreamAttributes& pAttributes) override;
  void WriteToXML(TXMLFileStream& pXMLStream, const QString& pName) override;

private:
  QList<Ref<IPattern>> Snapshot();
  void UpdateMatchesAll();
  void SortLocked();
  void SetActiveExclusive(const Ref<IPattern>& pPattern, bool pActive);

  std::atomic<bool> fMatchesAll{false};
  std::atomic<bool> fEmptyPatternListMatchesAll{false}; // read by evaluating workers without a lock
  TPatternType fDefaultPatternType = ptyInclude;
  std::atomic<int32_t> fUpdateCount{0};
  TSlimReaderWriterLock fLock; // guards fList and fAutoSort
  QList<Ref<IPattern>> fList;
  bool fAutoSort = false;
};
