// Documents for the text-extraction tests, made in a temporary folder at test time: a PDF
// written by hand (objects, cross-reference table with real offsets), and Office Open XML
// and OpenDocument files zipped with the zip tool from XML parts written here.
#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace TextExtractionFixtures {

// Missing parent folders are made first; if that fails, the open below fails and the result is
// false. An existing file is truncated, and a short write counts as a failure.
inline bool WriteFile(const QString& pPath, const QByteArray& pContent)
{
  QDir().mkpath(QFileInfo(pPath).absolutePath());
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly) && lFile.write(pContent) == pContent.size();
}

// A PDF with one page per text (Helvetica, one line each) and an Info dictionary.
inline QByteArray MakePdf(const QStringList& pPages, const QString& pTitle, const QString& pAuthor)
{
  // An object's number is its index in this list plus one, so the order of the push_back calls is
  // fixed by the references in the text: 2 0 R must be the page tree, 3 0 R the font and 4 0 R the
  // info.
  std::vector<QByteArray> lObjects;
  const int lPageCount = int(pPages.size());
  // 1 catalog, 2 pages, 3 font, 4 info, then page and content objects in pairs.
  QByteArray lKids;
  // Page i is object 5 + 2 * i and its content object 6 + 2 * i, so two pages give the kids "5 0 R
  // 7 0 R ".
  for (int i = 0; i < lPageCount; ++i)
    lKids += QByteArray::number(5 + 2 * i) + " 0 R ";
  lObjects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  lObjects.push_back("<< /Type /Pages /Kids [" + lKids + "] /Count " + QByteArray::number(lPageCount) + " >>");
  lObjects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  lObjects.push_back("<< /Title (" + pTitle.toLatin1() + ") /Author (" + pAuthor.toLatin1() + ") >>");
  for (int i = 0; i < lPageCount; ++i) {
    // The text goes into a PDF literal string unescaped, so callers keep to Latin-1 without
    // backslashes or unbalanced parentheses. The same holds for title and author.
    const QByteArray lStream = "BT /F1 12 Tf 72 720 Td (" + pPages[i].toLatin1() + ") Tj ET";
    lObjects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                       QByteArray::number(6 + 2 * i) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    // Length counts the stream's bytes alone, not the line break before endstream.
    lObjects.push_back("<< /Length " + QByteArray::number(lStream.size()) + " >>\nstream\n" + lStream + "\nendstream");
  }
  QByteArray lPdf = "%PDF-1.4\n";
  std::vector<qsizetype> lOffsets;
  for (size_t i = 0; i < lObjects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number; the first is 9,
    // the length of the header line.
    lOffsets.push_back(lPdf.size());
    lPdf += QByteArray::number(qsizetype(i + 1)) + " 0 obj\n" + lObjects[i] + "\nendobj\n";
  }
  const qsizetype lXref = lPdf.size();
  // Entry 0 heads the list of free objects, which is why the table has one entry more than there
  // are objects.
  lPdf += "xref\n0 " + QByteArray::number(qsizetype(lObjects.size() + 1)) + "\n0000000000 65535 f \n";
  // Readers find entries by multiplication, so each must be exactly 20 bytes: ten digits, a space,
  // five digits, a space, n, a space and the line break.
  for (qsizetype lOffset : lOffsets)
    lPdf += QByteArray::number(lOffset).rightJustified(10, '0') + " 00000 n \n";
  lPdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(lObjects.size() + 1)) +
          " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(lXref) + "\n%%EOF\n";
  return lPdf;
}

// Zips the parts (name, content) into pArchive with the zip tool; false when it fails.
inline bool Zip(const QString& pArchive, const std::vector<std::pair<QString, QByteArray>>& pParts,
                const QString& pScratch)
{
  // Names stay relative to pScratch, the tool's working folder, so the archive holds
  // "word/document.xml" and not the scratch path. A relative pArchive would be resolved there too.
  QStringList lNames;
  for (const auto& [lName, lContent] : pParts) {
    if (!WriteFile(pScratch + u'/' + lName, lContent))
      return false;
    lNames << lName;
  }
  TProgramOptions lOptions;
  lOptions.WorkingDirectory = pScratch;
  lOptions.Timeout = std::chrono::seconds(60);
  return RunProgram(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), pArchive} + lNames,
                    lOptions)
      .Succeeded();
}

// Each text becomes a paragraph with a single run. Escaping keeps "<" and "&" from breaking the
// XML, and xml:space keeps spaces at the ends of a text.
inline QByteArray DocxDocument(const QStringList& pParagraphs)
{
  QByteArray lBody;
  for (const QString& lParagraph : pParagraphs)
    lBody += "<w:p><w:r><w:t xml:space=\"preserve\">" + lParagraph.toHtmlEscaped().toUtf8() + "</w:t></w:r></w:p>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         lBody + "</w:body></w:document>";
}

// Unlike the paragraphs, these values are inserted unescaped, so they must already be valid XML
// text.
inline QByteArray DocxCore(const QString& pTitle, const QString& pAuthor, const QString& pKeywords)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
         pTitle.toUtf8() + "</dc:title><dc:creator>" + pAuthor.toUtf8() + "</dc:creator><cp:keywords>" +
         pKeywords.toUtf8() + "</cp:keywords></cp:coreProperties>";
}

// Author and keywords are fixed, so tests can expect "Ann Author" and "k1, k2". There are no
// relationship parts; a reader has to find the text by its part name.
inline bool MakeDocx(const QString& pArchive, const QStringList& pParagraphs, const QString& pScratch,
                     const QString& pTitle = QStringLiteral("Docx title"))
{
  return Zip(
      pArchive,
      {{QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"},
       {QStringLiteral("word/document.xml"), DocxDocument(pParagraphs)},
       {QStringLiteral("docProps/core.xml"), DocxCore(pTitle, QStringLiteral("Ann Author"), QStringLiteral("k1, k2"))}},
      pScratch);
}

} // namespace TextExtractionFixtures
