// The value types of the shell layer: column ids with their named keys and property
// catalogue, shell commands, property values and the search options of file lists.
// Include this header; the split files hold one part each.
#pragma once

#include "core/shell/Qiv.Shell.Types.Catalog.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
