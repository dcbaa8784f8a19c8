// The content search's process-wide settings: the masks of the files that are always
// searched as plain text (TextFileExtensions). The settings overwrite them from their
// TextExtensions setting; scan and search threads read them.
//
// Threads: any thread may read or write; the text is held behind a mutex and handed out
// as a copy.
#pragma once

#include <QString>

// The masks as ";"-separated text; initially the masks of the standard group "Text".
QString TextFileExtensions();
void SetTextFileExtensions(const QString& pValue);
// The initial value.
QString DefaultTextFileExtensions();
