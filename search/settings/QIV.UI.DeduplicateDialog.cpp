/*
 * Starts the options with a log path, asking for the default only when none is given.
 */
#include "search/settings/QIV.UI.DeduplicateDialog.h"

#include "search/settings/Search.Options.h"

TDeduplicationOptions::TDeduplicationOptions(const QString& pLogFilePath)
    : fLogFilePath(pLogFilePath.isEmpty() ? DefaultDeduplicateLogFile() : pLogFilePath)
{
}
