/*
 * Writes the paged canvas report into a PDF document that several exports to one path can share.
 * Initialize looks the path up in a process-wide table under a lock, then either goes on with an
 * unsaved document or begins a new one. Dispose leaves the document open for the next export, or
 * takes it out of the table and saves it. SaveOpenDocuments empties the table and writes what is
 * left. Saving runs outside the lock.
 */
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/threading/Qiv.GlobalResource.h"
#include "core/threading/Qiv.Progress.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <mutex>

namespace {

// The documents held open for appending, by target path (exact).
struct TOpenDocuments
{
  std::mutex Lock;
  QHash<QString, Ref<TQivPdfDocument>> Documents;
};

TOpenDocuments& Registry()
{
  static TOpenDocuments* lRegistry = new TOpenDocuments; // outlives every export
  return *lRegistry;
}

// Table entries are found by exact text, so a relative path is made absolute once, when the
// exporter is built. A later change of the working directory then does not alter the entry used.
// An empty path stays empty.
QString AbsolutePath(const QString& pPath)
{
  return pPath.isEmpty() ? pPath : QFileInfo(pPath).absoluteFilePath();
}

} // namespace

TPDFExport::TPDFExport(const QString& pFilePath, bool pShowPrintDialog)
    : TCanvasExport(pShowPrintDialog)
    , fFilePath(AbsolutePath(pFilePath))
{
}

TPDFExport::TPDFExport(const QVariantList& pArguments)
    : TPDFExport(pArguments.isEmpty() ? QString() : pArguments.first().toString())
{
}

TPDFExport::~TPDFExport()
{
  // An exception must not leave a destructor, so a failed save is only logged here. A caller that
  // has to see the error calls Dispose first.
  try {
    Dispose();
  } catch (const std::exception& E) {
    TMessageManager::Write(QStringLiteral("The PDF report could not be written"), &E);
  }
}

void TPDFExport::Initialize()
{
  TCanvasExport::Initialize();
  OpenDocument();
  // Without a writer the size is Qt's invalid QSize, -1 by -1. The printable width is the page
  // less its margins: 2100 with margins of 200 and 150 leaves 1750.
  const QSize lSize = fDocument && fDocument->Writer() ? DeviceSizeInLowMetric(*fDocument->Writer()) : QSize();
  fTotalPageWidth = lSize.width();
  fTotalPageHeight = lSize.height();
  const TRect lMargins = Margins();
  fLeftOffset = lMargins.Left;
  fPageWidth = fTotalPageWidth - lMargins.Left - lMargins.Right;
  fPageHeight = fTotalPageHeight - lMargins.Top - lMargins.Bottom;
}

// The lock is held from the lookup to the insert, so two exports to one new path cannot both begin
// a document. An entry whose document is already saved is not continued: insert puts the new
// document in its place.
void TPDFExport::OpenDocument()
{
  TOpenDocuments& lRegistry = Registry();
  std::lock_guard<std::mutex> lGuard(lRegistry.Lock);
  const auto lOpen = lRegistry.Documents.constFind(fFilePath);
  if (lOpen != lRegistry.Documents.constEnd() && !(*lOpen)->IsSaved()) {
    fDocument = *lOpen;
    QPainter* lCanvas = nullptr;
    fDocument->AddPageAndGetCanvas(lCanvas);
    fCanvas = fOriginalCanvas = lCanvas;
    fFirstPagePrinted = true;
    // Tells a failing PerformExport not to discard the document, since its earlier pages came from
    // other exports.
    fBeganDocument = false;
  } else {
    fDocument =
        Make<TQivPdfDocument>(fFilePath, GetExportTitleLine(Options().ExportTitle), Options().OrientationLandscape);
    lRegistry.Documents.insert(fFilePath, fDocument);
    fBeganDocument = true;
    fCanvas = fOriginalCanvas = fDocument->Canvas();
    fCanvas->setFont(QFont(QStringLiteral("Arial")));
  }
  const Ref<TQivPdfDocument> lDocument = fDocument;
  // The callback holds its own reference to the document, so it must be cleared as well before the
  // document can go.
  fOnNewPage = [lDocument](QPainter*& pCanvas) { lDocument->AddPageAndGetCanvas(pCanvas); };
}

int TPDFExport::GetPageNumber()
{
  return fDocument ? fDocument->PageCount() : 1;
}

void TPDFExport::SetDocumentTitle(const QString& pTitle)
{
  if (fDocument && fDocument->Writer())
    fDocument->Writer()->setTitle(pTitle);
}

void TPDFExport::PerformExport(const TExportSettings& pExportSettings)
{
  try {
    TCanvasExport::PerformExport(pExportSettings);
  } catch (...) {
    // Clearing the fields makes a later Dispose, the destructor's included, return at once and
    // save nothing; the base Dispose is therefore called directly. An appended document keeps its
    // fields and takes the normal way through Dispose.
    if (fDocument && fBeganDocument) {
      {
        TOpenDocuments& lRegistry = Registry();
        std::lock_guard<std::mutex> lGuard(lRegistry.Lock);
        const auto lOpen = lRegistry.Documents.constFind(fFilePath);
        if (lOpen != lRegistry.Documents.constEnd() && *lOpen == fDocument)
          lRegistry.Documents.erase(lOpen);
      }
      fDocument->Discard();
      fDocument = nullptr;
      fOnNewPage = nullptr;
      fCanvas = fOriginalCanvas = nullptr;
      TCanvasExport::Dispose();
    }
    throw;
  }
}

void TPDFExport::Dispose()
{
  if (!fDocument)
    return;
  TCanvasExport::Dispose();
  const Ref<TQivPdfDocument> lDocument = fDocument;
  // Cleared before the save: if Save throws, the destructor's second Dispose finds no document and
  // does not try again.
  fDocument = nullptr;
  fOnNewPage = nullptr;
  fCanvas = fOriginalCanvas = nullptr;
  if (TGlobalResourceReferences::Instance()->GetReferenceCount(fFilePath) > 0 && Media().AppendtoFiles())
    return; // the next export to the path goes on with the document
  {
    TOpenDocuments& lRegistry = Registry();
    std::lock_guard<std::mutex> lGuard(lRegistry.Lock);
    const auto lOpen = lRegistry.Documents.constFind(fFilePath);
    // SaveOpenDocuments may have emptied the table meanwhile and another export may have entered a
    // new document under this path; that one must stay.
    if (lOpen != lRegistry.Documents.constEnd() && *lOpen == lDocument)
      lRegistry.Documents.erase(lOpen);
  }
  lDocument->Save();
}

QStringList TPDFExport::SaveOpenDocuments()
{
  QHash<QString, Ref<TQivPdfDocument>> lDocuments;
  {
    TOpenDocuments& lRegistry = Registry();
    std::lock_guard<std::mutex> lGuard(lRegistry.Lock);
    // The swap empties the table in one step, so the saves need no lock. A document whose save
    // fails is logged and not put back.
    lDocuments.swap(lRegistry.Documents);
  }
  QStringList lSaved;
  for (auto lEntry = lDocuments.cbegin(); lEntry != lDocuments.cend(); ++lEntry) {
    if (lEntry.value()->IsSaved())
      continue;
    try {
      lEntry.value()->Save();
      lSaved.append(lEntry.key());
    } catch (const std::exception& E) {
      TMessageManager::Write(QStringLiteral("The PDF report \"%1\" could not be written").arg(lEntry.key()), &E);
    }
  }
  // QHash keeps no defined order; sorting makes the answer repeatable.
  lSaved.sort();
  return lSaved;
}

QStringList TPDFExport::OpenDocuments()
{
  TOpenDocuments& lRegistry = Registry();
  std::lock_guard<std::mutex> lGuard(lRegistry.Lock);
  QStringList lPaths = lRegistry.Documents.keys();
  lPaths.sort();
  return lPaths;
}

void RegisterPdfExporter()
{
  TQivGlobalContainer::RegisterType<IExportMaster, TPDFExport>(QStringLiteral("pdf"));
}
