/*
 * Ties a scan to the root or folder it is compared with. Setting up subscribes the observing root
 * to changes of the comparison root and marks the start folder as the root of a comparison. Reset
 * undoes the subscription and disposes what belongs to the comparison.
 */
#include "model/Korvalin.CompareData.h"

#include "core/containers/Qiv.Generics.Observer.Unsafe.h"

namespace {

using TElementObserver = IObserver<Ref<IHierarchicalObject>>;
using TElementObservable = IObservable<Ref<IHierarchicalObject>>;

} // namespace

TCompareData::TCompareData(const Ref<IHierarchicalRoot>& pCompareRoot, const Ref<IHierarchicalRoot>& pObservingRoot,
                           const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate)
{
  Init(pCompareRoot, pObservingRoot, pPath, pCompareType, pDate);
}

TCompareData::TCompareData(const Ref<IHierarchicalElement>& pCompareStartFolder,
                           const Ref<IHierarchicalRoot>& pObservingRoot, const QString& pPath,
                           TScanCompareType pCompareType, TQivFileTime pDate)
{
  // Set before Init, which marks whatever CompareStartNode returns; otherwise the root's top
  // folder would be marked instead.
  fCompareStartNode = pCompareStartFolder;
  Init(pCompareStartFolder ? pCompareStartFolder->GetRoot() : nullptr, pObservingRoot, pPath, pCompareType, pDate);
  // Needs Path, so it has to follow Init. The start folder then shows the comparison path as its
  // name.
  if (Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pCompareStartFolder))
    lSetter->SetValue(TViewTypeHelper::ToMetaData(vt_Name), Path);
}

void TCompareData::Init(const Ref<IHierarchicalRoot>& pCompareRoot, const Ref<IHierarchicalRoot>& pObservingRoot,
                        const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate)
{
  Path = pPath;
  CompareType = pCompareType;
  Date = pDate;
  CompareRoot = pCompareRoot;
  Ref<TElementObservable> lObservable = Supports<TElementObservable>(CompareRoot);
  Ref<TElementObserver> lObserver = Supports<TElementObserver>(pObservingRoot);
  // The observer is built on a bare pointer, so the observing root has to outlive the
  // subscription, which Reset ends.
  if (lObservable && lObserver) {
    // The comparison root must not keep the comparing root alive.
    CompareObserver = Make<TUnsafeObserver<Ref<IHierarchicalObject>>>(lObserver.get());
    lObservable->Subscribe(CompareObserver);
  }
  if (Ref<IHierarchicalElement> lStart = CompareStartNode())
    lStart->ChangeFolderStatesInterlocked({fsCreatedForComparison, fsIsRoot}, {});
}

// A folder given explicitly takes precedence over the comparison root's top folder. The result is
// null when there is neither.
Ref<IHierarchicalElement> TCompareData::CompareStartNode() const
{
  if (fCompareStartNode)
    return fCompareStartNode;
  return CompareRoot ? CompareRoot->GetRootFolder() : nullptr;
}

void TCompareData::Reset()
{
  Path.clear();
  Date = TQivFileTime();
  // Covers only a folder passed to the constructor; the top folder of a root is left to that root.
  if (fCompareStartNode) {
    if (Ref<IDisposable> lDisposable = Supports<IDisposable>(fCompareStartNode))
      lDisposable->Dispose();
    fCompareStartNode = nullptr;
  }
  // Has to happen while CompareRoot is still set and not yet disposed, since the subscription is
  // ended through it.
  if (CompareObserver) {
    if (Ref<TElementObservable> lObservable = Supports<TElementObservable>(CompareRoot))
      lObservable->Unsubscribe(CompareObserver);
  }
  // Only a root flagged as a comparison source is disposed; another one is merely let go and stays
  // usable for its other holders.
  if (CompareRoot && (CompareRoot->GetState() & rsComparisonSource) != 0)
    CompareRoot->Dispose();
  CompareRoot = nullptr;
}
