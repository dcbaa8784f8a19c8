// Run-time type information over Qt's meta-object system: the root class of objects with
// published properties (TPublishedObject), the published-property walk, the attributes that
// mark settings properties (side table), the class registry (objects created from a class
// name stored in a file) and the registry of property types Qt cannot classify by itself
// (sets and interfaces).
//
// Published properties are the Q_PROPERTYs of a class and its ancestors up to, not
// including, QObject. Attributes are attached per declaring class and property name with
// QIV_PROPERTY_ATTRIBUTES at namespace scope in the class's .cpp.
//
// Registries: filled by the registration macros during static initialisation (each registry
// is created on first use, so registration order does not matter) and read afterwards;
// every function may run on any thread. Entries are never removed, so pointers to
// registered attributes and meta-objects stay valid to the end of the run.
// Note: a registration macro in a .cpp of a static library runs only when the linker keeps
// that object file; put it beside code that is referenced (the class's own .cpp).
#pragma once

#include "core/base/Qiv.Core.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <typeinfo>

// The root of classes whose published properties are persisted. Created with Make<T>() and
// held by Ref<T>; never given a QObject parent, never deleteLater'd.
class TPublishedObject : public QObject, public TInterfacedPersistentRefCount
{
  Q_OBJECT

public:
  TPublishedObject() = default;
  // Whether the property is written (and, for most kinds, read). The default is the
  // property's STORED flag; classes whose rule depends on state override this.
  virtual bool IsPropertyStored(const QMetaProperty& pProperty) const;
};

// ---- Attributes -------------------------------------------------------------------------

// The root of property attributes. Attributes are immutable once registered.
class TCustomAttribute
{
public:
  virtual ~TCustomAttribute() = default;
  // The declared class name ("TQIVPathAttribute").
  QString ClassName() const;
};

// Carries one value.
template <class T>
class TQIVValueAttribute : public TCustomAttribute
{
public:
  explicit TQIVValueAttribute(T pValue)
      : fValue(pValue)
  {
  }
  T Value() const { return fValue; }

private:
  T fValue;
};

// The string is stored enciphered, keyed by the low 16 bits of Value.
class TQIVEncryptAttribute : public TQIVValueAttribute<uint32_t>
{
public:
  using TQIVValueAttribute<uint32_t>::TQIVValueAttribute;
};

// The string is a path that may start with a special-folder placeholder: expanded on
// reading, written as it is.
class TQIVPathReadOnlyAttribute : public TCustomAttribute
{
};

// As TQIVPathReadOnlyAttribute; in addition a leading special folder is replaced by its
// placeholder on writing.
class TQIVPathAttribute : public TQIVPathReadOnlyAttribute
{
};

// Kept only so that old files still read: not copied on assignment; writing deletes the
// stored value.
class TQIVDeprecatedAttribute : public TCustomAttribute
{
};

using TCustomAttributePtr = std::shared_ptr<const TCustomAttribute>;

// ---- TRTTI ------------------------------------------------------------------------------

class TRTTI
{
public:
  TRTTI() = delete;

  // The published properties: the most derived class's own in declaration order, then each
  // ancestor's, stopping before QObject. Cached per meta-object.
  static QList<QMetaProperty> GetPublishedProperties(const QMetaObject* pMetaObject);

  // True when the type's name is "bool" or "Boolean" (letter case ignored).
  static bool PropertyIsBoolean(const QMetaProperty& pProperty);
  static bool PropertyIsBoolean(QMetaType pType);

  // Creates an object through the class's own Q_INVOKABLE parameterless constructor and
  // runs AfterConstruction; the caller receives the construction reference. Raises
  // EInvalidArgumentValue when the class offers no such constructor or is no
  // TPublishedObject.
  static Ref<TPublishedObject> CreateInstance(const QMetaObject* pClass);
  // pFullClassName: unit name, dot, class name ("Qiv.Options.TFoo"), as registered with
  // QIV_REGISTER_CLASS. Raises EInvalidArgumentValue for an unknown name.
  static Ref<TPublishedObject> CreateInstance(const QString& pFullClassName);

  // The value of the named property; an invalid QVariant when the class has none (or no
  // object is given).
  static QVariant GetPropertyValue(const QObject* pObject, const QString& pPropertyName);
  // The display text of a value: empty for an invalid value; a TQivFileTime with date and
  // time; attribute letters when pDeclaredTypeName is "TAttributes" (an alias of uint32_t,
  // which Qt reports as "uint", so the caller has to name it); a Boolean "True"/"False"; a
  // record (gadget) its type name; anything else QVariant's own text. A value that cannot
  // be taken as the named type raises EInvalidCast.
  static QString GetStringFromValue(const QVariant& pValue, const QByteArray& pDeclaredTypeName = {});

  // The attributes registered for the property, in declaration order (the declaring class
  // is pProperty.enclosingMetaObject()).
  static QList<const TCustomAttribute*> GetAttributes(const QMetaProperty& pProperty);
  static QList<const TCustomAttribute*> GetAttributes(const QObject* pObject, const QString& pPropertyName);

  // The first attribute whose class is exactly T (a derived attribute does not count);
  // nullptr when the object has no such property or attribute.
  template <class T>
  static const T* GetAttribute(const QMetaProperty& pProperty);
  template <class T>
  static const T* GetAttribute(const QObject* pObject, const QString& pPropertyName);
  template <class T>
  static bool HasAttribute(const QMetaProperty& pProperty)
  {
    return GetAttribute<T>(pProperty) != nullptr;
  }
  template <class T>
  static bool HasAttribute(const QObject* pObject, const QString& pPropertyName)
  {
    return GetAttribute<T>(pObject, pPropertyName) != nullptr;
  }
  // The low 16 bits of Value() of the first attribute that is a T or derives from it; 0
  // when there is none.
  template <class T>
  static uint16_t GetAttributeValue(const QMetaProperty& pProperty);
  template <class T>
  static uint16_t GetAttributeValue(const QObject* pObject, const QString& pPropertyName);

  // Class registry. FindClass takes the plain class name ("TFoo", exact); nullptr when
  // not registered.
  static void RegisterClass(const QMetaObject* pClass, const QString& pUnitName);
  static const QMetaObject* FindClass(const QString& pClassName);
  // By unit name, dot, class name; nullptr when not registered.
  static const QMetaObject* FindClassByFullName(const QString& pFullClassName);

  // Sets: TEnumSet types registered with QIV_REGISTER_SET_TYPE; the mask has bit n for
  // ordinal n. SetFromMask gives an invalid QVariant for an unregistered type.
  static bool IsSetType(QMetaType pType);
  static uint32_t SetToMask(const QVariant& pValue);
  static QVariant SetFromMask(QMetaType pType, uint32_t pMask);

  // Interfaces: pointer types registered with QIV_REGISTER_INTERFACE_TYPE. InterfaceOf
  // gives nullptr for an empty or unregistered value; InterfaceToVariant asks the object for
  // the interface (no reference is added) and gives a null pointer of the type when it
  // does not answer it.
  static bool IsInterfaceType(QMetaType pType);
  static IInterface* InterfaceOf(const QVariant& pValue);
  static QVariant InterfaceToVariant(QMetaType pType, IInterface* pInterface);

  // Objects: a pointer to TPublishedObject or a class derived from it.
  static bool IsObjectType(QMetaType pType);
  static TPublishedObject* ObjectOf(const QVariant& pValue);

  // Records: Q_GADGET value types. Arrays: QList<T> other than QStringList.
  static bool IsRecordType(QMetaType pType);
  static bool IsArrayType(QMetaType pType);

  // Registration back ends of the macros below.
  static void RegisterAttributes(const QMetaObject* pClass, const char* pPropertyName,
                                 QList<TCustomAttributePtr> pAttributes);
  using TSetToMask = uint32_t (*)(const QVariant& pValue);
  using TSetFromMask = QVariant (*)(uint32_t pMask);
  static void RegisterSetType(QMetaType pType, TSetToMask pToMask, TSetFromMask pFromMask);
  using TInterfaceOf = IInterface* (*)(const QVariant& pValue);
  using TInterfaceToVariant = QVariant (*)(IInterface* pInterface);
  static void RegisterInterfaceType(QMetaType pType, TInterfaceOf pInterfaceOf, TInterfaceToVariant pToVariant);
};

template <class T>
const T* TRTTI::GetAttribute(const QMetaProperty& pProperty)
{
  for (const TCustomAttribute* lAttribute : GetAttributes(pProperty))
    if (typeid(*lAttribute) == typeid(T))
      return static_cast<const T*>(lAttribute);
  return nullptr;
}

template <class T>
const T* TRTTI::GetAttribute(const QObject* pObject, const QString& pPropertyName)
{
  for (const TCustomAttribute* lAttribute : GetAttributes(pObject, pPropertyName))
    if (typeid(*lAttribute) == typeid(T))
      return static_cast<const T*>(lAttribute);
  return nullptr;
}

template <class T>
uint16_t TRTTI::GetAttributeValue(const QMetaProperty& pProperty)
{
  for (const TCustomAttribute* lAttribute : GetAttributes(pProperty))
    if (auto lMatch = dynamic_cast<const T*>(lAttribute))
      return static_cast<uint16_t>(lMatch->Value() & 0xFFFFu);
  return 0;
}

template <class T>
uint16_t TRTTI::GetAttributeValue(const QObject* pObject, const QString& pPropertyName)
{
  for (const TCustomAttribute* lAttribute : GetAttributes(pObject, pPropertyName))
    if (auto lMatch = dynamic_cast<const T*>(lAttribute))
      return static_cast<uint16_t>(lMatch->Value() & 0xFFFFu);
  return 0;
}

namespace QivDetail {

template <class... TAttributes>
bool RegisterPropertyAttributes(const QMetaObject* pClass, const char* pPropertyName, TAttributes... pAttributes)
{
  static_assert((std::is_base_of_v<TCustomAttribute, TAttributes> && ...));
  TRTTI::RegisterAttributes(pClass, pPropertyName,
                            QList<TCustomAttributePtr>{std::make_shared<const TAttributes>(pAttributes)...});
  return true;
}

bool RegisterPublishedClass(const QMetaObject* pClass, const char* pUnitName);

template <class TSet>
bool RegisterSetType()
{
  TRTTI::RegisterSetType(
      QMetaType::fromType<TSet>(),
      [](const QVariant& pValue) { return static_cast<uint32_t>(pValue.value<TSet>().ToMask()); },
      [](uint32_t pMask) { return QVariant::fromValue(TSet::FromMask(pMask)); });
  return true;
}

template <class TIntf>
bool RegisterInterfaceType()
{
  TRTTI::RegisterInterfaceType(
      QMetaType::fromType<TIntf*>(),
      [](const QVariant& pValue) -> IInterface* { return static_cast<IInterface*>(pValue.value<TIntf*>()); },
      [](IInterface* pInterface) {
        TIntf* lResult =
            pInterface ? static_cast<TIntf*>(pInterface->QueryInterface(InterfaceQueryOf<TIntf>())) : nullptr;
        return QVariant::fromValue(lResult);
      });
  return true;
}

} // namespace QivDetail

#define QIV_RTTI_CONCAT_INNER(a, b) a##b
#define QIV_RTTI_CONCAT(a, b) QIV_RTTI_CONCAT_INNER(a, b)

// At namespace scope in the class's .cpp:
//   QIV_PROPERTY_ATTRIBUTES(TFoo, "Password", TQIVEncryptAttribute(0x4B1D));
#define QIV_PROPERTY_ATTRIBUTES(TClass, PropertyName, ...)                                                             \
  [[maybe_unused]] static const bool QIV_RTTI_CONCAT(sQivPropertyAttributes, __COUNTER__) =                            \
      QivDetail::RegisterPropertyAttributes(&TClass::staticMetaObject, PropertyName, __VA_ARGS__)

// At namespace scope in the class's .cpp: QIV_REGISTER_CLASS(TFoo, "Qiv.Options");
#define QIV_REGISTER_CLASS(TClass, UnitName)                                                                           \
  [[maybe_unused]] static const bool QIV_RTTI_CONCAT(sQivRegisteredClass, __COUNTER__) =                               \
      QivDetail::RegisterPublishedClass(&TClass::staticMetaObject, UnitName)

// At namespace scope: QIV_REGISTER_SET_TYPE(TDateFormats); TSet is a TEnumSet.
#define QIV_REGISTER_SET_TYPE(TSet)                                                                                    \
  [[maybe_unused]] static const bool QIV_RTTI_CONCAT(sQivRegisteredSet, __COUNTER__) =                                 \
      QivDetail::RegisterSetType<TSet>()

// At namespace scope: QIV_REGISTER_INTERFACE_TYPE(IFoo); registers the type IFoo*.
#define QIV_REGISTER_INTERFACE_TYPE(TIntf)                                                                             \
  [[maybe_unused]] static const bool QIV_RTTI_CONCAT(sQivRegisteredInterface, __COUNTER__) =                           \
      QivDetail::RegisterInterfaceType<TIntf>()
