// Test doubles for filter expressions: an item with chosen column texts and values, and a
// leaf whose answer the test decides and whose calls it counts.
#pragma once

#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QHash>
#include <atomic>

inline constexpr TShellColumnId OwnColumn(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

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
    fTexts.insert(OwnColumn(pColumn), pText);
    return *this;
  }
  TTestItem& SetText(const TShellColumnId& pColumn, const QString& pText)
  {
    fTexts.insert(pColumn, pText);
    return *this;
  }
  TTestItem& SetPlain(TViewType pColumn, int64_t pValue)
  {
    fPlain.insert(OwnColumn(pColumn), pValue);
    return *this;
  }
  TTestItem& SetPlain(const TShellColumnId& pColumn, int64_t pValue)
  {
    fPlain.insert(pColumn, pValue);
    return *this;
  }

  QString GetFormattedString(const TShellColumnId& pColumn) override { return fTexts.value(pColumn); }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override { return fPlain.value(pColumn, NoPlainValue); }
  QString GetObjectName() override { return fTexts.value(OwnColumn(vt_Name)); }
  QString GetFullPath() override { return fTexts.value(OwnColumn(vt_FullPath)); }
  TAttributes GetAttributes() override
  {
    const int64_t lValue = GetPlainValue(OwnColumn(vt_Attributes));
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
      TStringExpressionParameters::Create(pValue, pOperator, OwnColumn(vt_Name), pNegate, false, false));
}
