// What a scan is compared with: an earlier state of the same target (a scan file, a
// snapshot or a live path), given as the root of the comparison tree and the node where
// the comparison starts, with its kind, name and date, and the observer through which the
// comparing root follows changes of the comparison tree.
//
// TCompareData is a value: copies share the roots, nodes and observer they refer to. A
// default record compares with nothing. Not synchronised: the owning root guards it.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <cstdint>

// What a scan is compared with.
enum TScanCompareType : uint8_t { sctUnknown, sctXML, sctSnapshot, sctPath };
QIV_ENUM_NAMES(TScanCompareType, "sctUnknown", "sctXML", "sctSnapshot", "sctPath");

struct TCompareData
{
  TScanCompareType CompareType = sctUnknown;
  // The node where the comparison tree starts; nil: the comparison root's root folder.
  Ref<IHierarchicalElement> fCompareStartNode;
  Ref<IHierarchicalRoot> CompareRoot;
  // The comparing root's observer of tree elements, subscribed to the comparison root, or
  // nil.
  Ref<IObserver<Ref<IHierarchicalObject>>> CompareObserver;
  // The name of the comparison (the start node's name).
  QString Path;
  // The date of the compared state; 0: none.
  TQivFileTime Date;

  TCompareData() = default;
  // A comparison with pCompareRoot. When the comparison root is observable and
  // pObservingRoot observes elements, a wrapper that forwards to pObservingRoot without
  // keeping it alive is subscribed to the comparison root (Reset unsubscribes it; the
  // observing root must reset its data before it ends). The start node gets
  // fsCreatedForComparison and fsIsRoot.
  TCompareData(const Ref<IHierarchicalRoot>& pCompareRoot, const Ref<IHierarchicalRoot>& pObservingRoot,
               const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate);
  // A comparison that starts at pCompareStartFolder (of its root): as above, and the
  // folder is named pPath.
  TCompareData(const Ref<IHierarchicalElement>& pCompareStartFolder, const Ref<IHierarchicalRoot>& pObservingRoot,
               const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate);

  // fCompareStartNode when set, else the comparison root's root folder; nil without a
  // comparison root.
  Ref<IHierarchicalElement> CompareStartNode() const;
  // Whether the compared state can still be read from a live source (a snapshot or a
  // path), not only from what was loaded (a scan file).
  bool CanQueryLiveData() const noexcept { return CompareType == sctSnapshot || CompareType == sctPath; }
  // Ends the comparison: clears Path and Date, disposes and drops the start node,
  // unsubscribes the observer from the comparison root, disposes the comparison root when
  // it was created only for this comparison (rsComparisonSource) and drops it. CompareType
  // and the CompareObserver field keep their values.
  void Reset();

private:
  void Init(const Ref<IHierarchicalRoot>& pCompareRoot, const Ref<IHierarchicalRoot>& pObservingRoot,
            const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate);
};
