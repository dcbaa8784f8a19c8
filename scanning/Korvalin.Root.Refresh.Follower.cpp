// The change follower of a root: a change notifier on the root's path whose events go to
// the root, lost events and partly followed trees to the root's own handlers.
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "scanning/Korvalin.Root.Refresh.h"

// ---- TRootChangeFollower -----------------------------------------------------------------------

TRootChangeFollower::TRootChangeFollower(IPathChangeObserver* pObserver, const QString& pPath,
                                         std::function<void()> pOnLost, std::function<void()> pOnPartial,
                                         TChangeWatcherLimits pLimits)
    : fObserver(pObserver)
    , fPath(pPath)
    , fOnLost(std::move(pOnLost))
    , fOnPartial(std::move(pOnPartial))
    , fNotifier(std::make_unique<TQivShellChangeNotifier>(true, pLimits))
{
  fNotifier->OnChange = [this](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath1,
                               const QString& pPath2) { Changed(pEvent, pPath1, pPath2); };
  fNotifier->OnPartialTree = [this](TQivShellChangeNotifier*) {
    if (fOnPartial)
      fOnPartial();
  };
  fNotifier->AddPath(fPath, true, cDefaultNotificationEvents);
}

void TRootChangeFollower::Dispose()
{
  // The notifier's destructor waits for handlers that run; none runs after it.
  fNotifier.reset();
  fObserver = nullptr;
}

bool TRootChangeFollower::FollowsPartOfTree() const
{
  return fNotifier && fNotifier->FollowsPartOfTree();
}

void TRootChangeFollower::Changed(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath)
{
  if (!fObserver)
    return;
  // On Linux a folder update of the followed path itself means lost events (inotify's
  // queue overflowed, or the notifier dropped what waited): nothing below is certain.
  if (pEvent == neFolderUpdate && PathWithoutTrailingDelimiter(pPath) == PathWithoutTrailingDelimiter(fPath)) {
    TDebug::Log(QStringLiteral("TRootChangeFollower: change events of ") + fPath +
                QStringLiteral(" were lost; the root is read again."));
    if (fOnLost)
      fOnLost();
    return;
  }
  fObserver->PathChanged(pEvent, pPath, pNewPath);
}
