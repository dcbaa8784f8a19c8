// The root of an "outlook:" scan: an ordinary root whose enumerator is the target's store
// enumerator (Qiv.Enumerators.Outlook.h).
#pragma once

#include "scanning/Korvalin.Root.h"

#include <QVariantList>

class TOutlookRoot : public TCustomRoot
{
public:
  using TCustomRoot::TCustomRoot;
  // The list's arguments as the container passes them.
  explicit TOutlookRoot(const QVariantList& pArguments)
      : TCustomRoot(TRootArguments::From(pArguments))
  {
  }
};
