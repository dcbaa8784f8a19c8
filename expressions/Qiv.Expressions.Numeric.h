// Column conditions on numbers: a column compared with a value (sizes and folder depth
// are specialisations that know when nothing below a folder can match), and the switch
// between files only, folders only and both, built on the attribute test.
//
// Value objects: made with their values (or read through their published properties),
// then only read; safe to match from many threads (the shared match result is published
// once).
#pragma once

#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "expressions/Qiv.Expressions.h"

class TNumericExpression : public TMetaDataExpression, public virtual INumberExpression
{
  Q_OBJECT
  Q_PROPERTY(qint64 Value READ GetValue WRITE SetValue)
  Q_PROPERTY(TOperator Operator READ GetOperator WRITE SetOperator)

public:
  Q_INVOKABLE TNumericExpression() = default;
  TNumericExpression(const TShellColumnId& pMetaData, TOperator pOperator, int64_t pSize, bool pNegateCondition);

  int64_t GetValue() const override { return fSize; }
  void SetValue(qint64 pValue) { fSize = pValue; }
  TOperator GetOperator() const override { return fOperator; }
  void SetOperator(TOperator pValue) { fOperator = pValue; }

  // Negates the operator (its complement); Negated stays as it is.
  bool Negate() override;
  Ref<IExpression> Clone() override;
  bool IsEqualTo(IExpression* Other) override;
  int GetCost() override { return 8; }

  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  QString GetDisplayText() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;

  // The stored operator, negated once more when Negated is set.
  TOperator EffectiveOperator() const;

protected:
  // The comparison alone: true when the item's value (in the column's comparison unit)
  // stands to the value as the effective operator says.
  bool Compare(IMetaDataFormatter* pItem) const;
  // A new object of this class with the same values and state.
  template <class T>
  Ref<IExpression> CloneAs()
  {
    Ref<T> lClone = Make<T>(fMetaData, fOperator, fSize, GetNegated());
    CopyStateTo(lClone.get());
    return lClone;
  }

  int64_t fSize = 0;
  TOperator fOperator = TOperator::Smaller;

private:
  QString FormatValue() const;
  QString Render(const QString& pColumnText) const;
};

// A size column: nothing inside a folder is larger than the folder, so a folder that is
// not larger than the value answers NeverMatch.
class TSizeExpression : public TNumericExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TSizeExpression() = default;
  TSizeExpression(const TShellColumnId& pMetaData, TOperator pOperator, int64_t pSize, bool pNegateCondition);

  Ref<IExpression> Clone() override { return CloneAs<TSizeExpression>(); }
  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
};

// The folder depth: everything inside a folder is deeper, so a folder that is already too
// deep for Smaller/SmallerOrEqual answers NeverMatch.
class TRecursionLevelExpression : public TNumericExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TRecursionLevelExpression() = default;
  TRecursionLevelExpression(const TShellColumnId& pMetaData, TOperator pOperator, int64_t pSize, bool pNegateCondition);

  Ref<IExpression> Clone() override { return CloneAs<TRecursionLevelExpression>(); }
  int GetCost() override { return 4; }
  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
};

// Files only ({Directory} not set), folders only ({Directory} set) or both (empty, so a
// compound skips it). Negate toggles only the attribute test.
class TFilesAndFoldersExpression : public TAttributeExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TFilesAndFoldersExpression();
  explicit TFilesAndFoldersExpression(TFilesFolders pFilesAndFolders);

  TFilesFolders GetFilesAndFolders() const { return fFilesAndFolders; }

  Ref<IExpression> Clone() override;
  int GetCost() override { return 6; }
  bool MatchesFilesOnly() override { return fFilesAndFolders == ffFilesOnly; }
  QString GetDisplayText() override;

protected:
  // The choice is not stored of its own: it is taken back from the attribute test read.
  void AfterRead() override;

private:
  TFilesFolders fFilesAndFolders = ffFilesAndFolders;
};
