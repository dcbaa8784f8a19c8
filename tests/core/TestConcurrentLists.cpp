/*
 * Checks what the concurrent list and its observable variant promise to callers: contents after
 * each change, the announcements sent, the errors raised and the state left behind. The fixture
 * tests share one int list whose handler records announcements, and the two table-driven tests
 * refill that list for each row. The later tests build their own lists to cover comparers,
 * interface queries, walks, item release and observers. Handlers and observers often call back
 * into the list, so these tests also depend on announcements being sent with no lock held.
 */
#include "core/containers/Qiv.Generics.Lists.h"
#include "tests/core/ContainerTestTypes.h"

#include <QList>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using TAnnouncement = std::pair<int, TCollectionChangedAction>;
using TAnnouncements = QList<TAnnouncement>;

template <class T>
void SortList(IConcurrentList<T>& pList, const Ref<IComparer<T>>& pComparer = nullptr)
{
  // The temporary Ref is built from a plain reference, so pList must already be held by another
  // Ref that keeps it alive after this call. A null comparer leaves the order to the list itself.
  Supports<ISortable<T>>(Ref<IConcurrentList<T>>(&pList))->Sort(pComparer);
}

template <class T>
void DisposeList(const Ref<IConcurrentList<T>>& pList)
{
  // Tests call this before their locals go away, because Dispose drops the change handler and with
  // it the references to those locals.
  Supports<IDisposable>(pList)->Dispose();
}

QList<int> Range(int pFirst, int pCount)
{
  QList<int> lResult;
  // Range(0, 5) gives 0, 1, 2, 3, 4. A zero or negative count gives an empty list.
  for (int i = 0; i < pCount; ++i)
    lResult.append(pFirst + i);
  return lResult;
}

// A TConcurrentList<int> whose change handler records every announcement together with
// the count the handler saw.
class ConcurrentListTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The handler reads fList, which is assigned only once Make returns. That works because it
    // first runs on a later change, not during construction.
    fList = Make<TConcurrentList<int>>([this](const int& pItem, TCollectionChangedAction pAction) {
      fAnnounced.append({pItem, pAction});
      // GetCount goes back into the list that is announcing, so this line relies on the lock being
      // free by then.
      fCountsSeen.append(fList->GetCount());
    });
  }
  // Appends to whatever the list already holds, so a caller that needs exactly pItems must empty
  // the list first. The recordings are cleared last, which leaves only changes made after Fill to
  // be checked.
  void Fill(const QList<int>& pItems)
  {
    for (int lItem : pItems)
      fList->Add(lItem);
    fAnnounced.clear();
    fCountsSeen.clear();
  }

  Ref<IConcurrentList<int>> fList;
  TAnnouncements fAnnounced;
  QList<int> fCountsSeen;
};

// One row of the change table: start from Before, run Change, then expect the contents After and
// exactly the pairs in Announced, in that order.
struct TChangeCase
{
  const char* Name;
  QList<int> Before;
  std::function<void(IConcurrentList<int>&)> Change;
  QList<int> After;
  TAnnouncements Announced;
};

TEST_F(ConcurrentListTest, EachChangeAnnouncesExactlyWhatItDid)
{
  const QList<int> cTen = Range(0, 10);
  TAnnouncements lTenRemoved;
  // Expected pairs for deleting the whole of cTen: one removal per item, lowest index first.
  for (int lItem : cTen)
    lTenRemoved.append({lItem, caRemoved});
  // A count of zero or less makes DeleteRange do nothing, even with a start such as 7 or -3 that
  // is outside the list. A count above the list size is reduced to that size, so (0, 100) on ten
  // items removes ten. Reverse announces a single caReseted with the default item 0, even for an
  // empty list, while Sort and SetItem announce nothing.
  const TChangeCase cCases[] = {
      {"add", {1}, [](auto& l) { EXPECT_EQ(l.Add(5), 1); }, {1, 5}, {{5, caAdded}}},
      {"insert at count appends", {1, 2}, [](auto& l) { l.Insert(2, 9); }, {1, 2, 9}, {{9, caAdded}}},
      {"insert in front", {1, 2}, [](auto& l) { l.Insert(0, 9); }, {9, 1, 2}, {{9, caAdded}}},
      {"insert range in array order",
       {1},
       [](auto& l) {
         l.InsertRange(0, {7, 8, 9});
       },
       {7, 8, 9, 1},
       {{7, caAdded}, {8, caAdded}, {9, caAdded}}},
      {"insert range in the middle",
       {1, 2},
       [](auto& l) {
         l.InsertRange(1, {7, 8});
       },
       {1, 7, 8, 2},
       {{7, caAdded}, {8, caAdded}}},
      {"remove absent", {1, 2}, [](auto& l) { EXPECT_EQ(l.Remove(3), -1); }, {1, 2}, {}},
      {"remove takes the lower of two equal items",
       {4, 1, 4},
       [](auto& l) { EXPECT_EQ(l.Remove(4), 0); },
       {1, 4},
       {{4, caRemoved}}},
      {"delete", {1, 2, 3}, [](auto& l) { l.Delete(1); }, {1, 3}, {{2, caRemoved}}},
      {"delete range of zero", {1, 2}, [](auto& l) { l.DeleteRange(7, 0); }, {1, 2}, {}},
      {"delete range of negative count", {1, 2}, [](auto& l) { l.DeleteRange(-3, -5); }, {1, 2}, {}},
      {"delete range in the middle",
       {1, 2, 3, 4},
       [](auto& l) { l.DeleteRange(1, 2); },
       {1, 4},
       {{2, caRemoved}, {3, caRemoved}}},
      {"delete range capped to the count", cTen, [](auto& l) { l.DeleteRange(0, 100); }, {}, lTenRemoved},
      {"clear empty", {}, [](auto& l) { l.Clear(); }, {}, {}},
      {"clear", {5, 6}, [](auto& l) { l.Clear(); }, {}, {{5, caRemoved}, {6, caRemoved}}},
      {"reverse", {1, 2, 3}, [](auto& l) { l.Reverse(); }, {3, 2, 1}, {{0, caReseted}}},
      {"reverse empty", {}, [](auto& l) { l.Reverse(); }, {}, {{0, caReseted}}},
      {"sort", {3, 1, 2}, [](auto& l) { SortList(l); }, {1, 2, 3}, {}},
      {"sort with a comparer",
       {3, 1, 2},
       [](auto& l) { SortList(l, TComparer<int>::Construct([](const int& a, const int& b) { return b - a; })); },
       {3, 2, 1},
       {}},
      {"set item", {1, 2}, [](auto& l) { l.SetItem(1, 8); }, {1, 8}, {}},
  };
  for (const TChangeCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // Clear announces the items left by the previous row. Fill then discards those records, so
    // Clear has to come first.
    fList->Clear();
    Fill(lCase.Before);
    lCase.Change(*fList);
    EXPECT_EQ(fList->ToArray(), lCase.After);
    EXPECT_EQ(fList->GetCount(), lCase.After.size());
    EXPECT_EQ(fAnnounced, lCase.Announced);
  }
}

TEST_F(ConcurrentListTest, AnnouncementIsSentAfterTheChangeAndTheLockRelease)
{
  EXPECT_EQ(fList->Add(3), 0);
  // The handler saw a count of 1, so the item was already in the list when it was announced.
  EXPECT_EQ(fCountsSeen, QList<int>{1});
  // Empties the list so that Fill leaves exactly 1, 2, 3. The removal announced here is wiped by
  // Fill and does not reach the checks below.
  fList->Delete(0);
  Fill({1, 2, 3});
  fList->Clear();
  // Clear announces after it removed everything, first item first.
  EXPECT_EQ(fCountsSeen, (QList<int>{0, 0, 0}));
  EXPECT_EQ(fAnnounced, (TAnnouncements{{1, caRemoved}, {2, caRemoved}, {3, caRemoved}}));
}

// One row of the error table: Call must raise EArgumentOutOfRangeException on a list holding
// Items.
struct TIndexErrorCase
{
  const char* Name;
  QList<int> Items;
  std::function<void(IConcurrentList<int>&)> Call;
  // When null, only the exception type is checked, not its text.
  const char* Message;
};

TEST_F(ConcurrentListTest, IndexErrorsRaiseAndLeaveTheListUnchangedAndUsable)
{
  // Insert and InsertRange accept the count itself as an index, so their first bad index on three
  // items is 4, while for GetItem, SetItem and Delete it is 3. Last on an empty list reports -1,
  // which is count - 1. DeleteRange(5, 100) on ten items still fails after its count is reduced to
  // ten, because 5 plus 10 runs past the end, and the message names 10, the first index that does
  // not exist.
  const TIndexErrorCase cCases[] = {
      {"get -1", {1, 2, 3}, [](auto& l) { l.GetItem(-1); }, "List index out of bounds (-1).  QList<int> range is 0..2"},
      {"get count",
       {1, 2, 3},
       [](auto& l) { l.GetItem(3); },
       "List index out of bounds (3).  QList<int> range is 0..2"},
      {"set count", {1, 2, 3}, [](auto& l) { l.SetItem(3, 0); }, nullptr},
      {"delete count", {1, 2, 3}, [](auto& l) { l.Delete(3); }, nullptr},
      {"delete -1", {1, 2, 3}, [](auto& l) { l.Delete(-1); }, nullptr},
      {"insert count + 1", {1, 2, 3}, [](auto& l) { l.Insert(4, 0); }, nullptr},
      {"insert -1", {1, 2, 3}, [](auto& l) { l.Insert(-1, 0); }, nullptr},
      {"insert range count + 1",
       {1, 2, 3},
       [](auto& l) {
         l.InsertRange(4, {5, 6});
       },
       nullptr},
      {"first of empty", {}, [](auto& l) { l.First(); }, "List index out of bounds (0).  QList<int> is empty"},
      {"last of empty", {}, [](auto& l) { l.Last(); }, "List index out of bounds (-1).  QList<int> is empty"},
      {"get of empty", {}, [](auto& l) { l.GetItem(0); }, nullptr},
      {"delete range past the end", Range(0, 10), [](auto& l) { l.DeleteRange(5, 100); },
       "List index out of bounds (10).  QList<int> range is 0..9"},
      {"delete range from -1", Range(0, 10), [](auto& l) { l.DeleteRange(-1, 2); }, nullptr},
  };
  for (const TIndexErrorCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fList->Clear();
    Fill(lCase.Items);
    // The exception is caught by hand, since its message has to be compared. An exception of
    // another type is not caught here.
    try {
      lCase.Call(*fList);
      ADD_FAILURE() << "no error";
    } catch (const EArgumentOutOfRangeException& lError) {
      if (lCase.Message) {
        EXPECT_EQ(lError.Message(), QString::fromUtf8(lCase.Message));
      }
    }
    EXPECT_EQ(fList->ToArray(), lCase.Items);
    EXPECT_TRUE(fAnnounced.isEmpty());
    // A failed call must not leave the list locked or otherwise unable to take changes.
    fList->Add(42);
    EXPECT_EQ(fList->Last(), 42);
  }
}

TEST_F(ConcurrentListTest, ReadsAnswerFromTheItems)
{
  // The value 5 sits at indexes 0 and 2, so IndexOf and LastIndexOf must give different answers.
  Fill({5, 6, 5, 7});
  EXPECT_EQ(fList->First(), 5);
  EXPECT_EQ(fList->Last(), 7);
  EXPECT_EQ(fList->GetItem(1), 6);
  EXPECT_EQ(fList->IndexOf(5), 0);
  EXPECT_EQ(fList->LastIndexOf(5), 2);
  EXPECT_EQ(fList->IndexOf(9), -1);
  EXPECT_EQ(fList->LastIndexOf(9), -1);
  EXPECT_TRUE(fList->Contains(7));
  EXPECT_FALSE(fList->Contains(8));
}

// A one-shot source yields 1..3 on its first walk and nothing afterwards.
TEST_F(ConcurrentListTest, AddRangeAnnouncesExactlyWhatItAppended)
{
  Fill({0});
  fList->AddRange(Make<TCountingEnumerator>(3));
  EXPECT_EQ(fList->ToArray(), (QList<int>{0, 1, 2, 3}));
  // The source yields nothing on a second walk, so AddRange cannot walk it once to append and
  // again to announce.
  EXPECT_EQ(fAnnounced, (TAnnouncements{{1, caAdded}, {2, caAdded}, {3, caAdded}}));
  // Each call saw 4, one old item plus three new ones: announcing starts only after the whole
  // range is in the list.
  EXPECT_EQ(fCountsSeen, (QList<int>{4, 4, 4}));
}

TEST_F(ConcurrentListTest, AddRangeFromAFailingSourceChangesNothing)
{
  Fill({0});
  // The source's own exception reaches the caller unchanged, with the list still at {0} and
  // nothing announced.
  EXPECT_THROW(fList->AddRange(Make<TCountingEnumerator>(5, 2)), std::runtime_error);
  EXPECT_EQ(fList->ToArray(), QList<int>{0});
  EXPECT_TRUE(fAnnounced.isEmpty());
  // A null source is accepted and adds nothing.
  fList->AddRange(nullptr);
  EXPECT_EQ(fList->GetCount(), 1);
}

TEST_F(ConcurrentListTest, AddRangeOfTheListItselfAppendsACopy)
{
  Fill({1, 2});
  // The source grows while it is being appended to. Only the two items present at the start may be
  // copied, and a walk over the live list would keep meeting its own additions.
  fList->AddRange(fList);
  EXPECT_EQ(fList->ToArray(), (QList<int>{1, 2, 1, 2}));
  EXPECT_EQ(fAnnounced, (TAnnouncements{{1, caAdded}, {2, caAdded}}));
}

TEST_F(ConcurrentListTest, HandlerMayChangeTheListFromInsideTheAnnouncement)
{
  Ref<IConcurrentList<int>> lList;
  TAnnouncements lAnnounced;
  lList = Make<TConcurrentList<int>>([&](const int& pItem, TCollectionChangedAction pAction) {
    lAnnounced.append({pItem, pAction});
    // Add(1) leads to Add(2) and that to Add(3), where the bound stops the nesting. Each value is
    // recorded before the nested Add, so the records read 1, 2, 3.
    if (pAction == caAdded && pItem < 3)
      lList->Add(pItem + 1);
  });
  lList->Add(1);
  EXPECT_EQ(lList->ToArray(), (QList<int>{1, 2, 3}));
  EXPECT_EQ(lAnnounced, (TAnnouncements{{1, caAdded}, {2, caAdded}, {3, caAdded}}));
  // lAnnounced is declared after lList and so destroyed before it. Disposing now drops the handler
  // while the variables it refers to still exist.
  DisposeList(lList);
}

TEST_F(ConcurrentListTest, HandlerErrorReachesTheCallerAfterTheChangeAndStopsFurtherAnnouncements)
{
  Ref<IConcurrentList<int>> lList;
  int lCalls = 0;
  lList = Make<TConcurrentList<int>>([&](const int&, TCollectionChangedAction) {
    // Item 1 is announced normally, item 2 throws and item 3 is never announced, so lCalls stays
    // at 2. The three items remain, because the insertion was complete before the first call.
    if (++lCalls == 2)
      throw std::runtime_error("handler failed");
  });
  EXPECT_THROW(lList->InsertRange(0, {1, 2, 3}), std::runtime_error);
  EXPECT_EQ(lCalls, 2);
  EXPECT_EQ(lList->ToArray(), (QList<int>{1, 2, 3}));
  DisposeList(lList);
}

TEST_F(ConcurrentListTest, DisposeEmptiesSilentlyAndDropsTheHandlerForGood)
{
  Fill({1, 2});
  Ref<IDisposable> lDisposable = Supports<IDisposable>(fList);
  ASSERT_TRUE(lDisposable);
  lDisposable->Dispose();
  EXPECT_EQ(fList->GetCount(), 0);
  // The list stays usable after Dispose, but the handler does not come back. An empty fAnnounced
  // therefore covers both the disposal and this Add.
  fList->Add(3);
  EXPECT_EQ(fList->ToArray(), QList<int>{3});
  EXPECT_TRUE(fAnnounced.isEmpty());
}

TEST(ConcurrentList, CreateListGivesAnEmptyListWithoutHandler)
{
  Ref<IConcurrentList<QString>> lList = TConcurrentList<QString>::CreateList(nullptr, 0);
  EXPECT_EQ(lList->GetCount(), 0);
  EXPECT_EQ(lList->Add(QStringLiteral("a")), 0);
  // Reverse normally announces a reset, so this shows that having no handler is fine.
  lList->Reverse();
  EXPECT_EQ(lList->ToArray(), QList<QString>{QStringLiteral("a")});
}

TEST(ConcurrentList, ConstructorWithoutArgumentsIsRefused)
{
  const QString cMessage =
      QStringLiteral("TBaseConcurrentList<T>.Create is not supported. Please use factory method CreateList.");
  // Both list types must refuse with the same message, which names the base class and not the type
  // being constructed.
  const std::function<void()> cConstructions[] = {
      [] { Make<TConcurrentList<int>>(); },
      [] { Make<TObservableConcurrentList<Ref<IProbe>>>(); },
  };
  for (const auto& lConstruct : cConstructions) {
    try {
      lConstruct();
      ADD_FAILURE() << "constructed";
    } catch (const ENotImplemented& lError) {
      EXPECT_EQ(lError.Message(), cMessage);
    }
  }
}

TEST(ConcurrentList, QueriesAnswerOnlyTheListedInterfacesButTheUpcastWorks)
{
  Ref<IConcurrentList<int>> lList = TConcurrentList<int>::CreateList();
  // A query for ISimpleList is denied although the list does implement it. The assignment to
  // lSimple below works because it is a compile-time upcast that asks no query.
  EXPECT_FALSE(Supports<ISimpleList<int>>(lList));
  EXPECT_TRUE(Supports<IConcurrentList<int>>(lList));
  EXPECT_TRUE(Supports<ISortable<int>>(lList));
  EXPECT_TRUE(Supports<IEnumerable<int>>(lList));
  EXPECT_TRUE(Supports<IDisposable>(lList));
  EXPECT_FALSE(Supports<IObservable<int>>(lList));
  Ref<ISimpleList<int>> lSimple = lList;
  EXPECT_EQ(lSimple->Add(4), 0);
  EXPECT_EQ(lSimple->GetItem(0), 4);
  EXPECT_EQ(lSimple->GetCount(), 1);
}

TEST(ConcurrentList, WalkThatDeletesEveryItemStillSeesThemAll)
{
  Ref<IConcurrentList<int>> lList = TConcurrentList<int>::CreateList();
  for (int i = 0; i < 5; ++i)
    lList->Add(i);
  QList<int> lSeen;
  Ref<IEnumerator<int>> lWalk = lList->GetEnumerator();
  while (lWalk->MoveNext()) {
    lSeen.append(lWalk->GetCurrent());
    // Deleting the front item shifts the rest down. A walk by index over the live list would see
    // only 0, 2 and 4, so seeing 0 to 4 shows that the walk uses the items as they were when it
    // began.
    lList->Delete(0);
  }
  EXPECT_EQ(lSeen, Range(0, 5));
  EXPECT_TRUE(WalkAll(lList->GetEnumerator()).isEmpty());
}

TEST(ConcurrentList, ToArrayIsIndependentOfTheList)
{
  Ref<IConcurrentList<int>> lList = TConcurrentList<int>::CreateList();
  lList->Add(1);
  QList<int> lArray = lList->ToArray();
  lList->Add(2);
  // Both sides change after the copy is taken, so sharing in either direction would show up.
  lArray.append(9);
  EXPECT_EQ(lArray, (QList<int>{1, 9}));
  EXPECT_EQ(lList->ToArray(), (QList<int>{1, 2}));
}

TEST(ConcurrentList, ComparerDecidesEqualityAndRemoveAnnouncesItsArgument)
{
  // A result of 0 means equal, so names that differ only in case count as the same item.
  auto lCaseInsensitive = TComparer<QString>::Construct(
      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); });
  QList<std::pair<QString, TCollectionChangedAction>> lAnnounced;
  auto lList = Make<TConcurrentList<QString>>([&](const QString& pItem, TCollectionChangedAction pAction) {
    lAnnounced.append({pItem, pAction});
  });
  Ref<IConcurrentList<QString>> lCompared = TConcurrentList<QString>::CreateList(lCaseInsensitive, 4);
  lCompared->Add(QStringLiteral("Beta"));
  lCompared->Add(QStringLiteral("alpha"));
  EXPECT_EQ(lCompared->IndexOf(QStringLiteral("ALPHA")), 1);
  EXPECT_TRUE(lCompared->Contains(QStringLiteral("BETA")));
  EXPECT_FALSE(lList->Contains(QStringLiteral("BETA")));
  // No comparer is passed, so the list sorts by the one it was created with. That puts alpha
  // before Beta, whereas comparing character codes would put the capital B first.
  SortList(*lCompared);
  EXPECT_EQ(lCompared->ToArray(), (QList<QString>{QStringLiteral("alpha"), QStringLiteral("Beta")}));

  lList->Add(QStringLiteral("x"));
  lList->Reverse();
  // A reset concerns no single item, so it carries a default-constructed one.
  EXPECT_EQ(lAnnounced.last(), std::make_pair(QString(), caReseted));
}

TEST(ConcurrentList, RemoveUnderAComparerAnnouncesTheArgument)
{
  auto lCaseInsensitive = TComparer<QString>::Construct(
      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); });
  QList<QString> lAnnounced;
  // Gives one list both a comparer and a recorder by overriding Notify instead of passing a
  // handler. pAnnounced is not owned and must outlive the list, which holds here because
  // lAnnounced is declared first.
  struct TList : TConcurrentList<QString>
  {
    TList(Ref<IComparer<QString>> pComparer, QList<QString>* pAnnounced)
        : TConcurrentList<QString>(pComparer, 0)
        , fAnnounced(pAnnounced)
    {
    }
    void Notify(const QString& pItem, TCollectionChangedAction) override { fAnnounced->append(pItem); }
    QList<QString>* fAnnounced;
  };
  Ref<IConcurrentList<QString>> lList = Make<TList>(lCaseInsensitive, &lAnnounced);
  lList->Add(QStringLiteral("Name"));
  // The comparer matches NAME to the stored Name at index 0. The announcement carries the argument
  // as the caller wrote it, not the stored spelling.
  EXPECT_EQ(lList->Remove(QStringLiteral("NAME")), 0);
  EXPECT_EQ(lAnnounced, (QList<QString>{QStringLiteral("Name"), QStringLiteral("NAME")}));
}

// An item whose destructor asks the list for its count: dropping the last reference
// under the list's lock would deadlock.
TEST(ConcurrentList, DroppedItemsAreReleasedAfterTheLock)
{
  struct TProbeWithCallback : TInterfacedObject, virtual IProbe
  {
    explicit TProbeWithCallback(std::function<void()> pOnDestroy)
        : fOnDestroy(std::move(pOnDestroy))
    {
    }
    ~TProbeWithCallback() override { fOnDestroy(); }
    int Id() override { return 0; }
    std::function<void()> fOnDestroy;
  };
  Ref<IConcurrentList<Ref<IProbe>>> lList = TConcurrentList<Ref<IProbe>>::CreateList();
  QList<int> lCountsSeen;
  // The Ref from Make is a temporary, so after this statement the list holds the only reference.
  // Whichever call drops the item then runs its destructor and, through it, GetCount.
  auto lAddProbe = [&] { lList->Add(Make<TProbeWithCallback>([&] { lCountsSeen.append(lList->GetCount()); })); };
  const std::function<void()> cDrops[] = {
      [&] { lList->Delete(0); },
      [&] { lList->SetItem(0, nullptr); },
      [&] { lList->DeleteRange(0, 1); },
      [&] { lList->Clear(); },
  };
  for (const auto& lDrop : cDrops) {
    // The SetItem drop leaves a null item behind. Clearing first puts the next probe at index 0,
    // where the drops expect it, and a null item adds no callback.
    lList->Clear();
    lAddProbe();
    lDrop();
  }
  // One callback for each of the four drops: no probe was leaked or kept alive elsewhere.
  EXPECT_EQ(lCountsSeen.size(), 4);
  lList->Clear();
}

// Observable lists.

class TListObserver : public TInterfacedObject, public virtual IObserver<int>
{
public:
  void Update(const int& pValue, TElementOperation pOperation) override
  {
    // Recorded before OnUpdate runs, so updates caused from inside the callback come after the one
    // that caused them.
    Calls.append({pValue, pOperation});
    if (OnUpdate)
      OnUpdate(pValue, pOperation);
  }
  QList<std::pair<int, TElementOperation>> Calls;
  // Optional hook; when empty, the observer only records.
  std::function<void(int, TElementOperation)> OnUpdate;
};

using TOperations = QList<std::pair<int, TElementOperation>>;

TEST(ObservableConcurrentList, ObserversReceiveTranslatedOperations)
{
  Ref<IConcurrentList<int>> lList = TObservableConcurrentList<int>::CreateList();
  Ref<IObservable<int>> lObservable = Supports<IObservable<int>>(lList);
  ASSERT_TRUE(lObservable);
  auto lObserver = Make<TListObserver>();
  lObservable->Subscribe(lObserver);
  lList->Add(1);
  lList->InsertRange(1, {2, 3});
  lList->Remove(2);
  lList->Reverse();
  SortList(*lList);
  lList->SetItem(0, 7);
  lList->Clear();
  // Additions arrive as tvoAdd, removals as tvoRemove and the reset as tvoFinished with 0. After
  // Remove(2) the list is 1, 3; Reverse and Sort bring it back to 1, 3, and SetItem silently makes
  // it 7, 3. Clear therefore reports 7 and then 3.
  EXPECT_EQ(
      lObserver->Calls,
      (TOperations{
          {1, tvoAdd}, {2, tvoAdd}, {3, tvoAdd}, {2, tvoRemove}, {0, tvoFinished}, {7, tvoRemove}, {3, tvoRemove}}));
}

TEST(ObservableConcurrentList, QueryAnswersTheOwnedObservableWhichOutlivesTheList)
{
  auto lObserver = Make<TListObserver>();
  Ref<IObservable<int>> lObservable;
  {
    Ref<IConcurrentList<int>> lList = TObservableConcurrentList<int>::CreateList();
    lObservable = Supports<IObservable<int>>(lList);
    // Repeated queries give the same observable, and it is a separate object from the list. That
    // is why lObservable does not keep the list alive past the inner scope.
    EXPECT_TRUE(TGenerics::IsSameObject(lObservable, Supports<IObservable<int>>(lList)));
    EXPECT_FALSE(TGenerics::IsSameObject(lObservable, lList));
    EXPECT_FALSE(Supports<ISimpleList<int>>(lList));
    lObservable->Subscribe(lObserver);
    lList->Add(4);
    lList->Add(5);
  } // destruction announces the removal of every item
  EXPECT_EQ(lObserver->Calls, (TOperations{{4, tvoAdd}, {5, tvoAdd}, {4, tvoRemove}, {5, tvoRemove}}));
  // The list is gone, but the observable still knows its subscribers and can be used directly.
  lObservable->Notify(6, tvoChanged);
  EXPECT_EQ(lObserver->Calls.last(), std::make_pair(6, tvoChanged));
}

TEST(ObservableConcurrentList, DisposeAnnouncesEveryItemAndKeepsTheObservers)
{
  Ref<IConcurrentList<int>> lList = TObservableConcurrentList<int>::CreateList();
  auto lObserver = Make<TListObserver>();
  Supports<IObservable<int>>(lList)->Subscribe(lObserver);
  lList->Add(1);
  // Unlike the plain list, which empties silently and loses its handler, this one announces the
  // removal and still reports the later Add(2) to the same observer.
  Supports<IDisposable>(lList)->Dispose();
  lList->Add(2);
  EXPECT_EQ(lObserver->Calls, (TOperations{{1, tvoAdd}, {1, tvoRemove}, {2, tvoAdd}}));
}

TEST(ObservableConcurrentList, ObserverAddingFromInsideUpdateIsAnnouncedToAllBeforeTheOuterReturns)
{
  Ref<IConcurrentList<int>> lList = TObservableConcurrentList<int>::CreateList();
  Ref<IObservable<int>> lObservable = Supports<IObservable<int>>(lList);
  auto lAdder = Make<TListObserver>();
  auto lWatcher = Make<TListObserver>();
  lAdder->OnUpdate = [&](int pValue, TElementOperation pOperation) {
    // Only the addition of 1 triggers another Add, so the nested Add(2) ends the chain. Removals
    // never touch lList here.
    if (pOperation == tvoAdd && pValue == 1)
      lList->Add(2);
  };
  lObservable->Subscribe(lAdder);
  lObservable->Subscribe(lWatcher);
  lList->Add(1);
  EXPECT_EQ(lList->ToArray(), (QList<int>{1, 2}));
  const TOperations cBoth{{1, tvoAdd}, {2, tvoAdd}};
  QList<int> lWatcherValues;
  for (const auto& lCall : lWatcher->Calls)
    lWatcherValues.append(lCall.first);
  // If lAdder is told first, its nested Add(2) reaches lWatcher before the outer 1 does, giving 2,
  // 1. Sorting keeps the check independent of the order in which observers are called.
  std::sort(lWatcherValues.begin(), lWatcherValues.end());
  EXPECT_EQ(lWatcherValues, (QList<int>{1, 2}));
  // lAdder's order is fixed, because it records 1 before its callback adds 2.
  EXPECT_EQ(lAdder->Calls, cBoth);
}

} // namespace
