// Shell routines shared by several subsystems. So far: the display form of property values
// (the rest of the unit arrives with the shell namespace).
//
// There is no Windows property system here: a property is "described" when the built-in
// column catalogue knows its key. Stateless; callable from any thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <QString>
#include <QVariant>

// The same id, except that the storage provider's UI status is read as its state.
TShellColumnId GetDisplayColumnId(const TShellColumnId& pColumnId);

// A value formatted for display as the column's property would show it: empty for a
// property the catalogue does not describe; sizes (TShellColumns::Size) always in whole
// kilobytes, rounded up, with digit grouping ("1,235 KB"); dates and times in local time,
// as the locale's short date and short time; other values in their plain text form
// (TShellPropertyValue::ToString).
QString FormatPropertyForDisplay(const QVariant& pValue, const TShellColumnId& pColumnId);
