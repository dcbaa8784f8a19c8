// The PDF reader (poppler), built as a module of its own: poppler and the libraries it
// brings (fonts, images, colour management, cryptography) take some megabytes and are
// mapped only when a PDF document is first read, not by every run of the program.
#include "platform/Platform.TextExtraction.Queue.h"

#include <mutex>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

namespace {

void IgnorePopplerMessage(const std::string&, void*) {}

QString FromPoppler(const poppler::ustring& pText)
{
  const poppler::byte_array lUtf8 = pText.to_utf8();
  return QString::fromUtf8(lUtf8.data(), qsizetype(lUtf8.size()));
}

class TPdfExtractor final : public TQueuedTextExtractor
{
public:
  bool Load(const QByteArray& pDocument, QString& pError) override
  {
    static std::once_flag sQuiet;
    // poppler writes its complaints about damaged files to stderr otherwise.
    std::call_once(sQuiet, [] { poppler::set_debug_error_function(IgnorePopplerMessage, nullptr); });
    fLoaded = false;
    // poppler reads from fData: the document goes before the bytes it reads are replaced.
    fDocument.reset();
    fData = pDocument;
    if (fData.size() > cTextExtractionMaxFileBytes) {
      pError = QStringLiteral("The document is too large.");
      return false;
    }
    fDocument.reset(poppler::document::load_from_raw_data(fData.constData(), int(fData.size())));
    if (!fDocument) {
      pError = QStringLiteral("The PDF document is damaged or not a PDF document.");
      return false;
    }
    if (fDocument->is_locked()) {
      fDocument.reset();
      pError = QStringLiteral("The PDF document is encrypted.");
      return false;
    }
    static const std::pair<const char*, const char*> cKeys[] = {{"Title", "System.Title"},
                                                                {"Author", "System.Author"},
                                                                {"Subject", "System.Subject"},
                                                                {"Keywords", "System.Keywords"}};
    for (const auto& [lKey, lName] : cKeys)
      AddValue(QString::fromLatin1(lName), FromPoppler(fDocument->info_key(lKey)));
    fPageCount = fDocument->pages();
    fNextPage = 0;
    fLoaded = true;
    return true;
  }

protected:
  bool Refill(QString& pError) override
  {
    if (!fDocument || fNextPage >= fPageCount)
      return false;
    std::unique_ptr<poppler::page> lPage(fDocument->create_page(fNextPage));
    if (!lPage) {
      pError = QStringLiteral("Page %1 of the PDF document cannot be read.").arg(fNextPage + 1);
      return false;
    }
    // poppler makes its process-wide colour profile the first time it draws a page, without
    // a lock (two threads at once free it twice): the first page of the process is drawn
    // alone, every later one in parallel.
    static std::once_flag sFirstPage;
    poppler::ustring lText;
    bool lDrawn = false;
    std::call_once(sFirstPage, [&] {
      lText = lPage->text();
      lDrawn = true;
    });
    if (!lDrawn)
      lText = lPage->text();
    AddText(FromPoppler(lText), fNextPage == 0 ? TChunkBreakType::NoBreak : TChunkBreakType::EndOfChapter);
    ++fNextPage;
    return true;
  }

private:
  // poppler reads from these bytes while the document lives.
  QByteArray fData;
  std::unique_ptr<poppler::document> fDocument;
  int fPageCount = 0;
  int fNextPage = 0;
};

} // namespace

// The module's one entry point: a new PDF extractor, owned by the caller.
extern "C" __attribute__((visibility("default"))) ITextExtractor* KorvalinCreatePdfTextExtractor()
{
  return new TPdfExtractor();
}
