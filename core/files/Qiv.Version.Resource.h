// Reading the version resource of a Windows PE file (an .exe or .dll found on disk): the
// PE headers, the resource directory, the RT_VERSION entry, its fixed file information and
// the string table of its first translation.
//
// Every offset and size read from the file is checked against the file before it is used;
// loops in the resource tree end the walk. A malformed or truncated file, a file that is
// no PE file and a file that cannot be opened all give the empty record. Any thread.
#pragma once

#include "core/files/Qiv.Version.h"

#include <QByteArray>
#include <QString>

// The version information of the file at pPath; the empty record when it has none.
TVersion::TFileVersionInfo ReadPEFileVersionInfo(const QString& pPath);
// The same, from the bytes of a whole file.
TVersion::TFileVersionInfo ReadPEFileVersionInfo(const QByteArray& pFile);
