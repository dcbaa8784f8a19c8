/*
 * Writes a report as rows of an Excel workbook. Initialize opens the workbook; for each list
 * BeginList picks the sheet and writes the headings, ProcessNode adds one row per item, BeginLevel
 * and EndLevel turn nested items into outline groups, and EndList fits the columns. These steps
 * share fCurrentSheet and fCurrentRow, which during the rows is the last row written, so a new row
 * first advances it. Cells hold numbers with a number format where possible, so that Excel can
 * calculate and sort with them. The file itself is written in Dispose, and not at all after a
 * failed PerformExport.
 */
#include "reports/drawn/Qiv.Hierarchical.Exporting.Excel.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FileTime.h"
#include "core/time/Qiv.FormatSettings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Compares against the Own() id of each type, so a column that matches none of the lists ends up
// as ckText in KindOf.
bool IsOneOf(const TShellColumnId& pColumn, std::initializer_list<TViewType> pTypes)
{
  return std::any_of(pTypes.begin(), pTypes.end(), [&](TViewType lType) { return Own(lType) == pColumn; });
}

enum TCellKind { ckPercent, ckCost, ckPath, ckDate, ckCount, ckSize, ckText };

// Chooses the cell writer for a column. vt_ImageIndex is listed with the sizes but is missing from
// IsSizeColumn, so WriteSizeCell writes it as a bare number without a unit.
TCellKind KindOf(const TShellColumnId& pColumn)
{
  if (IsOneOf(pColumn, {vt_Percent, vt_CompressionRate, vt_SizeChangePercent}))
    return ckPercent;
  if (IsOneOf(pColumn, {vt_Cost}))
    return ckCost;
  if (IsOneOf(pColumn, {vt_Name, vt_DisplayPath, vt_DisplayPathWithoutName, vt_LocalPathOnRemoteSystem, vt_FullPath,
                        vt_PathWithoutName}))
    return ckPath;
  if (IsOneOf(pColumn, {vt_LastChange, vt_LastAccess, vt_CreationDate, vt_CurrentDate, vt_OfficeLastSaveDate}))
    return ckDate;
  if (IsOneOf(pColumn, {vt_Files, vt_Folders, vt_DirLevel, vt_Hardlinks, vt_PathLength, vt_FilesChange, vt_VersionCount,
                        vt_NameLength}))
    return ckCount;
  if (IsOneOf(pColumn, {vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_AverageFileSize, vt_ADS, vt_SizeChange,
                        vt_SizeChangeLastWeek, vt_SizeChangeLastMonth, vt_ImageIndex}))
    return ckSize;
  return ckText;
}

// The size columns that carry a size unit.
bool IsSizeColumn(const TShellColumnId& pColumn)
{
  return IsOneOf(pColumn, {vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_AverageFileSize, vt_ADS, vt_SizeChange,
                           vt_SizeChangeLastWeek, vt_SizeChangeLastMonth});
}

// An Excel number format from formatter notation ("/" and ":" standing for the separators,
// "n" for minutes).
QString ExcelDateFormat(const QString& pPattern, const TFormatSettings& pSettings)
{
  QString lFormat;
  // With "." as date separator "dd/MM/yyyy" becomes "dd.mm.yyyy", and with ":" as time separator
  // "hh:nn" becomes "hh:mm". Everything else is lowercased, which also turns the months' "M" into
  // "m".
  for (QChar c : pPattern) {
    if (c == QLatin1Char('/'))
      lFormat += pSettings.DateSeparator;
    else if (c == QLatin1Char(':'))
      lFormat += pSettings.TimeSeparator;
    else if (c == QLatin1Char('n') || c == QLatin1Char('N'))
      lFormat += QLatin1Char('m');
    else
      lFormat += c.toLower();
  }
  return lFormat;
}

} // namespace

TExcelExport::TExcelExport(const QString& pFileName, const QString& pSheetName)
    : TFileExport(pFileName)
    , fSheetName(pSheetName)
{
}

// The first argument is the file name and the second the sheet name. A missing one becomes an
// empty string, for which CreateExcelFile and ChooseSheet have their fallbacks.
TExcelExport::TExcelExport(const QVariantList& pArguments)
    : TExcelExport(pArguments.value(0).toString(), pArguments.value(1).toString())
{
}

TExcelExport::~TExcelExport() = default;

// Must run before BeginList, which uses fExcelFile without checking it.
void TExcelExport::Initialize()
{
  TFileExport::Initialize();
  CreateExcelFile();
}

void TExcelExport::CreateExcelFile()
{
  QString lPath = fFilePath;
  if (lPath.isEmpty())
    lPath = Options().DefaultExcelExportFileW;
  // The last argument is true for a fresh export and false when lists are appended to an existing
  // file.
  fExcelFile = TQivXLSReadWrite::CreateForFile(lPath, TPath::ApplicationTitle(), !AppendToFile());
  if (fMaxRowCount > 0)
    fExcelFile->SetMaxRowCount(fMaxRowCount);
  // Read back from the workbook and not taken from lPath, because the workbook may go to a
  // replacement file, which the warning below then names.
  fWrittenFileName = fExcelFile->TargetFileName();
  if (!fExcelFile->ReplacementFileName().isEmpty())
    TCommonMessageManager::WriteWarning(
        Format(ResStr("%s The export is written to the new file %s; the former file is kept as it was."),
               {fExcelFile->ReplacementReason(), fExcelFile->ReplacementFileName()}));
}

// Tests bit 256 of the root's state; without an object or a root the answer is false. A flagged
// root costs one group level in SetMaxGroupLevel and makes FixHiddenRows show one more row.
bool TExcelExport::HasFlaggedRoot() const
{
  const Ref<IHierarchicalObject> lObject = GetExportSettings().HierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lObject ? lObject->GetRoot() : nullptr;
  return lRoot && (lRoot->GetState() & 256) != 0;
}

void TExcelExport::SetMaxGroupLevel()
{
  fMaxGroupLevel = HasFlaggedRoot() ? 5 : 6;
}

// Turns false as soon as ProcessNode has had to change sheets: start rows noted on the former
// sheet mean nothing on the new one, so no more groups are recorded or made.
bool TExcelExport::ExpandableReport() const
{
  return Media().ExpandableReport() && !fMaxRowCountExceeded;
}

// Sets fCurrentSheet and the row where the list starts. When no existing sheet is reused, the name
// is the first that is not empty of: the given sheet name, the second title, the title, the
// default from the options.
void TExcelExport::ChooseSheet(const QString& pTitle, const QString& pSecondTitle)
{
  fCurrentSheet = nullptr;
  // Looked up under the name the sheet was given when it was made (variables expanded,
  // invalid characters replaced), so that a second export finds it.
  if (AppendToFile() && !fSheetName.isEmpty())
    fCurrentSheet =
        fExcelFile->GetSheetByName(TQivXLSReadWrite::ValidSheetName(TSystem::ExpandEnvironmentStrings(fSheetName)));
  if (fCurrentSheet != nullptr) {
    // Leaves two blank rows after the former content: with row 10 as the last used, the new list
    // starts in row 13.
    fCurrentRow = fCurrentSheet->GetLastUsedRow() + 3;
    // An appended list can start close to the row limit, so the limit is checked before the
    // headings are written and not only in ProcessNode.
    fExcelFile->CheckForNewSheet(fCurrentSheet, fCurrentRow, false);
    return;
  }
  QString lName = fSheetName;
  if (lName.isEmpty())
    lName = pSecondTitle;
  if (lName.isEmpty())
    lName = pTitle;
  if (lName.isEmpty())
    lName = Options().DefaultExcelExportSheetName;
  fCurrentSheet = fExcelFile->AddSheetWithUniqueName(lName);
  fCurrentRow = 0;
}

// The sheet must be chosen before anything is written, and the formats are fetched anew for each
// list. Without a view model both titles stay empty, and ChooseSheet uses the given or the default
// name.
void TExcelExport::BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  TFileExport::BeginList(pColumns, pViewModel);
  ++fListCount;
  SetMaxGroupLevel();
  fSizeFormat = Media().SizeFormat();
  fDateFormat = Options().DateTimeFormat;
  fRowGroupsStartRows.clear();
  QString lTitle;
  QString lSecondTitle;
  if (pViewModel) {
    lSecondTitle = pViewModel->GetSubTitle();
    lTitle = pViewModel->GetTitle(ms_UnSpecified);
  }
  ChooseSheet(lTitle, lSecondTitle);
  if (Media().HeaderSettings().Contains(SummaryInformation)) {
    fCurrentSheet->SetReportHeaderFormat(3, fCurrentRow);
    WriteSheetHeader(pViewModel);
  }
  WriteColumnHeaders(pColumns);
  const Ref<IHierarchicalObject> lObject = GetExportSettings().HierarchicalObject();
  // The level of the reported object, from which EndLevel measures depth; a negative value counts
  // as 0.
  fStartFolderLevel = lObject ? std::max<int64_t>(lObject->GetPlainValue(Own(vt_DirLevel)), 0) : 0;
}

// Leaves fCurrentRow on the row for the column headings. Starting at row 0 with an object, the
// text fills rows 0 to 2, row 3 stays blank and the headings go to row 4. With only a view model,
// its title lines start in row 2 and one blank row follows them.
void TExcelExport::WriteSheetHeader(const Ref<IExportViewModel>& pViewModel)
{
  fCurrentSheet->WriteText(0, fCurrentRow, GetExportTitleLine(Options().ExportTitle));
  ++fCurrentRow;
  const Ref<IHierarchicalObject> lObject = GetExportSettings().HierarchicalObject();
  if (lObject) {
    fCurrentSheet->WriteText(0, fCurrentRow, GetExportHeaderLine(lObject));
    ++fCurrentRow;
    fCurrentSheet->WriteText(0, fCurrentRow, GetRootDriveInformation(QStringLiteral("     ")));
    fCurrentRow += 2;
  } else if (pViewModel) {
    ++fCurrentRow;
    for (const QString& lLine : pViewModel->GetTitle(ms_All).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
      fCurrentSheet->WriteText(0, fCurrentRow, lLine);
      ++fCurrentRow;
    }
    ++fCurrentRow;
  }
}

void TExcelExport::WriteColumnHeaders(const Ref<IViewTypeColumns>& pColumns)
{
  int lCol = 0;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns))
    fCurrentSheet->WriteText(lCol++, fCurrentRow, GetColumnCaption(lColumn, Media()));
  if (lCol > 0)
    fCurrentSheet->SetColumnHeaderFormat(TXLSCellArea{0, fCurrentRow, lCol - 1, fCurrentRow});
}

// The view model, when there is one, decides the value, with the reported object passed along as
// context; otherwise the item answers itself.
int64_t TExcelExport::PlainValue(const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                                 const Ref<IExportViewModel>& pViewModel)
{
  if (pViewModel)
    return pViewModel->GetValue(pItem, pColumn,
                                Supports<IHierarchicalElement>(GetExportSettings().HierarchicalObject()));
  return pItem->GetPlainValue(pColumn);
}

void TExcelExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags&,
                               const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  // Checked before the row is advanced. After a change of sheet the headings are repeated, and the
  // open group starts are dropped because they are row numbers of the former sheet.
  if (fExcelFile->CheckForNewSheet(fCurrentSheet, fCurrentRow, true)) {
    fMaxRowCountExceeded = true;
    fRowGroupsStartRows.clear();
    WriteColumnHeaders(pColumns);
  }
  ++fCurrentRow;
  // A null string marks a link target as not yet built for this row; WritePathCell fills it on
  // first use.
  fRowFullPath = QString();
  fRowPathWithoutName = QString();
  const bool lStyles = GetExportSettings().UseBoldTextAndColors;
  const Ref<IHierarchicalElement> lCurrent = Supports<IHierarchicalElement>(GetExportSettings().HierarchicalObject());
  int lCol = 0;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
    const TShellColumnId lId = lColumn->GetMetaData();
    const bool lUnits = fSizeFormat.IncludeUnit != iuNoUnit;
    switch (KindOf(lId)) {
    case ckPercent:
      WritePercentCell(lCol, PlainValue(pItem, lId, pViewModel), lUnits ? QStringLiteral("%") : QString());
      break;
    case ckCost:
      WritePercentCell(lCol, PlainValue(pItem, lId, pViewModel), lUnits ? Options().DefaultCostUnit : QString());
      break;
    case ckPath: WritePathCell(lCol, pItem, lId, pViewModel); break;
    case ckDate: WriteDateCell(lCol, PlainValue(pItem, lId, pViewModel)); break;
    case ckCount: WriteCountCell(lCol, PlainValue(pItem, lId, pViewModel)); break;
    case ckSize: WriteSizeCell(lCol, lId, PlainValue(pItem, lId, pViewModel)); break;
    case ckText: WriteTextCell(lCol, GetFormattedValue(pItem, lId, pViewModel)); break;
    }
    if (lStyles && pViewModel) {
      TCustomStyleSettings lStyle = TCustomStyleSettings::Create();
      pViewModel->GetStyleSettings(pItem, lId, lCurrent, lStyle);
      fCurrentSheet->Format2Cell(lStyle, lCol, fCurrentRow);
    }
    // Advances even when a writer left its cell empty, so that values stay under their headings,
    // which WriteColumnHeaders placed in the same column order.
    ++lCol;
  }
}

// Plain values are millionths of the whole: 500000 is written as 0.5. The largest int64 stands for
// infinity and must be caught before the division, or it would appear as a huge number.
// NoPlainValue leaves the cell empty.
void TExcelExport::WritePercentCell(int pCol, int64_t pPlain, const QString& pUnit)
{
  if (pPlain == NoPlainValue)
    return;
  if (pPlain == std::numeric_limits<int64_t>::max()) {
    fCurrentSheet->WriteText(pCol, fCurrentRow, QStringLiteral("+\u221E"));
    fCurrentSheet->SetAlignment(pCol, fCurrentRow, xhaRight, xvaBottom);
    return;
  }
  fCurrentSheet->SetCellFormat(pCol, fCurrentRow,
                               TQivXLSReadWrite::GetNumberFormat(Own(vt_Percent), fSizeFormat.Decimals, pUnit));
  fCurrentSheet->WriteNumber(pCol, fCurrentRow, double(pPlain) / 1000000.0);
}

// Only hierarchical objects get a link target; other items are written as plain text. The caption
// is what the cell shows and may differ from the target.
void TExcelExport::WritePathCell(int pCol, const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                                 const Ref<IExportViewModel>& pViewModel)
{
  const QString lCaption = GetFormattedValue(pItem, pColumn, pViewModel);
  if (!Supports<IHierarchicalObject>(pItem)) {
    fCurrentSheet->WriteText(pCol, fCurrentRow, lCaption);
    return;
  }
  // The link targets of a row are built once for all its path columns.
  const bool lWithoutName = IsOneOf(pColumn, {vt_DisplayPathWithoutName, vt_PathWithoutName});
  // A reference, so that the path built below is kept in the row's field. The test is for null and
  // not for empty, so a target that came back empty but not null is not built again.
  QString& lTarget = lWithoutName ? fRowPathWithoutName : fRowFullPath;
  if (lTarget.isNull())
    lTarget = pItem->GetFormattedString(Own(lWithoutName ? vt_PathWithoutName : vt_FullPath));
  fCurrentSheet->AddPathAsLink(pCol, fCurrentRow, lTarget, Media().UseHyperLinks(), lCaption);
}

// Tries to write a number with a date format and falls back to text when the format is refused or
// the text can't be read back as a date. Missing, zero and negative values leave the cell empty.
void TExcelExport::WriteDateCell(int pCol, int64_t pPlain)
{
  if (pPlain == NoPlainValue || pPlain <= 0)
    return;
  const TDateTime lDate = TQivFileTime(uint64_t(pPlain)).ToLocalDateTime();
  if (lDate < UnixDateDelta) {
    fCurrentSheet->WriteText(pCol, fCurrentRow, QString());
    return;
  }
  const QString lText = TDateUtils::DateTimeToString(lDate, fDateFormat, true);
  const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  if (fDateFormat == dfDateTimeISO) {
    if (fCurrentSheet->SetCellFormat(pCol, fCurrentRow, QStringLiteral("yyyy-mm-dd hh:mm:ss")))
      fCurrentSheet->WriteNumber(pCol, fCurrentRow, lDate);
    else
      fCurrentSheet->WriteText(pCol, fCurrentRow, lText);
    return;
  }
  // The text as a real date when the user's locale reads it back as one.
  TDateTime lRead = 0;
  // Decides which length range applies and whether the cell format gets a time part.
  const bool lDateOnly = !lText.contains(lSettings->TimeSeparator);
  const qsizetype lLength = lText.size();
  // A cheap filter before parsing. With a short date format of 10 characters, a date alone must
  // have 6 to 12; with a long time format of 8 as well, date and time must have 11 to 21.
  const bool lPlausible =
      lText.contains(lSettings->DateSeparator) &&
      (lSettings->DateSeparator == QLatin1Char('\\') || !lText.contains(QLatin1Char('\\'))) &&
      (lDateOnly ? lLength > 5 && lLength <= lSettings->ShortDateFormat.size() + 2
                 : lLength > 10 && lLength <= lSettings->ShortDateFormat.size() + lSettings->LongTimeFormat.size() + 3);
  if (lPlausible && TryStrToDateTime(lText, lRead, *lSettings)) {
    QString lFormat = ExcelDateFormat(lSettings->ShortDateFormat, *lSettings);
    if (!lDateOnly)
      lFormat += QLatin1Char(' ') +
                 ExcelDateFormat(fDateFormat == dfDateTimeLong ? lSettings->LongTimeFormat : lSettings->ShortTimeFormat,
                                 *lSettings);
    if (fCurrentSheet->SetCellFormat(pCol, fCurrentRow, lFormat)) {
      // Writes the value read back from the text and not lDate, so the cell holds no more
      // precision than the chosen date format shows.
      fCurrentSheet->WriteNumber(pCol, fCurrentRow, lRead);
      return;
    }
  }
  fCurrentSheet->WriteText(pCol, fCurrentRow, lText);
}

void TExcelExport::WriteCountCell(int pCol, int64_t pPlain)
{
  if (pPlain == NoPlainValue)
    return;
  // A double holds whole numbers exactly up to 2^53.
  fCurrentSheet->WriteNumber(pCol, fCurrentRow, double(pPlain));
}

void TExcelExport::WriteSizeCell(int pCol, const TShellColumnId& pColumn, int64_t pPlain)
{
  if (pPlain == NoPlainValue)
    return;
  if (!IsSizeColumn(pColumn)) {
    fCurrentSheet->WriteNumber(pCol, fCurrentRow, double(pPlain));
    return;
  }
  // Works on a copy, so the list's own format keeps its unit setting for the following cells.
  TSizeFormat lFormat = fSizeFormat;
  if (lFormat.SizeUnit == suDefault)
    lFormat.SizeUnit = suAuto;
  TSizeUnit lUnit = lFormat.SizeUnit;
  // With suAuto the first overload also reports through lUnit the unit it chose for this value;
  // with a fixed unit lUnit already holds it.
  const double lValue = lFormat.SizeUnit == suAuto ? lFormat.FormatValue(pPlain, lUnit) : lFormat.FormatValue(pPlain);
  QString lSuffix;
  // With an automatic unit the suffix is added even if units are switched off, because cells of
  // one column can differ in unit and the bare numbers could not be compared.
  if (lFormat.SizeUnit == suAuto || lFormat.IncludeUnit != iuNoUnit)
    lSuffix = TSizeUnitHelper::GetSuffix(lUnit);
  fCurrentSheet->SetCellFormat(pCol, fCurrentRow,
                               TQivXLSReadWrite::GetNumberFormat(pColumn, lFormat.Decimals, lSuffix));
  fCurrentSheet->WriteNumber(pCol, fCurrentRow, lValue);
}

void TExcelExport::WriteTextCell(int pCol, const QString& pText)
{
  fCurrentSheet->WriteText(pCol, fCurrentRow, pText);
}

// Notes the row that the level's first item will take: with row 7 as the last written, the group
// starts at row 8.
void TExcelExport::BeginLevel(const Ref<IMetaDataFormatter>&, const TExportRowFlags&)
{
  if (ExpandableReport())
    fRowGroupsStartRows.push_back(fCurrentRow + 1);
}

// Closes the innermost open level. The start row is popped before the other checks, so that a
// level that gets no group still leaves the stack in step. If it started at row 8 and row 12 is
// the last written, rows 8 to 12 are grouped; with no rows written the end is 7 and there is no
// group.
void TExcelExport::EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags&)
{
  if (!ExpandableReport() || fRowGroupsStartRows.empty())
    return;
  const int lStart = fRowGroupsStartRows.back();
  fRowGroupsStartRows.pop_back();
  // The group ends at the last row written: the group's button sits on the folder's row
  // above it, so no row after the group is needed.
  const int lEnd = fCurrentRow;
  if (lEnd < lStart)
    return;
  // Excel nests outline groups only to a limited depth. With a start level of 2 and a maximum of
  // 6, an element on level 7 still gets a group and one on level 8 does not; its rows stay in the
  // groups around it.
  if (Supports<IHierarchicalObject>(pElement) &&
      pElement->GetPlainValue(Own(vt_DirLevel)) - fStartFolderLevel >= fMaxGroupLevel)
    return;
  fCurrentSheet->GroupRows(lStart, lEnd, true);
}

// Makes hidden rows visible again when their outline level is at most 1, so that the report opens
// with its top level showing while deeper rows stay folded. It walks the current sheet from row 0,
// including lists written there earlier.
void TExcelExport::FixHiddenRows()
{
  const int lLast = fCurrentRow + 1;
  for (int lRow = 0; lRow <= lLast; ++lRow)
    if (fCurrentSheet->RowHidden(lRow) && fCurrentSheet->OutlineLevel(lRow) <= 1)
      fCurrentSheet->SetRowHidden(lRow, false);
  if (HasFlaggedRoot())
    fCurrentSheet->SetRowHidden(fCurrentRow + 2, false);
}

// Column widths are fitted here because they depend on the finished rows. Reaching the workbook's
// row limit is reported to the user.
void TExcelExport::EndList(const Ref<IViewTypeColumns>& pColumns)
{
  TFileExport::EndList(pColumns);
  if (ExpandableReport())
    FixHiddenRows();
  const int lColumns = int(VisibleColumns(pColumns).size());
  // Fitted within 5 and 255 characters (the widest column Excel shows).
  fCurrentSheet->AutoFitColumns(0, lColumns, 5, 255);
  if (fCurrentRow >= fExcelFile->MaxRowCount())
    fExcelFile->ShowRowLimitError();
}

// Always throws, naming the presenter if it has a title. Raised inside PerformExport, the
// exception marks the export as failed, and Dispose then drops the workbook.
void TExcelExport::ExportPresenter(const Ref<IInterface>& pPresenter)
{
  QString lTitle;
  if (const Ref<IHasTitle> lTitled = Supports<IHasTitle>(pPresenter))
    lTitle = lTitled->GetTitle(ms_UnSpecified);
  throw EInvalidOp(lTitle + ResStr(" could not be exported to Excel as no compatible format was found."));
}

// Sets the document title and writes the file. The sheet's name goes into the title only if at
// most one list was written, a presenter is set and a sheet exists; otherwise the title is just
// the application title with the date and time.
void TExcelExport::FinishWorkbook()
{
  const QString lStamp = TDateUtils::DateTimeToString(QStringLiteral("ddddd"), Now()) + QStringLiteral("  ") +
                         TDateUtils::DateTimeToString(QStringLiteral("t"), Now());
  if (fListCount > 1 || GetExportSettings().Presenter.isEmpty() || fCurrentSheet == nullptr)
    fExcelFile->SetTitle(TPath::ApplicationTitle() + QStringLiteral(", ") + lStamp);
  else
    fExcelFile->SetTitle(TPath::ApplicationTitle() + QLatin1Char(' ') + fCurrentSheet->Name() + QStringLiteral(", ") +
                         lStamp);
  fExcelFile->Write();
}

// Remembers the failure for Dispose and passes the exception on unchanged.
void TExcelExport::PerformExport(const TExportSettings& pExportSettings)
{
  try {
    TFileExport::PerformExport(pExportSettings);
  } catch (...) {
    fFailed = true;
    throw;
  }
}

void TExcelExport::Dispose()
{
  if (fExcelFile && fFailed) {
    // The sheet belongs to the workbook, so the reference to it is cleared before the workbook is
    // released. Nothing is written on this path.
    fCurrentSheet = nullptr;
    fExcelFile.reset();
  }
  if (fExcelFile) {
    // The workbook is written once: a second call (or one after a failed write) finds none.
    struct TRelease
    {
      TExcelExport& Export;
      ~TRelease()
      {
        Export.fCurrentSheet = nullptr;
        Export.fExcelFile.reset();
      }
    } lRelease{*this};
    try {
      FinishWorkbook();
    } catch (...) {
      // The base class must be disposed even when writing fails. The workbook is still alive at
      // this point; lRelease frees it as the exception leaves the block.
      TFileExport::Dispose();
      throw;
    }
  }
  TFileExport::Dispose();
}

// One exporter class serves all three keys.
void RegisterExcelExporter()
{
  for (const char* lKey : {"xlsx", "xlsm", "xls"})
    TQivGlobalContainer::RegisterType<IExportMaster, TExcelExport>(QString::fromLatin1(lKey));
}
