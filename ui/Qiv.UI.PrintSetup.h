// The print-setup action (TQivFilePrintSetup): shows the page and printer setup of the
// process-wide printer (TPrinterHelper::Printer). Without a printer it shows the printer
// error and no dialog. While the dialog is open the settings are told that the program's
// style does not reach system dialogs (EnableSystemStyleHooks), and told again afterwards,
// also when the dialog fails. Main thread.
#pragma once

#include <QAction>

class TQivFilePrintSetup : public QAction
{
  Q_OBJECT

public:
  explicit TQivFilePrintSetup(QObject* pParent = nullptr);

  // What the action runs; pTarget owns the dialog (nullptr: none).
  void ExecuteTarget(QWidget* pTarget);
};
