// How changes of a scanned target reach its root after the scan: the path events of a
// change notifier (a root that follows its target answers IPathChangeObserver), and the
// user's exclusion of a tree item from the root (IExcludable). Header only; the main
// module's root implements both.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"

#include <QString>

// Receives the change events of the paths a root follows. Called on the thread that owns
// the notifier (the main thread); the receiver moves lookups and refreshes off it.
class IPathChangeObserver : public virtual IInterface
{
public:
  // pPath changed as pEvent says; pNewPath is the new path of a rename, else empty.
  virtual void PathChanged(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath) = 0;
};

// Something from which an item can be excluded: the item leaves at once and stays out of
// later scans; with pGlobally also out of the scans of every other root.
template <class T>
class IExcludable : public virtual IInterface
{
public:
  virtual void Exclude(const T& pItem, bool pGlobally) = 0;
};
