// The object model of the whole program: reference-counted interfaces, the counted
// pointer Ref<T>, interface queries, and the four base classes most non-visual classes
// derive from (TDisposableObject, TUpdatable, TInterfacedPersistentRefCount,
// TInterfacedObjectWithConstructorFlag).
//
// Rules (see ARCHITECTURE.md for an example):
// - An interface is a pure abstract class deriving virtually from IInterface.
// - Objects are created with Make<T>(...) (a counted reference) or, for the rare object
//   that is freed directly, CreateObject<T>(...) (a raw pointer with no reference yet).
//   Never "new" a counted class yourself: the construction reference would leak.
// - An object dies when its last Ref goes, on the thread that drops it. Before the
//   destructor runs, BeforeDestruction() runs on the complete object (TDisposableObject
//   calls Dispose there), so no base destructor ever needs a derived override.
// - Supports<I>(obj) asks the object for interface I. The default answer is a
//   dynamic_cast; a class overrides QueryInterface to refuse an interface it derives
//   from or to hand out another object (delegation, decorators, dispose tokens).
//   Interface identity is the C++ type, so every template instantiation is its own
//   interface.
#pragma once

#include <QString>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <utility>

class IInterface;

// What a query asks for: the identity of the wanted interface and the default way to
// find it on an object (a dynamic_cast to that interface).
struct TInterfaceQuery
{
  const std::type_info* Id;
  void* (*Cast)(IInterface* pObject) noexcept;

  // By address: the program and its tests link our libraries statically, so each type has
  // one type_info (the linker folds the copies of the translation units). Comparing
  // type_info objects would compare their names when the addresses differ, and a folder
  // answers its queries by trying several interfaces in turn.
  template <class T>
  bool Is() const noexcept
  {
    return Id == &typeid(T);
  }
};

namespace QivDetail {
// One remembered cast: the source's virtual table and how far the answer lies from the
// source (cNoAnswer: the cast fails).
struct TCastMemo
{
  static constexpr std::ptrdiff_t cNoAnswer = PTRDIFF_MIN;
  const void* Table = nullptr;
  std::ptrdiff_t Delta = cNoAnswer;
};

// The memories of one thread's casts: cCastMemoSize for each target and source type pair
// it has cast between, found by the number NewCastMemoIndex gave the pair, in chunks of
// cCastMemoChunk pairs made on the thread's first cast of one of them. A thread holds no
// memory for casts it never makes, and every thread's static TLS block stays small (it is
// copied at each thread's start). Ended is set when the thread's memories were freed at its
// end; casts after that are not remembered.
inline constexpr int cCastMemoSize = 16;
inline constexpr std::size_t cCastMemoChunk = 4;
struct TThreadCastMemos
{
  TCastMemo** Chunks = nullptr;
  std::size_t ChunkCount = 0;
  bool Ended = false;
};
inline constinit thread_local TThreadCastMemos tCastMemos;
// A number of its own for each target and source type pair, handed out at its first cast.
std::size_t NewCastMemoIndex() noexcept;
// The memory of pair pIndex on this thread when its chunk is not made yet (nullptr: the
// thread's memories have ended, or no memory was left).
TCastMemo* NewCastMemo(std::size_t pIndex) noexcept;
inline TCastMemo* CastMemoOfThisThread(std::size_t pIndex) noexcept
{
  const TThreadCastMemos& lMemos = tCastMemos;
  const std::size_t lChunk = pIndex / cCastMemoChunk;
  if (lChunk < lMemos.ChunkCount && lMemos.Chunks[lChunk]) [[likely]]
    return lMemos.Chunks[lChunk] + (pIndex % cCastMemoChunk) * cCastMemoSize;
  return NewCastMemo(pIndex);
}

// The table pointer at the start of a polymorphic subobject. It names the complete
// object's type, the subobject's place in it and the stage of construction, so every
// dynamic_cast from that subobject to one type answers the same distance.
inline const void* TableOf(const void* pObject) noexcept
{
  const void* lTable;
  std::memcpy(&lTable, pObject, sizeof lTable);
  return lTable;
}
} // namespace QivDetail

// dynamic_cast with a small per-thread memory per target type. A cast through virtual bases
// walks the whole class graph and compares type names; node and root casts run for every
// folder of a scan, so the answer is remembered per source table (exact: the table decides
// the answer, whatever object carries it; TThreadCastMemos says where it is kept). The
// memory holds 8 pairs; a table goes to the front of its pair, so that two tables of one
// pair (sibling classes of the same layout lie a multiple of the pair stride apart) are
// both kept while a walk alternates them.
template <class T, class S>
requires std::is_polymorphic_v<S> T* DynamicCast(S* pObject) noexcept
{
  using QivDetail::TCastMemo;
  if (!pObject)
    return nullptr;
  auto* lSource = const_cast<std::remove_cv_t<S>*>(pObject);
  const void* lTable = QivDetail::TableOf(lSource);
  static const std::size_t sIndex = QivDetail::NewCastMemoIndex();
  TCastMemo* lMemo = QivDetail::CastMemoOfThisThread(sIndex);
  if (!lMemo) [[unlikely]]
    return dynamic_cast<T*>(lSource);
  TCastMemo* lPair = &lMemo[(reinterpret_cast<std::uintptr_t>(lTable) >> 3) & (QivDetail::cCastMemoSize - 2)];
  char* lBytes = reinterpret_cast<char*>(lSource);
  for (int i = 0; i < 2; ++i)
    if (lPair[i].Table == lTable)
      return lPair[i].Delta == TCastMemo::cNoAnswer ? nullptr : reinterpret_cast<T*>(lBytes + lPair[i].Delta);
  T* lAnswer = dynamic_cast<T*>(lSource);
  lPair[1] = lPair[0];
  lPair[0].Table = lTable;
  lPair[0].Delta =
      lAnswer ? reinterpret_cast<char*>(const_cast<std::remove_cv_t<T>*>(lAnswer)) - lBytes : TCastMemo::cNoAnswer;
  return lAnswer;
}

namespace QivDetail {
template <class T>
void* CastToInterface(IInterface* pObject) noexcept
{
  return DynamicCast<T>(pObject);
}
template <class T>
inline const TInterfaceQuery QueryOf{&typeid(T), &CastToInterface<T>};
} // namespace QivDetail

namespace QivDetail {
struct TDestroyer
{
  template <class T>
  static void Destroy(T* pObject) noexcept;
};
} // namespace QivDetail

template <class T>
const TInterfaceQuery& InterfaceQueryOf() noexcept
{
  return QivDetail::QueryOf<T>;
}

// The root of every interface. Reference counting and the query step are all it has.
class IInterface
{
public:
  virtual ~IInterface() = default;
  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;
  // Answers the wanted interface of this object, or of another object it hands out,
  // or nullptr. The result points at an object of the wanted interface type; no
  // reference is added (Supports adds it).
  virtual void* QueryInterface(const TInterfaceQuery& pQuery) noexcept = 0;
};

template <class T>
concept CInterface = std::is_base_of_v<IInterface, T>;

// The counted pointer: one pointer wide. Ref<T>(this) is valid inside any member of a
// counted object and costs one atomic increment.
template <class T>
class Ref
{
public:
  using element_type = T;

  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  Ref(T* pObject) noexcept
      : fPtr(pObject)
  {
    if (fPtr)
      fPtr->AddRef();
  }
  Ref(const Ref& pOther) noexcept
      : Ref(pOther.fPtr)
  {
  }
  Ref(Ref&& pOther) noexcept
      : fPtr(std::exchange(pOther.fPtr, nullptr))
  {
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& pOther)
  noexcept
      : Ref(static_cast<T*>(pOther.get()))
  {
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& pOther)
  noexcept
      : fPtr(pOther.Detach())
  {
  }
  ~Ref()
  {
    if (fPtr)
      fPtr->Release();
  }

  Ref& operator=(Ref pOther) noexcept
  {
    std::swap(fPtr, pOther.fPtr);
    return *this;
  }

  // Takes over a reference that the caller already counted.
  static Ref Adopt(T* pObject) noexcept
  {
    Ref lResult;
    lResult.fPtr = pObject;
    return lResult;
  }
  // Hands the reference to the caller, who must release it.
  T* Detach() noexcept { return std::exchange(fPtr, nullptr); }
  void Reset() noexcept { Ref().Swap(*this); }
  void Swap(Ref& pOther) noexcept { std::swap(fPtr, pOther.fPtr); }

  T* get() const noexcept { return fPtr; }
  T* operator->() const noexcept { return fPtr; }
  T& operator*() const noexcept { return *fPtr; }
  explicit operator bool() const noexcept { return fPtr != nullptr; }

  template <class U>
  bool operator==(const Ref<U>& pOther) const noexcept
  {
    return fPtr == pOther.get();
  }
  bool operator==(const T* pOther) const noexcept { return fPtr == pOther; }
  bool operator==(std::nullptr_t) const noexcept { return fPtr == nullptr; }
  // Orders by address, so that Refs can be sorted and used as map keys.
  template <class U>
  auto operator<=>(const Ref<U>& pOther) const noexcept
  {
    return std::compare_three_way()(static_cast<const void*>(fPtr), static_cast<const void*>(pOther.get()));
  }

private:
  T* fPtr = nullptr;
};

template <class T>
size_t qHash(const Ref<T>& pRef, size_t pSeed = 0) noexcept
{
  return std::hash<const void*>()(pRef.get()) ^ pSeed;
}

template <class T>
struct std::hash<Ref<T>>
{
  size_t operator()(const Ref<T>& pRef) const noexcept { return std::hash<const void*>()(pRef.get()); }
};

// Asks an object for an interface; nullptr when it does not answer it (or pObject is nil).
template <class T>
Ref<T> Supports(IInterface* pObject) noexcept
{
  if (!pObject)
    return nullptr;
  return Ref<T>(static_cast<T*>(pObject->QueryInterface(InterfaceQueryOf<T>())));
}

template <class T, class U>
requires CInterface<U> Ref<T> Supports(const Ref<U>& pObject)
noexcept
{
  return Supports<T>(static_cast<IInterface*>(pObject.get()));
}

template <class T, class U>
requires CInterface<U>
bool Supports(const Ref<U>& pObject, Ref<T>& pResult) noexcept
{
  pResult = Supports<T>(pObject);
  return static_cast<bool>(pResult);
}

// The identity of the object behind an interface reference: its answer to IInterface.
inline IInterface* ObjectIdentity(IInterface* pObject) noexcept
{
  return pObject ? static_cast<IInterface*>(pObject->QueryInterface(InterfaceQueryOf<IInterface>())) : nullptr;
}

// The declared name of a C++ type, with "::" between nested names ("TVersion::TInfo").
QString ClassNameOf(const std::type_info& pType);
// The dynamic type of pObject. A function, so that the expression that reaches the object (a
// call to get() or operator*) is plainly evaluated once, which typeid(*expression) hides.
template <class T>
const std::type_info& DynamicTypeOf(const T& pObject)
{
  return typeid(pObject);
}

// The root of the program's own classes.
class TObject
{
public:
  virtual ~TObject() = default;
  // The class name as declared ("TFolderNode", "TConcurrentList<QString>").
  QString ClassName() const;
};

// Event taking the sending object (may be nullptr).
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Something that releases what it holds at a known moment, before its destruction.
class IDisposable : public virtual IInterface
{
public:
  virtual void Dispose() = 0;
};

class IUpdatable : public virtual IInterface
{
public:
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual bool IsUpdating() = 0;
};

// The reference count with its two flag bits, shared by the counted base classes.
// Bits 0..29 count references; bit 30 is set while the object is being constructed;
// bit 31 is set once the count reached zero and the object is being destroyed.
class TRefCount
{
public:
  static constexpr uint32_t ConstructingFlag = 0x40000000u;
  static constexpr uint32_t DestroyingFlag = 0x80000000u;
  static constexpr uint32_t CountMask = 0x3FFFFFFFu;

  // A new object holds the construction reference and the constructing flag.
  TRefCount() noexcept
      : fValue(ConstructingFlag | 1u)
  {
  }
  void Increment() noexcept { fValue.fetch_add(1, std::memory_order_relaxed); }
  // True when this release dropped the last reference; the destroying flag is then set.
  bool Decrement() noexcept;
  void ClearConstructingFlag() noexcept { fValue.fetch_and(~ConstructingFlag, std::memory_order_acq_rel); }
  // Drops the construction reference without destroying (objects created for direct freeing).
  void DropConstructionReference() noexcept { fValue.fetch_sub(1, std::memory_order_acq_rel); }

  uint32_t Raw() const noexcept { return fValue.load(std::memory_order_acquire); }
  int32_t Count() const noexcept { return static_cast<int32_t>(Raw() & CountMask); }
  bool IsConstructing() const noexcept { return (Raw() & ConstructingFlag) != 0; }
  bool IsDestroying() const noexcept { return (Raw() & DestroyingFlag) != 0; }

private:
  std::atomic<uint32_t> fValue;
};

// Reference counting for a base class TBase: counts references, answers every interface
// the object derives from (dynamic_cast), and destroys the object when the last
// reference goes, after BeforeDestruction has run on the complete object.
template <class TBase>
class TRefCounted : public TBase, public virtual IInterface
{
public:
  void AddRef() noexcept override { FRefCount.Increment(); }
  void Release() noexcept override;
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // Number of references (without flags).
  int32_t RefCount() const noexcept { return FRefCount.Count(); }
  bool IsDestroying() const noexcept { return FRefCount.IsDestroying(); }

  // Called once by Make/CreateObject after the most derived constructor finished.
  virtual void AfterConstruction() { FRefCount.ClearConstructingFlag(); }
  void DropConstructionReference() noexcept { FRefCount.DropConstructionReference(); }

protected:
  TRefCounted() = default;
  TRefCounted(const TRefCounted&) = delete;
  TRefCounted& operator=(const TRefCounted&) = delete;

  bool IsConstructing() const noexcept { return FRefCount.IsConstructing(); }
  // Runs on the complete object when its last reference went, before the destructor.
  virtual void BeforeDestruction() {}

private:
  friend struct QivDetail::TDestroyer;
  TRefCount FRefCount;
};

// The reference-counted base of most classes.
class TInterfacedObject : public TRefCounted<TObject>
{
protected:
  TInterfacedObject() = default;
};

// Reports an exception that escaped BeforeDestruction/Dispose while an object died
// (destruction cannot raise into the code that dropped the reference). The diagnostics
// layer installs its handler; the default writes a warning.
using TDestructionErrorHandler = void (*)(const TObject& pObject, const std::exception& pError);
void SetDestructionErrorHandler(TDestructionErrorHandler pHandler);
void ReportDestructionError(const TObject& pObject, const std::exception& pError) noexcept;

// A counted object with an explicit Dispose step. Destruction always runs Dispose first,
// so every Dispose must tolerate a second call.
class TDisposableObject : public TInterfacedObject, public virtual IDisposable
{
public:
  void Dispose() override = 0;

protected:
  void BeforeDestruction() override { Dispose(); }
};

// A nesting begin/end-update counter. The EndUpdate that brings the count back to zero
// calls the handler (on that thread) with this object as sender.
class TUpdatable : public TInterfacedObject, public virtual IUpdatable
{
public:
  explicit TUpdatable(TNotifyEvent pEndUpdateHandler = {});
  void BeginUpdate() override;
  void EndUpdate() override;
  bool IsUpdating() override;

private:
  std::atomic<int32_t> fUpdateCount{0};
  TNotifyEvent fEndUpdateHandler;
};

// An object that can copy its content from another of its kind (settings, patterns).
class TPersistent : public TObject
{
public:
  virtual void Assign(TPersistent* Source);

protected:
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

// A persistent object that counts its own references and destroys itself at zero. It may
// also be freed directly with Free(), which refuses while references exist.
class TInterfacedPersistentRefCount : public TRefCounted<TPersistent>
{
public:
  // Destroys an object that is held by no reference. Raises EInvalidOperation ("Object %s
  // gets destroyed even though it is still referenced by %d instances.") and keeps the
  // object when references exist.
  void Free();

protected:
  TInterfacedPersistentRefCount() = default;
  void BeforeDestruction() override;
};

// A counted object that can tell whether its constructor is still running; tree nodes use
// it to suppress change notifications while their constructors assign initial values.
class TInterfacedObjectWithConstructorFlag : public TInterfacedObject
{
public:
  bool IsConstructing() const noexcept { return TRefCounted::IsConstructing(); }
};

extern template class TRefCounted<TObject>;
extern template class TRefCounted<TPersistent>;

template <class T>
concept CCountedClass = requires(T* p)
{
  p->AfterConstruction();
  p->DropConstructionReference();
};

namespace QivDetail {

// Constructs a counted object and runs AfterConstruction; the object still holds its
// construction reference. Frees the object when AfterConstruction throws.
template <class T, class... TArgs>
T* ConstructCounted(TArgs&&... pArgs)
{
  T* lObject = new T(std::forward<TArgs>(pArgs)...);
  try {
    lObject->AfterConstruction();
  } catch (...) {
    delete lObject;
    throw;
  }
  return lObject;
}

} // namespace QivDetail

// Creates a counted object and hands out its first reference.
template <class T, class... TArgs>
requires CCountedClass<T> Ref<T> Make(TArgs&&... pArgs)
{
  return Ref<T>::Adopt(QivDetail::ConstructCounted<T>(std::forward<TArgs>(pArgs)...));
}

// Creates a counted object that nobody references yet (count 0), for objects that are
// either handed to a Ref later or freed directly.
template <class T, class... TArgs>
requires CCountedClass<T> T* CreateObject(TArgs&&... pArgs)
{
  T* lObject = QivDetail::ConstructCounted<T>(std::forward<TArgs>(pArgs)...);
  lObject->DropConstructionReference();
  return lObject;
}

// A process-wide service that the composition root may install, and a default of class
// TDefault (created on first use, kept to the end of the run) while none is installed.
// Any thread may call.
template <class I, class TDefault>
class TInstallableService
{
public:
  // Installs pService; nullptr restores the default.
  void Install(Ref<I> pService)
  {
    std::lock_guard lGuard(fLock);
    fInstalled = std::move(pService);
  }
  // The installed service, else the default.
  Ref<I> Get()
  {
    {
      std::lock_guard lGuard(fLock);
      if (fInstalled)
        return fInstalled;
    }
    static const Ref<I> sDefault = Make<TDefault>();
    return sDefault;
  }

private:
  std::mutex fLock;
  Ref<I> fInstalled; // guarded by fLock; empty: the default
};

// True on the process's main thread (the thread that runs the Qt event loop).
bool IsMainThread() noexcept;

// True when the object behind the reference is a TInterfacedObject whose last reference
// went and which is now being destroyed; false for live objects and other classes.
bool IsInterfaceObjectDestroying(IInterface* pObject) noexcept;
