// What the picker's tests and samples share: enumerator classes that only name the prefixes
// of the remote targets, so that their cards are offered without the targets' libraries.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

namespace scantargettest {

struct TSSHTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("ssh:"); }
};
struct TS3Target
{
  static QString ProtocolPrefix() { return QStringLiteral("s3:"); }
};
struct TS3CompatibleTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("s3c:"); }
};
struct TAzureTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("azureblob:"); }
};
struct TWebDavTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("webdav:"); }
};
struct TSharePointTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("sharepoint:"); }
};

// Registers the six prefixes once per process (after every real class: nothing asks them
// for an enumerator).
inline void RegisterRemotePrefixes()
{
  static const bool gRegistered = [] {
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TSSHTarget>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TS3Target>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TS3CompatibleTarget>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TAzureTarget>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TWebDavTarget>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TSharePointTarget>(), false);
    return true;
  }();
  (void)gRegistered;
}

// Waits until the drive list has listed the drives and read every row (its readings run on
// threads of their own that the process must not end under), at most pGuardMs.
inline void WaitUntilDrivesRead(TQivDriveList* pList, int pGuardMs = 30000)
{
  auto lBusy = [pList] { return pList->IsPopulating() || pList->IsCalculating(); };
  if (!lBusy())
    return;
  QEventLoop lLoop;
  auto lCheck = [&] {
    if (!lBusy())
      lLoop.quit();
  };
  QObject::connect(pList, &TQivDriveList::Populated, &lLoop, lCheck);
  QObject::connect(pList, &TQivDriveList::CalculationsFinished, &lLoop, lCheck);
  QTimer::singleShot(pGuardMs, &lLoop, &QEventLoop::quit);
  lLoop.exec();
}

} // namespace scantargettest
