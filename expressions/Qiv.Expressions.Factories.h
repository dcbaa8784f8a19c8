// Condition factories: turn an expression builder row (the row's expression type from the
// catalogue, its operator object and its value) into a new condition object. The type says
// which class of condition to create and, for column types (IMetaDataExpressionType), the
// column it tests; the operator is read by its caption (ToString); a nil operator has the
// empty caption.
//
// Stateless; may be called from any thread.
#pragma once

#include "core/time/Qiv.DateUtils.Timespan.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "expressions/Qiv.Expressions.Types.h"
#include "model/Qiv.Permissions.Types.h"

#include <QString>

struct TConditionFactories
{
  // And/Or: a new empty compound. Text types: the operator by caption (Equals when none
  // fits), then a file-group, content, parent-folder or plain text condition (content
  // takes pOptions, without CaseSensitive on the case-insensitive content column; the
  // others take no case or whole-word option). Attributes: the comma-separated captions of
  // pValue, negated when the operator caption is "Not set" (any case). Invalid shortcuts: a
  // new instance. Anything else raises ENotSupportedException.
  static Ref<IExpression> CreateStringExpressionForType(IExpressionType* pType, IOperator* pOperator,
                                                        TStringOperatorOptions pOptions, const QString& pValue);
  // Numeric column types (size, folder depth, other numbers): the operator by symbol
  // (Smaller when none fits), not negated. Anything else raises ENotSupportedException.
  static Ref<IExpression> CreateNumericExpressionForType(IExpressionType* pType, IOperator* pOperator, int64_t pSize);
  // Date column types: a new date condition; nil for any other type.
  static Ref<IExpression> CreateTimespanExpressionForType(IExpressionType* pType, bool pNegateCondition,
                                                          const TTimespan& pTimespan);

  // Permission column types: a permission condition for pSetting with parent groups
  // included; the access types follow the operator's caption (allowed, denied, no
  // effective access; any other caption: allowed or denied). Nil for any other type.
  static Ref<IExpression> CreatePermissionExpressionForType(IExpressionType* pType, IOperator* pOperator,
                                                            const TPermissionSetting& pSetting);

  // The message of a row whose type cannot be built.
  static QString NotSupportedMessage(const QString& pTypeCaption);
};
