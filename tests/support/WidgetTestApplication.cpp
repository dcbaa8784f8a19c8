// The application of window test programs (korvalin_gui_test): a QApplication on the
// platform that main() chooses (offscreen unless QT_QPA_PLATFORM says otherwise) with the
// windows' style. The colour scheme is KORVALIN_STYLE's, else light: a test never asks the
// desktop, so its pictures do not depend on the machine.
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.Appearance.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

std::unique_ptr<QCoreApplication> CreateTestApplication(int& argc, char** argv)
{
  auto lApplication = std::make_unique<QApplication>(argc, argv);
  PrepareMainThreadQueue();
  TUIAppearance::Apply(
      *lApplication,
      TUIAppearance::ParseColorScheme(qEnvironmentVariable("KORVALIN_STYLE")).value_or(TColorScheme::Light));
  return lApplication;
}
