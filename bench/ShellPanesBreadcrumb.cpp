// --breadcrumb PATH --width N: the shell breadcrumb bar laid out at a width, its shown crumbs
// and whether any went into the overflow chevron.
#include "bench/ShellPanes.h"
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"
#include "platform/Platform.FileNames.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

void PrintLine(const QString& pText)
{
  // Through the file-name codec: a name's bytes come out as they are.
  const QByteArray lLine = EncodeFileName(pText) + '\n';
  std::fwrite(lLine.constData(), 1, size_t(lLine.size()), stdout);
}

} // namespace

int RunBreadcrumbMode(const QStringList& pArguments)
{
  if (pArguments.size() != 3 || pArguments.at(1) != QLatin1String("--width")) {
    std::fprintf(stderr, "usage: bench_shell_panes --breadcrumb PATH --width N\n");
    return 2;
  }
  bool lNumber = false;
  const int lWidth = pArguments.at(2).toInt(&lNumber);
  if (!lNumber || lWidth < 1 || lWidth > 100000) {
    std::fprintf(stderr, "bench_shell_panes: the width must be a number of pixels\n");
    return 2;
  }
  TQivShellBreadCrumbBar lBar;
  lBar.SetAutomaticRefresh(false);
  lBar.resize(lWidth, lBar.GetIdealHeight());
  lBar.setFixedWidth(lWidth);
  // The last crumb's arrow stays until the worker says whether the folder has sub-folders:
  // the layout is printed once it knows.
  QEventLoop lLoop;
  QObject::connect(&lBar, &TQivShellBreadCrumbBar::SubFoldersProbed, &lLoop, &QEventLoop::quit);
  QTimer::singleShot(30000, &lLoop, &QEventLoop::quit);
  lBar.SetPath(pArguments.at(0));
  if (lBar.Path() != pArguments.at(0)) {
    std::fprintf(stderr, "bench_shell_panes: %s is no folder the bar can show\n", qPrintable(pArguments.at(0)));
    return 1;
  }
  lBar.show();
  lLoop.exec();
  lBar.EnsureLayout();
  for (int32_t i = 0; i < lBar.Items()->Count(); ++i)
    if (const TBreadCrumbItem* lItem = lBar.Items()->GetButton(i); !lItem->Overflow())
      PrintLine(lItem->Caption());
  std::printf("overflow=%d\n", lBar.OverflowCount() > 0 ? 1 : 0);
  std::fflush(stdout);
  return 0;
}
