#include "gui/foundation/Qiv.UI.PrintSetup.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QApplication>
#include <QDir>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <algorithm>

namespace {

// Keeps the program's style away from a system dialog for as long as it lives.
class TSystemStyleHooksOff
{
public:
  TSystemStyleHooksOff()
      : fSettings(TQivGlobalOptions::Instance())
  {
    if (fSettings)
      fSettings->EnableSystemStyleHooks(false);
  }
  ~TSystemStyleHooksOff()
  {
    if (TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance(); lSettings && lSettings == fSettings)
      lSettings->EnableSystemStyleHooks(true);
  }
  TSystemStyleHooksOff(const TSystemStyleHooksOff&) = delete;
  TSystemStyleHooksOff& operator=(const TSystemStyleHooksOff&) = delete;

private:
  TQivGlobalOptions* fSettings;
};

} // namespace

TQivFilePrintSetup::TQivFilePrintSetup(QObject* pParent)
    : QAction(ResStr("Print Set&up..."), pParent)
{
  setObjectName(QStringLiteral("FilePrintSetup"));
  connect(this, &QAction::triggered, this, [this] {
    QWidget* lTarget = nullptr;
    for (QObject* lParent = parent(); lParent && !lTarget; lParent = lParent->parent())
      lTarget = qobject_cast<QWidget*>(lParent);
    ExecuteTarget(lTarget ? lTarget->window() : nullptr);
  });
}

void TQivFilePrintSetup::ExecuteTarget(QWidget* pTarget)
{
  if (!TPrinterHelper::IsPrinterAvailable(true))
    return;
  const TSystemStyleHooksOff lHooksOff;
  QPageSetupDialog lDialog(&TPrinterHelper::Printer(), pTarget);
  lDialog.setObjectName(QStringLiteral("PrintSetupDialog"));
  lDialog.exec();
}

namespace {

// The PDF file proposed without a printer: the document's name up to the parenthesis that
// names its scan (a path, which is no file name), in the home folder.
QString ProposedPdfFile(const QString& pDocName)
{
  QString lName = pDocName.left(pDocName.indexOf(u'(')).trimmed();
  while (lName.endsWith(u',') || lName.endsWith(u'.'))
    lName.chop(1);
  lName.replace(u'/', u'-');
  if (lName.trimmed().isEmpty())
    lName = QStringLiteral("print");
  return QDir::homePath() + u'/' + lName.trimmed() + QStringLiteral(".pdf");
}

} // namespace

bool TQivPrintDialog::Execute(QPrinter& pPrinter, int pMinPage, int pMaxPage, bool pAllowPageRange)
{
  // A silent run asks nothing: the dialog's default answer, the whole report on the printer.
  if (TRunMode::Unattended())
    return true;
  const TSystemStyleHooksOff lHooksOff;
  // Without a printer the dialog prints to a file; it proposes one with a usable name. Once
  // the dialog is rejected the printer has no file again.
  const bool lProposeFile =
      pPrinter.outputFileName().isEmpty() && (pPrinter.outputFormat() == QPrinter::PdfFormat || !pPrinter.isValid());
  if (lProposeFile)
    pPrinter.setOutputFileName(ProposedPdfFile(pPrinter.docName()));
  QPrintDialog lDialog(&pPrinter, QApplication::activeWindow());
  lDialog.setObjectName(QStringLiteral("PrintDialog"));
  // Pages count from 1 in the dialog.
  const int lMin = std::max(1, pMinPage);
  lDialog.setMinMax(lMin, std::max(lMin, pMaxPage));
  QAbstractPrintDialog::PrintDialogOptions lOptions = lDialog.options();
  lOptions.setFlag(QAbstractPrintDialog::PrintToFile, true);
  lOptions.setFlag(QAbstractPrintDialog::PrintPageRange, pAllowPageRange);
  lDialog.setOptions(lOptions);
  if (lDialog.exec() == QDialog::Accepted)
    return true;
  if (lProposeFile)
    pPrinter.setOutputFileName(QString());
  return false;
}

void RegisterPrintDialog()
{
  TQivGlobalContainer::RegisterType<IQivPrintDialog, TQivPrintDialog>();
}
