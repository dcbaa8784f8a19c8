// Registered objects and properties: windows, panels and controls that are not settings
// classes keep their layout state in the settings file by registering an object, or one
// property of an object, with the settings object (TQivGlobalOptions::RegisterObject and
// RegisterProperty). An entry remembers the object's state at registration time (its
// default), which ResetToDefaultValue restores.
//
// Registered objects are QObjects with published properties (Q_PROPERTYs). Entries do not
// own them: their owners unregister them before destroying them.
//
// The lists are used on the main thread only; they hold no lock.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.Options.h"

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>

// One registered object. Identifier names the section of the settings file that holds the
// object (empty: the section "RegisteredObjects").
struct TRegisteredObjectValue
{
  QString Identifier;
  QObject* ObjectRef = nullptr; // not owned
  QString DefaultValue;         // the object's XML text at registration time

  static TRegisteredObjectValue Create(const QString& pIdentifier, QObject* pObjectRef);
  // Sets the two fields and takes DefaultValue from the object's current state.
  void Assign(const QString& pIdentifier, QObject* pObjectRef);
  // Identifiers equal ignoring case and the same object.
  bool Equals(const QString& pIdentifier, const QObject* pObjectRef) const;
  // Reads the object back from DefaultValue.
  void ResetToDefaultValue() const;
};

// One registered property: the value named Identifier in the settings file is the property
// PropertyName of ObjectRef.
struct TRegisteredPropertyValue
{
  QString Identifier;
  QObject* ObjectRef = nullptr; // not owned
  QString PropertyName;
  QVariant DefaultValue; // the property's value at registration time

  // Raises EInvalidArgumentValue when the object's class has no such property.
  static TRegisteredPropertyValue Create(const QString& pIdentifier, QObject* pObjectRef, const QString& pPropertyName);
  void Assign(const QString& pIdentifier, QObject* pObjectRef, const QString& pPropertyName);
  // Identifiers and property names equal ignoring case, and the same object.
  bool Equals(const QString& pIdentifier, const QObject* pObjectRef, const QString& pPropertyName) const;
  // Assigns DefaultValue to the property.
  void ResetToDefaultValue() const;
  // Reads the value named Identifier by the value rules; assigns it when found and the
  // property is writable. True when the value was found.
  bool Read(IOptionsReaderWriter* pReader) const;
  // Writes the property's current value under Identifier by the value rules.
  void Write(IOptionsReaderWriter* pWriter) const;

  // The property of the object's class named pPropertyName (letter case ignored); an
  // invalid QMetaProperty when there is none.
  static QMetaProperty FindProperty(const QObject* pObject, const QString& pPropertyName);
  QMetaProperty Property() const { return FindProperty(ObjectRef, PropertyName); }
};

// The registered objects of one settings object, in the order they were added.
class TRegisteredObjectList
{
public:
  void Clear() { fList.clear(); }
  int Count() const { return static_cast<int>(fList.size()); }
  bool IsEmpty() const { return fList.isEmpty(); }
  QList<TRegisteredObjectValue>::const_iterator begin() const { return fList.cbegin(); }
  QList<TRegisteredObjectValue>::const_iterator end() const { return fList.cend(); }

  // False when an equal entry (identifier ignoring case, same object) exists already.
  bool Add(const TRegisteredObjectValue& pValue);
  // As Add(pValue) for a new entry, whose default is taken only when it is added.
  bool Add(const QString& pIdentifier, QObject* pObject);
  // Removes every entry whose identifier matches pIdentifier as a file-name mask ("*",
  // "?", letter case ignored) and whose object is pObject, or any object when pObject is
  // nullptr. Answers how many went.
  int Remove(const QString& pIdentifier, const QObject* pObject);
  void Assign(const TRegisteredObjectList& pList);
  void ResetToDefaultValues() const;

private:
  QList<TRegisteredObjectValue> fList;
};

// The registered properties of one settings object, in the order they were added.
class TRegisteredPropertyList
{
public:
  void Clear() { fList.clear(); }
  int Count() const { return static_cast<int>(fList.size()); }
  bool IsEmpty() const { return fList.isEmpty(); }
  QList<TRegisteredPropertyValue>::const_iterator begin() const { return fList.cbegin(); }
  QList<TRegisteredPropertyValue>::const_iterator end() const { return fList.cend(); }

  bool Add(const TRegisteredPropertyValue& pValue);
  // Creates the entry (raising EInvalidArgumentValue for an unknown property, then nothing
  // is added), adds it unless an equal one exists, and answers the created entry.
  TRegisteredPropertyValue Add(const QString& pIdentifier, QObject* pObject, const QString& pPropertyName);
  int Remove(const QString& pIdentifier, const QObject* pObject);
  void Assign(const TRegisteredPropertyList& pList);
  void ResetToDefaultValues() const;

private:
  QList<TRegisteredPropertyValue> fList;
};

// The name by which an object is placed in a settings file: a TComponent's Name, else the
// QObject's objectName, else its class name.
QString ObjectOwnName(const QObject* pObject);
