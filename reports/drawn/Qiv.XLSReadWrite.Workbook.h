// The Excel workbook of the reports: a workbook held in memory (sheets by name and position,
// cells as text, numbers, date-times and formulas, number formats, fonts, borders,
// alignment, hyperlinks, row outlines, column widths, pictures anchored at cells, the
// document's author) and written once, at the end, as an Excel 2007 workbook through
// libxlsxwriter (in its constant-memory mode: the workbook streams the rows it holds).
//
// What the reports need of it: a workbook for a target file (append or replace), unique and
// valid sheet names, continuation sheets when a sheet is full, number formats for sizes and
// percentages, links to files and folders that stay valid beyond Excel's hyperlink limit,
// header formats and cell styles.
//
// Linux forms: only the 2007 format is written; a ".xls" file name is refused with an error
// that names ".xlsx". Appending reads the former workbook (Qiv.XLSReadWrite.Reader.h); a
// workbook that cannot be read, or holds what the reader cannot carry over (pictures,
// charts, macros, ...), is never replaced: the workbook is written beside it under a new
// name (ReplacementFileName), and the export says so.
//
// File safety: the workbook is written to a temporary file in the target's folder and
// renamed over the target when complete; a failed write leaves the former file as it was.
//
// Threads: one workbook is used by one thread at a time.
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.XLSReadWrite.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TQivXLSReadWrite;

enum THeaderFormat : uint8_t { hf_reportHeader, hf_columnHeader };
enum TXLSHorizontalAlignment : uint8_t { xhaGeneral, xhaLeft, xhaCenter, xhaRight };
enum TXLSVerticalAlignment : uint8_t { xvaDefault, xvaTop, xvaCenter, xvaBottom };

// A rectangle of cells (0-based, inclusive).
struct TXLSCellArea
{
  int Col1 = 0;
  int Row1 = 0;
  int Col2 = 0;
  int Row2 = 0;
};

// The look of a cell. Colours are RGB (0xRRGGBB), -1 for the default.
struct TXLSCellStyle
{
  QString NumberFormat;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool BottomBorder = false;
  int32_t FontColor = -1;
  TXLSHorizontalAlignment Horizontal = xhaGeneral;
  TXLSVerticalAlignment Vertical = xvaDefault;

  friend bool operator==(const TXLSCellStyle&, const TXLSCellStyle&) = default;
};

enum TXLSCellKind : uint8_t { xckEmpty, xckText, xckNumber, xckFormula };

// One cell as the workbook holds it.
struct TXLSCell
{
  double Number = 0;
  // Text: the workbook's string of the text (a formula's text for xckFormula).
  uint32_t Text = 0;
  // The workbook's string of the hyperlink address, 0 for none; for xckFormula the cached
  // result text.
  uint32_t Extra = 0;
  uint16_t Col = 0;
  uint16_t Style = 0;
  TXLSCellKind Kind = xckEmpty;
};

class TQivXLSWorkSheet
{
public:
  TQivXLSWorkSheet(TQivXLSReadWrite* pOwner, const QString& pName);

  TQivXLSReadWrite* GetExcelFile() const { return fOwner; }
  QString Name() const { return fName; }

  // Cells. Rows and columns are 0-based; a cell outside the sheet raises EInvalidArgumentValue.
  void WriteText(int pCol, int pRow, const QString& pText);
  void WriteNumber(int pCol, int pRow, double pValue);
  void WriteFormula(int pCol, int pRow, const QString& pFormula, const QString& pResult);
  void ClearCell(int pCol, int pRow);
  // The cell, made empty when missing.
  TXLSCell& CellAt(int pCol, int pRow);
  // A link on a text cell (pAddress as written); false for no text cell or beyond the limit.
  bool AttachLink(int pCol, int pRow, const QByteArray& pAddress);
  // Nil when the cell is empty.
  const TXLSCell* Cell(int pCol, int pRow) const;
  // The cell's text (a number as its shortest text); empty for an empty cell.
  QString CellText(int pCol, int pRow) const;
  QString CellLink(int pCol, int pRow) const;
  TXLSCellStyle CellStyle(int pCol, int pRow) const;

  // Bold on the area; with hf_columnHeader also a thin bottom border.
  void SetHeaderFormat(const TXLSCellArea& pCellArea, THeaderFormat pHeaderFormat);
  // hf_reportHeader on column 0, rows pStartRow to pStartRow + pNumberOfRows.
  void SetReportHeaderFormat(int pNumberOfRows, int pStartRow);
  void SetColumnHeaderFormat(const TXLSCellArea& pCellArea);
  void SetAlignment(int pColumn, int pRow, TXLSHorizontalAlignment pHorizontal, TXLSVerticalAlignment pVertical);
  // The workbook already holds more than 255 number formats.
  bool CellFormatLimitReached() const;
  // Applies the number format unless the limit is reached; answers whether it was applied.
  bool SetCellFormat(int pColumn, int pRow, const QString& pNumberFormat);
  // Bold and italic as the style has them, its font colour unless black or the window text.
  void Format2Cell(const TCustomStyleSettings& pStyleSettings, int pColumn, int pRow);

  // A cell showing pCaption (pPath when empty) that links to the file or folder pPath
  // (a local path or a URL); beyond the sheet's hyperlink limit a HYPERLINK formula.
  void AddPathAsLink(int pColumn, int pRow, const QString& pPath, THyperLinkExportType pHyperLinkExportType,
                     const QString& pCaption);
  // Plain text for column 0, links clickable and colourised.
  void Text2Cell(const QString& pText, int pCol, int pRow);
  // Numbers with units, dates and paths as such unless pWriteAsPlainText.
  void Text2Cell(const QString& pText, int pCol, int pRow, bool pWriteAsPlainText,
                 THyperLinkExportType pHyperLinkExportType);
  // A picture (PNG, JPEG or BMP file) anchored at the cell. Raises EArgumentException "The
  // path does not belong to an image file." for anything else.
  void Image2Cell(const QString& pImagePath, int pCol, int pRow, double pScale);

  // The last row with cells or a picture; -1 for an empty sheet.
  int GetLastUsedRow() const;
  // No cells and no pictures.
  bool IsEmpty() const;
  int RowCount() const { return int(fRows.size()); }

  // Row outlines: raises the outline level of the rows by one (at most 7) and, collapsed,
  // hides them.
  void GroupRows(int pFirstRow, int pLastRow, bool pCollapsed);
  int OutlineLevel(int pRow) const;
  bool RowHidden(int pRow) const;
  void SetRowHidden(int pRow, bool pHidden);
  void SetOutlineLevel(int pRow, int pLevel);

  // Column widths in characters; -1 for the default.
  double ColumnWidth(int pCol) const;
  void SetColumnWidth(int pCol, double pWidth);
  // Columns pFirst to pLast fitted to their texts, within pMin and pMax characters.
  void AutoFitColumns(int pFirst, int pLast, double pMin, double pMax);

  int HyperLinkCount() const { return fHyperLinkCount; }
  // The list separator of formulas (Excel keeps formulas with ",").
  static QString FormulaListSeparator() { return QStringLiteral(","); }
  // The formula of a link beyond the hyperlink limit: quotes of path and caption doubled.
  static QString HyperLinkFormula(const QString& pPath, const QString& pCaption);

private:
  friend class TQivXLSReadWrite;
  struct TRow
  {
    std::vector<TXLSCell> Cells; // by column
    uint8_t Level = 0;
    bool Hidden = false;
  };
  struct TPicture
  {
    QString Path;
    int Col = 0;
    int Row = 0;
    double Scale = 1;
  };

  TRow& RowAt(int pRow);
  const TRow* FindRow(int pRow) const;
  void CheckCell(int pCol, int pRow) const;
  void ChangeStyle(int pCol, int pRow, const std::function<void(TXLSCellStyle&)>& pChange);
  void WriteLinkOrText(int pCol, int pRow, const QString& pPath, const QString& pText,
                       THyperLinkExportType pHyperLinkExportType);

  TQivXLSReadWrite* fOwner;
  QString fName;
  std::vector<TRow> fRows;
  std::vector<double> fColumnWidths;
  std::vector<TPicture> fPictures;
  int fHyperLinkCount = 0;
  // The last link made and the workbook's string of its address.
  QString fLastLinkPath;
  uint32_t fLastLinkString = 0;
};

class TQivXLSReadWrite
{
public:
  static constexpr int cMaxRowsExcel97 = 65536;
  static constexpr int cMaxRowsExcel2007 = 1048576;
  static constexpr int cMaxColumns = 16384;
  static constexpr int cMaxSheetNameLength = 31;
  static constexpr int cMaxHyperLinks = 65530;
  static constexpr int cMaxNumberFormats = 255;

  TQivXLSReadWrite();
  ~TQivXLSReadWrite();
  TQivXLSReadWrite(const TQivXLSReadWrite&) = delete;
  TQivXLSReadWrite& operator=(const TQivXLSReadWrite&) = delete;

  // A workbook for pFilepath: with pOverwriteExisting off and an existing file, the file's
  // sheets; a file that cannot be read (or not carried over whole) gives an empty workbook
  // that is written beside it (ReplacementFileName). With an author, Creator and
  // LastModifiedBy. The folder of the path is created with its parents (errors propagate).
  // A ".xls" name raises EStreamError naming ".xlsx".
  static std::unique_ptr<TQivXLSReadWrite> CreateForFile(const QString& pFilepath, const QString& pAuthor,
                                                         bool pOverwriteExisting);

  // Sets the file name, and the size format of Text2Cell to 2 decimals; a ".xls" name
  // selects the Excel 97 format.
  void AssignFileName(const QString& pFileName);
  QString FileName() const { return fFileName; }
  bool UseExcel2007() const { return fUseExcel2007; }
  QString Creator() const { return fCreator; }
  void SetCreator(const QString& pValue) { fCreator = pValue; }
  QString LastModifiedBy() const { return fLastModifiedBy; }
  void SetLastModifiedBy(const QString& pValue) { fLastModifiedBy = pValue; }
  // The document's title property.
  QString Title() const { return fTitle; }
  void SetTitle(const QString& pValue) { fTitle = pValue; }

  // Reads the file's sheets into this (empty) workbook. Raises EXLSReadError (see the
  // reader) when the file cannot be read or holds what cannot be carried over.
  void Read();
  // Writes the workbook to FileName (see file safety above); LastModifiedBy becomes the
  // logged-on user's full name. Raises EStreamError (".xls", libxlsxwriter errors) or
  // EOSError.
  void Write();
  // Write; an EOSError or EStreamError gives false and, with pDisplayErrors, an error dialog.
  bool WriteSecure(bool pDisplayErrors);
  // Where the workbook goes when the former file could not be carried over; empty when it
  // replaces (or appends to) FileName. The reason is in ReplacementReason.
  QString ReplacementFileName() const { return fReplacementFileName; }
  QString ReplacementReason() const { return fReplacementReason; }
  // The file the workbook is written to.
  QString TargetFileName() const { return fReplacementFileName.isEmpty() ? fFileName : fReplacementFileName; }

  int SheetCount() const { return int(fSheets.size()); }
  TQivXLSWorkSheet* GetSheet(int pIndex) const;
  // Names of 32 or more characters are cut to 31 first; nil when there is none.
  TQivXLSWorkSheet* GetSheetByName(const QString& pName) const;
  // Every sheet has no cells and no pictures.
  bool IsEmpty() const;
  bool IsEmpty(int pIndex) const;

  QString GetUniqueSheetName(const QString& pSheetNamePrefix, bool pAlwaysAddDate) const;
  QString GetAlternativeSheetName(const QString& pNewSheetName, int pRecursionLevel) const;
  TQivXLSWorkSheet* AddSheetWithUniqueName(const QString& pSheetPrefix);
  TQivXLSWorkSheet* AddSheetWithName(const QString& pSheetName, int pIndex, bool pUseExistingEmptySheets);
  // A renamed sheet's name is cut to 31 characters; a name another sheet has is refused
  // (false, the sheet keeps its name).
  bool RenameSheet(TQivXLSWorkSheet* pSheet, const QString& pName);
  // When pRowNo reached the last row of a sheet: a continuation sheet (at position 0, or
  // to the right with pAppendToRight), pRowNo 0, true.
  bool CheckForNewSheet(TQivXLSWorkSheet*& pSheet, int& pRowNo, bool pAppendToRight);
  // The most rows a sheet holds in this workbook's format (lower in tests).
  int MaxRowCount() const;
  void SetMaxRowCount(int pValue) { fMaxRowCountOverride = pValue; }
  // The error dialog that says a sheet reached MaxRowCount and the rows after it are left out.
  void ShowRowLimitError() const;

  // The number format of a column's values: "#,0" with decimals (none for count columns and
  // bytes), then "%" or a blank and the quoted unit.
  static QString GetNumberFormat(const TShellColumnId& pMetaData, int pDecimals, const QString& pUnit);
  // Invalid sheet-name characters ("[", "]", "/", "\", "*", "?", ":") replaced by "_".
  static QString ValidSheetName(const QString& pName);

  // The file-dialog filters of Excel files.
  static QString SaveFilterString();
  static QString OpenFilterString();

  // The workbook's strings and styles (the sheets' cells refer to them).
  uint32_t AddString(const QString& pText);
  uint32_t AddString(QByteArray pUtf8);
  const QByteArray& StringAt(uint32_t pIndex) const { return fStrings[pIndex]; }
  uint16_t StyleIndex(const TXLSCellStyle& pStyle);
  const TXLSCellStyle& StyleAt(uint16_t pIndex) const { return fStyles[pIndex]; }
  int NumberFormatCount() const { return int(fNumberFormats.size()); }
  bool HasNumberFormat(const QString& pFormat) const
  {
    return std::find(fNumberFormats.begin(), fNumberFormats.end(), pFormat) != fNumberFormats.end();
  }

private:
  friend class TXLSWorkbookReader;
  void WriteTo(const QString& pPath);
  void TakeReplacementName(const QString& pReason);

  QString fFileName;
  QString fReplacementFileName;
  QString fReplacementReason;
  bool fUseExcel2007 = true;
  QString fCreator;
  QString fLastModifiedBy;
  QString fTitle;
  int fSheetCount = 0;
  int fMaxRowCountOverride = 0;
  std::vector<std::unique_ptr<TQivXLSWorkSheet>> fSheets;
  std::vector<QByteArray> fStrings;
  std::vector<TXLSCellStyle> fStyles;
  std::vector<QString> fNumberFormats;
};
