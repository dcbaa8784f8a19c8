// The filter condition that excludes one node of the size tree from later scans of its
// root: a folder or a file by its display path, the "[Files]" node of a folder by a
// regular expression over the display paths of the folder's own files.
#pragma once

#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"

// Folder and file: "display path equals" (the node's display path without a trailing
// delimiter; letter case ignored like every text condition). "[Files]" node: "display path
// matches the regular expression" <folder path as a literal><delimiter><name with a dot>,
// written in the node's own path delimiter ("[^/]*\.[^/]*$" on local roots), so it matches
// the files directly in the folder whose names contain a dot and nothing in its
// sub-folders. Nil for a nil object.
Ref<IExpression> CreateExcludeExpression(const Ref<IHierarchicalObject>& pObject);
