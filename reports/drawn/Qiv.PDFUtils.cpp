/*
 * Writes a PDF through a chain of three objects: the painter draws on the writer, which writes to
 * the report file. They are built from the file upwards and released from the painter downwards. A
 * live fPainter marks the document as open; Save and Discard both clear it, so whichever comes
 * first decides the outcome and later calls return at once.
 */
#include "reports/drawn/Qiv.PDFUtils.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/files/Qiv.Product.h"
#include "platform/Platform.Errors.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Canvas.h"

#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cerrno>

TQivPdfDocument::TQivPdfDocument(const QString& pFilePath, const QString& pTitle, bool pLandscape)
    : fFilePath(pFilePath)
{
  fFile = std::make_unique<TReportFile>(pFilePath, TReportFile::TKind::Replace);
  fWriter = std::make_unique<QPdfWriter>(&fFile->Device());
  // 254 dots per inch are 10 per mm, so an A4 page of 210 by 297 mm spans about 2100 by 2970
  // units.
  fWriter->setResolution(254);
  fWriter->setCreator(TProductInfo::ProductName());
  fWriter->setTitle(pTitle);
  const bool lMetric = QLocale().measurementSystem() == QLocale::MetricSystem;
  fWriter->setPageLayout(QPageLayout(QPageSize(lMetric ? QPageSize::A4 : QPageSize::Letter),
                                     pLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
  fPainter = std::make_unique<QPainter>();
  if (!fPainter->begin(fWriter.get())) {
    fPainter.reset();
    fWriter.reset();
    fFile.reset();
    throw EOSError(QStringLiteral("Cannot write \"%1\": the PDF document could not be started").arg(pFilePath),
                   WindowsErrorFromErrno(EIO));
  }
  SetLowMetricMapMode(*fPainter);
  fPageCount = 1;
}

TQivPdfDocument::~TQivPdfDocument()
{
  if (!fPainter)
    return;
  // An exception leaving a destructor would end the program.
  try {
    Save();
  } catch (const std::exception& E) {
    TMessageManager::Write(QStringLiteral("The PDF document could not be written"), &E);
  }
}

void TQivPdfDocument::AddPageAndGetCanvas(QPainter*& pCanvas)
{
  if (!fPainter || !fWriter)
    return;
  const QFont lFont = fPainter->font();
  fWriter->newPage();
  ++fPageCount;
  fPainter->setFont(lFont);
  SetLowMetricMapMode(*fPainter);
  pCanvas = fPainter.get();
}

void TQivPdfDocument::Save()
{
  if (!fPainter)
    return;
  fPainter->end();
  fPainter.reset();
  fWriter.reset();
  // Taken out of the member first: if Commit throws, the document already counts as saved and the
  // destructor does not try again.
  const std::unique_ptr<TReportFile> lFile = std::move(fFile);
  lFile->Commit();
}

void TQivPdfDocument::Discard()
{
  if (!fPainter)
    return;
  fPainter->end();
  fPainter.reset();
  fWriter.reset();
  fFile.reset();
}
