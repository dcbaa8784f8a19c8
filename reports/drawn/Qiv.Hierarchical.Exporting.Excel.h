// The Excel report: the tree of a folder or the lists of presenters as sheets of an Excel
// workbook (TQivXLSReadWrite): one sheet per list unless a sheet name and appending are
// given, typed cells (numbers with number formats, dates, links to files and folders,
// text), an optional report header, bold column headers, optional colours and bold text per
// cell, and, for expandable reports, row groups that mirror the folder tree. A list longer
// than a sheet continues on further sheets (then without row groups).
//
// Registered as IExportMaster "xlsx", "xlsm" and "xls"; a ".xls" file is refused with an
// error naming ".xlsx" (only the 2007 format is written on Linux).
//
// Threads: as every exporter, one export on one thread.
#pragma once

#include "reports/drawn/Qiv.XLSReadWrite.Workbook.h"
#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <QVariantList>
#include <memory>
#include <vector>

class TExcelExport : public TFileExport
{
public:
  TExcelExport(const QString& pFileName, const QString& pSheetName);
  // The container's form: the file path, then the sheet name (both may be missing).
  explicit TExcelExport(const QVariantList& pArguments);
  ~TExcelExport() override;

  // Writes the workbook and sets its title, then ends the run. A second call does nothing.
  void Dispose() override;
  // A run that fails writes nothing: the former file stays as it was.
  void PerformExport(const TExportSettings& pExportSettings) override;

  // The most rows of a sheet in this export (lower in tests; 0: the format's).
  void SetMaxRowCount(int pValue) { fMaxRowCount = pValue; }
  // The file the workbook was (or will be) written to: the target, or the new file beside
  // an existing workbook that could not be carried over.
  QString WrittenFileName() const { return fWrittenFileName; }

protected:
  TMediaType MediaType() const override { return cmExcel; }
  void Initialize() override;
  void BeginLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) override;
  void EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) override;
  void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  void EndList(const Ref<IViewTypeColumns>& pColumns) override;
  void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  // Pictures of charts: no presenter of this program exports picture files yet.
  void ExportPresenter(const Ref<IInterface>& pPresenter) override;

private:
  void CreateExcelFile();
  void FinishWorkbook();
  void SetMaxGroupLevel();
  bool HasFlaggedRoot() const;
  void ChooseSheet(const QString& pTitle, const QString& pSecondTitle);
  void WriteSheetHeader(const Ref<IExportViewModel>& pViewModel);
  void WriteColumnHeaders(const Ref<IViewTypeColumns>& pColumns);
  void FixHiddenRows();
  bool ExpandableReport() const;

  int64_t PlainValue(const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                     const Ref<IExportViewModel>& pViewModel);
  void WritePercentCell(int pCol, int64_t pPlain, const QString& pUnit);
  void WritePathCell(int pCol, const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                     const Ref<IExportViewModel>& pViewModel);
  void WriteDateCell(int pCol, int64_t pPlain);
  void WriteCountCell(int pCol, int64_t pPlain);
  void WriteSizeCell(int pCol, const TShellColumnId& pColumn, int64_t pPlain);
  void WriteTextCell(int pCol, const QString& pText);

  QString fSheetName;
  std::unique_ptr<TQivXLSReadWrite> fExcelFile;
  TQivXLSWorkSheet* fCurrentSheet = nullptr;
  int fCurrentRow = 0;
  TSizeFormat fSizeFormat;
  TDateFormat fDateFormat = dfDate;
  int64_t fStartFolderLevel = 0;
  int fMaxGroupLevel = 6;
  std::vector<int> fRowGroupsStartRows;
  bool fMaxRowCountExceeded = false;
  int fMaxRowCount = 0;
  int fListCount = 0;
  bool fFailed = false;
  QString fWrittenFileName;
  // The link targets of the row being written (null until a path column asks).
  QString fRowFullPath;
  QString fRowPathWithoutName;
};

// Registers the Excel report under "xlsx", "xlsm" and "xls" as IExportMaster.
void RegisterExcelExporter();
