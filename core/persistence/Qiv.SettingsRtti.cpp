#include "core/persistence/Qiv.SettingsRtti.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.Cipher.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.RTTIUtils.h"

#include <QMetaSequence>
#include <QSequentialIterable>
#include <QStringList>
#include <QUuid>
#include <cstring>

namespace {

enum class TValueKind {
  None, // no type, or a type that is neither written nor read
  Boolean,
  Integer,
  Character,
  Enumeration,
  Set,
  Int64,
  Float,
  String,
  Guid,
  Record,
  Array,
  StringList,
  Object,
  Interface
};

TValueKind KindOf(QMetaType pType)
{
  if (!pType.isValid())
    return TValueKind::None;
  switch (pType.id()) {
  case QMetaType::Bool: return TValueKind::Boolean;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Char: return TValueKind::Integer;
  case QMetaType::QChar:
  case QMetaType::Char16: return TValueKind::Character;
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Long:
  case QMetaType::ULong: return TValueKind::Int64;
  case QMetaType::Double:
  case QMetaType::Float: return TValueKind::Float;
  case QMetaType::QString: return TValueKind::String;
  case QMetaType::QUuid: return TValueKind::Guid;
  case QMetaType::QStringList: return TValueKind::StringList;
  default: break;
  }
  if (TRTTI::PropertyIsBoolean(pType))
    return TValueKind::Boolean;
  if (TRTTI::IsSetType(pType))
    return TValueKind::Set;
  if (pType.flags() & QMetaType::IsEnumeration)
    return TValueKind::Enumeration;
  if (TRTTI::IsInterfaceType(pType))
    return TValueKind::Interface;
  if (TRTTI::IsObjectType(pType))
    return TValueKind::Object;
  if (TRTTI::IsRecordType(pType))
    return TValueKind::Record;
  if (TRTTI::IsArrayType(pType))
    return TValueKind::Array;
  return TValueKind::None;
}

bool IsUnsignedType(QMetaType pType)
{
  switch (pType.id()) {
  case QMetaType::UInt:
  case QMetaType::UShort:
  case QMetaType::UChar:
  case QMetaType::ULongLong:
  case QMetaType::ULong: return true;
  default: return (pType.flags() & QMetaType::IsUnsignedEnumeration) != 0;
  }
}

// The integral value of an integer or enumeration held in pValue, from its storage.
int64_t OrdinalOf(const QVariant& pValue)
{
  const QMetaType lType = pValue.metaType();
  const void* lData = pValue.constData();
  const bool lUnsigned = IsUnsignedType(lType);
  switch (lType.sizeOf()) {
  case 1: {
    uint8_t lValue;
    std::memcpy(&lValue, lData, 1);
    return lUnsigned ? int64_t(lValue) : int64_t(int8_t(lValue));
  }
  case 2: {
    uint16_t lValue;
    std::memcpy(&lValue, lData, 2);
    return lUnsigned ? int64_t(lValue) : int64_t(int16_t(lValue));
  }
  case 4: {
    uint32_t lValue;
    std::memcpy(&lValue, lData, 4);
    return lUnsigned ? int64_t(lValue) : int64_t(int32_t(lValue));
  }
  case 8: {
    int64_t lValue;
    std::memcpy(&lValue, lData, 8);
    return lValue;
  }
  default: return 0;
  }
}

// A value of the integer or enumeration type pType holding pOrdinal (truncated to its size).
QVariant OrdinalToValue(QMetaType pType, int64_t pOrdinal)
{
  QVariant lResult(pType);
  void* lData = lResult.data();
  switch (pType.sizeOf()) {
  case 1: {
    const auto lValue = static_cast<uint8_t>(pOrdinal);
    std::memcpy(lData, &lValue, 1);
    break;
  }
  case 2: {
    const auto lValue = static_cast<uint16_t>(pOrdinal);
    std::memcpy(lData, &lValue, 2);
    break;
  }
  case 4: {
    const auto lValue = static_cast<uint32_t>(pOrdinal);
    std::memcpy(lData, &lValue, 4);
    break;
  }
  case 8: std::memcpy(lData, &pOrdinal, 8); break;
  default: break;
  }
  return lResult;
}

bool CanAssign(const QMetaProperty& pProperty, QObject* pInstance)
{
  return pInstance && pProperty.isValid() && pProperty.isWritable();
}

void AssignProperty(const QMetaProperty& pProperty, QObject* pInstance, const QVariant& pValue)
{
  if (CanAssign(pProperty, pInstance))
    pProperty.write(pInstance, pValue);
}

// The current value of the property, when there is one to take.
void TakeCurrentValue(const QMetaProperty& pProperty, QObject* pInstance, QVariant& pValue)
{
  if (pInstance && pProperty.isValid() && pProperty.isReadable())
    pValue = pProperty.read(pInstance);
}

// The instance's property named by the part of pName after its last "." (letter case
// ignored); pProperty when there is none of that name.
QMetaProperty OrdinalTarget(const QMetaProperty& pProperty, QObject* pInstance, const QString& pName)
{
  const QString lName = pName.mid(pName.lastIndexOf(QLatin1Char('.')) + 1);
  const QMetaObject* lClass = pInstance->metaObject();
  for (int i = 0; i < lClass->propertyCount(); ++i)
    if (QString::fromLatin1(lClass->property(i).name()).compare(lName, Qt::CaseInsensitive) == 0)
      return lClass->property(i);
  return pProperty;
}

// ---- Strings ------------------------------------------------------------------------------

QString StringForStore(const QString& pText, QObject* pInstance, const QString& pName)
{
  if (!pInstance)
    return pText;
  if (TRTTI::HasAttribute<TQIVPathAttribute>(pInstance, pName))
    return TPath::NormalizeSpecialFolder(pText);
  if (TRTTI::HasAttribute<TQIVEncryptAttribute>(pInstance, pName))
    return EncryptString(pText, TRTTI::GetAttributeValue<TQIVEncryptAttribute>(pInstance, pName));
  return pText;
}

QString StringFromStore(const QString& pText, QObject* pInstance, const QString& pName)
{
  if (!pInstance)
    return pText;
  if (TRTTI::HasAttribute<TQIVPathReadOnlyAttribute>(pInstance, pName) ||
      TRTTI::HasAttribute<TQIVPathAttribute>(pInstance, pName))
    return TPath::ExpandSpecialFolder(pText);
  if (TRTTI::HasAttribute<TQIVEncryptAttribute>(pInstance, pName))
    return DecryptString(pText, TRTTI::GetAttributeValue<TQIVEncryptAttribute>(pInstance, pName));
  return pText;
}

QString GuidToText(const QUuid& pGuid)
{
  return pGuid.toString(QUuid::WithBraces).toUpper();
}

QUuid TextToGuid(const QString& pText)
{
  const QUuid lGuid = QUuid::fromString(pText);
  if (lGuid.isNull() && GuidToText(lGuid).compare(pText.trimmed(), Qt::CaseInsensitive) != 0)
    throw EConvertError(ResStr("'%1' is not a valid GUID value").arg(pText));
  return lGuid;
}

// ---- Arrays -------------------------------------------------------------------------------

// A QList held in a QVariant, changed in place through its meta-sequence.
class TArrayAccess
{
public:
  explicit TArrayAccess(QVariant& pArray)
      : fArray(pArray)
      , fSequence(pArray.view<QSequentialIterable>().metaContainer())
  {
  }
  QMetaType ElementType() const { return fSequence.valueMetaType(); }
  qsizetype Size() const { return fSequence.size(fArray.constData()); }
  void Resize(qsizetype pLength)
  {
    while (Size() > pLength)
      fSequence.removeValueAtEnd(fArray.data());
    const QVariant lDefault(ElementType());
    while (Size() < pLength)
      fSequence.addValueAtEnd(fArray.data(), lDefault.constData());
  }
  QVariant At(qsizetype pIndex) const
  {
    QVariant lResult(ElementType());
    fSequence.valueAtIndex(fArray.constData(), pIndex, lResult.data());
    return lResult;
  }
  void Set(qsizetype pIndex, const QVariant& pValue)
  {
    QVariant lValue = pValue;
    if (lValue.metaType() != ElementType() && !lValue.convert(ElementType()))
      return;
    fSequence.setValueAtIndex(fArray.data(), pIndex, lValue.constData());
  }

private:
  QVariant& fArray;
  QMetaSequence fSequence;
};

void WriteArray(IOptionsReaderWriter* pWriter, const QVariant& pValue, const QString& pName)
{
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->EraseCurrentSection();
  const QSequentialIterable lElements = pValue.value<QSequentialIterable>();
  for (const QVariant& lElement : lElements) {
    // The list ends before an element that cannot be stored, so no empty "Item" is left
    // that would read back as an extra element.
    const TValueKind lKind = KindOf(lElement.metaType());
    if (lKind == TValueKind::Object || lKind == TValueKind::Interface || lKind == TValueKind::None)
      break;
    TSectionScope lItem(pWriter, QStringLiteral("Item"), coAlways);
    WriteRttiValue(pWriter, {}, {}, lElement, nullptr, QString());
  }
}

// Reads the section's children into the array in pValue: room for 10 elements first,
// doubled when full, then cut to the number of children read.
bool ReadArray(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty, QVariant& pValue, QObject* pInstance,
               const QString& pName)
{
  TSectionScope lSection(pReader, pName, coNever);
  if (!lSection.Entered())
    return false;
  TakeCurrentValue(pProperty, pInstance, pValue);
  TArrayAccess lArray(pValue);
  lArray.Resize(10);
  qsizetype lCount = 0;
  if (TSectionScope lElements = TSectionScope::FirstChild(pReader); lElements.Entered()) {
    do {
      if (lCount == lArray.Size())
        lArray.Resize(lArray.Size() * 2);
      QVariant lElement = lArray.At(lCount);
      ReadRttiValue(pReader, lArray.ElementType(), {}, lElement, nullptr, QString());
      lArray.Set(lCount, lElement);
      ++lCount;
    } while (pReader->MoveToNextSibling());
  }
  lArray.Resize(lCount);
  lSection.Leave();
  AssignProperty(pProperty, pInstance, pValue);
  return true;
}

// ---- Records ------------------------------------------------------------------------------

void WriteRecord(IOptionsReaderWriter* pWriter, const QVariant& pValue, const QString& pName)
{
  const QMetaObject* lFields = pValue.metaType().metaObject();
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  if (!lSection.Entered() || !lFields)
    return;
  for (int i = 0; i < lFields->propertyCount(); ++i) {
    const QMetaProperty lField = lFields->property(i);
    WriteRttiValue(pWriter, {}, lField.metaType(), lField.readOnGadget(pValue.constData()), nullptr,
                   QString::fromLatin1(lField.name()));
  }
}

bool ReadRecord(IOptionsReaderWriter* pReader, QMetaType pType, const QMetaProperty& pProperty, QVariant& pValue,
                QObject* pInstance, const QString& pName)
{
  TakeCurrentValue(pProperty, pInstance, pValue);
  if (pValue.metaType() != pType)
    pValue = QVariant(pType);
  const QMetaObject* lFields = pType.metaObject();
  if (!lFields)
    return false;
  // Created when missing, so that the XML store gives a section for a missing record; a
  // store that cannot create sections reads no field.
  TSectionScope lSection(pReader, pName, coIfNotExists);
  if (!lSection.Entered())
    return false;
  for (int i = 0; i < lFields->propertyCount(); ++i) {
    const QMetaProperty lField = lFields->property(i);
    QVariant lFieldValue = lField.readOnGadget(pValue.constData());
    ReadRttiValue(pReader, lField.metaType(), {}, lFieldValue, nullptr, QString::fromLatin1(lField.name()));
    lField.writeOnGadget(pValue.data(), lFieldValue);
  }
  lSection.Leave();
  AssignProperty(pProperty, pInstance, pValue);
  return true;
}

// ---- Objects and interfaces -----------------------------------------------------------------

void WriteObject(IOptionsReaderWriter* pWriter, const QVariant& pValue, const QString& pName)
{
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  if (!lSection.Entered())
    return;
  if (TPublishedObject* lObject = TRTTI::ObjectOf(pValue))
    WriteObjectOptions(lObject, pWriter, QString());
}

void WriteInterface(IOptionsReaderWriter* pWriter, const QVariant& pValue, const QString& pName)
{
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  if (!lSection.Entered())
    return;
  IInterface* lInterface = TRTTI::InterfaceOf(pValue);
  if (!lInterface)
    return;
  if (Ref<IQIVSerializable> lSerializable = Supports<IQIVSerializable>(lInterface))
    lSerializable->WriteProperties(pWriter, QString());
  else if (auto lObject = dynamic_cast<QObject*>(lInterface))
    WriteObjectOptions(lObject, pWriter, QString());
}

bool ReadInterface(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty, QVariant& pValue, QObject* pInstance,
                   const QString& pName)
{
  TSectionScope lSection(pReader, pName, coNever);
  if (!lSection.Entered())
    return false;
  TakeCurrentValue(pProperty, pInstance, pValue);
  IInterface* lInterface = TRTTI::InterfaceOf(pValue);
  if (!lInterface)
    return true;
  if (Ref<IQIVSerializable> lSerializable = Supports<IQIVSerializable>(lInterface))
    lSerializable->ReadProperties(pReader, QString());
  else if (auto lObject = dynamic_cast<QObject*>(lInterface))
    ReadObjectOptions(lObject, pReader, QString());
  return true;
}

// A new object of the class named by the section's class tag, read from the section. Only
// classes that are, or derive from, pDeclaredClass are made.
bool ReadNewObject(IOptionsReaderWriter* pReader, QMetaType pType, const QMetaProperty& pProperty, QVariant& pValue,
                   QObject* pInstance, const QString& pName)
{
  TSectionScope lSection(pReader, pName, coNever);
  if (!lSection.Entered())
    return false;
  const QString lClassName = pReader->ReadObjectType();
  if (lClassName.compare(cNoClassName, Qt::CaseInsensitive) == 0)
    return false;
  const QMetaObject* lClass = TRTTI::FindClass(lClassName);
  const QMetaObject* lDeclaredClass = pType.metaObject();
  if (!lClass || (lDeclaredClass && !lClass->inherits(lDeclaredClass)))
    return false;
  Ref<TPublishedObject> lObject;
  try {
    lObject = TRTTI::CreateInstance(lClass);
  } catch (const EInvalidArgumentValue&) {
    return false;
  }
  ReadObjectOptions(lObject.get(), pReader, QString());
  lSection.Leave();
  QObject* lPointer = lObject.get();
  const QVariant lNewValue(pType, &lPointer);
  if (CanAssign(pProperty, pInstance)) {
    pProperty.write(pInstance, lNewValue);
    pValue = lNewValue;
  } else if (!pProperty.isValid()) {
    pValue = lNewValue;
    lObject.Detach(); // the caller adopts the reference that pValue points at
  }
  // A read-only property cannot take the object: it goes again, and pValue keeps nothing.
  return true;
}

bool ReadObject(IOptionsReaderWriter* pReader, QMetaType pType, const QMetaProperty& pProperty, QVariant& pValue,
                QObject* pInstance, const QString& pName)
{
  {
    TSectionScope lSection(pReader, pName, coNever);
    if (!lSection.Entered())
      return false;
    TakeCurrentValue(pProperty, pInstance, pValue);
    if (TPublishedObject* lObject = TRTTI::ObjectOf(pValue)) {
      ReadObjectOptions(lObject, pReader, QString());
      return true;
    }
  }
  return ReadNewObject(pReader, pType, pProperty, pValue, pInstance, pName);
}

// ---- Ordinals -----------------------------------------------------------------------------

// Enumerations and sets: assigned to the instance's property as a number when it is
// writable (pValue unchanged); otherwise pValue becomes the number in its own type.
void StoreOrdinal(TValueKind pKind, QMetaType pType, const QMetaProperty& pProperty, QVariant& pValue,
                  QObject* pInstance, const QString& pName, int64_t pNumber)
{
  const auto lMake = [&](QMetaType pTargetType) {
    return pKind == TValueKind::Set ? TRTTI::SetFromMask(pTargetType, static_cast<uint32_t>(pNumber))
                                    : OrdinalToValue(pTargetType, pNumber);
  };
  if (CanAssign(pProperty, pInstance)) {
    const QMetaProperty lTarget = OrdinalTarget(pProperty, pInstance, pName);
    if (lTarget.isWritable())
      lTarget.write(pInstance, lMake(lTarget.metaType()));
    return;
  }
  pValue = lMake(pType);
}

uint32_t SetMaskForWriting(const QMetaProperty& pProperty, const QVariant& pValue, QObject* pInstance,
                           const QString& pName)
{
  if (pInstance) {
    const QVariant lCurrent =
        pProperty.isValid() ? pProperty.read(pInstance) : pInstance->property(pName.toUtf8().constData());
    if (TRTTI::IsSetType(lCurrent.metaType()))
      return TRTTI::SetToMask(lCurrent);
  }
  return TRTTI::SetToMask(pValue);
}

// ---- Simple values --------------------------------------------------------------------------

bool ReadSimpleValue(IOptionsReaderWriter* pReader, TValueKind pKind, QMetaType pType, QVariant& pValue,
                     QObject* pInstance, const QString& pName)
{
  switch (pKind) {
  case TValueKind::Boolean: {
    bool lValue = false;
    if (!pReader->ReadBool(pName, lValue))
      return false;
    pValue = QVariant(lValue);
    return true;
  }
  case TValueKind::Integer:
  case TValueKind::Character: {
    int32_t lValue = 0;
    if (!pReader->ReadInteger(pName, lValue))
      return false;
    if (pType.id() == QMetaType::QChar)
      pValue = QVariant::fromValue(QChar(static_cast<char16_t>(lValue)));
    else
      pValue = OrdinalToValue(pType, lValue);
    return true;
  }
  case TValueKind::Int64: {
    int64_t lValue = 0;
    if (!pReader->ReadInt64(pName, lValue))
      return false;
    pValue = OrdinalToValue(pType, lValue);
    return true;
  }
  case TValueKind::Float: {
    double lValue = 0;
    if (!pReader->ReadFloat(pName, lValue, false))
      return false;
    pValue = pType.id() == QMetaType::Float ? QVariant(static_cast<float>(lValue)) : QVariant(lValue);
    return true;
  }
  case TValueKind::String: {
    QString lValue;
    if (!pReader->ReadString(pName, lValue))
      return false;
    pValue = QVariant(StringFromStore(lValue, pInstance, pName));
    return true;
  }
  case TValueKind::Guid: {
    QString lValue;
    if (!pReader->ReadString(pName, lValue))
      return false;
    pValue = QVariant::fromValue(TextToGuid(lValue));
    return true;
  }
  default: return true;
  }
}

bool ReadStringList(IOptionsReaderWriter* pReader, const QMetaProperty& pProperty, QVariant& pValue, QObject* pInstance,
                    const QString& pName)
{
  TSectionScope lSection(pReader, pName, coNever);
  if (!lSection.Entered())
    return false;
  QStringList lLines;
  const bool lResult = pReader->ReadStrings(lLines);
  lSection.Leave();
  // The list is refilled from the section, so a section without lines empties it.
  pValue = QVariant(lLines);
  AssignProperty(pProperty, pInstance, pValue);
  return lResult;
}

void WriteStringList(IOptionsReaderWriter* pWriter, const QVariant& pValue, const QString& pName)
{
  TSectionScope lSection(pWriter, pName, coIfNotExists);
  if (lSection.Entered())
    pWriter->WriteStrings(pValue.toStringList());
}

} // namespace

void WriteRttiValue(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty, QMetaType pType,
                    const QVariant& pValue, QObject* pInstance, const QString& pName)
{
  // A QVariant property hands out the value it holds; its declared type says it is untyped.
  const QMetaType lDeclaredType = pProperty.isValid() ? pProperty.metaType() : pType;
  if (lDeclaredType.id() == QMetaType::QVariant)
    return;
  switch (KindOf(pValue.metaType())) {
  case TValueKind::Boolean: pWriter->WriteBool(pName, pValue.toBool()); break;
  case TValueKind::Integer:
  case TValueKind::Enumeration: pWriter->WriteInteger(pName, static_cast<int32_t>(OrdinalOf(pValue))); break;
  case TValueKind::Character:
    pWriter->WriteInteger(pName, pValue.metaType().id() == QMetaType::QChar ? pValue.value<QChar>().unicode()
                                                                            : static_cast<int32_t>(OrdinalOf(pValue)));
    break;
  case TValueKind::Set:
    pWriter->WriteInteger(pName, static_cast<int32_t>(SetMaskForWriting(pProperty, pValue, pInstance, pName)));
    break;
  case TValueKind::Int64: pWriter->WriteString(pName, QString::number(OrdinalOf(pValue))); break;
  case TValueKind::Float: pWriter->WriteFloat(pName, pValue.toDouble(), false); break;
  case TValueKind::String: pWriter->WriteString(pName, StringForStore(pValue.toString(), pInstance, pName)); break;
  case TValueKind::Guid: pWriter->WriteString(pName, GuidToText(pValue.value<QUuid>())); break;
  case TValueKind::Record: WriteRecord(pWriter, pValue, pName); break;
  case TValueKind::Array: WriteArray(pWriter, pValue, pName); break;
  case TValueKind::StringList: WriteStringList(pWriter, pValue, pName); break;
  case TValueKind::Object: WriteObject(pWriter, pValue, pName); break;
  case TValueKind::Interface: WriteInterface(pWriter, pValue, pName); break;
  case TValueKind::None: break;
  }
}

bool ReadRttiValue(IOptionsReaderWriter* pReader, QMetaType pType, const QMetaProperty& pProperty, QVariant& pValue,
                   QObject* pInstance, const QString& pName)
{
  if (!pType.isValid())
    pType = pValue.metaType();
  const TValueKind lKind = KindOf(pType);
  switch (lKind) {
  case TValueKind::None: return true;
  case TValueKind::Record: return ReadRecord(pReader, pType, pProperty, pValue, pInstance, pName);
  case TValueKind::Array:
    if (pValue.metaType() != pType)
      pValue = QVariant(pType);
    return ReadArray(pReader, pProperty, pValue, pInstance, pName);
  case TValueKind::StringList: return ReadStringList(pReader, pProperty, pValue, pInstance, pName);
  case TValueKind::Object: return ReadObject(pReader, pType, pProperty, pValue, pInstance, pName);
  case TValueKind::Interface: return ReadInterface(pReader, pProperty, pValue, pInstance, pName);
  case TValueKind::Enumeration:
  case TValueKind::Set: {
    int32_t lNumber = 0;
    if (!pReader->ReadInteger(pName, lNumber))
      return false;
    const int64_t lOrdinal = lKind == TValueKind::Set ? int64_t(uint32_t(lNumber)) : int64_t(lNumber);
    StoreOrdinal(lKind, pType, pProperty, pValue, pInstance, pName, lOrdinal);
    return true;
  }
  default:
    if (!ReadSimpleValue(pReader, lKind, pType, pValue, pInstance, pName))
      return false;
    AssignProperty(pProperty, pInstance, pValue);
    return true;
  }
}

int64_t RttiOrdinalOf(const QVariant& pValue)
{
  return OrdinalOf(pValue);
}

QVariant RttiOrdinalToValue(QMetaType pType, int64_t pOrdinal)
{
  return OrdinalToValue(pType, pOrdinal);
}
