/*
 * Ties a root to the state it is compared with and undoes that tie again. Both Create overloads go
 * through Make, which fills the record, subscribes the observing root to the comparison root's
 * elements and marks the start node. Reset takes this apart in order: start folder, subscription,
 * comparison root. TranslatePathToCompareRoot needs no record; it maps a path between two roots by
 * their full paths, delimiters and rsUnixPaths bits.
 */
#include "scanning/Qiv.Roots.CompareData.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Observer.Unsafe.h"
#include "core/files/Qiv.PathUtils.h"
#include "enumerators/Qiv.Net.URL.h"

namespace {

TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

using TElementObserver = IObserver<Ref<IHierarchicalObject>>;
using TElementObservable = IObservable<Ref<IHierarchicalObject>>;

} // namespace

TCompareData TCompareData::Create(const Ref<IHierarchicalRoot>& pCompareRoot,
                                  const Ref<IHierarchicalRoot>& pObservingRoot, const QString& pPath,
                                  TScanCompareType pCompareType, TQivFileTime pDate)
{
  return Make(pCompareRoot, nullptr, pObservingRoot, pPath, pCompareType, pDate);
}

TCompareData TCompareData::Create(const Ref<IHierarchicalElement>& pCompareStartFolder,
                                  const Ref<IHierarchicalRoot>& pObservingRoot, const QString& pPath,
                                  TScanCompareType pCompareType, TQivFileTime pDate)
{
  TCompareData lData = Make(pCompareStartFolder ? pCompareStartFolder->GetRoot() : nullptr, pCompareStartFolder,
                            pObservingRoot, pPath, pCompareType, pDate);
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pCompareStartFolder))
    lSetter->SetValue(Own(vt_Name), pPath);
  return lData;
}

TCompareData TCompareData::Make(const Ref<IHierarchicalRoot>& pCompareRoot,
                                const Ref<IHierarchicalElement>& pCompareStartFolder,
                                const Ref<IHierarchicalRoot>& pObservingRoot, const QString& pPath,
                                TScanCompareType pCompareType, TQivFileTime pDate)
{
  TCompareData lData;
  lData.Path = pPath;
  lData.CompareType = pCompareType;
  lData.Date = pDate;
  lData.CompareRoot = pCompareRoot;
  lData.fCompareStartNode = pCompareStartFolder;
  const Ref<TElementObservable> lObservable = Supports<TElementObservable>(pCompareRoot);
  const Ref<TElementObserver> lObserver = Supports<TElementObserver>(pObservingRoot);
  if (lObservable && lObserver) {
    // The wrapper gets a bare pointer, so Reset has to run while the observing root still exists.
    lData.CompareObserver = ::Make<TUnsafeObserver<Ref<IHierarchicalObject>>>(lObserver.get());
    lObservable->Subscribe(lData.CompareObserver);
  }
  // CompareStartNode reads CompareRoot and fCompareStartNode, so both must be set before this
  // call.
  if (const Ref<IHierarchicalElement> lStart = lData.CompareStartNode())
    lStart->ChangeFolderStatesInterlocked({fsCreatedForComparison, fsIsRoot}, {});
  return lData;
}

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
  // Only a folder given to Create is disposed here, not a root folder reached through CompareRoot.
  // Copies of the record share it, so it ends for them too.
  if (fCompareStartNode) {
    if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(fCompareStartNode))
      lDisposable->Dispose();
    fCompareStartNode = nullptr;
  }
  // Must precede the release of CompareRoot, through which the observable is reached. A second
  // Reset finds no root and skips this.
  if (CompareObserver && CompareRoot)
    if (const Ref<TElementObservable> lObservable = Supports<TElementObservable>(CompareRoot))
      lObservable->Unsubscribe(CompareObserver);
  if (CompareRoot && (CompareRoot->GetState() & rsComparisonSource) != 0)
    CompareRoot->Dispose();
  CompareRoot = nullptr;
}

QString TCompareData::TranslatePathToCompareRoot(const QString& pPath, const Ref<IHierarchicalRoot>& pSourceRoot,
                                                 const Ref<IHierarchicalRoot>& pTargetRoot)
{
  const QString lSource = TPath::ExcludeTrailingPathDelimiter(pSourceRoot->GetFormattedString(Own(vt_FullPath)));
  const QString lTarget = TPath::ExcludeTrailingPathDelimiter(pTargetRoot->GetFormattedString(Own(vt_FullPath)));
  if (!pPath.startsWith(lSource)) {
    // Two roots with the same full path need no translation, so even a path outside them is
    // returned unchanged.
    if (lSource != lTarget)
      throw EInvalidOperation(QStringLiteral("The given path {0} has to relate to the source root {1}")
                                  .replace(QStringLiteral("{0}"), pPath)
                                  .replace(QStringLiteral("{1}"), lSource));
    return pPath;
  }
  QString lRest = pPath.mid(lSource.size());
  const bool lSourceUnix = (pSourceRoot->GetState() & rsUnixPaths) != 0;
  const bool lTargetUnix = (pTargetRoot->GetState() & rsUnixPaths) != 0;
  if (lSourceUnix && !lTargetUnix)
    lRest = TURL::Decode(lRest);
  else if (!lSourceUnix && lTargetUnix && !lRest.isEmpty())
    lRest = TURL::EncodePath(lRest);
  const QString lSourceDelimiter = pSourceRoot->GetFormattedString(Own(vt_PathDelimiter));
  const QString lTargetDelimiter = pTargetRoot->GetFormattedString(Own(vt_PathDelimiter));
  // QString::replace with an empty search text would insert the target's delimiter around every
  // character.
  if (!lSourceDelimiter.isEmpty())
    lRest.replace(lSourceDelimiter, lTargetDelimiter);
  // A source root "/" keeps its delimiter, so "/etc" leaves "etc" and needs one in front. An empty
  // rest gets none: the source root maps to the bare target path.
  if (!lRest.isEmpty() && !lRest.startsWith(lTargetDelimiter))
    lRest.prepend(lTargetDelimiter);
  return lTarget + lRest;
}
