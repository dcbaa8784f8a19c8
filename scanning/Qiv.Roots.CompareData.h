// TCompareData: what a root is compared with (the comparison root and the node where the
// comparison tree starts), how, under which name and from which date, and the observer
// through which the comparing root follows the comparison tree; and the translation of a
// path of one root into the corresponding path of another.
//
// A value record: copies share the referenced objects. Not guarded: the comparing root
// guards its record.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>

enum TScanCompareType : uint8_t { sctUnknown, sctXML, sctSnapshot, sctPath };
QIV_ENUM_NAMES(TScanCompareType, "sctUnknown", "sctXML", "sctSnapshot", "sctPath");

struct TCompareData
{
  TScanCompareType CompareType = sctUnknown;
  Ref<IHierarchicalRoot> CompareRoot;
  Ref<IObserver<Ref<IHierarchicalObject>>> CompareObserver;
  QString Path;
  TQivFileTime Date;

  // Compared with pCompareRoot. When that root is observable and pObservingRoot observes
  // tree elements, the observing root is subscribed through a wrapper that does not keep
  // it alive (Reset unsubscribes it). The start node is marked as created for comparison
  // and as a root.
  static TCompareData Create(const Ref<IHierarchicalRoot>& pCompareRoot, const Ref<IHierarchicalRoot>& pObservingRoot,
                             const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate);
  // Compared with a folder of its own (a scan file read into a new folder, the combined
  // comparison of the virtual root): the folder's root is the comparison root, the folder
  // the start node, which is named pPath.
  static TCompareData Create(const Ref<IHierarchicalElement>& pCompareStartFolder,
                             const Ref<IHierarchicalRoot>& pObservingRoot, const QString& pPath,
                             TScanCompareType pCompareType, TQivFileTime pDate);

  // The start folder when one was given, else the comparison root's root folder; nil
  // without a comparison root.
  Ref<IHierarchicalElement> CompareStartNode() const;
  // Whether the compared state can still be read live (a snapshot or a path).
  bool CanQueryLiveData() const { return CompareType == sctSnapshot || CompareType == sctPath; }
  // Compares with nothing any more: the start folder is disposed, the observer
  // unsubscribed, a comparison root made only for this comparison disposed. The type and
  // the observer field keep their values.
  void Reset();

  // pPath of pSourceRoot as the corresponding path of pTargetRoot: the root part is
  // exchanged, the rest encoded or decoded between address and plain paths and given the
  // target's delimiter. Raises EInvalidOperation "The given path {0} has to relate to the
  // source root {1}" for a path outside the source root (unless both roots have one path).
  static QString TranslatePathToCompareRoot(const QString& pPath, const Ref<IHierarchicalRoot>& pSourceRoot,
                                            const Ref<IHierarchicalRoot>& pTargetRoot);

private:
  static TCompareData Make(const Ref<IHierarchicalRoot>& pCompareRoot,
                           const Ref<IHierarchicalElement>& pCompareStartFolder,
                           const Ref<IHierarchicalRoot>& pObservingRoot, const QString& pPath,
                           TScanCompareType pCompareType, TQivFileTime pDate);

  Ref<IHierarchicalElement> fCompareStartNode;
};
