/*
 * Holds service registrations in two tables, Pending and Built, guarded by one reader/writer lock.
 * Registration fills Pending, Build moves its entries to Built, and ResolveName reads Built alone,
 * refusing to work while anything is pending. A singleton's instance lives in its entry and is
 * created under that entry's own mutex, after the container lock has been given up, so a slow
 * factory doesn't hold up the resolution of other services.
 */
#include "core/composition/Qiv.ServiceLocator.h"

#include <QHash>
#include <mutex>
#include <shared_mutex>

namespace {

// Entries are shared by pointer, so a resolver that has fetched one can go on using it after a
// rebuild or Finalize has dropped it from the tables.
struct TRegistrationEntry
{
  TServiceFactory Factory;
  bool Singleton = false;
  std::mutex InstanceLock; // serialises the first creation of the singleton
  Ref<IInterface> Instance;
};

struct TContainerState
{
  std::shared_mutex Lock; // writers: registration, build, release; readers: resolution
  QHash<QString, std::shared_ptr<TRegistrationEntry>> Built;
  QHash<QString, std::shared_ptr<TRegistrationEntry>> Pending;
};

TContainerState& State()
{
  static TContainerState sState;
  return sState;
}

// Takes no lock itself; the caller must already hold State().Lock. With pPendingFirst, a new
// registration hides a built one of the same name, so the fluent calls change the newest entry.
std::shared_ptr<TRegistrationEntry> FindEntry(const QString& pServiceName, bool pPendingFirst)
{
  TContainerState& lState = State();
  if (pPendingFirst) {
    if (auto lEntry = lState.Pending.value(pServiceName))
      return lEntry;
  }
  return lState.Built.value(pServiceName);
}

} // namespace

TServiceRegistration& TServiceRegistration::AsSingleton()
{
  std::unique_lock lGuard(State().Lock);
  if (auto lEntry = FindEntry(fServiceName, true))
    lEntry->Singleton = true;
  return *this;
}

TServiceRegistration& TServiceRegistration::DelegateTo(TServiceFactory pFactory)
{
  std::unique_lock lGuard(State().Lock);
  if (auto lEntry = FindEntry(fServiceName, true))
    lEntry->Factory = std::move(pFactory);
  return *this;
}

QString TQivGlobalContainer::ServiceName(const QString& pTypeName, const QString& pKey)
{
  return pTypeName + pKey;
}

TServiceRegistration TQivGlobalContainer::RegisterFactory(const QString& pTypeName, const QString& pKey,
                                                          TServiceFactory pFactory)
{
  const QString lName = ServiceName(pTypeName, pKey);
  auto lEntry = std::make_shared<TRegistrationEntry>();
  lEntry->Factory = std::move(pFactory);
  std::unique_lock lGuard(State().Lock);
  // A second registration under the same name replaces the pending one: the last one before Build
  // wins.
  State().Pending.insert(lName, std::move(lEntry));
  return TServiceRegistration(lName);
}

void TQivGlobalContainer::Build()
{
  TContainerState& lState = State();
  std::unique_lock lGuard(lState.Lock);
  // Replacing a built entry also drops the singleton it held, so the next resolution creates one
  // from the new factory.
  for (auto lIt = lState.Pending.cbegin(); lIt != lState.Pending.cend(); ++lIt)
    lState.Built.insert(lIt.key(), lIt.value());
  lState.Pending.clear();
}

void TQivGlobalContainer::KeepRTTIInformationFromProcedure(const std::function<void()>& /*pMethod*/) {}

void TQivGlobalContainer::ReleaseSingletonObject(IInterface* pObject)
{
  if (!pObject)
    return;
  // One object can be reached through different interface pointers, so identities are compared,
  // not the raw addresses.
  IInterface* lIdentity = ObjectIdentity(pObject);
  std::unique_lock lGuard(State().Lock);
  for (const auto& lEntry : std::as_const(State().Built)) {
    std::lock_guard lInstanceGuard(lEntry->InstanceLock);
    if (lEntry->Instance && ObjectIdentity(lEntry->Instance.get()) == lIdentity)
      lEntry->Instance = nullptr;
  }
}

void TQivGlobalContainer::Finalize()
{
  QHash<QString, std::shared_ptr<TRegistrationEntry>> lBuilt;
  {
    std::unique_lock lGuard(State().Lock);
    lBuilt.swap(State().Built);
    // Pending entries are never resolved and so hold no singleton; clearing them under the lock
    // destroys none.
    State().Pending.clear();
  }
  // The singletons are released here, outside the lock, in case their teardown resolves.
}

bool TQivGlobalContainer::IsNameRegistered(const QString& pServiceName)
{
  std::shared_lock lGuard(State().Lock);
  const std::shared_ptr<TRegistrationEntry> lEntry = State().Built.value(pServiceName);
  // Unlike ResolveName, this ignores pending registrations and doesn't throw; an entry with an
  // empty factory counts as not registered.
  return lEntry && lEntry->Factory;
}

Ref<IInterface> TQivGlobalContainer::ResolveName(const QString& pServiceName, const QVariantList& pArguments)
{
  std::shared_ptr<TRegistrationEntry> lEntry;
  {
    std::shared_lock lGuard(State().Lock);
    // A single pending registration blocks every name, including those already built.
    if (!State().Pending.isEmpty())
      throw EContainerException(QStringLiteral("Container has changed registration information - Build required"));
    lEntry = State().Built.value(pServiceName);
  }
  if (!lEntry || !lEntry->Factory)
    throw EResolveException(QStringLiteral("Service not found: %1").arg(pServiceName));
  if (!lEntry->Singleton)
    return lEntry->Factory(pArguments);
  // pArguments matter only to the call that creates the instance; later callers get the existing
  // object whatever they pass. If the factory throws or returns null, Instance stays empty and the
  // next resolution tries again. The factory must not resolve its own name, as that would lock
  // this mutex twice on one thread.
  std::lock_guard lInstanceGuard(lEntry->InstanceLock);
  if (!lEntry->Instance)
    lEntry->Instance = lEntry->Factory(pArguments);
  return lEntry->Instance;
}
