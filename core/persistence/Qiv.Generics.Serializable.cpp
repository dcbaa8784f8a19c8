/*
 * Defines how the ready-made dictionaries store their keys and values, and the steps that generic
 * collections share for naming their class and for reading or writing one item by its meta type.
 * Strings and integers go straight to the reader or writer, whose result tells whether a value was
 * read. GUID keys travel as text: GUIDToString produces it and StringToGUID parses it strictly. An
 * absent GUID key therefore gives false, while a malformed one raises EConvertError.
 */
#include "core/persistence/Qiv.Generics.Serializable.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"

#include <algorithm>
#include <array>

// Settings classes publish the ready-made collections as properties of these pointer types.
QIV_REGISTER_INTERFACE_TYPE(TSerializableStringIntDictionary);
QIV_REGISTER_INTERFACE_TYPE(TSerializableIntStringDictionary);
QIV_REGISTER_INTERFACE_TYPE(TSerializableGUIDIntegerDictionary);
QIV_REGISTER_INTERFACE_TYPE(TSerializableList<QString>);

// ---- Shared steps -----------------------------------------------------------------------

QString QivDetail::StoredClassName(const TObject& pObject, const std::type_info& pGenericClass,
                                   const QString& pGenericName, const QStringList& pTypeArguments)
{
  // Compares the exact runtime type: only the generic class itself gets the composed form, such as
  // Name<A,B> for the arguments A and B. A class derived from it is stored under its own name,
  // with A::B written as A.B.
  if (typeid(pObject) == pGenericClass)
    return pGenericName + u'<' + pTypeArguments.join(u',') + u'>';
  return pObject.ClassName().replace(QStringLiteral("::"), QStringLiteral("."));
}

bool QivDetail::ReadSerializableItem(IOptionsReaderWriter* pReader, QMetaType pType, QVariant& pValue)
{
  // A collection item is no property of its own, so an empty QMetaProperty and an empty name are
  // passed and pType carries the type.
  return ReadRttiValue(pReader, pType, QMetaProperty(), pValue, nullptr, QString());
}

void QivDetail::WriteSerializableItem(IOptionsReaderWriter* pWriter, QMetaType pType, const QVariant& pValue)
{
  WriteRttiValue(pWriter, QMetaProperty(), pType, pValue, nullptr, QString());
}

// ---- TSerializableStringIntDictionary ---------------------------------------------------

bool TSerializableStringIntDictionary::ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader)
{
  // Drops text left over from an earlier item, so that it cannot pass for this key when the read
  // fails.
  pKey.clear();
  return pReader->ReadString(pKeyID, pKey);
}

bool TSerializableStringIntDictionary::ReadValue(const QString& pValueID, const QString&, int32_t& pValue,
                                                 IOptionsReaderWriter* pReader)
{
  // The key parameter stays unnamed because reading the value does not depend on it.
  return pReader->ReadInteger(pValueID, pValue);
}

void TSerializableStringIntDictionary::WriteKey(const QString& pKeyID, const QString& pKey,
                                                IOptionsReaderWriter* pWriter)
{
  pWriter->WriteString(pKeyID, pKey);
}

void TSerializableStringIntDictionary::WriteValue(const QString& pValueID, const int32_t& pValue,
                                                  IOptionsReaderWriter* pWriter)
{
  pWriter->WriteInteger(pValueID, pValue);
}

// ---- TSerializableIntStringDictionary ---------------------------------------------------

bool TSerializableIntStringDictionary::ReadKey(const QString& pKeyID, int32_t& pKey, IOptionsReaderWriter* pReader)
{
  return pReader->ReadInteger(pKeyID, pKey);
}

bool TSerializableIntStringDictionary::ReadValue(const QString& pValueID, const int32_t&, QString& pValue,
                                                 IOptionsReaderWriter* pReader)
{
  pValue.clear();
  return pReader->ReadString(pValueID, pValue);
}

void TSerializableIntStringDictionary::WriteKey(const QString& pKeyID, const int32_t& pKey,
                                                IOptionsReaderWriter* pWriter)
{
  pWriter->WriteInteger(pKeyID, pKey);
}

void TSerializableIntStringDictionary::WriteValue(const QString& pValueID, const QString& pValue,
                                                  IOptionsReaderWriter* pWriter)
{
  pWriter->WriteString(pValueID, pValue);
}

// ---- TSerializableGUIDIntegerDictionary -------------------------------------------------

namespace {

// Where the four dashes of the GUID text stand.
constexpr std::array<qsizetype, 4> cGUIDDashes{9, 14, 19, 24};
// 32 digits, 4 dashes and 2 braces. With the opening brace at index 0, the first eight digits fill
// 1 to 8, which puts the first dash at 9.
constexpr qsizetype cGUIDTextLength = 38;

[[noreturn]] void RaiseInvalidGUID(const QString& pText)
{
  throw EConvertError(Format(ResStr("'%s' is not a valid GUID value"), {pText}));
}

bool IsGUIDDash(qsizetype pIndex)
{
  return std::find(cGUIDDashes.begin(), cGUIDDashes.end(), pIndex) != cGUIDDashes.end();
}

} // namespace

QUuid TSerializableGUIDIntegerDictionary::StringToGUID(const QString& pText)
{
  // The length is tested first, so front() and back() are not reached for an empty text. The
  // braces are required: the 36-character form without them is refused.
  if (pText.size() != cGUIDTextLength || pText.front() != u'{' || pText.back() != u'}')
    RaiseInvalidGUID(pText);
  // The 32 digits in text order, two to a byte: D1 (4 bytes), D2, D3 (2 each), D4 (8).
  std::array<uint8_t, 16> lBytes{};
  int lDigits = 0;
  // Runs over indexes 1 to 36, between the braces. Less the four dashes that leaves 32 digits, so
  // lDigits / 2 stays within 0 to 15.
  for (qsizetype i = 1; i < cGUIDTextLength - 1; ++i) {
    if (IsGUIDDash(i)) {
      if (pText.at(i) != u'-')
        RaiseInvalidGUID(pText);
      continue;
    }
    const int lValue = HexDigitValue(pText.at(i).unicode());
    if (lValue < 0)
      RaiseInvalidGUID(pText);
    // The first digit of a pair moves up four bits when the second arrives: "A3" gives 10, then 10
    // * 16 + 3 = 163.
    lBytes[lDigits / 2] = static_cast<uint8_t>((lBytes[lDigits / 2] << 4) | lValue);
    ++lDigits;
  }
  // Built by shifts with the first byte highest, so the number reads as the text does on a host of
  // either byte order: "00112233" becomes 0x00112233.
  const uint32_t lD1 =
      (uint32_t(lBytes[0]) << 24) | (uint32_t(lBytes[1]) << 16) | (uint32_t(lBytes[2]) << 8) | lBytes[3];
  const uint16_t lD2 = static_cast<uint16_t>((lBytes[4] << 8) | lBytes[5]);
  const uint16_t lD3 = static_cast<uint16_t>((lBytes[6] << 8) | lBytes[7]);
  // The last eight bytes go in singly in text order; the dash between the second and third of them
  // has no effect on the value.
  return QUuid(lD1, lD2, lD3, lBytes[8], lBytes[9], lBytes[10], lBytes[11], lBytes[12], lBytes[13], lBytes[14],
               lBytes[15]);
}

QString TSerializableGUIDIntegerDictionary::GUIDToString(const QUuid& pGUID)
{
  // QUuid writes lower-case digits, so the text is raised to upper case; the braces are those
  // StringToGUID insists on.
  return pGUID.toString(QUuid::WithBraces).toUpper();
}

bool TSerializableGUIDIntegerDictionary::ReadKey(const QString& pKeyID, QUuid& pKey, IOptionsReaderWriter* pReader)
{
  QString lText;
  // Without a text pKey keeps its former value, as it is assigned only after StringToGUID has
  // accepted the whole text.
  if (!pReader->ReadString(pKeyID, lText))
    return false;
  pKey = StringToGUID(lText);
  return true;
}

bool TSerializableGUIDIntegerDictionary::ReadValue(const QString& pValueID, const QUuid&, int32_t& pValue,
                                                   IOptionsReaderWriter* pReader)
{
  return pReader->ReadInteger(pValueID, pValue);
}

void TSerializableGUIDIntegerDictionary::WriteKey(const QString& pKeyID, const QUuid& pKey,
                                                  IOptionsReaderWriter* pWriter)
{
  // Uses the same text form that ReadKey parses, so a change to one of the two conversions must be
  // matched in the other.
  pWriter->WriteString(pKeyID, GUIDToString(pKey));
}

void TSerializableGUIDIntegerDictionary::WriteValue(const QString& pValueID, const int32_t& pValue,
                                                    IOptionsReaderWriter* pWriter)
{
  pWriter->WriteInteger(pValueID, pValue);
}
