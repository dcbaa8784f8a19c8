// One settings value, held as a QVariant of a published property's type, mapped to named,
// typed values of a settings store and back. The property walkers call these for every
// published property, the serialisable containers for their elements; they recurse into
// themselves for record fields and array elements and hand whole objects to the walkers
// (WriteObjectOptions / ReadObjectOptions).
//
// How each kind is stored (the section of a value is the child section pName of the
// current section, or the current section itself when pName is empty):
//   bool                         WriteBool / ReadBool
//   int, uint, short, ... qint8  WriteInteger / ReadInteger
//   QChar                        WriteInteger (character code) / ReadInteger
//   enumerations                 WriteInteger (ordinal) / ReadInteger
//   registered TEnumSet          WriteInteger (mask, bit n = ordinal n) / ReadInteger
//   qint64, quint64              WriteString (decimal) / ReadInt64; a quint64 above the
//                                signed range is written as its two's-complement value
//   double, float (TDateTime)    WriteFloat / ReadFloat (not as metadata)
//   QString                      WriteString / ReadString, after the attribute transformation
//                                (path placeholders, encryption)
//   QUuid                        WriteString ("{XXXXXXXX-...}", upper case) / ReadString; a
//                                text that is no GUID raises EConvertError
//   Q_GADGET record              its section, one value per field in field order
//   QList<T> (array)             its section, erased, one child "Item" per element
//   QStringList                  its section, tagged "TStringList", one child "Item" per line
//   TPublishedObject pointer     its section, written and read by the object walkers; an
//                                empty property is given a new object of the stored class
//   registered interface type    its section, IQIVSerializable or the object behind it
//   anything else                nothing written; reading reports true
//
// The functions keep no state and run on the thread of the settings walk that calls them.
#pragma once

#include "core/containers/Qiv.Interfaces.Options.h"

#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

// Writes pValue (its own type decides the kind) under pName. pProperty and pInstance are
// optional: with pInstance, string attributes are looked up on the property named pName,
// and a set is taken from the instance's property.
void WriteRttiValue(IOptionsReaderWriter* pWriter, const QMetaProperty& pProperty, QMetaType pType,
                    const QVariant& pValue, QObject* pInstance, const QString& pName);

// Reads the value named pName into pValue, which comes in holding the current value (so it
// carries the target type; an invalid pType takes pValue's type). True when the value was
// read, or when its kind has nothing to read; false when it is missing or does not convert.
// With a writable pProperty and pInstance, the value read is assigned to the property
// (objects read in place and interfaces are not reassigned; enumerations and sets are
// assigned to the instance's property named by the part of pName after its last ".").
// Ownership: an object created from a stored class name is owned by the property it is
// assigned to; without a property, pValue holds the only (counted) reference and the
// caller adopts it with Ref<T>::Adopt; a read-only property does not keep it.
bool ReadRttiValue(IOptionsReaderWriter* pReader, QMetaType pType, const QMetaProperty& pProperty, QVariant& pValue,
                   QObject* pInstance, const QString& pName);

// The integral value of an integer or enumeration held in pValue (from its storage), and a
// value of the integer or enumeration type pType holding pOrdinal (truncated to its size):
// how enumerations are stored, for callers that edit them as numbers.
int64_t RttiOrdinalOf(const QVariant& pValue);
QVariant RttiOrdinalToValue(QMetaType pType, int64_t pOrdinal);
