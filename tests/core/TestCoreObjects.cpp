/*
 * Tests the reference-counted object model: shared handles, interface queries, disposal ahead of
 * destruction, nested updates and a cast that has to agree with dynamic_cast. Small probe classes
 * note their Dispose and destructor runs in variables owned by the test, so the outcome can be
 * read after the object has gone; the log or counter is therefore declared before the handle.
 * Objects come from Make, which returns an owning handle, or from CreateObject, which returns a
 * raw pointer that nobody references yet. The cast tests take the language's own cast as the
 * reference, repeat their rounds so that remembered answers are used too, and run on several
 * threads.
 */
#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QHash>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The virtual base matters: a class that implements both IFirst and ISecond has one IInterface
// subobject for the two, so converting either of them to IInterface leads to the same place.
class IFirst : public virtual IInterface
{
public:
  virtual int First() = 0;
};
class ISecond : public virtual IInterface
{
public:
  virtual int Second() = 0;
};
// No class here derives from this interface, so a query for it has to come back empty.
class INotImplemented : public virtual IInterface
{
public:
  virtual void Nothing() = 0;
};

// Counts constructions, Dispose calls and destructions of the test objects.
struct TLifeLog
{
  int Destroyed = 0;
  int Disposed = 0;
  // Keeps the order in which Dispose bodies ran, which the plain counter cannot show.
  QStringList DisposedBy;
};

class TCounted : public TInterfacedObject, public IFirst, public ISecond
{
public:
  explicit TCounted(TLifeLog& pLog)
      : fLog(pLog)
  {
    // A reference taken and dropped inside the constructor must not destroy the object.
    Ref<IFirst> lSelf(this);
    // Has to be read while lSelf is alive. Under Make the count goes from 1 to 2 here and back to
    // 1 at the closing brace; without a reference held during construction it would fall to 0
    // there and destroy a half-built object.
    fCountInConstructor = RefCount();
  }
  ~TCounted() override { ++fLog.Destroyed; }
  int First() override { return 1; }
  int Second() override { return 2; }
  int fCountInConstructor = 0;

private:
  // Held by reference and written in the destructor, so the log must outlive the object.
  TLifeLog& fLog;
};

TEST(CoreObjects, MakeHandsOutOneReferenceAndLastReleaseDestroys)
{
  TLifeLog lLog;
  {
    Ref<TCounted> lObject = Make<TCounted>(lLog);
    EXPECT_EQ(lObject->fCountInConstructor, 2); // construction reference + the temporary one
    EXPECT_EQ(lObject->RefCount(), 1);
    // Converting to an interface handle by copy adds a reference, so the count goes from 1 to 2.
    Ref<IFirst> lFirst = lObject;
    EXPECT_EQ(lObject->RefCount(), 2);
    // A move hands the existing reference over: the count stays at 2 and the source handle is left
    // empty.
    Ref<IInterface> lMoved = std::move(lFirst);
    EXPECT_FALSE(lFirst);
    EXPECT_EQ(lObject->RefCount(), 2);
    // From here lMoved is the single owner and knows the object just as an IInterface. Destruction
    // at the closing brace must still reach the destructor of TCounted.
    lObject.Reset();
    EXPECT_EQ(lLog.Destroyed, 0);
  }
  EXPECT_EQ(lLog.Destroyed, 1);
}

TEST(CoreObjects, CreateObjectStartsWithoutReference)
{
  TLifeLog lLog;
  TCounted* lRaw = CreateObject<TCounted>(lLog);
  EXPECT_EQ(lRaw->RefCount(), 0);
  {
    // The first handle takes the count from 0 to 1, and dropping it destroys the object. After the
    // inner block lRaw dangles, so just the log may be read.
    Ref<ISecond> lHeld(lRaw);
    EXPECT_EQ(lRaw->RefCount(), 1);
  }
  EXPECT_EQ(lLog.Destroyed, 1);
}

TEST(CoreObjects, SupportsAnswersImplementedInterfacesOnly)
{
  TLifeLog lLog;
  Ref<IFirst> lFirst = Make<TCounted>(lLog);
  Ref<ISecond> lSecond = Supports<ISecond>(lFirst);
  // ASSERT instead of EXPECT, because the next line dereferences the handle.
  ASSERT_TRUE(lSecond);
  EXPECT_EQ(lSecond->Second(), 2);
  EXPECT_FALSE(Supports<INotImplemented>(lFirst));
  // A null source gives an empty handle. The cast gives the bare nullptr an interface type to
  // start from.
  EXPECT_FALSE(Supports<IFirst>(static_cast<IInterface*>(nullptr)));
  // Every interface of one object has the same identity.
  EXPECT_EQ(ObjectIdentity(lFirst.get()), ObjectIdentity(lSecond.get()));
}

// Identity is the C++ type: two instantiations of one generic interface are different.
template <class T>
class IGenericObserver : public virtual IInterface
{
public:
  virtual void Update(const T& pValue) = 0;
};

class TIntObserver : public TInterfacedObject, public IGenericObserver<int>
{
public:
  void Update(const int& pValue) override { fLast = pValue; }
  int fLast = 0;
};

TEST(CoreObjects, GenericInterfaceIdentityIsPerInstantiation)
{
  Ref<IInterface> lObserver = Make<TIntObserver>();
  EXPECT_TRUE(Supports<IGenericObserver<int>>(lObserver));
  EXPECT_FALSE(Supports<IGenericObserver<double>>(lObserver));
  // long is a type of its own even on platforms where it has the size of int, so a match by size
  // or layout would be wrong here.
  EXPECT_FALSE(Supports<IGenericObserver<long>>(lObserver));
}

// A class that refuses an interface it derives from, and one that hands out another object.
class IParentList : public virtual IInterface
{
public:
  virtual int Count() = 0;
};
class IChildList : public IParentList
{
public:
  virtual void Add() = 0;
};
class TRefusingList : public TInterfacedObject, public IChildList
{
public:
  int Count() override { return fCount; }
  void Add() override { ++fCount; }
  // A null return means that the interface is not supported. The function is noexcept, so an
  // exception leaving it would end the process.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    // Matches the asked interface alone, not its descendants: a query for IChildList goes on to
    // the inherited lookup and succeeds, although IChildList derives from IParentList.
    if (pQuery.Is<IParentList>())
      return nullptr;
    return TInterfacedObject::QueryInterface(pQuery);
  }
  int fCount = 0;
};

class TDelegating : public TInterfacedObject
{
public:
  // Taken by value and moved into the field, so the object ends up holding one reference and not
  // two.
  explicit TDelegating(Ref<ISecond> pInner)
      : fInner(std::move(pInner))
  {
  }
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    // Passes the same query on, so the pointer returned belongs to the inner object. Queries for
    // other interfaces are answered by this object itself.
    if (pQuery.Is<ISecond>())
      return fInner->QueryInterface(pQuery);
    return TInterfacedObject::QueryInterface(pQuery);
  }
  // Must not be empty, since a query for ISecond dereferences it. It also keeps the inner object
  // alive as long as this one.
  Ref<ISecond> fInner;
};

TEST(CoreObjects, QueryCanRefuseAParentInterfaceWhileUpcastStillWorks)
{
  Ref<IChildList> lList = Make<TRefusingList>();
  EXPECT_FALSE(Supports<IParentList>(lList));
  Ref<IParentList> lUpcast = lList; // a plain conversion, no query
  lList->Add();
  EXPECT_EQ(lUpcast->Count(), 1);
  // The refusal concerns the interface asked for, not the one the query starts from: beginning at
  // the parent interface, the child is still found.
  EXPECT_TRUE(Supports<IChildList>(lUpcast));
}

TEST(CoreObjects, QueryCanHandOutAnotherObject)
{
  TLifeLog lLog;
  Ref<TCounted> lInner = Make<TCounted>(lLog);
  // The TCounted handle is converted to an ISecond handle on the way in, which adds the second of
  // the three references counted below.
  Ref<IInterface> lOuter = Make<TDelegating>(lInner);
  Ref<ISecond> lAnswer = Supports<ISecond>(lOuter);
  ASSERT_TRUE(lAnswer);
  EXPECT_EQ(ObjectIdentity(lAnswer.get()), ObjectIdentity(lInner.get()));
  // A query can therefore lead to another identity. To identify the outer object, start from its
  // own handle and not from an answer it gave.
  EXPECT_NE(ObjectIdentity(lAnswer.get()), ObjectIdentity(lOuter.get()));
  EXPECT_EQ(lInner->RefCount(), 3); // lInner, the delegating object's field, lAnswer
}

// Disposal: the most derived Dispose runs while the object is complete.
class TDisposableBase : public TDisposableObject
{
public:
  explicit TDisposableBase(TLifeLog& pLog)
      : fLog(pLog)
  {
  }
  // Just counts. A virtual call made from here would reach this class's Dispose, because the
  // derived part has gone by now; the derived Dispose has to run before any destructor does.
  ~TDisposableBase() override { ++fLog.Destroyed; }
  void Dispose() override
  {
    ++fLog.Disposed;
    fLog.DisposedBy << QStringLiteral("base");
  }

protected:
  TLifeLog& fLog;
};

class TDisposableDerived : public TDisposableBase
{
public:
  using TDisposableBase::TDisposableBase;
  void Dispose() override
  {
    // Uses a member of the derived class: it must still be alive.
    fLog.DisposedBy << fName;
    // Touches a second derived member, so that a Dispose run too late would work on a destroyed
    // list.
    fResource.clear();
    // A temporary reference taken during Dispose must not destroy the object again.
    Ref<IInterface> lTemporary(this);
    // During destruction this drop brings the count back down while the object is already dying,
    // and it must not start a second destruction. In an explicit Dispose it merely returns from 2
    // to 1.
    lTemporary.Reset();
    // Called last, which gives the order "derived", "base". Without this call the Disposed counter
    // would stay at 0.
    TDisposableBase::Dispose();
  }
  QString fName = QStringLiteral("derived");
  QStringList fResource{QStringLiteral("held")};
};

TEST(CoreObjects, DestructionRunsTheMostDerivedDisposeOnceAndTemporaryReferencesAreHarmless)
{
  TLifeLog lLog;
  // The temporary handle holds the single reference, so Reset returns after both Dispose and the
  // destructor have run.
  Make<TDisposableDerived>(lLog).Reset();
  EXPECT_EQ(lLog.Destroyed, 1);
  EXPECT_EQ(lLog.Disposed, 1);
  EXPECT_EQ(lLog.DisposedBy, (QStringList{QStringLiteral("derived"), QStringLiteral("base")}));
}

TEST(CoreObjects, ExplicitDisposeThenReleaseDisposesAgainAndDestroysOnce)
{
  TLifeLog lLog;
  {
    Ref<IDisposable> lObject = Make<TDisposableDerived>(lLog);
    // An explicit Dispose does not mark the object as done: the counter is 1 here and 2 after the
    // release. A Dispose body must therefore tolerate a second run, as clearing an already empty
    // list does.
    lObject->Dispose();
    EXPECT_EQ(lLog.Disposed, 1);
    EXPECT_EQ(lLog.Destroyed, 0);
  }
  EXPECT_EQ(lLog.Disposed, 2);
  EXPECT_EQ(lLog.Destroyed, 1);
}

class TDestroyingProbe : public TDisposableObject
{
public:
  explicit TDestroyingProbe(bool& pSeen)
      : fSeen(pSeen)
  {
  }
  // Overwrites the flag on each run, so the test sees the answer of the latest Dispose: false
  // after the explicit call, true after the release.
  void Dispose() override { fSeen = IsInterfaceObjectDestroying(this); }

private:
  bool& fSeen;
};

TEST(CoreObjects, ObjectReportsDestroyingOnlyWhileItDies)
{
  bool lSeenDuringDispose = false;
  Ref<IDisposable> lObject = Make<TDestroyingProbe>(lSeenDuringDispose);
  lObject->Dispose();
  EXPECT_FALSE(lSeenDuringDispose); // explicit Dispose of a live object
  lObject.Reset();
  EXPECT_TRUE(lSeenDuringDispose); // Dispose run by the destruction
}

class TThrowingDispose : public TDisposableObject
{
public:
  explicit TThrowingDispose(int& pDestroyed)
      : fDestroyed(pDestroyed)
  {
  }
  // Counted apart from Dispose, which proves that destruction went on after the exception.
  ~TThrowingDispose() override { ++fDestroyed; }
  void Dispose() override { throw EInvalidOperation(QStringLiteral("cannot close")); }

private:
  int& fDestroyed;
};

// The handler is a free function without a place for test state, so its text goes through this
// global. The test clears it first, so that old text cannot satisfy the check.
QString gReportedError;
void RecordDestructionError(const TObject& pObject, const std::exception& pError)
{
  // The class name has to be asked while the object can still give it; the test expects the name
  // of the most derived class.
  gReportedError = pObject.ClassName() + QStringLiteral(": ") + QString::fromUtf8(pError.what());
}

TEST(CoreObjects, ExceptionDuringDestructionIsReportedAndTheObjectStillGoes)
{
  int lDestroyed = 0;
  gReportedError.clear();
  SetDestructionErrorHandler(&RecordDestructionError);
  Make<TThrowingDispose>(lDestroyed).Reset();
  // Taken off before the checks, so that destructions in later tests do not report here.
  SetDestructionErrorHandler(nullptr);
  EXPECT_EQ(lDestroyed, 1);
  EXPECT_EQ(gReportedError, QStringLiteral("(anonymous namespace)::TThrowingDispose: cannot close"));
}

TEST(CoreObjects, UpdatableFiresHandlerOnceWhenNestingReturnsToZero)
{
  int lCalls = 0;
  TObject* lSender = nullptr;
  // The lambda captures both locals by reference. They are declared first and so outlive the
  // handle that owns it.
  Ref<TUpdatable> lUpdatable = Make<TUpdatable>([&](TObject* pSender) {
    ++lCalls;
    lSender = pSender;
  });
  lUpdatable->BeginUpdate();
  // The nesting count is now 2. The first EndUpdate brings it to 1 and stays silent, the second
  // brings it to 0 and calls the handler once.
  lUpdatable->BeginUpdate();
  EXPECT_TRUE(lUpdatable->IsUpdating());
  lUpdatable->EndUpdate();
  EXPECT_EQ(lCalls, 0);
  EXPECT_TRUE(lUpdatable->IsUpdating());
  lUpdatable->EndUpdate();
  EXPECT_EQ(lCalls, 1);
  EXPECT_EQ(lSender, static_cast<TObject*>(lUpdatable.get()));
  EXPECT_FALSE(lUpdatable->IsUpdating());

  // An unmatched EndUpdate leaves the count negative: no handler until it is back at zero.
  lUpdatable->EndUpdate();
  // The count is -1 here, and IsUpdating is false for that as well as for 0.
  EXPECT_FALSE(lUpdatable->IsUpdating());
  // Goes from -1 to 0 without a call: reaching zero from below by BeginUpdate does not fire. The
  // pair after it goes 0, 1, 0 and fires again.
  lUpdatable->BeginUpdate();
  EXPECT_EQ(lCalls, 1);
  lUpdatable->BeginUpdate();
  lUpdatable->EndUpdate();
  EXPECT_EQ(lCalls, 2);
}

TEST(CoreObjects, UpdatableWithoutHandlerDoesNothingAtZero)
{
  Ref<IUpdatable> lUpdatable = Make<TUpdatable>();
  lUpdatable->BeginUpdate();
  // Reaches zero with no handler given, so EndUpdate has to check before it calls.
  lUpdatable->EndUpdate();
  EXPECT_FALSE(lUpdatable->IsUpdating());
}

class TPersistentThing : public TInterfacedPersistentRefCount, public IFirst
{
public:
  explicit TPersistentThing(int& pDestroyed)
      : fDestroyed(pDestroyed)
  {
  }
  ~TPersistentThing() override { ++fDestroyed; }
  int First() override { return 7; }

private:
  int& fDestroyed;
};

TEST(CoreObjects, PersistentRefCountDestroysItselfAtZero)
{
  int lDestroyed = 0;
  {
    Ref<IFirst> lHeld = Make<TPersistentThing>(lDestroyed);
    // The downcast works with static_cast because IFirst is a non-virtual base; from the virtual
    // base IInterface it would not compile.
    EXPECT_EQ(static_cast<TPersistentThing*>(lHeld.get())->RefCount(), 1);
  }
  EXPECT_EQ(lDestroyed, 1);
}

TEST(CoreObjects, PersistentRefCountRefusesToBeFreedWhileReferenced)
{
  int lDestroyed = 0;
  TPersistentThing* lRaw = CreateObject<TPersistentThing>(lDestroyed);
  {
    Ref<IFirst> lOne(lRaw);
    Ref<IFirst> lTwo(lRaw);
    try {
      // Two handles are alive, which is the 2 in the message. Free raises before anything is
      // destroyed, so the object stays usable and the last handle destroys it once.
      lRaw->Free();
      FAIL() << "Free of a referenced object must raise";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Object (anonymous namespace)::TPersistentThing gets destroyed even "
                                            "though it is still referenced by 2 instances."));
    }
    EXPECT_EQ(lDestroyed, 0);
    EXPECT_EQ(lOne->First(), 7);
  }
  EXPECT_EQ(lDestroyed, 1);
}

TEST(CoreObjects, PersistentRefCountNeverReferencedCanBeFreedDirectly)
{
  int lDestroyed = 0;
  // With a count of 0 nobody else can hold the object, so Free destroys it directly.
  CreateObject<TPersistentThing>(lDestroyed)->Free();
  EXPECT_EQ(lDestroyed, 1);
}

TEST(CoreObjects, PersistentObjectIsNotAnInterfacedObjectForDestroyingTest)
{
  int lDestroyed = 0;
  Ref<IFirst> lHeld = Make<TPersistentThing>(lDestroyed);
  EXPECT_FALSE(IsInterfaceObjectDestroying(lHeld.get()));
}

class TFlagged : public TInterfacedObjectWithConstructorFlag
{
public:
  // The answer is stored because it can be taken only while the constructor runs; afterwards
  // IsConstructing is false.
  TFlagged() { fConstructingInConstructor = IsConstructing(); }
  bool fConstructingInConstructor = false;
};

TEST(CoreObjects, ConstructorFlagIsSetOnlyWhileConstructing)
{
  Ref<TFlagged> lObject = Make<TFlagged>();
  EXPECT_TRUE(lObject->fConstructingInConstructor);
  EXPECT_FALSE(lObject->IsConstructing());
  TFlagged* lRaw = CreateObject<TFlagged>();
  EXPECT_FALSE(lRaw->IsConstructing());
  // The temporary handle takes and drops the first reference, which destroys the object. The
  // braces are needed: with parentheses the statement would declare a new variable named lRaw.
  Ref<TFlagged>{lRaw};
}

TEST(CoreObjects, PersistentAssignWithoutSupportRaisesConvertError)
{
  int lDestroyed = 0;
  TPersistentThing* lTarget = CreateObject<TPersistentThing>(lDestroyed);
  EXPECT_THROW(lTarget->Assign(nullptr), EConvertError);
  try {
    lTarget->Assign(lTarget);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a (anonymous namespace)::TPersistentThing to a "
                                          "(anonymous namespace)::TPersistentThing"));
  }
  // No handle was ever taken, so the object has to be freed by hand.
  lTarget->Free();
}

TEST(CoreObjects, MainThreadIsRecognised)
{
  EXPECT_TRUE(IsMainThread());
  // Starts as true, so a false result proves that the worker really ran and answered. The join
  // before the check makes the read free of a race.
  bool lOnWorker = true;
  std::thread([&] { lOnWorker = IsMainThread(); }).join();
  EXPECT_FALSE(lOnWorker);
}

TEST(CoreObjects, RefComparesAndHashesByAddress)
{
  TLifeLog lLog;
  Ref<TCounted> lA = Make<TCounted>(lLog);
  Ref<TCounted> lB = Make<TCounted>(lLog);
  Ref<TCounted> lA2 = lA;
  EXPECT_TRUE(lA == lA2);
  EXPECT_FALSE(lA == lB);
  EXPECT_TRUE(lA != nullptr);
  // Equal handles must hash alike, or the lookup through lA2 below would miss the entry stored
  // under lA.
  EXPECT_EQ(qHash(lA), qHash(lA2));
  QHash<Ref<TCounted>, int> lMap;
  lMap.insert(lA, 1);
  lMap.insert(lB, 2);
  EXPECT_EQ(lMap.value(lA2), 1);
}

} // namespace

// ---- DynamicCast: remembered answers equal dynamic_cast's ---------------------------------

namespace {

class IShape : public virtual IInterface
{
public:
  virtual int Corners() = 0;
};

class IColoured : public virtual IInterface
{
public:
  virtual int Colour() = 0;
};

class TPlain : public TInterfacedObject, public IShape
{
public:
  int Corners() override { return 0; }
};

// Its bases sit at other offsets than in TPlain, and it answers one interface more.
class TPainted : public TInterfacedObject, public IColoured, public IShape
{
public:
  int Corners() override { return 4; }
  int Colour() override { return 7; }
};

// A base whose constructor casts itself: while it runs, the object is only a TProbedBase.
class TProbedBase : public TInterfacedObject, public IShape
{
public:
  TProbedBase()
  {
    IInterface* lSelf = static_cast<IShape*>(this);
    // While this constructor runs, the object's dynamic type is TProbedBase, so the answer is null
    // even when a TProbedDerived is being built. A remembered answer must follow the type the
    // object has at that moment, as the same address answers differently later.
    fDuringConstruction = DynamicCast<IColoured>(lSelf);
    fExpected = dynamic_cast<IColoured*>(lSelf);
  }
  int Corners() override { return 3; }
  IColoured* fDuringConstruction = nullptr;
  IColoured* fExpected = nullptr;
};

class TProbedDerived : public TProbedBase, public IColoured
{
public:
  int Colour() override { return 2; }
};

} // namespace

TEST(CoreObjects, DynamicCastGivesTheAnswersOfDynamicCastForEverySourceAndTarget)
{
  const Ref<TPlain> lPlain = Make<TPlain>();
  const Ref<TPainted> lPainted = Make<TPainted>();
  const Ref<TProbedDerived> lDerived = Make<TProbedDerived>();
  // Sources: the IInterface of each object, reached through each of its interfaces.
  const std::vector<IInterface*> lSources = {
      static_cast<IShape*>(lPlain.get()),      static_cast<IShape*>(lPainted.get()),
      static_cast<IColoured*>(lPainted.get()), static_cast<IShape*>(lDerived.get()),
      static_cast<IColoured*>(lDerived.get()), nullptr};
  // Twice: the second round answers from what the first remembered.
  for (int lRound = 0; lRound < 2; ++lRound)
    for (IInterface* lSource : lSources) {
      // Names the round and the source, since a failure inside the loops would otherwise report
      // the same place for all of them.
      SCOPED_TRACE(testing::Message() << "round " << lRound << ", source " << lSource);
      EXPECT_EQ(DynamicCast<IShape>(lSource), dynamic_cast<IShape*>(lSource));
      EXPECT_EQ(DynamicCast<IColoured>(lSource), dynamic_cast<IColoured*>(lSource));
      EXPECT_EQ(DynamicCast<TPainted>(lSource), dynamic_cast<TPainted*>(lSource));
      EXPECT_EQ(DynamicCast<const TPlain>(static_cast<const IInterface*>(lSource)),
                dynamic_cast<const TPlain*>(static_cast<const IInterface*>(lSource)));
    }
  // Calls through the result, which shows that the pointer is usable and not merely equal.
  EXPECT_EQ(DynamicCast<IColoured>(static_cast<IShape*>(lPainted.get()))->Colour(), 7);
}

namespace {

// Twelve targets, more than one chunk of a thread's cast memories holds.
template <int N>
class IMarked : public virtual IInterface
{
public:
  virtual int Mark() = 0;
};

class TEvenMarks : public TInterfacedObject,
                   public IMarked<0>,
                   public IMarked<2>,
                   public IMarked<4>,
                   public IMarked<6>,
                   public IMarked<8>,
                   public IMarked<10>
{
public:
  // One override serves all six bases. Casts to the even targets succeed for this class and casts
  // to the odd ones give null, so both kinds of answer are covered.
  int Mark() override { return 1; }
};

using TMarks = std::make_integer_sequence<int, 12>;

template <int... N>
bool CastsAsDynamicCast(IInterface* pSource, std::integer_sequence<int, N...>)
{
  // The fold stops at the first mismatch, so the targets after it are not cast in that case.
  return ((DynamicCast<IMarked<N>>(pSource) == dynamic_cast<IMarked<N>*>(pSource)) && ...);
}

template <int... N>
bool CastsAsDynamicCastBackwards(IInterface* pSource, std::integer_sequence<int, N...>)
{
  // Turns the sequence round: N = 0 casts to IMarked<11>, N = 11 to IMarked<0>.
  return ((DynamicCast<IMarked<11 - N>>(pSource) == dynamic_cast<IMarked<11 - N>*>(pSource)) && ...);
}

// Casts in its destructor, which runs at its thread's end after the thread's cast
// memories were freed (it was made before the thread's first cast).
struct TCastsAtThreadEnd
{
  IInterface* Source = nullptr;
  bool* Right = nullptr;
  ~TCastsAtThreadEnd()
  {
    // A null Source means that the thread never filled the object in. Otherwise the targets are
    // cast twice, so that the second pass repeats casts already made at the thread's end.
    if (Source)
      *Right = CastsAsDynamicCast(Source, TMarks{}) && CastsAsDynamicCast(Source, TMarks{});
  }
};

} // namespace

// Each thread keeps its own memories, made at its first cast of a target: threads that cast
// the targets in other orders, one that casts only the last target, and casts at a thread's
// end all answer as dynamic_cast.
TEST(CoreObjects, DynamicCastAnswersOnEveryThreadWhateverItCastsFirst)
{
  const Ref<TEvenMarks> lEven = Make<TEvenMarks>();
  const Ref<TPainted> lPainted = Make<TPainted>();
  const std::vector<IInterface*> lSources = {static_cast<IMarked<0>*>(lEven.get()),
                                             static_cast<IMarked<10>*>(lEven.get()),
                                             static_cast<IShape*>(lPainted.get())};
  // Each running thread gets a bool of its own and the sources are just read, so no lock is
  // needed.
  const auto lForwards = [&lSources](bool* pRight) {
    for (int lRound = 0; lRound < 2; ++lRound)
      for (IInterface* lSource : lSources)
        *pRight = *pRight && CastsAsDynamicCast(lSource, TMarks{});
  };
  const auto lBackwards = [&lSources](bool* pRight) {
    for (int lRound = 0; lRound < 2; ++lRound)
      for (IInterface* lSource : lSources)
        *pRight = *pRight && CastsAsDynamicCastBackwards(lSource, TMarks{});
  };
  const auto lLastOnly = [&lSources](bool* pRight) {
    // Target 11 is odd and TPainted has no marks, so null is right for all the sources.
    for (int lRound = 0; lRound < 2; ++lRound)
      for (IInterface* lSource : lSources)
        *pRight = *pRight && DynamicCast<IMarked<11>>(lSource) == nullptr &&
                  DynamicCast<IShape>(lSource) == dynamic_cast<IShape*>(lSource);
  };
  // The first four start as true and can only be turned false. The last starts as false, so it
  // ends up true only if the thread-end destructor ran and its casts were right.
  bool lRight[5] = {true, true, true, true, false};
  std::thread lBackwardsThread(lBackwards, &lRight[0]);
  std::thread lLastOnlyThread(lLastOnly, &lRight[1]);
  std::thread lForwardsThread(lForwards, &lRight[2]);
  lBackwardsThread.join();
  lLastOnlyThread.join();
  lForwardsThread.join();
  lForwards(&lRight[3]);
  std::thread lEndingThread([&]() {
    // Must come before the first cast on this thread: thread-local objects are destroyed in
    // reverse order of construction, so this one goes after the cast memories made later.
    thread_local TCastsAtThreadEnd tAtEnd;
    tAtEnd.Source = lSources[1];
    tAtEnd.Right = &lRight[4];
    lForwards(&lRight[3]);
  });
  // Joining also waits for the thread-local destructors, so the last flag is final afterwards. The
  // fourth flag is written by two threads, but one after the other.
  lEndingThread.join();
  EXPECT_TRUE(lRight[0]) << "casts backwards";
  EXPECT_TRUE(lRight[1]) << "only the last target";
  EXPECT_TRUE(lRight[2]) << "casts forwards";
  EXPECT_TRUE(lRight[3]) << "the test's thread and the ending thread";
  EXPECT_TRUE(lRight[4]) << "casts at the thread's end";
}

TEST(CoreObjects, DynamicCastDuringConstructionAnswersForTheClassBeingBuilt)
{
  // The finished object answers IColoured; while its base was being built it did not.
  const Ref<TProbedDerived> lFirst = Make<TProbedDerived>();
  // When this object is built, its base constructor asks a question that was already answered
  // during the first construction.
  const Ref<TProbedDerived> lSecond = Make<TProbedDerived>();
  for (const Ref<TProbedDerived>& lObject : {lFirst, lSecond}) {
    EXPECT_EQ(lObject->fExpected, nullptr);
    EXPECT_EQ(lObject->fDuringConstruction, lObject->fExpected);
    // The same starting point as in the constructor, now on the finished object, where the answer
    // is no longer null.
    IInterface* lSelf = static_cast<IShape*>(lObject.get());
    EXPECT_EQ(DynamicCast<IColoured>(lSelf), static_cast<IColoured*>(lObject.get()));
  }
}
