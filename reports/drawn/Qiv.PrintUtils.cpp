/*
 * Runs print jobs on one shared QPrinter and the painter of the open job, both held in a single
 * static TPrintJob. A job goes from TryBeginDoc or TryBeginDocWithDialog through Canvas and
 * NewPage to EndDoc, which drops the painter but keeps the printer. Document name and page range
 * are settings of that printer, so they outlast the job.
 */
#include "reports/drawn/Qiv.PrintUtils.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Canvas.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace {

struct TPrintJob
{
  std::unique_ptr<QPrinter> Printer;
  std::unique_ptr<QPainter> Painter;
};

TPrintJob& Job()
{
  // Without a delete, no QPrinter destructor runs during static destruction, when the application
  // object may already be gone.
  static TPrintJob* lJob = new TPrintJob; // lives until the program ends
  return *lJob;
}

void ShowPrinterError(const QString& pMessage)
{
  TDialog::ShowError(QString(), ResStr("Printer Error") + QStringLiteral(": ") + pMessage);
}

} // namespace

QString TPrinterHelper::NoPrinterMessage()
{
  return ResStr("Please check your printer configuration in the system's printer settings.");
}

QPrinter& TPrinterHelper::Printer()
{
  TPrintJob& lJob = Job();
  if (!lJob.Printer)
    lJob.Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *lJob.Printer;
}

bool TPrinterHelper::IsPrinting()
{
  const TPrintJob& lJob = Job();
  return lJob.Painter && lJob.Painter->isActive();
}

QPainter* TPrinterHelper::Canvas()
{
  return IsPrinting() ? Job().Painter.get() : nullptr;
}

bool TPrinterHelper::IsPrinterAvailable(bool pShowError)
{
  QPrinter& lPrinter = Printer();
  // PDF output needs no system printer, so there the file name decides; isValid answers for the
  // others.
  const bool lAvailable =
      lPrinter.outputFormat() == QPrinter::PdfFormat ? !lPrinter.outputFileName().isEmpty() : lPrinter.isValid();
  if (!lAvailable && pShowError)
    TDialog::ShowError(QString(), ResStr("Printer Error") + QStringLiteral("\r\n") + NoPrinterMessage());
  return lAvailable;
}

bool TPrinterHelper::IsPrinterReady(bool pShowError)
{
  return IsPrinterAvailable(pShowError) && !IsPrinting();
}

bool TPrinterHelper::TryBeginDoc(const QString& pTitle)
{
  // The EPrinter exceptions thrown inside this block are caught at its end, so each refusal is
  // shown the same way and answered false.
  try {
    QPrinter& lPrinter = Printer();
    lPrinter.setDocName(pTitle.isEmpty() ? TProductInfo::ProductName() : pTitle);
    TPrintJob& lJob = Job();
    if (IsPrinting())
      throw EPrinter(ResStr("Printing in progress"));
    if (!IsPrinterAvailable(false))
      throw EPrinter(NoPrinterMessage());
    lJob.Painter = std::make_unique<QPainter>();
    if (!lJob.Painter->begin(&lPrinter)) {
      lJob.Painter.reset();
      throw EPrinter(NoPrinterMessage());
    }
    // QPainter::begin resets the painter's state, so the mapping has to be set after it.
    SetLowMetricMapMode(*lJob.Painter);
    return true;
  } catch (const EPrinter& E) {
    ShowPrinterError(E.Message());
  } catch (const EOSError& E) {
    ShowPrinterError(E.Message());
  }
  return false;
}

bool TPrinterHelper::TryBeginDocWithDialog(bool pShowDialog, const QString& pTitle, bool pAllowPageRange)
{
  // A missing printer brings up the dialog even when pShowDialog is false, so that one can be
  // chosen there. With no dialog registered, control falls through to TryBeginDoc, which reports
  // the missing printer.
  if (pShowDialog || !IsPrinterAvailable(false)) {
    Ref<IQivPrintDialog> lDialog;
    if (TQivGlobalContainer::TryResolve<IQivPrintDialog>(lDialog) && lDialog) {
      // The dialog proposes a PDF file named after the document.
      Printer().setDocName(pTitle.isEmpty() ? TProductInfo::ProductName() : pTitle);
      try {
        if (!lDialog->Execute(Printer(), 0, pAllowPageRange ? 2147483647 : 0, pAllowPageRange))
          return false;
      } catch (const EPrinter& E) {
        TDialog::ShowError(E, QString(), false);
        return false;
      } catch (const EOSError& E) {
        TDialog::ShowError(E, QString(), false);
        return false;
      }
    }
  }
  return TryBeginDoc(pTitle);
}

void TPrinterHelper::EndDoc()
{
  TPrintJob& lJob = Job();
  if (lJob.Painter) {
    if (lJob.Painter->isActive())
      lJob.Painter->end();
    lJob.Painter.reset();
  }
}

void TPrinterHelper::NewPage(QPainter*& pCanvas)
{
  // pCanvas keeps its value when no job is open.
  if (!IsPrinting())
    return;
  Printer().newPage();
  QPainter* lPainter = Job().Painter.get();
  SetLowMetricMapMode(*lPainter);
  pCanvas = lPainter;
}

QSize TPrinterHelper::GetPageSize()
{
  return DeviceSizeInLowMetric(Printer());
}

QString TPrinterHelper::GetDefaultPrinterName()
{
  return QPrinterInfo::defaultPrinterName();
}

bool TPrinterHelper::GetPageRange(int& pFromPage, int& pToPage)
{
  const QPrinter& lPrinter = Printer();
  // A range starting at 0 counts as none; both arguments then keep their values.
  if (lPrinter.printRange() != QPrinter::PageRange || lPrinter.fromPage() <= 0)
    return false;
  pFromPage = lPrinter.fromPage();
  pToPage = lPrinter.toPage();
  return true;
}

void TPrinterHelper::SetPageRange(int pFromPage, int pToPage)
{
  QPrinter& lPrinter = Printer();
  if (pFromPage <= 0) {
    lPrinter.setPrintRange(QPrinter::AllPages);
    lPrinter.setFromTo(0, 0);
    return;
  }
  lPrinter.setPrintRange(QPrinter::PageRange);
  // The end is raised to the start when it lies before it: 5 to 2 is stored as 5 to 5.
  lPrinter.setFromTo(pFromPage, std::max(pFromPage, pToPage));
}
