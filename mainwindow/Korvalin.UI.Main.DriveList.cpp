#include "mainwindow/Korvalin.UI.Main.DriveList.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "exporting/Qiv.Hierarchical.Exporting.Text.h"
#include "platform/Platform.Volumes.h"
#include "reports/Qiv.XLSReadWrite.Workbook.h"

#include <QFileInfo>
#include <cmath>

namespace {

// Falls back to fresh settings for the medium when there are no options or no item for it, so the
// caller need not test for null.
Ref<TMediaSettings> SettingsOf(IMediaOptions* pMedia, TMediaType pMedium)
{
  if (pMedia)
    if (const Ref<TMediaSettings> lSettings = pMedia->GetItem(pMedium))
      return lSettings;
  return Make<TMediaSettings>(pMedium);
}

void SaveToWorkbook(const QString& pFileName, const QList<QStringList>& pLines, bool pIncludeHeader)
{
  const std::unique_ptr<TQivXLSReadWrite> lWorkbook = TQivXLSReadWrite::CreateForFile(pFileName, QString(), false);
  TQivXLSWorkSheet* lSheet = lWorkbook->AddSheetWithUniqueName(QString());
  int lRow = 0;
  for (int i = pIncludeHeader ? 0 : 1; i < pLines.size(); ++i, ++lRow) {
    const QStringList& lCells = pLines.at(i);
    for (int lColumn = 0; lColumn < lCells.size(); ++lColumn)
      lSheet->Text2Cell(lCells.at(lColumn), lColumn, lRow);
    // Only the caption line gets the header format; five captions give the area {0, 0, 4, 0}.
    if (i == 0)
      lSheet->SetColumnHeaderFormat(TXLSCellArea{0, 0, int(lCells.size()) - 1, 0});
  }
  lWorkbook->Write();
}

} // namespace

QList<TDriveListRow> TDriveListExport::ReadDrives()
{
  QList<TDriveListRow> lRows;
  for (const TMountEntry& lDrive : ListDrives()) {
    TDriveListRow lRow;
    lRow.Name = lDrive.MountPoint;
    TVolumeSpace lSpace;
    // A drive whose space cannot be read stays in the list with both sizes at -1, which Cells
    // shows as blanks.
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
  // Only the part after the last dot counts: "drives.CSV" is CSV, "drives.csv.txt" is text.
  if (QFileInfo(pFileName).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
    return cmCSV;
  return cmText;
}

// The order must match that of Cells, which fills its columns by position; "Used" comes last in
// both.
QStringList TDriveListExport::Captions(bool pWithUsed)
{
  const QString lFree = ResStr("Free");
  QStringList lCaptions{ResStr("Name"), ResStr("Total Size"), lFree, QStringLiteral("% ") + lFree};
  if (pWithUsed)
    lCaptions.append(ResStr("Used"));
  return lCaptions;
}

QStringList TDriveListExport::Cells(const TDriveListRow& pRow, const TSizeFormat& pSizeFormat, bool pWithUsed)
{
  QStringList lCells{pRow.Name, QString(), QString(), QString()};
  // Also guards the division below: a total of 0 or -1 leaves size, free space and share blank.
  if (pRow.TotalSize > 0) {
    lCells[1] = pSizeFormat.Format(pRow.TotalSize);
    if (pRow.FreeSize >= 0) {
      lCells[2] = pSizeFormat.Format(pRow.FreeSize);
      // In the default rounding mode 125 free of 1000 is 12.5 and gives "12 %", while 375 of 1000
      // is 37.5 and gives "38 %".
      lCells[3] = QString::number(qint64(std::nearbyint(100.0 * double(pRow.FreeSize) / double(pRow.TotalSize)))) +
                  QStringLiteral(" %");
    }
  }
  if (pWithUsed) {
    // Unknown sizes, or more free than total space, leave the cell blank instead of showing a
    // negative size.
    const bool lKnown = pRow.TotalSize >= 0 && pRow.FreeSize >= 0 && pRow.TotalSize >= pRow.FreeSize;
    lCells.append(lKnown ? pSizeFormat.Format(pRow.TotalSize - pRow.FreeSize) : QString());
  }
  return lCells;
}

void TDriveListExport::SaveToFile(const QString& pFileName, const QList<TDriveListRow>& pRows, IMediaOptions* pMedia,
                                  bool pWithUsed)
{
  const TMediaType lMedium = MediumOf(pFileName);
  const Ref<TMediaSettings> lSettings = SettingsOf(pMedia, lMedium);
  const TSizeFormat lSizeFormat = lSettings->SizeFormat();
  QList<QStringList> lLines{Captions(pWithUsed)};
  for (const TDriveListRow& lRow : pRows)
    lLines.append(Cells(lRow, lSizeFormat, pWithUsed));
  if (lMedium == cmExcel) {
    // The separator and append settings play no part for a workbook.
    SaveToWorkbook(pFileName, lLines, lSettings->IncludeHeader());
    return;
  }
  const QString lSeparator = lSettings->ListSeparator();
  QString lText;
  for (int i = lSettings->IncludeHeader() ? 0 : 1; i < lLines.size(); ++i) {
    QStringList lCells = lLines.at(i);
    // Cells are quoted before they are joined, so a separator inside a value cannot be taken for a
    // column break.
    if (lMedium == cmCSV)
      for (QString& lCell : lCells)
        lCell = TCSVExport::FormatCsvCell(false, lCell, lSeparator, QString());
    lText += lCells.join(lSeparator) + QStringLiteral("\r\n");
  }
  const bool lAppend = lSettings->AppendtoFiles();
  // With neither header nor drives there is nothing to append, so neither folder nor file is
  // touched; a replacing save goes on.
  if (lAppend && lText.isEmpty())
    return;
  TFile::ForceDirectories(QFileInfo(pFileName).path());
  TReportFile lFile(pFileName, lAppend ? TReportFile::TKind::Append : TReportFile::TKind::Replace);
  // A new file starts with the byte-order mark; appended lines follow what is there.
  QByteArray lBytes = lFile.FormerLength() == 0 ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
  lBytes += lText.toUtf8();
  lFile.Write(lBytes.constData(), lBytes.size());
  lFile.Commit();
}
