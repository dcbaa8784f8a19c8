// The roots of "shell:" scans of the virtual places (Trash, Recent, Libraries,
// QuickAccess, "shell:"): the root path is the place's address ("shell:Trash") and its
// items' paths run below it with "/" ("shell:Trash/report.txt/part"), which the target's
// enumerator turns back into the local paths they stand for. A place that is a local folder
// is scanned by a local root of that folder instead (the enumerator the factory gives for
// its address is a local one).
#pragma once

#include "scanning/Korvalin.Root.h"

#include <QVariantList>

class TBaseShellRoot : public TCustomRoot
{
public:
  using TCustomRoot::TCustomRoot;
  explicit TBaseShellRoot(const QVariantList& pArguments)
      : TCustomRoot(TRootArguments::From(pArguments))
  {
  }

  // The path keeps its "shell:": without it the place's name would read as a relative
  // local path. "/" is the delimiter of the names below it.
  void AfterConstruction() override
  {
    TCustomRoot::AfterConstruction();
    SetPathDelimiter(QLatin1Char('/'));
  }
};

class TShellRoot : public TBaseShellRoot
{
public:
  using TBaseShellRoot::TBaseShellRoot;
};
