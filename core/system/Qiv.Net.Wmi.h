// System facts by the query language of the Windows management classes, for the callers that
// ask in it. Linux has no such service, so this is a small facade that answers the classes the
// program needs from the system's own sources:
//   Win32_Volume      the drives of the mount table (ListDrives), their space by statvfs;
//   Win32_ShadowCopy  the snapshots of those drives from the snapshot provider
//                     (IShadowCopyProvider: the query's own, else the container's, else none).
// Every other class, another namespace than root\CIMV2, another computer and every method
// call raise EWmiError "not supported" (WBEM_E_NOT_SUPPORTED).
//
// The query text is "SELECT * | Prop[, Prop...] FROM Class [WHERE Prop = value [AND ...]]"
// (keywords, class and property names ignoring letter case; values quoted with ' or ", or
// numbers; string values compared ignoring letter case). Anything else raises EWmiError
// (WBEM_E_INVALID_QUERY). Failures are written to the message manager with the wrapper's
// class name before they are raised.
//
// A wrapper object belongs to one thread; nothing is shared between objects.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/system/Qiv.ShadowCopy.Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>

// Every failure of a query or call: the message, the management error code and help context.
class EWmiError : public EOleSysError
{
public:
  using EOleSysError::EOleSysError;
};

// The management error codes the facade raises (HRESULTs).
constexpr int32_t cWmiGeneralFailure = int32_t(0x80041001u);
constexpr int32_t cWmiNotSupported = int32_t(0x8004100Cu);
constexpr int32_t cWmiInvalidQuery = int32_t(0x80041017u);

// One object of a query's result: its class and its properties.
class ISWbemObject : public virtual IInterface
{
public:
  virtual QString GetClassName() = 0;
  // The property names in the class's order (those the query selected).
  virtual QStringList GetPropertyNames() = 0;
  // The value of a property (name ignoring letter case); invalid when there is none.
  virtual QVariant GetProperty(const QString& pName) = 0;
};

// The connection settings: namespace (default "root\CIMV2"), host (default "." for this
// computer), user name and password (default empty: the caller's own rights).
class TWmiClass : public TObject
{
public:
  TWmiClass() = default;

  const QString& Namespace() const { return fNamespace; }
  void SetNamespace(const QString& pValue) { fNamespace = pValue; }
  const QString& Host() const { return fHost; }
  void SetHost(const QString& pValue) { fHost = pValue; }
  const QString& Username() const { return fUsername; }
  void SetUsername(const QString& pValue) { fUsername = pValue; }
  const QString& Password() const { return fPassword; }
  void SetPassword(const QString& pValue) { fPassword = pValue; }

protected:
  // Raises EWmiError "not supported" unless the settings name this computer's root\CIMV2.
  void CheckConnection() const;
  // Writes pError to the message manager with the wrapper's class name and raises it.
  [[noreturn]] void Fail(const EWmiError& pError) const;
  virtual QString WrapperClassName() const = 0;

private:
  QString fNamespace = QStringLiteral("root\\CIMV2");
  QString fHost = QStringLiteral(".");
  QString fUsername;
  QString fPassword;
};

class TWmiQuery : public TWmiClass
{
public:
  TWmiQuery() = default;

  const QList<Ref<ISWbemObject>>& ResultList() const { return fResultList; }
  // The provider of Win32_ShadowCopy; nil: the container's IShadowCopyProvider, else none.
  const Ref<IShadowCopyProvider>& ShadowCopyProvider() const { return fShadowCopyProvider; }
  void SetShadowCopyProvider(const Ref<IShadowCopyProvider>& pValue) { fShadowCopyProvider = pValue; }

  // Clears the result list, then fills it with the objects that pWmiQueryString selects.
  void Execute(const QString& pWmiQueryString);
  // A query with these connection settings; the result list.
  static QList<Ref<ISWbemObject>> Query(const QString& pWmiQueryString,
                                        const QString& pNamespace = QStringLiteral("root\\CIMV2"),
                                        const QString& pHost = QStringLiteral("."), const QString& pUsername = {},
                                        const QString& pPassword = {});

protected:
  QString WrapperClassName() const override { return QStringLiteral("TWmiQuery"); }

private:
  QList<Ref<ISWbemObject>> fResultList;
  Ref<IShadowCopyProvider> fShadowCopyProvider;
};

// One input parameter of a method call.
struct TWmiParameter
{
  QString Name;
  QVariant Value;
};

// Method calls: no class here has methods, so every call raises EWmiError "not supported"
// and leaves ReturnValue at cWmiGeneralFailure.
class TWmiCall : public TWmiClass
{
public:
  TWmiCall() = default;

  QList<TWmiParameter>& InputParameters() { return fInputParameters; }
  int32_t ReturnValue() const { return fReturnValue; }
  const QVariantMap& OutputParameters() const { return fOutputParameters; }

  void Execute(const QString& pClassname, const QString& pMethod);

protected:
  QString WrapperClassName() const override { return QStringLiteral("TWmiCall"); }

private:
  QList<TWmiParameter> fInputParameters;
  int32_t fReturnValue = cWmiGeneralFailure;
  QVariantMap fOutputParameters;
};

// The provider without snapshots: no volume has any.
class TNoShadowCopyProvider : public TInterfacedObject, public virtual IShadowCopyProvider
{
public:
  QList<Ref<IShadowCopy>> GetShadowCopies(const QString& pPath) override;
};
