// The bulk renamer's rules: each turns a name (the last component of a path, never a path)
// into a new name. Five kinds: replace (plain text, or a PCRE2 expression in
// TReplaceRuleRegEx), insert, sequence (a number inserted, counted over one pass), delete
// (texts, an expression, or a run of characters by position) and upper/lower case.
//
// - Scope: a rule sees the name without its extension (FileNameOnly), the whole name, or
//   the extension alone (ExtensionOnly). The extension is the text after the last dot when
//   it has at most TPath::cMaxExtensionLength characters; an empty new extension takes the
//   dot with it. A rule that changes nothing returns the name as it was.
// - Replace and delete by text compare without regard to case; expressions are
//   case-sensitive and never match empty. An invalid expression leaves the name as it is
//   and writes one debug-log line per name; nothing is raised.
// - The replacement texts and the insert text are expanded by
//   TSystem::ExpandEnvironmentStrings at each Apply ("%DATE%", "%TIME%", variables).
// - Positions are 1-based, counted from the left or from the right.
// - A TSequencerRule numbers only between BeginUpdate and EndUpdate: the n-th name of the
//   pass (from 0) gets the start value + n; Apply outside a pass raises
//   EInvalidOpException.
// - Names that are not UTF-8 reach the rules as the file-name codec decodes them: each
//   stray byte is one private-use character, which no casing changes, so it comes back
//   as the byte it was.
//
// A rule keeps per-call state (the scope memory, the sequence counter): one thread applies
// one rule object at a time. Copies for another thread: CreateRule(GetConfiguration()).
#pragma once

#include "core/base/Qiv.Core.h"
#include "fileops/Qiv.RenamingRules.h"

#include <QList>
#include <QString>
#include <memory>

class TCompiledRegEx;

class IRenamingRule : public virtual IInterface
{
public:
  // Copies the values of pSource, a rule of the same kind.
  virtual void Assign(const Ref<IRenamingRule>& pSource) = 0;
  // The new name for pSource.
  virtual QString Apply(const QString& pSource) = 0;
  // The one-line description of the rules list.
  virtual QString ToString() = 0;
  virtual void SetActive(bool pValue) = 0;
  virtual bool IsActive() = 0;
  virtual TRenamingConfiguration GetConfiguration() = 0;
};

using TRenamingRules = QList<Ref<IRenamingRule>>;

class TBaseRenamingRule : public TInterfacedObject, public virtual IRenamingRule
{
public:
  explicit TBaseRenamingRule(TRenamingScope pScope);

  void Assign(const Ref<IRenamingRule>& pSource) override;
  void SetActive(bool pValue) override { fActive = pValue; }
  bool IsActive() override { return fActive; }

  // The scope captions and position texts the descriptions use.
  static QString ScopeToString(TRenamingScope pScope);
  static QString PositionToString(int pPosition, bool pFromLeft);

protected:
  // The part of pName this rule's scope sees; remembers what RestoreFullName puts back.
  QString ExtractRenamePart(const QString& pName);
  QString RestoreFullName(const QString& pPart) const;

  bool fActive = true;
  TRenamingScope fScope;
  QString fFileNameToRestore;
  QString fExtensionToRestore;
};

class TReplaceRule : public TBaseRenamingRule
{
public:
  TReplaceRule(const QString& pReplaceSource, const QString& pReplaceDest, TRenamingScope pScope);

  void Assign(const Ref<IRenamingRule>& pSource) override;
  QString Apply(const QString& pSource) override;
  QString ToString() override;
  TRenamingConfiguration GetConfiguration() override;

protected:
  QString fReplaceSource;
  QString fReplaceDest;
};

class TReplaceRuleRegEx : public TReplaceRule
{
public:
  TReplaceRuleRegEx(const QString& pReplaceSource, const QString& pReplaceDest, TRenamingScope pScope);
  ~TReplaceRuleRegEx() override;

  void Assign(const Ref<IRenamingRule>& pSource) override;
  QString Apply(const QString& pSource) override;
  QString ToString() override;
  TRenamingConfiguration GetConfiguration() override;

private:
  std::unique_ptr<TCompiledRegEx> fRegEx; // compiled from fReplaceSource
};

class TInsertRule : public TBaseRenamingRule
{
public:
  TInsertRule(const QString& pInsertText, int pAtPosition, bool pInsertFromLeft, TRenamingScope pScope);

  void Assign(const Ref<IRenamingRule>& pSource) override;
  QString Apply(const QString& pSource) override;
  QString ToString() override;
  TRenamingConfiguration GetConfiguration() override;

  // pText inserted into pPart at the 1-based pPosition from the left or the right.
  static QString InsertAt(const QString& pPart, const QString& pText, int pPosition, bool pFromLeft);

protected:
  // The insert step on pSource with pText (already expanded).
  QString ApplyInsert(const QString& pSource, const QString& pText);

  QString fInsertText;
  bool fInsertFromLeft;
  int fAtPosition;
};

class TSequencerRule : public TInsertRule, public virtual IUpdatable
{
public:
  TSequencerRule(int pStartValue, int pAtPosition, int pPadLength, bool pInsertFromLeft, TRenamingScope pScope);

  void Assign(const Ref<IRenamingRule>& pSource) override;
  QString Apply(const QString& pSource) override;
  QString ToString() override;
  TRenamingConfiguration GetConfiguration() override;

  void BeginUpdate() override { fCurrentCounter = 0; }
  void EndUpdate() override { fCurrentCounter = -1; }
  bool IsUpdating() override { return fCurrentCounter >= 0; }

private:
  int fStartValue;
  int fPadLength;
  int fCurrentCounter = -1;
};

class TDeleteRule : public TBaseRenamingRule
{
public:
  // The delete by text (pUseRegEx: pRemoveText is an expression).
  TDeleteRule(const QString& pRemoveText, bool pUseRegEx, TRenamingScope pScope);
  // The delete by position.
  TDeleteRule(int pStartPosition, int pDeleteLength, bool pDeleteFromLeft, TRenamingScope pScope);
  ~TDeleteRule() override;

  void Assign(const Ref<IRenamingRule>& pSource) override;
  QString Apply(const QString& pSource) override;
  QString ToString() override;
  TRenamingConfiguration GetConfiguration() override;

  // The items of a delete text: split at ";", an item that begins with a double quote
  // running to its closing quote (a doubled quote in it is one quote); empty items kept.
  static QStringList SplitRemoveText(const QString& pText);

private:
  void Compile();

  bool fUseRegEx = false;
  QString fRemoveText;
  int fStartPosition = 0;
  int fDeleteLength = 0;
  bool fDeleteFromLeft = true;
  std::unique_ptr<TCompiledRegEx> fRegEx; // compiled from fRemoveText when fUseRegEx
};

class TUpperLowercaseRule : public TBaseRenamingRule
{
public:
  TUpperLowercaseRule(TCaseMode pMode, TRenamingScope pScope);

  void Assign(const Ref<IRenamingRule>& pSource) override;
  QString Apply(const QString& pSource) override;
  QString ToString() override;
  TRenamingConfiguration GetConfiguration() override;

private:
  TCaseMode fMode;
};

// The rule pConfiguration describes, active as it says. Raises EUnknownEnumException for
// an unknown kind, EConvertError for a sequence start that is no whole number.
Ref<IRenamingRule> CreateRule(const TRenamingConfiguration& pConfiguration);
// The rules of pConfigurations, in order.
TRenamingRules CreateRules(const TRenamingConfigurations& pConfigurations);
// The configurations of pRules, in order.
TRenamingConfigurations RuleConfigurations(const TRenamingRules& pRules);
// pName through every active rule of pRules, in order; inactive rules are not touched.
QString ApplyRules(const TRenamingRules& pRules, const QString& pName);

// One numbering pass over pRules: BeginUpdate on every rule that counts, EndUpdate when the
// pass ends (also by an exception).
class TRenamingPass
{
public:
  explicit TRenamingPass(const TRenamingRules& pRules);
  ~TRenamingPass();
  TRenamingPass(const TRenamingPass&) = delete;
  TRenamingPass& operator=(const TRenamingPass&) = delete;

private:
  QList<Ref<IUpdatable>> fCounting;
};
