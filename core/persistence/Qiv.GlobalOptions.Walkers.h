// The settings walkers: the published properties of an object written to a settings store
// and read back, value by value (WriteRttiValue / ReadRttiValue), and whole objects by their
// kind: collections (one child "Item" per item), self-persisting objects (IQIVSerializable)
// and plain objects with published properties.
//
// File form: a section per object, its class name as the class tag, one value or section
// per published property named after the property. Deprecated properties
// (TQIVDeprecatedAttribute) and properties that are not stored are deleted from the store
// on every write; they are still read.
//
// Borrowed stores and objects: nothing here keeps a reference past the call. The walkers
// keep no state and run on the thread that owns the objects and the store.
#pragma once

#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/persistence/Qiv.RTTIUtils.h"

#include <QObject>
#include <QString>

// Writes the published properties of pObject into the section pPrefix (created when
// missing; empty: the current section), tagged with the object's class name.
void WritePublishedProperties(QObject* pObject, IOptionsReaderWriter* pWriter, const QString& pPrefix);
// Reads them back from the section pPrefix (not created; empty: the current section).
// True when at least one value was found; missing values leave the properties unchanged.
bool ReadPublishedProperties(QObject* pObject, IOptionsReaderWriter* pReader, const QString& pPrefix);

// Writes or reads any object by its kind: a TCollection, a TQIVSerializableObject, another
// IQIVSerializable, or its published properties. pName: the section (empty: the current).
// A collection reads its n-th child into its n-th item and makes new items beyond them
// (through an invokable Add(const QMetaObject*) for a registered item class the child
// names, else an invokable Add(), else TCollection::Add()); items beyond the children stay
// unless the store's ClearCollectionsOnReading is set.
void WriteObjectOptions(QObject* pObject, IOptionsReaderWriter* pWriter, const QString& pName);
bool ReadObjectOptions(QObject* pObject, IOptionsReaderWriter* pReader, const QString& pName);

// Copies the published properties of pSource to the like-named (letter case ignored),
// writable properties of pTarget. Objects and interfaces are not replaced: when both sides
// hold one, their properties are copied in turn. Deprecated properties are skipped. With
// pRaiseExceptionIfNoPropertyMatched, raises EInvalidArgumentValue when no property matched.
void AssignPublishedProperties(QObject* pTarget, QObject* pSource, bool pRaiseExceptionIfNoPropertyMatched);

// The base of settings objects that persist themselves. WriteProperties / ReadProperties
// walk the object's own published properties; subclasses override them to store more.
class TQIVSerializableObject : public TPublishedObject, public virtual IQIVSerializable
{
  Q_OBJECT

public:
  Q_INVOKABLE TQIVSerializableObject() = default;

  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;
};
