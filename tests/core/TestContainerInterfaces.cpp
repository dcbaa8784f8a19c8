/*
 * Checks how container interfaces are found at run time, how untyped walks treat their elements,
 * and how default comparers order values. Most tests hold an object through one interface, ask for
 * another with Supports, and then use the result to show that it reaches the same object. A list
 * that refuses one query and an observer that records its last call serve as the subjects. The
 * tests share no state, so they can run in any order.
 */
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Generics.h"
#include "core/containers/Qiv.Interfaces.h"
#include "tests/core/ContainerTestTypes.h"

#include <QHash>
#include <algorithm>
#include <gtest/gtest.h>

// Both enumerations must stay one byte wide; a changed underlying type stops the build here.
static_assert(sizeof(TElementOperation) == 1 && sizeof(TMarkState) == 1);

namespace {

// A plain list over a QList that refuses the query for its parent ISimpleList<T>, the
// way the concurrent lists do; a plain upcast still reaches the parent.
template <class T>
class TParentRefusingList : public TInterfacedObject, public virtual ISortable<T>, public virtual IConcurrentList<T>
{
public:
  // Only the exact ISimpleList<T> query is refused; every other one goes to the base class.
  // Supports therefore fails for the parent, while a C++ conversion, which asks nothing, still
  // works.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<ISimpleList<T>>())
      return nullptr;
    return TInterfacedObject::QueryInterface(pQuery);
  }

  Ref<IEnumerator<T>> GetEnumerator() override { return Make<TDeletionSafeEnumerator<T>>(fItems); }
  T GetItem(int pIndex) override { return fItems.at(pIndex); }
  void SetItem(int pIndex, const T& pItem) override { fItems[pIndex] = pItem; }
  int GetCount() override { return static_cast<int>(fItems.size()); }
  // Returns the index of the new item, which is the count after the append less one: the second
  // item gives 1.
  int Add(const T& pItem) override
  {
    fItems.append(pItem);
    return GetCount() - 1;
  }
  // Removes the first equal item and returns the index it had, or -1 with the list unchanged when
  // there is none.
  int Remove(const T& pItem) override
  {
    int lIndex = IndexOf(pItem);
    if (lIndex >= 0)
      fItems.removeAt(lIndex);
    return lIndex;
  }
  // The source is walked to its end before the append begins, so a list can be added to itself
  // without chasing its own growth.
  void AddRange(const Ref<IEnumerable<T>>& pItems) override { fItems.append(WalkAll(pItems->GetEnumerator())); }
  void Insert(int pIndex, const T& pItem) override { fItems.insert(pIndex, pItem); }
  // Raising the index with each item keeps their order: {8, 9} put at 1 into {1, 2} gives {1, 8,
  // 2} and then {1, 8, 9, 2}.
  void InsertRange(int pIndex, const QList<T>& pItems) override
  {
    for (qsizetype i = 0; i < pItems.size(); ++i)
      fItems.insert(pIndex + i, pItems.at(i));
  }
  void Delete(int pIndex) override { fItems.removeAt(pIndex); }
  void DeleteRange(int pIndex, int pCount) override { fItems.remove(pIndex, pCount); }
  void Clear() override { fItems.clear(); }
  T First() override { return fItems.first(); }
  T Last() override { return fItems.last(); }
  bool Contains(const T& pItem) override { return fItems.contains(pItem); }
  int IndexOf(const T& pItem) override { return static_cast<int>(fItems.indexOf(pItem)); }
  int LastIndexOf(const T& pItem) override { return static_cast<int>(fItems.lastIndexOf(pItem)); }
  void Reverse() override { std::reverse(fItems.begin(), fItems.end()); }
  QList<T> ToArray() override { return fItems; }
  // A null comparer selects the default one. The test must be "less than 0" and not "at most 0",
  // because std::sort needs equal items to compare as not less. Equal items may change their
  // relative order.
  void Sort(const Ref<IComparer<T>>& pComparer) override
  {
    Ref<IComparer<T>> lComparer = pComparer ? pComparer : TComparer<T>::Default();
    std::sort(fItems.begin(), fItems.end(), [&](const T& a, const T& b) { return lComparer->Compare(a, b) < 0; });
  }

private:
  QList<T> fItems;
};

// Keeps only the latest call. The starting values differ from those the test sends, so finding the
// sent ones proves that Update ran.
class TMarkStateObserver : public TInterfacedObject, public virtual IObserver<TMarkState>
{
public:
  void Update(const TMarkState& pValue, TElementOperation pOperation) override
  {
    LastValue = pValue;
    LastOperation = pOperation;
  }
  TMarkState LastValue = ms_UnSpecified;
  TElementOperation LastOperation = tvoInvalid;
};

} // namespace

TEST(ToElementOperation, MapsEveryCollectionAction)
{
  struct TCase
  {
    TCollectionChangedAction Action;
    TElementOperation Expected;
  };
  // Removal and extraction both become tvoRemove, and replacement and change both become
  // tvoChanged, so the mapping can't be reversed. A move has no counterpart. The last two rows are
  // values outside the declared actions (caChanged is 6), which must give tvoInvalid too.
  const TCase lCases[] = {{caAdded, tvoAdd},
                          {caRemoved, tvoRemove},
                          {caExtracted, tvoRemove},
                          {caReplaced, tvoChanged},
                          {caMoved, tvoInvalid},
                          {caReseted, tvoFinished},
                          {caChanged, tvoChanged},
                          {static_cast<TCollectionChangedAction>(7), tvoInvalid},
                          {static_cast<TCollectionChangedAction>(255), tvoInvalid}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(ToElementOperation(lCase.Action), lCase.Expected) << EnumValueName(lCase.Action).toStdString();
}

// Pins the spelling and the numbers, so renaming a value or inserting one before another shows up
// here.
TEST(ContainerInterfaces, EnumerationsKeepTheirDeclaredNamesAndOrdinals)
{
  EXPECT_EQ(EnumValueName(tvoFinished), QStringLiteral("tvoFinished"));
  EXPECT_EQ(EnumValueName(ms_UnSpecified), QStringLiteral("ms_UnSpecified"));
  EXPECT_EQ(EnumValueName(caReseted), QStringLiteral("caReseted"));
  EXPECT_EQ(static_cast<int>(ms_UnSelected), 4);
  EXPECT_EQ(static_cast<int>(caChanged), 6);
}

TEST(ContainerInterfaces, ConcurrentListRefusesParentQueryButUpcastWorks)
{
  Ref<IConcurrentList<int>> lList = Make<TParentRefusingList<int>>();
  lList->Add(7);

  // The object does implement this interface; the false answer comes from its QueryInterface
  // alone.
  EXPECT_FALSE(Supports<ISimpleList<int>>(lList));
  EXPECT_TRUE(Supports<IConcurrentList<int>>(lList));
  EXPECT_TRUE(Supports<ISortable<int>>(lList));
  EXPECT_TRUE(Supports<IEnumerable<int>>(lList));

  Ref<ISimpleList<int>> lSimple = lList; // plain upcast, no query
  ASSERT_TRUE(lSimple);
  // 7 is already at index 0, so 9 lands at 1. The count read below through lList shows that both
  // references lead to one list.
  EXPECT_EQ(lSimple->Add(9), 1);
  EXPECT_EQ(lSimple->GetItem(1), 9);
  EXPECT_EQ(lList->GetCount(), 2);
  EXPECT_EQ(lSimple->Remove(42), -1);
}

TEST(ContainerInterfaces, IdentityIsPerInstantiation)
{
  Ref<IObserver<TMarkState>> lObserver = Make<TMarkStateObserver>();

  EXPECT_FALSE(Supports<IObserver<int>>(lObserver));
  // uint8_t is as wide as TMarkState, yet the two instantiations remain separate interfaces.
  EXPECT_FALSE(Supports<IObserver<uint8_t>>(lObserver));
  Ref<IObserver<TMarkState>> lAgain = Supports<IObserver<TMarkState>>(lObserver);
  ASSERT_TRUE(lAgain);
  lAgain->Update(ms_Checked, tvoChanged);
  // The recorded values are not part of the interface, so the object itself is needed. The update
  // went through lAgain and is read through lObserver.
  auto* lObject = dynamic_cast<TMarkStateObserver*>(lObserver.get());
  EXPECT_EQ(lObject->LastValue, ms_Checked);
  EXPECT_EQ(lObject->LastOperation, tvoChanged);
}

TEST(ContainerInterfaces, UntypedQueryWalksInterfaceElementsOfAnyEnumerable)
{
  Ref<IObserver<TMarkState>> lFirst = Make<TMarkStateObserver>();
  Ref<IObserver<TMarkState>> lSecond = Make<TMarkStateObserver>();
  // Held as a plain IInterface, so the walk below can't rely on knowing the element type.
  Ref<IInterface> lSource =
      Make<TDeletionSafeEnumerator<Ref<IObserver<TMarkState>>>>(QList<Ref<IObserver<TMarkState>>>{lFirst, lSecond});

  // The element type is part of the interface's identity: an enumerable of one observer type is
  // not an enumerable of another.
  EXPECT_FALSE(Supports<IEnumerable<Ref<IObserver<int>>>>(lSource));
  Ref<IUntypedEnumerable> lUntyped = Supports<IUntypedEnumerable>(lSource);
  ASSERT_TRUE(lUntyped);
  Ref<IUntypedEnumerator> lWalk = lUntyped->GetUntypedEnumerator();

  QList<Ref<IInterface>> lSeen;
  while (lWalk->MoveNext())
    lSeen.append(lWalk->GetCurrentInterface());
  ASSERT_EQ(lSeen.size(), 2);
  // Asks whether both references mean the same object, since one object can be reached through
  // several interfaces.
  EXPECT_TRUE(TGenerics::IsSameObject(lSeen[0], lFirst));
  EXPECT_TRUE(TGenerics::IsSameObject(lSeen[1], lSecond));
  // The elements are found by their own interface, and not by another instantiation.
  EXPECT_TRUE(Supports<IObserver<TMarkState>>(lSeen[0]));
  EXPECT_FALSE(Supports<IObserver<int>>(lSeen[0]));
}

TEST(ContainerInterfaces, UntypedWalkGivesNilForElementsThatAreNotInterfaces)
{
  struct TCase
  {
    const char* Name;
    Ref<IInterface> Source;
    int Count;
  };
  // This list refuses the query for its parent, but must still answer the untyped one.
  Ref<IConcurrentList<int>> lList = Make<TParentRefusingList<int>>();
  lList->Add(1);
  lList->Add(2);
  const TCase lCases[] = {
      {"snapshot of ints", Make<TDeletionSafeEnumerator<int>>(QList<int>{1, 2, 3}), 3},
      {"list of ints", lList, 2},
      {"empty enumerator", Make<TEmptyEnumerator<Ref<IProbe>>>(), 0},
      {"cursor class", Make<TCountingEnumerator>(4), 4},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<IUntypedEnumerable> lUntyped = Supports<IUntypedEnumerable>(lCase.Source);
    ASSERT_TRUE(lUntyped);
    Ref<IUntypedEnumerator> lWalk = lUntyped->GetUntypedEnumerator();
    int lCount = 0;
    while (lWalk->MoveNext()) {
      // Elements such as ints have no interface to give, so the walk returns nil for each but
      // still counts it. The end is told by MoveNext alone.
      EXPECT_FALSE(lWalk->GetCurrentInterface());
      ++lCount;
    }
    EXPECT_EQ(lCount, lCase.Count);
  }
}

TEST(ContainerInterfaces, UntypedWalkKeepsNilInterfaceElementsNil)
{
  // Declared before the probe that gets its address, so it is destroyed after it.
  std::atomic<int> lDestroyed{0};
  Ref<IProbe> lProbe = Make<TProbe>(1, &lDestroyed);
  // The nil comes first, to show that a nil element does not end the walk: MoveNext is true for it
  // and false only after the second element.
  auto lSource = Make<TDeletionSafeEnumerator<Ref<IProbe>>>(QList<Ref<IProbe>>{nullptr, lProbe});
  Ref<IUntypedEnumerator> lWalk = lSource->GetUntypedEnumerator();
  ASSERT_TRUE(lWalk->MoveNext());
  EXPECT_FALSE(lWalk->GetCurrentInterface());
  ASSERT_TRUE(lWalk->MoveNext());
  EXPECT_EQ(Supports<IProbe>(lWalk->GetCurrentInterface())->Id(), 1);
  EXPECT_FALSE(lWalk->MoveNext());
}

TEST(DefaultComparer, OrdersByTheNaturalOrderOfTheType)
{
  // Only the sign of a Compare result matters, so it is reduced to -1, 0 or 1: for -8 this is 0 -
  // 1 = -1.
  auto lSign = [](int pValue) { return (pValue > 0) - (pValue < 0); };

  Ref<IComparer<int>> lInts = TComparer<int>::Default();
  EXPECT_EQ(lSign(lInts->Compare(-5, 3)), -1);
  EXPECT_EQ(lSign(lInts->Compare(3, 3)), 0);
  EXPECT_EQ(lSign(lInts->Compare(4, 3)), 1);

  // Strings by UTF-16 code units: upper case before lower case.
  Ref<IComparer<QString>> lStrings = TComparer<QString>::Default();
  // 'B' is 0x42 and 'a' is 0x61, so code unit order puts "B" first, unlike a dictionary.
  EXPECT_LT(lStrings->Compare(QStringLiteral("B"), QStringLiteral("a")), 0);
  EXPECT_GT(lStrings->Compare(QStringLiteral("ab"), QStringLiteral("a")), 0);
  // A null string and an empty one count as equal.
  EXPECT_EQ(lStrings->Compare(QString(), QStringLiteral("")), 0);

  Ref<IComparer<TMarkState>> lEnums = TComparer<TMarkState>::Default();
  EXPECT_LT(lEnums->Compare(ms_All, ms_UnSpecified), 0);

  using TEntry = TPair<QString, int>;
  Ref<IComparer<TEntry>> lPairs = TComparer<TEntry>::Default();
  // The key decides first, so 9 against 1 has no say here; the values are compared only when the
  // keys are equal, as in the next line.
  EXPECT_LT(lPairs->Compare(TEntry(QStringLiteral("a"), 9), TEntry(QStringLiteral("b"), 1)), 0);
  EXPECT_LT(lPairs->Compare(TEntry(QStringLiteral("a"), 1), TEntry(QStringLiteral("a"), 2)), 0);
  EXPECT_EQ(lPairs->Compare(TEntry(QStringLiteral("a"), 2), TEntry(QStringLiteral("a"), 2)), 0);

  Ref<IProbe> lNil;
  Ref<IProbe> lProbe = Make<TProbe>(1);
  // Nil comes before any object.
  EXPECT_LT(TComparer<Ref<IProbe>>::Default()->Compare(lNil, lProbe), 0);
  EXPECT_EQ(TComparer<Ref<IProbe>>::Default()->Compare(lProbe, lProbe), 0);

  EXPECT_EQ(TComparer<int>::Default(), TComparer<int>::Default());
}

TEST(DefaultComparer, TypeWithoutOrderRaises)
{
  struct TNoOrder
  {
    QString Text;
  };
  Ref<IComparer<TNoOrder>> lComparer = TComparer<TNoOrder>::Default();
  // The comparer can be obtained for such a type; the exception comes only when two values are
  // compared.
  EXPECT_THROW(lComparer->Compare(TNoOrder{}, TNoOrder{}), ENotImplemented);
}

TEST(DefaultComparer, ConstructCallsTheFunction)
{
  // The function's result is used with its sign unchanged: for 1 and 2 it is 2 - 1 = 1, so 1 sorts
  // after 2.
  Ref<IComparer<int>> lDescending = TComparer<int>::Construct([](const int& a, const int& b) { return b - a; });
  EXPECT_GT(lDescending->Compare(1, 2), 0);
}

TEST(ContainerInterfaces, PairFromStandardPairAndEquality)
{
  TPair<QString, int> lPair(std::pair<QString, int>(QStringLiteral("k"), 3));
  EXPECT_EQ(lPair.Key, QStringLiteral("k"));
  EXPECT_EQ(lPair.Value, 3);
  // The extra brackets keep the macro from splitting its argument at the comma in the template
  // list.
  EXPECT_EQ(lPair, (TPair<QString, int>(QStringLiteral("k"), 3)));
  EXPECT_NE(lPair, (TPair<QString, int>(QStringLiteral("k"), 4)));
  // Equal pairs must have equal hashes, or a hashed container would not find them.
  EXPECT_EQ(qHash(lPair), qHash(TPair<QString, int>(QStringLiteral("k"), 3)));

  TPair<QString, Ref<IProbe>> lDefault;
  EXPECT_TRUE(lDefault.Key.isEmpty());
  EXPECT_FALSE(lDefault.Value);
}
