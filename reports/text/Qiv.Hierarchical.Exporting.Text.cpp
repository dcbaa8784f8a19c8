#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/threading/Qiv.Progress.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.FileNames.h"

#include <QLocale>
#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <typeinfo>

namespace {

const QChar cEllipsis(char16_t(0x2026));
const QChar cLeftToRightMark(char16_t(0x200E));

QString Pad(const QString& pText, int pWidth, TAlignment pAlignment)
{
  return pAlignment == taLeftJustify ? pText.leftJustified(pWidth, QLatin1Char(' '))
                                     : pText.rightJustified(pWidth, QLatin1Char(' '));
}

bool IsPathLike(const TShellColumnId& pColumn)
{
  static const TViewType cPathColumns[] = {
      vt_Name, vt_DisplayPath, vt_DisplayPathWithoutName, vt_LocalPathOnRemoteSystem, vt_FullPath, vt_PathWithoutName};
  return std::any_of(std::begin(cPathColumns), std::end(cPathColumns),
                     [&](TViewType lType) { return Own(lType) == pColumn; });
}

// The item is a member of a duplicate group: a result row whose parent row is a group
// (asked first: a row answers for the item it wraps as well), or a tree element below one.
bool IsGroupMember(const Ref<IMetaDataFormatter>& pItem)
{
  if (const Ref<IHasParent<Ref<IHierarchicalObject>>> lRow = Supports<IHasParent<Ref<IHierarchicalObject>>>(pItem)) {
    const Ref<IHierarchicalObject> lParent = lRow->GetParent();
    if (lParent && Supports<IFileGroup>(lParent))
      return true;
  }
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
  const Ref<IHierarchicalElement> lParent = lElement ? lElement->GetParent() : nullptr;
  return lParent && Supports<IFileGroup>(lParent);
}

const QString cDividerLine = QString(48, QLatin1Char('_'));

// Room for a row's line made at once, so that most lines grow without a new allocation.
constexpr qsizetype cLineReserve = 256;

// pText appended to pOut in UTF-8, as QString::toUtf8 writes it (which writes "?" for a
// surrogate without its partner, where the encoder would write U+FFFD).
void AppendUtf8Text(QByteArray& pOut, QStringView pText)
{
  if (pText.isEmpty())
    return;
  // Most cells are ASCII (numbers, dates, most names): those are their own UTF-8, copied
  // without a test per character.
  const qsizetype lAt = pOut.size();
  if (QtPrivate::isAscii(pText)) {
    pOut.resize(lAt + pText.size());
    char* const lTo = pOut.data() + lAt;
    const char16_t* const lFrom = pText.utf16();
    for (qsizetype i = 0; i < pText.size(); ++i)
      lTo[i] = static_cast<char>(lFrom[i]);
    return;
  }
  if (std::any_of(pText.begin(), pText.end(), [](QChar pChar) { return pChar.isSurrogate(); })) {
    pOut += pText.toUtf8();
    return;
  }
  QStringEncoder lEncoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
  pOut.resize(lAt + lEncoder.requiredSpace(pText.size()));
  char* const lEnd = lEncoder.appendToBuffer(pOut.data() + lAt, pText);
  pOut.truncate(lEnd - pOut.constData());
}

// A number cell of a CSV line as FormatCsvCell makes it, written to pOut without its group
// separators, where it is ASCII and nothing in it asks for quotes (no double quote, line
// break or list separator) with separators of one character. False, with nothing written,
// for any other cell.
bool AppendUngroupedNumber(QByteArray& pOut, QStringView pValue, const QString& pGroupSeparator,
                           const QString& pListSeparator)
{
  if (pGroupSeparator.size() != 1 || pListSeparator.size() > 1)
    return false;
  const char16_t lGroup = pGroupSeparator.front().unicode();
  const char16_t lList = pListSeparator.isEmpty() ? u'"' : pListSeparator.front().unicode();
  const qsizetype lAt = pOut.size();
  pOut.resize(lAt + pValue.size());
  char* lTo = pOut.data() + lAt;
  for (const QChar lChar : pValue) {
    const char16_t lCode = lChar.unicode();
    if (lCode == lGroup)
      continue;
    if (lCode >= 0x80 || lCode == u'"' || lCode == u'\r' || lCode == u'\n' || lCode == lList) {
      pOut.truncate(lAt);
      return false;
    }
    *lTo++ = static_cast<char>(lCode);
  }
  pOut.truncate(lTo - pOut.constData());
  return true;
}

// The decimal digits of pValue (a sign first when negative) appended to pOut, as
// QString::number writes them; nothing for NoPlainValue, whose text is empty.
void AppendDecimalNumber(QByteArray& pOut, int64_t pValue)
{
  if (pValue == NoPlainValue)
    return;
  char lDigits[24];
  const std::to_chars_result lEnd = std::to_chars(std::begin(lDigits), std::end(lDigits), pValue);
  pOut.append(lDigits, lEnd.ptr - lDigits);
}

// Whether a separator could meet the text of a number: it holds a digit or a minus sign.
bool SeparatorMeetsNumbers(const QString& pSeparator)
{
  return std::any_of(pSeparator.begin(), pSeparator.end(),
                     [](QChar pChar) { return pChar.isDigit() || pChar == QLatin1Char('-'); });
}

} // namespace

// ---- TBaseTextExport -----------------------------------------------------------------------

TBaseTextExport::TBaseTextExport(const QString& pFilePath)
    : TFileStreamExport(pFilePath)
{
}

QString TBaseTextExport::GetSeparator() const
{
  return QStringLiteral("\t");
}

void TBaseTextExport::WriteDivider()
{
  WriteLine();
  WriteLine();
  WriteLine(cDividerLine);
}

void TBaseTextExport::WriteReportHeader(const Ref<IHierarchicalObject>& pObject)
{
  if (SomethingWritten())
    WriteDivider();
  WriteLine(ControlCharactersAsSymbols(GetExportTitleLine(Options().ExportTitle)));
  WriteLine(QStringLiteral("  ") + ControlCharactersAsSymbols(GetExportHeaderLine(pObject)));
  WriteLine(GetRootDriveInformation(QStringLiteral("     ")));
  WriteLine();
}

void TBaseTextExport::BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  if (IncludeSummary()) {
    if (pViewModel) {
      const QString lTitle = pViewModel->GetTitle();
      if (!lTitle.isEmpty()) {
        WriteLine(ControlCharactersAsSymbols(lTitle));
        WriteLine();
      }
    }
  } else if (MediaType() != cmCSV && SomethingWritten())
    WriteDivider();
}

void TBaseTextExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                                  const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  if (!Accepts(pItem))
    return;
  const QString lLine = GetElementLine(pItem, MediaType(), pColumns, pViewModel, GetSeparator());
  if (!lLine.isEmpty())
    WriteLine(lLine);
}

void TBaseTextExport::WriteRowText(const Ref<IMetaDataFormatter>& pItem, const char* pText, qsizetype pSize)
{
  if (!Accepts(pItem))
    return;
  if (pSize > 0)
    WriteBytes(pText, pSize);
}

void TBaseTextExport::AppendLine(const QString& pLine, QByteArray& pText)
{
  if (pLine.isEmpty())
    return;
  pText += pLine.toUtf8();
  pText += "\r\n";
}

void TBaseTextExport::ExportPresenter(const Ref<IInterface>& pPresenter)
{
  const Ref<IHasTitle> lTitled = Supports<IHasTitle>(pPresenter);
  const QString lTitle = lTitled ? lTitled->GetTitle() : QString();
  const QString lClass = pPresenter ? QString::fromLatin1(DynamicTypeOf(*pPresenter).name()) : QString();
  throw EInvalidOp(QStringLiteral("The presenter %1 of class %2 does not support the interface "
                                  "IHasTextualRepresentation or IImageFileExportable")
                       .arg(lTitle, lClass));
}

// ---- TTextExport ---------------------------------------------------------------------------

void TTextExport::BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  const QString lSeparator = GetSeparator();
  fListSeparator = lSeparator.isEmpty() ? Media().ListSeparator() : lSeparator;
  TBaseTextExport::BeginList(pColumns, pViewModel);
  if (IncludeColumnHeaders())
    WriteLine(GetColumnHeaderLine(pColumns, GetSeparator()));
}

QString TTextExport::FormatCell(const TShellColumnId&, const QString& pValue, const QString&) const
{
  return ControlCharactersAsSymbols(pValue);
}

QString TTextExport::GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType,
                                    const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel,
                                    const QString& pSeparator)
{
  const QString lSeparator = pSeparator.isEmpty() ? Media().ListSeparator() : pSeparator;
  if (pColumns && pColumns == ListColumns())
    return Line(pItem, ListColumnIds(), pViewModel, lSeparator);
  QList<TShellColumnId> lColumns;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns))
    lColumns.append(lColumn->GetMetaData());
  return Line(pItem, lColumns, pViewModel, lSeparator);
}

QString TTextExport::Line(const Ref<IMetaDataFormatter>& pItem, const QList<TShellColumnId>& pColumns,
                          const Ref<IExportViewModel>& pViewModel, const QString& pSeparator) const
{
  QString lLine;
  lLine.reserve(cLineReserve);
  bool lFirst = true;
  for (const TShellColumnId& lId : pColumns) {
    if (!lFirst)
      lLine += pSeparator;
    lFirst = false;
    lLine += FormatCell(lId, GetFormattedValue(pItem, lId, pViewModel), pSeparator);
  }
  return lLine;
}

void TTextExport::AppendCell(const TShellColumnId& pColumn, const QString& pValue, QByteArray& pText) const
{
  AppendUtf8Text(pText, FormatCell(pColumn, pValue, fListSeparator));
}

void TTextExport::AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const
{
  // Each piece is encoded on its own: without a separator between them (or with one that
  // holds half a character), two pieces could meet inside a character, which only the whole
  // line encodes as it is written.
  if (fListSeparator.isEmpty() ||
      std::any_of(fListSeparator.begin(), fListSeparator.end(), [](QChar pChar) { return pChar.isSurrogate(); })) {
    AppendLine(Line(pItem, ListColumnIds(), ListViewModel(), fListSeparator), pText);
    return;
  }
  const qsizetype lStart = pText.size();
  const QList<TShellColumnId>& lColumns = ListColumnIds();
  const Ref<IHierarchicalObject> lObject = RowObject(pItem);
  for (qsizetype i = 0; i < lColumns.size(); ++i) {
    if (i > 0)
      AppendUtf8Text(pText, fListSeparator);
    if (ListCellIsNumber(i))
      AppendNumberCell(lColumns.at(i), ListCellNumber(pItem, lObject.get(), i), pText);
    else
      AppendCell(lColumns.at(i), ListCellText(pItem, lObject.get(), i), pText);
  }
  if (pText.size() > lStart) // an empty line is not written
    pText += "\r\n";
}

void TTextExport::AppendNumberCell(const TShellColumnId&, int64_t pValue, QByteArray& pText) const
{
  // Digits have no control characters to show.
  AppendDecimalNumber(pText, pValue);
}

// ---- TCSVExport ----------------------------------------------------------------------------

TCSVExport::TCSVExport(const QString& pFilePath)
    : TTextExport(pFilePath)
{
}

TCSVExport::TCSVExport(const QVariantList& pArguments)
    : TTextExport(pArguments.value(0).toString())
{
}

void TCSVExport::PerformExport(const TExportSettings& pExportSettings)
{
  // Numbers of this export leave out the thousands separator where it could be read as the
  // list or the decimal separator. The process's regional settings stay as they are.
  TakeSettings();
  TakeGroupSeparator();
  TTextExport::PerformExport(pExportSettings);
}

void TCSVExport::TakeGroupSeparator()
{
  fGroupSeparator = GroupSeparatorLostWith(Media().ListSeparator());
}

QString TCSVExport::GroupSeparatorLostWith(const QString& pListSeparator)
{
  const QLocale lLocale;
  const QString lGroup = lLocale.groupSeparator();
  return (!lGroup.isEmpty() && (lGroup == pListSeparator || lGroup == lLocale.decimalPoint())) ? lGroup : QString();
}

QString TCSVExport::FormatCsvCell(bool pTextColumn, const QString& pValue, const QString& pSeparator,
                                  const QString& pGroupSeparator)
{
  QString lValue = pValue;
  if (!pTextColumn && !pGroupSeparator.isEmpty() && lValue.contains(pGroupSeparator))
    lValue.remove(pGroupSeparator);
  bool lQuote = pTextColumn;
  bool lQuotes = false;
  for (const QChar lChar : std::as_const(lValue)) {
    if (lChar == QLatin1Char('"'))
      lQuotes = true;
    else if (lChar != QLatin1Char('\r') && lChar != QLatin1Char('\n'))
      continue;
    lQuote = true;
  }
  if (!lQuote && !pSeparator.isEmpty() && lValue.contains(pSeparator))
    lQuote = true;
  if (!lQuote)
    return lValue;
  if (lQuotes)
    lValue.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  QString lResult;
  lResult.reserve(lValue.size() + 2);
  lResult += QLatin1Char('"');
  lResult += lValue;
  lResult += QLatin1Char('"');
  return lResult;
}

QString TCSVExport::FormatCell(const TShellColumnId& pColumn, const QString& pValue, const QString& pSeparator) const
{
  return FormatCsvCell(IsTextColumn(pColumn), pValue, pSeparator, fGroupSeparator);
}

void TCSVExport::AppendCell(const TShellColumnId& pColumn, const QString& pValue, QByteArray& pText) const
{
  const bool lTextColumn = IsTextColumn(pColumn);
  const QString& lSeparator = ListSeparator();
  if (!lTextColumn && !fGroupSeparator.isEmpty()) {
    if (!AppendUngroupedNumber(pText, pValue, fGroupSeparator, lSeparator))
      AppendUtf8Text(pText, FormatCsvCell(lTextColumn, pValue, lSeparator, fGroupSeparator));
    return;
  }
  // The decision of FormatCsvCell, on the value as it is: a text column is quoted anyway, so
  // only its double quotes are looked for.
  const bool lQuotes = pValue.contains(QLatin1Char('"'));
  const bool lQuote = lTextColumn || lQuotes || pValue.contains(QLatin1Char('\r')) ||
                      pValue.contains(QLatin1Char('\n')) || (!lSeparator.isEmpty() && pValue.contains(lSeparator));
  if (!lQuote) {
    AppendUtf8Text(pText, pValue);
    return;
  }
  pText += '"';
  if (lQuotes) {
    // Every double quote doubled; the pieces between them end before a quote, never
    // inside a character.
    QStringView lRest(pValue);
    for (qsizetype lQuoteAt = lRest.indexOf(QLatin1Char('"')); lQuoteAt >= 0;
         lQuoteAt = lRest.indexOf(QLatin1Char('"'))) {
      AppendUtf8Text(pText, lRest.first(lQuoteAt));
      pText += "\"\"";
      lRest = lRest.sliced(lQuoteAt + 1);
    }
    AppendUtf8Text(pText, lRest);
  } else
    AppendUtf8Text(pText, pValue);
  pText += '"';
}

void TCSVExport::AppendNumberCell(const TShellColumnId& pColumn, int64_t pValue, QByteArray& pText) const
{
  // Digits alone are written as they are: no quotes, and no separator to take out, unless a
  // separator could be part of them or the column is quoted.
  if (IsTextColumn(pColumn) || SeparatorMeetsNumbers(ListSeparator()) || SeparatorMeetsNumbers(fGroupSeparator)) {
    AppendCell(pColumn, pValue == NoPlainValue ? QString() : QString::number(pValue), pText);
    return;
  }
  AppendDecimalNumber(pText, pValue);
}

// ---- TFormattedTextExport --------------------------------------------------------------

TFormattedTextExport::TFormattedTextExport(const QVariantList& pArguments)
    : TBaseTextExport(pArguments.value(0).toString())
{
}

QString TFormattedTextExport::GetSeparator() const
{
  return Media().ListSeparator();
}

QStringList TFormattedTextExport::HeaderRows(const QStringList& pCaptions, const QList<int>& pWidths,
                                             const QList<TAlignment>& pAlignments, const QString& pSeparator)
{
  // Each caption padded to its width, then cut into pieces of the width; no piece after the
  // first starts with a blank.
  QList<QStringList> lPieces;
  qsizetype lRows = 1;
  for (qsizetype i = 0; i < pCaptions.size(); ++i) {
    const int lWidth = std::max(0, pWidths.value(i));
    QStringList lColumn;
    if (lWidth > 0) {
      QString lRest = Pad(pCaptions.at(i), lWidth, pAlignments.value(i, taLeftJustify));
      lColumn.append(lRest.left(lWidth));
      lRest = lRest.mid(lWidth);
      while (true) {
        qsizetype lBlanks = 0;
        while (lBlanks < lRest.size() && lRest.at(lBlanks) == QLatin1Char(' '))
          ++lBlanks;
        lRest = lRest.mid(lBlanks);
        if (lRest.isEmpty())
          break;
        lColumn.append(lRest.left(lWidth));
        lRest = lRest.mid(lWidth);
      }
    }
    lRows = std::max(lRows, lColumn.size());
    lPieces.append(lColumn);
  }
  QStringList lResult;
  for (qsizetype lRow = 0; lRow < lRows; ++lRow) {
    QStringList lCells;
    for (qsizetype i = 0; i < lPieces.size(); ++i)
      lCells.append(lPieces.at(i).value(lRow).leftJustified(std::max(0, pWidths.value(i)), QLatin1Char(' ')));
    lResult.append(lCells.join(pSeparator));
  }
  QStringList lUnderline;
  for (qsizetype i = 0; i < pCaptions.size(); ++i)
    lUnderline.append(QString(std::max(0, pWidths.value(i)), QLatin1Char('-')));
  lResult.append(lUnderline.join(pSeparator));
  return lResult;
}

QString TFormattedTextExport::FitCell(const QString& pText, int pWidth, TAlignment pAlignment, bool pPathLike)
{
  if (pWidth <= 0)
    return QString();
  QString lText = pText;
  if (pPathLike)
    lText = TPath::ShortenPath(lText, pWidth, QString(cEllipsis));
  if (lText.size() > pWidth) {
    if (pAlignment == taLeftJustify)
      lText = lText.left(pWidth - 1) + cEllipsis;
    else
      lText = cEllipsis + lText.right(pWidth - 1);
  }
  return Pad(lText, pWidth, pAlignment);
}

void TFormattedTextExport::BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  // The rows' lines may be made on other threads while the list is written: what they
  // read is taken now.
  (void)CellColumns(pColumns);
  fListSeparator = GetSeparator();
  TBaseTextExport::BeginList(pColumns, pViewModel);
  if (!IncludeColumnHeaders())
    return;
  QStringList lCaptions;
  QList<int> lWidths;
  QList<TAlignment> lAlignments;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
    lCaptions.append(ControlCharactersAsSymbols(GetColumnCaption(lColumn, Media())));
    lWidths.append(lColumn->GetMedia()->GetItem(cmText)->GetWidth());
    lAlignments.append(lColumn->GetAlignment());
  }
  for (const QString& lRow : HeaderRows(lCaptions, lWidths, lAlignments, GetSeparator()))
    WriteLine(lRow);
}

const std::vector<TFormattedTextExport::TCellColumn>&
TFormattedTextExport::CellColumns(const Ref<IViewTypeColumns>& pColumns)
{
  if (!pColumns || pColumns != fCellColumnSet) {
    fCellColumns.clear();
    for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
      const TShellColumnId lId = lColumn->GetMetaData();
      fCellColumns.push_back(
          {lId, lColumn->GetMedia()->GetItem(cmText)->GetWidth(), lColumn->GetAlignment(), IsPathLike(lId)});
    }
    fCellColumnSet = pColumns;
  }
  return fCellColumns;
}

QString TFormattedTextExport::GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType,
                                             const Ref<IViewTypeColumns>& pColumns,
                                             const Ref<IExportViewModel>& pViewModel, const QString& pSeparator)
{
  return Line(pItem, CellColumns(pColumns), pViewModel, pSeparator,
              pColumns && pColumns == ListColumns() && pViewModel == ListViewModel());
}

void TFormattedTextExport::AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const
{
  AppendLine(Line(pItem, fCellColumns, ListViewModel(), fListSeparator, true), pText);
}

QString TFormattedTextExport::Line(const Ref<IMetaDataFormatter>& pItem, const std::vector<TCellColumn>& pColumns,
                                   const Ref<IExportViewModel>& pViewModel, const QString& pSeparator,
                                   bool pListColumns) const
{
  QString lLine;
  lLine.reserve(cLineReserve);
  bool lIndented = false;
  bool lFirst = true;
  const Ref<IHierarchicalObject> lObject = pListColumns ? RowObject(pItem) : nullptr;
  for (size_t i = 0; i < pColumns.size(); ++i) {
    const TCellColumn& lColumn = pColumns[i];
    QString lText = ControlCharactersAsSymbols(pListColumns ? ListCellText(pItem, lObject.get(), qsizetype(i))
                                                            : GetFormattedValue(pItem, lColumn.Id, pViewModel));
    if (lFirst && IsGroupMember(pItem)) {
      lText.prepend(QStringLiteral("    "));
      lIndented = true;
    }
    const QString lCell = FitCell(lText, lColumn.Width, lColumn.Alignment, !lIndented && lColumn.PathLike);
    if (!lFirst)
      lLine += pSeparator;
    if (fLeftToRightMarks)
      lLine += cLeftToRightMark;
    lLine += lCell;
    lFirst = false;
  }
  return lLine;
}

// ---- TPathListExport -----------------------------------------------------------------------

TPathListExport::TPathListExport(const QString& pFilePath, bool pSaveDuplicatesWithGroups)
    : TBaseTextExport(pFilePath)
    , fSaveDuplicatesWithGroups(pSaveDuplicatesWithGroups)
{
}

void TPathListExport::PerformExport(const TExportSettings& pExportSettings)
{
  TBaseTextExport::PerformExport(pExportSettings);
  if (fLeftOutRows == 0)
    return;
  const QString lMessage =
      QStringLiteral("%1 item(s) were left out of the path list \"%2\": their paths contain line breaks:\n%3")
          .arg(fLeftOutRows)
          .arg(fFilePath, fLeftOutPaths.join(QLatin1Char('\n')));
  TCommonMessageManager::WriteWarning(lMessage);
  // A run without a window is read on its standard error.
  if (TRunMode::Unattended())
    TConsole::WriteError(lMessage);
}

void TPathListExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags&,
                                  const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  if (!Accepts(pItem))
    return;
  const QString lLine = GetElementLine(pItem, MediaType(), pColumns, pViewModel, GetSeparator());
  if (lLine.isEmpty())
    return;
  // A name is written as the bytes it has on the volume, also where they are no UTF-8, so
  // that the list's reader reaches the same item.
  QByteArray lBytes = EncodeFileName(lLine);
  lBytes += "\r\n";
  WriteBytes(lBytes.constData(), lBytes.size());
}

QString TPathListExport::GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType, const Ref<IViewTypeColumns>&,
                                        const Ref<IExportViewModel>&, const QString&)
{
  if (Supports<IFileGroup>(pItem))
    return fSaveDuplicatesWithGroups ? ControlCharactersAsSymbols(pItem->GetFormattedString(Own(vt_Name))) : QString();
  const QString lPath = pItem->GetFormattedString(Own(vt_FullPath));
  if (lPath.contains(QLatin1Char('\r')) || lPath.contains(QLatin1Char('\n'))) {
    // A line of the list cannot hold it: it is named when the list is written.
    ++fLeftOutRows;
    fLeftOutPaths.append(ControlCharactersAsSymbols(lPath));
    return QString();
  }
  if (fSaveDuplicatesWithGroups && IsGroupMember(pItem))
    return QStringLiteral("   ") + lPath;
  return lPath;
}

// ---- Registration --------------------------------------------------------------------------

void RegisterTextExporters()
{
  TQivGlobalContainer::RegisterType<IExportMaster, TFormattedTextExport>(QStringLiteral("txt"));
  TQivGlobalContainer::RegisterType<IExportMaster, TCSVExport>(QStringLiteral("csv"));
}
