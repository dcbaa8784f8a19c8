// Test doubles around the search result list: the root list of the searches, roots that
// announce item changes, result groups, and an observer that records what it hears.
#pragma once

#include "core/containers/Qiv.Generics.HashSet.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "tests/model/HierarchicalTestSupport.h"

#include <QStringList>
#include <mutex>

// A root that announces changes of its items.
class TObservingRoot : public TTestRoot, public virtual IObservable<Ref<IHierarchicalObject>>
{
public:
  // Subscribing, unsubscribing and notifying go straight to fItems, so the root keeps no observer
  // list of its own and a test can trigger a report by calling Notify.
  void Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override { fItems->Subscribe(pObserver); }
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override
  {
    fItems->Unsubscribe(pObserver);
  }
  void Notify(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    fItems->Notify(pValue, pOperation);
  }
  // The item observable is disposed before the base root, so TTestRoot::Dispose runs when the
  // observers have already been let go.
  void Dispose() override
  {
    fItems->Dispose();
    TTestRoot::Dispose();
  }
  // Counts the observers held at this moment, which lets a test check that a list under test has
  // unsubscribed.
  int ObserverCount() { return int(fItems->ToArray().size()); }

private:
  const Ref<TObservable<Ref<IHierarchicalObject>>> fItems = Make<TObservable<Ref<IHierarchicalObject>>>();
};

// The roots of the searches.
class TTestRootList : public TInterfacedObject, public virtual ISearchRootList
{
public:
  // The root is stored before the report goes out, so an observer that enumerates the list inside
  // its callback already finds it. fRoots has no lock: changes and enumeration must come from one
  // thread at a time.
  void AddRoot(const Ref<IHierarchicalRoot>& pRoot)
  {
    fRoots.append(pRoot);
    fObservers->Notify(pRoot, tvoAdd);
  }
  void RemoveRoot(const Ref<IHierarchicalRoot>& pRoot)
  {
    // Removed first, reported second, so an observer that enumerates during the callback no longer
    // meets the root. The report goes out even if the root was not in the list.
    fRoots.removeOne(pRoot);
    fObservers->Notify(pRoot, tvoRemove);
  }
  int ObserverCount() { return int(fObservers->ToArray().size()); }

  void Subscribe(const Ref<IObserver<Ref<IHierarchicalRoot>>>& pObserver) override { fObservers->Subscribe(pObserver); }
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalRoot>>>& pObserver) override
  {
    fObservers->Unsubscribe(pObserver);
  }
  // Passes the report on without touching fRoots; a test that wants the list to change as well
  // uses AddRoot or RemoveRoot.
  void Notify(const Ref<IHierarchicalRoot>& pValue, TElementOperation pOperation) override
  {
    fObservers->Notify(pValue, pOperation);
  }
  void Dispose() override
  {
    // The roots are dropped without a tvoRemove report for them.
    fObservers->Dispose();
    fRoots.clear();
  }
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> GetEnumerator() override
  {
    return Make<TDeletionSafeEnumerator<Ref<IHierarchicalRoot>>>(fRoots);
  }

private:
  QList<Ref<IHierarchicalRoot>> fRoots;
  const Ref<TObservable<Ref<IHierarchicalRoot>>> fObservers = Make<TObservable<Ref<IHierarchicalRoot>>>();
};

// A result group (duplicates, grouped results) with its children.
class TTestGroup : public TTestItem, public virtual IHierarchicalParent
{
public:
  explicit TTestGroup(const QString& pName)
      : TTestItem(htFolder, pName)
  {
  }
  // Hands out the same list on each call, so children added through it stay in the group.
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> GetChildList() override { return fChildren; }

private:
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> fChildren =
      TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
};

// Records "name:operation" of every report.
class TRecorder : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  // Locked because reports may arrive on another thread than the one that reads them. The value
  // must not be null, as its name is read; an added "a.txt" is recorded as "a.txt:add".
  void Update(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    std::lock_guard lGuard(fLock);
    fHeard.append(pValue->GetObjectName() + QLatin1Char(':') + OperationName(pOperation));
  }
  // Returns a copy, so the caller can compare it while further reports come in.
  QStringList Heard()
  {
    std::lock_guard lGuard(fLock);
    return fHeard;
  }
  void Clear()
  {
    std::lock_guard lGuard(fLock);
    fHeard.clear();
  }

private:
  static QString OperationName(TElementOperation pOperation)
  {
    switch (pOperation) {
    case tvoAdd: return QStringLiteral("add");
    case tvoRemove: return QStringLiteral("remove");
    case tvoChanged: return QStringLiteral("changed");
    // An operation without a name is recorded by its number, so it shows up in a comparison
    // instead of being lost.
    default: return QString::number(pOperation);
    }
  }
  std::mutex fLock;
  QStringList fHeard;
};

// The list must support IObservable, as the result of the query is used unchecked. The recorder is
// returned so that the test can read or clear it later.
inline Ref<TRecorder> Listen(const Ref<TSearchResultList>& pList)
{
  auto lRecorder = Make<TRecorder>();
  Supports<IObservable<Ref<IHierarchicalObject>>>(pList)->Subscribe(lRecorder);
  return lRecorder;
}

// Keeps the order of ToArray, so comparing the result with a fixed list checks the order too.
inline QStringList NamesOf(const Ref<TSearchResultList>& pList)
{
  QStringList lNames;
  for (const Ref<IHierarchicalObject>& lItem : pList->ToArray())
    lNames.append(lItem->GetObjectName());
  return lNames;
}
