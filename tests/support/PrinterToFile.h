// The process-wide printer (TPrinterHelper::Printer) writes a PDF file on A4 without margins,
// as the PDF export does, for as long as the object lives; the former output and page range
// come back afterwards. For tests that print. TAnsweringPrintDialog stands in for the print
// dialog.
#pragma once

#include "reports/drawn/Qiv.PrintUtils.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

class TPrinterToFile
{
public:
  explicit TPrinterToFile(const QString& pFile)
  {
    QPrinter& lPrinter = TPrinterHelper::Printer();
    fFormat = lPrinter.outputFormat();
    fFile = lPrinter.outputFileName();
    lPrinter.setOutputFormat(QPrinter::PdfFormat);
    lPrinter.setOutputFileName(pFile);
    lPrinter.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  }
  ~TPrinterToFile()
  {
    QPrinter& lPrinter = TPrinterHelper::Printer();
    TPrinterHelper::SetPageRange(0, 0);
    lPrinter.setOutputFileName(fFile);
    lPrinter.setOutputFormat(fFormat);
  }
  TPrinterToFile(const TPrinterToFile&) = delete;
  TPrinterToFile& operator=(const TPrinterToFile&) = delete;

private:
  QPrinter::OutputFormat fFormat;
  QString fFile;
};

// The print dialog of a test: answers as told, and counts its showings.
class TAnsweringPrintDialog : public TInterfacedObject, public virtual IQivPrintDialog
{
public:
  static inline bool Answer = true;
  static inline int Shown = 0;
  bool Execute(QPrinter&, int, int, bool) override
  {
    ++Shown;
    return Answer;
  }
};
