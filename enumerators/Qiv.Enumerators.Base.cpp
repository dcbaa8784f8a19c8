#include "enumerators/Qiv.Enumerators.Base.h"

// ---- THierarchicalEnumeratorClass -----------------------------------------------------------

THierarchicalEnumeratorClass::THierarchicalEnumeratorClass(const QString& pClassName, TProtocolPrefix pProtocolPrefix,
                                                           TCreateForPath pCreateForPath)
    : fClassName(pClassName)
    , fProtocolPrefix(pProtocolPrefix)
    , fCreateForPath(pCreateForPath)
{
}

QString THierarchicalEnumeratorClass::ProtocolPrefix() const
{
  if (!fProtocolPrefix)
    throw ENotImplemented(QStringLiteral("Base Enumerator implementation has no protocol specific prefix. Please "
                                         "override class function ProtocolPrefix in class ") +
                          fClassName);
  return fProtocolPrefix();
}

Ref<IHierarchicalEnumerator>
THierarchicalEnumeratorClass::CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions) const
{
  if (!fCreateForPath)
    throw ENotImplemented(fClassName +
                          QStringLiteral(" does not have an implementation for the factory method CreateForPath()."));
  return fCreateForPath(pPath, pOptions);
}

// ---- THierarchicalEnumeratorRegistry --------------------------------------------------------

void THierarchicalEnumeratorRegistry::RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass,
                                                         bool pPriorityHigh)
{
  std::lock_guard lGuard(fLock);
  if (pPriorityHigh)
    fClasses.prepend(pEnumeratorClass);
  else
    fClasses.append(pEnumeratorClass);
}

QList<THierarchicalEnumeratorClass> THierarchicalEnumeratorRegistry::Classes() const
{
  // An unshared copy: a copy sharing the list's buffer would be detached by a non-const
  // use in the caller's thread while a registration copies the same buffer here.
  std::lock_guard lGuard(fLock);
  QList<THierarchicalEnumeratorClass> lResult;
  lResult.reserve(fClasses.size());
  for (const THierarchicalEnumeratorClass& lClass : std::as_const(fClasses))
    lResult.append(lClass);
  return lResult;
}

void THierarchicalEnumeratorRegistry::GetKnownEnumeratorsProtocols(QStringList& pProtocols) const
{
  pProtocols.clear();
  const QList<THierarchicalEnumeratorClass> lClasses = Classes();
  for (const THierarchicalEnumeratorClass& lClass : lClasses) {
    const QString lPrefix = lClass.ProtocolPrefix();
    if (!pProtocols.contains(lPrefix))
      pProtocols.append(lPrefix);
  }
}

QStringList THierarchicalEnumeratorRegistry::GetKnownEnumeratorsProtocols() const
{
  QStringList lResult;
  GetKnownEnumeratorsProtocols(lResult);
  return lResult;
}

// ---- THierarchicalEnumeratorFactory ---------------------------------------------------------

THierarchicalEnumeratorRegistry& THierarchicalEnumeratorFactory::Registry()
{
  static THierarchicalEnumeratorRegistry sRegistry;
  return sRegistry;
}

void THierarchicalEnumeratorFactory::RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass,
                                                        bool pPriorityHigh)
{
  Registry().RegisterEnumerator(pEnumeratorClass, pPriorityHigh);
}

void THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols(QStringList& pProtocols)
{
  Registry().GetKnownEnumeratorsProtocols(pProtocols);
}

QStringList THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols()
{
  return Registry().GetKnownEnumeratorsProtocols();
}
