#include "core/persistence/Qiv.GlobalOptions.Walkers.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.SettingsRtti.h"

#include <QMetaMethod>

QIV_REGISTER_CLASS(TQIVSerializableObject, "Qiv.GlobalOptions");

namespace {

QString PropertyName(const QMetaProperty& pProperty)
{
  return QString::fromLatin1(pProperty.name());
}

bool IsStored(QObject* pObject, const QMetaProperty& pProperty)
{
  if (auto lPublished = qobject_cast<TPublishedObject*>(pObject))
    return lPublished->IsPropertyStored(pProperty);
  return pProperty.isStored();
}

bool IsDeprecated(const QMetaProperty& pProperty)
{
  return TRTTI::HasAttribute<TQIVDeprecatedAttribute>(pProperty);
}

// ---- Collections ----------------------------------------------------------------------------

void WriteCollection(TCollection* pCollection, IOptionsReaderWriter* pWriter, const QString& pName)
{
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(QString::fromLatin1(pCollection->metaObject()->className()));
  for (int32_t i = 0; i < pCollection->Count(); ++i) {
    TSectionScope lItem(pWriter, QStringLiteral("Item"), coAlways);
    WriteObjectOptions(pCollection->Items(i), pWriter, QString());
  }
}

// The first invokable "Add" of the collection's class with the wanted parameter list
// (nullptr: no parameters; otherwise one class reference).
QMetaMethod FindAddMethod(const QMetaObject* pClass, bool pWithClassParameter)
{
  for (int i = 0; i < pClass->methodCount(); ++i) {
    const QMetaMethod lMethod = pClass->method(i);
    if (lMethod.name() != "Add" || !(lMethod.returnMetaType().flags() & QMetaType::PointerToQObject))
      continue;
    if (!pWithClassParameter && lMethod.parameterCount() == 0)
      return lMethod;
    if (pWithClassParameter && lMethod.parameterCount() == 1 &&
        lMethod.parameterMetaType(0) == QMetaType::fromType<const QMetaObject*>())
      return lMethod;
  }
  return {};
}

TCollectionItem* InvokeAdd(TCollection* pCollection, const QMetaMethod& pMethod, const QMetaObject* pItemClass)
{
  void* lResult = nullptr;
  const QGenericReturnArgument lReturn(pMethod.typeName(), &lResult);
  const bool lInvoked = pMethod.parameterCount() == 0
                            ? pMethod.invoke(pCollection, Qt::DirectConnection, lReturn)
                            : pMethod.invoke(pCollection, Qt::DirectConnection, lReturn,
                                             QGenericArgument("const QMetaObject*", &pItemClass));
  return lInvoked ? qobject_cast<TCollectionItem*>(static_cast<QObject*>(lResult)) : nullptr;
}

// A new item for a child whose class tag is pClassName: through the collection class's
// own "Add" taking the stored class when the class is registered (and of the collection's
// item class), else its own parameterless "Add", else the plain Add.
TCollectionItem* AddCollectionItem(TCollection* pCollection, const QString& pClassName)
{
  const QMetaObject* lCollectionClass = pCollection->metaObject();
  TCollectionItem* lItem = nullptr;
  const QMetaObject* lItemClass = TRTTI::FindClass(pClassName);
  if (lItemClass && lItemClass->inherits(pCollection->ItemClass())) {
    const QMetaMethod lAdd = FindAddMethod(lCollectionClass, true);
    if (lAdd.isValid())
      lItem = InvokeAdd(pCollection, lAdd, lItemClass);
  }
  if (!lItem) {
    const QMetaMethod lAdd = FindAddMethod(lCollectionClass, false);
    if (lAdd.isValid())
      lItem = InvokeAdd(pCollection, lAdd, nullptr);
  }
  return lItem ? lItem : pCollection->Add();
}

bool ReadCollection(TCollection* pCollection, IOptionsReaderWriter* pReader, const QString& pName)
{
  TSectionScope lSection(pReader, pName, coNever);
  if (!lSection.Entered())
    return false;
  if (pReader->GetClearCollectionsOnReading())
    pCollection->Clear();
  TSectionScope lItems = TSectionScope::FirstChild(pReader);
  if (!lItems.Entered())
    return false;
  bool lFound = false;
  int32_t lIndex = 0;
  do {
    TCollectionItem* lItem = lIndex < pCollection->Count() ? pCollection->Items(lIndex)
                                                           : AddCollectionItem(pCollection, pReader->ReadObjectType());
    if (ReadObjectOptions(lItem, pReader, QString()))
      lFound = true;
    ++lIndex;
  } while (pReader->MoveToNextSibling());
  return lFound;
}

// ---- Assignment -----------------------------------------------------------------------------

QMetaProperty FindPublishedProperty(const QMetaObject* pClass, const QString& pName)
{
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(pClass))
    if (PropertyName(lProperty).compare(pName, Qt::CaseInsensitive) == 0)
      return lProperty;
  return {};
}

QObject* ObjectBehind(const QVariant& pValue)
{
  if (TRTTI::IsObjectType(pValue.metaType()))
    return TRTTI::ObjectOf(pValue);
  if (TRTTI::IsInterfaceType(pValue.metaType()))
    return dynamic_cast<QObject*>(TRTTI::InterfaceOf(pValue));
  return nullptr;
}

void CopyProperty(QObject* pTarget, const QMetaProperty& pTargetProperty, const QVariant& pSourceValue)
{
  const QMetaType lType = pTargetProperty.metaType();
  if (TRTTI::IsObjectType(lType) || TRTTI::IsInterfaceType(lType)) {
    QObject* lTargetObject = ObjectBehind(pTargetProperty.read(pTarget));
    QObject* lSourceObject = ObjectBehind(pSourceValue);
    if (lTargetObject && lSourceObject)
      AssignPublishedProperties(lTargetObject, lSourceObject, false);
    return;
  }
  if (!pTargetProperty.isWritable() || !pSourceValue.isValid())
    return;
  QVariant lValue = pSourceValue;
  if (lValue.metaType() != lType) {
    // Sets and enumerations of another type travel as numbers; values that do not convert
    // are skipped.
    if (TRTTI::IsSetType(lType) && TRTTI::IsSetType(lValue.metaType()))
      lValue = TRTTI::SetFromMask(lType, TRTTI::SetToMask(lValue));
    else if (!lValue.convert(lType))
      return;
  }
  pTargetProperty.write(pTarget, lValue);
}

} // namespace

// ---- Published properties -------------------------------------------------------------------

void WritePublishedProperties(QObject* pObject, IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  if (!pObject)
    return;
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->WriteObjectType(QString::fromLatin1(pObject->metaObject()->className()));
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(pObject->metaObject())) {
    const QString lName = PropertyName(lProperty);
    if (IsDeprecated(lProperty) || !IsStored(pObject, lProperty))
      pWriter->DeleteOption(lName);
    else if (lProperty.isReadable())
      WriteRttiValue(pWriter, lProperty, lProperty.metaType(), lProperty.read(pObject), pObject, lName);
  }
}

bool ReadPublishedProperties(QObject* pObject, IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  if (!pObject)
    return false;
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  bool lFound = false;
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(pObject->metaObject())) {
    if (!lProperty.isReadable())
      continue;
    // A deprecated value is only ever set, never asked for (its getter may refuse); objects
    // and interfaces are still read in place.
    const QMetaType lType = lProperty.metaType();
    const bool lInPlace = TRTTI::IsObjectType(lType) || TRTTI::IsInterfaceType(lType);
    QVariant lValue = IsDeprecated(lProperty) && !lInPlace ? QVariant(lType) : lProperty.read(pObject);
    if (ReadRttiValue(pReader, lProperty.metaType(), lProperty, lValue, pObject, PropertyName(lProperty)))
      lFound = true;
  }
  return lFound;
}

// ---- Objects --------------------------------------------------------------------------------

void WriteObjectOptions(QObject* pObject, IOptionsReaderWriter* pWriter, const QString& pName)
{
  if (auto lCollection = qobject_cast<TCollection*>(pObject))
    WriteCollection(lCollection, pWriter, pName);
  else if (auto lSerializableObject = qobject_cast<TQIVSerializableObject*>(pObject))
    lSerializableObject->WriteProperties(pWriter, pName);
  else if (auto lSerializable = dynamic_cast<IQIVSerializable*>(pObject))
    lSerializable->WriteProperties(pWriter, pName);
  else
    WritePublishedProperties(pObject, pWriter, pName);
}

bool ReadObjectOptions(QObject* pObject, IOptionsReaderWriter* pReader, const QString& pName)
{
  if (auto lCollection = qobject_cast<TCollection*>(pObject))
    return ReadCollection(lCollection, pReader, pName);
  if (auto lSerializableObject = qobject_cast<TQIVSerializableObject*>(pObject))
    return lSerializableObject->ReadProperties(pReader, pName);
  if (auto lSerializable = dynamic_cast<IQIVSerializable*>(pObject))
    return lSerializable->ReadProperties(pReader, pName);
  return ReadPublishedProperties(pObject, pReader, pName);
}

void AssignPublishedProperties(QObject* pTarget, QObject* pSource, bool pRaiseExceptionIfNoPropertyMatched)
{
  if (!pTarget || !pSource)
    return;
  const QMetaObject* lSourceClass = pSource->metaObject();
  bool lMatched = false;
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(pTarget->metaObject())) {
    if (!lProperty.isReadable() || IsDeprecated(lProperty))
      continue;
    const QMetaProperty lSourceProperty = FindPublishedProperty(lSourceClass, PropertyName(lProperty));
    if (!lSourceProperty.isValid() || !lSourceProperty.isReadable())
      continue;
    lMatched = true;
    CopyProperty(pTarget, lProperty, lSourceProperty.read(pSource));
  }
  if (pRaiseExceptionIfNoPropertyMatched && !lMatched)
    throw EInvalidArgumentValue(QStringLiteral("pSource"), QString::fromLatin1(lSourceClass->className()),
                                ResStr("Passed source did not match any properties of this object."));
}

// ---- TQIVSerializableObject -----------------------------------------------------------------

void TQIVSerializableObject::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  WritePublishedProperties(this, pWriter, pPrefix);
}

bool TQIVSerializableObject::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  return ReadPublishedProperties(this, pReader, pPrefix);
}
