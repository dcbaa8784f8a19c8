// The printer's dialogs over the process-wide printer (TPrinterHelper::Printer):
// - the print-setup action (TQivFilePrintSetup): the page and printer setup. Without a
//   printer it shows the printer error and no dialog.
// - the print dialog of the windows (TQivPrintDialog, registered as IQivPrintDialog by
//   RegisterPrintDialog): Qt's print dialog, which lists the system's printers and always
//   offers printing to a PDF file, so that a machine without a printer still prints.
// While a dialog is open the settings are told that the program's style does not reach
// system dialogs (EnableSystemStyleHooks), and told again afterwards, also when the dialog
// fails. Main thread.
#pragma once

#include "reports/drawn/Qiv.PrintUtils.h"

#include <QAction>

class TQivFilePrintSetup : public QAction
{
  Q_OBJECT

public:
  explicit TQivFilePrintSetup(QObject* pParent = nullptr);

  // What the action runs; pTarget owns the dialog (nullptr: none).
  void ExecuteTarget(QWidget* pTarget);
};

// Qt's print dialog over the printer: the pages from pMinPage to pMaxPage, the page range
// offered only with pAllowPageRange; the choice goes into the printer. Its owner is the
// active window. A silent run (TRunMode::Unattended) shows nothing and confirms.
class TQivPrintDialog : public TInterfacedObject, public virtual IQivPrintDialog
{
public:
  bool Execute(QPrinter& pPrinter, int pMinPage, int pMaxPage, bool pAllowPageRange) override;
};

// Registers TQivPrintDialog as the print dialog (runs that show windows only).
void RegisterPrintDialog();
