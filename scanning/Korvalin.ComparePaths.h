// The path of one root's item in the tree of another root: how a comparison finds the
// partner of each element.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>

// pPath of pSourceRoot as the path of the same place in pTargetRoot: the source root's
// path (vt_FullPath, without trailing delimiter) is replaced by the target root's, the
// source delimiter by the target's, and the rest is percent-encoded into a root with
// rsUnixPaths or decoded out of one. The source root's own path gives the target root's;
// with a trailing delimiter the result ends with the target's delimiter.
//
// The source root's path must be a whole leading part of pPath (it ends at a delimiter or
// at the end of pPath): anything else raises EInvalidOperation "The given path {0} has to
// relate to the source root {1}", except between two roots of the same path, where pPath
// comes back unchanged. A bad percent escape raises EConvertError.
QString TranslatePathToCompareRoot(const QString& pPath, const Ref<IHierarchicalRoot>& pSourceRoot,
                                   const Ref<IHierarchicalRoot>& pTargetRoot);
