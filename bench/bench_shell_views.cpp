// The shell folder views built for real and shown offscreen, their content printed for the
// checks beside find, findmnt and df, and their timings for bench/shell-views. One mode a
// run; each mode's code is a function of its own (ShellViews<Mode>.cpp, see
// bench/ShellViews.h).
//
//   bench_shell_views --drives           mountpoint<TAB>free<TAB>total per drive of the list
//   bench_shell_views --roots            caption<TAB>path per root of the folder tree
//   bench_shell_views --thumbnails DIR   name<TAB>cache|made|icon<TAB>#rrggbb per entry
//   bench_shell_views --list DIR         size<TAB>type<TAB>name NUL per row, then the timings
//   bench_shell_views --list-peer DIR    the same folder on QFileSystemModel: peer_ms=N
//   bench_shell_views --watch DIR        ready, then + name, - name, ~ old new per change
#include "bench/ShellViews.h"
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
  if (lMode == QLatin1String("--drives"))
    lExitCode = RunDrivesMode(lArguments.mid(2));
  else if (lMode == QLatin1String("--roots") && lArguments.size() == 2)
    lExitCode = RunRootsMode();
  else if (lMode == QLatin1String("--thumbnails") && lArguments.size() == 3)
    lExitCode = RunThumbnailsMode(lArguments.at(2));
  else if (lMode == QLatin1String("--list") && lArguments.size() == 3)
    lExitCode = RunListMode(lArguments.at(2));
  else if (lMode == QLatin1String("--list-peer") && lArguments.size() == 3)
    lExitCode = RunListPeerMode(lArguments.at(2));
  else if (lMode == QLatin1String("--watch") && lArguments.size() == 3)
    lExitCode = RunWatchMode(lArguments.at(2));
  else
    std::fprintf(stderr, "usage: bench_shell_views --drives | --roots | --thumbnails DIR | --list DIR | "
                         "--list-peer DIR | --watch DIR\n");
  TWorkerPool::Finalize();
  return lExitCode;
}
