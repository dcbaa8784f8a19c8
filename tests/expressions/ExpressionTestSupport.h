// Test doubles for filter expressions: an item with chosen column texts and values, and a
// leaf whose answer the test decides and whose calls it counts.
#pragma once

#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QHash>
#include <QStringList>
#include <atomic>
#include <functional>

// The answers under short names, for the tables of cases.
inline constexpr TMatchResultValue M = TMatchResultValue::Match;
inline constexpr TMatchResultValue N = TMatchResultValue::NoMatch;
inline constexpr TMatchResultValue X = TMatchResultValue::NeverMatch;

// An item of the size tree as far as conditions look at it.
class TTestItem : public TInterfacedObject, public virtual IHierarchicalBase
{
public:
  TTestItem(const QString& pName, bool pIsFolder = false)
      : fIsFolder(pIsFolder)
  {
    SetText(vt_Name, pName);
    const qsizetype lDot = pName.lastIndexOf(QLatin1Char('.'));
    SetText(vt_Extension, lDot >= 0 ? pName.mid(lDot) : QString());
  }
  TTestItem& SetText(TViewType pColumn, const QString& pText)
  {
    fTexts.insert(Own(pColumn), pText);
    return *this;
  }
  TTestItem& SetText(const TShellColumnId& pColumn, const QString& pText)
  {
    fTexts.insert(pColumn, pText);
    return *this;
  }
  TTestItem& SetPlain(TViewType pColumn, int64_t pValue)
  {
    fPlain.insert(Own(pColumn), pValue);
    return *this;
  }
  TTestItem& SetPlain(const TShellColumnId& pColumn, int64_t pValue)
  {
    fPlain.insert(pColumn, pValue);
    return *this;
  }

  QString GetFormattedString(const TShellColumnId& pColumn) override { return fTexts.value(pColumn); }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override { return fPlain.value(pColumn, NoPlainValue); }
  QString GetObjectName() override { return fTexts.value(Own(vt_Name)); }
  QString GetFullPath() override { return fTexts.value(Own(vt_FullPath)); }
  TAttributes GetAttributes() override
  {
    const int64_t lValue = GetPlainValue(Own(vt_Attributes));
    return lValue == NoPlainValue ? AttributesUnknown : static_cast<TAttributes>(lValue);
  }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  int64_t GetSize() override { return 0; }
  int64_t GetAllocated() override { return 0; }
  bool IsFolder() override { return fIsFolder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

private:
  bool fIsFolder;
  QHash<TShellColumnId, QString> fTexts;
  QHash<TShellColumnId, int64_t> fPlain;
};

// A leaf that answers what the test sets and counts its evaluations.
class TScriptedExpression : public TBaseExpression, public virtual IExpressionMetaInformation
{
public:
  explicit TScriptedExpression(TMatchResultValue pAnswer, const QString& pReason = QStringLiteral("scripted"),
                               bool pCanReturnNeverMatch = false)
      : fAnswer(pAnswer)
      , fReason(pReason)
      , fCanReturnNeverMatch(pCanReturnNeverMatch)
  {
  }

  Ref<IMatchResult> Matches(IMetaDataFormatter*) override
  {
    ++fCalls;
    if (fAnswer == TMatchResultValue::Match)
      return Make<TMatchResult>(fReason);
    return fAnswer == TMatchResultValue::NoMatch ? TMatchResult::NoMatch() : TMatchResult::NeverMatch();
  }
  QString ToString() override { return fReason; }
  QString GetStringRepresentation() override { return fReason; }
  QString ToSharePointQuery() override { return fReason; }
  QString ToJSONFilter() override { return fReason; }
  bool IsEmpty() override { return fEmpty; }

  bool MatchesFilesOnly() override { return false; }
  bool RequiresFolderTotals() override { return false; }
  bool RequiresHardLinkTracking() override { return false; }
  bool CanReturnNeverMatch() override { return fCanReturnNeverMatch; }

  int Calls() const { return fCalls; }
  void SetEmpty(bool pValue) { fEmpty = pValue; }

private:
  TMatchResultValue fAnswer;
  QString fReason;
  bool fCanReturnNeverMatch;
  bool fEmpty = false;
  std::atomic<int> fCalls{0};
};

inline Ref<TStringExpression> NameCondition(const QString& pValue, TStringOperator pOperator, bool pNegate = false)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pValue, pOperator, Own(vt_Name), pNegate, false, false));
}

// ---- A small local tree filtered by an expression -----------------------------------------

// One item of a fixture tree: its full path ("/" delimited; a "\" is part of a name) and
// whether it is a folder.
struct TFixtureEntry
{
  QString Path;
  bool IsFolder;
};

inline Ref<TTestItem> FixtureItem(const TFixtureEntry& pEntry)
{
  const QString lName = pEntry.Path.mid(pEntry.Path.lastIndexOf(QLatin1Char('/')) + 1);
  Ref<TTestItem> lItem = Make<TTestItem>(lName, pEntry.IsFolder);
  lItem->SetText(vt_FullPath, pEntry.Path);
  lItem->SetText(vt_DisplayPath, pEntry.Path);
  if (pEntry.IsFolder)
    lItem->SetText(vt_Extension, QString());
  return lItem;
}

// What a traversal reports: the matched paths in walk order, and the folders it did not
// enter because the expression answered NeverMatch for them.
struct TFilterOutcome
{
  QStringList Matched;
  QStringList Pruned;
};

// Walks the tree from its top-level entries (parent path empty) as a scan does: every item
// is matched; a folder answering NeverMatch is not entered.
inline TFilterOutcome FilterTree(IExpression* pExpression, const QList<TFixtureEntry>& pTree)
{
  TFilterOutcome lOutcome;
  std::function<void(const QString&)> lWalk = [&](const QString& pParent) {
    for (const TFixtureEntry& lEntry : pTree) {
      if (lEntry.Path.left(lEntry.Path.lastIndexOf(QLatin1Char('/'))) != pParent)
        continue;
      const Ref<TTestItem> lItem = FixtureItem(lEntry);
      const TMatchResultValue lValue = pExpression->Matches(lItem.get())->Value();
      if (lValue == TMatchResultValue::Match)
        lOutcome.Matched.append(lEntry.Path);
      if (!lEntry.IsFolder)
        continue;
      if (lValue == TMatchResultValue::NeverMatch)
        lOutcome.Pruned.append(lEntry.Path);
      else
        lWalk(lEntry.Path);
    }
  };
  lWalk(QString());
  return lOutcome;
}

// Folders and files of a small local tree: a name holding "\" beside the folder named like
// its first part, names made of the file-name codec's private-use characters (bytes 0x80
// and 0xFF that are no UTF-8), mixed letter case.
inline QList<TFixtureEntry> FixtureTree()
{
  return {
      {QStringLiteral("/data"), true},
      {QStringLiteral("/data/old"), true},
      {QStringLiteral("/data/old/x.txt"), false},
      {QStringLiteral("/data/old/report.doc"), false},
      {QStringLiteral("/data/old/sub"), true},
      {QStringLiteral("/data/old/sub/z.txt"), false},
      {QStringLiteral("/data/new"), true},
      {QStringLiteral("/data/new/Report.TXT"), false},
      {QStringLiteral("/data/a\\b"), true},
      {QStringLiteral("/data/a\\b/c.txt"), false},
      {QStringLiteral("/data/a"), true},
      {QStringLiteral("/data/a/b.txt"), false},
      {QStringLiteral("/data/") + QChar(0xEF80) + QChar(0xEFFF) + QStringLiteral(".bin"), false},
      {QStringLiteral("/other"), true},
      {QStringLiteral("/other/x.txt"), false},
      {QStringLiteral("/other/Backup"), true},
      {QStringLiteral("/other/Backup/y.txt"), false},
  };
}
