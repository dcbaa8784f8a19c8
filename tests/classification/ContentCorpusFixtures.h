// A corpus for the content search, made at test time in a temporary folder: the same short
// texts as UTF-8 (with and without a byte-order mark), Windows-1252 (converted with iconv),
// UTF-16LE and UTF-16BE (with and without a byte-order mark), and PDF (pango-view), DOCX
// and ODT (zip) documents, plus damaged documents and a FIFO. Beside each file the corpus
// names the reference file whose text decides what a search must find, so that grep,
// pcre2grep and pdftotext can answer for every file.
#pragma once

#include "tests/platform/TestTextExtractionFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <sys/stat.h>
#include <vector>

namespace ContentCorpus {

// The output of a tool run; Started is false when the tool could not be run at all.
struct TToolResult
{
  bool Started = false;
  int ExitCode = -1;
  QByteArray Output;
  QByteArray Errors;
};

// Runs pProgram with pArguments under the locale pLocale (LC_ALL), with pInput on its
// standard input; waits at most two minutes.
inline TToolResult RunTool(const QString& pProgram, const QStringList& pArguments,
                           const QString& pLocale = QStringLiteral("C.UTF-8"), const QByteArray& pInput = {})
{
  TToolResult lResult;
  TProgramOptions lOptions;
  lOptions.Environment = {{"LC_ALL", pLocale.toUtf8()}};
  lOptions.Input = pInput;
  lOptions.Timeout = std::chrono::seconds(120);
  const TProgramRun lRun = RunProgram(pProgram, pArguments, lOptions);
  lResult.Started = lRun.Started;
  if (!lRun.Started || lRun.TimedOut)
    return lResult;
  lResult.ExitCode = lRun.ExitCode;
  lResult.Output = lRun.Output;
  lResult.Errors = lRun.Errors;
  return lResult;
}

// The first of pTools that cannot be found on the path; empty when all are there.
inline QString MissingTool(const QStringList& pTools)
{
  for (const QString& lTool : pTools)
    if (QStandardPaths::findExecutable(lTool).isEmpty())
      return lTool;
  return {};
}

// One short text of the corpus. Searched words never start or end a text (documents do not
// count the text's edges as word boundaries), and no word touches "_", "+" or "=" (grep -w
// and the content search disagree on those).
struct TSample
{
  const char* Name;
  const char* Text;
};

inline const std::vector<TSample>& Samples()
{
  static const std::vector<TSample> sSamples = {
      {"mueller", "Dear reader,\nHerr M\u00fcller trinkt einen caf\u00e9 au lait.\nRegards\n"},
      {"capitals", "Dear reader,\nM\u00dcLLER and CAF\u00c9 in capitals.\nRegards\n"},
      {"concat", "Dear reader,\nconcatenate the strings, then the zebras graze.\nRegards\n"},
      {"cat", "Dear reader,\nthe cat sat on the mat. A zebra too.\nRegards\n"},
      {"mixed", "Dear reader,\nZebra crossing at Caf\u00e9 M\u00fcllerstra\u00dfe.\nRegards\n"},
      {"order", "Dear reader,\nLine one\nprice 42 EUR, order-7731 done\nRegards\n"},
      // Not representable in Windows-1252: no such file in that encoding.
      {"polish", "Dear reader,\n\u0141\u00f3d\u017a has a zebra.\nRegards\n"},
      {"plain", "Dear reader,\nnothing to see here.\nRegards\n"},
      {"long", "Dear reader,\nThis line is filler text that goes on for a while so that the whole text is "
               "much longer than a snippet may be, and then a zebra appears in the middle of it all, followed "
               "by more filler words that keep going until the snippet has to be cut off on both sides.\n"
               "Regards\n"},
  };
  return sSamples;
}

// The samples that also become documents.
inline QStringList DocumentSamples()
{
  return {QStringLiteral("mueller"), QStringLiteral("concat"), QStringLiteral("cat"), QStringLiteral("order")};
}

enum class TCorpusKind {
  Text,     // a text file; Reference holds the same text as UTF-8
  Unmarked, // UTF-16 without a byte-order mark: its own bytes are the reference
  Document, // PDF, DOCX or ODT; Reference holds its text as pdftotext or its XML give it
  Damaged,  // a truncated document: its search raises an error
  Special,  // not a regular file: never found, never an error
};

struct TCorpusFile
{
  QString Path;   // relative to the corpus root
  QString Sample; // the sample name (empty for special items)
  TCorpusKind Kind;
  QString Reference; // absolute path of the file the tools search instead
};

class TContentCorpus
{
public:
  // Builds the corpus under pRoot (corpus files) and pMirror (reference texts of the
  // documents). Empty on success, else what failed.
  QString Build(const QString& pRoot, const QString& pMirror)
  {
    fRoot = pRoot;
    fMirror = pMirror;
    if (const QString lMissing = MissingTool({QStringLiteral("iconv"), QStringLiteral("zip"), QStringLiteral("unzip"),
                                              QStringLiteral("pango-view"), QStringLiteral("pdftotext")});
        !lMissing.isEmpty())
      return QStringLiteral("tool missing: ") + lMissing;
    const QString lScratch = pMirror + QStringLiteral("/scratch");
    for (const TSample& lSample : Samples()) {
      const QString lName = QString::fromLatin1(lSample.Name);
      const QByteArray lUtf8 = QString::fromUtf8(lSample.Text).toUtf8();
      const QString lReference = File(QStringLiteral("utf8/%1.txt").arg(lName));
      if (!Write(QStringLiteral("utf8/%1.txt").arg(lName), lUtf8, lName, TCorpusKind::Text, lReference) ||
          !Write(QStringLiteral("utf8bom/%1.txt").arg(lName), "\xEF\xBB\xBF" + lUtf8, lName, TCorpusKind::Text,
                 lReference))
        return QStringLiteral("cannot write ") + lName;
      // Windows-1252 through iconv; a text it cannot convert has no such file.
      const TToolResult l1252 =
          RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                            QStringLiteral("WINDOWS-1252"), lReference});
      if (l1252.ExitCode == 0 &&
          !Write(QStringLiteral("cp1252/%1.txt").arg(lName), l1252.Output, lName, TCorpusKind::Text, lReference))
        return QStringLiteral("cannot write 1252 ") + lName;
      for (const char* lEncoding : {"UTF-16LE", "UTF-16BE"}) {
        const TToolResult lWide =
            RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                              QString::fromLatin1(lEncoding), lReference});
        if (lWide.ExitCode != 0)
          return QStringLiteral("iconv failed for ") + lName;
        const bool lLittle = QByteArray(lEncoding) == "UTF-16LE";
        const QString lFolder = lLittle ? QStringLiteral("utf16le") : QStringLiteral("utf16be");
        const QByteArray lBom = lLittle ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        const QString lUnmarked = QStringLiteral("%1/%2.txt").arg(lFolder, lName);
        if (!Write(lFolder + QStringLiteral("bom/%1.txt").arg(lName), lBom + lWide.Output, lName, TCorpusKind::Text,
                   lReference) ||
            !Write(lUnmarked, lWide.Output, lName, TCorpusKind::Unmarked, File(lUnmarked)))
          return QStringLiteral("cannot write UTF-16 ") + lName;
      }
    }
    for (const QString& lName : DocumentSamples()) {
      const QString lText = SampleText(lName);
      // PDF: rendered from the UTF-8 text; its reference is what pdftotext reads back.
      const QString lPdf = QStringLiteral("docs/%1.pdf").arg(lName);
      QDir().mkpath(File(QStringLiteral("docs")));
      const TToolResult lPango = RunTool(QStringLiteral("pango-view"),
                                         {QStringLiteral("--no-display"), QStringLiteral("--output=") + File(lPdf),
                                          File(QStringLiteral("utf8/%1.txt").arg(lName))});
      if (lPango.ExitCode != 0 || !QFile::exists(File(lPdf)))
        return QStringLiteral("pango-view failed: ") + QString::fromUtf8(lPango.Errors);
      const TToolResult lPdfText = RunTool(QStringLiteral("pdftotext"), {File(lPdf), QStringLiteral("-")});
      if (lPdfText.ExitCode != 0)
        return QStringLiteral("pdftotext failed");
      if (!AddDocument(lPdf, lName, lPdfText.Output))
        return QStringLiteral("cannot write mirror of ") + lPdf;

      const QStringList lParagraphs = lText.split(u'\n', Qt::SkipEmptyParts);
      const QString lDocx = QStringLiteral("docs/%1.docx").arg(lName);
      if (!TextExtractionFixtures::MakeDocx(File(lDocx), lParagraphs, lScratch + QStringLiteral("/docx-") + lName))
        return QStringLiteral("zip failed for ") + lDocx;
      const QString lOdt = QStringLiteral("docs/%1.odt").arg(lName);
      if (!MakeOdt(File(lOdt), lParagraphs, lScratch + QStringLiteral("/odt-") + lName))
        return QStringLiteral("zip failed for ") + lOdt;
      for (const auto& [lDocument, lPart] :
           {std::pair{lDocx, QStringLiteral("word/document.xml")}, std::pair{lOdt, QStringLiteral("content.xml")}}) {
        const TToolResult lXml = RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), File(lDocument), lPart});
        if (lXml.ExitCode != 0)
          return QStringLiteral("unzip failed for ") + lDocument;
        if (!AddDocument(lDocument, lName, XmlText(lXml.Output)))
          return QStringLiteral("cannot write mirror of ") + lDocument;
      }
    }
    // Damaged documents: the first half of a real one.
    for (const QString& lSource : {QStringLiteral("docs/mueller.pdf"), QStringLiteral("docs/mueller.docx")}) {
      QFile lFile(File(lSource));
      if (!lFile.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + lSource;
      const QByteArray lBytes = lFile.readAll();
      const QString lDamaged = QStringLiteral("damaged/half-") + lSource.mid(5);
      if (!Write(lDamaged, lBytes.left(lBytes.size() / 2), {}, TCorpusKind::Damaged, {}))
        return QStringLiteral("cannot write ") + lDamaged;
    }
    // A FIFO nobody writes to.
    QDir().mkpath(File(QStringLiteral("special")));
    if (::mkfifo(QFile::encodeName(File(QStringLiteral("special/pipe.txt"))).constData(), 0600) != 0)
      return QStringLiteral("mkfifo failed");
    fFiles.push_back({QStringLiteral("special/pipe.txt"), {}, TCorpusKind::Special, {}});
    QDir(lScratch).removeRecursively();
    return {};
  }

  const std::vector<TCorpusFile>& Files() const { return fFiles; }
  QString File(const QString& pRelative) const { return fRoot + u'/' + pRelative; }
  QString Root() const { return fRoot; }
  QString Mirror() const { return fMirror; }

  static QString SampleText(const QString& pName)
  {
    for (const TSample& lSample : Samples())
      if (QLatin1String(lSample.Name) == pName)
        return QString::fromUtf8(lSample.Text);
    return {};
  }

  // The text of a document's XML part as its extractor gives it: the paragraphs, each without
  // its markup, joined by one blank.
  static QByteArray XmlText(const QByteArray& pXml)
  {
    static const QRegularExpression sParagraphEnd(QStringLiteral("</(w:p|text:p|text:h)>"));
    static const QRegularExpression sTag(QStringLiteral("<[^>]*>"));
    QStringList lParagraphs;
    for (QString lPiece : QString::fromUtf8(pXml).split(sParagraphEnd)) {
      lPiece.remove(sTag);
      lPiece.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
          .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
          .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
      if (!lPiece.isEmpty())
        lParagraphs << lPiece;
    }
    return lParagraphs.join(u' ').toUtf8() + '\n';
  }

  // An OpenDocument text with one paragraph per entry.
  static bool MakeOdt(const QString& pArchive, const QStringList& pParagraphs, const QString& pScratch)
  {
    QByteArray lBody;
    for (const QString& lParagraph : pParagraphs)
      lBody += "<text:p>" + lParagraph.toHtmlEscaped().toUtf8() + "</text:p>";
    const QByteArray lContent = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
                                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                                "<office:text>" +
                                lBody + "</office:text></office:body></office:document-content>";
    return TextExtractionFixtures::Zip(pArchive,
                                       {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                                        {QStringLiteral("content.xml"), lContent}},
                                       pScratch);
  }

private:
  bool Write(const QString& pRelative, const QByteArray& pContent, const QString& pSample, TCorpusKind pKind,
             const QString& pReference)
  {
    if (!TextExtractionFixtures::WriteFile(File(pRelative), pContent))
      return false;
    fFiles.push_back({pRelative, pSample, pKind, pReference});
    return true;
  }

  bool AddDocument(const QString& pRelative, const QString& pSample, const QByteArray& pText)
  {
    const QString lMirror = fMirror + u'/' + pRelative + QStringLiteral(".txt");
    if (!TextExtractionFixtures::WriteFile(lMirror, pText))
      return false;
    fFiles.push_back({pRelative, pSample, TCorpusKind::Document, lMirror});
    return true;
  }

  QString fRoot;
  QString fMirror;
  std::vector<TCorpusFile> fFiles;
};

} // namespace ContentCorpus
