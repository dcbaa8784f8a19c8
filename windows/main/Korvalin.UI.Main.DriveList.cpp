/*
 * Collects the mounted drives into rows, turns each row into text cells for a given set of
 * columns, and writes them to a workbook, a CSV file or a plain text file, chosen by the file
 * name. SaveToFile drives the export: it picks the medium and its settings, builds a list of lines
 * that starts with the captions, then hands them to SaveToWorkbook or joins them into one UTF-8
 * text. Cells decides how an unknown size looks, so the formats agree on it. Nothing is kept
 * between calls.
 */
#include "windows/main/Korvalin.UI.Main.DriveList.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/files/Qiv.Streams.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "platform/Platform.RecentFiles.h"
#include "platform/Platform.Volumes.h"
#include "reports/drawn/Qiv.XLSReadWrite.Workbook.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"

#include <QFileInfo>
#include <cmath>

namespace {

// Makes fresh settings for the medium when there are no options or they hold none for it, so
// callers need no null check.
Ref<TMediaSettings> SettingsOf(IMediaOptions* pMedia, TMediaType pMedium)
{
  if (pMedia)
    if (const Ref<TMediaSettings> lSettings = pMedia->GetItem(pMedium))
      return lSettings;
  return Make<TMediaSettings>(pMedium);
}

// What a workbook that could not be written says: most often another program holds it.
QString WorkbookWriteErrorMessage(const QString& pFileName, const QString& pReason)
{
  return ResStr("An error occurred while writing to the file: ") + u'"' + pFileName + QStringLiteral("\".\r\n") +
         ResStr("Please ensure that the file is closed.") + QStringLiteral("\r\n\r\n") + pReason;
}

// Expects the captions as the first line even when pIncludeHeader is false; the loop then starts
// at the second line and the first drive lands in sheet row 0.
void SaveToWorkbook(const QString& pFileName, const QList<QStringList>& pLines, bool pIncludeHeader, int pMaxRows)
{
  const std::unique_ptr<TQivXLSReadWrite> lWorkbook = TQivXLSReadWrite::CreateForFile(pFileName, QString(), false);
  if (pMaxRows > 0)
    lWorkbook->SetMaxRowCount(pMaxRows);
  TQivXLSWorkSheet* lSheet = lWorkbook->AddSheetWithUniqueName(QString());
  // Counts sheet rows, the header included. When MaxRowCount is 3, a header and five drives end
  // after the header and two drives, and the limit is reported; exactly three lines also reach the
  // limit, but nothing is left out and nothing is said.
  int lRow = 0;
  for (int i = pIncludeHeader ? 0 : 1; i < pLines.size(); ++i) {
    const QStringList& lCells = pLines.at(i);
    for (int lColumn = 0; lColumn < lCells.size(); ++lColumn)
      lSheet->Text2Cell(lCells.at(lColumn), lColumn, lRow);
    if (i == 0)
      lSheet->SetColumnHeaderFormat(TXLSCellArea{0, 0, int(lCells.size()) - 1, 0});
    // A full sheet ends the rows; the workbook keeps those written. Only a window says so.
    if (++lRow >= lWorkbook->MaxRowCount() && i + 1 < pLines.size()) {
      if (!TRunMode::Unattended())
        lWorkbook->ShowRowLimitError();
      break;
    }
  }
  // Every column as wide as its longest value, within 5 and 255 characters (the widest
  // column Excel shows).
  lSheet->AutoFitColumns(0, int(pLines.value(0).size()) - 1, 5, 255);
  // Only the final write is turned into EWriteError; an exception from creating or filling the
  // workbook reaches the caller as it was raised.
  try {
    lWorkbook->Write();
  } catch (const EStreamError& E) {
    throw EWriteError(WorkbookWriteErrorMessage(pFileName, E.Message()));
  } catch (const EOSError& E) {
    throw EWriteError(WorkbookWriteErrorMessage(pFileName, E.Message()), E.ErrorCode);
  }
}

} // namespace

QList<TDriveListRow> TDriveListExport::ReadDrives()
{
  QList<TDriveListRow> lRows;
  for (const TMountEntry& lDrive : ListDrives()) {
    TDriveListRow lRow;
    lRow.Name = lDrive.MountPoint;
    TVolumeSpace lSpace;
    // A drive whose space cannot be read keeps its row with both sizes at -1, which Cells shows as
    // empty cells.
    if (GetVolumeSpace(lDrive.MountPoint, lSpace) == 0) {
      lRow.TotalSize = lSpace.TotalBytes;
      lRow.FreeSize = lSpace.FreeBytes;
    }
    lRows.append(lRow);
  }
  return lRows;
}

TMediaType TDriveListExport::MediumOf(const QString& pFileName)
{
  if (TFile::IsExcelFile(pFileName))
    return cmExcel;
  if (QFileInfo(pFileName).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
    return cmCSV;
  return cmText;
}

TDriveListExportColumns TDriveListExport::DefaultColumns(bool pWithUsed)
{
  const QString lFree = ResStr("Free");
  TDriveListExportColumns lColumns{{TDriveListExportColumn::Name, ResStr("Name")},
                                   {TDriveListExportColumn::TotalSize, ResStr("Total Size")},
                                   {TDriveListExportColumn::FreeSize, lFree},
                                   {TDriveListExportColumn::PercentFree, QStringLiteral("% ") + lFree}};
  if (pWithUsed)
    lColumns.append({TDriveListExportColumn::UsedSize, ResStr("Used")});
  return lColumns;
}

QStringList TDriveListExport::Captions(const TDriveListExportColumns& pColumns)
{
  QStringList lCaptions;
  for (const TDriveListExportColumn& lColumn : pColumns)
    lCaptions.append(lColumn.Caption);
  return lCaptions;
}

QStringList TDriveListExport::Cells(const TDriveListRow& pRow, const TSizeFormat& pSizeFormat,
                                    const TDriveListExportColumns& pColumns)
{
  // A total of 0 counts as unknown here, which also keeps the percentage from dividing by zero.
  const bool lHasSpace = pRow.TotalSize > 0 && pRow.FreeSize >= 0;
  QStringList lCells;
  for (const TDriveListExportColumn& lColumn : pColumns) {
    QString lCell;
    switch (lColumn.Value) {
    case TDriveListExportColumn::Name: lCell = pRow.Name; break;
    case TDriveListExportColumn::TotalSize:
      if (pRow.TotalSize > 0)
        lCell = pSizeFormat.Format(pRow.TotalSize);
      break;
    case TDriveListExportColumn::FreeSize:
      if (lHasSpace)
        lCell = pSizeFormat.Format(pRow.FreeSize);
      break;
    // In the default rounding mode a half goes to the even neighbour: 1 free of 8 is 12.5 and
    // gives "12 %", 3 free of 8 is 37.5 and gives "38 %".
    case TDriveListExportColumn::PercentFree:
      if (lHasSpace)
        lCell = QString::number(qint64(std::nearbyint(100.0 * double(pRow.FreeSize) / double(pRow.TotalSize)))) +
                QStringLiteral(" %");
      break;
    // The last test leaves the cell empty when a drive reports more free than total space, where
    // the difference would be negative.
    case TDriveListExportColumn::UsedSize:
      if (pRow.TotalSize >= 0 && pRow.FreeSize >= 0 && pRow.TotalSize >= pRow.FreeSize)
        lCell = pSizeFormat.Format(pRow.TotalSize - pRow.FreeSize);
      break;
    case TDriveListExportColumn::Blank: break;
    }
    // Empty values are appended too, so cell i belongs to column i; SaveToFile relies on this when
    // it clears cells by column width.
    lCells.append(lCell);
  }
  return lCells;
}

void TDriveListExport::SaveToFile(const QString& pFileName, const QList<TDriveListRow>& pRows, IMediaOptions* pMedia,
                                  const TDriveListExportColumns& pColumns, int pMaxRows)
{
  const TMediaType lMedium = MediumOf(pFileName);
  const Ref<TMediaSettings> lSettings = SettingsOf(pMedia, lMedium);
  const TSizeFormat lSizeFormat = lSettings->SizeFormat();
  if (lMedium == cmExcel) {
    // Every shown column is named; one of width 0 keeps its place with empty cells.
    QList<QStringList> lLines{Captions(pColumns)};
    for (const TDriveListRow& lRow : pRows) {
      QStringList lCells = Cells(lRow, lSizeFormat, pColumns);
      for (int i = 0; i < pColumns.size(); ++i)
        if (pColumns.at(i).Width <= 0)
          lCells[i].clear();
      lLines.append(lCells);
    }
    SaveToWorkbook(pFileName, lLines, lSettings->IncludeHeader(), pMaxRows);
    AddToRecentFiles(QFileInfo(pFileName).absoluteFilePath());
    return;
  }
  // A text file leaves out the columns too narrow to be read.
  TDriveListExportColumns lReadable;
  for (const TDriveListExportColumn& lColumn : pColumns)
    if (lColumn.Width >= 3)
      lReadable.append(lColumn);
  QList<QStringList> lLines{Captions(lReadable)};
  for (const TDriveListRow& lRow : pRows)
    lLines.append(Cells(lRow, lSizeFormat, lReadable));
  // No separator chosen: the user's list separator.
  QString lSeparator = lSettings->ListSeparator();
  if (lSeparator.isEmpty())
    lSeparator = Make<TMediaSettings>(cmCSV)->DefaultSeperator();
  QString lText;
  for (int i = lSettings->IncludeHeader() ? 0 : 1; i < lLines.size(); ++i) {
    QStringList lCells = lLines.at(i);
    if (lMedium == cmCSV)
      for (QString& lCell : lCells)
        lCell = TCSVExport::FormatCsvCell(false, lCell, lSeparator, QString());
    lText += lCells.join(lSeparator) + QStringLiteral("\r\n");
  }
  const bool lAppend = lSettings->AppendtoFiles();
  // With no header and no rows, an append ends before the directory or file is touched. A
  // replacing export goes on and writes the file even without lines.
  if (lAppend && lText.isEmpty())
    return;
  TFile::ForceDirectories(QFileInfo(pFileName).path());
  TReportFile lFile(pFileName, lAppend ? TReportFile::TKind::Append : TReportFile::TKind::Replace);
  // A new file starts with the byte-order mark; appended lines follow what is there.
  QByteArray lBytes = lFile.FormerLength() == 0 ? EncodingPreamble(TEncodingKind::Utf8) : QByteArray();
  lBytes += lText.toUtf8();
  lFile.Write(lBytes.constData(), lBytes.size());
  lFile.Commit();
  // Comes after the commit, so an export that raised on the way is not listed.
  AddToRecentFiles(QFileInfo(pFileName).absoluteFilePath());
}
