// Condition factories: turn an expression builder row (the row's expression type, the
// caption of its operator and its value) into a new condition object.
//
// Stateless; may be called from any thread.
#pragma once

#include "core/time/Qiv.DateUtils.Timespan.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.Permissions.Types.h"

#include <QMetaObject>
#include <QString>
#include <optional>

// What the factories read of a row's expression type: the class of condition it creates
// (nil for entries that create nothing), its caption and, for column types, the column
// the condition tests.
struct TExpressionRowType
{
  const QMetaObject* ExpressionClass = nullptr;
  QString DisplayName;
  std::optional<TShellColumnId> MetaData;

  // ExpressionClass is pClass or a registered descendant of it.
  bool CreatesKindOf(const QMetaObject& pClass) const;
};

struct TConditionFactories
{
  // And/Or: a new empty compound. Text types: the operator by caption (Equals when none
  // fits), then a file-group, content, parent-folder or plain text condition (content
  // takes pOptions, without CaseSensitive on the case-insensitive content column; the
  // others take no case or whole-word option). Attributes: the comma-separated captions of
  // pValue, negated when the operator caption is "Not set" (any case). Invalid shortcuts: a
  // new instance. Anything else raises ENotSupportedException.
  static Ref<IExpression> CreateStringExpressionForType(const TExpressionRowType& pType,
                                                        const QString& pOperatorCaption,
                                                        TStringOperatorOptions pOptions, const QString& pValue);
  // Numeric column types (size, folder depth, other numbers): the operator by symbol
  // (Smaller when none fits), not negated. Anything else raises ENotSupportedException.
  static Ref<IExpression> CreateNumericExpressionForType(const TExpressionRowType& pType,
                                                         const QString& pOperatorSymbol, int64_t pSize);
  // Date column types: a new date condition; nil for any other type.
  static Ref<IExpression> CreateTimespanExpressionForType(const TExpressionRowType& pType, bool pNegateCondition,
                                                          const TTimespan& pTimespan);

  // Permission column types: a permission condition for pSetting with parent groups
  // included; the access types follow the operator's caption (allowed, denied, no
  // effective access; any other caption: allowed or denied). Nil for any other type.
  static Ref<IExpression> CreatePermissionExpressionForType(const TExpressionRowType& pType,
                                                            const QString& pOperatorCaption,
                                                            const TPermissionSetting& pSetting);

  // The message of a row whose type cannot be built.
  static QString NotSupportedMessage(const QString& pTypeCaption);
};
