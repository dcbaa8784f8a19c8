// Several shell items as one object, for operations on a selection: IItemIdListCollection
// (what the views, dialogs and file operations build and pass on), IShellItemArray (a
// fixed snapshot of the items) and IEnumShellItems (a cursor over such a snapshot). The
// namespace implementation sits above this layer (shellitems/).
//
// A collection is built and used by one thread at a time; a snapshot is immutable and its
// cursor belongs to whoever holds it.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"

#include <QList>
#include <QStringList>

class IEnumShellItems;

// The items of a collection as they were when the array was made.
class IShellItemArray : public virtual IInterface
{
public:
  virtual int GetCount() = 0;
  // Nil for an index outside 0..GetCount()-1.
  virtual Ref<IItemIdList> GetItemAt(int pIndex) = 0;
  // The array's own cursor (not reset).
  virtual Ref<IEnumShellItems> EnumItems() = 0;
};

class IEnumShellItems : public virtual IInterface
{
public:
  // Up to pCount valid items from the cursor on (invalid ones are passed over); empty at
  // the end.
  virtual QList<Ref<IItemIdList>> Next(int pCount) = 0;
  virtual void Skip(int pCount) = 0;
  virtual void Reset() = 0;
  // A cursor over the same items, at the start.
  virtual Ref<IEnumShellItems> Clone() = 0;
};

class IItemIdListCollection : public virtual ICommandInvokable
{
public:
  virtual void Add(const Ref<IItemIdList>& pItemIdList) = 0;
  // The item of a path; a trailing "/*" (a folder entry) is dropped.
  virtual void Add(const QString& pPath) = 0;
  virtual void Add(const Ref<IItemIdListCollection>& pItemIdListCollection) = 0;
  virtual void AddStrings(const QStringList& pPaths) = 0;
  virtual int Count() = 0;
  // The items in order (a copy).
  virtual QList<Ref<IItemIdList>> Items() = 0;
  virtual void Clear() = 0;
  // EArgumentOutOfRangeException outside 0..Count()-1.
  virtual Ref<IItemIdList> GetItem(int pIndex) = 0;
  // The command of a verb text, run as InvokeCommand(TShellCommand) runs it.
  virtual void InvokeVerb(const QString& pVerb) = 0;
  // The display paths, joined by CR LF.
  virtual QString ToString() = 0;
  // A snapshot of the items; EArgumentException "Missing source files: No file was added!"
  // when there are none.
  virtual Ref<IShellItemArray> GetShellItemArray() = 0;
};
