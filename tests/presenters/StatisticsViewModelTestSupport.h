// Test doubles for the statistics, details and top-files view models: a folder with real
// extension and owner arrays (TTestItem of the model tests), a root with compared
// counterparts, file type groups in force through the service container, and a folder whose
// filtered enumeration is answered from its children (at once or when a gate opens).
#pragma once

#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "tests/model/HierarchicalTestSupport.h"

#include <QList>
#include <condition_variable>
#include <mutex>
#include <utility>

// Adds pFiles files of pSize bytes each (allocated: the next 4096 multiple) under pKey.
inline void AddFiles(const Ref<ICustomAssocSizeArray>& pArray, const QString& pKey, int pFiles, int64_t pSize)
{
  const int64_t lAllocated = (pSize + 4095) / 4096 * 4096;
  for (int lFile = 0; lFile < pFiles; ++lFile)
    pArray->AddSizes(pKey, FileOf(pSize, lAllocated));
}

// The keys of the rows, in row order.
inline QStringList KeysOf(const Ref<IViewModelRows>& pRows)
{
  QStringList lKeys;
  if (!pRows)
    return lKeys;
  const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lRows = pRows->GetEnumerator();
  while (lRows->MoveNext())
    lKeys.append(lRows->GetCurrent()->GetFormattedString(Own(vt_Name)));
  return lKeys;
}

inline QList<Ref<IMetaDataFormatter>> RowsOf(const Ref<IViewModelRows>& pRows)
{
  QList<Ref<IMetaDataFormatter>> lList;
  if (!pRows)
    return lList;
  const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lRows = pRows->GetEnumerator();
  while (lRows->MoveNext())
    lList.append(lRows->GetCurrent());
  return lList;
}

// The row of pKey; nil when there is none.
inline Ref<IMetaDataFormatter> RowOf(const Ref<IViewModelRows>& pRows, const QString& pKey)
{
  for (const Ref<IMetaDataFormatter>& lRow : RowsOf(pRows))
    if (lRow->GetFormattedString(Own(vt_Name)) == pKey)
      return lRow;
  return nullptr;
}

// Answers the file type groups it was given.
class TStatGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  explicit TStatGroupsProvider(Ref<IFileTypeGroups> pGroups = nullptr)
      : fGroups(std::move(pGroups))
  {
  }
  Ref<IFileTypeGroups> GetFileTypeGroups() override { return fGroups; }

private:
  Ref<IFileTypeGroups> fGroups;
};

// A tree element that offers no statistics (it refuses IDistributionProvider).
class TElementWithoutStatistics : public TTestItem
{
public:
  using TTestItem::TTestItem;
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IDistributionProvider>())
      return nullptr;
    return TTestItem::QueryInterface(pQuery);
  }
};

// Puts pGroups in force for the life of the object.
class TFileTypeGroupsScope
{
public:
  explicit TFileTypeGroupsScope(const Ref<IFileTypeGroups>& pGroups)
  {
    TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TStatGroupsProvider>().DelegateTo(
        [pGroups](const QVariantList&) {
          return Ref<IInterface>(Ref<IFileTypeGroupsProvider>(Make<TStatGroupsProvider>(pGroups)));
        });
    TQivGlobalContainer::Build();
  }
  ~TFileTypeGroupsScope() { TQivGlobalContainer::Finalize(); }
  TFileTypeGroupsScope(const TFileTypeGroupsScope&) = delete;
  TFileTypeGroupsScope& operator=(const TFileTypeGroupsScope&) = delete;
};

// A future that completes when Open is called.
class TGateFuture : public TInterfacedObject, public virtual IFuture<Ref<IHierarchicalElementEnumerator>>
{
public:
  explicit TGateFuture(Ref<IHierarchicalElementEnumerator> pValue)
      : fValue(std::move(pValue))
  {
  }
  void Open()
  {
    {
      const std::lock_guard lGuard(fLock);
      fOpen = true;
    }
    fOpened.notify_all();
  }
  Ref<IHierarchicalElementEnumerator> GetValue() override
  {
    std::unique_lock lGuard(fLock);
    fOpened.wait(lGuard, [this] { return fOpen; });
    return fValue;
  }
  TTaskStatus TryGetValue(uint64_t, Ref<IHierarchicalElementEnumerator>& pValue) override
  {
    const std::lock_guard lGuard(fLock);
    if (!fOpen)
      return TTaskStatus::Running;
    pValue = fValue;
    return TTaskStatus::Completed;
  }
  TTaskStatus GetStatus() override
  {
    const std::lock_guard lGuard(fLock);
    return fOpen ? TTaskStatus::Completed : TTaskStatus::Running;
  }

private:
  std::mutex fLock;
  std::condition_variable fOpened;
  bool fOpen = false;
  Ref<IHierarchicalElementEnumerator> fValue;
};

// A folder whose filtered enumeration yields its children of the level's object types, in
// the order they were added; the levels asked for are recorded. After CloseGates the
// futures complete only when OpenGates is called.
class TEnumeratedFolder : public TTestItem
{
public:
  using TTestItem::TTestItem;

  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel& pLevel) override
  {
    QList<Ref<IHierarchicalElement>> lMatching;
    {
      const std::lock_guard lGuard(fLock);
      Levels.append(pLevel);
      for (const Ref<IHierarchicalElement>& lChild : Children)
        if (pLevel.HierarchicalObjectTypes.Contains(lChild->GetHierarchicalObjectType()))
          lMatching.append(lChild);
    }
    Ref<IHierarchicalElementEnumerator> lEnumerator =
        Make<TDeletionSafeEnumerator<Ref<IHierarchicalElement>>>(std::move(lMatching));
    const std::lock_guard lGuard(fLock);
    if (!fGated)
      return Make<TImmediateFuture<Ref<IHierarchicalElementEnumerator>>>(lEnumerator);
    Ref<TGateFuture> lFuture = Make<TGateFuture>(lEnumerator);
    Gates.append(lFuture);
    return lFuture;
  }
  // Later enumerations are computed at once.
  void OpenGates()
  {
    QList<Ref<TGateFuture>> lGates;
    {
      const std::lock_guard lGuard(fLock);
      fGated = false;
      lGates = Gates;
    }
    for (const Ref<TGateFuture>& lGate : lGates)
      lGate->Open();
  }
  void CloseGates()
  {
    const std::lock_guard lGuard(fLock);
    fGated = true;
  }
  int GateCount()
  {
    const std::lock_guard lGuard(fLock);
    return int(Gates.size());
  }
  QList<TRecursionLevel> RecordedLevels()
  {
    const std::lock_guard lGuard(fLock);
    return Levels;
  }

  QList<Ref<IHierarchicalElement>> Children;

private:
  std::mutex fLock;
  bool fGated = false;
  QList<TRecursionLevel> Levels;
  QList<Ref<TGateFuture>> Gates;
};
