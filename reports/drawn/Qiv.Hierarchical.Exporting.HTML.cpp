/*
 * Streams a scanned tree and its lists into one HTML document. Initialize writes the head,
 * BeginList turns the visible columns into ready markup in fColumns, BeginLevel and EndLevel keep
 * the tree lines in fIndents, and Dispose writes the closing tags. A row takes one of two paths
 * that must give the same markup for the same row: ProcessNode makes and writes it in one go,
 * while AppendRowText makes the cells ahead and WriteRowText later puts the tree lines and the
 * folding toggle around them. The three flags set by the variants' constructors choose between
 * expandable, plain and clipboard markup throughout.
 */
#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "reports/drawn/Qiv.Reports.Interfaces.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// Rows written by this process: the striping of the static table goes on across exports.
std::atomic<int64_t> gHtmlRowCounter{0};

// This is finished markup, so it has to be added after Encode; encoded again, its ampersand would
// be escaped and the reference would show as text.
const QString cNbsp = QStringLiteral("&nbsp;");

// The columns whose cells link to the item's file.
bool IsHtmlLinkColumn(const TShellColumnId& pColumn)
{
  // BeginList stores the answer in THtmlColumn::Link, so this list is searched once per column and
  // list, not once per cell.
  static const TViewType cLinkColumns[] = {
      vt_Name, vt_DisplayPath, vt_DisplayPathWithoutName, vt_LocalPathOnRemoteSystem, vt_FullPath, vt_PathWithoutName};
  return std::any_of(std::begin(cLinkColumns), std::end(cLinkColumns),
                     [&](TViewType lType) { return Own(lType) == pColumn; });
}

// The text starts with a blank so that it can follow a tag name or another attribute directly.
// Alignments other than right and center come out as left.
QString HtmlAlignment(TAlignment pAlignment)
{
  const char* lName = pAlignment == taRightJustify ? "right" : pAlignment == taCenter ? "center" : "left";
  return QStringLiteral(" align=\"") + QLatin1String(lName) + QLatin1Char('"');
}

} // namespace

// ---- THTMLExport ---------------------------------------------------------------------------

THTMLExport::THTMLExport(const QString& pFilePath)
    : TFileStreamExport(pFilePath)
{
}

QString THTMLExport::Encode(const QString& pText)
{
  return THTMLUtils::Encode(pText);
}

const QByteArray& THTMLExport::BuiltInStyleSheet()
{
  // Other code depends on several of these rules. The leaf rule hides the child blocks until the
  // script opens them. The selectors with onclick match the toggle's attribute letter for letter,
  // so the toggle texts in WriteRow and WriteRowText must change together with them. The fixed
  // table layout makes the declared widths hold, which lines up the columns of an expandable
  // report, where each row is a table of its own.
  static const QByteArray cStyleSheet(
      "* { padding: 0; }\r\n"
      "body { margin: 0px auto; font-family: Arial, Helvetica, sans-serif, Serif; font-size: 11px; }\r\n"
      "body, body td, body a { font-weight: normal; color: #000; text-decoration: none; }\r\n"
      "body.prominent-links a { font-weight: bold !important; color: #00f !important; text-decoration: underline "
      "!important; }\r\n"
      "h1,h2,h3 { font-weight: normal; text-align: center; white-space: pre-line; }\r\n"
      "h1 { font-size: 1.5em; }\r\n"
      "h3 { font-size: 1.3em; }\r\n"
      "table { border-collapse: collapse; width: 100%; font-family: Arial, Calibri, Helvetica, sans-serif, Serif; "
      "font-size: 1em !important; position: relative; z-index: 0; table-layout: fixed; }\r\n"
      "td, th { vertical-align: top; white-space: nowrap; padding-left: 0.5em; padding-right: 0.5em; "
      "padding-bottom: 0.5em; background-color: white; overflow-x: hidden; position: relative; z-index: 1; }\r\n"
      "table td span { font-family: monospace; font-size: 150% !important; white-space: pre; color: #888; "
      "font-weight: normal !important; }\r\n"
      "table img { vertical-align: bottom; }\r\n"
      "table:hover tr td { background-color: #f0f0f0; }\r\n"
      "#container { margin: 1%; }\r\n"
      "th { background-color: #fff !important; font-weight: normal; font-size: 120% !important; border-bottom: 2px "
      "solid #999 !important; padding: 0 0.4em; }\r\n"
      ".leaf { display: none; }\r\n"
      "span[onclick=\"toggleFolding(this)\"]:hover { cursor: pointer; background-color: #ccc; color: #000 "
      "!important; border-color: #000 !important; }\r\n"
      "span[onclick=\"toggleFolding(this)\"] { font-family: Courier, sans-serif, Serif; border: 1px solid #999; "
      "font-size: 1em !important; padding: 0 0.2em; }\r\n"
      ".first-col { text-align: left !important; position: relative; z-index: 0; overflow: hidden; }\r\n");
  return cStyleSheet;
}

const QString& THTMLExport::FoldingScript()
{
  // From the clicked toggle the script climbs four parents: cell, row, the table body that
  // browsers add, and table. It then shows or hides the next element. So the toggle must be a
  // direct child of the cell, and a folder's leaf block must come right after the table of its
  // row. A block that was never opened has no display style of its own, so the first click opens
  // it. Without scripting, the leaf blocks are all shown.
  static const QString cScript = QStringLiteral(
      "<script>function toggleFolding(e){  var selectedNode = e.parentNode.parentNode.parentNode.parentNode;   "
      "selectedLeaf = getNextSibling(selectedNode);   if(selectedLeaf.style.display != \"block\") {    "
      "selectedLeaf.style.display = \"block\";    e.innerHTML = \"-\"  }  else {    selectedLeaf.style.display = "
      "\"none\";    e.innerHTML = \"+\"  }}function getNextSibling(element){  do {    element = "
      "element.nextSibling;  } while (element && element.nodeType != 1);  return element;}</script><noscript>  "
      "<style>  .leaf\t{display: block; }  td, th{ white-space: normal;}  .first-col { width: 30%; }  "
      "</style></noscript>");
  return cScript;
}

void THTMLExport::Initialize()
{
  TFileStreamExport::Initialize();
  // The flag decides, not the text, so a caller can set an empty style sheet to keep the one from
  // the settings out.
  if (!fStyleSheetSet)
    fStyleSheet = Options().HTMLStyleSheet;
  fEmbeddedImageStore = Make<TEmbeddedImageStore>(fFilePath, fIsStandAloneDocument);
  // Dispose writes the closing tags only when this is set, so an export that never got here ends
  // without them. It is set before the first write, so a failure further down still lets Dispose
  // try to close the document.
  fDocumentOpen = true;
  // Nothing of the head is written again, so the new part relies on the style sheet and the
  // folding script already in the document.
  if (SomethingWritten()) {
    // Appended to an existing report: a rule in place of its closing tags, then the new
    // part (which closes the document again).
    ContinueBefore(QByteArrayLiteral("</BODY></HTML>"));
    Write(QStringLiteral("<HR>"));
    return;
  }
  Write(QStringLiteral("<!DOCTYPE HTML>"));
  if (GetExportSettings().RootFolder)
    Write(QStringLiteral("<HTML><HEAD><TITLE>") + Encode(GetExportTitleLine(Options().ExportTitle)) +
          QStringLiteral("</TITLE>"));
  Write(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"));
  // The user's sheet goes before the built-in one, so where two rules weigh the same, the built-in
  // rule wins. The clipboard variant gets neither sheet nor script; BeginList gives it a short
  // style of its own.
  if (!fIsClipBoard) {
    WriteStyleSheet();
    Write(QStringLiteral("<style>"));
    WriteBytes(BuiltInStyleSheet().constData(), BuiltInStyleSheet().size());
    Write(QStringLiteral("</style>"));
    Write(FoldingScript());
  }
  Write(QStringLiteral("</HEAD><BODY "));
  // The class turns on the built-in rules that make links bold, blue and underlined. Without it,
  // links look like the text around them.
  if (!fIsClipBoard && Media().UseHyperLinks() == hetClickableAndColorized)
    Write(QStringLiteral("class=\"prominent-links\""));
  Write(QStringLiteral(">"));
}

void THTMLExport::WriteStyleSheet()
{
  if (fStyleSheet.isEmpty())
    return;
  // Addresses are sorted out first, so that they are never tried as paths of local files.
  if (fStyleSheet.contains(QStringLiteral("://"))) {
    Write(QStringLiteral("<link rel=\"stylesheet\" href=\"") + Encode(fStyleSheet) +
          QStringLiteral("\" type=\"text/css\">"));
    return;
  }
  QString lText;
  // Tells a file that was read but is empty from one that could not be read: the first is embedded
  // as an empty block, the second is linked. The access check alone does not settle it, since the
  // read can still fail afterwards.
  bool lRead = false;
  if (TFile::CheckReadAccess(fStyleSheet) == 0)
    try {
      lText = TFile::ReadText(fStyleSheet);
      lRead = true;
    } catch (const Exception&) {
      // Linked instead.
    }
  // A sheet that would end its own block is linked rather than embedded.
  if (lRead && !lText.contains(QStringLiteral("</"), Qt::CaseInsensitive)) {
    Write(QStringLiteral("<style>\r\n") + lText + QStringLiteral("\r\n</style>"));
    return;
  }
  Write(QStringLiteral("<link rel=\"stylesheet\" href=\"") + Encode(THTMLUtils::FileUrl(fStyleSheet)) +
        QStringLiteral("\" type=\"text/css\">"));
}

void THTMLExport::WriteReportHeader(const Ref<IHierarchicalObject>& pObject)
{
  const QString lTitle = Encode(GetExportTitleLine(Options().ExportTitle));
  const QString lHeader = Encode(GetExportHeaderLine(pObject));
  QString lDrive = Encode(GetRootDriveInformation(QStringLiteral("     ")));
  // Done after encoding, as the ampersands of the references would otherwise be escaped. Browsers
  // collapse runs of plain blanks, so the five blanks asked for as separator would shrink to one.
  lDrive.replace(QLatin1Char(' '), cNbsp);
  if (fIsClipBoard) {
    Write(QStringLiteral("<p >") + lTitle + QStringLiteral("</p>"));
    Write(QStringLiteral("<p >") + lHeader + QStringLiteral("</p>"));
    Write(QStringLiteral("<p>") + lDrive + QStringLiteral("</p>"));
    return;
  }
  Write(QStringLiteral("<h1 align=\"center\">") + lTitle + QStringLiteral("</h1>"));
  Write(QStringLiteral("<h1 align=\"center\">") + lHeader + QStringLiteral("</h1>"));
  Write(QStringLiteral("<h3>") + lDrive + QStringLiteral("</h3>"));
}

int THTMLExport::ColumnWidth(const Ref<IColumn>& pColumn, bool pFirst) const
{
  const int lWidth = pColumn->GetMedia()->GetItem(cmHTML)->GetWidth();
  // The extra 60 leaves room for tree lines and the toggle: a first column of 200 becomes 260 in
  // the expandable report. The header and the rows both take their widths from here and so stay
  // aligned although they are separate tables.
  return pFirst && fIsDynamic ? lWidth + 60 : lWidth;
}

void THTMLExport::BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  // Without a view model the title is empty, and the list starts without a heading.
  const QString lTitle = pViewModel ? pViewModel->GetTitle() : QString();
  if (!lTitle.isEmpty()) {
    Write(QStringLiteral("<p>&nbsp;</p>"));
    QString lText = Encode(lTitle);
    // With a hierarchical object the heading reads as its name, a hyphen and the title. Both parts
    // are encoded separately before they are joined.
    if (const Ref<IHierarchicalObject> lObject = GetExportSettings().HierarchicalObject())
      lText = Encode(lObject->GetFormattedString(Own(vt_Name))) + QStringLiteral(" - ") + lText;
    Write(fIsClipBoard ? QStringLiteral("<b>") + lText + QStringLiteral("</b>")
                       : QStringLiteral("<h3><b>") + lText + QStringLiteral("</b></h3>"));
  }
  // One export can write several lists, and the columns of the list before must not remain.
  fColumns.clear();
  bool lFirstColumn = true;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
    const TShellColumnId lId = lColumn->GetMetaData();
    fColumns.push_back({lId, QString::number(ColumnWidth(lColumn, lFirstColumn)),
                        HtmlAlignment(lColumn->GetAlignment()), lColumn->GetAlignment() == taRightJustify,
                        IsHtmlLinkColumn(lId), QByteArray()});
    // Made after the entry is in the vector, because CellOpening reads its width and alignment.
    // Row number 0 is even, so the stored tag carries no stripe.
    fColumns.back().PlainOpening = CellOpening(fColumns.back(), lFirstColumn, QString(), 0).toUtf8();
    lFirstColumn = false;
  }
  fFirstOpeningUtf8 = fColumns.empty() ? QByteArray() : CellOpening(fColumns.front(), true, QString(), 0).toUtf8();
  // The expandable report opens a container block here instead of a table, since each row brings
  // its own table. EndList closes whichever was opened, so the two must agree on fIsDynamic.
  if (fIsDynamic)
    Write(QStringLiteral("<div id=\"container\">"));
  else if (fIsClipBoard)
    Write(QStringLiteral("<style>pre {font-family: Arial, Calibri, Helvetica, sans-serif, Serif;white-space: "
                         "pre;padding-top: 0;margin-top: 0;padding-bottom: 0;margin-bottom: 0;}</style>"
                         "<table style=\"white-space:nowrap;\" >"));
  else
    Write(QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"));
  if (!IncludeColumnHeaders())
    return;
  QString lRow = QStringLiteral("<tr >");
  bool lFirst = true;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
    // Each pass closes the header cell before it and leaves its own tag unfinished for the next
    // statement to complete. The last cell is closed after the loop.
    lRow += lFirst ? QStringLiteral("<th class=\"first-col\" ") : QStringLiteral("</th><th");
    // The three values go into a single arg call, so a caption that holds a percent sign and a
    // digit is not taken for a place marker.
    lRow += QStringLiteral(" width=\"%1\" %2>%3")
                .arg(QString::number(ColumnWidth(lColumn, lFirst)), HtmlAlignment(lColumn->GetAlignment()),
                     Encode(GetColumnCaption(lColumn, Media())));
    lFirst = false;
  }
  lRow += QStringLiteral("</th></tr>\r\n");
  Write(fIsDynamic ? QStringLiteral("<table>") + lRow + QStringLiteral("</table>") : lRow);
}

void THTMLExport::EndList(const Ref<IViewTypeColumns>&)
{
  Write(fIsDynamic ? QStringLiteral("</div>\r\n") : QStringLiteral("</table>"));
}

void THTMLExport::BeginLevel(const Ref<IMetaDataFormatter>&, const TExportRowFlags& pFlags)
{
  // One entry is added per level, even an empty one, so that EndLevel can remove exactly one. In
  // the expandable report a folder with later siblings adds a vertical line that runs on past its
  // children, and a last folder adds blanks, as nothing follows below it.
  if (Level() == 0 || fIsClipBoard)
    fIndents.append(QString());
  else if (pFlags.Last || !fIsDynamic)
    fIndents.append(QStringLiteral("&nbsp;&nbsp;"));
  else
    fIndents.append(QStringLiteral("&nbsp;\u2502"));
  // WriteRowText reads this copy and TreeLines reads fIndents, so both must be renewed whenever a
  // level opens or closes.
  fIndentsUtf8 = fIndents.join(QString()).toUtf8();
  if (fIsDynamic && Level() >= 1)
    Write(QStringLiteral("<div class=\"leaf\">"));
}

void THTMLExport::EndLevel(const Ref<IMetaDataFormatter>&, const TExportRowFlags&)
{
  if (!fIndents.isEmpty())
    fIndents.removeLast();
  fIndentsUtf8 = fIndents.join(QString()).toUtf8();
  // The same test as in BeginLevel; Level() must give the same value in both calls for the blocks
  // to balance.
  if (fIsDynamic && Level() >= 1)
    Write(QStringLiteral("</div>"));
}

QString THTMLExport::TreeLines(bool pWithConnector, bool pLast) const
{
  QString lConnector;
  // At level 0 and on the clipboard there is no connector. Deeper down, an expandable row gets a
  // corner if it is the last of its folder and a tee otherwise, while a plain table gets a blank
  // of the same kind. WriteRowText holds the expandable forms as ready bytes, so a change here has
  // to be made there too.
  if (Level() > 0 && !fIsClipBoard)
    lConnector = !pWithConnector ? cNbsp : pLast ? QStringLiteral("&nbsp;\u2514") : QStringLiteral("&nbsp;\u251C");
  return QStringLiteral("<span>") + fIndents.join(QString()) + lConnector + QStringLiteral("</span>");
}

QString THTMLExport::CellStyle(const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                               const Ref<IExportViewModel>& pViewModel) const
{
  if (!GetExportSettings().UseBoldTextAndColors || !pViewModel)
    return QString();
  TCustomStyleSettings lStyles = TCustomStyleSettings::Create();
  pViewModel->GetStyleSettings(pItem, pColumn, Supports<IHierarchicalElement>(GetExportSettings().HierarchicalObject()),
                               lStyles);
  QString lStyle;
  if (lStyles.FontStyle.Contains(fsBold))
    lStyle = QStringLiteral("font-weight:bold;");
  // The lowest byte of the colour is red and the third is blue: 0x336699 gives red 99, green 66
  // and blue 33, written as #996633.
  const QString lColor =
      QString::asprintf("#%.2x%.2x%.2x", unsigned(lStyles.FontColor & 0xFF), unsigned((lStyles.FontColor >> 8) & 0xFF),
                        unsigned((lStyles.FontColor >> 16) & 0xFF));
  // Black is left out. A cell that is neither bold nor coloured thus returns an empty style, which
  // lets AppendCells use the stored opening tag.
  if (lColor != QStringLiteral("#000000"))
    lStyle += QStringLiteral("color:") + lColor;
  return lStyle.isEmpty() ? QString() : QStringLiteral("style=\"") + lStyle + QLatin1Char('"');
}

void THTMLExport::AppendCellText(const Ref<IMetaDataFormatter>& pItem, const THtmlColumn& pColumn, bool pFirst,
                                 const QString& pStyle, const Ref<IExportViewModel>& pViewModel,
                                 TRowLinkTarget& pLinkTarget, QByteArray& pRow) const
{
  const QString lValue = GetFormattedValue(pItem, pColumn.Id, pViewModel);
  // Short texts of the other columns keep their blanks and hyphens from breaking the line.
  const bool lNonBreaking = !pFirst && !fIsClipBoard && lValue.size() < 32 && THTMLUtils::EncodedLength(lValue) < 32;
  const bool lLink = pColumn.Link && Media().UseHyperLinks() != hetNotClickable;
  // The row's first link made its target: the row is a hierarchical object.
  const Ref<IHierarchicalObject> lObject =
      lLink && pLinkTarget.Size < 0 ? Supports<IHierarchicalObject>(pItem) : Ref<IHierarchicalObject>();
  // The cell stays plain text when its column does not link, or when no target is known yet and
  // the item is not a hierarchical object that could supply one.
  if (!lLink || (pLinkTarget.Size < 0 && !lObject)) {
    THTMLUtils::AppendEncoded(pRow, lValue, lNonBreaking);
    return;
  }
  // THTMLUtils::HyperLinkTo's link, written in place.
  pRow += "<a href=\"";
  // Every link of a row leads to the full path of the item, whichever column it stands in. So the
  // path is fetched and encoded once, and later link cells copy the bytes.
  if (lObject) {
    pLinkTarget.Begin = pRow.size();
    THTMLUtils::AppendHyperLinkTarget(pRow, lObject->GetFormattedString(Own(vt_FullPath)));
    pLinkTarget.Size = pRow.size() - pLinkTarget.Begin;
  } else {
    const qsizetype lAt = pRow.size();
    // The buffer grows before any pointer into it is taken, as growing may move it. The target is
    // remembered as an offset for the same reason, and the offset stays right as long as text is
    // only added at the end of pRow.
    pRow.resize(lAt + pLinkTarget.Size);
    std::memcpy(pRow.data() + lAt, pRow.constData() + pLinkTarget.Begin, size_t(pLinkTarget.Size));
  }
  // The link repeats the style of its cell, because the built-in sheet gives links a weight and
  // colour of their own that would otherwise hide it.
  pRow += "\" ";
  // The style attribute is made of our own texts only.
  if (!pStyle.isEmpty())
    pRow += THTMLUtils::SafeAttributes(pStyle).toUtf8();
  pRow += '>';
  THTMLUtils::AppendEncoded(pRow, lValue, lNonBreaking);
  pRow += "</a>";
}

QString THTMLExport::CellOpening(const THtmlColumn& pColumn, bool pFirst, const QString& pStyle,
                                 int64_t pRowNumber) const
{
  QString lAttribute;
  if (pFirst)
    lAttribute = QStringLiteral("class=\"first-col\"");
  // Odd rows are striped, so row 1 is grey and row 2 is not. Callers that want no stripe pass 0.
  // AppendCells makes the same test to decide whether the stored tag will do, so the two must be
  // changed together.
  if (pRowNumber % 2 == 1 && !fIsDynamic && !fIsClipBoard)
    lAttribute = QStringLiteral(" style=\"background-color: #f2f2f2\"");
  QString lOpening;
  if (pColumn.Right && !pFirst)
    lOpening = QStringLiteral("<td %1 %2 %3 width=\"%4\">").arg(pColumn.Alignment, pStyle, lAttribute, pColumn.Width);
  else
    lOpening = QStringLiteral("<td %1 %2 width=\"%3\">").arg(pStyle, lAttribute, pColumn.Width);
  // The preformatted element opened here is closed in AppendCells, after the text of the cell.
  if (fIsClipBoard)
    lOpening += QStringLiteral("<pre %1>").arg(pColumn.Alignment);
  return lOpening;
}

// The first cell's tag is made apart from the other cells because the tree lines and the toggle go
// between this tag and the cell's text.
QString THTMLExport::FirstCellOpening(const Ref<IMetaDataFormatter>& pItem, int64_t pRowNumber) const
{
  if (fColumns.empty())
    return QString();
  return CellOpening(fColumns.front(), true, CellStyle(pItem, fColumns.front().Id, ListViewModel()), pRowNumber);
}

void THTMLExport::AppendCells(const Ref<IMetaDataFormatter>& pItem, int64_t pRowNumber, QByteArray& pRow) const
{
  const Ref<IExportViewModel>& lViewModel = ListViewModel();
  const bool lStriped = pRowNumber % 2 == 1 && !fIsDynamic && !fIsClipBoard;
  TRowLinkTarget lLinkTarget;
  bool lFirst = true;
  for (const THtmlColumn& lColumn : fColumns) {
    const QString lStyle = CellStyle(pItem, lColumn.Id, lViewModel);
    // The first cell's opening tag is left to the caller, which has already written it together
    // with the tree lines. The closing tag is written here for every cell, the first included.
    if (!lFirst) {
      if (lStyle.isEmpty() && !lStriped)
        pRow += lColumn.PlainOpening;
      else
        pRow += CellOpening(lColumn, false, lStyle, pRowNumber).toUtf8();
    }
    AppendCellText(pItem, lColumn, lFirst, lStyle, lViewModel, lLinkTarget, pRow);
    if (fIsClipBoard)
      pRow += "</pre>";
    pRow += "</td>";
    lFirst = false;
  }
}

void THTMLExport::WriteRow(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags, int64_t pRowNumber,
                           const char* pCells, qsizetype pSize)
{
  QString lHead = QStringLiteral("<tr>") + FirstCellOpening(pItem, pRowNumber);
  // Without visible columns no cell was opened, so there is no place for tree lines or a toggle.
  if (!fColumns.empty()) {
    if (fIsDynamic) {
      lHead += TreeLines(true, pFlags.Last) + cNbsp;
      // Rows at level 0 get no toggle, because BeginLevel puts no hidden block around their
      // children.
      if (Level() > 0 && !pFlags.NoChildren)
        lHead += QStringLiteral("<span onclick=\"toggleFolding(this)\">+</span>&nbsp;");
    } else if (!fIsClipBoard)
      lHead += TreeLines(false, pFlags.Last) + cNbsp;
  }
  Write(lHead);
  WriteBytes(pCells, pSize);
  Write(QStringLiteral("</tr>"));
}

void THTMLExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                              const Ref<IViewTypeColumns>&, const Ref<IExportViewModel>&)
{
  // An item that Accepts refuses still leaves an empty table, just as WriteRowText does for it.
  if (fIsDynamic)
    Write(QStringLiteral("<table>"));
  if (Accepts(pItem)) {
    // A number is used up only by a row that is written, so refused items do not disturb the
    // alternation of the stripes. Relaxed order is enough, as nothing else is passed between
    // threads through this counter.
    const int64_t lRowNumber = gHtmlRowCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    fRowBuffer.truncate(0);
    AppendCells(pItem, lRowNumber, fRowBuffer);
    WriteRow(pItem, pFlags, lRowNumber, fRowBuffer.constData(), fRowBuffer.size());
  }
  if (fIsDynamic)
    Write(QStringLiteral("</table>"));
}

bool THTMLExport::RowTextIsPure() const
{
  // Striping numbers the rows in the order they are written; cell styles ask the view
  // model on the writer's thread.
  return fIsDynamic && !GetExportSettings().UseBoldTextAndColors;
}

void THTMLExport::AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const
{
  // 0 stands for no stripe; the row is counted later, in WriteRowText. As these cells are made
  // ahead of the writing, nothing on this path may read fIndents or Level(), which follow the
  // writer's position in the tree.
  AppendCells(pItem, 0, pText);
}

void THTMLExport::WriteRowText(const Ref<IMetaDataFormatter>& pItem, const char* pText, qsizetype pSize)
{
  // WriteRow's expandable row from the pieces taken ahead (no cell style in this case),
  // put together here and handed to the file's buffer at once.
  static const QByteArray cLast = QStringLiteral("&nbsp;\u2514</span>&nbsp;").toUtf8();
  static const QByteArray cMiddle = QStringLiteral("&nbsp;\u251C</span>&nbsp;").toUtf8();
  static const QByteArray cToggle("<span onclick=\"toggleFolding(this)\">+</span>&nbsp;");
  static const QByteArray cTop("</span>&nbsp;");
  if (!Accepts(pItem)) {
    // The text made ahead is dropped for a refused item. The lengths given by hand in this method
    // must match their texts, here 7 and 8 characters.
    WriteBytes("<table></table>", 15);
    return;
  }
  // The expandable report has no stripes, but its rows still count, since the numbering runs
  // across all exports of the process.
  gHtmlRowCounter.fetch_add(1, std::memory_order_relaxed);
  const TExportRowFlags& lFlags = RowTextFlags();
  struct TPiece
  {
    const char* Text;
    qsizetype Size;
  };
  // Eight is the exact maximum: table and row start, cell tag, span, indents, connector, toggle,
  // cells and end. One more piece needs a larger array.
  TPiece lPieces[8];
  int lCount = 0;
  qsizetype lTotal = 0;
  const auto lAdd = [&](const char* pPiece, qsizetype pPieceSize) {
    lPieces[lCount++] = {pPiece, pPieceSize};
    lTotal += pPieceSize;
  };
  lAdd("<table><tr>", 11);
  if (!fColumns.empty()) {
    lAdd(fFirstOpeningUtf8.constData(), fFirstOpeningUtf8.size());
    lAdd("<span>", 6);
    lAdd(fIndentsUtf8.constData(), fIndentsUtf8.size());
    if (Level() > 0) {
      const QByteArray& lConnector = lFlags.Last ? cLast : cMiddle;
      lAdd(lConnector.constData(), lConnector.size());
      if (!lFlags.NoChildren)
        lAdd(cToggle.constData(), cToggle.size());
    } else
      lAdd(cTop.constData(), cTop.size());
  }
  lAdd(pText, pSize);
  lAdd("</tr></table>", 13);
  // Sized once for the whole row before copying. pText must not point into fRowBuffer, because
  // this call may move or overwrite it.
  fRowBuffer.resize(lTotal);
  char* lTo = fRowBuffer.data();
  for (int i = 0; i < lCount; ++i) {
    std::memcpy(lTo, lPieces[i].Text, size_t(lPieces[i].Size));
    lTo += lPieces[i].Size;
  }
  WriteBytes(fRowBuffer.constData(), lTotal);
}

void THTMLExport::WriteSeparator()
{
  Write(QStringLiteral("<p>&nbsp;</p>\r\n\r\n"));
}

QString UnusedPictureFileName(const QString& pReportPath, const QString& pTitle, const QStringList& pTaken)
{
  const QFileInfo lReport(pReportPath);
  const QString lBase = lReport.absolutePath() + QLatin1Char('/') + lReport.completeBaseName() + QLatin1Char('_') +
                        QString(pTitle).replace(QLatin1Char(' '), QLatin1Char('_'));
  QString lPicture = lBase + QStringLiteral(".png");
  // For a report scan.html and the title Size Chart the names tried are scan_Size_Chart.png,
  // scan_Size_Chart_1.png, scan_Size_Chart_2.png and so on. The number is added to the base each
  // time, so suffixes do not pile up.
  for (int i = 1; QFileInfo::exists(lPicture) || pTaken.contains(lPicture); ++i)
    lPicture = lBase + QLatin1Char('_') + QString::number(i) + QStringLiteral(".png");
  return lPicture;
}

void THTMLExport::ExportPresenter(const Ref<IInterface>& pPresenter)
{
  const Ref<IHasTitle> lTitled = Supports<IHasTitle>(pPresenter);
  const QString lTitle = lTitled ? lTitled->GetTitle(ms_UnSpecified) : QString();
  Write(QStringLiteral("<h2>") + Encode(lTitle) + QStringLiteral("</h2>"));
  const Ref<IImageFileExportable> lExportable = Supports<IImageFileExportable>(pPresenter);
  if (!lExportable)
    throw EInvalidOp(lTitle + ResStr(" could not be exported to HTML as no compatible format was found."));
  const QString lPicture = UnusedPictureFileName(fFilePath, lTitle, fAdditionalFiles);
  TExportOptions lOptions;
  lOptions.Settings = GetExportSettings();
  lOptions.FilePath = lPicture;
  lOptions.MediaType = cmHTML;
  lExportable->ExportToImageFile(lOptions);
  // Listed only after the export returned, so a picture whose export raised an exception is
  // neither reported as an additional file nor deleted by Dispose.
  fAdditionalFiles.append(lPicture);
  // A path relative to the report's folder keeps the reference valid when the document and its
  // picture are moved together.
  const QString lRelative = QDir(QFileInfo(fFilePath).absolutePath()).relativeFilePath(lPicture);
  Write(fEmbeddedImageStore->ProcessLine(QStringLiteral("<p align=\"center\"><img src=\"") + Encode(lRelative) +
                                         QStringLiteral("\"></p>")));
}

void THTMLExport::Dispose()
{
  if (fDocumentOpen) {
    // Cleared before writing, so that a second call, also one after a failure, does not write the
    // ending again.
    fDocumentOpen = false;
    try {
      Write(fEmbeddedImageStore->GetCSSDeclaration() + QStringLiteral("</BODY></HTML>"));
    } catch (...) {
      // If the ending cannot be written, the base class still gets to close the file before the
      // exception goes on. The pictures are then left in place.
      TFileStreamExport::Dispose();
      throw;
    }
    // The pictures are removed only after the style block from the image store has been written.
    if (fIsStandAloneDocument) {
      for (const QString& lFile : std::as_const(fAdditionalFiles))
        TFile::TryDelete(lFile, false);
      fAdditionalFiles.clear();
    }
  }
  TFileStreamExport::Dispose();
}

// ---- Variants ------------------------------------------------------------------------------

TDynamicHTMLExport::TDynamicHTMLExport(const QString& pFilePath)
    : THTMLExport(pFilePath)
{
  fIsDynamic = true;
  fIsStandAloneDocument = true;
}

TDynamicHTMLExport::TDynamicHTMLExport(const QVariantList& pArguments)
    : TDynamicHTMLExport(pArguments.value(0).toString())
{
}

TStaticHTMLExport::TStaticHTMLExport(const QString& pFilePath)
    : THTMLExport(pFilePath)
{
}

TClipboardHTMLExport::TClipboardHTMLExport(const QString& pFilePath)
    : THTMLExport(pFilePath)
{
  fIsClipBoard = true;
}

Ref<IViewTypeColumns> TClipboardHTMLExport::GetColumns()
{
  const Ref<IViewTypeColumns> lColumns = THTMLExport::GetColumns();
  if (!Media().UseDetailsViewColumns())
    return lColumns;
  Ref<IColumn> lName;
  Ref<IColumn> lDisplayPath;
  lColumns->TryGetValue(Own(vt_Name), lName);
  lColumns->TryGetValue(Own(vt_DisplayPath), lDisplayPath);
  // Nothing changes if there is no display-path column or if it is visible already; the name
  // column then keeps its own setting.
  if (!lDisplayPath || lDisplayPath->GetMedia()->GetItem(cmHTML)->GetVisible())
    return lColumns;
  const Ref<IColumnSettings> lPathSettings = lDisplayPath->GetMedia()->GetItem(cmHTML);
  lPathSettings->SetVisible(true);
  if (lName) {
    const Ref<IColumnSettings> lNameSettings = lName->GetMedia()->GetItem(cmHTML);
    lNameSettings->SetVisible(false);
    // The path column takes over the width of the column it replaces: with a name width of 300 it
    // becomes 300 wide too. Without a name column it keeps its own width.
    lPathSettings->SetWidth(lNameSettings->GetWidth());
  }
  return lColumns;
}

// ---- Registration --------------------------------------------------------------------------

void RegisterHTMLExporter()
{
  // Both names create the expandable variant. The static and clipboard variants are not registered
  // here and have no constructor for an argument list, so callers create them directly with a file
  // path.
  TQivGlobalContainer::RegisterType<IExportMaster, TDynamicHTMLExport>(QStringLiteral("html"));
  TQivGlobalContainer::RegisterType<IExportMaster, TDynamicHTMLExport>(QStringLiteral("htm"));
}
