/*
 * Keeps one process-wide list of path prefixes and device openers behind a mutex; Find hands out a
 * copy of the opener, so the caller runs it after the lock is released.
 */
#include "enumerators/ntfs/Qiv.IO.Ntfs.Device.h"

#include <QList>
#include <mutex>
#include <utility>

namespace {

struct TSource
{
  QString Prefix;
  TNtfsDeviceOpener Opener;
};

std::mutex gSourcesLock;
QList<TSource>& Sources()
{
  static QList<TSource> sSources;
  return sSources;
}

} // namespace

void TNtfsDeviceSources::Register(const QString& pPrefix, TNtfsDeviceOpener pOpener)
{
  std::lock_guard lGuard(gSourcesLock);
  for (TSource& lSource : Sources())
    if (lSource.Prefix.compare(pPrefix, Qt::CaseInsensitive) == 0) {
      lSource.Opener = std::move(pOpener);
      return;
    }
  Sources().append({pPrefix, std::move(pOpener)});
}

TNtfsDeviceOpener TNtfsDeviceSources::Find(const QString& pDrive)
{
  std::lock_guard lGuard(gSourcesLock);
  // Registration order decides when several prefixes match: the first one wins, not the longest.
  for (const TSource& lSource : Sources())
    if (pDrive.startsWith(lSource.Prefix, Qt::CaseInsensitive))
      return lSource.Opener;
  return {};
}
