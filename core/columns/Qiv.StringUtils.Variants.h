// Variants (QVariant) as numbers and texts, as the platform converts them; a cell text
// follows the column's display rules. Any thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <QString>
#include <QVariant>
#include <cstdint>

// ---- Variants -----------------------------------------------------------------------------------
// Null (a std::nullptr_t value) is "no value" as column values and caches pass it on;
// an invalid QVariant is Empty. VarIsNullOrEmpty is true for both.
QVariant VarNull();
bool VarIsNullOrEmpty(const QVariant& V);
bool VarIsDate(const QVariant& V);
int VarToIntDef(const QVariant& V, int pDefault);
double VarToFloatDef(const QVariant& V, double pDefault);
// A date (QDateTime, local time) becomes its file time (UTC ticks since 1601).
int64_t VarToInt64Def(const QVariant& V, int64_t pDefault);
QString VarArrayToText(const QVariant& V, const QString& pSeparator);
QString VarToDisplayText(const QVariant& V);
// A cell text: a property-system column that is not a date/time column shows the value
// as the property would display it; own columns, date/time columns and values that give
// no display text fall back to VarToDisplayText.
QString VarToColumnText(const QVariant& V, const TShellColumnId& pColumnId);

// pText with "{0}" to "{8}" filled from the display texts of pArgs (FormatNumbered); one to
// nine arguments, otherwise ENotSupportedException.
QString FormatTextArgs(const QString& pText, const QVariantList& pArgs);
