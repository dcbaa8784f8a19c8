// The file type of an extension as the desktop names it: the description of the MIME type
// that the shared MIME database (QMimeDatabase, freedesktop.org shared-mime-info) gives a
// file name with that extension. Lists show it in their "type" column.
//
// The lookup goes by name only: no file is touched. "txt", ".txt" and ".TXT" are one
// extension (the letter case of an extension does not matter, as on the systems the lists
// were designed for). An extension the database does not know is "<EXTENSION> File" (the
// extension in upper case, without its dot); no extension at all is "File".
//
// Answers are kept for the life of the process, one per extension, so a scan of a million
// files asks the database once per distinct extension. The cache is bounded: past
// cMaxCachedFileTypes entries an extension is looked up afresh each time. Any thread may
// call; concurrent first lookups of one extension ask the database once.
#pragma once

#include <QString>
#include <cstdint>

// The most extensions whose file type is kept.
constexpr int cMaxCachedFileTypes = 65536;

// The file type of pExtension (with or without its leading dot).
QString FileTypeOfExtension(const QString& pExtension);

// How often the MIME database was asked (for tests).
uint64_t FileTypeLookupCount() noexcept;
