/*
 * Runs the page setup dialog for the shared printer from an action. A trigger looks up the window
 * the dialog belongs to, then ExecuteTarget checks for a printer, switches the style hooks off
 * through a scope guard and runs the dialog modally.
 */
#include "ui/Qiv.UI.PrintSetup.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "reports/Qiv.PrintUtils.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QPageSetupDialog>
#include <QWidget>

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
    // The settings are fetched again because they may have gone or been replaced while the dialog
    // was open; only the same object gets its hooks switched on.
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
  // Declared before the dialog so that it is destroyed after it: the hooks stay off until the
  // dialog is gone.
  const TSystemStyleHooksOff lHooksOff;
  QPageSetupDialog lDialog(&TPrinterHelper::Printer(), pTarget);
  lDialog.setObjectName(QStringLiteral("PrintSetupDialog"));
  lDialog.exec();
}
