// TFileSystemRoot: the behaviour the root of local folders, mounted network shares and
// WebDAV paths adds to the root base: titles that name the volume or the network share it
// is on, and a path lookup that takes web addresses and non-canonical local paths.
// Scanning and the root folder come from the main module's root it derives from; change
// notifications and the restart offer after "access denied" are still to come.
#pragma once

#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.Roots.List.h"

class TFileSystemRoot : public TCustomRoot
{
public:
  // Owner, enumerator and path as the list of roots passes them. Local paths take "/" as
  // delimiter ("/" itself is a drive root); the enumerator's capabilities may take away the
  // security columns (no owners on the target) and the live queries (a stored scan).
  explicit TFileSystemRoot(const TRootArguments& pArguments);

  // Empty while the root initializes. A local path on a network mount is followed by three
  // blanks and the share's own form in parentheses; otherwise a named volume adds " on " and
  // its name in square brackets.
  QString GetDefaultTitle() override;
  // A web address is looked up in its UNC form; a rooted local path in its canonical form.
  // A drive form of one or two characters ("C:") finds nothing.
  Ref<IHierarchicalElement> GetElementByPath(const QString& pPath, bool pFill, THierarchicalObjectTypes pObjectTypes,
                                             const Ref<IHierarchicalElement>& pStartElement) override;
  // Automatic updates: switching rsAutoUpdate on starts following the changes of a local
  // root's path, switching it off or disposing the root stops it. A previous state read
  // from a scan file is never followed.
  void SetState(TRootStates pState) override;

protected:
  // Whether pPath lies on a network file system, and its UNC form; separate so that tests
  // can stand in for the mount table.
  virtual bool IsNetworkPath(const QString& pPath);
  virtual QString NetworkPathToUNC(const QString& pPath);
};
