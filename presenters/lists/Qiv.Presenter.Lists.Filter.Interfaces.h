// The window's filter by a statistics entry: the setting FilteredViewType, which the
// statistics lists set (filter by this extension, file group or user) and the main
// settings keep (they register the implementation; without one nothing is filtered).
// Header only. Main thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"

class IFilteredViewTypeSetting : public virtual IInterface
{
public:
  // Every view of the window shows its values restricted to pColumn's entry.
  virtual void SetFilteredViewType(const TShellColumnId& pColumn) = 0;
};
