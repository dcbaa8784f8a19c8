// The panes of the shell address bar, previews and pickers built for real and shown
// offscreen, their content printed for the checks beside them. One mode a run; each mode's
// code is a function of its own (ShellPanes<Mode>.cpp, see bench/ShellPanes.h).
//
//   bench_shell_panes --breadcrumb PATH --width N   shown crumb captions, then overflow=0|1
#include "bench/ShellPanes.h"
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.FileNames.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication lApplication(argc, argv);
  SetProgramArguments(argc, argv);
  const QStringList lArguments = ProgramArguments();
  const QString lMode = lArguments.value(1);
  int lExitCode = 2;
  if (lMode == QLatin1String("--breadcrumb"))
    lExitCode = RunBreadcrumbMode(lArguments.mid(2));
  else
    std::fprintf(stderr, "usage: bench_shell_panes --breadcrumb PATH --width N\n");
  TWorkerPool::Finalize();
  return lExitCode;
}
