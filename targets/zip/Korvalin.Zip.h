// The root of a ZIP scan: the "zip:" prefix resolves to a root class of its own. Paths into
// an archive are local paths ("/data/a.zip/docs/a.txt"), so the root takes their "/".
#pragma once

#include "scanning/Korvalin.Root.h"

#include <QVariantList>

class TZipRoot : public TCustomRoot
{
public:
  using TCustomRoot::TCustomRoot;
  // The list's arguments as the container passes them.
  explicit TZipRoot(const QVariantList& pArguments)
      : TCustomRoot(TRootArguments::From(pArguments))
  {
  }
};
