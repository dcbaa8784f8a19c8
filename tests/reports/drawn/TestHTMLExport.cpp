// HTML reports of a scanned tree: the escaping of texts and attribute values, the
// expandable document (one script, folding levels below the root's children, the "+" of
// folders only), the static table's striping, and the user's style sheet linked or
// embedded without breaking out of its attribute, and the three reports of a copy to the
// clipboard.
#include "core/files/Qiv.IO.ReportFile.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Clipboard.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Name, Size and Files of the HTML medium.
Ref<IViewTypeColumns> HtmlColumns()
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmHTML});
  for (TViewType lType : {vt_Name, vt_Size, vt_Files}) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    lSet->GetColumn(Own(lType))->GetMedia()->GetItem(cmHTML)->SetVisible(true);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

class THtmlExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    TMediaSettings& lMedium = fSettings.Medium(cmHTML);
    lMedium.SetUseDetailsViewColumns(false);
    lMedium.SetAppendtoFiles(false);
    fSettings.Publish(HtmlColumns());
  }

  // The document pExporter writes of the tree, without its byte-order mark.
  QString Export(const Ref<THTMLExport>& pExporter)
  {
    RunExport(pExporter, TreeSettings(fTree.RootFolder()));
    QFile lFile(pExporter->FilePath());
    EXPECT_TRUE(lFile.open(QIODevice::ReadOnly));
    QByteArray lBytes = lFile.readAll();
    EXPECT_TRUE(lBytes.startsWith("\xEF\xBB\xBF"));
    return QString::fromUtf8(lBytes.mid(3));
  }

  // The report pExporter writes into its file, without a byte-order mark.
  static QString FileText(const Ref<TFileStreamExport>& pExporter, const TExportSettings& pSettings)
  {
    pExporter->SetAppendToFile(false);
    RunExport(pExporter, pSettings);
    QFile lFile(pExporter->FilePath());
    EXPECT_TRUE(lFile.open(QIODevice::ReadOnly));
    QByteArray lBytes = lFile.readAll();
    if (lBytes.startsWith("\xEF\xBB\xBF"))
      lBytes.remove(0, 3);
    return QString::fromUtf8(lBytes);
  }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
};

TEST(HtmlEncode, EscapesEveryMarkupCharacterOnce)
{
  const struct
  {
    const char* Text;
    const char* Expected;
  } cCases[] = {
      {"plain name.txt", "plain name.txt"},
      {"a&b", "a&amp;b"},
      {"<script>", "&lt;script&gt;"},
      {"q\"uote", "q&quot;uote"},
      {"it's", "it&#39;s"},
      {"&amp;", "&amp;amp;"},
      {"\" onclick='x'", "&quot; onclick=&#39;x&#39;"},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(THTMLExport::Encode(QString::fromUtf8(lCase.Text)).toStdString(), lCase.Expected) << lCase.Text;
}

TEST_F(THtmlExport, TheExpandableReportFoldsTheLevelsBelowTheRootsChildren)
{
  const QString lText = Export(Make<TDynamicHTMLExport>(fTree.Report(QStringLiteral("r.html"))));
  EXPECT_TRUE(lText.startsWith(QStringLiteral("<!DOCTYPE HTML><HTML><HEAD><TITLE>Report title</TITLE>")));
  EXPECT_TRUE(lText.endsWith(QStringLiteral("</BODY></HTML>")));
  EXPECT_EQ(lText.count(QStringLiteral("<script>")), 1);
  // The quoted name is text, not the end of an attribute.
  EXPECT_TRUE(lText.contains(QStringLiteral(">q&quot;uote,x.txt</a>"))) << lText.toStdString();
  // The folders the walk writes below the top level with rows under them ("deeper") get
  // the "+" and their rows a folded block right after their own row; "sub" at the top
  // level gets neither.
  const QRegularExpression lToggled(QStringLiteral("toggleFolding\\(this\\)\">\\+</span>&nbsp;<a [^>]*>([^<]*)</a>"));
  QStringList lFolded;
  for (QRegularExpressionMatchIterator lMatches = lToggled.globalMatch(lText); lMatches.hasNext();)
    lFolded.append(lMatches.next().captured(1));
  EXPECT_EQ(lFolded, QStringList({QStringLiteral("deeper")})) << lText.toStdString();
  const qsizetype lLeaves = lText.count(QStringLiteral("<div class=\"leaf\">"));
  EXPECT_EQ(lLeaves, 1);
  EXPECT_EQ(lText.count(QStringLiteral("</div>")), lLeaves + 1); // and the container's
  EXPECT_EQ(lText.count(QRegularExpression(
                QStringLiteral(">\\+</span>[^\\n]*?</a></td>[^\\n]*?</tr></table><div class=\"leaf\">"))),
            lLeaves);
}

TEST_F(THtmlExport, TheStaticTableStripesEveryOtherRowAndHasNoScriptOrLevels)
{
  const QString lText = Export(Make<TStaticHTMLExport>(fTree.Report(QStringLiteral("s.html"))));
  EXPECT_EQ(lText.count(QStringLiteral("<script>")), 1); // the head of every report file has it
  EXPECT_FALSE(lText.contains(QStringLiteral("class=\"leaf\"")));
  EXPECT_FALSE(lText.contains(QStringLiteral("<span onclick")));
  const QStringList lRows = lText.split(QStringLiteral("<tr>")).mid(1);
  ASSERT_GE(lRows.size(), 6);
  const QString lStripe = QStringLiteral("style=\"background-color: #f2f2f2\"");
  for (qsizetype i = 1; i < lRows.size(); ++i)
    EXPECT_NE(lRows[i].contains(lStripe), lRows[i - 1].contains(lStripe)) << "row " << i;
}

// Appending to a report: the new part takes the place of the closing tags after a rule, so
// the file stays one document; a file that does not end so keeps every byte.
TEST_F(THtmlExport, AnAppendedReportContinuesTheDocumentInPlaceOfItsClosingTags)
{
  fSettings.Medium(cmHTML).SetAppendtoFiles(true);
  fSettings.Publish(HtmlColumns());
  const QString lReport = fTree.Report(QStringLiteral("twice.html"));
  Export(Make<TDynamicHTMLExport>(lReport));
  const QString lText = Export(Make<TDynamicHTMLExport>(lReport));
  EXPECT_EQ(lText.count(QStringLiteral("<!DOCTYPE HTML>")), 1);
  EXPECT_EQ(lText.count(QStringLiteral("</BODY></HTML>")), 1);
  EXPECT_TRUE(lText.endsWith(QStringLiteral("</BODY></HTML>")));
  EXPECT_EQ(lText.count(QStringLiteral("<HR>")), 1);
  EXPECT_FALSE(lText.contains(QStringLiteral("</HTML><HR>")));
  EXPECT_EQ(lText.count(QStringLiteral(">deeper</a>")), 2) << lText.toStdString();

  const QString lOther = fTree.Report(QStringLiteral("other.html"));
  ASSERT_TRUE(WriteBytes(lOther, "\xEF\xBB\xBF<p>kept</p></BODY>"));
  const QString lAppended = Export(Make<TDynamicHTMLExport>(lOther));
  EXPECT_TRUE(lAppended.startsWith(QStringLiteral("<p>kept</p></BODY><HR>"))) << lAppended.left(80).toStdString();
}

// An appended report taken back (a failed export) leaves the former file byte for byte,
// its closing tags too; kept, it stands in their place.
TEST_F(THtmlExport, TheClosingTagsOfAnAppendedReportComeBackWhenItIsTakenBack)
{
  const QByteArray lFormer("\xEF\xBB\xBF<p>one</p></BODY></HTML>");
  for (const bool lKeep : {false, true}) {
    SCOPED_TRACE(lKeep ? "kept" : "taken back");
    const QString lReport = fTree.Report(lKeep ? QStringLiteral("kept.html") : QStringLiteral("back.html"));
    ASSERT_TRUE(WriteBytes(lReport, lFormer));
    {
      TReportFile lFile(lReport, TReportFile::TKind::Append);
      EXPECT_FALSE(lFile.ReplaceTail("</HTML></BODY>"));
      ASSERT_TRUE(lFile.ReplaceTail("</BODY></HTML>"));
      lFile.Write("<HR>two", 7);
      if (lKeep)
        lFile.Commit();
      else
        lFile.Discard();
    }
    EXPECT_EQ(ReadBytes(lReport), lKeep ? QByteArray("\xEF\xBB\xBF<p>one</p><HR>two") : lFormer);
  }
}

TEST_F(THtmlExport, TheStyleSheetIsLinkedOrEmbeddedWithItsAddressEscaped)
{
  const QString lSheet = fTree.Report(QStringLiteral("own.css"));
  WriteBytes(lSheet, "td { color: red; }");
  const struct
  {
    const char* Name;
    QString StyleSheet;
    QString Expected;
  } cCases[] = {
      {"address", QStringLiteral("https://h/a.css?x=\"><script>"),
       QStringLiteral(
           "<link rel=\"stylesheet\" href=\"https://h/a.css?x=&quot;&gt;&lt;script&gt;\" type=\"text/css\">")},
      {"missing file", fTree.Report(QStringLiteral("no such #1?\".css")),
       QStringLiteral("<link rel=\"stylesheet\" href=\"") +
           THTMLUtils::FileUrl(fTree.Report(QStringLiteral("no such #1?\".css"))) +
           QStringLiteral("\" type=\"text/css\">")},
      {"readable file", lSheet, QStringLiteral("<style>\r\ntd { color: red; }\r\n</style>")},
  };
  int lNumber = 0;
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TDynamicHTMLExport> lExporter =
        Make<TDynamicHTMLExport>(fTree.Report(QStringLiteral("css%1.html").arg(++lNumber)));
    lExporter->SetStyleSheet(lCase.StyleSheet);
    const QString lText = Export(lExporter);
    EXPECT_TRUE(lText.contains(lCase.Expected)) << lText.left(400).toStdString();
    EXPECT_EQ(lText.count(QStringLiteral("<script>")), 1);
  }
  // Without a style sheet of its own the export takes the setting's, escaped the same way.
  fSettings.Publish(HtmlColumns(), [](TModelSettings& pSettings) {
    pSettings.HTMLStyleSheet = QStringLiteral("https://h/set.css?\"");
  });
  const QString lFromSetting = Export(Make<TDynamicHTMLExport>(fTree.Report(QStringLiteral("css-setting.html"))));
  EXPECT_TRUE(lFromSetting.contains(
      QStringLiteral("<link rel=\"stylesheet\" href=\"https://h/set.css?&quot;\" type=\"text/css\">")))
      << lFromSetting.left(400).toStdString();
  // The percent-encoded file link carries no character that ends the attribute or a URL part.
  const QString lUrl = THTMLUtils::FileUrl(QStringLiteral("/a #1?\"%.css"));
  EXPECT_EQ(lUrl, QStringLiteral("file:///a%20%231%3F%22%25.css"));
}

} // namespace

// A copy to the clipboard carries the reports a file export of each format would hold, in
// the order the clipboard takes them: the text as a Linux program pastes it (no
// left-to-right marks, LF line ends), the HTML as a document without a header before it.
TEST_F(THtmlExport, ACopyHoldsTheTextHtmlAndCsvReportsOfTheSameRows)
{
  const TExportSettings lSettings = TreeSettings(fTree.RootFolder());
  const QList<TClipboardTextExport::TClipboardFormat> lReports = TClipboardTextExport::GetReports(lSettings, {});
  ASSERT_EQ(lReports.size(), 3);
  EXPECT_EQ(lReports[0].Name, QStringLiteral("CF_Text"));
  EXPECT_EQ(lReports[1].Name, QStringLiteral("HTML Format"));
  EXPECT_EQ(lReports[2].Name, QStringLiteral("CSV"));

  const QString lText = FileText(Make<TFormattedTextExport>(fTree.Report(QStringLiteral("r.txt"))), lSettings);
  const QString lHtml = FileText(Make<TClipboardHTMLExport>(fTree.Report(QStringLiteral("r.html"))), lSettings);
  const QString lCsv = FileText(Make<TCSVExport>(fTree.Report(QStringLiteral("r.csv"))), lSettings);
  // The file report marks each cell; the sample's names hold no mark of their own.
  ASSERT_TRUE(lText.contains(QChar(0x200E)));
  EXPECT_FALSE(lReports[0].Text.contains(QChar(0x200E)));
  EXPECT_FALSE(lReports[0].Text.contains(QLatin1Char('\r')));
  EXPECT_EQ(lReports[0].Text,
            QString(lText).remove(QChar(0x200E)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                QLatin1Char('\n'));
  EXPECT_EQ(lReports[1].Text, lHtml);
  EXPECT_FALSE(lReports[1].Text.contains(QStringLiteral("StartHTML")));
  EXPECT_EQ(lReports[2].Text, lCsv + QStringLiteral("\r\n"));
  // Every format has the rows, with the name that needs quoting in CSV and escaping in HTML.
  EXPECT_TRUE(lText.contains(QStringLiteral("q\"uote,x.txt")));
  EXPECT_TRUE(lHtml.contains(QStringLiteral("q&quot;uote,x.txt")));
  EXPECT_TRUE(lCsv.contains(QStringLiteral("\"q\"\"uote,x.txt\"")));
}
