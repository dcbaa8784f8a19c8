// Keeping a scanned tree current after its scan: the change follower of a root (a change
// notifier on the root's path whose events reach the root as IPathChangeObserver calls),
// and the service through which an exclusion reaches the program's filter of later scans.
// TCustomRoot's refresh, change and exclusion operations live in Korvalin.Root.Refresh.cpp.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Korvalin.RootChanges.Interfaces.h"

#include <QString>
#include <functional>
#include <memory>

// pPath without one trailing delimiter (the root "/" stays "/"), as refreshes compare paths;
// empty stays empty.
inline QString PathWithoutTrailingDelimiter(const QString& pPath)
{
  return pPath.isEmpty() ? pPath : TPath::ExcludeTrailingPathDelimiter(pPath);
}

// The program's filter of every later scan (the settings' filter expression). The settings
// register it in the service container; a root that excludes an item "globally" joins the
// negated condition to it.
class IScanFilterSettings : public virtual IInterface
{
public:
  // The current filter; nil or an empty compound when there is none.
  virtual Ref<IExpression> GetScanFilter() = 0;
  // Replaces the filter (and stores it with the settings).
  virtual void SetScanFilter(const Ref<IExpression>& pExpression) = 0;
};

// Follows one root path with a change notifier of the calling thread (the notifier's owner
// thread; the main thread in the program) and hands every event to the observer. Events
// lost by the system (the kernel's queue overflowed, or too many events waited for the
// owner thread) arrive as one neFolderUpdate of the followed path: they go to pOnLost
// instead, since nothing below the path can be trusted any more. A tree that cannot be
// followed completely (the system's watch limit) calls pOnPartial once.
//
// The observer is not kept alive (the root owns the follower and disposes it before it
// ends). Make, use and dispose it on its owner thread.
class TRootChangeFollower : public TDisposableObject
{
public:
  TRootChangeFollower(IPathChangeObserver* pObserver, const QString& pPath, std::function<void()> pOnLost,
                      std::function<void()> pOnPartial, TChangeWatcherLimits pLimits = {});
  // Stops following; no event is handed on after it returns.
  void Dispose() override;

  QString Path() const { return fPath; }
  // Whether the notifier follows only part of the tree.
  bool FollowsPartOfTree() const;

private:
  void Changed(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath);

  IPathChangeObserver* fObserver; // Not owned: the root owns the follower.
  const QString fPath;
  std::function<void()> fOnLost;
  std::function<void()> fOnPartial;
  std::unique_ptr<TQivShellChangeNotifier> fNotifier;
};
