// The drive list as a file: what the window's drive list exports (EXPORTDRIVELIST, and
// the drive list's export commands). The drive-list view exports itself when the window
// has one (ISimpleFileExportable); without it the list is read from the mount table:
// one row per drive with its name (the mount point), total size, free space and the
// share of free space (a whole percentage, halves to even), and the used space when the
// settings show that column. The view's export takes all the view's columns in the
// header's order, as wide as they are shown and a hidden one as wide as 0: a text file
// leaves it out, a workbook names it and leaves its cells empty.
//
// The medium follows the file name: Excel for ".xls", ".xlsx" and ".xlsm" (".xls" is
// refused by the workbook writer, which names ".xlsx"), CSV for ".csv" (any case), else
// text. Text and CSV take their medium's header, separator and append settings (no
// separator: the user's list separator); a CSV value that holds the separator, a double
// quote or a line break is quoted. A workbook that cannot be written raises EWriteError
// naming the file and asking that it be closed. Text files
// are UTF-8 with CR LF line ends, written through TReportFile like the other reports: a
// link at the file's name is refused when appending and replaced otherwise, never written
// through.
//
// Main thread.
#pragma once

#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"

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

// One shown column of the list as the export writes it: its value, its header caption and
// its width in pixels. A text file leaves out the columns narrower than 3 pixels; a
// workbook names every column in its header and leaves the cells of a column of width 0
// empty.
struct TDriveListExportColumn
{
  // Blank: a column of the list whose values the export does not have (the drive health
  // column, never shown): its cells stay empty.
  enum TValue : uint8_t { Name, TotalSize, FreeSize, PercentFree, UsedSize, Blank };
  TValue Value = Name;
  QString Caption;
  int Width = 100;
};
using TDriveListExportColumns = QList<TDriveListExportColumn>;

class TDriveListExport
{
public:
  TDriveListExport() = delete;

  // The drives of the mount table with their space.
  static QList<TDriveListRow> ReadDrives();
  // cmExcel, cmCSV or cmText for the file name.
  static TMediaType MediumOf(const QString& pFileName);
  // The columns of a list that shows its first columns: "Name", "Total Size", "Free",
  // "% Free", and "Used" with pWithUsed.
  static TDriveListExportColumns DefaultColumns(bool pWithUsed);
  static QStringList Captions(const TDriveListExportColumns& pColumns);
  // The cells of one row, one a column, sizes written with pSizeFormat.
  static QStringList Cells(const TDriveListRow& pRow, const TSizeFormat& pSizeFormat,
                           const TDriveListExportColumns& pColumns);
  // Writes pRows to pFileName in pColumns with the settings of pMedia (header, separator,
  // append; defaults without settings). Raises EOSError or EStreamError (EWriteError for a
  // workbook) when the file cannot be written. A workbook takes at most pMaxRows rows (0:
  // as many as its format holds); at the limit the rows end, and outside an unattended run
  // an error dialog says so. Its columns are as wide as their values. A file written is added
  // to the desktop's recently used files.
  static void SaveToFile(const QString& pFileName, const QList<TDriveListRow>& pRows, IMediaOptions* pMedia,
                         const TDriveListExportColumns& pColumns, int pMaxRows = 0);
};
