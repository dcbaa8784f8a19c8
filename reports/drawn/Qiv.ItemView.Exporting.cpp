/*
 * Turns the rows of an item model into plain text, CSV or an HTML table and writes the result to a
 * report file. ViewExportSettings chooses the options for a view, GetTextualRepresentation builds
 * the string on the model's own thread, and SaveTextualRepresentation encodes it as UTF-8 and
 * replaces or extends the file. One writer walks the tree for all three formats; the HTML table is
 * made by splitting that writer's tab-separated text.
 */
#include "reports/drawn/Qiv.ItemView.Exporting.h"

#include "classification/Qiv.FileFilters.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/files/Qiv.Streams.h"
#include "core/time/Qiv.StringUtils.Numbers.h"
#include "reports/drawn/Qiv.HTML.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"

#include <QLocale>
#include <QMetaObject>
#include <QThread>

namespace {

constexpr QLatin1StringView cLineEnd("\r\n");

// Whether a cell reads as a number (with its grouping, decimal part, unit or sign) and does
// not begin with a separator, so it is written trimmed and without quotes.
bool IsNumberCell(const QString& pText)
{
  const QString lText = pText.trimmed();
  if (lText.isEmpty())
    return false;
  const QLocale lLocale;
  // Uses the default locale. Where the decimal point is ".", the cell ".5" is treated as text
  // without being parsed.
  if (lText.startsWith(lLocale.decimalPoint()) || lText.startsWith(lLocale.groupSeparator()))
    return false;
  double lValue = 0;
  QString lUnit;
  return TryParseNumberWithUnit(lText, lValue, lUnit);
}

// Holds references to the model, the shape and the settings, so these must outlive it. The output
// gathers in fText, which is never cleared: use one writer for one text.
class TTextWriter
{
public:
  TTextWriter(const QAbstractItemModel& pModel, const TItemViewShape& pShape, const TVtExportSettings& pSettings)
      : fModel(pModel)
      , fShape(pShape)
      , fSettings(pSettings)
      , fCsv(pSettings.FileType == ffCsv)
      , fGroupSeparator(TCSVExport::GroupSeparatorLostWith(pSettings.Separator))
  {
  }

  QString Write(const QModelIndex& pRoot)
  {
    // The subtitle lines belong to the header and are framed by an empty line before and after.
    // Column titles are quoted without the number test, so with quotes on, a title "2024" keeps
    // them.
    if (fSettings.IncludeHeader) {
      if (!fSettings.SubTitleList.isEmpty()) {
        fText += cLineEnd;
        for (const QString& lLine : fSettings.SubTitleList)
          fText += lLine + cLineEnd;
        fText += cLineEnd;
      }
      QString lLine;
      for (qsizetype i = 0; i < fShape.Columns.size(); ++i) {
        if (i > 0)
          lLine += fSettings.Separator;
        lLine += Quoted(fModel.headerData(fShape.Columns.at(i), Qt::Horizontal, Qt::DisplayRole).toString());
      }
      fText += lLine + cLineEnd;
    }
    // The root itself is not written; its children start at level 0.
    Walk(pRoot, 0, false);
    return fText;
  }

private:
  // The rows below pParent in tree order; pParentTaken: the parent row was taken as selected.
  void Walk(const QModelIndex& pParent, int pLevel, bool pParentTaken)
  {
    const int lRows = fModel.rowCount(pParent);
    for (int lRow = 0; lRow < lRows; ++lRow) {
      const QModelIndex lIndex = fModel.index(lRow, 0, pParent);
      bool lTaken = true;
      bool lSelected = false;
      if (fSettings.SelectedOnly) {
        lSelected = fShape.IsSelected && fShape.IsSelected(lIndex);
        // pParentTaken reaches direct children only. With A selected, its child B is written too,
        // but B's child C only if B is expanded and C is selected itself. Without an IsSelected
        // function no row is taken.
        lTaken = lSelected || (!fSettings.ExpandedOnly && pParentTaken);
      }
      // A row without a check state reads as Unchecked and is left out as well; a partially
      // checked row stays. Only the row is dropped, its children are still visited.
      if (lTaken && fSettings.CheckedOnly &&
          fModel.data(lIndex, Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Unchecked)
        lTaken = false;
      if (lTaken)
        WriteRow(lIndex, pLevel);
      // Children are visited even when the row was not taken, so a selected row below an
      // unselected, expanded parent is found. It keeps its indentation from the tree. Without an
      // IsExpanded function every row counts as collapsed.
      if (!fModel.hasChildren(lIndex))
        continue;
      // A selected row brings its children along (unless expanded-only); otherwise a
      // collapsed row hides them from the view and so from the text.
      const bool lBringsChildren = fSettings.SelectedOnly && lSelected && !fSettings.ExpandedOnly;
      if (!lBringsChildren && !(fShape.IsExpanded && fShape.IsExpanded(lIndex)))
        continue;
      Walk(lIndex, pLevel + 1, lBringsChildren);
    }
  }

  void WriteRow(const QModelIndex& pIndex, int pLevel)
  {
    QString lLine;
    // The indentation stands in front of the first cell: at level 2 with two spaces per level the
    // line begins with four.
    for (int l = 0; l < pLevel; ++l)
      lLine += fSettings.IndentString;
    for (qsizetype i = 0; i < fShape.Columns.size(); ++i) {
      if (i > 0)
        lLine += fSettings.Separator;
      const QModelIndex lCell = pIndex.siblingAtColumn(fShape.Columns.at(i));
      lLine += Cell(fModel.data(lCell, Qt::DisplayRole).toString());
    }
    fText += lLine + cLineEnd;
  }

  // A cell as the text or the CSV report writes it.
  QString Cell(const QString& pText) const
  {
    const bool lNumber = IsNumberCell(pText);
    // Only CSV with the double quote as its mark uses the CSV report's own cell format; any other
    // quote setting takes the plain path below.
    if (fCsv && fSettings.Quote == QStringLiteral("\""))
      return TCSVExport::FormatCsvCell(!lNumber, lNumber ? pText.trimmed() : pText, fSettings.Separator,
                                       fGroupSeparator);
    if (lNumber) {
      QString lValue = pText.trimmed();
      // If the group separator is ",", the number "1,234" becomes "1234" and cannot be split at
      // the comma.
      if (!fGroupSeparator.isEmpty())
        lValue.remove(fGroupSeparator);
      return lValue;
    }
    // HtmlTable splits this text at tabs and line ends, so a raw tab left in a cell would give its
    // row an additional column.
    return Quoted(ControlCharactersAsSymbols(pText));
  }

  QString Quoted(const QString& pText) const
  {
    if (fSettings.Quote.isEmpty())
      return pText;
    QString lText = pText;
    // A quote mark inside the text is doubled before the text is enclosed: a"b becomes "a""b".
    lText.replace(fSettings.Quote, fSettings.Quote + fSettings.Quote);
    return fSettings.Quote + lText + fSettings.Quote;
  }

  const QAbstractItemModel& fModel;
  const TItemViewShape& fShape;
  const TVtExportSettings& fSettings;
  const bool fCsv;
  // The thousands separator numbers lose when it could be read as a separator.
  const QString fGroupSeparator;
  QString fText;
};

// The rows as an HTML table of the same cells, the header row as table headers.
QString HtmlTable(const QAbstractItemModel& pModel, const TItemViewShape& pShape, const TVtExportSettings& pSettings,
                  const QModelIndex& pRoot)
{
  // The copy forces a form that can be split again: tabs between cells, no quotes, and no subtitle
  // lines, so that the header is the first line. The indentation setting is kept.
  TVtExportSettings lCells = pSettings;
  lCells.FileType = ffText;
  lCells.Quote.clear();
  lCells.Separator = QStringLiteral("\t");
  lCells.SubTitleList.clear();
  // The text ends with a line end, which would yield an empty last piece; SkipEmptyParts drops it.
  const QStringList lLines = TTextWriter(pModel, pShape, lCells).Write(pRoot).split(cLineEnd, Qt::SkipEmptyParts);
  QString lHtml = QStringLiteral("<table>") + cLineEnd;
  for (qsizetype i = 0; i < lLines.size(); ++i) {
    const bool lHeader = pSettings.IncludeHeader && i == 0;
    const QString lTag = lHeader ? QStringLiteral("th") : QStringLiteral("td");
    QString lRow = QStringLiteral("<tr>");
    // Cells are encoded only after the split, so markup characters in a name show as text and do
    // not become tags.
    for (const QString& lCell : lLines.at(i).split(QLatin1Char('\t')))
      lRow += QLatin1Char('<') + lTag + QLatin1Char('>') + THTMLUtils::Encode(lCell) + QStringLiteral("</") + lTag +
              QLatin1Char('>');
    lHtml += lRow + QStringLiteral("</tr>") + cLineEnd;
  }
  return lHtml + QStringLiteral("</table>") + cLineEnd;
}

QString TextOnModelThread(const QAbstractItemModel& pModel, const TItemViewShape& pShape,
                          const TVtExportSettings& pSettings, const QModelIndex& pRoot)
{
  switch (pSettings.FileType) {
  case ffText:
  case ffCsv: return TTextWriter(pModel, pShape, pSettings).Write(pRoot);
  case ffHtml: return HtmlTable(pModel, pShape, pSettings, pRoot);
  default:
    throw ENotImplemented(QStringLiteral("No textual representation for file type: ") +
                          TFileFilterHelper::GetDefaultExtension(pSettings.FileType));
  }
}

} // namespace

TVtExportSettings TVtExportSettings::Create(TFileFilter pFileType, const QString& pTitle)
{
  TVtExportSettings lSettings;
  lSettings.FileType = pFileType;
  lSettings.Title = pTitle;
  lSettings.Separator = TListSeparatorTypeHelper::RegionalListSeparator();
  // CSV gets quotes and no indentation; the other types get two spaces per level and no quotes.
  lSettings.Quote = pFileType == ffCsv ? QStringLiteral("\"") : QString();
  lSettings.IndentString = pFileType == ffCsv ? QString() : QStringLiteral("  ");
  return lSettings;
}

QString GetTextualRepresentation(const QAbstractItemModel& pModel, const TItemViewShape& pShape,
                                 const TVtExportSettings& pSettings, const QModelIndex& pRoot)
{
  // The direct call is needed, not just quicker: a blocking queued call to the current thread
  // would deadlock.
  if (QThread::currentThread() == pModel.thread())
    return TextOnModelThread(pModel, pShape, pSettings, pRoot);
  // The model may only be read on its thread: wait until that thread has made the text, and
  // raise its error here.
  QString lText;
  std::exception_ptr lError;
  // The lambda may capture by reference because the caller waits until it has run. The model's
  // thread must be running its event loop and must not itself be waiting for the caller. The
  // const_cast only serves the signature; the model is just read.
  QMetaObject::invokeMethod(
      const_cast<QAbstractItemModel*>(&pModel),
      [&] {
        try {
          lText = TextOnModelThread(pModel, pShape, pSettings, pRoot);
        } catch (...) {
          // The error is carried over by hand, as an exception must not pass through the other
          // thread's event loop.
          lError = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (lError)
    std::rethrow_exception(lError);
  return lText;
}

TVtExportSettings ViewExportSettings(TFileFilter pFileType, const QString& pTitle, const TItemViewShape& pShape,
                                     bool pSelectedOnly, bool pExpandedOnly)
{
  TVtExportSettings lSettings = TVtExportSettings::Create(pFileType, pTitle);
  // A single selected row does not count as a selection: with SelectedCount 1 both limits are
  // switched off and the view is exported by its expanded rows. From 2 on the caller's wishes
  // apply.
  const bool lSeveralSelected = pShape.SelectedCount > 1;
  lSettings.SelectedOnly = pSelectedOnly && lSeveralSelected;
  lSettings.ExpandedOnly = pExpandedOnly && lSeveralSelected;
  // CSV keeps its quotes: a name that holds ";" stays one cell.
  lSettings.Separator = pFileType == ffCsv ? QStringLiteral(";") : QStringLiteral("\t");
  return lSettings;
}

void SaveTextualRepresentation(const QString& pFileName, TFileFilter pFileType, const QString& pText,
                               const QString& pTitle, bool pAppend)
{
  // The closing tags of an HTML report, which an appended table goes in front of.
  static const QByteArray cHtmlTail = QByteArrayLiteral("</BODY></HTML>");
  TReportFile lFile(pFileName, pAppend ? TReportFile::TKind::Append : TReportFile::TKind::Replace);
  QByteArray lBytes;
  if (pFileType != ffHtml) {
    // The encoding preamble may stand only at the very start, so text appended to a file with
    // content goes without it.
    if (lFile.FormerLength() == 0)
      lBytes = EncodingPreamble(TEncodingKind::Utf8);
    // If the file ends with the closing tags, they are replaced by a rule, the new table and the
    // same tags, which keeps it one HTML document. The length is tested first, so an empty file
    // goes to the branch below.
    lBytes += pText.toUtf8();
  } else if (lFile.FormerLength() > 0 && lFile.ReplaceTail(cHtmlTail))
    lBytes = QByteArrayLiteral("<HR>") + pText.toUtf8() + cHtmlTail;
  else {
    if (lFile.FormerLength() == 0)
      lBytes = EncodingPreamble(TEncodingKind::Utf8);
    lBytes += QStringLiteral("<!DOCTYPE HTML><HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=UTF-8\"><TITLE>%1</TITLE></HEAD><BODY>")
                  .arg(THTMLUtils::Encode(pTitle))
                  .toUtf8();
    // The table is joined after the arg call, so a "%1" in a cell stays as it is.
    lBytes += QByteArray(cLineEnd.data(), cLineEnd.size()) + pText.toUtf8() + cHtmlTail;
  }
  lFile.Write(lBytes.constData(), lBytes.size());
  lFile.Commit();
}
