/*
 * Tests the concurrent dictionary and its observable descendant, mostly through their interfaces.
 * The first half covers lookups, duplicates, snapshots, and the rule that values are dropped
 * outside the lock, which a value calling back from its destructor checks. The second half
 * subscribes a recording observer to the dictionary's inner observable, changes the dictionary,
 * and compares reports and remaining keys. Several tests call back into the dictionary while it is
 * still at work, so a lock held too long would show up as a hang instead of a failed comparison.
 */
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/containers/Qiv.Generics.h"
#include "tests/core/ContainerTestTypes.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

using TStringDictionary = TConcurrentDictionary<QString, QString>;
using TObservableDictionary = TConcurrentObservableDictionary<QString, Ref<IProbe>>;

// Records every report as "key:operation"; optionally calls back into the sender.
class TKeyRecordingObserver : public TInterfacedObject, public virtual IObserver<QString>
{
public:
  std::function<void(const QString& pKey, TElementOperation pOperation)> OnUpdate;
  QStringList Reports;

  // Notes the report before calling OnUpdate. If the callback changes the dictionary, the nested
  // reports then stand after the one that caused them.
  void Update(const QString& pValue, TElementOperation pOperation) override
  {
    Reports.append(pValue + u':' + QString::number(pOperation));
    if (OnUpdate)
      OnUpdate(pValue, pOperation);
  }
};

// Builds the expected text in the same form as TKeyRecordingObserver::Update; the two have to be
// changed together.
QString Report(const char* pKey, TElementOperation pOperation)
{
  return QString::fromUtf8(pKey) + u':' + QString::number(pOperation);
}

// Hash and equality both ignore case, since keys that compare equal must have the same hash to be
// found.
Ref<IEqualityComparer<QString>> CaseInsensitiveComparer()
{
  return TEqualityComparer<QString>::Construct(
      [](const QString& pLeft, const QString& pRight) { return pLeft.compare(pRight, Qt::CaseInsensitive) == 0; },
      [](const QString& pValue) { return qHash(pValue.toCaseFolded()); });
}

// Gives the keys a fixed order, as the tests assume none for the walk itself. The key type needs
// operator<.
template <class TKey, class TValue>
QList<TKey> SortedKeys(const Ref<ISimpleDictionary<TKey, TValue>>& pDictionary)
{
  QList<TKey> lKeys = WalkAll(pDictionary->GetKeys());
  std::sort(lKeys.begin(), lKeys.end());
  return lKeys;
}

// ---- Plain dictionary ------------------------------------------------------------------

TEST(ConcurrentDictionary, AnswersOnlyItsOwnInterfaceToQueries)
{
  Ref<ISimpleDictionary<QString, QString>> lDictionary = Make<TStringDictionary>();
  using TReadOnly = ISimpleReadOnlyDictionary<QString, QString>;

  EXPECT_TRUE((Supports<ISimpleDictionary<QString, QString>>(lDictionary)));
  // The read-only interface is a base of the one the dictionary answers to, yet asking for it by
  // query finds nothing. Code holding the dictionary has to get it by upcast, as below.
  EXPECT_FALSE(Supports<TReadOnly>(lDictionary));
  EXPECT_FALSE((Supports<IEnumerable<TPair<QString, QString>>>(lDictionary)));
  EXPECT_FALSE(Supports<IUntypedEnumerable>(lDictionary));
  EXPECT_FALSE(Supports<IDisposable>(lDictionary));

  lDictionary->Add(QStringLiteral("k"), QStringLiteral("v"));
  Ref<TReadOnly> lUpcast = lDictionary; // a plain upcast works
  EXPECT_TRUE(lUpcast->ContainsKey(QStringLiteral("k")));
  EXPECT_EQ(lUpcast->GetCount(), 1);
}

TEST(ConcurrentDictionary, TryGetValueOnMissTable)
{
  // What the out value holds after a miss: empty for reference-counted types; a plain
  // value is left alone by an empty dictionary and reset by a lookup that misses.
  struct TCase
  {
    const char* Name;
    bool Empty;
    int Expected;
  };
  // Both rows start with 7 in the out value. The empty dictionary leaves the 7, while one that
  // holds another key sets 0. Callers must therefore go by the result and not by the value.
  const TCase lCases[] = {{"empty dictionary leaves a plain value", true, 7},
                          {"lookup miss resets a plain value", false, 0}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<ISimpleDictionary<QString, int>> lDictionary = Make<TConcurrentDictionary<QString, int>>();
    if (!lCase.Empty)
      lDictionary->Add(QStringLiteral("other"), 5);
    int lValue = 7;
    EXPECT_FALSE(lDictionary->TryGetValue(QStringLiteral("missing"), lValue));
    EXPECT_EQ(lValue, lCase.Expected);
  }

  // This dictionary is empty too, but unlike the int above the string is cleared.
  Ref<ISimpleDictionary<QString, QString>> lStrings = Make<TStringDictionary>();
  QString lText = QStringLiteral("left over");
  EXPECT_FALSE(lStrings->TryGetValue(QStringLiteral("missing"), lText));
  EXPECT_TRUE(lText.isEmpty());

  Ref<ISimpleDictionary<int, Ref<IProbe>>> lProbes = Make<TConcurrentDictionary<int, Ref<IProbe>>>();
  Ref<IProbe> lProbe = Make<TProbe>(1);
  EXPECT_FALSE(lProbes->TryGetValue(1, lProbe));
  EXPECT_FALSE(lProbe);
}

TEST(ConcurrentDictionary, DuplicateAddRaisesAndKeepsTheOldValue)
{
  Ref<ISimpleDictionary<QString, QString>> lDictionary = Make<TStringDictionary>();
  lDictionary->Add(QStringLiteral("k"), QStringLiteral("old"));
  // Caught by hand and not with EXPECT_THROW, because the message text is compared as well.
  try {
    lDictionary->Add(QStringLiteral("k"), QStringLiteral("new"));
    FAIL() << "no error";
  } catch (const EListError& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Duplicates not allowed"));
  }
  // The refused Add must have left the entry as it was; replacing is the job of AddOrSetValue,
  // which keeps the count at 1.
  QString lValue;
  ASSERT_TRUE(lDictionary->TryGetValue(QStringLiteral("k"), lValue));
  EXPECT_EQ(lValue, QStringLiteral("old"));
  EXPECT_EQ(lDictionary->GetCount(), 1);

  lDictionary->AddOrSetValue(QStringLiteral("k"), QStringLiteral("new"));
  ASSERT_TRUE(lDictionary->TryGetValue(QStringLiteral("k"), lValue));
  EXPECT_EQ(lValue, QStringLiteral("new"));
  EXPECT_EQ(lDictionary->GetCount(), 1);
}

TEST(ConcurrentDictionary, CountRemoveAndClear)
{
  Ref<ISimpleDictionary<int, QString>> lDictionary = Make<TConcurrentDictionary<int, QString>>(16);
  for (int i = 0; i < 10; ++i)
    lDictionary->Add(i, QString::number(i));
  EXPECT_EQ(lDictionary->GetCount(), 10);

  lDictionary->Remove(42); // absent: no error, no change
  EXPECT_EQ(lDictionary->GetCount(), 10);
  lDictionary->Remove(3);
  EXPECT_EQ(lDictionary->GetCount(), 9);
  EXPECT_FALSE(lDictionary->ContainsKey(3));
  EXPECT_TRUE(lDictionary->ContainsKey(4));

  lDictionary->Clear();
  EXPECT_EQ(lDictionary->GetCount(), 0);
  EXPECT_FALSE(lDictionary->ContainsKey(4));
  // Walks over an empty dictionary end at the first MoveNext; no null enumerator is handed out.
  EXPECT_FALSE(lDictionary->GetKeys()->MoveNext());
  EXPECT_FALSE(lDictionary->GetEnumerator()->MoveNext());
}

TEST(ConcurrentDictionary, NegativeCapacityIsRefused)
{
  // The capacity is checked during construction, so no dictionary comes into being.
  try {
    Make<TStringDictionary>(-1);
    FAIL() << "no error";
  } catch (const EArgumentOutOfRangeException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Argument out of range"));
  }
}

TEST(ConcurrentDictionary, KeysCompareExactlyUnlessAComparerIsGiven)
{
  Ref<ISimpleDictionary<QString, int>> lExact = Make<TConcurrentDictionary<QString, int>>();
  // Without a comparer, two paths that differ just in case are two keys.
  lExact->Add(QStringLiteral("/home/Data"), 1);
  lExact->Add(QStringLiteral("/home/data"), 2);
  EXPECT_EQ(lExact->GetCount(), 2);

  Ref<ISimpleDictionary<QString, int>> lIgnoringCase =
      Make<TConcurrentDictionary<QString, int>>(0, CaseInsensitiveComparer());
  lIgnoringCase->Add(QStringLiteral("//Server/Share"), 1);
  EXPECT_THROW(lIgnoringCase->Add(QStringLiteral("//server/SHARE"), 2), EListError);
  int lValue = 0;
  EXPECT_TRUE(lIgnoringCase->TryGetValue(QStringLiteral("//SERVER/share"), lValue));
  // Still 1, so the refused Add with the value 2 changed nothing.
  EXPECT_EQ(lValue, 1);
}

TEST(ConcurrentDictionary, SnapshotsIgnoreChangesMadeDuringTheWalk)
{
  Ref<ISimpleDictionary<int, QString>> lDictionary = Make<TConcurrentDictionary<int, QString>>();
  for (int i = 0; i < 5; ++i)
    lDictionary->Add(i, QString::number(i * 10));

  QList<TPair<int, QString>> lPairs;
  // The enumerator works on the state at the time of this call. Each round removes the current
  // pair and adds a new key; a walk over live data could meet the new keys and go on without end.
  Ref<IEnumerator<TPair<int, QString>>> lEnumerator = lDictionary->GetEnumerator();
  int lNext = 100;
  while (lEnumerator->MoveNext()) {
    lPairs.append(lEnumerator->GetCurrent());
    lDictionary->Remove(lEnumerator->GetCurrent().Key);
    lDictionary->Add(lNext, QString::number(lNext));
    ++lNext;
  }
  std::sort(lPairs.begin(), lPairs.end(), [](const auto& pLeft, const auto& pRight) { return pLeft.Key < pRight.Key; });
  QList<TPair<int, QString>> lExpected;
  for (int i = 0; i < 5; ++i)
    lExpected.append({i, QString::number(i * 10)});
  // The five original pairs, although they were removed one after the other during the walk.
  EXPECT_EQ(lPairs, lExpected);

  QList<int> lKeys;
  Ref<IEnumerator<int>> lKeyWalk = lDictionary->GetKeys();
  while (lKeyWalk->MoveNext()) {
    lKeys.append(lKeyWalk->GetCurrent());
    // Empties the dictionary in the first round, yet the key walk goes on through the five keys it
    // began with. They are 100 to 104, the ones added by the five rounds above.
    lDictionary->Clear();
  }
  std::sort(lKeys.begin(), lKeys.end());
  EXPECT_EQ(lKeys, (QList<int>{100, 101, 102, 103, 104}));
  EXPECT_EQ(lDictionary->GetCount(), 0);
}

// A value whose destruction looks the key up in its dictionary: the dictionary must have
// released its lock before it drops a value.
class TReentrantValue : public TInterfacedObject, public virtual IProbe
{
public:
  // Takes the address of the test's reference and not a reference of its own. A counted one would
  // form a cycle, dictionary to value and back, and neither would ever be destroyed.
  explicit TReentrantValue(Ref<ISimpleDictionary<int, Ref<IProbe>>>* pDictionary, std::atomic<int>* pLookups)
      : fDictionary(pDictionary)
      , fLookups(pLookups)
  {
  }
  ~TReentrantValue() override
  {
    // The test's reference may already be empty when the value dies, and then there is nothing to
    // look up.
    if (*fDictionary) {
      (*fDictionary)->ContainsKey(1);
      // Counted after the lookup has returned, so the number shows that the call came through.
      fLookups->fetch_add(1);
    }
  }
  int Id() override { return 0; }

private:
  Ref<ISimpleDictionary<int, Ref<IProbe>>>* fDictionary; // not owned
  std::atomic<int>* fLookups;                            // not owned
};

TEST(ConcurrentDictionary, DropsValuesAfterReleasingTheLock)
{
  Ref<ISimpleDictionary<int, Ref<IProbe>>> lDictionary = Make<TConcurrentDictionary<int, Ref<IProbe>>>();
  std::atomic<int> lLookups{0};
  // The three ways by which a stored value can lose its place: removal, replacement and clearing.
  const std::function<void()> lDrops[] = {
      [&] { lDictionary->Remove(1); },
      [&] { lDictionary->AddOrSetValue(1, Make<TProbe>(2)); },
      [&] { lDictionary->Clear(); },
  };
  for (const auto& lDrop : lDrops) {
    // AddOrSetValue and not Add, since the second drop leaves a plain probe under key 1 and Add
    // would raise a duplicate error in the next round.
    lDictionary->AddOrSetValue(1, Make<TReentrantValue>(&lDictionary, &lLookups));
    const int lBefore = lLookups.load();
    lDrop();
    // Exactly one more lookup means that the value died during the drop, neither earlier nor at
    // some later time.
    EXPECT_EQ(lLookups.load(), lBefore + 1);
  }
  // lLookups is declared after lDictionary and so is destroyed before it. Emptying the dictionary
  // here makes sure that no value is left to count into it afterwards.
  lDictionary->Clear();
  lDictionary.Reset();
}

TEST(ConcurrentDictionary, ReleasesItsValuesWhenItDies)
{
  std::atomic<int> lDestroyed{0};
  {
    Ref<ISimpleDictionary<int, Ref<IProbe>>> lDictionary = Make<TConcurrentDictionary<int, Ref<IProbe>>>();
    for (int i = 0; i < 3; ++i)
      lDictionary->Add(i, Make<TProbe>(i, &lDestroyed));
    // Declared inside the block after the dictionary, so it is released first at the closing
    // brace. That destroys probe 1; the dictionary then releases probes 0 and 2, which makes the 3
    // expected below.
    Ref<IProbe> lKept;
    ASSERT_TRUE(lDictionary->TryGetValue(1, lKept));
    lDictionary->Remove(1);
    EXPECT_EQ(lDestroyed.load(), 0); // the caller's copy keeps it alive
    EXPECT_EQ(lKept->Id(), 1);
  }
  EXPECT_EQ(lDestroyed.load(), 3);
}

// A descendant's override serves interface callers.
class TDefaultingDictionary : public TConcurrentDictionary<QString, int>
{
public:
  // Turns the result of a miss into -1, after the base class has done the lookup and possibly
  // changed the out value itself.
  bool TryGetValue(const QString& pKey, int& pValue) override
  {
    if (TConcurrentDictionary::TryGetValue(pKey, pValue))
      return true;
    pValue = -1;
    return false;
  }
};

TEST(ConcurrentDictionary, InterfaceCallsReachOverrides)
{
  // Held through the interface on purpose: the call must arrive at the override and not at the
  // base class's version.
  Ref<ISimpleDictionary<QString, int>> lDictionary = Make<TDefaultingDictionary>();
  int lValue = 0;
  EXPECT_FALSE(lDictionary->TryGetValue(QStringLiteral("x"), lValue));
  EXPECT_EQ(lValue, -1);
}

// ---- Observable dictionary -------------------------------------------------------------

class ObservableDictionary : public ::testing::Test
{
protected:
  // Builds a dictionary that already has fObserver subscribed. Without a factory the function
  // stays empty and a missing key is an ordinary miss. The factory uses the fixture's counter, so
  // a dictionary made here must not create values after the fixture is gone.
  Ref<TObservableDictionary> Create(bool pWithFactory)
  {
    TObservableDictionary::TValueFactory lFactory;
    if (pWithFactory)
      lFactory = [this] { return Ref<IProbe>(Make<TProbe>(++fCreated)); };
    Ref<TObservableDictionary> lDictionary = Make<TObservableDictionary>(lFactory);
    // The dictionary gives out a separate object for subscriptions, which is why the observer is
    // attached by way of a query.
    Supports<IObservable<QString>>(lDictionary)->Subscribe(fObserver);
    return lDictionary;
  }

  Ref<TKeyRecordingObserver> fObserver = Make<TKeyRecordingObserver>();
  // Counts the factory's calls and also serves as the id of the created probes, the first being 1.
  int fCreated = 0;
};

TEST_F(ObservableDictionary, NotificationTable)
{
  using TDictionary = Ref<TObservableDictionary>;
  // Present lists the keys stored before Act runs. ExpectedReports has to be written in sorted
  // order, because the recorded reports are sorted before they are compared.
  struct TCase
  {
    const char* Name;
    bool WithFactory;
    QStringList Present;
    std::function<void(const TDictionary&)> Act;
    QStringList ExpectedReports;
    QStringList ExpectedKeys;
  };
  const Ref<IProbe> lProbe = Make<TProbe>(99);
  // A lookup can change the dictionary: with a factory, a missing key is created, stored and
  // reported as added. Removing an absent key is still reported as a removal, so observers can't
  // take that report as proof that the key existed. A refused Add reports nothing.
  const TCase lCases[] = {
      {"lookup of a missing key with a factory creates it",
       true,
       {},
       [](const TDictionary& pDictionary) {
         Ref<IProbe> lValue;
         EXPECT_TRUE(pDictionary->TryGetValue(QStringLiteral("a"), lValue));
         EXPECT_TRUE(lValue);
       },
       {Report("a", tvoAdd)},
       {QStringLiteral("a")}},
      {"lookup of a missing key without a factory",
       false,
       {},
       [](const TDictionary& pDictionary) {
         Ref<IProbe> lValue;
         EXPECT_FALSE(pDictionary->TryGetValue(QStringLiteral("a"), lValue));
         EXPECT_FALSE(lValue);
       },
       {},
       {}},
      {"lookup of a present key",
       true,
       {QStringLiteral("a")},
       [](const TDictionary& pDictionary) {
         Ref<IProbe> lValue;
         EXPECT_TRUE(pDictionary->TryGetValue(QStringLiteral("a"), lValue));
       },
       {},
       {QStringLiteral("a")}},
      {"AddOrSetValue of a new key",
       false,
       {},
       [&](const TDictionary& pDictionary) { pDictionary->AddOrSetValue(QStringLiteral("a"), lProbe); },
       {Report("a", tvoAdd)},
       {QStringLiteral("a")}},
      {"AddOrSetValue of a present key",
       false,
       {QStringLiteral("a")},
       [&](const TDictionary& pDictionary) { pDictionary->AddOrSetValue(QStringLiteral("a"), lProbe); },
       {Report("a", tvoChanged)},
       {QStringLiteral("a")}},
      {"Add of a new key",
       false,
       {},
       [&](const TDictionary& pDictionary) { pDictionary->Add(QStringLiteral("b"), lProbe); },
       {Report("b", tvoAdd)},
       {QStringLiteral("b")}},
      {"Add of a present key raises",
       false,
       {QStringLiteral("a")},
       [&](const TDictionary& pDictionary) { EXPECT_THROW(pDictionary->Add(QStringLiteral("a"), lProbe), EListError); },
       {},
       {QStringLiteral("a")}},
      {"Remove of an absent key",
       false,
       {QStringLiteral("a")},
       [](const TDictionary& pDictionary) { pDictionary->Remove(QStringLiteral("x")); },
       {Report("x", tvoRemove)},
       {QStringLiteral("a")}},
      {"Clear reports every key",
       false,
       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
       [](const TDictionary& pDictionary) { pDictionary->Clear(); },
       {Report("a", tvoRemove), Report("b", tvoRemove), Report("c", tvoRemove)},
       {}},
      {"Clear of an empty dictionary", false, {}, [](const TDictionary& pDictionary) { pDictionary->Clear(); }, {}, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TDictionary lDictionary = Create(lCase.WithFactory);
    for (const QString& lKey : lCase.Present)
      lDictionary->Add(lKey, Make<TProbe>(0));
    // Drops the reports made while the keys of Present were added.
    fObserver->Reports.clear();
    lCase.Act(lDictionary);
    QStringList lReports = fObserver->Reports;
    // Clear may report its keys in whatever order it meets them.
    lReports.sort();
    EXPECT_EQ(lReports, lCase.ExpectedReports);
    // SortedKeys is a template that deduces its types from the interface reference, and deduction
    // doesn't convert a TDictionary by itself.
    Ref<ISimpleDictionary<QString, Ref<IProbe>>> lAsInterface = lDictionary;
    EXPECT_EQ(SortedKeys(lAsInterface), lCase.ExpectedKeys);
  }
}

TEST_F(ObservableDictionary, FactoryValueIsCreatedOnceAndKept)
{
  Ref<TObservableDictionary> lDictionary = Create(true);
  Ref<IProbe> lFirst;
  Ref<IProbe> lSecond;
  ASSERT_TRUE(lDictionary->TryGetValue(QStringLiteral("id"), lFirst));
  ASSERT_TRUE(lDictionary->TryGetValue(QStringLiteral("id"), lSecond));
  // The same object, not an equal one: the second lookup found the stored value and didn't ask the
  // factory again.
  EXPECT_EQ(lFirst.get(), lSecond.get());
  EXPECT_EQ(fCreated, 1);
  EXPECT_EQ(fObserver->Reports, QStringList{Report("id", tvoAdd)});
}

TEST_F(ObservableDictionary, FactoryErrorStoresAndReportsNothing)
{
  // Made directly, because Create offers just the counting factory; the observer has to be
  // subscribed by hand for that reason.
  Ref<TObservableDictionary> lDictionary =
      Make<TObservableDictionary>([]() -> Ref<IProbe> { throw EInvalidOperation(QStringLiteral("no value")); });
  Supports<IObservable<QString>>(lDictionary)->Subscribe(fObserver);
  // Starts with a probe in the out value, so the check below shows that it is emptied even when
  // the factory throws.
  Ref<IProbe> lValue = Make<TProbe>(1);
  EXPECT_THROW(lDictionary->TryGetValue(QStringLiteral("a"), lValue), EInvalidOperation);
  EXPECT_FALSE(lValue);
  EXPECT_EQ(lDictionary->GetCount(), 0);
  EXPECT_TRUE(fObserver->Reports.isEmpty());
  lDictionary->AddOrSetValue(QStringLiteral("a"), Make<TProbe>(2)); // the lock was released
  EXPECT_EQ(lDictionary->GetCount(), 1);
}

TEST_F(ObservableDictionary, ObserversMayCallBackIntoTheDictionary)
{
  Ref<TObservableDictionary> lDictionary = Create(true);
  TObservableDictionary* lRaw = lDictionary.get();
  // Sets off a chain from one lookup: creating "a" is reported, the observer then stores "b", and
  // that report makes it remove "a". The removal matches neither branch, which ends the recursion.
  // Each of these calls runs inside a notification and would block if the dictionary reported
  // while holding a non-recursive lock.
  fObserver->OnUpdate = [lRaw](const QString& pKey, TElementOperation pOperation) {
    Ref<IProbe> lValue;
    if (pOperation == tvoAdd && pKey == QStringLiteral("a")) {
      EXPECT_TRUE(lRaw->TryGetValue(pKey, lValue));
      lRaw->AddOrSetValue(QStringLiteral("b"), lValue);
    } else if (pOperation == tvoAdd && pKey == QStringLiteral("b")) {
      lRaw->Remove(QStringLiteral("a"));
    }
  };
  Ref<IProbe> lValue;
  // Succeeds and returns the created value, although the observer has already removed "a" again by
  // the time the call returns.
  ASSERT_TRUE(lDictionary->TryGetValue(QStringLiteral("a"), lValue));
  EXPECT_EQ(fObserver->Reports, (QStringList{Report("a", tvoAdd), Report("b", tvoAdd), Report("a", tvoRemove)}));
  EXPECT_FALSE(lDictionary->ContainsKey(QStringLiteral("a")));
  EXPECT_TRUE(lDictionary->ContainsKey(QStringLiteral("b")));
}

TEST_F(ObservableDictionary, ObserverErrorReachesTheCallerAfterTheChange)
{
  Ref<TObservableDictionary> lDictionary = Create(false);
  fObserver->OnUpdate = [](const QString&, TElementOperation) { throw EAbort(QStringLiteral("observer failed")); };
  // The observer is told after the value is stored. Its exception reaches the caller, but the
  // change is not undone, so an error from AddOrSetValue doesn't mean that the key is absent.
  EXPECT_THROW(lDictionary->AddOrSetValue(QStringLiteral("a"), Make<TProbe>(1)), EAbort);
  EXPECT_TRUE(lDictionary->ContainsKey(QStringLiteral("a")));
}

TEST_F(ObservableDictionary, HandsOutItsInnerObservable)
{
  // Declared outside the block, so that it is still held after the dictionary has been released.
  Ref<IObservable<QString>> lObservable;
  {
    Ref<TObservableDictionary> lDictionary = Create(false);
    lObservable = Supports<IObservable<QString>>(lDictionary);
    ASSERT_TRUE(lObservable);
    // Repeated queries give the same object; otherwise observers subscribed through one of them
    // would miss the reports sent through another.
    EXPECT_EQ(lObservable.get(), Supports<IObservable<QString>>(lDictionary).get());
    // The observable has an identity of its own, so holding it doesn't mean holding the
    // dictionary.
    EXPECT_FALSE(TGenerics::IsSameObject(lObservable, lDictionary));
    EXPECT_FALSE(Supports<IDisposable>(lDictionary));
    EXPECT_TRUE((Supports<ISimpleDictionary<QString, Ref<IProbe>>>(lDictionary)));

    Ref<TKeyRecordingObserver> lSecond = Make<TKeyRecordingObserver>();
    lObservable->Subscribe(lSecond);
    lDictionary->AddOrSetValue(QStringLiteral("k"), Make<TProbe>(1));
    EXPECT_EQ(lSecond->Reports, QStringList{Report("k", tvoAdd)});
  }
  // The observable outlives the dictionary and keeps its observers.
  lObservable->Notify(QStringLiteral("late"), tvoFinished);
  // Looks at the last report, because the one for "k" was recorded here before.
  EXPECT_EQ(fObserver->Reports.last(), Report("late", tvoFinished));
}

} // namespace
