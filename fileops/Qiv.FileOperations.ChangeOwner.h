// Changing the owner of a list's items: one run walks the items it is given, asks each
// item's root whether its operations take the "setowner" command for the item and, where
// they do, gives the item the new owner through them (the file systems' operations change
// the item itself, never what a link in its place points to). A failed change is put to a
// question (abort the walk, ignore it, ignore every further one); the item's owner column
// shows the new owner at once. Main thread; one run per execution.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <functional>

// The verb of the owner change among the root operations' commands.
inline constexpr char cSetOwnerVerb[] = "setowner";

enum class TOwnerErrorAnswer { Abort, Ignore, IgnoreAll };

// Asked for a change that failed: the item's full path, the new owner, the error's message.
using TOwnerErrorQuestion =
    std::function<TOwnerErrorAnswer(const QString& pPath, const QString& pOwner, const QString& pMessage)>;

class TChangeOwnerRun
{
public:
  TChangeOwnerRun(QString pOwner, TOwnerErrorQuestion pOnError);

  // Changes pItem's owner where its root's operations support it; false when the walk is
  // to stop (the question was answered Abort). Errors other than EOSError propagate.
  bool ChangeItem(const Ref<IHierarchicalObject>& pItem);

  // Whether any item's operations took the command; how many items got the owner, how
  // many changes failed.
  bool AnySupported() const noexcept { return fAnySupported; }
  int Changed() const noexcept { return fChanged; }
  int Failed() const noexcept { return fFailed; }

  // "Error while changing owner of file \"%s\" to \"%s\"." with the path and the owner.
  static QString ErrorTitle(const QString& pPath, const QString& pOwner);
  // "Unsupported operations" and "Operation \"Change owner\" is not supported."
  static QString UnsupportedTitle();
  static QString UnsupportedText();

private:
  QString fOwner;
  TOwnerErrorQuestion fOnError;
  bool fAnySupported = false;
  bool fIgnoreAll = false;
  int fChanged = 0;
  int fFailed = 0;
};
