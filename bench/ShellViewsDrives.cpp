/*
 * Shows a drive list offscreen, refreshes it inside a local event loop and writes its rows from
 * the model once the loop has ended. The loop's exit code carries the outcome: 0 from the finished
 * signal, 1 from the guard timer, in which case no row is printed.
 */
#include "bench/ShellViews.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "platform/Platform.FileNames.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>

int RunDrivesMode(const QStringList& pArguments)
{
  (void)pArguments;
  TQivDriveList lList;
  lList.SetDefaultUpdateInterval(0);
  lList.resize(640, 300);
  lList.show();
  QEventLoop lLoop;
  // Every reading answers or passes its limit; the guard only ends a run that went wrong.
  QTimer lGuard;
  lGuard.setSingleShot(true);
  QObject::connect(&lGuard, &QTimer::timeout, &lLoop, [&lLoop] { lLoop.exit(1); });
  QObject::connect(&lList, &TQivDriveList::CalculationsFinished, &lLoop, [&lList, &lLoop] {
    // The signal alone does not end the run: while the list is still populating or calculating,
    // the loop waits for the next one.
    if (!lList.IsPopulating() && !lList.IsCalculating())
      lLoop.exit(0);
  });
  lList.FullRefresh();
  lGuard.start(60000);
  if (lLoop.exec() != 0) {
    std::fprintf(stderr, "bench_shell_views: the drive list did not finish\n");
    return 1;
  }
  const TQivDriveListModel* lModel = lList.Model();
  for (int i = 0; i < lModel->Count(); ++i) {
    const TQivDriveListItem& lItem = lModel->Item(i);
    const QByteArray lPath = EncodeFileName(lItem.Path);
    std::fwrite(lPath.constData(), 1, size_t(lPath.size()), stdout);
    if (lItem.NotResponding)
      std::printf("\t-1\t-1\n");
    else
      std::printf("\t%lld\t%lld\n", static_cast<long long>(lItem.FreeSpace), static_cast<long long>(lItem.TotalSpace));
  }
  return 0;
}
