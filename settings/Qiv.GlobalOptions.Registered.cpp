/*
 * Remembers objects and single properties under identifiers, together with the value each had when
 * registered, so that they can be reset later. An object's default is kept as XML text, a
 * property's as a QVariant. Property values can also be read from and written to an options store
 * under their identifier. Both lists reject duplicates and remove by mask, and copying a list
 * carries the stored defaults over instead of taking new ones.
 */
#include "settings/Qiv.GlobalOptions.Registered.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QMetaObject>

QString ObjectOwnName(const QObject* pObject)
{
  if (!pObject)
    return QString();
  // A component's Name wins over the QObject name, and the class name is the last resort. An
  // unnamed component whose objectName is "Main" therefore yields "Main"; only nullptr gives an
  // empty text.
  if (const auto* lComponent = qobject_cast<const TComponent*>(pObject); lComponent && !lComponent->Name().isEmpty())
    return lComponent->Name();
  if (!pObject->objectName().isEmpty())
    return pObject->objectName();
  return QString::fromLatin1(pObject->metaObject()->className());
}

// --- TRegisteredObjectValue -------------------------------------------------------------------

TRegisteredObjectValue TRegisteredObjectValue::Create(const QString& pIdentifier, QObject* pObjectRef)
{
  TRegisteredObjectValue lResult;
  lResult.Assign(pIdentifier, pObjectRef);
  return lResult;
}

void TRegisteredObjectValue::Assign(const QString& pIdentifier, QObject* pObjectRef)
{
  Identifier = pIdentifier;
  ObjectRef = pObjectRef;
  // The snapshot is taken now, so the object must already be in the state that a reset should
  // bring back.
  DefaultValue = TQivGlobalOptions::WriteObjectToXMLString(pObjectRef);
}

bool TRegisteredObjectValue::Equals(const QString& pIdentifier, const QObject* pObjectRef) const
{
  return ObjectRef == pObjectRef && Identifier.compare(pIdentifier, Qt::CaseInsensitive) == 0;
}

void TRegisteredObjectValue::ResetToDefaultValue() const
{
  TQivGlobalOptions::ReadObjectFromXMLString(ObjectRef, DefaultValue);
}

// --- TRegisteredPropertyValue -----------------------------------------------------------------

QMetaProperty TRegisteredPropertyValue::FindProperty(const QObject* pObject, const QString& pPropertyName)
{
  if (!pObject || pPropertyName.isEmpty())
    return QMetaProperty();
  const QMetaObject* lClass = pObject->metaObject();
  // The exact name goes first, which settles the case of two properties that differ only in letter
  // case. The loop below then ignores case, so "messagelevel" finds MessageLevel.
  const int lExact = lClass->indexOfProperty(pPropertyName.toUtf8().constData());
  if (lExact >= 0)
    return lClass->property(lExact);
  for (int lIndex = 0; lIndex < lClass->propertyCount(); ++lIndex) {
    const QMetaProperty lProperty = lClass->property(lIndex);
    if (QString::fromLatin1(lProperty.name()).compare(pPropertyName, Qt::CaseInsensitive) == 0)
      return lProperty;
  }
  return QMetaProperty();
}

TRegisteredPropertyValue TRegisteredPropertyValue::Create(const QString& pIdentifier, QObject* pObjectRef,
                                                          const QString& pPropertyName)
{
  TRegisteredPropertyValue lResult;
  lResult.Assign(pIdentifier, pObjectRef, pPropertyName);
  return lResult;
}

void TRegisteredPropertyValue::Assign(const QString& pIdentifier, QObject* pObjectRef, const QString& pPropertyName)
{
  const QMetaProperty lProperty = FindProperty(pObjectRef, pPropertyName);
  // Checked before any field is assigned, so a throw leaves the entry as it was. A null object or
  // an empty property name ends here too, since FindProperty returns an invalid property for them.
  if (!lProperty.isValid())
    throw EInvalidArgumentValue(
        ResStr("Property ") + pIdentifier +
        ResStr(" not found. Please make sure that the property is published or inlcuded in RTTI information."));
  Identifier = pIdentifier;
  ObjectRef = pObjectRef;
  PropertyName = pPropertyName;
  DefaultValue = lProperty.read(pObjectRef);
}

bool TRegisteredPropertyValue::Equals(const QString& pIdentifier, const QObject* pObjectRef,
                                      const QString& pPropertyName) const
{
  return ObjectRef == pObjectRef && Identifier.compare(pIdentifier, Qt::CaseInsensitive) == 0 &&
         PropertyName.compare(pPropertyName, Qt::CaseInsensitive) == 0;
}

void TRegisteredPropertyValue::ResetToDefaultValue() const
{
  const QMetaProperty lProperty = Property();
  if (lProperty.isValid() && lProperty.isWritable())
    lProperty.write(ObjectRef, DefaultValue);
}

// The value is read and written under the identifier, which need not be the property's
// name; so the property is assigned here rather than by name inside the value reader.
bool TRegisteredPropertyValue::Read(IOptionsReaderWriter* pReader) const
{
  const QMetaProperty lProperty = Property();
  if (!pReader || !lProperty.isValid())
    return false;
  // Starts from the current value, so the reader gets the object the property already holds.
  // lHeldBefore remembers that object, to tell one filled in place from a newly created one.
  QVariant lValue = lProperty.read(ObjectRef);
  const TPublishedObject* lHeldBefore = TRTTI::IsObjectType(lProperty.metaType()) ? TRTTI::ObjectOf(lValue) : nullptr;
  if (!ReadRttiValue(pReader, lProperty.metaType(), QMetaProperty(), lValue, nullptr, Identifier))
    return false;
  if (TRTTI::IsObjectType(lProperty.metaType())) {
    // An object created from the stored class name comes with its construction reference.
    TPublishedObject* lRead = TRTTI::ObjectOf(lValue);
    if (lRead && lRead != lHeldBefore) {
      // Takes over that reference for the length of this block, so the new object is still alive
      // while the property is being assigned.
      const Ref<TPublishedObject> lCreated = Ref<TPublishedObject>::Adopt(lRead);
      if (lProperty.isWritable())
        lProperty.write(ObjectRef, lValue);
    }
    return true;
  }
  if (TRTTI::IsInterfaceType(lProperty.metaType()))
    return true; // read in place
  if (lProperty.isWritable())
    lProperty.write(ObjectRef, lValue);
  // True means that a stored value was read, not that it was assigned: a read-only property gives
  // true as well.
  return true;
}

void TRegisteredPropertyValue::Write(IOptionsReaderWriter* pWriter) const
{
  const QMetaProperty lProperty = Property();
  if (!pWriter || !lProperty.isValid())
    return;
  WriteRttiValue(pWriter, QMetaProperty(), lProperty.metaType(), lProperty.read(ObjectRef), nullptr, Identifier);
}

// --- TRegisteredObjectList --------------------------------------------------------------------

bool TRegisteredObjectList::Add(const TRegisteredObjectValue& pValue)
{
  for (const TRegisteredObjectValue& lEntry : fList)
    if (lEntry.Equals(pValue.Identifier, pValue.ObjectRef))
      return false;
  fList.append(pValue);
  return true;
}

bool TRegisteredObjectList::Add(const QString& pIdentifier, QObject* pObject)
{
  // Duplicates are sought before Create, so a second registration costs no XML snapshot and the
  // first default stands.
  for (const TRegisteredObjectValue& lEntry : fList)
    if (lEntry.Equals(pIdentifier, pObject))
      return false;
  fList.append(TRegisteredObjectValue::Create(pIdentifier, pObject));
  return true;
}

int TRegisteredObjectList::Remove(const QString& pIdentifier, const QObject* pObject)
{
  return static_cast<int>(fList.removeIf([&](const TRegisteredObjectValue& pEntry) {
    // pIdentifier is the mask. If it matches two entries of different objects, passing one of
    // those objects removes 1 entry and passing nullptr removes 2.
    return MatchesFileMask(pEntry.Identifier, pIdentifier) && (!pObject || pEntry.ObjectRef == pObject);
  }));
}

void TRegisteredObjectList::Assign(const TRegisteredObjectList& pList)
{
  if (&pList == this)
    return;
  Clear();
  for (const TRegisteredObjectValue& lEntry : pList)
    Add(lEntry);
}

void TRegisteredObjectList::ResetToDefaultValues() const
{
  for (const TRegisteredObjectValue& lEntry : fList)
    lEntry.ResetToDefaultValue();
}

// --- TRegisteredPropertyList ------------------------------------------------------------------

bool TRegisteredPropertyList::Add(const TRegisteredPropertyValue& pValue)
{
  // The property name counts too, so one identifier and object may be listed for two different
  // properties.
  for (const TRegisteredPropertyValue& lEntry : fList)
    if (lEntry.Equals(pValue.Identifier, pValue.ObjectRef, pValue.PropertyName))
      return false;
  fList.append(pValue);
  return true;
}

TRegisteredPropertyValue TRegisteredPropertyList::Add(const QString& pIdentifier, QObject* pObject,
                                                      const QString& pPropertyName)
{
  const TRegisteredPropertyValue lValue = TRegisteredPropertyValue::Create(pIdentifier, pObject, pPropertyName);
  // For a duplicate the list keeps its older entry, while the caller still gets the new value,
  // whose default is what the property holds now. An unknown property throws in Create, before the
  // list is touched.
  Add(lValue);
  return lValue;
}

int TRegisteredPropertyList::Remove(const QString& pIdentifier, const QObject* pObject)
{
  return static_cast<int>(fList.removeIf([&](const TRegisteredPropertyValue& pEntry) {
    return MatchesFileMask(pEntry.Identifier, pIdentifier) && (!pObject || pEntry.ObjectRef == pObject);
  }));
}

void TRegisteredPropertyList::Assign(const TRegisteredPropertyList& pList)
{
  // Without this test, Clear would empty the source before it is copied.
  if (&pList == this)
    return;
  Clear();
  for (const TRegisteredPropertyValue& lEntry : pList)
    Add(lEntry);
}

void TRegisteredPropertyList::ResetToDefaultValues() const
{
  // Runs in list order, so if resetting one property changes another, the later entry has the last
  // word.
  for (const TRegisteredPropertyValue& lEntry : fList)
    lEntry.ResetToDefaultValue();
}
