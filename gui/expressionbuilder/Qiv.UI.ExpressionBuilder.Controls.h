// The three input controls of a filter editor row: the list of filter kinds, the operator
// list that also carries the string options, and the value edit that checks a regular
// expression. What a typed operator text means is read by the row's core
// (TOperatorSelectionText); these controls only show it.
#pragma once

#include "expressions/Qiv.Expressions.Interfaces.h"
#include "expressions/Qiv.Expressions.Types.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.Validators.h"

#include <QList>

class TExpressionTypeSelector : public TQivComboBox
{
  Q_OBJECT

public:
  explicit TExpressionTypeSelector(QWidget* pParent = nullptr);

  // The kind shown in row i is ComboItems()[i].
  const QList<Ref<IExpressionType>>& ComboItems() const { return fComboItems; }
  void AddItem(const Ref<IExpressionType>& pComboItem);
  // Appends the kinds, then shows pDisplayNames as the rows.
  void AddItems(const QList<Ref<IExpressionType>>& pComboItems, const QStringList& pDisplayNames);
  void Clear();
  // Nil without selection.
  Ref<IExpressionType> SelectedComboItem() const;
  // Selects the row of the first kind equal to pItem (same class and caption); a kind not
  // listed leaves no row selected.
  void SetSelectedComboItem(const Ref<IExpressionType>& pItem);

private:
  QList<Ref<IExpressionType>> fComboItems;
};

// The operator list: one header row per operator (the highlighted one is the selected
// operator), then, when options exist, a separator row and one check row per option. The
// caption shows "contains (Case sensitive, Whole word)" and may be typed; an unknown
// operator or option paints the frame red.
class TExpressionOperatorSelector : public TCheckListCombobox
{
  Q_OBJECT

public:
  explicit TExpressionOperatorSelector(QWidget* pParent = nullptr);

  void AddOperator(const Ref<IOperator>& pOperator);
  void AddOption(TStringOperatorOption pOption);
  void AddOptions(TStringOperatorOptions pOptions);
  void Clear();
  void ApplyOptions(TStringOperatorOptions pCheckedOptions);
  Ref<IOperator> GetSelectedOperator() const { return fSelectedOperator; }
  // The first operator with the caption of pOperator; the first operator when there is none.
  void SetSelectedOperator(const Ref<IOperator>& pOperator);
  TStringOperatorOptions GetSelectedOptions() const;
  const TOperatorList& Operators() const { return fOperators; }
  // False after typed text that names an unknown operator or option.
  bool IsTextValid() const { return fTextValid; }
  // The rows of the open list, group rows with the group prefix.
  int RowCount() const;

  void UpdateTextFromChecks() override;
  void UpdateChecksFromText() override;

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void RebuildRows();
  void TakeOverSelection();
  bool IsOperatorRow(int pRow) const;
  void SetTextValid(bool pValid);

  TOperatorList fOperators;
  QList<TStringOperatorOption> fOptions;
  Ref<IOperator> fSelectedOperator;
  bool fTextValid = true;
  bool fRefreshing = false;
};

// The value edit of text conditions; with AutoValidateRegEx (regular-expression operators)
// an expression that does not compile gets a red frame and the compiler's message.
class TExpressionEdit : public TRegExEdit
{
  Q_OBJECT

public:
  explicit TExpressionEdit(QWidget* pParent = nullptr);
};
