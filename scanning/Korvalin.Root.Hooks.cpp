// TCustomRoot: the least bodies of the refresh and comparison hooks. The refresh unit
// (Korvalin.Root.Refresh.*) and the comparison unit (Korvalin.Root.Compare.*) replace
// them: a hook moves out of this file when its unit defines it.
#include "scanning/Korvalin.Root.h"

// A root without the refresh unit rescans the whole tree for a rescan of the root, and
// leaves elements alone.
void TCustomRoot::RefreshElement(const Ref<IHierarchicalElement>& pElement, bool pRescan)
{
  if (!pElement && pRescan) {
    Terminate();
    Scan();
  }
}

void TCustomRoot::RefreshPath(const QString& pPath, TElementOperation pOperation,
                              THierarchicalObjectType pHierarchicalObjectType)
{
  (void)pPath;
  (void)pOperation;
  (void)pHierarchicalObjectType;
}

void TCustomRoot::Exclude(const Ref<IHierarchicalObject>& pItem, bool pGlobally)
{
  (void)pItem;
  (void)pGlobally;
}

void TCustomRoot::CompareWithPath(const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate)
{
  (void)pPath;
  (void)pCompareType;
  (void)pDate;
}

void TCustomRoot::CompareWithRoot(const Ref<IHierarchicalRoot>& pCompareRoot, TScanCompareType pCompareType,
                                  TQivFileTime pDate)
{
  (void)pCompareRoot;
  (void)pCompareType;
  (void)pDate;
}

TCompareData TCustomRoot::GetCompareData()
{
  TReadLockGuard lLock(Synchronizer());
  return fCompareData;
}

Ref<IHierarchicalElement> TCustomRoot::GetCompareElement(const Ref<IHierarchicalElement>& pElement)
{
  (void)pElement;
  return nullptr;
}

void TCustomRoot::CompareRootChanged(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation)
{
  (void)pValue;
  (void)pOperation;
}

void TCustomRoot::ResetCompareData()
{
  TCompareData lOld;
  {
    TWriteLockGuard lLock(Synchronizer());
    lOld = std::exchange(fCompareData, TCompareData());
  }
  lOld.Reset();
}

void TCustomRoot::ClearCompareCache()
{
  TWriteLockGuard lLock(Synchronizer());
  fCompareCache = nullptr;
}

void TCustomRoot::TerminateCompareRoot() {}

void TCustomRoot::PauseCompareRoot(bool pValue)
{
  (void)pValue;
}

void TCustomRoot::CompareAfterScanFinished() {}
