// Test doubles for the presenter framework: a delay queue that the test drains itself, a
// small scan root (TBaseRoot) whose state the test switches, tree elements that belong to
// it, presenters that record what reaches them, and a window that answers visibility from
// a set.
#pragma once

#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/framework/Qiv.Presenter.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"
#include "scanning/Qiv.Roots.Base.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace PresenterTest {

// Holds the delayed procedures until the test drains them; DropPending forgets those of a
// disposed owner (their closures hold the owner).
class TManualDelayQueue : public TInterfacedObject, public virtual IPresenterDelayQueue
{
public:
  struct TEntry
  {
    std::function<void()> Procedure;
    int32_t Delay = 0;
    Ref<ICancellationIndicator> Cancellation;
  };

  void QueueDelayed(std::function<void()> pProcedure, int32_t pDelay,
                    const Ref<ICancellationIndicator>& pCancellation) override
  {
    std::lock_guard lGuard(fLock);
    fEntries.push_back({std::move(pProcedure), pDelay, pCancellation});
  }
  void DropPending(ICancellationIndicator* pCancellation) override
  {
    std::vector<TEntry> lDropped; // released after the lock: they may hold the last reference
    {
      std::lock_guard lGuard(fLock);
      for (auto lIt = fEntries.begin(); lIt != fEntries.end();)
        if (lIt->Cancellation.get() == pCancellation) {
          lDropped.push_back(std::move(*lIt));
          lIt = fEntries.erase(lIt);
        } else {
          ++lIt;
        }
    }
  }
  // The delays of the pending procedures, in order of queueing.
  QList<int32_t> Delays()
  {
    std::lock_guard lGuard(fLock);
    QList<int32_t> lResult;
    for (const TEntry& lEntry : fEntries)
      lResult.append(lEntry.Delay);
    return lResult;
  }
  // Lets every pending delay pass: runs the procedures whose owner is not cancelled, as the
  // pool would when their time comes. Answers how many ran.
  int Drain()
  {
    std::vector<TEntry> lEntries;
    {
      std::lock_guard lGuard(fLock);
      lEntries.swap(fEntries);
    }
    int lRan = 0;
    for (TEntry& lEntry : lEntries)
      if (!lEntry.Cancellation || !lEntry.Cancellation->IsCancellationRequested()) {
        lEntry.Procedure();
        ++lRan;
      }
    return lRan;
  }

private:
  std::mutex fLock;
  std::vector<TEntry> fEntries; // guarded by fLock
};

class TTestRoot;

// A tree element of a test root. The parent and the root are not counted (the tree is held
// from its top, the root holds its folder).
class TTestElement : public TInterfacedObject, public virtual IHierarchicalElement
{
public:
  TTestElement(TTestRoot* pRoot, TTestElement* pParent, QString pName, THierarchicalObjectType pType = htFolder)
      : fRoot(pRoot)
      , fParent(pParent)
      , fName(std::move(pName))
      , fType(pType)
  {
  }

  Ref<TTestElement> Add(const QString& pName, THierarchicalObjectType pType = htFolder)
  {
    Ref<TTestElement> lChild = Make<TTestElement>(fRoot, this, pName, pType);
    fChildren.append(lChild);
    return lChild;
  }
  void SetValue(const TShellColumnId& pColumn, int64_t pValue)
  {
    std::lock_guard lGuard(fLock);
    fValues.insert(pColumn, pValue);
  }

  // The error text the element answers for vt_Error (none: empty, as an element without error).
  void SetError(const QString& pError)
  {
    std::lock_guard lGuard(fLock);
    fError = pError;
  }
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == Own(vt_Error)) {
      std::lock_guard lGuard(fLock);
      return fError;
    }
    return QString::number(GetPlainValue(pColumn));
  }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    std::lock_guard lGuard(fLock);
    return fValues.value(pColumn, NoPlainValue);
  }
  QString GetObjectName() override { return fName; }
  QString GetFullPath() override { return fParent ? fParent->GetFullPath() + QLatin1Char('/') + fName : fName; }
  TAttributes GetAttributes() override { return fType == htFolder ? 0x10 : 0; }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  int64_t GetSize() override { return 0; }
  int64_t GetAllocated() override { return 0; }
  bool IsFolder() override { return fType == htFolder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return fType; }
  Ref<IHierarchicalRoot> GetRoot() override;
  void Assign(const Ref<IHierarchicalBase>&) override {}
  Ref<IHierarchicalElement> GetParent() override { return Ref<IHierarchicalElement>(fParent); }
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel&) override
  {
    return nullptr;
  }
  Ref<IHierarchicalElement> GetSubFolder(const QString&, bool, THierarchicalObjectTypes) override { return nullptr; }
  TFolderStates GetFolderState() override { return TFolderStates::FromBits(fStates.load(std::memory_order_acquire)); }
  bool ChangeFolderStatesInterlocked(TFolderStates pInclude, TFolderStates pExclude) override
  {
    uint16_t lOld = fStates.load(std::memory_order_acquire);
    uint16_t lNew;
    do
      lNew = ((TFolderStates::FromBits(lOld) + pInclude) - pExclude).Bits();
    while (!fStates.compare_exchange_weak(lOld, lNew, std::memory_order_acq_rel));
    return lOld != lNew;
  }
  void AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}
  void SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}

private:
  TTestRoot* const fRoot;
  TTestElement* const fParent;
  const QString fName;
  const THierarchicalObjectType fType;
  std::atomic<uint16_t> fStates{0};
  QList<Ref<TTestElement>> fChildren;
  std::mutex fLock;
  QHash<TShellColumnId, int64_t> fValues; // guarded by fLock
  QString fError;                         // guarded by fLock
};

// A scan root with a fixed tree; the test switches its state and scan time and counts the
// subscriptions of observers.
class TTestRoot : public TBaseRoot
{
public:
  explicit TTestRoot(const QString& pPath)
      : TBaseRoot(pPath)
  {
    ExcludeStates(rsInitializing);
    fFolder = Make<TTestElement>(this, nullptr, pPath);
  }

  Ref<IHierarchicalElement> GetRootFolder() override { return Ref<IHierarchicalElement>(fFolder.get()); }
  Ref<TTestElement> Folder() const { return fFolder; }
  void Scan() override {}

  // The scan started now (its time stamp) and runs.
  void StartScan(TQivFileTime pStart)
  {
    SetScanTimeStamp(pStart);
    IncludeStates(rsScanning);
  }
  void FinishScan() { ExcludeStates(rsScanning); }

  void Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override
  {
    fSubscribed.fetch_add(1);
    TBaseRoot::Subscribe(pObserver);
  }
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override
  {
    fUnsubscribed.fetch_add(1);
    TBaseRoot::Unsubscribe(pObserver);
  }
  int Subscribed() const { return fSubscribed.load(); }
  int Unsubscribed() const { return fUnsubscribed.load(); }

private:
  Ref<TTestElement> fFolder;
  std::atomic<int> fSubscribed{0};
  std::atomic<int> fUnsubscribed{0};
};

inline Ref<IHierarchicalRoot> TTestElement::GetRoot()
{
  return Ref<IHierarchicalRoot>(static_cast<IHierarchicalRoot*>(fRoot));
}

// What reached a presenter: its Update calls (object and level) and its status updates.
struct TUpdateRecord
{
  IInterface* Object = nullptr; // identity only
  TUpdateLevel Level = ualRepaint;
};

// A presenter of the disk-space layer that records what reaches it. The delay queue is the
// test's.
template <class TBase>
class TRecordingPresenterOf : public TBase
{
public:
  TRecordingPresenterOf(const Ref<IPresenterManager<IHierarchicalElement>>& pManager, const TPresenterID& pId,
                        const Ref<IPresenterDelayQueue>& pQueue)
      : TBase(pManager, pId)
  {
    this->SetDelayQueue(pQueue);
  }

  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override
  {
    {
      std::lock_guard lGuard(fLock);
      fUpdates.append({ObjectIdentity(pToDisplay.get()), pUpdateLevel});
    }
    TBase::Update(pToDisplay, pUpdateLevel);
  }
  using TBase::Update;
  void Dispose() override
  {
    fDisposeCount.fetch_add(1);
    TBase::Dispose();
  }

  QList<TUpdateRecord> Updates()
  {
    std::lock_guard lGuard(fLock);
    return fUpdates;
  }
  void ClearRecords()
  {
    std::lock_guard lGuard(fLock);
    fUpdates.clear();
    fStatusLevels.clear();
  }
  QList<TUpdateLevel> StatusLevels()
  {
    std::lock_guard lGuard(fLock);
    return fStatusLevels;
  }
  int DisposeCount() const { return fDisposeCount.load(); }
  // The delay of merged updates (500 unless set).
  void SetDelay(int32_t pDelay) { fDelay.store(pDelay); }

  using TBase::DoUpdateElement;
  using TBase::SetCurrentHierarchicalObject;

protected:
  void UpdateStatus(TUpdateLevel pUpdateLevel) override
  {
    std::lock_guard lGuard(fLock);
    fStatusLevels.append(pUpdateLevel);
  }
  int32_t GetUpdateDelay(TElementOperation pOperation) override
  {
    const int32_t lDelay = fDelay.load();
    return lDelay < 0 ? TBase::GetUpdateDelay(pOperation) : lDelay;
  }

private:
  std::mutex fLock;
  QList<TUpdateRecord> fUpdates;     // guarded by fLock
  QList<TUpdateLevel> fStatusLevels; // guarded by fLock
  std::atomic<int> fDisposeCount{0};
  std::atomic<int32_t> fDelay{-1};
};

using TRecordingPresenter = TRecordingPresenterOf<TVizoZorerEvorizizuzPresenter<IHierarchicalElement>>;
using TRecordingBasePresenter = TRecordingPresenterOf<TPresenter<IHierarchicalElement>>;

// A window whose visible views are a set the test changes. Main thread.
class TTestView : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override { return fVisible.contains(pPresenterID); }
  void ActivateViewState(const TPresenterID&) override {}
  void SetVisible(const TPresenterID& pPresenterID, bool pVisible)
  {
    if (pVisible)
      fVisible.insert(pPresenterID);
    else
      fVisible.remove(pPresenterID);
  }

private:
  QSet<TPresenterID> fVisible;
};

// Publishes a settings snapshot changed by pChange for the test's lifetime.
class TSettingsScope
{
public:
  explicit TSettingsScope(const std::function<void(TModelSettings&)>& pChange) { Apply(pChange); }
  ~TSettingsScope() { TModelSettings::SetCurrent(nullptr); }
  void Apply(const std::function<void(TModelSettings&)>& pChange)
  {
    auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
    pChange(*lSettings);
    TModelSettings::SetCurrent(std::move(lSettings));
  }
};

} // namespace PresenterTest
