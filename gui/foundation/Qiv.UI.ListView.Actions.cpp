/*
 * Turns the rows directly under a tree view's root into delimited text for the clipboard or into
 * printed pages. Both paths read the view's model through the same small helpers, so they take the
 * display texts and follow the column widths the user sees. The copy action passes its stored
 * separator, quote and header settings to ListViewToText. Printing first opens a job, with or
 * without a dialog, then lays out the pages while one TListPrintState carries the canvas, measures
 * and page number. A guard object closes the job however the layout ends.
 */
#include "gui/foundation/Qiv.UI.ListView.Actions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/time/Qiv.DateUtils.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "reports/drawn/Qiv.PrintUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

namespace {

// Narrower columns are left out of the export text; of a print, those not wider than
// cPrintedColumnMinWidth.
constexpr int cExportedColumnMinWidth = 3;
constexpr int cPrintedColumnMinWidth = 5;

// A hidden column counts as 0 wide, which puts it under both minimum widths. A column 4 wide is
// exported but not printed.
int ListColumnWidth(const QTreeView* pListView, int pColumn)
{
  return pListView->header()->isSectionHidden(pColumn) ? 0 : pListView->header()->sectionSize(pColumn);
}

int ListColumnCount(const QTreeView* pListView)
{
  return pListView->model() ? pListView->model()->columnCount(pListView->rootIndex()) : 0;
}

// Counts only the rows directly under the root: children of expanded rows are neither exported nor
// printed.
int ListRowCount(const QTreeView* pListView)
{
  return pListView->model() ? pListView->model()->rowCount(pListView->rootIndex()) : 0;
}

QString ListHeading(const QTreeView* pListView, int pColumn)
{
  return pListView->model()->headerData(pColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The model must be set. Callers get here from a row or column loop, which runs zero times without
// one.
QString ListText(const QTreeView* pListView, int pRow, int pColumn)
{
  const QAbstractItemModel* lModel = pListView->model();
  return lModel->data(lModel->index(pRow, pColumn, pListView->rootIndex()), Qt::DisplayRole).toString();
}

// The columns row pRow has: a list widget's item may have fewer than its list.
int ListRowColumnCount(const QTreeView* pListView, int pRow)
{
  // pRow has to be an existing top-level row, since topLevelItem answers null for any other and
  // the result is used at once.
  if (const auto* lWidget = qobject_cast<const QTreeWidget*>(pListView))
    return lWidget->topLevelItem(pRow)->columnCount();
  return ListColumnCount(pListView);
}

TAlignment ListColumnAlignment(const QTreeView* pListView, int pColumn)
{
  const Qt::Alignment lAlignment =
      Qt::Alignment(pListView->model()->headerData(pColumn, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
  if (lAlignment.testFlag(Qt::AlignRight))
    return taRightJustify;
  return lAlignment.testFlag(Qt::AlignHCenter) ? taCenter : taLeftJustify;
}

// Where a print of a list stands: the painter of the job, the page and the line.
struct TListPrintState
{
  // Filled by position in PrintListViewPages, so the order of the fields matters; Page is left to
  // its default.
  const QTreeView* ListView;
  QPainter* Canvas;
  int FontHeight;
  int LineHeight;
  int PageWidth;
  int BodyHeight;
  int Page = 1;
};

void SetListPrintFont(QPainter& pCanvas, int pHeight, bool pBold)
{
  QFont lFont(QStringLiteral("Arial"));
  lFont.setBold(pBold);
  SetFontHeight(lFont, pHeight);
  pCanvas.setFont(lFont);
}

// The column headings at pY, the line below them; answers the y of the first row.
int PrintListHeadings(const TListPrintState& pState, int pY)
{
  QPainter& lCanvas = *pState.Canvas;
  SetListPrintFont(lCanvas, pState.FontHeight, true);
  // Columns start at 200, take three units per pixel of screen width and leave a gap of 40: after
  // a first column 100 wide the next starts at 200 + 300 + 40 = 540. PrintListRow has to step the
  // same way, or the cells leave their headings.
  int x = 200;
  for (int lColumn = 0; lColumn < ListColumnCount(pState.ListView); ++lColumn) {
    const int lWidth = ListColumnWidth(pState.ListView, lColumn);
    if (lWidth <= cPrintedColumnMinWidth)
      continue;
    // Positions are counted down the page as positive numbers and negated only when drawn.
    DrawColumnText(lCanvas, x, -pY, ListHeading(pState.ListView, lColumn), 3 * lWidth,
                   ListColumnAlignment(pState.ListView, lColumn));
    x += 3 * lWidth + 40;
  }
  lCanvas.drawLine(160, -(pY + pState.LineHeight), x, -(pY + pState.LineHeight));
  // The rows and the footer set no font of their own, so the regular one has to be back before
  // returning.
  SetListPrintFont(lCanvas, pState.FontHeight, false);
  return pY + pState.LineHeight + 10;
}

void PrintListFooter(const TListPrintState& pState)
{
  QPainter& lCanvas = *pState.Canvas;
  const int y = pState.BodyHeight - 100;
  DrawColumnText(lCanvas, 200, -y, ResStr("Page ") + QString::number(pState.Page), pState.PageWidth - 200,
                 taLeftJustify);
  // Right-aligned in a box that starts at 0 and is 200 narrower than the page, so the date ends
  // 200 before the right edge.
  DrawColumnText(lCanvas, 0, -y, TDateUtils::DateTimeToString(Now(), true, true), pState.PageWidth - 200,
                 taRightJustify);
}

void PrintListRow(const TListPrintState& pState, int pRow, int pY)
{
  QPainter& lCanvas = *pState.Canvas;
  const int lRowColumns = ListRowColumnCount(pState.ListView, pRow);
  int x = 200;
  for (int lColumn = 0; lColumn < ListColumnCount(pState.ListView); ++lColumn) {
    const int lWidth = ListColumnWidth(pState.ListView, lColumn);
    if (lWidth <= cPrintedColumnMinWidth)
      continue;
    // The first column is shortened as a file name to fit its width, and stands at the left
    // whatever its heading's alignment.
    if (lColumn == 0)
      DrawColumnText(lCanvas, x, -pY, ShortenFileNameToWidth(ListText(pState.ListView, pRow, 0), 3 * lWidth, &lCanvas),
                     3 * lWidth, taLeftJustify);
    else {
      if (lColumn >= lRowColumns)
        break;
      QString lText = ListText(pState.ListView, pRow, lColumn);
      // The text is cut at an embedded null character, so nothing after it is printed.
      const qsizetype lEnd = lText.indexOf(QChar(0));
      if (lEnd >= 0)
        lText.truncate(lEnd);
      DrawColumnText(lCanvas, x, -pY, lText, 3 * lWidth, ListColumnAlignment(pState.ListView, lColumn));
    }
    x += 3 * lWidth + 40;
  }
}

// Ends the print job when the printing of a list leaves, also by an error.
struct TListPrintJobEnd
{
  ~TListPrintJobEnd() { TPrinterHelper::EndDoc(); }
};

} // namespace

// Answers an empty string without a view or model. Columns follow their logical order, not one the
// user dragged them into, and every line ends with CR LF, the last one too.
QString ListViewToText(const QTreeView* pListView, bool pIncludeHeader, const QString& pSeparator,
                       const QString& pQuote)
{
  QString lText;
  if (!pListView || !pListView->model())
    return lText;
  const QString lLineEnd = QStringLiteral("\r\n");
  QList<int> lShown;
  for (int lColumn = 0; lColumn < ListColumnCount(pListView); ++lColumn)
    if (ListColumnWidth(pListView, lColumn) >= cExportedColumnMinWidth)
      lShown.append(lColumn);
  auto lAppend = [&](int pColumn, const QString& pValue) {
    if (pColumn > 0)
      lText += pSeparator;
    lText += pQuote + pValue + pQuote;
  };
  if (pIncludeHeader) {
    for (int lColumn : lShown)
      lAppend(lColumn, ListHeading(pListView, lColumn));
    lText += lLineEnd;
  }
  for (int lRow = 0; lRow < ListRowCount(pListView); ++lRow) {
    const int lRowColumns = ListRowColumnCount(pListView, lRow);
    // A row with fewer columns than the list gives a shorter line, not one padded with empty
    // fields.
    for (int lColumn : lShown)
      if (lColumn < lRowColumns)
        lAppend(lColumn, ListText(pListView, lRow, lColumn));
    lText += lLineEnd;
  }
  return lText;
}

// ---- actions ---------------------------------------------------------------------------------

TListViewAction::TListViewAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
}

void TListViewAction::UpdateTarget()
{
  setEnabled(fListView != nullptr);
}

TListViewExport::TListViewExport(QObject* pOwner)
    : TListViewAction(pOwner)
{
  setText(ResStr("&Copy list to clipboard"));
  setToolTip(ResStr("Copy the contents of the list to the clipboard."));
}

QString TListViewExport::ExportText() const
{
  return ListViewToText(ListView(), fIncludeHeader, fSeparator, fQuote);
}

void TListViewCopy::ExecuteTarget()
{
  // Without a list the clipboard keeps what it holds.
  if (ListView())
    QGuiApplication::clipboard()->setText(ExportText());
}

TListViewPrint::TListViewPrint(QObject* pOwner)
    : TListViewAction(pOwner)
{
  setText(ResStr("&Print List"));
  setToolTip(ResStr("Print the contents of this list."));
}

void TListViewPrint::ExecuteTarget()
{
  QTreeView* lListView = ListView();
  if (!lListView)
    return;
  // Runs before the job begins and before the font height and header are read, so the handler can
  // still prepare the list.
  if (fOnBeforePrint)
    fOnBeforePrint(lListView);
  if (!fShowPrintDialog) {
    PrintListView(lListView, fFontHeight, fHeader);
    return;
  }
  // The job starts once the print dialog was confirmed; cancelled, nothing is printed.
  if (!TPrinterHelper::TryBeginDocWithDialog(true, fHeader, false))
    return;
  // Created only after the job has begun, so a cancelled dialog never reaches EndDoc.
  const TListPrintJobEnd lEnd;
  PrintListViewPages(lListView, fFontHeight, fHeader);
}

// Answers false when there is no list or the job could not begin.
bool TListViewPrint::PrintListView(const QTreeView* pListView, int pFontHeight, const QString& pHeaderLine)
{
  if (!pListView || !TPrinterHelper::TryBeginDoc(pHeaderLine))
    return false;
  const TListPrintJobEnd lEnd;
  PrintListViewPages(pListView, pFontHeight, pHeaderLine);
  return true;
}

// Needs a running print job and a list. An empty list still gives one page with title, headings
// and footer.
void TListViewPrint::PrintListViewPages(const QTreeView* pListView, int pFontHeight, const QString& pHeaderLine)
{
  const QSize lPage = TPrinterHelper::GetPageSize();
  // A line is the font height plus an eighth: 112 for a height of 100.
  TListPrintState lState{pListView,     TPrinterHelper::Canvas(), pFontHeight, pFontHeight + pFontHeight / 8,
                         lPage.width(), lPage.height() - 100};
  // The title, centred over the page.
  const int lTitleHeight = pFontHeight + pFontHeight / 2;
  SetListPrintFont(*lState.Canvas, lTitleHeight, true);
  DrawColumnText(*lState.Canvas, 0, -100, pHeaderLine, lState.PageWidth, taCenter);
  // With a font height of 100 the title is 150 high, the headings stand at 100 + 150 + 18 = 268
  // and the first row at 268 + 112 + 10 = 390.
  int y = 100 + lTitleHeight + lTitleHeight / 8;
  y = PrintListHeadings(lState, y);
  for (int lRow = 0; lRow < ListRowCount(pListView); ++lRow) {
    if (lRow > 0)
      y += lState.LineHeight;
    // Checked before the row is drawn, to keep it clear of the footer: with a body height of 2900
    // the footer stands at 2800 and a row beyond 2720 opens a new page. The title is not repeated
    // there.
    if (y > lState.BodyHeight - 180) {
      PrintListFooter(lState);
      TPrinterHelper::NewPage(lState.Canvas);
      ++lState.Page;
      y = PrintListHeadings(lState, 100);
    }
    PrintListRow(lState, lRow, y);
  }
  // The loop prints a footer only when it leaves a page, so the last page gets its own here.
  PrintListFooter(lState);
}
