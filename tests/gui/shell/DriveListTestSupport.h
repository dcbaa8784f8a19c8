// A drive list over drives and readings the test names: the drives it lists, the space each
// path answers, and paths whose reading hangs until the test lets it go (a network mount
// whose server is gone). The readings run on the list's own threads; the table is shared
// with them and outlives the list.
#pragma once

#include "gui/shell/Qiv.Shell.Controls.DriveList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace DriveListTest {

constexpr int64_t cGiB = int64_t(1) << 30;

class TFakeDrives
{
public:
  void Set(const QString& pPath, int64_t pTotal, int64_t pFree, TVolumeKind pKind = TVolumeKind::Fixed,
           const QString& pLabel = QString())
  {
    std::lock_guard lGuard(fLock);
    TQivDriveList::TDriveReading& lReading = fReadings[pPath];
    lReading.Error = 0;
    lReading.Space.TotalBytes = pTotal;
    lReading.Space.FreeBytes = pFree;
    lReading.Kind = pKind;
    lReading.Label = pLabel;
  }
  // The info tip later readings of pPath give.
  void SetTip(const QString& pPath, const QString& pTip)
  {
    std::lock_guard lGuard(fLock);
    fReadings[pPath].InfoTip = pTip;
  }
  void SetError(const QString& pPath, int pError, TVolumeKind pKind = TVolumeKind::Fixed)
  {
    std::lock_guard lGuard(fLock);
    fReadings[pPath] = TQivDriveList::TDriveReading{pError, TVolumeSpace{}, pKind, QString(), QString()};
  }
  // The mount at pPath went: later readings find nothing there, and it is no root.
  void Unmount(const QString& pPath)
  {
    std::lock_guard lGuard(fLock);
    fReadings.erase(pPath);
  }
  // A path whose readings answer with its space is the root of a mount.
  bool HasRoot(const QString& pPath)
  {
    std::lock_guard lGuard(fLock);
    const auto lIt = fReadings.find(pPath);
    return lIt != fReadings.end() && lIt->second.Error == 0;
  }
  // Readings of pPath wait until Release.
  void Hang(const QString& pPath)
  {
    std::lock_guard lGuard(fLock);
    fHanging.insert({pPath, true});
  }
  void Release()
  {
    {
      std::lock_guard lGuard(fLock);
      fHanging.clear();
    }
    fReleased.notify_all();
  }
  int Calls(const QString& pPath)
  {
    std::lock_guard lGuard(fLock);
    return fCalls[pPath];
  }
  TQivDriveList::TDriveReading Read(const QString& pPath)
  {
    std::unique_lock lGuard(fLock);
    ++fCalls[pPath];
    fReleased.wait(lGuard, [&] { return fHanging.count(pPath) == 0; });
    const auto lIt = fReadings.find(pPath);
    return lIt != fReadings.end() ? lIt->second : TQivDriveList::TDriveReading{ENOENT, {}, {}, {}, {}};
  }

private:
  std::mutex fLock;
  std::condition_variable fReleased;
  std::map<QString, TQivDriveList::TDriveReading> fReadings;
  std::map<QString, bool> fHanging;
  std::map<QString, int> fCalls;
};

inline TMountEntry Mount(const QString& pPoint)
{
  TMountEntry lEntry;
  lEntry.MountPoint = pPoint;
  lEntry.FileSystemType = QStringLiteral("ext4");
  return lEntry;
}

// Sets the list up over pFake with the drives pDrives (the paths pFake answers for are mount
// roots), no periodic refresh, its model under the fatal model tester.
inline std::unique_ptr<QAbstractItemModelTester> Attach(TQivDriveList& pList, const std::shared_ptr<TFakeDrives>& pFake,
                                                        const QStringList& pDrives)
{
  QList<TMountEntry> lDrives;
  for (const QString& lPoint : pDrives)
    lDrives.append(Mount(lPoint));
  pList.SetDefaultUpdateInterval(0);
  pList.SetDriveSource([lDrives] { return lDrives; });
  pList.SetSpaceReader([pFake](const QString& pPath) { return pFake->Read(pPath); });
  pList.SetRootCheck([pFake](const QString& pPath) { return pFake->HasRoot(pPath); });
  return std::make_unique<QAbstractItemModelTester>(pList.Model(),
                                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
}

// Fills the list and waits until every reading answered (at most the guard).
inline bool FillAndWait(TQivDriveList& pList)
{
  QSignalSpy lDone(&pList, &TQivDriveList::CalculationsFinished);
  pList.FullRefresh();
  while (pList.IsPopulating() || pList.IsCalculating())
    if (!lDone.wait(10000))
      return false;
  return true;
}

inline QStringList Paths(const TQivDriveList& pList)
{
  QStringList lPaths;
  for (int i = 0; i < pList.Model()->Count(); ++i)
    lPaths.append(pList.Model()->Item(i).Path);
  return lPaths;
}

} // namespace DriveListTest
