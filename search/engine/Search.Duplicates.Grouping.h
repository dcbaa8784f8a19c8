// Grouping of the duplicate search: TDuplicatesGroupGenerator turns (item, key) pairs from
// many query work items into groups of duplicates, and SimilarFileName gives the name form
// by which files of similar names are compared (vt_SimilarFilename).
//
// - The first item with a key waits alone; the second one makes a TDuplicatesGroup holding
//   both (captioned with the second one's name); every further one joins that group.
// - Each new group and each later member is announced through the new-duplicate handler,
//   on the calling thread while the generator's lock is held: the handler must not call
//   back into the generator.
//
// Threads: Add may be called from any thread at once.
#pragma once

#include "core/system/Qiv.HashUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <functional>
#include <mutex>
#include <unordered_map>

// Called with a new group or with an item that joined an existing group.
using THierarchicalObjectEvent = std::function<void(const Ref<IHierarchicalObject>& pItem)>;

class IDuplicatesGroupGenerator : public virtual IInterface
{
public:
  virtual void Add(const Ref<IHierarchicalObject>& pFileData, const TMD5Hash& pHash) = 0;
  virtual void SetOnNewDuplicateAdded(const THierarchicalObjectEvent& pValue) = 0;
  virtual THierarchicalObjectEvent GetOnNewDuplicateAdded() = 0;
};

class TDuplicatesGroupGenerator : public TInterfacedObject, public virtual IDuplicatesGroupGenerator
{
public:
  TDuplicatesGroupGenerator() = default;
  ~TDuplicatesGroupGenerator() override;

  // pFileData must be a row that can join a group (IHasParent). An item added again after
  // its group exists stays in that group and is announced again.
  void Add(const Ref<IHierarchicalObject>& pFileData, const TMD5Hash& pHash) override;
  // Set before the first Add.
  void SetOnNewDuplicateAdded(const THierarchicalObjectEvent& pValue) override;
  THierarchicalObjectEvent GetOnNewDuplicateAdded() override;

private:
  struct TKeyHash
  {
    std::size_t operator()(const TMD5Hash& pHash) const noexcept { return std::size_t(pHash.HashValueLow()); }
  };

  std::mutex fLock; // guards fFileGroups and the announcement
  // The first item of a key, or the group once there are two.
  std::unordered_map<TMD5Hash, Ref<IHierarchicalObject>, TKeyHash> fFileGroups;
  THierarchicalObjectEvent fOnNewDuplicateAdded;
};

// The similar-name form of an item: its name without extension with the usual copy
// suffixes taken off (" - copy", " V2", " (2)", "_3" and the like), then "." and its
// extension. Any thread.
QString SimilarFileName(const Ref<IHierarchicalBase>& pItem);
// The same for a name without extension and an extension.
QString SimilarFileName(const QString& pNameWithoutExtension, const QString& pExtension);
