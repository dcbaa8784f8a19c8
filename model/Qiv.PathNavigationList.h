// The back and forward history of the paths visited in the directory tree and the main
// window. The tree reports every node it selects through Add; Navigate moves through the
// history and makes the next Add (the tree reporting the node navigation selected) a
// no-op. Paths are compared as path identity: exact for local paths, without regard to
// case for Windows forms, one trailing delimiter ignored.
//
// Threads: used from the main thread. The entries sit in a concurrent list so that
// Remove may walk it while deleting.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"

#include <QString>

// Shows a path of the history; false when the path cannot be shown any more.
class IPathNavigator : public virtual IInterface
{
public:
  virtual bool NavigateToPath(const QString& pPath) = 0;
};

class TPathNavigationList : public TObject
{
public:
  TPathNavigationList();

  // Records a visited path (see the unit comment); drops the forward history.
  void Add(const QString& pPath);
  bool CanNavigate(bool pForward) const;
  // The path one step forward or back; empty (and no change) past either end.
  QString Navigate(bool pForward);
  // Steps in that direction until pNavigator shows a path or the history ends.
  void Navigate(const Ref<IPathNavigator>& pNavigator, bool pForward);
  // Removes every entry that begins with pPrefix (a plain text prefix: "/a" also removes
  // "/ab"), as when a root or folder disappears.
  void Remove(const QString& pPrefix);
  // "Back to "name"" or "Forward to "name"": the last component of the path, or the
  // whole path when it is short.
  QString GetNavigationHint(bool pForward) const;

  int NavigationIndex() const noexcept { return fNavigationIndex; }
  // The entries, oldest first.
  QList<QString> Entries() const { return fList->ToArray(); }

private:
  int fNavigationIndex = -1;
  bool fSkipLoggingNextNodeChange = false;
  Ref<IConcurrentList<QString>> fList;
};
