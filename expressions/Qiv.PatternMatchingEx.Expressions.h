// Patterns and pattern lists turned into equivalent filter expressions (used, for example,
// when old exclude patterns of the settings become the scan filter).
//
// Pattern -> condition: the column is the pattern's target (folder names and file-or-folder
// names test the name column); include patterns give the positive operator, exclude
// patterns its negation; no condition is negated. An include of file-or-folder names (a mask
// such as "*.txt") filters files: it becomes an Or of "folders only" and the name test, so
// that folders stay and hold the files that match; its exclude still leaves out folders of
// that name.
// Pattern list -> expression: exclude conditions are ANDed; include conditions of one target
// group (the name-like targets form one group, every other target its own) are ORed, and
// the groups are ANDed. A single include group without excludes is the result itself.
//
// Reads a snapshot of the list; call on the thread that owns the result.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "expressions/Qiv.Expressions.Interfaces.h"

// nil for a nil pattern.
Ref<IExpression> PatternToExpression(const Ref<IPattern>& pPattern);
// Inactive patterns are left out; an empty (or nil) list gives an empty TExpressionAnd.
Ref<IExpression> PatternsToExpression(IPatterns* pPatterns);
