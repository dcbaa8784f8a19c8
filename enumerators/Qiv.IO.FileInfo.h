// The value of any column for one file-system item, computed from its path: the columns an
// enumerator does not answer from its directory entries (hashes, owners' full names,
// versions, link targets, drive information, ...) when a list, a filter, an export or a
// search asks for them. No state of its own; each call may open the file (a single-object
// enumerator for sizes, the whole content for hashes), so callers ask only for columns
// they show or filter on. Any thread.
//
// On this system there is no shell property store, no IFilter handler and no system image
// list: shell properties (the Office author and save date, descriptions, the document
// version, every foreign key that is not a drive key) answer no value, and writing them
// answers E_NOINTERFACE ("no such interface"). Version resources are read from Windows PE
// files only; other files have none and answer the empty text.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>

// HRESULTs of the property writers.
inline constexpr int32_t cHResultNoInterface = static_cast<int32_t>(0x80004002); // E_NOINTERFACE
inline constexpr int32_t cHResultUnexpected = static_cast<int32_t>(0x8000FFFF);  // E_UNEXPECTED

// Files whose version column shows the version resource (also files without extension).
extern const QString cVersionResourceFilePatterns;
// Documents whose version column shows their document-version property.
extern const QString cVersionDocumentFilePatterns;
// Files whose author and last-save columns are read.
extern const QString cOfficeFilePatterns;

// The value of pColumn for the item at pPath; Null (VarNull) for an empty path, for "\\"
// and whenever a value cannot be obtained. Dates are local date-times.
QVariant GetFileMetaData(const QString& pPath, const TShellColumnId& pColumn);
// The display text: a size column's number in the default size format, otherwise the
// column's cell text of the value; texts of foreign columns lose the direction marks and
// noncharacters that shell display texts carry.
QString GetFileMetaDataAsString(const QString& pPath, const TShellColumnId& pColumn);

// The text of the first of pColumns that has one (pFirstOnly), or of all; empty here.
QString GetShellDetailsText(const QString& pPath, const QList<TShellColumnId>& pColumns, bool pFirstOnly);
// The shell property value of the item; Null here.
QVariant GetShellPropertyValue(const QString& pPath, const TShellColumnId& pColumn);
// Metadata through the content filters of the file; empty (also for offline files not to
// be read).
QString GetIFilterMetaDataText(const QString& pPath, const TShellColumnId& pColumn);
// True when the offline bit ($1000) is set on pPath and the settings do not want offline
// files downloaded (the default). A Null attribute value gives false.
bool IsOfflineFileToSkip(const QString& pPath);
// Writing shell properties: E_NOINTERFACE (no item has a writable property store here).
int32_t SetShellProperty(const Ref<IItemIdList>& pItem, const TShellColumnId& pColumn, const QVariant& pValue);
// E_UNEXPECTED for a path that names no item (empty), else SetShellProperty.
int32_t SetShellPropertyForPath(const QString& pPath, const TShellColumnId& pColumn, const QVariant& pValue);

// The size on optical media: pSize rounded up to a multiple of 2,048 (0 stays 0);
// NoPlainValue for NoPlainValue.
int64_t CDSizeOf(int64_t pSize) noexcept;
// The compression rate in per cent: 0 for a size below 1; else Round(100 - pOnDisk / pSize
// * 100), values below 1 giving 0.
int64_t CompressionRateOf(int64_t pSize, int64_t pOnDisk) noexcept;
