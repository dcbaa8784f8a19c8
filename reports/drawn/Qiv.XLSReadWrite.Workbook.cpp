/*
 * Builds an Excel workbook in memory and writes it as an .xlsx file through libxlsxwriter. The
 * workbook owns the sheets and two shared tables, one of UTF-8 strings and one of styles; cells
 * hold indices into both, where index 0 means no string or the default style. Callers start with
 * CreateForFile, which may first load an existing file, then add sheets, fill cells (Text2Cell
 * turns text into numbers, dates or links) and end with Write. Write has WriteTo fill a temporary
 * file beside the target and renames it over the target, so a failed write leaves the old file
 * alone.
 */
#include "reports/drawn/Qiv.XLSReadWrite.Workbook.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "reports/drawn/Qiv.XLSReadWrite.Reader.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

// Deepest outline level a row can get; GroupRows stops counting here and SetOutlineLevel clamps to
// it.
constexpr uint8_t cMaxOutlineLevel = 7;
// Excel's longest cell text and hyperlink address.
constexpr qsizetype cMaxCellText = 32767;
constexpr qsizetype cMaxUrlLength = 2079;
// The colour of clickable links (red 77, green 131, blue 184).
constexpr int32_t cLinkColor = 0x4D83B8;

// Columns that hold whole counts. GetNumberFormat gives them no decimal places, even when the
// caller asks for some.
bool IsCountColumn(const TShellColumnId& pColumn)
{
  static const TViewType cCounts[] = {vt_Files,      vt_Folders,     vt_DirLevel,     vt_Hardlinks,
                                      vt_PathLength, vt_FilesChange, vt_VersionCount, vt_NameLength};
  return std::any_of(std::begin(cCounts), std::end(cCounts), [&](TViewType lType) { return Own(lType) == pColumn; });
}

// Characters that break the display of a cell: direction marks, non-characters, U+0005.
QString ReplaceUnwantedCharacters(const QString& pText)
{
  QString lText = pText;
  for (QChar& c : lText) {
    const char16_t u = c.unicode();
    if (u == 0x200E || u == 0x200F || u == 0x202A || u == 0x202C || (u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFE ||
        u == 0xFFFF || u == 0x0005)
      c = QLatin1Char('?');
  }
  // Cut after the replacement, which swaps characters one for one, so the length tested here is
  // the length stored.
  if (lText.size() > cMaxCellText)
    lText.truncate(cMaxCellText);
  return lText;
}

// The link address of a path: a URL as it is, a local path as a percent-encoded file URL
// (the bytes of the name as the file system holds them).
QByteArray LinkAddress(const QString& pPath)
{
  if (TPath::IsURL(pPath) && !pPath.startsWith(QLatin1Char('/')))
    return pPath.toUtf8();
  return QByteArrayLiteral("file://") + EncodeFileName(pPath).toPercentEncoding("/");
}

bool IsLinkTarget(const QString& pPath)
{
  return TPath::IsPath(pPath) || TPath::IsURL(pPath);
}

QString CutTo(const QString& pText, qsizetype pLength)
{
  return pText.size() > pLength ? pText.left(pLength) : pText;
}

// The text of a number as Excel shows it without a format.
QString NumberText(double pValue)
{
  // Fifteen significant digits hide the rounding noise of a double: 0.1 + 0.2 gives "0.3", not
  // "0.30000000000000004".
  return QString::number(pValue, 'g', 15);
}

// The date and time of a text the user's locale reads back (the tests of the Excel export's
// date cells).
bool TextAsDate(const QString& pText, TDateTime& pValue)
{
  // The cheap tests on separators and length come first, so that the parser sees only text that
  // has the shape of a date.
  const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  const QChar lSeparator = lSettings->DateSeparator;
  if (!pText.contains(lSeparator))
    return false;
  // A backslash marks a path rather than a date, unless the locale itself separates dates with it.
  if (lSeparator != QLatin1Char('\\') && pText.contains(QLatin1Char('\\')))
    return false;
  const bool lDateOnly = !pText.contains(lSettings->TimeSeparator);
  const qsizetype lLength = pText.size();
  // Text without a time separator is taken as a bare date. With a ShortDateFormat of "yyyy-mm-dd"
  // (10 characters), 6 to 12 characters pass; text with a time must be longer than 10 characters
  // and fit both formats plus 3.
  if (lDateOnly) {
    if (lLength <= 5 || lLength > lSettings->ShortDateFormat.size() + 2)
      return false;
  } else if (lLength <= 10 || lLength > lSettings->ShortDateFormat.size() + lSettings->LongTimeFormat.size() + 3)
    return false;
  return TryStrToDateTime(pText, pValue, *lSettings);
}

// A number with an optional unit, read as Text2Cell reads it.
bool TextAsNumber(const QString& pText, double& pNumber, QString& pUnit)
{
  const QString lText = pText.trimmed();
  QString lNumber = lText;
  pUnit.clear();
  const qsizetype lBlank = lText.lastIndexOf(QLatin1Char(' '));
  // What follows the last blank is a unit only if it does not begin with a digit; a blank between
  // digits leaves the text whole, for the checks further down to judge.
  if (lBlank > 0 && (lBlank + 1 >= lText.size() || !lText.at(lBlank + 1).isDigit())) {
    pUnit = lText.mid(lBlank + 1);
    lNumber = lText.left(lBlank).trimmed();
  } else {
    qsizetype lLast = -1;
    for (QChar c : {QChar(u'%'), QChar(char16_t(0x20AC)), QChar(u'$')})
      lLast = std::max(lLast, lText.lastIndexOf(c));
    // A unit written directly after the number, as in "45%". The sign must not come first: "$5"
    // keeps its sign in the number part and is refused by the character test below, so it ends up
    // as text.
    if (lLast > 0) {
      const QString lUnit = lText.mid(lLast);
      if (!lUnit.contains(QLatin1Char('.')) && lUnit.size() < 8) {
        pUnit = lUnit;
        lNumber = lText.left(lLast).trimmed();
      }
    }
  }
  if (lNumber.isEmpty())
    return false;
  const QLocale lLocale;
  const QString lGroup = lLocale.groupSeparator();
  const QString lDecimal = lLocale.decimalPoint();
  // Thousands separators only between groups of exactly three digits.
  qsizetype lDecimalAt = lNumber.indexOf(lDecimal);
  const QString lIntegral = lDecimalAt >= 0 ? lNumber.left(lDecimalAt) : lNumber;
  if (!lGroup.isEmpty() && lIntegral.contains(lGroup)) {
    const QStringList lGroups = lIntegral.split(lGroup);
    for (qsizetype i = 1; i < lGroups.size(); ++i)
      if (lGroups.at(i).size() != 3)
        return false;
    // An integral part that begins with a separator is no number. The first group may otherwise
    // have any length, since only the later ones are tested for three digits.
    if (lGroups.first().isEmpty())
      return false;
  }
  QString lPlain = lNumber;
  if (!lGroup.isEmpty())
    lPlain.remove(lGroup);
  for (QChar c : lPlain)
    if (!c.isDigit() && QString(c) != lDecimal && c != QLatin1Char('-') && c != QLatin1Char('+'))
      return false;
  bool lOk = false;
  pNumber = lLocale.toDouble(lPlain, &lOk);
  return lOk && std::isfinite(pNumber);
}

} // namespace

// ---- TQivXLSWorkSheet ------------------------------------------------------------------

TQivXLSWorkSheet::TQivXLSWorkSheet(TQivXLSReadWrite* pOwner, const QString& pName)
    : fOwner(pOwner)
    , fName(pName)
{
}

// Guards the cell writers through CellAt. It must run before a row is made, as RowAt grows the row
// list up to whatever index it is given.
void TQivXLSWorkSheet::CheckCell(int pCol, int pRow) const
{
  if (pCol < 0 || pCol >= TQivXLSReadWrite::cMaxColumns || pRow < 0 || pRow >= TQivXLSReadWrite::cMaxRowsExcel2007)
    throw EInvalidArgumentValue(QStringLiteral("cell"), QStringLiteral("%1,%2").arg(pCol).arg(pRow),
                                QStringLiteral("outside the sheet"));
}

// Rows are stored without gaps, so touching row 1000 first also creates rows 0 to 999 with no
// cells. The resize can move the rows: a reference obtained earlier must not be used after this
// call.
TQivXLSWorkSheet::TRow& TQivXLSWorkSheet::RowAt(int pRow)
{
  if (size_t(pRow) >= fRows.size())
    fRows.resize(size_t(pRow) + 1);
  return fRows[size_t(pRow)];
}

const TQivXLSWorkSheet::TRow* TQivXLSWorkSheet::FindRow(int pRow) const
{
  return pRow >= 0 && size_t(pRow) < fRows.size() ? &fRows[size_t(pRow)] : nullptr;
}

// Finds the cell by binary search or inserts an empty one at its sorted place. The cells of a row
// stay in ascending column order without duplicates, which both searches rely on. An insertion
// moves the neighbours, so the returned reference holds only until the next CellAt or RowAt that
// adds something.
TXLSCell& TQivXLSWorkSheet::CellAt(int pCol, int pRow)
{
  CheckCell(pCol, pRow);
  std::vector<TXLSCell>& lCells = RowAt(pRow).Cells;
  auto lAt = std::lower_bound(lCells.begin(), lCells.end(), pCol,
                              [](const TXLSCell& pCell, int pColumn) { return pCell.Col < pColumn; });
  if (lAt == lCells.end() || lAt->Col != pCol) {
    TXLSCell lCell;
    lCell.Col = uint16_t(pCol);
    lAt = lCells.insert(lAt, lCell);
  }
  return *lAt;
}

// Read access that creates nothing. A cell of kind xckEmpty, which may exist only to carry a
// style, is reported as null just like one that was never touched.
const TXLSCell* TQivXLSWorkSheet::Cell(int pCol, int pRow) const
{
  const TRow* lRow = FindRow(pRow);
  if (lRow == nullptr)
    return nullptr;
  auto lAt = std::lower_bound(lRow->Cells.begin(), lRow->Cells.end(), pCol,
                              [](const TXLSCell& pCell, int pColumn) { return pCell.Col < pColumn; });
  return lAt != lRow->Cells.end() && lAt->Col == pCol && lAt->Kind != xckEmpty ? &*lAt : nullptr;
}

void TQivXLSWorkSheet::WriteText(int pCol, int pRow, const QString& pText)
{
  TXLSCell& lCell = CellAt(pCol, pRow);
  // Extra is the link address in a text cell but the result text in a formula cell, so the kind is
  // tested too. The count must drop before Kind and Extra are overwritten, or replaced links would
  // use up the sheet's link limit.
  if (lCell.Extra != 0 && lCell.Kind == xckText)
    --fHyperLinkCount;
  lCell.Kind = xckText;
  lCell.Text = fOwner->AddString(ReplaceUnwantedCharacters(pText));
  lCell.Extra = 0;
}

void TQivXLSWorkSheet::WriteNumber(int pCol, int pRow, double pValue)
{
  TXLSCell& lCell = CellAt(pCol, pRow);
  if (lCell.Extra != 0 && lCell.Kind == xckText)
    --fHyperLinkCount;
  lCell.Kind = xckNumber;
  lCell.Number = pValue;
  lCell.Extra = 0;
}

// Stores the formula without its leading "=", so that both spellings are held alike. Nothing is
// calculated here: pResult is the value that CellText returns, that AutoFitColumns measures and
// that is written to the file as the formula's stored result.
void TQivXLSWorkSheet::WriteFormula(int pCol, int pRow, const QString& pFormula, const QString& pResult)
{
  TXLSCell& lCell = CellAt(pCol, pRow);
  if (lCell.Extra != 0 && lCell.Kind == xckText)
    --fHyperLinkCount;
  lCell.Kind = xckFormula;
  lCell.Text = fOwner->AddString(pFormula.startsWith(QLatin1Char('=')) ? pFormula.mid(1) : pFormula);
  lCell.Extra = fOwner->AddString(ReplaceUnwantedCharacters(pResult));
}

void TQivXLSWorkSheet::ClearCell(int pCol, int pRow)
{
  // Returning early keeps CellAt from inserting a cell just to clear it. An existing cell stays in
  // its row with its style, and WriteTo puts it out as a formatted blank.
  if (Cell(pCol, pRow) == nullptr)
    return;
  TXLSCell& lCell = CellAt(pCol, pRow);
  if (lCell.Extra != 0 && lCell.Kind == xckText)
    --fHyperLinkCount;
  lCell.Kind = xckEmpty;
  lCell.Extra = 0;
}

// Gives an existing text cell a link and leaves its text and style alone. Replacing a link does
// not raise the count, since the cell was counted when it got its first one. It returns false for
// empty, number and formula cells, for an empty address and once the sheet's link limit is
// reached.
bool TQivXLSWorkSheet::AttachLink(int pCol, int pRow, const QByteArray& pAddress)
{
  const TXLSCell* lFound = Cell(pCol, pRow);
  if (lFound == nullptr || lFound->Kind != xckText || fHyperLinkCount >= TQivXLSReadWrite::cMaxHyperLinks ||
      pAddress.isEmpty())
    return false;
  TXLSCell& lCell = CellAt(pCol, pRow);
  if (lCell.Extra == 0)
    ++fHyperLinkCount;
  lCell.Extra = fOwner->AddString(pAddress);
  return true;
}

QString TQivXLSWorkSheet::CellText(int pCol, int pRow) const
{
  const TXLSCell* lCell = Cell(pCol, pRow);
  if (lCell == nullptr)
    return QString();
  if (lCell->Kind == xckNumber)
    return NumberText(lCell->Number);
  if (lCell->Kind == xckFormula)
    return QString::fromUtf8(fOwner->StringAt(lCell->Extra));
  return QString::fromUtf8(fOwner->StringAt(lCell->Text));
}

QString TQivXLSWorkSheet::CellLink(int pCol, int pRow) const
{
  const TXLSCell* lCell = Cell(pCol, pRow);
  return lCell != nullptr && lCell->Kind == xckText && lCell->Extra != 0
             ? QString::fromUtf8(fOwner->StringAt(lCell->Extra))
             : QString();
}

// Searches the row itself instead of calling Cell, which hides empty cells: a style set before the
// value is written must be found as well.
TXLSCellStyle TQivXLSWorkSheet::CellStyle(int pCol, int pRow) const
{
  const TRow* lRow = FindRow(pRow);
  if (lRow != nullptr)
    for (const TXLSCell& lCell : lRow->Cells)
      if (lCell.Col == pCol)
        return fOwner->StyleAt(lCell.Style);
  return TXLSCellStyle();
}

// Styles are shared between cells, so the change is made on a copy and the cell is pointed at the
// matching table entry. Changing the entry in place would restyle every cell that uses it.
void TQivXLSWorkSheet::ChangeStyle(int pCol, int pRow, const std::function<void(TXLSCellStyle&)>& pChange)
{
  TXLSCell& lCell = CellAt(pCol, pRow);
  TXLSCellStyle lStyle = fOwner->StyleAt(lCell.Style);
  pChange(lStyle);
  lCell.Style = fOwner->StyleIndex(lStyle);
}

void TQivXLSWorkSheet::SetHeaderFormat(const TXLSCellArea& pCellArea, THeaderFormat pHeaderFormat)
{
  for (int lRow = pCellArea.Row1; lRow <= pCellArea.Row2; ++lRow)
    for (int lCol = pCellArea.Col1; lCol <= pCellArea.Col2; ++lCol)
      ChangeStyle(lCol, lRow, [&](TXLSCellStyle& pStyle) {
        pStyle.Bold = true;
        if (pHeaderFormat == hf_columnHeader)
          pStyle.BottomBorder = true;
      });
}

void TQivXLSWorkSheet::SetReportHeaderFormat(int pNumberOfRows, int pStartRow)
{
  SetHeaderFormat(TXLSCellArea{0, pStartRow, 0, pStartRow + pNumberOfRows}, hf_reportHeader);
}

void TQivXLSWorkSheet::SetColumnHeaderFormat(const TXLSCellArea& pCellArea)
{
  SetHeaderFormat(pCellArea, hf_columnHeader);
}

void TQivXLSWorkSheet::SetAlignment(int pColumn, int pRow, TXLSHorizontalAlignment pHorizontal,
                                    TXLSVerticalAlignment pVertical)
{
  ChangeStyle(pColumn, pRow, [&](TXLSCellStyle& pStyle) {
    pStyle.Horizontal = pHorizontal;
    pStyle.Vertical = pVertical;
  });
}

bool TQivXLSWorkSheet::CellFormatLimitReached() const
{
  return fOwner->NumberFormatCount() > TQivXLSReadWrite::cMaxNumberFormats;
}

// Refuses only a format that is new to the workbook once the limit is reached; one already in use
// costs nothing more. On false the cell is unchanged, and Text2Cell then writes the original text
// instead of a number that would lose its unit.
bool TQivXLSWorkSheet::SetCellFormat(int pColumn, int pRow, const QString& pNumberFormat)
{
  if (!fOwner->HasNumberFormat(pNumberFormat) && CellFormatLimitReached())
    return false;
  ChangeStyle(pColumn, pRow, [&](TXLSCellStyle& pStyle) { pStyle.NumberFormat = pNumberFormat; });
  return true;
}

void TQivXLSWorkSheet::Format2Cell(const TCustomStyleSettings& pStyleSettings, int pColumn, int pRow)
{
  ChangeStyle(pColumn, pRow, [&](TXLSCellStyle& pStyle) {
    pStyle.Bold = pStyleSettings.FontStyle.Contains(fsBold);
    pStyle.Italic = pStyleSettings.FontStyle.Contains(fsItalic);
    // Black, the window text colour and values with a set high byte leave the style's present
    // colour untouched.
    if (pStyleSettings.FontColor != clBlack && pStyleSettings.FontColor != clWindowText &&
        (pStyleSettings.FontColor & 0xFF000000u) == 0) {
      // TColor is 0x00BBGGRR.
      const uint32_t c = pStyleSettings.FontColor;
      // Swaps the outer bytes to get 0xRRGGBB: pure red arrives as 0x0000FF and is stored as
      // 0xFF0000.
      pStyle.FontColor = int32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  });
}

QString TQivXLSWorkSheet::HyperLinkFormula(const QString& pPath, const QString& pCaption)
{
  QString lPath = pPath;
  QString lCaption = pCaption;
  // Inside a formula's string a quotation mark is written twice; a single one would end the string
  // early.
  lPath.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  lCaption.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  // One arg call with three texts fills all places in a single pass. Chained calls could take the
  // "%20" of an encoded address for a place marker.
  return QStringLiteral("HYPERLINK(\"%1\"%2\"%3\")").arg(lPath, FormulaListSeparator(), lCaption);
}

void TQivXLSWorkSheet::AddPathAsLink(int pColumn, int pRow, const QString& pPath,
                                     THyperLinkExportType pHyperLinkExportType, const QString& pCaption)
{
  const QString lText = ReplaceUnwantedCharacters(pCaption.isEmpty() ? pPath : pCaption);
  // The text goes in first, so the caption remains in the cell on each early return below. It also
  // removes a former link from the cell and from the count.
  WriteText(pColumn, pRow, lText);
  if (!IsLinkTarget(pPath))
    return;
  // Past the link limit a HYPERLINK formula takes the place of a real link; it is not counted in
  // fHyperLinkCount.
  if (fHyperLinkCount >= TQivXLSReadWrite::cMaxHyperLinks) {
    if (pPath.size() < 256)
      WriteFormula(pColumn, pRow, HyperLinkFormula(QString::fromUtf8(LinkAddress(pPath)), lText), lText);
  } else if (pHyperLinkExportType != hetNotClickable) {
    // The columns of one row often link to the same path: its address is made and stored once.
    if (pPath != fLastLinkPath || fLastLinkString == 0) {
      const QByteArray lAddress = LinkAddress(pPath);
      // Too long an address leaves plain text without link colours. The cached path is set only
      // after this test, so it belongs to an address that was really stored.
      if (lAddress.size() > cMaxUrlLength)
        return;
      fLastLinkPath = pPath;
      fLastLinkString = fOwner->AddString(lAddress);
    }
    // Fetched anew because WriteText handed out no reference; after its call Extra is 0, so the
    // link is counted once.
    TXLSCell& lCell = CellAt(pColumn, pRow);
    if (lCell.Extra == 0)
      ++fHyperLinkCount;
    lCell.Extra = fLastLinkString;
  }
  if (pHyperLinkExportType == hetClickableAndColorized)
    ChangeStyle(pColumn, pRow, [](TXLSCellStyle& pStyle) {
      pStyle.Underline = true;
      pStyle.FontColor = cLinkColor;
    });
}

void TQivXLSWorkSheet::WriteLinkOrText(int pCol, int pRow, const QString& pPath, const QString& pText,
                                       THyperLinkExportType pHyperLinkExportType)
{
  if (TPath::IsPath(pPath))
    AddPathAsLink(pCol, pRow, pPath, pHyperLinkExportType, pText);
  else
    WriteText(pCol, pRow, pText);
}

// Text in the first column is not turned into a number or date, so a name such as "2024" stays as
// it is written; a path there still becomes a link.
void TQivXLSWorkSheet::Text2Cell(const QString& pText, int pCol, int pRow)
{
  Text2Cell(pText, pCol, pRow, pCol == 0, hetClickableAndColorized);
}

// Tries number, then date, then path, and falls back to plain text. "45 %" becomes 0.45 with a
// percent format and "42" becomes 42 without any format. A text whose format is refused, because
// the workbook has too many, is stored as it came.
void TQivXLSWorkSheet::Text2Cell(const QString& pText, int pCol, int pRow, bool pWriteAsPlainText,
                                 THyperLinkExportType pHyperLinkExportType)
{
  if (pWriteAsPlainText) {
    WriteLinkOrText(pCol, pRow, pText, pText, pHyperLinkExportType);
    return;
  }
  double lNumber = 0;
  QString lUnit;
  if (TextAsNumber(pText, lNumber, lUnit)) {
    // Excel multiplies by 100 when it shows a percent format, so the stored value has to be the
    // fraction.
    if (lUnit == QLatin1String("%"))
      lNumber /= 100;
    bool lApplied = true;
    // The format is settled before the value, since its refusal decides between number and text.
    // Whole numbers without a unit need none, which saves entries in the limited list of formats.
    if (!lUnit.isEmpty() || lNumber != std::floor(lNumber))
      lApplied = SetCellFormat(pCol, pRow,
                               TQivXLSReadWrite::GetNumberFormat(Own(vt_Size), ExcelSizeFormat::Get().Decimals, lUnit));
    if (lApplied && std::abs(lNumber) < 1e300)
      WriteNumber(pCol, pRow, lNumber);
    else
      WriteText(pCol, pRow, pText);
    return;
  }
  TDateTime lDate = 0;
  if (TextAsDate(pText, lDate)) {
    // The whole part is the day and the fraction the time: 45000 gets the date format, 45000.5
    // also shows 12:00. A time of exactly midnight is therefore shown as a bare date.
    const QString lFormat =
        lDate == std::floor(lDate) ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("yyyy-mm-dd hh:mm");
    if (SetCellFormat(pCol, pRow, lFormat)) {
      WriteNumber(pCol, pRow, lDate);
      return;
    }
  }
  WriteLinkOrText(pCol, pRow, pText, pText, pHyperLinkExportType);
}

void TQivXLSWorkSheet::Image2Cell(const QString& pImagePath, int pCol, int pRow, double pScale)
{
  // Only the suffix is examined, not the file's content. Both this test and CheckCell come before
  // the first change, so a refused image leaves the sheet as it was.
  const QString lSuffix = QFileInfo(pImagePath).suffix().toLower();
  static const QStringList cImages = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("bmp")};
  if (!cImages.contains(lSuffix))
    throw EArgumentException(ResStr("The path does not belong to an image file."));
  CheckCell(pCol, pRow);
  // Gives columns 0 to 40 one common width, that of column 0 or 8.43 when it has none; widths set
  // earlier for these columns are lost.
  const double lWidth = ColumnWidth(0) < 0 ? 8.43 : ColumnWidth(0);
  for (int lCol = 0; lCol <= 40; ++lCol)
    SetColumnWidth(lCol, lWidth);
  fPictures.push_back(TPicture{pImagePath, pCol, pRow, pScale});
}

// Searches from the bottom and stops at the first row with content. Cells that carry only a style
// do not count, while a picture counts with the row it is anchored in. The result is -1 for a
// sheet with neither, which is what IsEmpty tests.
int TQivXLSWorkSheet::GetLastUsedRow() const
{
  int lLast = -1;
  for (int i = int(fRows.size()) - 1; i >= 0; --i)
    if (std::any_of(fRows[size_t(i)].Cells.begin(), fRows[size_t(i)].Cells.end(),
                    [](const TXLSCell& pCell) { return pCell.Kind != xckEmpty; })) {
      lLast = i;
      break;
    }
  for (const TPicture& lPicture : fPictures)
    lLast = std::max(lLast, lPicture.Row);
  return lLast;
}

bool TQivXLSWorkSheet::IsEmpty() const
{
  return GetLastUsedRow() < 0;
}

// Each call nests its rows one level deeper: grouping rows 1 to 10 and then 3 to 5 leaves rows 3
// to 5 at level 2 and the others at level 1. Outer and inner groups may come in either order. An
// uncollapsed group does not show rows that an earlier call has hidden.
void TQivXLSWorkSheet::GroupRows(int pFirstRow, int pLastRow, bool pCollapsed)
{
  for (int lRow = std::max(pFirstRow, 0); lRow <= pLastRow && lRow < TQivXLSReadWrite::cMaxRowsExcel2007; ++lRow) {
    TRow& lData = RowAt(lRow);
    if (lData.Level < cMaxOutlineLevel)
      ++lData.Level;
    if (pCollapsed)
      lData.Hidden = true;
  }
}

int TQivXLSWorkSheet::OutlineLevel(int pRow) const
{
  const TRow* lRow = FindRow(pRow);
  return lRow != nullptr ? lRow->Level : 0;
}

bool TQivXLSWorkSheet::RowHidden(int pRow) const
{
  const TRow* lRow = FindRow(pRow);
  return lRow != nullptr && lRow->Hidden;
}

void TQivXLSWorkSheet::SetRowHidden(int pRow, bool pHidden)
{
  // Showing a row that does not exist yet would change nothing, so no row is created for it.
  if (pHidden || FindRow(pRow) != nullptr)
    RowAt(pRow).Hidden = pHidden;
}

void TQivXLSWorkSheet::SetOutlineLevel(int pRow, int pLevel)
{
  RowAt(pRow).Level = uint8_t(std::clamp(pLevel, 0, int(cMaxOutlineLevel)));
}

// A width of -1 means that none was set; WriteTo skips such columns and they keep Excel's default.
double TQivXLSWorkSheet::ColumnWidth(int pCol) const
{
  return pCol >= 0 && size_t(pCol) < fColumnWidths.size() ? fColumnWidths[size_t(pCol)] : -1;
}

void TQivXLSWorkSheet::SetColumnWidth(int pCol, double pWidth)
{
  if (pCol < 0 || pCol >= TQivXLSReadWrite::cMaxColumns)
    return;
  if (size_t(pCol) >= fColumnWidths.size())
    fColumnWidths.resize(size_t(pCol) + 1, -1);
  fColumnWidths[size_t(pCol)] = pWidth;
}

// Estimates widths from character counts, as no font is measured. A number adds half the length of
// its format: 12.5 with the format #,0.00 "MB" counts 4 + 11 / 2 = 9 characters, so the width is
// 10.5 before it is clamped to pMin and pMax. Columns without content get the smallest width
// allowed.
void TQivXLSWorkSheet::AutoFitColumns(int pFirst, int pLast, double pMin, double pMax)
{
  std::vector<qsizetype> lLongest(size_t(std::max(pLast - pFirst + 1, 0)), 0);
  for (const TRow& lRow : fRows)
    for (const TXLSCell& lCell : lRow.Cells) {
      if (lCell.Col < pFirst || lCell.Col > pLast || lCell.Kind == xckEmpty)
        continue;
      qsizetype lLength = 0;
      if (lCell.Kind == xckNumber)
        lLength = NumberText(lCell.Number).size() + fOwner->StyleAt(lCell.Style).NumberFormat.size() / 2;
      else {
        // Characters, not bytes: UTF-8 continuation bytes do not count.
        const QByteArray& lText = fOwner->StringAt(lCell.Kind == xckFormula ? lCell.Extra : lCell.Text);
        for (char c : lText)
          if ((uchar(c) & 0xC0) != 0x80)
            ++lLength;
      }
      qsizetype& lMax = lLongest[size_t(lCell.Col - pFirst)];
      lMax = std::max(lMax, lLength);
    }
  for (int lCol = pFirst; lCol <= pLast; ++lCol)
    SetColumnWidth(lCol, std::clamp(double(lLongest[size_t(lCol - pFirst)]) + 1.5, pMin, pMax));
}

// ---- TQivXLSReadWrite ------------------------------------------------------------------

TQivXLSReadWrite::TQivXLSReadWrite()
{
  // Occupies index 0 in both tables. AddString returns 0 for empty text and cells test Extra
  // against 0 for "no link", so a real string must never get this index; style 0 is the default
  // look.
  fStrings.emplace_back();
  fStyles.emplace_back();
}

TQivXLSReadWrite::~TQivXLSReadWrite() = default;

std::unique_ptr<TQivXLSReadWrite> TQivXLSReadWrite::CreateForFile(const QString& pFilepath, const QString& pAuthor,
                                                                  bool pOverwriteExisting)
{
  auto lWorkbook = std::make_unique<TQivXLSReadWrite>();
  lWorkbook->AssignFileName(pFilepath);
  if (!lWorkbook->UseExcel2007())
    throw EStreamError(Format(ResStr("Excel files in the format of Excel 97 (\".xls\") cannot be written: %s. "
                                     "Choose a file name that ends in \".xlsx\"."),
                              {pFilepath}));
  // A workbook is appended to only where it lies itself: a link at the target is not read
  // through but replaced by the new workbook, as the temporary file is renamed over it.
  const QFileInfo lTarget(pFilepath);
  if (!pOverwriteExisting && lTarget.exists() && !lTarget.isSymLink()) {
    try {
      // Reading is tried on the existing file; if it fails, a fresh workbook replaces the
      // half-filled one and gets another file name, so the file that could not be read is not
      // overwritten.
      lWorkbook->Read();
    } catch (const Exception& E) {
      lWorkbook = std::make_unique<TQivXLSReadWrite>();
      lWorkbook->AssignFileName(pFilepath);
      lWorkbook->TakeReplacementName(E.Message());
    }
  } else {
    // The creator is set only on a workbook started anew here; when appending, the new author is
    // recorded merely as the last modifier.
    if (!pAuthor.isEmpty())
      lWorkbook->SetCreator(pAuthor);
    const QString lFolder = QFileInfo(pFilepath).absolutePath();
    if (!lFolder.isEmpty())
      TFile::ForceDirectories(lFolder);
  }
  if (!pAuthor.isEmpty())
    lWorkbook->SetLastModifiedBy(pAuthor);
  return lWorkbook;
}

// Looks for the first free name beside the asked-for file: "report.xlsx" leads to "report
// (2).xlsx", then "report (3).xlsx". Counting has no upper end, and fFileName keeps the original
// path.
void TQivXLSReadWrite::TakeReplacementName(const QString& pReason)
{
  const QFileInfo lInfo(fFileName);
  const QString lBase = lInfo.completeBaseName();
  const QString lSuffix = lInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + lInfo.suffix();
  for (int n = 2;; ++n) {
    const QString lCandidate = lInfo.dir().filePath(QStringLiteral("%1 (%2)%3").arg(lBase).arg(n).arg(lSuffix));
    // The existence test follows links and reports a dangling one as missing, so links are tested
    // apart and their names count as taken.
    if (!QFileInfo::exists(lCandidate) && !QFileInfo(lCandidate).isSymLink()) {
      fReplacementFileName = lCandidate;
      break;
    }
  }
  fReplacementReason = pReason;
}

void TQivXLSReadWrite::AssignFileName(const QString& pFileName)
{
  // ExcelSizeFormat is not part of this object: the two decimals set here stay in force after the
  // workbook is gone. Text2Cell reads them when it formats numbers.
  TSizeFormat lFormat = ExcelSizeFormat::Get();
  lFormat.Decimals = 2;
  ExcelSizeFormat::Set(lFormat);
  fFileName = pFileName;
  fUseExcel2007 = QFileInfo(pFileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0;
}

void TQivXLSReadWrite::Read()
{
  TXLSWorkbookReader::Read(fFileName, *this);
}

int TQivXLSReadWrite::MaxRowCount() const
{
  if (fMaxRowCountOverride > 0)
    return fMaxRowCountOverride;
  return fUseExcel2007 ? cMaxRowsExcel2007 : cMaxRowsExcel97;
}

void TQivXLSReadWrite::ShowRowLimitError() const
{
  TDialog::ShowError(ResStr("Error"),
                     Format(ResStr("The Number of rows in the Excel sheet exceeds the limit of %d rows supported "
                                   "in this file format."),
                            {QString::number(MaxRowCount())}));
}

TQivXLSWorkSheet* TQivXLSReadWrite::GetSheet(int pIndex) const
{
  return pIndex >= 0 && pIndex < SheetCount() ? fSheets[size_t(pIndex)].get() : nullptr;
}

// Compares without case, as Excel does not accept two sheet names that differ only in case. The
// name is cut first because stored names are cut too, so an overlong name finds the sheet whose
// name is its beginning.
TQivXLSWorkSheet* TQivXLSReadWrite::GetSheetByName(const QString& pName) const
{
  const QString lName = CutTo(pName, cMaxSheetNameLength);
  for (const auto& lSheet : fSheets)
    if (lSheet->Name().compare(lName, Qt::CaseInsensitive) == 0)
      return lSheet.get();
  return nullptr;
}

bool TQivXLSReadWrite::IsEmpty() const
{
  return std::all_of(fSheets.begin(), fSheets.end(), [](const auto& lSheet) { return lSheet->IsEmpty(); });
}

bool TQivXLSReadWrite::IsEmpty(int pIndex) const
{
  const TQivXLSWorkSheet* lSheet = GetSheet(pIndex);
  return lSheet == nullptr || lSheet->IsEmpty();
}

// Each refused character becomes one underscore, so "a/b:c" turns into "a_b_c" and the length is
// kept. Cutting to the permitted length is left to the callers.
QString TQivXLSReadWrite::ValidSheetName(const QString& pName)
{
  QString lName = pName;
  // ":" and apostrophes at either end are refused by the file format as well.
  for (QChar& c : lName)
    if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
        c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char(':') || c.unicode() < 0x20)
      c = QLatin1Char('_');
  if (lName.startsWith(QLatin1Char('\'')))
    lName[0] = QLatin1Char('_');
  if (lName.endsWith(QLatin1Char('\'')))
    lName[lName.size() - 1] = QLatin1Char('_');
  return lName;
}

QString TQivXLSReadWrite::GetUniqueSheetName(const QString& pSheetNamePrefix, bool pAlwaysAddDate) const
{
  QString lName = ValidSheetName(pSheetNamePrefix);
  if (!lName.isEmpty()) {
    // The length is tested as well because GetSheetByName cuts its argument: an overlong name that
    // is free would otherwise be returned uncut.
    if (!pAlwaysAddDate && GetSheetByName(lName) == nullptr && lName.size() <= cMaxSheetNameLength)
      return lName;
    lName += QLatin1Char(' ');
  }
  // Validated again after the cut, since the date text can bring refused characters and the cut
  // can leave an apostrophe at the end. A long prefix may push the date out altogether; the
  // numbered name below then keeps the result unique.
  lName = ValidSheetName(CutTo(lName + TDateUtils::GetPrefixByDateTime(Now()), cMaxSheetNameLength));
  if (GetSheetByName(lName) != nullptr)
    return GetAlternativeSheetName(lName, 2);
  return lName;
}

QString TQivXLSReadWrite::GetAlternativeSheetName(const QString& pNewSheetName, int pRecursionLevel) const
{
  QString lName = pNewSheetName;
  for (int n = pRecursionLevel;; ++n) {
    const QString lSuffix = QStringLiteral(" (%1)").arg(n);
    // The name is shortened, not the suffix, so the number that makes it unique survives. When the
    // number gains a digit, one more character of the name goes.
    lName = CutTo(lName, cMaxSheetNameLength - lSuffix.size());
    const QString lCandidate = lName + lSuffix;
    if (GetSheetByName(lCandidate) == nullptr)
      return lCandidate;
  }
}

TQivXLSWorkSheet* TQivXLSReadWrite::AddSheetWithUniqueName(const QString& pSheetPrefix)
{
  return AddSheetWithName(GetUniqueSheetName(pSheetPrefix, pSheetPrefix.isEmpty()), 0, true);
}

// Adds a sheet or takes over an empty one, under a name no other sheet has. With three sheets,
// index 5 appends a fourth, and index 0 reuses the first sheet if it is empty and permitted, or
// else inserts before it. A negative index counts as 0. Sheets are held by pointer, so sheet
// pointers given out earlier stay valid when the list grows.
TQivXLSWorkSheet* TQivXLSReadWrite::AddSheetWithName(const QString& pSheetName, int pIndex,
                                                     bool pUseExistingEmptySheets)
{
  // Variables are expanded before the name is validated, because their values may be paths with
  // slashes.
  QString lBase = pSheetName.isEmpty() ? GetUniqueSheetName(QString(), true)
                                       : ValidSheetName(TSystem::ExpandEnvironmentStrings(pSheetName));
  lBase = CutTo(lBase, cMaxSheetNameLength);
  if (lBase.trimmed().isEmpty())
    lBase = GetUniqueSheetName(QString(), true);
  QString lCandidate = lBase;
  for (int k = 1; GetSheetByName(lCandidate) != nullptr; ++k) {
    const QString lSuffix = QStringLiteral(" (%1)").arg(k);
    lCandidate = CutTo(lBase, cMaxSheetNameLength - lSuffix.size()) + lSuffix;
  }
  int lIndex = pIndex;
  if (lIndex >= SheetCount())
    lIndex = SheetCount() - 1;
  if (lIndex < 0)
    lIndex = 0;
  TQivXLSWorkSheet* lSheet = nullptr;
  // IsEmpty also returns true for an index without a sheet, so the bounds are tested before the
  // sheet is taken. An index past the end asks for a new sheet even if the last one is empty.
  if (pUseExistingEmptySheets && lIndex < SheetCount() && IsEmpty(lIndex) && pIndex < SheetCount())
    lSheet = fSheets[size_t(lIndex)].get();
  else {
    if (pIndex >= SheetCount())
      lIndex = SheetCount();
    auto lNew = std::make_unique<TQivXLSWorkSheet>(this, lCandidate);
    lSheet = lNew.get();
    fSheets.insert(fSheets.begin() + lIndex, std::move(lNew));
  }
  lSheet->fName = lCandidate;
  return lSheet;
}

// The name is cut but not passed through ValidSheetName, so the caller has to bring permitted
// characters; libxlsxwriter refuses others, and WriteTo then throws. Finding the sheet itself is
// no conflict, which permits a change of case only.
bool TQivXLSReadWrite::RenameSheet(TQivXLSWorkSheet* pSheet, const QString& pName)
{
  const QString lName = CutTo(pName, cMaxSheetNameLength);
  const TQivXLSWorkSheet* lOther = GetSheetByName(lName);
  if (lOther != nullptr && lOther != pSheet)
    return false;
  pSheet->fName = lName;
  return true;
}

// To be called before a row is written. With a limit of 100 rows, row numbers up to 98 pass and 99
// moves on to a new sheet. Both arguments then change: pSheet points to the new sheet and pRowNo
// is 0, so the caller has to write its column headers again if it wants them there.
bool TQivXLSReadWrite::CheckForNewSheet(TQivXLSWorkSheet*& pSheet, int& pRowNo, bool pAppendToRight)
{
  if (pRowNo < MaxRowCount() - 1)
    return false;
  int lPosition = 0;
  if (pAppendToRight) {
    ++fSheetCount;
    lPosition = fSheetCount;
  }
  const QString lName = GetAlternativeSheetName(SheetCount() > 0 ? GetSheet(0)->Name() : pSheet->Name(), 2);
  pSheet = AddSheetWithName(lName, lPosition, true);
  pRowNo = 0;
  return true;
}

QString TQivXLSReadWrite::GetNumberFormat(const TShellColumnId& pMetaData, int pDecimals, const QString& pUnit)
{
  QString lFormat = QStringLiteral("0");
  const QString lUnit = pUnit.trimmed();
  if (pDecimals >= 1 && !IsCountColumn(pMetaData) &&
      lUnit.compare(TSizeUnitHelper::GetSuffix(suByte).trimmed(), Qt::CaseInsensitive) != 0)
    lFormat += QLatin1Char('.') + QString(pDecimals, QLatin1Char('0'));
  lFormat = QStringLiteral("#,") + lFormat;
  if (!lUnit.isEmpty()) {
    // The percent sign stays unquoted so that Excel scales the value. Other units are quoted, as
    // letters such as "d" or "m" would be read as date codes, and their own quotation marks are
    // removed because they would end the quoted part.
    if (lUnit == QLatin1String("%"))
      lFormat += QLatin1Char('%');
    else {
      QString lQuoted = lUnit;
      lQuoted.remove(QLatin1Char('"'));
      lFormat += QStringLiteral(" \"") + lQuoted + QLatin1Char('"');
    }
  }
  return lFormat;
}

QString TQivXLSReadWrite::SaveFilterString()
{
  return ResStr("Excel workbooks (*.xlsx)") + QStringLiteral("|*.xlsx|") + ResStr("All files (*.*)") +
         QStringLiteral("|*.*");
}

QString TQivXLSReadWrite::OpenFilterString()
{
  return ResStr("Excel workbooks (*.xlsx;*.xlsm)") + QStringLiteral("|*.xlsx;*.xlsm|") + ResStr("All files (*.*)") +
         QStringLiteral("|*.*");
}

uint32_t TQivXLSReadWrite::AddString(const QString& pText)
{
  if (pText.isEmpty())
    return 0;
  return AddString(pText.toUtf8());
}

// Appends without looking for an equal string, which keeps it fast but stores repeated texts
// repeatedly. Strings of overwritten cells stay in the table too.
uint32_t TQivXLSReadWrite::AddString(QByteArray pUtf8)
{
  if (pUtf8.isEmpty())
    return 0;
  fStrings.push_back(std::move(pUtf8));
  return uint32_t(fStrings.size() - 1);
}

uint16_t TQivXLSReadWrite::StyleIndex(const TXLSCellStyle& pStyle)
{
  // A linear search is enough as long as few distinct styles are in use; each cell change goes
  // through it, so many different styles make formatting slower.
  for (size_t i = 0; i < fStyles.size(); ++i)
    if (fStyles[i] == pStyle)
      return uint16_t(i);
  // Kept below the range of the 16-bit index. Beyond it a new style is dropped and the cell gets
  // the default look, while its value is kept.
  if (fStyles.size() >= 60000)
    return 0;
  if (!pStyle.NumberFormat.isEmpty() &&
      std::find(fNumberFormats.begin(), fNumberFormats.end(), pStyle.NumberFormat) == fNumberFormats.end())
    fNumberFormats.push_back(pStyle.NumberFormat);
  fStyles.push_back(pStyle);
  return uint16_t(fStyles.size() - 1);
}

// Fills a temporary file and moves it into place; on any failure the temporary file is removed and
// the target is untouched. The name of the account that runs the program, if found, replaces the
// last modifier set earlier.
void TQivXLSReadWrite::Write()
{
  if (!fUseExcel2007)
    throw EStreamError(Format(ResStr("Excel files in the format of Excel 97 (\".xls\") cannot be written: %s. "
                                     "Choose a file name that ends in \".xlsx\"."),
                              {fFileName}));
  QString lUser;
  QString lComment;
  if (FindUserDetails(getuid(), lUser, lComment) && !lUser.isEmpty())
    fLastModifiedBy = lUser;
  const QString lTarget = TargetFileName();
  const QFileInfo lInfo(lTarget);
  const QString lFolder = lInfo.absolutePath();
  TFile::ForceDirectories(lFolder);
  // A temporary file in the target's folder, renamed over the target when complete; made
  // new (never through a link) and held until then, so that the next workbook written here
  // can remove what a killed run left.
  QString lTemporary;
  const TDescriptor lHold(TTemporaryFiles::CreateBeside(lInfo.absoluteFilePath(), lTemporary));
  try {
    WriteTo(lTemporary);
  } catch (...) {
    QFile::remove(lTemporary);
    throw;
  }
  // Both names lie in one folder, so the rename stays within the file system and replaces the
  // target in one step.
  if (::rename(EncodeFileName(lTemporary).constData(), EncodeFileName(lTarget).constData()) != 0) {
    // Saved at once, because removing the temporary file can change errno.
    const int lError = errno;
    QFile::remove(lTemporary);
    throw EOSError(QStringLiteral("Cannot write \"%1\": %2").arg(lTarget, QString::fromLocal8Bit(strerror(lError))),
                   WindowsErrorFromErrno(lError ? lError : EIO));
  }
}

// Turns system and stream errors into a return value of false, with a message only if asked for.
// Other exceptions still reach the caller.
bool TQivXLSReadWrite::WriteSecure(bool pDisplayErrors)
{
  try {
    Write();
    return true;
  } catch (const EOSError& E) {
    if (pDisplayErrors)
      TDialog::ShowError(ResStr("Error"), E.Message() + QLatin1Char('.'));
  } catch (const EStreamError& E) {
    if (pDisplayErrors)
      TDialog::ShowError(ResStr("Error"), E.Message() + QLatin1Char('.'));
  }
  return false;
}

namespace {

// The libxlsxwriter workbook of one write; closed (and the file completed) by Close.
class TLxwWorkbook
{
public:
  TLxwWorkbook(const QString& pPath, const QByteArray& pTemporaryFolder)
      : fTemporaryFolder(pTemporaryFolder)
  {
    lxw_workbook_options lOptions{};
    // In this mode libxlsxwriter keeps only the current row in memory and sends finished rows to
    // files in tmpdir. Rows must therefore be written in ascending order; a row that has been
    // passed cannot be changed any more.
    lOptions.constant_memory = LXW_TRUE;
    lOptions.tmpdir = fTemporaryFolder.data();
    lOptions.use_zip64 = LXW_TRUE;
    fPath = EncodeFileName(pPath);
    fWorkbook = workbook_new_opt(fPath.constData(), &lOptions);
    if (fWorkbook == nullptr)
      throw EStreamError(Format(ResStr("The Excel file could not be created: %s"), {pPath}));
  }
  ~TLxwWorkbook()
  {
    // A workbook that was not closed is discarded: closing is the only way libxlsxwriter
    // frees it, and the temporary target is removed by the caller.
    if (fWorkbook != nullptr)
      workbook_close(fWorkbook);
  }
  lxw_workbook* Get() const { return fWorkbook; }
  void Close(const QString& pPath)
  {
    lxw_workbook* lWorkbook = fWorkbook;
    // Cleared before the call, as workbook_close frees the workbook even when it fails; the
    // destructor would otherwise close it a second time.
    fWorkbook = nullptr;
    const lxw_error lError = workbook_close(lWorkbook);
    if (lError != LXW_NO_ERROR)
      throw EStreamError(Format(ResStr("The Excel file could not be written: %s (%s)"),
                                {pPath, QString::fromUtf8(lxw_strerror(lError))}));
  }

private:
  QByteArray fTemporaryFolder;
  QByteArray fPath;
  lxw_workbook* fWorkbook = nullptr;
};

void Check(lxw_error pError, const QString& pWhat)
{
  if (pError != LXW_NO_ERROR)
    throw EStreamError(Format(ResStr("The Excel file could not be written: %s (%s)"),
                              {pWhat, QString::fromUtf8(lxw_strerror(pError))}));
}

} // namespace

void TQivXLSReadWrite::WriteTo(const QString& pPath)
{
  // libxlsxwriter's row files, in the user's own temporary folder.
  QTemporaryDir lScratch(TTemporaryFiles::GetUserTempPath() + QStringLiteral("qiv_xlsx-XXXXXX"));
  if (!lScratch.isValid())
    throw EStreamError(Format(ResStr("No temporary folder could be made for %s."), {pPath}));
  TLxwWorkbook lBook(pPath, EncodeFileName(lScratch.path()));
  lxw_workbook* lWorkbook = lBook.Get();

  // The document's author is its creator (the last modifier when there is none); libxlsxwriter
  // writes the same name as the last modifier.
  const QByteArray lAuthor = (fCreator.isEmpty() ? fLastModifiedBy : fCreator).toUtf8();
  const QByteArray lTitle = fTitle.toUtf8();
  lxw_doc_properties lProperties{};
  lProperties.author = const_cast<char*>(lAuthor.constData());
  lProperties.title = const_cast<char*>(lTitle.constData());
  if (!lAuthor.isEmpty() || !lTitle.isEmpty())
    Check(workbook_set_properties(lWorkbook, &lProperties), pPath);

  // One libxlsxwriter format per style in use.
  std::vector<lxw_format*> lFormats(fStyles.size(), nullptr);
  std::vector<QByteArray> lFormatTexts(fStyles.size());
  // Creates a format when the first cell needs it and reuses it afterwards. Style 0 yields null,
  // which libxlsxwriter takes as the default format.
  auto lFormatOf = [&](uint16_t pStyle) -> lxw_format* {
    if (pStyle == 0 || pStyle >= lFormats.size())
      return nullptr;
    if (lFormats[pStyle] != nullptr)
      return lFormats[pStyle];
    const TXLSCellStyle& lStyle = fStyles[pStyle];
    lxw_format* lFormat = workbook_add_format(lWorkbook);
    if (!lStyle.NumberFormat.isEmpty()) {
      lFormatTexts[pStyle] = lStyle.NumberFormat.toUtf8();
      format_set_num_format(lFormat, lFormatTexts[pStyle].constData());
    }
    if (lStyle.Bold)
      format_set_bold(lFormat);
    if (lStyle.Italic)
      format_set_italic(lFormat);
    if (lStyle.Underline)
      format_set_underline(lFormat, LXW_UNDERLINE_SINGLE);
    if (lStyle.BottomBorder)
      format_set_bottom(lFormat, LXW_BORDER_THIN);
    // A negative colour means none was chosen; 0 is a real black.
    if (lStyle.FontColor >= 0)
      format_set_font_color(lFormat, lxw_color_t(lStyle.FontColor));
    // Both tables are indexed by the enum values of the style, so an enum value that is added or
    // moved needs its entry here at the same place.
    static const uint8_t cHorizontal[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
    static const uint8_t cVertical[] = {LXW_ALIGN_NONE, LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                        LXW_ALIGN_VERTICAL_BOTTOM};
    if (lStyle.Horizontal != xhaGeneral)
      format_set_align(lFormat, cHorizontal[lStyle.Horizontal]);
    if (lStyle.Vertical != xvaDefault)
      format_set_align(lFormat, cVertical[lStyle.Vertical]);
    lFormats[pStyle] = lFormat;
    return lFormat;
  };

  std::vector<QByteArray> lNames;
  lNames.reserve(fSheets.size());
  std::vector<QByteArray> lPicturePaths;
  for (const auto& lSheet : fSheets) {
    lNames.push_back(lSheet->Name().toUtf8());
    lxw_worksheet* lWorksheet = workbook_add_worksheet(lWorkbook, lNames.back().constData());
    if (lWorksheet == nullptr)
      throw EStreamError(
          Format(ResStr("The Excel file could not be written: %s (sheet \"%s\")"), {pPath, lSheet->Name()}));
    // Grouped folder rows show their button on the folder's own row, above its content.
    worksheet_outline_settings(lWorksheet, LXW_TRUE, LXW_FALSE, LXW_FALSE, LXW_FALSE);
    for (size_t lCol = 0; lCol < lSheet->fColumnWidths.size(); ++lCol)
      if (lSheet->fColumnWidths[lCol] >= 0)
        Check(worksheet_set_column(lWorksheet, lxw_col_t(lCol), lxw_col_t(lCol), lSheet->fColumnWidths[lCol], nullptr),
              pPath);
    for (const TQivXLSWorkSheet::TPicture& lPicture : lSheet->fPictures) {
      lPicturePaths.push_back(EncodeFileName(lPicture.Path));
      lxw_image_options lImage{};
      lImage.x_scale = lPicture.Scale;
      lImage.y_scale = lPicture.Scale;
      Check(worksheet_insert_image_opt(lWorksheet, lxw_row_t(lPicture.Row), lxw_col_t(lPicture.Col),
                                       lPicturePaths.back().constData(), &lImage),
            lPicture.Path);
    }
    // Ascending rows, as the constant memory mode requires. The stored order already fits, so
    // nothing is sorted here.
    for (size_t lRowNo = 0; lRowNo < lSheet->fRows.size(); ++lRowNo) {
      const TQivXLSWorkSheet::TRow& lRow = lSheet->fRows[lRowNo];
      const lxw_row_t r = lxw_row_t(lRowNo);
      // Set before the row's cells, while the row is the current one. Rows without cells come here
      // too, so a hidden or grouped empty row keeps its state.
      if (lRow.Level != 0 || lRow.Hidden) {
        lxw_row_col_options lOptions{};
        lOptions.hidden = lRow.Hidden ? 1 : 0;
        lOptions.level = lRow.Level;
        Check(worksheet_set_row_opt(lWorksheet, r, LXW_DEF_ROW_HEIGHT, nullptr, &lOptions), pPath);
      }
      for (const TXLSCell& lCell : lRow.Cells) {
        lxw_format* lFormat = lFormatOf(lCell.Style);
        const lxw_col_t c = lCell.Col;
        switch (lCell.Kind) {
        case xckEmpty:
          if (lFormat != nullptr)
            Check(worksheet_write_blank(lWorksheet, r, c, lFormat), pPath);
          break;
        case xckNumber: Check(worksheet_write_number(lWorksheet, r, c, lCell.Number, lFormat), pPath); break;
        case xckFormula:
          Check(worksheet_write_formula_str(lWorksheet, r, c, fStrings[lCell.Text].constData(), lFormat,
                                            fStrings[lCell.Extra].constData()),
                pPath);
          break;
        case xckText:
          // If libxlsxwriter refuses the link, the cell falls through to the plain string below,
          // so its text is kept and the export goes on. The break after a success leaves the
          // switch.
          if (lCell.Extra != 0) {
            const lxw_error lError = worksheet_write_url_opt(lWorksheet, r, c, fStrings[lCell.Extra].constData(),
                                                             lFormat, fStrings[lCell.Text].constData(), nullptr);
            if (lError == LXW_NO_ERROR)
              break;
          }
          if (lCell.Text == 0)
            Check(worksheet_write_blank(lWorksheet, r, c, lFormat), pPath);
          else
            Check(worksheet_write_string(lWorksheet, r, c, fStrings[lCell.Text].constData(), lFormat), pPath);
          break;
        }
      }
    }
  }
  // An Excel file needs at least one sheet, so an empty workbook gets one with the library's
  // default name.
  if (fSheets.empty())
    workbook_add_worksheet(lWorkbook, nullptr);
  // Closing is what assembles the file, so errors such as a full disk may show only here; the
  // destructor cannot report them.
  lBook.Close(pPath);
}
