// The search result list: following the roots of the searches, passing item changes on,
// removals of items shown under groups, and removal by a condition.
#include "tests/model/SearchResultTestSupport.h"

#include <gtest/gtest.h>

namespace {

Ref<IHierarchicalObject> Result(const QString& pName)
{
  return TestItem(htFile, pName);
}

Ref<TTestGroup> Group(const QString& pName, const QStringList& pChildren)
{
  auto lGroup = Make<TTestGroup>(pName);
  for (const QString& lChild : pChildren)
    lGroup->GetChildList()->Add(Result(lChild));
  return lGroup;
}

THierarchicalObjectCondition NameIn(const QStringList& pNames)
{
  return [pNames](const Ref<IHierarchicalObject>& pObject) { return pNames.contains(pObject->GetObjectName()); };
}

QStringList ChildNames(const Ref<TTestGroup>& pGroup)
{
  QStringList lNames;
  for (const Ref<IHierarchicalObject>& lChild : pGroup->GetChildList()->ToArray())
    lNames.append(lChild->GetObjectName());
  return lNames;
}

TEST(SearchResultList, FollowsTheRootsOfTheSearches)
{
  auto lRoots = Make<TTestRootList>();
  auto lFirst = Make<TObservingRoot>();
  lRoots->AddRoot(lFirst);
  auto lList = Make<TSearchResultList>(lRoots);
  auto lHeard = Listen(lList);
  EXPECT_EQ(lRoots->ObserverCount(), 1);
  EXPECT_EQ(lFirst->ObserverCount(), 1);

  // A root added later is followed too; item changes reach the list's observers.
  auto lSecond = Make<TObservingRoot>();
  lRoots->AddRoot(lSecond);
  lFirst->Notify(Result(u"a"_qs), tvoChanged);
  lSecond->Notify(Result(u"b"_qs), tvoChanged);
  lSecond->Notify(Result(u"c"_qs), tvoAdd); // only changes are passed on
  EXPECT_EQ(lHeard->Heard(), (QStringList{u"a:changed"_qs, u"b:changed"_qs}));

  // A removed root is no longer followed.
  lRoots->RemoveRoot(lSecond);
  EXPECT_EQ(lSecond->ObserverCount(), 0);
  lHeard->Clear();
  lSecond->Notify(Result(u"d"_qs), tvoChanged);
  EXPECT_TRUE(lHeard->Heard().isEmpty());

  // Dispose lets go of every root and of the root list.
  lList->Dispose();
  EXPECT_EQ(lFirst->ObserverCount(), 0);
  EXPECT_EQ(lRoots->ObserverCount(), 0);
  lRoots->Dispose();
}

TEST(SearchResultList, RemovingAnItemShownUnderAGroupIsAnnounced)
{
  auto lList = Make<TSearchResultList>(nullptr);
  const Ref<IHierarchicalObject> lInList = Result(u"a"_qs);
  const Ref<IHierarchicalObject> lInGroup = Result(u"child"_qs);
  lList->Add(lInList);
  lList->Add(Group(u"g"_qs, {}));
  auto lHeard = Listen(lList);
  EXPECT_EQ(lList->Remove(lInList), 0);
  EXPECT_EQ(lList->Remove(lInGroup), -1);
  EXPECT_EQ(NamesOf(lList), QStringList{u"g"_qs});
  EXPECT_EQ(lHeard->Heard(), (QStringList{u"a:remove"_qs, u"child:remove"_qs}));
  lList->Dispose();
}

TEST(SearchResultList, DeleteConditional)
{
  auto lList = Make<TSearchResultList>(nullptr);
  const Ref<TTestGroup> lKeptGroup = Group(u"g1"_qs, {u"x1"_qs, u"y1"_qs});
  const Ref<TTestGroup> lNested = Group(u"n"_qs, {u"x3"_qs});
  const Ref<TTestGroup> lRemovedGroup = Group(u"x-group"_qs, {u"x2"_qs});
  lRemovedGroup->GetChildList()->Add(lNested);
  for (const Ref<IHierarchicalObject>& lItem : {Result(u"a"_qs), Ref<IHierarchicalObject>(lKeptGroup), Result(u"x0"_qs),
                                                Ref<IHierarchicalObject>(lRemovedGroup)})
    lList->Add(lItem);
  auto lHeard = Listen(lList);

  lList->DeleteConditional(
      [](const Ref<IHierarchicalObject>& pObject) { return pObject->GetObjectName().startsWith(QLatin1Char('x')); },
      nullptr);

  EXPECT_EQ(NamesOf(lList), (QStringList{u"a"_qs, u"g1"_qs}));
  // Children stay in their groups; the walk goes from the last item to the first, a
  // group's children depth-first.
  EXPECT_EQ(ChildNames(lKeptGroup), (QStringList{u"x1"_qs, u"y1"_qs}));
  EXPECT_EQ(lHeard->Heard(),
            (QStringList{u"x2:remove"_qs, u"x3:remove"_qs, u"x-group:remove"_qs, u"x0:remove"_qs, u"x1:remove"_qs}));
  EXPECT_EQ(lList->GetCount(), 2);
  lList->Dispose();
}

TEST(SearchResultList, CancelledDeleteKeepsWhatIsLeft)
{
  auto lList = Make<TSearchResultList>(nullptr);
  for (const QString& lName : {u"a"_qs, u"b"_qs, u"c"_qs})
    lList->Add(Result(lName));
  const Ref<IQivProgressControl> lProgress = CreateProgressControl();
  lList->DeleteConditional(
      [&](const Ref<IHierarchicalObject>& pObject) {
        lProgress->Cancel(); // the user cancels after the first removal
        return pObject->GetObjectName() != u"a"_qs;
      },
      lProgress);
  EXPECT_EQ(NamesOf(lList), (QStringList{u"a"_qs, u"b"_qs}));
  lList->Dispose();
}

TEST(SearchResultList, ObserversMayReadTheListWhenToldAboutRemovals)
{
  auto lList = Make<TSearchResultList>(nullptr);
  lList->Add(Result(u"a"_qs));
  lList->Add(Result(u"b"_qs));
  // An observer that reads the list while it is told: the lock must be released by then.
  class TReader : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
  {
  public:
    explicit TReader(TSearchResultList* pList)
        : fList(pList)
    {
    }
    void Update(const Ref<IHierarchicalObject>&, TElementOperation) override
    {
      fCounts.append(fList->ToArray().size());
    }
    TSearchResultList* fList;
    QList<qsizetype> fCounts;
  };
  auto lReader = Make<TReader>(lList.get());
  Supports<IObservable<Ref<IHierarchicalObject>>>(lList)->Subscribe(lReader);
  lList->DeleteConditional(NameIn({u"a"_qs, u"b"_qs}), nullptr);
  EXPECT_EQ(lReader->fCounts, (QList<qsizetype>{0, 0}));
  Supports<IObservable<Ref<IHierarchicalObject>>>(lList)->Unsubscribe(lReader);
  lList->Dispose();
}

} // namespace
