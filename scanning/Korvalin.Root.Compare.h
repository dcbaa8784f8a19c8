// The comparison of a root's tree with another tree (an earlier scan read from a file or a
// snapshot, or another path scanned live): the cache of compare partners a root keeps
// while it compares. TCustomRoot's comparison operations live in Korvalin.Root.Compare.cpp.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QHash>

// The partner of each element of the comparing root's tree that was asked for, in the
// compare root's tree. Holds both nodes (so that a key is never a freed address); emptied
// whenever either tree may have changed. No lock of its own: the root guards it with its
// write lock.
class TCompareCache : public TInterfacedObject
{
public:
  // The cached partner of pElement; false when none is cached.
  bool Find(IHierarchicalElement* pElement, Ref<IHierarchicalElement>& pPartner) const;
  void Add(const Ref<IHierarchicalElement>& pElement, const Ref<IHierarchicalElement>& pPartner);
  void Clear() { fPairs.clear(); }
  int Count() const { return int(fPairs.size()); }

private:
  struct TPair
  {
    Ref<IHierarchicalElement> Element;
    Ref<IHierarchicalElement> Partner;
  };
  QHash<IHierarchicalElement*, TPair> fPairs;
};
