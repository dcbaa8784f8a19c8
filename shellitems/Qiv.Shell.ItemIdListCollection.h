// TItemIdListCollection: an ordered list of shell items (duplicates allowed) for an
// operation on several items, with the folder that holds them all; TShellItemArray: the
// snapshot of such a list with its cursor. One thread at a time; no lock.
//
// Commands: one that belongs to each item (a single item, and saDefault, saExplore,
// saPinToHome, saOpenCommandPrompt) runs on each item in order; commands on the whole
// selection (menus, clipboard, deletes) belong to the views, which run them through their
// menus and the file-operation engine: here they raise ENotSupportedException.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdListCollection.h"

class TItemIdListCollection : public TInterfacedObject, public virtual IItemIdListCollection
{
public:
  TItemIdListCollection() = default;
  // Plain names (no leading "/") added by path are taken inside pBaseFolder.
  explicit TItemIdListCollection(Ref<IItemIdList> pBaseFolder);
  explicit TItemIdListCollection(const Ref<IShellItemArray>& pShellItemArray);

  const Ref<IItemIdList>& BaseFolder() const { return fBaseFolder; }

  void InvokeCommand(const TShellCommand& pCommand) override;
  void Add(const Ref<IItemIdList>& pItemIdList) override;
  void Add(const QString& pPath) override;
  void Add(const Ref<IItemIdListCollection>& pItemIdListCollection) override;
  void AddStrings(const QStringList& pPaths) override;
  int Count() override;
  QList<Ref<IItemIdList>> Items() override;
  void Clear() override;
  Ref<IItemIdList> GetItem(int pIndex) override;
  void InvokeVerb(const QString& pVerb) override;
  QString ToString() override;
  Ref<IShellItemArray> GetShellItemArray() override;

  // Fewer than two items, or every item's parent equal to the first one's.
  bool HaveSameParent() const;
  // The deepest item that holds all items (the parent of a single item); nil without items.
  Ref<IItemIdList> GetLongestCommonAncestor() const;

private:
  void InvokeCommandOnEach(const TShellCommand& pCommand);

  Ref<IItemIdList> fBaseFolder;
  QList<Ref<IItemIdList>> fItemIdLists;
};

class TShellItemArray : public TInterfacedObject, public virtual IShellItemArray, public virtual IEnumShellItems
{
public:
  explicit TShellItemArray(QList<Ref<IItemIdList>> pItemIdLists);

  int GetCount() override;
  Ref<IItemIdList> GetItemAt(int pIndex) override;
  Ref<IEnumShellItems> EnumItems() override;
  QList<Ref<IItemIdList>> Next(int pCount) override;
  void Skip(int pCount) override;
  void Reset() override;
  Ref<IEnumShellItems> Clone() override;

private:
  const QList<Ref<IItemIdList>> fItemIdLists;
  qsizetype fIndex = 0;
};
