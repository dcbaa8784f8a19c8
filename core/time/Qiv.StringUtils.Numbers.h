// Numbers and dates in texts, read with the process's format settings (decimal, date and
// time separators, date formats) and the locale's thousand separator. Any thread.
#pragma once

#include "core/time/Qiv.DateTime.h"

#include <QChar>
#include <QString>

// ---- Numbers and dates (process locale) --------------------------------------------------------
bool IsNumericText(const QString& pText, bool pAllowSeparators = false);
double StrToFloatDefSep(const QString& pText, double pDefault, QChar pDecimalSeparator);
bool TryParseNumberWithUnit(const QString& pText, double& pValue, QString& pUnit);
bool TextLooksLikeDateTime(const QString& pText, TDateTime& pValue);
// A decimal number with pDecimalSeparator (no thousand separators, an optional sign and
// exponent); the variant conversions read texts with it.
bool TryStrToFloatSep(const QString& pText, QChar pDecimalSeparator, double& pValue);
