// The program-wide service container. Units register implementations under a service
// name (the interface's declared type name immediately followed by a key, "IExportMaster"
// + "csv"; no key means the interface's default registration) from explicit registration
// functions that the composition root calls in link order, then Build. Consumers resolve
// by interface and key; an unregistered name raises EResolveException.
//
// Lifetimes: transient (a new object per resolution) unless AsSingleton is asked for; a
// singleton is made on its first resolution and held by the container until
// ReleaseSingletonObject or Finalize.
//
// Threads: registration, Build and Finalize on the main thread at start-up and halt;
// Resolve/TryResolve from any thread (the first creation of a singleton happens once,
// other resolvers wait for it).
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <type_traits>

class EContainerException : public Exception
{
  using Exception::Exception;
};

class EResolveException : public EContainerException
{
  using EContainerException::EContainerException;
};

// Makes the object of one registration from the resolution's arguments.
using TServiceFactory = std::function<Ref<IInterface>(const QVariantList& pArguments)>;

// What RegisterType hands back: lets the registering code choose a singleton lifetime or
// a factory. Valid until the next registration call.
class TServiceRegistration
{
public:
  TServiceRegistration& AsSingleton();
  TServiceRegistration& DelegateTo(TServiceFactory pFactory);

private:
  friend class TQivGlobalContainer;
  explicit TServiceRegistration(QString pServiceName)
      : fServiceName(std::move(pServiceName))
  {
  }
  QString fServiceName;
};

class TQivGlobalContainer
{
public:
  TQivGlobalContainer() = delete;

  // Builds the registrations made since the last build; resolving before that raises
  // EContainerException.
  static void Build();
  // Accepts a procedure and never runs it (nothing is stripped from this program).
  static void KeepRTTIInformationFromProcedure(const std::function<void()>& pMethod);
  // The container lets go of that singleton instance now; the next resolution makes a new one.
  static void ReleaseSingletonObject(IInterface* pObject);
  // Drops every registration and singleton (halt, and tests).
  static void Finalize();

  // The name a registration is stored under: the type name followed by the key as it is.
  static QString ServiceName(const QString& pTypeName, const QString& pKey);

  // TImpl is built with Make<TImpl>(pArguments) when it has a constructor taking a
  // QVariantList, else with Make<TImpl>().
  template <class TService, class TImpl>
  static TServiceRegistration RegisterType(const QString& pKey = {})
  {
    static_assert(std::is_base_of_v<TService, TImpl>);
    TServiceFactory lFactory = [](const QVariantList& pArguments) -> Ref<IInterface> {
      if constexpr (std::is_constructible_v<TImpl, const QVariantList&>)
        return Ref<TService>(Make<TImpl>(pArguments));
      else
        return Ref<TService>(Make<TImpl>());
    };
    return RegisterFactory(TypeName<TService>(), pKey, std::move(lFactory));
  }

  template <class T>
  static Ref<T> Resolve(const QString& pKey = {}, const QVariantList& pArguments = {})
  {
    const QString lName = ServiceName(TypeName<T>(), pKey);
    Ref<T> lResult = Supports<T>(ResolveName(lName, pArguments));
    if (!lResult)
      throw EResolveException(QStringLiteral("Service not found: %1").arg(lName));
    return lResult;
  }

  // The default registration of T: true and the service, or false and nil when the
  // container cannot resolve it.
  template <class T>
  static bool TryResolve(Ref<T>& pValue)
  {
    try {
      pValue = Resolve<T>();
      return true;
    } catch (const EContainerException&) {
      pValue = nullptr;
      return false;
    }
  }

  // Whether a built registration of T under pKey exists (nothing is created).
  template <class T>
  static bool IsRegistered(const QString& pKey = {})
  {
    return IsNameRegistered(ServiceName(TypeName<T>(), pKey));
  }

  // The type's declared name without its scopes; worked out once per type (the name comes
  // from the demangler, and services are looked up on hot paths).
  template <class T>
  static QString TypeName()
  {
    static const QString sName = [] {
      const QString lName = DeclaredTypeName(typeid(T));
      const qsizetype lDot = lName.lastIndexOf(QLatin1Char('.'));
      return lDot < 0 ? lName : lName.mid(lDot + 1);
    }();
    return sName;
  }

private:
  friend class TServiceRegistration;
  static TServiceRegistration RegisterFactory(const QString& pTypeName, const QString& pKey, TServiceFactory pFactory);
  static Ref<IInterface> ResolveName(const QString& pServiceName, const QVariantList& pArguments);
  static bool IsNameRegistered(const QString& pServiceName);
};
