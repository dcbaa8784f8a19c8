// Duplicate folders: TDuplicateFolderWorkItem works out one key for a folder from the keys
// of everything below it (contents, or the compared columns), so that the group generator
// groups folders whose contents are equal; RemoveNestedFolderGroups drops the groups that
// only repeat the subfolders of another group, so a copied subtree is found once.
//
// - The key of a folder is the order-free combination (TMD5Hash::Combine) of its own key
//   and the keys of its entries; a subfolder whose key is known already (the shared
//   known-folders dictionary) is not walked again.
// - An unreadable file below a folder is a scan error of that folder, which is not grouped.
//
// Threads: folder items run on the duplicate search's pool or one after the other in its
// thread; the known-folders dictionary is shared by all of them.
#pragma once

#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "search/engine/Search.Duplicates.Queries.h"

using TKnownFolderKeys = TConcurrentDictionary<QString, TMD5Hash>;

class TDuplicateFolderWorkItem : public TDuplicateQueryHashWorkItem
{
public:
  // pParameters.HierarchicalObject: the folder; pKnownFolders: shared by the whole run.
  TDuplicateFolderWorkItem(const TDuplicatesWorkItemParameters& pParameters,
                           const Ref<TKnownFolderKeys>& pKnownFolders);

  // The folder's key from one level of its entries (subfolders by recursion or from the
  // known keys); with contents compared, the folder's digest := the key.
  TMD5Hash CalculateHash(const Ref<IHierarchicalObject>& pItem) override;

protected:
  // The base's key, then kept under the folder's full path.
  void QueryHash() override;
  // The generator's Add; with contents compared by MD5, the folder's digest := the key.
  void Publish() override;

private:
  bool ComparesContents() const;

  Ref<TKnownFolderKeys> fChecksumKnownFolders;
  Ref<TDuplicateQueryHashWorkItem> fHashCalculator; // the per-file key
};

// Sorts the members of every group and the groups by their first folders, then removes
// every group whose folders all lie inside the folders of the group before it.
void RemoveNestedFolderGroups(QList<Ref<IHierarchicalObject>>& pGroups);
