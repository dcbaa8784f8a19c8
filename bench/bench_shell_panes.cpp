// The panes of the shell address bar, previews and pickers built for real and shown
// offscreen, their content printed for the checks beside them. One mode a run; each mode's
// code is a function of its own (ShellPanes<Mode>.cpp, see bench/ShellPanes.h).
//
//   bench_shell_panes --breadcrumb PATH --width N          shown crumb captions, then overflow=0|1
//   bench_shell_panes --preview FILE [--highlight WORD]    kind=... width=N height=N pages=N matches=N
//   bench_shell_panes --preview-timing DIR                 timings, last preview_ratio=R gap_p99_ms=N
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
  else if (lMode == QLatin1String("--preview") && lArguments.size() >= 3)
    lExitCode = RunPreviewMode(lArguments.mid(2));
  else if (lMode == QLatin1String("--preview-timing") && lArguments.size() == 3)
    lExitCode = RunPreviewTimingMode(lArguments.mid(2));
  else
    std::fprintf(stderr, "usage: bench_shell_panes --breadcrumb PATH --width N | --preview FILE [--highlight WORD] | "
                         "--preview-timing DIR\n");
  TWorkerPool::Finalize();
  return lExitCode;
}
