/*
 * Runs one complete export per clipboard format, handing GetReportAsString a small factory for the
 * exporter, and returns the three texts in a fixed order.
 */
#include "reports/drawn/Qiv.Hierarchical.Exporting.Clipboard.h"

#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"

QList<TClipboardTextExport::TClipboardFormat>
TClipboardTextExport::GetReports(const TExportSettings& pSettings, const TMetaDataFormatterPredicate& pPredicate)
{
  // Plain text as the desktop's programs paste it: no marks before the cells, LF line ends
  // (cells hold no raw line breaks: control characters become symbols).
  const auto lText = [](const QString& pPath) {
    // Held by its concrete type first, because the marks are switched off on the text exporter
    // before it is passed on as a plain file exporter.
    const Ref<TFormattedTextExport> lExport = Make<TFormattedTextExport>(pPath);
    lExport->SetLeftToRightMarks(false);
    return Ref<TFileStreamExport>(lExport);
  };
  const auto lHtml = [](const QString& pPath) { return Ref<TFileStreamExport>(Make<TClipboardHTMLExport>(pPath)); };
  const auto lCsv = [](const QString& pPath) { return Ref<TFileStreamExport>(Make<TCSVExport>(pPath)); };
  QList<TClipboardFormat> lFormats;
  // Line ends are changed for plain text alone; the HTML and CSV texts stay as their exporters
  // wrote them.
  lFormats.append({QStringLiteral("CF_Text"),
                   TFileStreamExport::GetReportAsString(lText, QStringLiteral(".txt"), pSettings, pPredicate)
                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))});
  lFormats.append({QStringLiteral("HTML Format"),
                   TFileStreamExport::GetReportAsString(lHtml, QStringLiteral(".html"), pSettings, pPredicate)});
  lFormats.append({QStringLiteral("CSV"),
                   TFileStreamExport::GetReportAsString(lCsv, QStringLiteral(".csv"), pSettings, pPredicate)});
  return lFormats;
}
