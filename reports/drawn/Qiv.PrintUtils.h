// The process-wide printer (TPrinterHelper): one QPrinter (the system's default printer
// through CUPS, or a PDF file when its output file is set), its print job with one painter,
// the page range chosen once for later prints, and the small questions other code asks (is
// a printer there, its page size, the default printer's name).
//
// The print dialog belongs to the user interface: it registers an IQivPrintDialog in the
// service container. Without one (headless runs) the dialog's default answer applies: the
// whole report, or the range chosen before.
//
// Errors of the printer are shown ("Printer Error: " and the message) through the
// program's dialogs and answered false; the caller ends its print silently (EAbort).
//
// Threads: the main thread or the one thread that prints; one job at a time.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QSize>
#include <QString>

class QPainter;
class QPrinter;

// The print dialog of the user interface: true when the user confirmed; the printer's
// range (QPrinter::printRange, fromPage, toPage) then holds the choice.
class IQivPrintDialog : public virtual IInterface
{
public:
  virtual bool Execute(QPrinter& pPrinter, int pMinPage, int pMaxPage, bool pAllowPageRange) = 0;
};

class TPrinterHelper
{
public:
  TPrinterHelper() = delete;

  // The process-wide printer (created on first use, at high resolution).
  static QPrinter& Printer();
  // Starts a print job titled pTitle (the application title when empty). Failures are
  // shown and answered false.
  static bool TryBeginDoc(const QString& pTitle);
  // The print dialog first when pShowDialog is set or no printer is there, then
  // TryBeginDoc. Cancelling gives false.
  static bool TryBeginDocWithDialog(bool pShowDialog, const QString& pTitle, bool pAllowPageRange);
  // Ends the print job (the pages go to the printer or file); nothing without a job.
  static void EndDoc();
  static bool IsPrinting();
  // The painter of the open job in the report mapping (nil without a job).
  static QPainter* Canvas();
  // Ends the current page, starts the next; pCanvas receives the painter.
  static void NewPage(QPainter*& pCanvas);
  // The printable area of the printer in 0.1 mm.
  static QSize GetPageSize();
  // The name of the system's default printer; empty when there is none.
  static QString GetDefaultPrinterName();
  // A printer is there: a system printer, or a PDF file named as output. With
  // pShowError a missing printer is shown ("Printer Error", line break, the message).
  static bool IsPrinterAvailable(bool pShowError);
  // Available and not printing.
  static bool IsPrinterReady(bool pShowError);
  // The range chosen for printing: from and to pages when the printer's range is a page
  // range; false otherwise.
  static bool GetPageRange(int& pFromPage, int& pToPage);
  // Chooses the page range later prints keep (0, 0: all pages).
  static void SetPageRange(int pFromPage, int pToPage);

  static QString NoPrinterMessage();
};
