// The filter editor without widgets: the tree of rows it edits and the sets of filter
// kinds it offers. A row is either a group ("And", "Or") with child rows or one condition
// made of a filter kind, an operator (with the string options of content conditions) and a
// value. The model shows an expression tree as rows (every condition gets the kind of the
// full set that creates its class on its column), builds the tree back from the rows
// through the condition factories and writes it as search text. The editor's widgets show
// one row per panel and hand what the user chose to the row.
//
// Main thread only, like the controls over it.
#pragma once

#include "core/time/Qiv.DateUtils.Timespan.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "expressions/Qiv.Expressions.Types.h"
#include "model/Qiv.Permissions.Types.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Which filter kinds condition rows offer.
enum class TAvailableExpressions : uint8_t { AFew, Some, Many, All, Simple };
QIV_ENUM_NAMES(TAvailableExpressions, "AFew", "Some", "Many", "All", "Simple");

// The value editor a filter kind needs, by the class of condition it creates.
enum class TExpressionValueKind : uint8_t { None, Timespan, Size, Number, Attributes, ValueList, Permissions, Text };

struct TExpressionBuilderTypes
{
  // "And" and "Or"; one list for the process, made on first use.
  static QList<Ref<IExpressionType>> AndOrExpressionTypes();
  static QList<Ref<IExpressionType>> AFewExpressionTypes();
  static QList<Ref<IExpressionType>> SomeExpressionTypes();
  static QList<Ref<IExpressionType>> ManyExpressionTypes();
  // Every kind; one list for the process, made on first use. Shown expressions find their
  // kind here whatever a row offers.
  static QList<Ref<IExpressionType>> AllExpressionTypes();
  static QList<Ref<IExpressionType>> SimpleExpressionTypes();
  // The set of pAvailable, sorted by the kind comparer.
  static QList<Ref<IExpressionType>> ForAvailable(TAvailableExpressions pAvailable);
  static TExpressionValueKind ValueKindOf(IExpressionType* pType);
  // The kind that shows pExpression: from AllExpressionTypes, else one made for its column.
  // Raises ENotSupportedException "Expression type is not supported in the current
  // configuration: " and the XML of the expression when there is none.
  static Ref<IExpressionType> TypeForExpression(IExpression* pExpression);
};

// The text of a row's operator list: the operator's caption (empty without operator), then,
// when options are checked, " (" and their captions in ordinal order joined with ", " and
// ")", as in "contains (Case sensitive, Whole word)". Typed text is read back the same way.
struct TOperatorSelectionText
{
  struct TReading
  {
    Ref<IOperator> Operator; // the first operator when the text names none
    TStringOperatorOptions Options;
    bool Valid = false;
  };
  static QString Format(IOperator* pOperator, TStringOperatorOptions pOptions);
  // The operator part is the text before the first " (", looked up by caption ignoring
  // case; without option part the text is valid when it names an operator. With one, the
  // parts between "," are looked up among pOffered by caption ignoring case, and the text
  // is valid when every part names an offered option; unknown parts are left out.
  static TReading Read(const QString& pText, const TOperatorList& pOperators, TStringOperatorOptions pOffered);
};

class TExpressionBuilderRow
{
public:
  TExpressionBuilderRow() = default;
  TExpressionBuilderRow(const TExpressionBuilderRow&) = delete;
  TExpressionBuilderRow& operator=(const TExpressionBuilderRow&) = delete;

  Ref<IExpressionType> GetType() const { return fType; }
  // The kind's default operator and value; the value is kept when the new kind needs the
  // same value editor. Nil leaves the row without kind (invalid).
  void SetType(const Ref<IExpressionType>& pType);
  Ref<IOperator> GetOperator() const { return fOperator; }
  // The operator of the kind whose caption equals pCaption ignoring case; the first one
  // when none does. False when none did.
  bool SelectOperator(const QString& pCaption);
  TStringOperatorOptions GetOptions() const { return fOptions; }
  // Only content conditions take options; other kinds keep none.
  void SetOptions(TStringOperatorOptions pOptions);
  // The options the operator list offers: case sensitive and whole word for content
  // conditions, none otherwise.
  TStringOperatorOptions OfferedOptions() const;
  // The operator list's text, and typed text taken over (TOperatorSelectionText): the
  // operator and options read are selected whether or not the text is valid.
  QString OperatorText() const { return TOperatorSelectionText::Format(fOperator.get(), fOptions); }
  bool ApplyOperatorText(const QString& pText);
  TExpressionValueKind ValueKind() const { return TExpressionBuilderTypes::ValueKindOf(fType.get()); }

  // The values of the value editors; the one of ValueKind counts.
  QString Text;       // text, value list and attribute captions
  int64_t Number = 0; // number and size
  TTimespan Timespan;
  TPermissionSetting Permission;

  // A group is active when any child row is (or when it has none); setting it sets every
  // row below as well.
  bool GetActive() const;
  void SetActive(bool pValue);

  bool IsGroup() const;
  // A kind is chosen, an operator when the kind has operators, a listed value for a value
  // list.
  bool IsValid() const;
  // Nil when not valid; a group holds the conditions of its valid child rows in order.
  Ref<IExpression> Expression() const;
  // Shows pExpression: its kind, operator, options, value and activation, and for a group
  // one child row per member.
  void Show(IExpression* pExpression);

  TExpressionBuilderRow* Parent() const { return fParent; }
  const std::vector<std::unique_ptr<TExpressionBuilderRow>>& Children() const { return fChildren; }
  TExpressionBuilderRow* AddChild(int pIndex = -1);
  void RemoveChild(TExpressionBuilderRow* pChild);
  // Moves a child row to pIndex among its siblings (clamped to the first and last place).
  void MoveChild(TExpressionBuilderRow* pChild, int pIndex);
  int IndexOf(const TExpressionBuilderRow* pChild) const;
  void ClearChildren() { fChildren.clear(); }
  // Hands a child row over to pNewParent at pIndex (-1: at the end).
  void MoveChildTo(TExpressionBuilderRow* pChild, TExpressionBuilderRow* pNewParent, int pIndex);

private:
  Ref<IExpressionType> fType;
  Ref<IOperator> fOperator;
  TStringOperatorOptions fOptions;
  bool fActive = true;
  TExpressionBuilderRow* fParent = nullptr;
  std::vector<std::unique_ptr<TExpressionBuilderRow>> fChildren;
};

class TExpressionBuilderModel
{
public:
  // The root is an And with one empty condition row.
  TExpressionBuilderModel();

  TAvailableExpressions GetAvailableExpressions() const { return fAvailableExpressions; }
  void SetAvailableExpressions(TAvailableExpressions pValue);
  // The kinds condition rows offer, as of AvailableExpressions.
  const QList<Ref<IExpressionType>>& ConditionTypes() const { return fConditionTypes; }

  TExpressionBuilderRow* Root() { return fRoot.get(); }
  // A new condition row with the default kind of the offered set (one on the name column).
  TExpressionBuilderRow* AddCondition(TExpressionBuilderRow* pGroup, int pIndex = -1);

  // The root's tree, optimised without sorting; an empty group when no row below it is valid.
  Ref<IExpression> ExpressionTree() const;
  // A condition is shown in an And root; nil leaves the root with one empty condition.
  // A tree equal to the current one leaves the rows as they are. A kind a shown condition
  // needs that ConditionTypes lacks is appended to it, so that it stays offered.
  void SetExpressionTree(const Ref<IExpression>& pExpression);
  // pRow shows pExpression (TExpressionBuilderRow::Show); a kind it needs that
  // ConditionTypes lacks is appended to it, as for SetExpressionTree.
  void ShowExpression(TExpressionBuilderRow* pRow, IExpression* pExpression);
  // The search text of ExpressionTree (TSearchQueryText).
  QString QueryText() const;

  // Drag and drop of rows: the root is never dragged, and a row never goes into itself or a
  // row below it.
  static bool CanDrop(const TExpressionBuilderRow* pDragged, const TExpressionBuilderRow* pTarget);
  // pDragged dropped on the upper or lower half of pTarget: before or after a condition;
  // before a group, or at the end of it for its lower half (the root: first in it, or at
  // its end). False when it cannot go there.
  static bool DropRow(TExpressionBuilderRow* pDragged, TExpressionBuilderRow* pTarget, bool pUpperHalf);

private:
  void OfferTypesOf(const TExpressionBuilderRow* pRow);

  TAvailableExpressions fAvailableExpressions = TAvailableExpressions::Simple;
  QList<Ref<IExpressionType>> fConditionTypes;
  std::unique_ptr<TExpressionBuilderRow> fRoot;
};
