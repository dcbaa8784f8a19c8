/*
 * Feeds small documents, built on the spot by the fixtures, to the text extractors and compares
 * the chunks they give with the words put in. Most tests write a file into their own temporary
 * directory, read it back as bytes and pass these with an extension to Extract, which gathers the
 * whole chunk stream into one TExtracted to check. PDF text is also held against the output of the
 * pdftotext program. The remaining tests cover the lookup by extension, damaged input and the
 * refusal to read what is not a regular file.
 */
#include "platform/Platform.TextExtraction.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace TextExtractionFixtures;

namespace {

// The outcome of one extraction. Load and NextChunk have an error text each, so a test can tell at
// which stage a document failed.
struct TExtracted
{
  bool Loaded = false;
  QString LoadError;
  QString NextError;
  QStringList Texts;
  QStringList BreakTexts; // texts with a blank before paragraph and chapter starts, joined
  // Property name to text. A second value for the same name replaces the first, so the map can't
  // show that a property was given twice.
  QMap<QString, QString> Values;
  // Ids of text and value chunks alike, in the order they came, so a check of their order spans
  // both kinds.
  QList<uint32_t> Ids;
};

// Picks the extractor by extension, loads the document and drains its chunks. It asserts nothing
// itself, so damaged input can go through it as well as good input.
TExtracted Extract(const QString& pExtension, const QByteArray& pDocument)
{
  TExtracted lResult;
  std::unique_ptr<ITextExtractor> lExtractor = CreateTextExtractor(pExtension);
  // An extension without an extractor leaves Loaded false and both error texts empty, unlike a
  // failed load, which the damaged-document test expects to give a message.
  if (!lExtractor)
    return lResult;
  // A failed load does not end the function. The loop below still asks for chunks, so the tests
  // also notice an extractor that gives text after refusing a document.
  lResult.Loaded = lExtractor->Load(pDocument, lResult.LoadError);
  TExtractedChunk lChunk;
  // NextChunk returns false both at the end and on an error; only NextError tells the two apart.
  // The bound keeps an extractor that never finishes from hanging the test.
  for (int i = 0; i < 100000 && lExtractor->NextChunk(lChunk, lResult.NextError); ++i) {
    lResult.Ids << lChunk.Id;
    if (lChunk.Kind == TExtractedChunk::TKind::Value)
      lResult.Values.insert(lChunk.PropertyName, lChunk.Text);
    else
      lResult.Texts << lChunk.Text;
  }
  return lResult;
}

// Gives an empty array when the file can't be opened, so a missing file shows up later as a failed
// extraction rather than here.
QByteArray ReadAll(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// Trims the text and turns each run of whitespace into one blank, so that line ends and page
// breaks don't count in a comparison: "a\n\n b " becomes "a b".
QString Words(const QString& pText)
{
  return pText.simplified();
}

// Asks both the query and the factory for each extension, so the two can't disagree unnoticed. An
// empty extension and a lone dot must find nothing.
TEST(TextExtraction, RegistryAnswersByExtensionWithOrWithoutDotIgnoringCase)
{
  const struct
  {
    const char* Ext;
    bool Registered;
  } cCases[] = {{".pdf", true},  {"pdf", true},  {".DOCX", true}, {"docx", true}, {".xlsx", true},
                {".pptx", true}, {".odt", true}, {".ods", true},  {"odp", true},  {".txt", false},
                {".doc", false}, {"", false},    {".", false}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Ext);
    EXPECT_EQ(IsTextExtractorRegistered(QString::fromLatin1(lCase.Ext)), lCase.Registered);
    EXPECT_EQ(CreateTextExtractor(QString::fromLatin1(lCase.Ext)) != nullptr, lCase.Registered);
  }
}

TEST(TextExtraction, PdfTextAgreesWithPdftotextAndGivesItsProperties)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPath = lDir.filePath(QStringLiteral("doc.pdf"));
  ASSERT_TRUE(WriteFile(lPath, MakePdf({QStringLiteral("Hello first page"), QStringLiteral("Second page words")},
                                       QStringLiteral("Pdf Title"), QStringLiteral("Pdf Author"))));
  // The dash makes pdftotext write to its standard output, which is captured here. The program
  // must be installed: the test fails without it and does not skip.
  const TProgramRun lTool = RunProgram(QStringLiteral("pdftotext"), {lPath, QStringLiteral("-")});
  ASSERT_TRUE(lTool.Started);
  ASSERT_EQ(lTool.ExitCode, 0);
  const QString lExpected = Words(QString::fromUtf8(lTool.Output));
  // Without this, two empty texts would compare equal and the test would pass without showing
  // anything.
  ASSERT_FALSE(lExpected.isEmpty());

  QByteArray lDocument;
  QString lError;
  ASSERT_TRUE(ReadDocumentFile(lPath, lDocument, lError)) << lError.toStdString();
  const TExtracted lResult = Extract(QStringLiteral(".pdf"), lDocument);
  ASSERT_TRUE(lResult.Loaded) << lResult.LoadError.toStdString();
  EXPECT_TRUE(lResult.NextError.isEmpty());
  EXPECT_EQ(Words(lResult.Texts.join(u' ')), lExpected);
  // One text for each of the two pages. The comparison of the joined words would not notice pages
  // merged into one chunk or split at a blank.
  EXPECT_EQ(lResult.Texts.size(), 2);
  EXPECT_EQ(lResult.Values.value(QStringLiteral("System.Title")), QStringLiteral("Pdf Title"));
  EXPECT_EQ(lResult.Values.value(QStringLiteral("System.Author")), QStringLiteral("Pdf Author"));
  // Chunk ids never repeat.
  for (qsizetype i = 1; i < lResult.Ids.size(); ++i)
    EXPECT_GT(lResult.Ids[i], lResult.Ids[i - 1]);
}

// The same list is written and expected. The ampersand has to survive XML escaping and the umlauts
// the encoding, and each paragraph must come back as a text of its own.
TEST(TextExtraction, DocxParagraphsAndCoreProperties)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPath = lDir.filePath(QStringLiteral("doc.docx"));
  const QStringList lParagraphs{QStringLiteral("First paragraph & more"), QStringLiteral("Zweiter Absatz äöü")};
  ASSERT_TRUE(MakeDocx(lPath, lParagraphs, lDir.filePath(QStringLiteral("parts"))));
  const TExtracted lResult = Extract(QStringLiteral("docx"), ReadAll(lPath));
  ASSERT_TRUE(lResult.Loaded) << lResult.LoadError.toStdString();
  EXPECT_TRUE(lResult.NextError.isEmpty()) << lResult.NextError.toStdString();
  EXPECT_EQ(lResult.Texts, lParagraphs);
  EXPECT_EQ(lResult.Values.value(QStringLiteral("System.Title")), QStringLiteral("Docx title"));
  EXPECT_EQ(lResult.Values.value(QStringLiteral("System.Author")), QStringLiteral("Ann Author"));
  EXPECT_EQ(lResult.Values.value(QStringLiteral("System.Keywords")), QStringLiteral("k1, k2"));
}

// Inline markup must not split a paragraph: the span joins its surroundings, and the text:s
// element with a count of 3 becomes three blanks between "text" and "end". The two keyword
// elements end up in one value, "alpha; beta".
TEST(TextExtraction, OdtParagraphsHeadingsSpacesAndMeta)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lContent =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
      "<text:h>Heading one</text:h><text:p>Plain <text:span>spanned</text:span> text<text:s text:c=\"3\"/>end</text:p>"
      "</office:text></office:body></office:document-content>";
  const QByteArray lMeta = "<?xml version=\"1.0\"?><office:document-meta "
                           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta><dc:title>Odt title</dc:title>"
                           "<meta:keyword>alpha</meta:keyword><meta:keyword>beta</meta:keyword>"
                           "</office:meta></office:document-meta>";
  const QString lPath = lDir.filePath(QStringLiteral("doc.odt"));
  ASSERT_TRUE(Zip(lPath,
                  {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                   {QStringLiteral("content.xml"), lContent},
                   {QStringLiteral("meta.xml"), lMeta}},
                  lDir.filePath(QStringLiteral("parts"))));
  const TExtracted lResult = Extract(QStringLiteral(".odt"), ReadAll(lPath));
  ASSERT_TRUE(lResult.Loaded) << lResult.LoadError.toStdString();
  EXPECT_TRUE(lResult.NextError.isEmpty()) << lResult.NextError.toStdString();
  EXPECT_EQ(lResult.Texts, (QStringList{QStringLiteral("Heading one"), QStringLiteral("Plain spanned text   end")}));
  EXPECT_EQ(lResult.Values.value(QStringLiteral("System.Title")), QStringLiteral("Odt title"));
  EXPECT_EQ(lResult.Values.value(QStringLiteral("System.Keywords")), QStringLiteral("alpha; beta"));
}

// The slides are listed as 10, 2, 1, and sorting by name would give 1, 10, 2. Only an order by
// number yields one, two, ten. The rels part beside them must add no text.
TEST(TextExtraction, PptxSlidesInNumberOrderAndXlsxSharedStrings)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // The first literal is wrapped in a QByteArray because two plain character pointers can't be
  // added with +.
  auto lSlide = [](const char* pText) {
    return QByteArray(
               "<?xml version=\"1.0\"?><p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld><p:spTree><p:sp><p:txBody>"
               "<a:p><a:r><a:t>") +
           pText + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
  };
  const QString lPptx = lDir.filePath(QStringLiteral("s.pptx"));
  ASSERT_TRUE(Zip(lPptx,
                  {{QStringLiteral("ppt/slides/slide10.xml"), lSlide("ten")},
                   {QStringLiteral("ppt/slides/slide2.xml"), lSlide("two")},
                   {QStringLiteral("ppt/slides/slide1.xml"), lSlide("one")},
                   {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), "<Relationships/>"}},
                  lDir.filePath(QStringLiteral("p1"))));
  TExtracted lResult = Extract(QStringLiteral(".pptx"), ReadAll(lPptx));
  ASSERT_TRUE(lResult.Loaded) << lResult.LoadError.toStdString();
  EXPECT_EQ(lResult.Texts, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("ten")}));

  const QString lXlsx = lDir.filePath(QStringLiteral("s.xlsx"));
  // The second item consists of two runs, "rich " and "cell", which must become one text with the
  // blank at the end of the first run kept.
  ASSERT_TRUE(Zip(lXlsx,
                  {{QStringLiteral("xl/sharedStrings.xml"),
                    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<si><t>cell one</t></si><si><r><t>rich </t></r><r><t>cell</t></r></si></sst>"}},
                  lDir.filePath(QStringLiteral("p2"))));
  lResult = Extract(QStringLiteral(".xlsx"), ReadAll(lXlsx));
  ASSERT_TRUE(lResult.Loaded) << lResult.LoadError.toStdString();
  EXPECT_EQ(lResult.Texts, (QStringList{QStringLiteral("cell one"), QStringLiteral("rich cell")}));
}

// Each damaged document must end in an error, at loading or while reading chunks, and give no text
// on the way.
TEST(TextExtraction, DamagedDocumentsGiveAnErrorNotAChunk)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lPdf = MakePdf({QStringLiteral("Some text")}, QStringLiteral("T"), QStringLiteral("A"));
  // An archive whose text part is not well-formed XML.
  const QString lBadXml = lDir.filePath(QStringLiteral("badxml.docx"));
  ASSERT_TRUE(Zip(lBadXml, {{QStringLiteral("word/document.xml"), "<w:document><w:body><w:p>"}},
                  lDir.filePath(QStringLiteral("p1"))));
  // A well-formed part of 10 MiB, nearly all one letter: far beyond the allowed expansion,
  // and readable text were the expansion not checked.
  const QString lBomb = lDir.filePath(QStringLiteral("bomb.docx"));
  // 10 << 20 is 10,485,760 letters, which deflate to a tiny fraction of that.
  ASSERT_TRUE(Zip(lBomb, {{QStringLiteral("word/document.xml"), DocxDocument({QString(10 << 20, u'a')})}},
                  lDir.filePath(QStringLiteral("p2"))));
  // The same text in a part within the allowed expansion is read.
  const QString lFine = lDir.filePath(QStringLiteral("fine.docx"));
  ASSERT_TRUE(Zip(lFine, {{QStringLiteral("word/document.xml"), DocxDocument({QString(1 << 20, u'a')})}},
                  lDir.filePath(QStringLiteral("p3"))));
  const TExtracted lFineResult = Extract(QStringLiteral(".docx"), ReadAll(lFine));
  EXPECT_TRUE(lFineResult.NextError.isEmpty()) << lFineResult.NextError.toStdString();
  // Joined before counting, so the check holds whether the 1,048,576 letters come as one chunk or
  // as several.
  EXPECT_EQ(lFineResult.Texts.join(QString()).size(), 1 << 20);
  // Used twice below: whole for the XML error, and cut in half as an archive that lacks its end.
  QByteArray lDocx = ReadAll(lBadXml);

  const struct
  {
    const char* Name;
    const char* Ext;
    QByteArray Document;
  } cCases[] = {
      {"garbage pdf", ".pdf", "not a pdf at all"},
      {"empty pdf", ".pdf", QByteArray()},
      {"truncated pdf", ".pdf", lPdf.left(lPdf.size() / 3)},
      {"garbage zip", ".docx", "PK\x03\x04 broken"},
      {"truncated zip", ".odt", lDocx.left(lDocx.size() / 2)},
      {"bad xml", ".docx", lDocx},
      {"zip bomb", ".docx", ReadAll(lBomb)},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const TExtracted lResult = Extract(QString::fromLatin1(lCase.Ext), lCase.Document);
    // Loaded decides which message counts: after a successful load the error must come from
    // NextChunk, otherwise from Load.
    EXPECT_TRUE(lResult.Loaded ? !lResult.NextError.isEmpty() : !lResult.LoadError.isEmpty());
    EXPECT_TRUE(lResult.Texts.isEmpty());
  }
}

// A pipe, a directory and a missing path must each be refused with a message.
TEST(TextExtraction, ReadsRegularFilesOnly)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFifo = lDir.filePath(QStringLiteral("fifo.pdf"));
  // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever and
  // hang the test instead of failing it.
  ASSERT_EQ(mkfifo(QFile::encodeName(lFifo).constData(), 0600), 0);
  QByteArray lDocument;
  QString lError;
  EXPECT_FALSE(ReadDocumentFile(lFifo, lDocument, lError));
  EXPECT_FALSE(lError.isEmpty());
  // Emptied before each further call, so that a message left from the previous one can't satisfy
  // the next check.
  lError.clear();
  EXPECT_FALSE(ReadDocumentFile(lDir.path(), lDocument, lError));
  EXPECT_FALSE(lError.isEmpty());
  lError.clear();
  EXPECT_FALSE(ReadDocumentFile(lDir.filePath(QStringLiteral("missing.pdf")), lDocument, lError));
  EXPECT_FALSE(lError.isEmpty());
}

} // namespace
