#include "core/persistence/Qiv.RTTIUtils.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/time/Qiv.FileTime.h"

#include <QHash>
#include <QSequentialIterable>
#include <QStringList>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace {

struct TSetConverters
{
  TRTTI::TSetToMask ToMask;
  TRTTI::TSetFromMask FromMask;
};

struct TInterfaceConverters
{
  TRTTI::TInterfaceOf InterfaceOf;
  TRTTI::TInterfaceToVariant ToVariant;
};

using TAttributeKey = std::pair<const QMetaObject*, QByteArray>;

// Everything registered, and the property walk cache. Written during static
// initialisation (and on first walks), read afterwards; one lock guards all of it.
struct TRegistry
{
  std::shared_mutex Lock;
  QHash<TAttributeKey, QList<TCustomAttributePtr>> Attributes;
  QHash<QString, const QMetaObject*> ClassesByName;
  QHash<QString, const QMetaObject*> ClassesByFullName;
  QHash<int, TSetConverters> SetTypes;
  QHash<int, TInterfaceConverters> InterfaceTypes;
  QHash<const QMetaObject*, QList<QMetaProperty>> PublishedProperties;
};

TRegistry& Registry()
{
  static TRegistry sRegistry;
  return sRegistry;
}

// The published property of that name, or an invalid property (QObject's own do not count).
QMetaProperty FindPublishedProperty(const QObject* pObject, const QString& pPropertyName)
{
  if (!pObject || pPropertyName.isEmpty())
    return {};
  const QMetaObject* lClass = pObject->metaObject();
  const int lIndex = lClass->indexOfProperty(pPropertyName.toUtf8().constData());
  if (lIndex < QObject::staticMetaObject.propertyCount())
    return {};
  return lClass->property(lIndex);
}

QList<QMetaProperty> CollectPublishedProperties(const QMetaObject* pMetaObject)
{
  QList<QMetaProperty> lResult;
  for (const QMetaObject* lClass = pMetaObject; lClass && lClass != &QObject::staticMetaObject;
       lClass = lClass->superClass()) {
    for (int i = lClass->propertyOffset(); i < lClass->propertyCount(); ++i)
      lResult.append(lClass->property(i));
  }
  return lResult;
}

int ParameterlessConstructor(const QMetaObject* pClass)
{
  for (int i = 0; i < pClass->constructorCount(); ++i)
    if (pClass->constructor(i).parameterCount() == 0)
      return i;
  return -1;
}

[[noreturn]] void RaiseNoParameterlessConstructor(const QMetaObject* pClass)
{
  throw EInvalidArgumentValue(Format(QStringLiteral("RTTI type \"%s\" does not offer parameterless constructor."),
                                     {QString::fromUtf8(pClass->className())}));
}

[[noreturn]] void RaiseInvalidCast()
{
  throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

} // namespace

// ---- TPublishedObject, TCustomAttribute ---------------------------------------------------

bool TPublishedObject::IsPropertyStored(const QMetaProperty& pProperty) const
{
  return pProperty.isStored();
}

QString TCustomAttribute::ClassName() const
{
  return ClassNameOf(typeid(*this));
}

// ---- Property walk ------------------------------------------------------------------------

QList<QMetaProperty> TRTTI::GetPublishedProperties(const QMetaObject* pMetaObject)
{
  if (!pMetaObject)
    return {};
  TRegistry& lRegistry = Registry();
  {
    std::shared_lock lGuard(lRegistry.Lock);
    auto lFound = lRegistry.PublishedProperties.constFind(pMetaObject);
    if (lFound != lRegistry.PublishedProperties.cend())
      return *lFound;
  }
  QList<QMetaProperty> lProperties = CollectPublishedProperties(pMetaObject);
  std::unique_lock lGuard(lRegistry.Lock);
  lRegistry.PublishedProperties.insert(pMetaObject, lProperties);
  return lProperties;
}

bool TRTTI::PropertyIsBoolean(const QMetaProperty& pProperty)
{
  if (!pProperty.isValid())
    return false;
  const QString lName = QString::fromUtf8(pProperty.typeName());
  return lName.compare(QStringLiteral("bool"), Qt::CaseInsensitive) == 0 ||
         lName.compare(QStringLiteral("Boolean"), Qt::CaseInsensitive) == 0;
}

bool TRTTI::PropertyIsBoolean(QMetaType pType)
{
  if (!pType.isValid())
    return false;
  const QString lName = QString::fromUtf8(pType.name());
  return lName.compare(QStringLiteral("bool"), Qt::CaseInsensitive) == 0 ||
         lName.compare(QStringLiteral("Boolean"), Qt::CaseInsensitive) == 0;
}

// ---- Creation ------------------------------------------------------------------------------

Ref<TPublishedObject> TRTTI::CreateInstance(const QMetaObject* pClass)
{
  if (!pClass)
    throw EArgumentNilException(QStringLiteral("pClass"));
  if (ParameterlessConstructor(pClass) < 0)
    RaiseNoParameterlessConstructor(pClass);
  if (!pClass->inherits(&TPublishedObject::staticMetaObject))
    throw EInvalidArgumentValue(QStringLiteral("pClass"), QString::fromUtf8(pClass->className()),
                                QStringLiteral("The class does not derive from TPublishedObject."));
  QObject* lCreated = pClass->newInstance();
  if (!lCreated)
    RaiseNoParameterlessConstructor(pClass);
  auto* lObject = static_cast<TPublishedObject*>(lCreated);
  try {
    lObject->AfterConstruction();
  } catch (...) {
    delete lObject;
    throw;
  }
  return Ref<TPublishedObject>::Adopt(lObject);
}

Ref<TPublishedObject> TRTTI::CreateInstance(const QString& pFullClassName)
{
  const QMetaObject* lClass = FindClassByFullName(pFullClassName);
  if (!lClass)
    throw EInvalidArgumentValue(
        QStringLiteral("pFullClassName"), pFullClassName,
        QStringLiteral("Could not find class type with the given name. Note: Unit name has to be included!"));
  return CreateInstance(lClass);
}

// ---- Values ------------------------------------------------------------------------------

QVariant TRTTI::GetPropertyValue(const QObject* pObject, const QString& pPropertyName)
{
  const QMetaProperty lProperty = FindPublishedProperty(pObject, pPropertyName);
  if (!lProperty.isValid())
    return {};
  return lProperty.read(pObject);
}

QString TRTTI::GetStringFromValue(const QVariant& pValue, const QByteArray& pDeclaredTypeName)
{
  if (!pValue.isValid())
    return {};
  const QMetaType lType = pValue.metaType();
  const QString lTypeName = QString::fromUtf8(lType.name());
  if (lTypeName.compare(QStringLiteral("_FileTime"), Qt::CaseInsensitive) == 0 ||
      lTypeName.compare(QStringLiteral("TQivFileTime"), Qt::CaseInsensitive) == 0) {
    if (lType != QMetaType::fromType<TQivFileTime>())
      RaiseInvalidCast();
    return pValue.value<TQivFileTime>().ToString(true);
  }
  if (pDeclaredTypeName == "TAttributes" || lTypeName == QStringLiteral("TAttributes")) {
    bool lOk = false;
    const uint lAttributes = pValue.toUInt(&lOk);
    if (!lOk)
      RaiseInvalidCast();
    return TAttributesHelper::ToLetters(lAttributes);
  }
  if (lType.id() == QMetaType::Bool)
    return pValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (IsRecordType(lType))
    return lTypeName;
  return pValue.toString();
}

// ---- Attributes ----------------------------------------------------------------------------

void TRTTI::RegisterAttributes(const QMetaObject* pClass, const char* pPropertyName,
                               QList<TCustomAttributePtr> pAttributes)
{
  TRegistry& lRegistry = Registry();
  std::unique_lock lGuard(lRegistry.Lock);
  lRegistry.Attributes[TAttributeKey(pClass, QByteArray(pPropertyName))].append(std::move(pAttributes));
}

QList<const TCustomAttribute*> TRTTI::GetAttributes(const QMetaProperty& pProperty)
{
  QList<const TCustomAttribute*> lResult;
  if (!pProperty.isValid())
    return lResult;
  TRegistry& lRegistry = Registry();
  std::shared_lock lGuard(lRegistry.Lock);
  auto lFound =
      lRegistry.Attributes.constFind(TAttributeKey(pProperty.enclosingMetaObject(), QByteArray(pProperty.name())));
  if (lFound != lRegistry.Attributes.cend())
    for (const TCustomAttributePtr& lAttribute : *lFound)
      lResult.append(lAttribute.get());
  return lResult;
}

QList<const TCustomAttribute*> TRTTI::GetAttributes(const QObject* pObject, const QString& pPropertyName)
{
  return GetAttributes(FindPublishedProperty(pObject, pPropertyName));
}

// ---- Class registry -------------------------------------------------------------------------

void TRTTI::RegisterClass(const QMetaObject* pClass, const QString& pUnitName)
{
  const QString lClassName = QString::fromUtf8(pClass->className());
  TRegistry& lRegistry = Registry();
  std::unique_lock lGuard(lRegistry.Lock);
  if (!lRegistry.ClassesByName.contains(lClassName))
    lRegistry.ClassesByName.insert(lClassName, pClass);
  lRegistry.ClassesByFullName.insert(pUnitName + QLatin1Char('.') + lClassName, pClass);
}

const QMetaObject* TRTTI::FindClass(const QString& pClassName)
{
  TRegistry& lRegistry = Registry();
  std::shared_lock lGuard(lRegistry.Lock);
  return lRegistry.ClassesByName.value(pClassName, nullptr);
}

const QMetaObject* TRTTI::FindClassByFullName(const QString& pFullClassName)
{
  TRegistry& lRegistry = Registry();
  std::shared_lock lGuard(lRegistry.Lock);
  return lRegistry.ClassesByFullName.value(pFullClassName, nullptr);
}

bool QivDetail::RegisterPublishedClass(const QMetaObject* pClass, const char* pUnitName)
{
  TRTTI::RegisterClass(pClass, QString::fromUtf8(pUnitName));
  return true;
}

// ---- Type registry ---------------------------------------------------------------------------

void TRTTI::RegisterSetType(QMetaType pType, TSetToMask pToMask, TSetFromMask pFromMask)
{
  TRegistry& lRegistry = Registry();
  std::unique_lock lGuard(lRegistry.Lock);
  lRegistry.SetTypes.insert(pType.id(), TSetConverters{pToMask, pFromMask});
}

bool TRTTI::IsSetType(QMetaType pType)
{
  if (!pType.isValid())
    return false;
  TRegistry& lRegistry = Registry();
  std::shared_lock lGuard(lRegistry.Lock);
  return lRegistry.SetTypes.contains(pType.id());
}

uint32_t TRTTI::SetToMask(const QVariant& pValue)
{
  if (!pValue.isValid())
    return 0;
  TSetToMask lToMask = nullptr;
  {
    TRegistry& lRegistry = Registry();
    std::shared_lock lGuard(lRegistry.Lock);
    auto lFound = lRegistry.SetTypes.constFind(pValue.metaType().id());
    if (lFound == lRegistry.SetTypes.cend())
      return 0;
    lToMask = lFound->ToMask;
  }
  return lToMask(pValue);
}

QVariant TRTTI::SetFromMask(QMetaType pType, uint32_t pMask)
{
  if (!pType.isValid())
    return {};
  TSetFromMask lFromMask = nullptr;
  {
    TRegistry& lRegistry = Registry();
    std::shared_lock lGuard(lRegistry.Lock);
    auto lFound = lRegistry.SetTypes.constFind(pType.id());
    if (lFound == lRegistry.SetTypes.cend())
      return {};
    lFromMask = lFound->FromMask;
  }
  return lFromMask(pMask);
}

void TRTTI::RegisterInterfaceType(QMetaType pType, TInterfaceOf pInterfaceOf, TInterfaceToVariant pToVariant)
{
  TRegistry& lRegistry = Registry();
  std::unique_lock lGuard(lRegistry.Lock);
  lRegistry.InterfaceTypes.insert(pType.id(), TInterfaceConverters{pInterfaceOf, pToVariant});
}

bool TRTTI::IsInterfaceType(QMetaType pType)
{
  if (!pType.isValid())
    return false;
  TRegistry& lRegistry = Registry();
  std::shared_lock lGuard(lRegistry.Lock);
  return lRegistry.InterfaceTypes.contains(pType.id());
}

IInterface* TRTTI::InterfaceOf(const QVariant& pValue)
{
  if (!pValue.isValid())
    return nullptr;
  TInterfaceOf lInterfaceOf = nullptr;
  {
    TRegistry& lRegistry = Registry();
    std::shared_lock lGuard(lRegistry.Lock);
    auto lFound = lRegistry.InterfaceTypes.constFind(pValue.metaType().id());
    if (lFound == lRegistry.InterfaceTypes.cend())
      return nullptr;
    lInterfaceOf = lFound->InterfaceOf;
  }
  return lInterfaceOf(pValue);
}

QVariant TRTTI::InterfaceToVariant(QMetaType pType, IInterface* pInterface)
{
  if (!pType.isValid())
    return {};
  TInterfaceToVariant lToVariant = nullptr;
  {
    TRegistry& lRegistry = Registry();
    std::shared_lock lGuard(lRegistry.Lock);
    auto lFound = lRegistry.InterfaceTypes.constFind(pType.id());
    if (lFound == lRegistry.InterfaceTypes.cend())
      return {};
    lToVariant = lFound->ToVariant;
  }
  return lToVariant(pInterface);
}

bool TRTTI::IsObjectType(QMetaType pType)
{
  if (!pType.isValid() || !pType.flags().testFlag(QMetaType::PointerToQObject))
    return false;
  const QMetaObject* lClass = pType.metaObject();
  return lClass && lClass->inherits(&TPublishedObject::staticMetaObject);
}

TPublishedObject* TRTTI::ObjectOf(const QVariant& pValue)
{
  if (!IsObjectType(pValue.metaType()))
    return nullptr;
  QObject* lObject = *static_cast<QObject* const*>(pValue.constData());
  return qobject_cast<TPublishedObject*>(lObject);
}

bool TRTTI::IsRecordType(QMetaType pType)
{
  return pType.isValid() && pType.flags().testFlag(QMetaType::IsGadget) &&
         !pType.flags().testFlag(QMetaType::IsPointer);
}

bool TRTTI::IsArrayType(QMetaType pType)
{
  if (!pType.isValid() || pType == QMetaType::fromType<QStringList>() || pType == QMetaType::fromType<QString>() ||
      pType == QMetaType::fromType<QByteArray>())
    return false;
  return QMetaType::canConvert(pType, QMetaType::fromType<QSequentialIterable>());
}
