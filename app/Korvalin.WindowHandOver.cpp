// The windows' part of korvalin, the program without windows (Korvalin.Windows.h): every
// run that needs them (or QtGui's application) is handed to korvalin-window beside it; the
// charts and treemaps of the main window, which only a widgets' application draws, are not
// made.
#include "app/Korvalin.Windows.h"
#include "core/files/Qiv.Product.Programs.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

void HandOverToWindowProgram(char** pArgv)
{
  // The folder of the running file itself, never of a name the caller chose or found on PATH.
  std::string lPath(4096, '\0');
  const ssize_t lLength = readlink("/proc/self/exe", lPath.data(), lPath.size() - 1);
  if (lLength > 0) {
    lPath.resize(static_cast<size_t>(lLength));
    lPath.resize(lPath.rfind('/') + 1);
    lPath += cWindowProgramFileName;
    execv(lPath.c_str(), pArgv);
  } else {
    lPath = "/proc/self/exe";
  }
  const int lError = errno;
  std::fprintf(stderr, "Cannot start the window program %s: %s\n", lPath.c_str(), std::strerror(lError));
  std::exit(127);
}

std::unique_ptr<QCoreApplication> CreateWidgetsApplication(int&, char** pArgv)
{
  HandOverToWindowProgram(pArgv);
  return nullptr;
}

bool IsWidgetsApplication(QCoreApplication*)
{
  return false;
}

std::unique_ptr<QCoreApplication> CreateDrawingApplication(int&, char** pArgv)
{
  HandOverToWindowProgram(pArgv);
  return nullptr;
}

bool DrawsOffscreen()
{
  return true;
}

std::function<Ref<IElementPresenter>(const TMainPresenterContext&)> DrawnPresenter(TPresenterID)
{
  return [](const TMainPresenterContext&) -> Ref<IElementPresenter> { return nullptr; };
}

void RegisterWindowServices() {}

void SaveOpenDrawnReports() {}

void InstallWindows(QCoreApplication&, TGlobalOptions&, const QStringList&) {}
