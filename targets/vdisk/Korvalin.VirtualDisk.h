// The root of a "vdisk:" scan: an ordinary root whose enumerator is the target's volume
// enumerator (Qiv.Enumerators.VirtualDisk.h).
#pragma once

#include "scanning/Korvalin.Root.h"

#include <QVariantList>

class TVirtualDiskRoot : public TCustomRoot
{
public:
  using TCustomRoot::TCustomRoot;
  // The list's arguments as the container passes them.
  explicit TVirtualDiskRoot(const QVariantList& pArguments)
      : TCustomRoot(TRootArguments::From(pArguments))
  {
  }
};
