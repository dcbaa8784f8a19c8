/*
 * Turns PDF, Office Open XML and OpenDocument files into chunks of properties and text.
 * ReadDocumentFile fetches the bytes, CreateTextExtractor picks an extractor by extension, Load
 * takes the bytes and NextChunk then hands out chunks until it answers false: with an empty error
 * at the end, with a text after a failure. PDF goes to a module loaded on demand. The ZIP formats
 * go to TPackageExtractor, which queues the properties in Load and the text part by part in
 * Refill, with TZipPackage holding each part to size limits before it is unpacked.
 */
#include "platform/Platform.TextExtraction.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Libraries.h"
#include "platform/Platform.TextExtraction.Queue.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <zip.h>

namespace {

// --- PDF: the module is loaded on first use -------------------------------------------------

using TCreatePdfExtractor = ITextExtractor* (*)();

// The module's entry point, loaded once per process from the program's own library folder
// (beside the folder of the executable; never a path from outside); nil with pError set
// when it cannot be loaded.
TCreatePdfExtractor PdfExtractorFactory(QString& pError)
{
  // These are written inside call_once and only read afterwards, so several threads may ask at
  // once without a further lock.
  static std::once_flag sOnce;
  static TCreatePdfExtractor sCreate = nullptr;
  static QString sError;
  // A failure is final too: returning normally counts as done, so later calls get the same sError
  // and nullptr without another attempt to load.
  std::call_once(sOnce, [] {
    const QString lModule = ProgramModulePath("libkorvalin_pdf_text.so");
    if (lModule.isEmpty()) {
      sError = QStringLiteral("The PDF reader cannot be found: the program's folder is unknown.");
      return;
    }
    // RTLD_NOW resolves the module's functions here, so a missing one fails the load with a
    // message instead of ending the process in the middle of a document. RTLD_LOCAL keeps its
    // symbols out of the lookups of libraries loaded later.
    void* lHandle = ::dlopen(EncodeFileName(lModule).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lHandle) {
      // dlerror clears its message when it is asked and may answer nullptr, so it is called once
      // and the result kept.
      const char* lWhy = ::dlerror();
      sError = QStringLiteral("The PDF reader cannot be loaded: %1").arg(QString::fromLocal8Bit(lWhy ? lWhy : "?"));
      return;
    }
    // The module stays loaded until the process ends: extractors made by it may live anywhere.
    sCreate = reinterpret_cast<TCreatePdfExtractor>(::dlsym(lHandle, "KorvalinCreatePdfTextExtractor"));
    if (!sCreate)
      sError = QStringLiteral("The PDF reader module %1 is not valid.").arg(lModule);
  });
  pError = sError;
  return sCreate;
}

// Stands for an extractor whose module could not be loaded: every document is an error.
class TUnavailableExtractor final : public ITextExtractor
{
public:
  explicit TUnavailableExtractor(QString pError)
      : fError(std::move(pError))
  {
  }
  bool Load(const QByteArray&, QString& pError) override
  {
    pError = fError;
    return false;
  }
  bool NextChunk(TExtractedChunk&, QString& pError) override
  {
    // An empty pError reads as a plain end of the document; the reason is told by Load alone.
    pError.clear();
    return false;
  }

private:
  const QString fError;
};

// --- ZIP packages of XML parts ----------------------------------------------------------------

class TZipPackage
{
public:
  // zip_discard closes the archive without writing and also frees the source it took over.
  ~TZipPackage()
  {
    if (fArchive)
      zip_discard(fArchive);
  }

  bool Open(const QByteArray& pData, QString& pError)
  {
    zip_error_t lError;
    zip_error_init(&lError);
    // The 0 leaves the bytes with the caller: libzip neither copies nor frees them, so they must
    // stay in place and unchanged as long as the package lives.
    zip_source_t* lSource = zip_source_buffer_create(pData.constData(), zip_uint64_t(pData.size()), 0, &lError);
    if (lSource) {
      // A successful open hands lSource to the archive, a failed one leaves it here. It is
      // therefore freed on failure only; freeing it after success would free it twice.
      fArchive = zip_open_from_source(lSource, ZIP_RDONLY | ZIP_CHECKCONS, &lError);
      if (!fArchive)
        zip_source_free(lSource);
    }
    if (!fArchive) {
      // The text of zip_error_strerror belongs to lError, so it is copied into pError before
      // zip_error_fini releases it.
      pError = QStringLiteral("The document is not a readable ZIP archive: %1")
                   .arg(QString::fromLocal8Bit(zip_error_strerror(&lError)));
      zip_error_fini(&lError);
      return false;
    }
    zip_error_fini(&lError);
    const zip_int64_t lCount = zip_get_num_entries(fArchive, 0);
    // fArchive stays open on this refusal; the destructor closes it.
    if (lCount < 0 || lCount > cTextExtractionMaxEntries) {
      pError = QStringLiteral("The archive holds too many entries.");
      return false;
    }
    return true;
  }

  QStringList Names() const
  {
    QStringList lNames;
    const zip_int64_t lCount = zip_get_num_entries(fArchive, 0);
    // An entry whose name libzip cannot give is left out, so the list may be shorter than the
    // entry count.
    for (zip_int64_t i = 0; i < lCount; ++i)
      if (const char* lName = zip_get_name(fArchive, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
        lNames << QString::fromUtf8(lName);
    return lNames;
  }

  // The part's bytes; false with pError empty when there is no such part, with pError set
  // when it breaks a limit or cannot be read.
  bool Read(const QString& pName, QByteArray& pContent, QString& pError) const
  {
    // Cleared first because false with an empty pError is the signal for an absent part, on which
    // Load and Refill carry on instead of failing.
    pError.clear();
    pContent.clear();
    const zip_int64_t lIndex = zip_name_locate(fArchive, pName.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (lIndex < 0)
      return false;
    zip_stat_t lStat;
    zip_stat_init(&lStat);
    // Both sizes must be known, as the limits below are computed from them.
    if (zip_stat_index(fArchive, zip_uint64_t(lIndex), 0, &lStat) != 0 || !(lStat.valid & ZIP_STAT_SIZE) ||
        !(lStat.valid & ZIP_STAT_COMP_SIZE)) {
      pError = QStringLiteral("The part \"%1\" cannot be read.").arg(pName);
      return false;
    }
    // The size comes from the archive and may be any 64-bit value. Capping it before the cast
    // keeps it from turning negative and slipping under the limit.
    const int64_t lSize = int64_t(std::min<zip_uint64_t>(lStat.size, zip_uint64_t(INT64_MAX)));
    // The ratio limit applies only above the floor, so small parts that compress very well still
    // pass. Were the ratio 100, a part of 1000000 bytes packed into 5000 would be refused, since
    // 10000 > 5000. Dividing the size, not multiplying comp_size, rules out an overflow.
    if (lSize > cTextExtractionMaxPartBytes ||
        (lSize > cTextExtractionRatioFloorBytes && lSize / cTextExtractionMaxRatio > int64_t(lStat.comp_size))) {
      pError = QStringLiteral("The part \"%1\" is too large.").arg(pName);
      return false;
    }
    zip_file_t* lFile = zip_fopen_index(fArchive, zip_uint64_t(lIndex), 0);
    if (!lFile) {
      pError = QStringLiteral("The part \"%1\" cannot be read: %2")
                   .arg(pName, QString::fromLocal8Bit(zip_strerror(fArchive)));
      return false;
    }
    // One byte more than declared shows data that grows past its declared size.
    pContent.resize(qsizetype(lSize) + 1);
    // Reads until the buffer is full or the data ends. With a declared size of 10 the buffer has
    // 11 bytes: 9 bytes read mean a part cut short, 11 one that outgrew its declaration, and only
    // exactly 10 pass the check after the loop.
    int64_t lDone = 0;
    bool lOk = true;
    while (lDone < int64_t(pContent.size())) {
      const zip_int64_t lRead = zip_fread(lFile, pContent.data() + lDone, zip_uint64_t(pContent.size() - lDone));
      if (lRead < 0) {
        lOk = false;
        break;
      }
      if (lRead == 0)
        break;
      lDone += lRead;
    }
    zip_fclose(lFile);
    if (!lOk || lDone != lSize) {
      pContent.clear();
      pError = QStringLiteral("The part \"%1\" is damaged.").arg(pName);
      return false;
    }
    pContent.resize(qsizetype(lSize));
    return true;
  }

private:
  zip_t* fArchive = nullptr;
};

// Elements are recognised by these namespace URIs, not by prefixes, because each document may bind
// prefixes of its own.
const QString cNsDc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString cNsCoreProperties =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
const QString cNsOdfMeta = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QString cNsOdfText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString cNsOdfOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

// The canonical property of a metadata element, or the empty text.
QString PropertyOf(QStringView pNamespace, QStringView pName)
{
  if (pNamespace == cNsDc) {
    if (pName == u"title")
      return QStringLiteral("System.Title");
    if (pName == u"creator")
      return QStringLiteral("System.Author");
    if (pName == u"subject")
      return QStringLiteral("System.Subject");
    if (pName == u"description")
      return QStringLiteral("System.Comment");
  }
  if ((pNamespace == cNsCoreProperties || pNamespace == cNsOdfMeta) && pName == u"keywords")
    return QStringLiteral("System.Keywords");
  if (pNamespace == cNsOdfMeta && pName == u"keyword")
    return QStringLiteral("System.Keywords");
  // A creator element leads to System.Author as well; ReadProperties keeps whichever of the two
  // comes first in the part.
  if (pNamespace == cNsOdfMeta && pName == u"initial-creator")
    return QStringLiteral("System.Author");
  return {};
}

QString XmlError(const QString& pPart, const QXmlStreamReader& pReader)
{
  return QStringLiteral("The part \"%1\" is not well-formed XML (line %2): %3")
      .arg(pPart)
      .arg(pReader.lineNumber())
      .arg(pReader.errorString());
}

// The properties of a core-properties or meta part, in the order of the part; a property
// named twice (ODF keywords) is joined with "; ".
bool ReadProperties(const QString& pPart, const QByteArray& pXml, QList<std::pair<QString, QString>>& pValues,
                    QString& pError)
{
  QXmlStreamReader lReader(pXml);
  while (!lReader.atEnd()) {
    // Elements without a property are stepped over, but their children are still visited, so a
    // property is found at any depth.
    if (lReader.readNext() != QXmlStreamReader::StartElement)
      continue;
    const QString lName = PropertyOf(lReader.namespaceUri(), lReader.name());
    if (lName.isEmpty())
      continue;
    // This reads on to the element's own end tag. Without IncludeChildElements a nested element
    // would raise an error and fail the part.
    const QString lValue = lReader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    // For properties other than keywords the first value stands and later ones are dropped.
    // Keywords "a", "" and "b" become "a; b": the empty one is passed over and adds no separator.
    auto lOld = std::find_if(pValues.begin(), pValues.end(), [&](const auto& pV) { return pV.first == lName; });
    if (lOld == pValues.end())
      pValues.append({lName, lValue});
    else if (lName == u"System.Keywords" && !lValue.isEmpty())
      lOld->second += (lOld->second.isEmpty() ? QString() : QStringLiteral("; ")) + lValue;
  }
  // atEnd is also true after an error, so only this check tells a broken part from a finished one.
  // The two paragraph readers below depend on the same check.
  if (lReader.hasError()) {
    pError = XmlError(pPart, lReader);
    return false;
  }
  return true;
}

// The paragraphs of an Office Open XML part: the text of the "t" elements, a paragraph
// ending with each "p" (WordprocessingML, DrawingML) or "si" (shared strings).
bool ReadOoxmlParagraphs(const QString& pPart, const QByteArray& pXml, QStringList& pParagraphs, QString& pError)
{
  QXmlStreamReader lReader(pXml);
  QString lCurrent;
  int lTextDepth = 0;
  while (!lReader.atEnd()) {
    switch (lReader.readNext()) {
    case QXmlStreamReader::StartElement: {
      // Names are compared without their namespace, so the same code serves word processing,
      // slides and shared strings. A paragraph with the text "a", a tab element and the text "b"
      // gives "a\tb".
      const QStringView lName = lReader.name();
      if (lName == u"t")
        ++lTextDepth;
      else if (lName == u"tab")
        lCurrent += u'\t';
      else if (lName == u"br" || lName == u"cr")
        lCurrent += u'\n';
      break;
    }
    case QXmlStreamReader::EndElement: {
      const QStringView lName = lReader.name();
      if (lName == u"t" && lTextDepth > 0)
        --lTextDepth;
      else if (lName == u"p" || lName == u"si") {
        pParagraphs << lCurrent;
        lCurrent.clear();
      }
      break;
    }
    case QXmlStreamReader::Characters:
      // Characters outside "t", such as the white space that indents the XML, are not text of the
      // document.
      if (lTextDepth > 0)
        lCurrent += lReader.text();
      break;
    default: break;
    }
  }
  if (lReader.hasError()) {
    pError = XmlError(pPart, lReader);
    return false;
  }
  // Text left over after the last "p" or "si" still becomes a paragraph.
  if (!lCurrent.isEmpty())
    pParagraphs << lCurrent;
  return true;
}

// The paragraphs and headings of an OpenDocument content part (inside office:body).
bool ReadOdfParagraphs(const QString& pPart, const QByteArray& pXml, QStringList& pParagraphs, QString& pError)
{
  QXmlStreamReader lReader(pXml);
  QString lCurrent;
  int lParagraphDepth = 0;
  // Text elements ahead of the body, in style definitions for instance, are ignored while this is
  // false.
  bool lInBody = false;
  auto lFlush = [&] {
    pParagraphs << lCurrent;
    lCurrent.clear();
  };
  while (!lReader.atEnd()) {
    switch (lReader.readNext()) {
    case QXmlStreamReader::StartElement: {
      const QStringView lName = lReader.name();
      if (lReader.namespaceUri() == cNsOdfOffice && lName == u"body")
        lInBody = true;
      if (!lInBody || lReader.namespaceUri() != cNsOdfText)
        break;
      // An outer paragraph "ab", a note "n" inside it and then "cd" come out as "ab", "n" and
      // "cd": the inner start flushes "ab", the inner end "n", the outer end "cd". The depth keeps
      // "cd" recognised as text after the inner paragraph has closed.
      if (lName == u"p" || lName == u"h") {
        // A paragraph inside another (a note's) ends the outer one's text so far.
        if (lParagraphDepth > 0 && !lCurrent.isEmpty())
          lFlush();
        ++lParagraphDepth;
      } else if (lName == u"s") {
        // The element stands for a run of spaces: a count of 3 gives three, a missing or
        // unreadable count gives one. The clamp turns 0 into 1 and 5000 into 1024, so a huge count
        // cannot claim much memory.
        bool lOk = false;
        const int lCount = lReader.attributes().value(cNsOdfText, QStringLiteral("c")).toInt(&lOk);
        lCurrent += QString(lOk ? std::clamp(lCount, 1, 1024) : 1, u' ');
      } else if (lName == u"tab")
        lCurrent += u'\t';
      else if (lName == u"line-break")
        lCurrent += u'\n';
      break;
    }
    case QXmlStreamReader::EndElement:
      if (lInBody && lReader.namespaceUri() == cNsOdfText && (lReader.name() == u"p" || lReader.name() == u"h") &&
          lParagraphDepth > 0) {
        --lParagraphDepth;
        // Flushes even when lCurrent is empty, so an empty paragraph keeps its place in the list.
        lFlush();
      } else if (lReader.namespaceUri() == cNsOdfOffice && lReader.name() == u"body")
        lInBody = false;
      break;
    case QXmlStreamReader::Characters:
      if (lParagraphDepth > 0)
        lCurrent += lReader.text();
      break;
    default: break;
    }
  }
  if (lReader.hasError()) {
    pError = XmlError(pPart, lReader);
    return false;
  }
  return true;
}

// The number in a part name such as "ppt/slides/slide12.xml", for ordering slides.
int PartNumber(const QString& pName)
{
  // For "slide12.xml" lEnd is the index of the dot and lStart moves back over "2" and "1", which
  // leaves "12". A name without digits before the dot gives 0.
  qsizetype lEnd = pName.lastIndexOf(u'.');
  qsizetype lStart = lEnd;
  while (lStart > 0 && pName.at(lStart - 1).isDigit())
    --lStart;
  return pName.mid(lStart, lEnd - lStart).toInt();
}

// Extractor for ZIP-based documents: the format selects the property part and the XML reader, and
// fTextParts lists the parts to read, in order.
class TPackageExtractor final : public TQueuedTextExtractor
{
public:
  enum class TFormat {
    Ooxml,
    Odf,
  };
  TPackageExtractor(TFormat pFormat, QStringList pTextParts, QString pSlidePrefix = {})
      : fFormat(pFormat)
      , fTextParts(std::move(pTextParts))
      , fSlidePrefix(std::move(pSlidePrefix))
  {
  }

  bool Load(const QByteArray& pDocument, QString& pError) override
  {
    // Reset first and set again only at the very end, so that after a failed Load NextChunk
    // answers false without touching the package.
    fLoaded = false;
    // The archive reads from fData: it goes before the bytes it reads are replaced.
    fPackage.reset();
    fData = pDocument;
    fPackage = std::make_unique<TZipPackage>();
    if (!fPackage->Open(fData, pError))
      return false;
    // Slides have no fixed part names, so they are gathered from the archive; names with a further
    // "/" after the prefix lie in subfolders and are not slides.
    if (!fSlidePrefix.isEmpty()) {
      QStringList lSlides;
      for (const QString& lName : fPackage->Names())
        if (lName.startsWith(fSlidePrefix) && lName.endsWith(u".xml") && !lName.mid(fSlidePrefix.size()).contains(u'/'))
          lSlides << lName;
      // Sorted by number, since as text "slide10.xml" would come before "slide2.xml".
      std::sort(lSlides.begin(), lSlides.end(),
                [](const QString& a, const QString& b) { return PartNumber(a) < PartNumber(b); });
      fTextParts << lSlides;
    }
    const QString lPropertyPart =
        fFormat == TFormat::Ooxml ? QStringLiteral("docProps/core.xml") : QStringLiteral("meta.xml");
    QByteArray lXml;
    // Values are queued here, ahead of any Refill, so properties reach the caller before text. A
    // missing property part is accepted, while a damaged one fails the whole document.
    if (fPackage->Read(lPropertyPart, lXml, pError)) {
      QList<std::pair<QString, QString>> lValues;
      if (!ReadProperties(lPropertyPart, lXml, lValues, pError))
        return false;
      for (const auto& [lName, lValue] : lValues)
        AddValue(lName, lValue);
    } else if (!pError.isEmpty())
      return false;
    fLoaded = true;
    return true;
  }

protected:
  bool Refill(QString& pError) override
  {
    while (fNextPart < fTextParts.size()) {
      // The index moves on before the part is read, so no part is tried twice, whether it is
      // absent, empty or broken.
      const QString lPart = fTextParts.at(fNextPart++);
      QByteArray lXml;
      if (!fPackage->Read(lPart, lXml, pError)) {
        if (pError.isEmpty())
          continue; // an optional part that is not there
        return false;
      }
      QStringList lParagraphs;
      const bool lOk = fFormat == TFormat::Ooxml ? ReadOoxmlParagraphs(lPart, lXml, lParagraphs, pError)
                                                 : ReadOdfParagraphs(lPart, lXml, lParagraphs, pError);
      if (!lOk)
        return false;
      for (const QString& lParagraph : lParagraphs) {
        // fFirstText lives across parts: only the document's first paragraph goes without a break,
        // and the first one of a second slide carries EndOfParagraph.
        AddText(lParagraph, fFirstText ? TChunkBreakType::NoBreak : TChunkBreakType::EndOfParagraph);
        fFirstText = false;
      }
      // True does not promise a chunk: a single empty first paragraph queues nothing, and
      // NextChunk then calls Refill again. A part without paragraphs leads straight on to the next
      // one.
      if (!lParagraphs.isEmpty())
        return true;
    }
    return false;
  }

private:
  TFormat fFormat;
  QStringList fTextParts;
  QString fSlidePrefix;
  // The open archive reads from these bytes. Members are destroyed in reverse order, so fPackage
  // must stay declared after fData to be closed first.
  QByteArray fData;
  std::unique_ptr<TZipPackage> fPackage;
  qsizetype fNextPart = 0;
  bool fFirstText = true;
};

QString NormalizedExtension(const QString& pExtension)
{
  // "PDF", "pdf" and ".Pdf" all become ".pdf"; an empty extension becomes ".", which matches no
  // format.
  QString lExt = pExtension.toLower();
  if (!lExt.startsWith(u'.'))
    lExt.prepend(u'.');
  return lExt;
}

} // namespace

// Must stay in step with the branches of CreateTextExtractor: IsTextExtractorRegistered answers
// from this list alone.
QStringList TextExtractorExtensions()
{
  return {QStringLiteral(".pdf"), QStringLiteral(".docx"), QStringLiteral(".xlsx"), QStringLiteral(".pptx"),
          QStringLiteral(".odt"), QStringLiteral(".ods"),  QStringLiteral(".odp")};
}

bool IsTextExtractorRegistered(const QString& pExtension)
{
  return TextExtractorExtensions().contains(NormalizedExtension(pExtension));
}

std::unique_ptr<ITextExtractor> CreateTextExtractor(const QString& pExtension)
{
  using F = TPackageExtractor::TFormat;
  const QString lExt = NormalizedExtension(pExtension);
  if (lExt == u".pdf") {
    QString lError;
    if (const TCreatePdfExtractor lCreate = PdfExtractorFactory(lError))
      return std::unique_ptr<ITextExtractor>(lCreate());
    // A module that fails to load still yields an extractor, so the caller learns the reason from
    // Load and nullptr keeps its one meaning, an unknown extension.
    return std::make_unique<TUnavailableExtractor>(lError);
  }
  if (lExt == u".docx")
    return std::make_unique<TPackageExtractor>(F::Ooxml, QStringList{QStringLiteral("word/document.xml")});
  // Cell texts come from the shared strings part, so they arrive in the order of that table and
  // not by cell.
  if (lExt == u".xlsx")
    return std::make_unique<TPackageExtractor>(F::Ooxml, QStringList{QStringLiteral("xl/sharedStrings.xml")});
  if (lExt == u".pptx")
    return std::make_unique<TPackageExtractor>(F::Ooxml, QStringList{}, QStringLiteral("ppt/slides/"));
  if (lExt == u".odt" || lExt == u".ods" || lExt == u".odp")
    return std::make_unique<TPackageExtractor>(F::Odf, QStringList{QStringLiteral("content.xml")});
  return nullptr;
}

bool ReadDocumentFile(const QString& pPath, QByteArray& pDocument, QString& pError)
{
  pDocument.clear();
  const int lFile = OpenRegularFileAt(AT_FDCWD, EncodeFileName(pPath).constData());
  if (lFile < 0) {
    pError = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  const bool lOk = ReadRegularFile(lFile, cTextExtractionMaxFileBytes, pDocument);
  // Saved before close, which may overwrite errno.
  const int lError = errno;
  close(lFile);
  if (!lOk) {
    // Whatever was read before the failure is dropped, so pDocument is empty whenever the answer
    // is false.
    pDocument.clear();
    pError = lError == EFBIG ? QStringLiteral("The document is too large.") : QString::fromLocal8Bit(strerror(lError));
    return false;
  }
  return true;
}
