// The drive list as a file: what the window's drive list exports (EXPORTDRIVELIST, and
// the drive list's export commands). The drive-list view exports itself when the window
// has one (ISimpleFileExportable); without it the list is read from the mount table:
// one row per drive with its name (the mount point), total size, free space and the
// share of free space (a whole percentage, halves to even), and the used space when the
// settings show that column.
//
// The medium follows the file name: Excel for ".xls", ".xlsx" and ".xlsm" (".xls" is
// refused by the workbook writer, which names ".xlsx"), CSV for ".csv" (any case), else
// text. Text and CSV take their medium's header, separator and append settings; a CSV
// value that holds the separator, a double quote or a line break is quoted. Text files
// are UTF-8 with CR LF line ends, written through TReportFile like the other reports: a
// link at the file's name is refused when appending and replaced otherwise, never written
// through.
//
// Main thread.
#pragma once

#include "exporting/Qiv.Hierarchical.Exporting.MediaOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// What exports itself to one file, the file type by its extension.
class ISimpleFileExportable : public virtual IInterface
{
public:
  virtual void SaveToFile(const QString& pFileName) = 0;
};

// One drive of the list; sizes -1 when the drive does not tell.
struct TDriveListRow
{
  QString Name;
  int64_t TotalSize = -1;
  int64_t FreeSize = -1;
};

class TDriveListExport
{
public:
  TDriveListExport() = delete;

  // The drives of the mount table with their space.
  static QList<TDriveListRow> ReadDrives();
  // cmExcel, cmCSV or cmText for the file name.
  static TMediaType MediumOf(const QString& pFileName);
  // The column captions: "Name", "Total Size", "Free", "% Free", and "Used" with pWithUsed.
  static QStringList Captions(bool pWithUsed);
  // The cells of one row, sizes written with pSizeFormat.
  static QStringList Cells(const TDriveListRow& pRow, const TSizeFormat& pSizeFormat, bool pWithUsed);
  // Writes pRows to pFileName with the settings of pMedia (header, separator, append;
  // defaults without settings); pWithUsed adds the used space. Raises EOSError or
  // EStreamError when the file cannot be written.
  static void SaveToFile(const QString& pFileName, const QList<TDriveListRow>& pRows, IMediaOptions* pMedia,
                         bool pWithUsed);
};
