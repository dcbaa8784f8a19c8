// Test doubles for refreshing folder nodes: a scan root that knows the items of every
// folder level by path, answers the scan configuration, scans a branch the way a scan job
// does when asked to rescan it, can hold enumerations at a gate, and counts the change
// notifications of every node.
#pragma once

#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "sizetree/Korvalin.ScanLevel.h"
#include "tests/sizetree/FolderTestSupport.h"

#include <QHash>
#include <QSet>
#include <condition_variable>
#include <mutex>

// A list of largest files that only counts the offers.
class TRefreshTestTopSizeList : public TInterfacedObject, public virtual ITopSizeList
{
public:
  void RemovePath(const QString&) override {}
  void AddItem(const Ref<IHierarchicalBase>&, bool pCheckExisting) override
  {
    Offers++;
    if (pCheckExisting)
      CheckedOffers++;
  }
  void Reinitialize(int, bool) override {}
  void Dispose() override {}

  std::atomic<int> Offers{0};
  std::atomic<int> CheckedOffers{0};
};

class TRefreshTestRoot : public TFolderTestRoot,
                         public virtual IScanConfiguration,
                         public virtual ICancellationIndicator
{
public:
  TRefreshTestRoot() { State = RootStateValid | RootStateScanCompleted; }

  // ---- the folder levels, by the full path of the folder ("/data/a/") ----
  void SetLevel(const QString& pPath, QList<Ref<TFolderTestItem>> pItems)
  {
    std::lock_guard lGuard(fMutex);
    fLevels.insert(pPath, std::move(pItems));
  }
  void SetLevelError(const QString& pPath, int pErrorCode)
  {
    std::lock_guard lGuard(fMutex);
    fErrors.insert(pPath, pErrorCode);
  }
  // The item named pName in the level of pPath (nil when none).
  Ref<TFolderTestItem> Item(const QString& pPath, const QString& pName)
  {
    std::lock_guard lGuard(fMutex);
    for (const Ref<TFolderTestItem>& lItem : fLevels.value(pPath))
      if (lItem->Name == pName)
        return lItem;
    return nullptr;
  }
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags,
                                                const Ref<IHierarchicalBase>& pElement) override
  {
    const QString lPath = pElement->GetFullPath();
    QList<Ref<TFolderTestItem>> lItems;
    int lError = 0;
    {
      std::unique_lock lGuard(fMutex);
      ++AtGate;
      fGateChanged.wait(lGuard, [this] { return fGateOpen; });
      --AtGate;
      lItems = fLevels.value(lPath);
      lError = fErrors.value(lPath);
    }
    Enumerations++;
    // Each item as a copy: the level may change while the cursor walks it.
    QList<Ref<TFolderTestItem>> lCopies;
    for (const Ref<TFolderTestItem>& lItem : lItems) {
      Ref<TFolderTestItem> lCopy =
          Make<TFolderTestItem>(lItem->Name, lItem->Folder, lItem->Size, lItem->Allocated, lItem->Changed);
      lCopy->Path = lPath + lItem->Name;
      lCopies.append(lCopy);
    }
    return Make<TFolderTestEnumerator>(std::move(lCopies), lError);
  }

  // ---- a gate that holds enumerations ----
  // The enumerations waiting at the closed gate.
  std::atomic<int> AtGate{0};
  void CloseGate()
  {
    std::lock_guard lGuard(fMutex);
    fGateOpen = false;
  }
  void OpenGate()
  {
    {
      std::lock_guard lGuard(fMutex);
      fGateOpen = true;
    }
    fGateChanged.notify_all();
  }

  // ---- rescans ----
  // Scans pElement's branch as scan jobs do: sub-folders created and scanned, each level's
  // files summed into an accumulator and published, the accumulator kept as "[Files]"
  // node beside sub-folders.
  void AddScanJob(const Ref<IHierarchicalElement>& pElement, const Ref<IHierarchicalEnumerator>&) override
  {
    Rescans++;
    if (Ref<IFolderData> lFolder = Supports<IFolderData>(pElement))
      ScanBranch(lFolder);
  }
  void ScanBranch(const Ref<IFolderData>& pFolder)
  {
    pFolder->ChangeFolderStatesInterlocked({fsScanning}, {});
    Ref<IHierarchicalEnumerator> lLevel = CreateEnumerator({heoNoRecursive}, pFolder);
    Ref<IFolderData> lFiles = Make<TFileGroupData>(nullptr, this, nullptr);
    QList<Ref<IFolderData>> lSubFolders;
    bool lHasFiles = false;
    const Ref<ISizeData> lSize = Make<TSizeData>();
    while (lLevel->Next()) {
      const Ref<IHierarchicalBase> lItem = lLevel;
      if (lItem->IsFolder()) {
        Ref<IFolderData> lSub = pFolder->CreateSubItem(lItem);
        lSub->ChangeFolderStatesInterlocked({fsScanning}, {});
        lSubFolders.append(lSub);
      } else if (IsIncludedWithSize(lItem, lSize, false)) {
        TScanLevel::ProcessFile(lFiles, lSize, lItem, TopSizeList, false);
        lHasFiles = true;
      }
    }
    pFolder->AddSizesRecursive(lFiles);
    if (!lSubFolders.isEmpty() && lHasFiles)
      lFiles->SetParentFolder(pFolder, true);
    pFolder->ChangeFolderStatesInterlocked({}, {fsScanning});
    for (const Ref<IFolderData>& lSub : lSubFolders)
      ScanBranch(lSub);
  }

  // ---- notifications ----
  void Notify(const Ref<IHierarchicalObject>& pNode, TElementOperation pOperation) override
  {
    TFolderTestRoot::Notify(pNode, pOperation);
    std::lock_guard lGuard(fMutex);
    if (pOperation == tvoChanged)
      fChanges[pNode->GetObjectName()]++;
    fNotifications++;
  }
  // The change notifications of the node named pName since the last ForgetNotifications.
  int ChangesOf(const QString& pName)
  {
    std::lock_guard lGuard(fMutex);
    return fChanges.value(pName);
  }
  int Notifications()
  {
    std::lock_guard lGuard(fMutex);
    return fNotifications;
  }
  void ForgetNotifications()
  {
    std::lock_guard lGuard(fMutex);
    fChanges.clear();
    fNotifications = 0;
  }

  // ---- IScanConfiguration: everything but the names in Excluded ----
  bool IsIncluded(const Ref<IHierarchicalBase>& pItem, bool) override
  {
    return !Excluded.contains(pItem->GetObjectName());
  }
  bool IsIncludedWithSize(const Ref<IHierarchicalBase>& pItem, const Ref<ISizeData>& pSize, bool pCount) override
  {
    if (!IsIncluded(pItem, pCount))
      return false;
    TSizeData::Assign(Ref<IMetaDataFormatter>(pItem), Ref<IBasicSizeData>(pSize), {});
    return true;
  }
  bool IsIncludedWithValues(const Ref<IHierarchicalBase>& pItem, const Ref<IViewTypeSetter>&, bool pCount) override
  {
    return IsIncluded(pItem, pCount);
  }
  Ref<ITopSizeList> GetTopSizeList() override { return TopSizeList; }
  void ReportError(const Ref<IHierarchicalObject>&) override {}

  // ---- ICancellationIndicator: the root's scan was cancelled ----
  bool IsCancellationRequested() override { return Cancelled; }

  QSet<QString> Excluded;
  std::atomic<bool> Cancelled{false};
  Ref<TRefreshTestTopSizeList> TopSizeList = Make<TRefreshTestTopSizeList>();
  std::atomic<int> Rescans{0};

private:
  std::mutex fMutex;
  std::condition_variable fGateChanged;
  bool fGateOpen = true;
  QHash<QString, QList<Ref<TFolderTestItem>>> fLevels;
  QHash<QString, int> fErrors;
  QHash<QString, int> fChanges;
  int fNotifications = 0;
};

// The root folder of a refresh test root ("/data/"), marked as the root's folder.
inline Ref<TFolderData> MakeRefreshRootFolder(TRefreshTestRoot* pRoot)
{
  Ref<TFolderData> lFolder = MakeRootFolder(pRoot);
  lFolder->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  return lFolder;
}

// A file item of pSize bytes (allocated as many).
inline Ref<TFolderTestItem> File(const QString& pName, int64_t pSize)
{
  return Make<TFolderTestItem>(pName, false, pSize, pSize);
}

// Refreshes pNode through the interface other subsystems use.
inline void Refresh(const Ref<IFolderData>& pNode, bool pRecursive)
{
  Supports<IRefreshable>(pNode)->Refresh(pRecursive);
}

// The child pName of pParent among the kinds pTypes; empty when there is none.
inline Ref<IFolderData> Child(const Ref<IFolderData>& pParent, const QString& pName,
                              THierarchicalObjectTypes pTypes = {htFolder})
{
  return Supports<IFolderData>(pParent->GetSubFolder(pName, false, pTypes));
}
