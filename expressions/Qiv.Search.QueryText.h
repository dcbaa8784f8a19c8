// The search-box text of a filter expression: the inverse of the query parser for the
// conditions the query language can write. A text is handed out only when the parser reads
// it back into the same tree; conditions the language has no words for (date ranges,
// case-sensitive or inactive conditions, columns without a keyword, values with blanks
// outside quotes) are refused with ENotSupportedException "This filter cannot be written
// as a search text."
//
// Stateless; may be called from any thread that may read the expression.
#pragma once

#include "expressions/Qiv.Expressions.Interfaces.h"
#include "expressions/Qiv.Search.Parsing.Interfaces.h"

struct TSearchQueryText
{
  // The text of pExpression ("" for nil or an empty And); pParser reads it back for the
  // check (a parser over the default grammar when nil). The groups of pExpression are
  // optimised in place for the comparison (without sorting), which keeps their meaning.
  static QString FromExpression(const Ref<IExpression>& pExpression, IExpressionParser* pParser = nullptr);
  // A new And holding pExpression, optimised without sorting: nested groups of the same
  // kind flattened, empty ones dropped (nil stays nil). Two trees that mean the same
  // filter by their structure compare equal (IsEqualTo) in this form.
  static Ref<IExpression> Normalized(const Ref<IExpression>& pExpression);
  static QString NotWritableMessage();
};
