/*
 * Sample drives and made-up readings replace the list's own sources, so the picture does not
 * depend on the mounts of the machine. UseSampleDrives sets both, starts a refresh and runs a
 * local event loop until the list has settled, so its callers block while the list fills. The
 * panel gets its paths and pins only after that, over a filled list.
 */
#include "tests/gui/shell/DriveListSample.h"

#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"

#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>

void UseSampleDrives(TQivDriveList* pList)
{
  constexpr int64_t cGiB = int64_t(1) << 30;
  TQivDriveList* lList = pList;
  QList<TMountEntry> lDrives;
  for (const char* lPoint : {"/", "/home", "/media/stick", "/mnt/nas", "/mnt/archive"}) {
    TMountEntry lEntry;
    lEntry.MountPoint = QString::fromLatin1(lPoint);
    lDrives.append(lEntry);
  }
  lList->SetDriveSource([lDrives] { return lDrives; });
  // No periodic refresh, so the list stays as it was filled.
  lList->SetDefaultUpdateInterval(0);
  // The reading of /mnt/nas never returns; this limit is what lets the list finish without it.
  lList->SpaceTimeLimit = 300;
  lList->SetSpaceReader([](const QString& pPath) {
    TQivDriveList::TDriveReading lReading;
    lReading.Kind = TVolumeKind::Fixed;
    const auto lSpace = [&lReading](int64_t pTotal, int64_t pFree) {
      lReading.Space.TotalBytes = pTotal;
      lReading.Space.FreeBytes = pFree;
    };
    if (pPath == QLatin1String("/"))
      lSpace(120 * cGiB, 46 * cGiB);
    else if (pPath == QLatin1String("/home"))
      lSpace(930 * cGiB, 52 * cGiB);
    else if (pPath == QLatin1String("/media/stick")) {
      // 300 MiB free of 32 GiB is under one percent, a nearly full stick.
      lSpace(32 * cGiB, 300 * 1024 * 1024);
      lReading.Kind = TVolumeKind::Removable;
      lReading.Label = QStringLiteral("BACKUP");
    } else if (pPath == QLatin1String("/mnt/nas")) {
      // a server that is gone: the reading never comes back while the window is shown
      static std::mutex sLock;
      static std::condition_variable sNever;
      std::unique_lock lGuard(sLock);
      // The condition is always false, so a stray wake-up goes straight back to waiting.
      sNever.wait(lGuard, [] { return false; });
    } else {
      lReading.Error = EHOSTDOWN;
      lReading.Kind = TVolumeKind::Remote;
    }
    return lReading;
  });
  // shown once every reading answered or passed its limit
  QEventLoop lLoop;
  // The signal alone does not end the wait; the list must also be neither populating nor
  // calculating.
  QObject::connect(lList, &TQivDriveList::CalculationsFinished, &lLoop, [lList, &lLoop] {
    if (!lList->IsPopulating() && !lList->IsCalculating())
      lLoop.quit();
  });
  // An upper bound of ten seconds: after it the function returns with the list as it then is.
  QTimer::singleShot(10000, &lLoop, &QEventLoop::quit);
  lList->FullRefresh();
  lLoop.exec();
}

std::unique_ptr<QDialog> SampleDriveListWindow()
{
  auto lWindow = std::make_unique<QDialog>();
  lWindow->setWindowTitle(QStringLiteral("Drives"));
  auto* lLayout = new QVBoxLayout(lWindow.get());
  auto* lList = new TQivDriveList(lWindow.get());
  lLayout->addWidget(lList);
  UseSampleDrives(lList);
  lWindow->resize(640, 220);
  return lWindow;
}

// The panel comes back without a parent, so the caller has to give it one or delete it.
TQivDriveListPanel* SampleDriveListPanel(bool pPinned)
{
  TQivDriveListPanel* lPanel = pPinned ? new TQivPinDriveListPanel : new TQivDriveListPanel;
  lPanel->setMinimumWidth(520);
  UseSampleDrives(lPanel->DriveList());
  lPanel->AddPaths({QStringLiteral("/home"), QStringLiteral("/media/stick")}, false);
  // Null for the plain panel, which therefore gets no pins.
  if (auto* lPins = qobject_cast<TQivPinDriveListPanel*>(lPanel)) {
    lPins->PinItem(QStringLiteral("/home"), true, false);
    lPins->PinItem(QStringLiteral("/mnt/archive"), true, false);
  }
  return lPanel;
}
