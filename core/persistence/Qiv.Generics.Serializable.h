// Collections that store themselves through a settings store (IQIVSerializable), so that
// settings classes save and load a collection property like any other object:
// - TSerializableDictionary<TKey,TValue>: a plain dictionary (no lock) whose descendants
//   say how one key and one value are stored (ReadKey, ReadValue, WriteKey, WriteValue).
//   Ready-made descendants: TSerializableStringIntDictionary,
//   TSerializableIntStringDictionary, TSerializableGUIDIntegerDictionary.
// - TConcurrentSerializableDictionary<TKey,TValue>: the same on TConcurrentDictionary;
//   reading, writing and Assign run under its lock in exclusive mode.
// - TSerializableList<T>: a plain list (no lock) whose items go through the generic
//   settings value reader and writer, so strings and objects can be items.
//
// Stored form, for every class of the family: one section for the collection (the child
// named pPrefix, or the caller's current section when pPrefix is empty) tagged with the
// collection's class name, holding nothing but one section "Item" per entry. A dictionary
// entry holds the key under "Key" and the value under "Value"; a list entry holds the item
// itself (a string as the section's own text). Writing erases the section first. Reading
// ignores the class tag and the entry sections' names: every child section is one entry.
//
// After ReadProperties and WriteProperties the store's cursor is back in the section the
// caller had it in, also when an error leaves them.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/containers/Qiv.Interfaces.h"

#include <QList>
#include <QMetaProperty>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <cstdint>
#include <initializer_list>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace QivDetail {

// How a type argument appears in the stored class name of a generic collection created
// directly ("TSerializableList<System.string>"). Specialise for further types.
template <class T>
struct TStoredTypeName
{
  static QString Name() { return ClassNameOf(typeid(T)); }
};
template <>
struct TStoredTypeName<QString>
{
  static QString Name() { return QStringLiteral("System.string"); }
};
template <>
struct TStoredTypeName<int32_t>
{
  static QString Name() { return QStringLiteral("System.Integer"); }
};
template <>
struct TStoredTypeName<int64_t>
{
  static QString Name() { return QStringLiteral("System.Int64"); }
};
template <>
struct TStoredTypeName<bool>
{
  static QString Name() { return QStringLiteral("System.Boolean"); }
};
template <>
struct TStoredTypeName<double>
{
  static QString Name() { return QStringLiteral("System.Double"); }
};
template <>
struct TStoredTypeName<QUuid>
{
  static QString Name() { return QStringLiteral("System.TGUID"); }
};
template <CInterface I>
struct TStoredTypeName<Ref<I>>
{
  static QString Name() { return ClassNameOf(typeid(I)); }
};

// The class name a collection writes as its object type: the generic name for an object
// of the generic class itself (pGenericName<type arguments>), else the class's own name
// (nested names joined with ".").
QString StoredClassName(const TObject& pObject, const std::type_info& pGenericClass, const QString& pGenericName,
                        const QStringList& pTypeArguments);

// Reading steps shared by the family. pReadEntries runs in the collection's section and
// answers the result; a missing pPrefix section answers false without running it.
template <class TReadEntries>
bool ReadCollectionSection(IOptionsReaderWriter* pReader, const QString& pPrefix, TReadEntries&& pReadEntries)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  return pReadEntries();
}

// Runs pReadEntry in every child section of the current section, in the store's order;
// answers whether any run answered true.
template <class TReadEntry>
bool ReadEntrySections(IOptionsReaderWriter* pReader, TReadEntry&& pReadEntry)
{
  TSectionScope lEntries = TSectionScope::FirstChild(pReader);
  if (!lEntries.Entered())
    return false;
  bool lAnyRead = false;
  do {
    if (pReadEntry())
      lAnyRead = true;
  } while (pReader->MoveToNextSibling());
  return lAnyRead;
}

// Writing steps shared by the family: enters (or creates) the pPrefix section, erases it,
// tags it with pType and runs pWriteEntries there. A store that cannot create the section
// gets nothing written (the caller's own section is never erased in its place).
template <class TWriteEntries>
void WriteCollectionSection(IOptionsReaderWriter* pWriter, const QString& pPrefix, const QString& pType,
                            TWriteEntries&& pWriteEntries)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(pType);
  pWriteEntries();
}

// Appends a section "Item" and runs pWriteEntry in it.
template <class TWriteEntry>
void WriteEntrySection(IOptionsReaderWriter* pWriter, TWriteEntry&& pWriteEntry)
{
  TSectionScope lEntry(pWriter, QStringLiteral("Item"), coAlways);
  if (!lEntry.Entered())
    return;
  pWriteEntry();
}

// The pairs of a plain dictionary in insertion order, with a hash index over the keys.
// No lock; its owner decides who may call.
template <class TKey, class TValue>
class TOrderedPairs
{
public:
  explicit TOrderedPairs(const Ref<IEqualityComparer<TKey>>& pComparer)
      : fIndex(0, TKeyEquality<TKey>(pComparer), TKeyEquality<TKey>(pComparer))
  {
  }

  const TValue* Find(const TKey& pKey) const
  {
    auto lIt = fIndex.find(pKey);
    return lIt == fIndex.end() ? nullptr : &fPairs.at(lIt->second).Value;
  }
  int Count() const noexcept { return static_cast<int>(fPairs.size()); }
  const QList<TPair<TKey, TValue>>& Pairs() const noexcept { return fPairs; }

  // False and no change when the key is present.
  bool TryAdd(const TKey& pKey, const TValue& pValue)
  {
    auto [lIt, lAdded] = fIndex.try_emplace(pKey, fPairs.size());
    if (lAdded)
      fPairs.append(TPair<TKey, TValue>(pKey, pValue));
    return lAdded;
  }
  // A present key keeps its place and gets the value.
  void AddOrSet(const TKey& pKey, const TValue& pValue)
  {
    auto lIt = fIndex.find(pKey);
    if (lIt == fIndex.end())
      TryAdd(pKey, pValue);
    else
      fPairs[lIt->second].Value = pValue;
  }
  // False when the key is absent.
  bool Remove(const TKey& pKey)
  {
    auto lIt = fIndex.find(pKey);
    if (lIt == fIndex.end())
      return false;
    const qsizetype lRemoved = lIt->second;
    fIndex.erase(lIt);
    fPairs.removeAt(lRemoved);
    for (auto& lEntry : fIndex)
      if (lEntry.second > lRemoved)
        --lEntry.second;
    return true;
  }
  void Clear()
  {
    fIndex.clear();
    fPairs.clear();
  }

private:
  QList<TPair<TKey, TValue>> fPairs;
  std::unordered_map<TKey, qsizetype, TKeyEquality<TKey>, TKeyEquality<TKey>> fIndex; // key -> index in fPairs
};

// How TSerializableList hands an item of type T to the generic value reader and writer:
// as a T, except that an interface item Ref<I> travels as I* (the property type an
// interface is registered under with QIV_REGISTER_INTERFACE_TYPE).
// IsMissing tells an item that could not be made (a nil reference) from one that was read.
template <class T>
struct TSerializableItem
{
  using TVariantType = T;
  static QVariant ToVariant(const T& pItem) { return QVariant::fromValue(pItem); }
  static T FromVariant(const QVariant& pValue, const T&) { return pValue.value<T>(); }
  static bool IsMissing(const T&) { return false; }
};
template <CInterface I>
struct TSerializableItem<Ref<I>>
{
  using TVariantType = I*;
  static QVariant ToVariant(const Ref<I>& pItem) { return QVariant::fromValue(pItem.get()); }
  // The reader reads an item in place; only for a nil item may it create an object (of the
  // class stored on the section, when that is I or derives from it), whose one reference
  // then travels in the variant and is adopted here.
  static Ref<I> FromVariant(const QVariant& pValue, const Ref<I>& pItem)
  {
    I* lRead = pValue.value<I*>();
    return lRead == pItem.get() ? pItem : Ref<I>::Adopt(lRead);
  }
  static bool IsMissing(const Ref<I>& pItem) { return !pItem; }
};

// Reads or writes one list item in the current section through the generic settings value
// reader and writer (empty value name, no owning object). Defined in the .cpp.
bool ReadSerializableItem(IOptionsReaderWriter* pReader, QMetaType pType, QVariant& pValue);
void WriteSerializableItem(IOptionsReaderWriter* pWriter, QMetaType pType, const QVariant& pValue);

} // namespace QivDetail

// A dictionary without a lock that stores itself (see the top of this file). Pairs are
// kept and enumerated in the order their keys were first added. Callers that share one
// between threads must not change it while it is read, written or enumerated.
//
// Descendants implement the four key and value operations. A read operation answers true
// when it found and stored its value; false skips the entry. pKeyID and pValueID are the
// names "Key" and "Value" (a descendant may store under names of its own instead).
template <class TKey, class TValue>
class TSerializableDictionary : public TInterfacedObject,
                                public virtual ISimpleDictionary<TKey, TValue>,
                                public virtual IReadOnlyDictionary<TKey, TValue>,
                                public virtual IQIVSerializable
{
public:
  using TPairType = TPair<TKey, TValue>;

  // pClearBeforeReading: ReadProperties empties the dictionary before it reads (when the
  // section exists); otherwise reading merges into the present pairs. Fixed for the life
  // of the object. Keys compare by their natural equality.
  explicit TSerializableDictionary(bool pClearBeforeReading)
      : TSerializableDictionary(nullptr, pClearBeforeReading)
  {
  }
  // pComparer: key equality and hash; nil for the natural equality of TKey.
  TSerializableDictionary(const Ref<IEqualityComparer<TKey>>& pComparer, bool pClearBeforeReading)
      : fPairs(pComparer)
      , fClearBeforeReading(pClearBeforeReading)
  {
  }

  // A snapshot of the pairs.
  Ref<IEnumerator<TPairType>> GetEnumerator() override
  {
    return Make<TDeletionSafeEnumerator<TPairType>>(fPairs.Pairs());
  }
  Ref<IEnumerator<TKey>> GetKeys() override
  {
    QList<TKey> lKeys;
    lKeys.reserve(fPairs.Count());
    for (const TPairType& lPair : fPairs.Pairs())
      lKeys.append(lPair.Key);
    return Make<TDeletionSafeEnumerator<TKey>>(std::move(lKeys));
  }
  int GetCount() override { return fPairs.Count(); }
  bool TryGetValue(const TKey& pKey, TValue& pValue) override
  {
    const TValue* lFound = fPairs.Find(pKey);
    pValue = lFound ? *lFound : TValue{};
    return lFound != nullptr;
  }
  bool ContainsKey(const TKey& pKey) override { return fPairs.Find(pKey) != nullptr; }
  // A missing key raises EListError ("Key not found").
  TValue GetItem(const TKey& pKey) override
  {
    const TValue* lFound = fPairs.Find(pKey);
    if (!lFound)
      throw EListError(ResStr("Key not found"));
    return *lFound;
  }
  void SetItem(const TKey& pKey, const TValue& pValue) { fPairs.AddOrSet(pKey, pValue); }
  // A present key raises EListError ("Duplicates not allowed") and keeps its value.
  void Add(const TKey& pKey, const TValue& pValue) override
  {
    if (!fPairs.TryAdd(pKey, pValue))
      throw EListError(ResStr("Duplicates not allowed"));
  }
  void AddOrSetValue(const TKey& pKey, const TValue& pValue) override { fPairs.AddOrSet(pKey, pValue); }
  void Remove(const TKey& pKey) override { fPairs.Remove(pKey); }
  void Clear() override { fPairs.Clear(); }

  // Replaces the content by the pairs of pValue, each added as by Add, in pValue's order.
  // pValue is copied first, so the dictionary itself may be the source. A key that occurs
  // twice raises on its second pair; the pairs added before stay. Nil empties.
  void Assign(const Ref<IEnumerable<TPairType>>& pValue)
  {
    const QList<TPairType> lSource =
        TDeletionSafeEnumerator<TPairType>::CreateEnumerable(pValue ? pValue->GetEnumerator() : nullptr);
    Clear();
    for (const TPairType& lPair : lSource)
      Add(lPair.Key, lPair.Value);
  }

  bool GetClearBeforeReading() const noexcept { return fClearBeforeReading; }

  // Reads every entry section: entries whose key or value is missing or unreadable are
  // skipped, the others replace or add. Answers whether at least one entry was read; a
  // missing pPrefix section answers false and changes nothing.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override
  {
    return QivDetail::ReadCollectionSection(pReader, pPrefix, [&] {
      if (fClearBeforeReading)
        Clear();
      return QivDetail::ReadEntrySections(pReader, [&] { return ReadItem(pReader); });
    });
  }
  // Replaces the section's content by the class tag and one entry per pair, in the
  // dictionary's order.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override
  {
    QivDetail::WriteCollectionSection(pWriter, pPrefix, GetStoredClassName(), [&] {
      for (const TPairType& lPair : fPairs.Pairs())
        QivDetail::WriteEntrySection(pWriter, [&] { WriteItem(lPair, pWriter); });
    });
  }

protected:
  // pKey/pValue arrive as the default value of their type.
  virtual bool ReadKey(const QString& pKeyID, TKey& pKey, IOptionsReaderWriter* pReader) = 0;
  // pKey is the key just read, so a value that depends on it can be prepared first.
  virtual bool ReadValue(const QString& pValueID, const TKey& pKey, TValue& pValue, IOptionsReaderWriter* pReader) = 0;
  virtual void WriteKey(const QString& pKeyID, const TKey& pKey, IOptionsReaderWriter* pWriter) = 0;
  virtual void WriteValue(const QString& pValueID, const TValue& pValue, IOptionsReaderWriter* pWriter) = 0;

  // The object type written on the section.
  virtual QString GetStoredClassName() const
  {
    return QivDetail::StoredClassName(
        *this, typeid(TSerializableDictionary), QStringLiteral("TSerializableDictionary"),
        {QivDetail::TStoredTypeName<TKey>::Name(), QivDetail::TStoredTypeName<TValue>::Name()});
  }

private:
  bool ReadItem(IOptionsReaderWriter* pReader)
  {
    TKey lKey{};
    if (!ReadKey(QStringLiteral("Key"), lKey, pReader))
      return false;
    TValue lValue{};
    if (!ReadValue(QStringLiteral("Value"), lKey, lValue, pReader))
      return false;
    AddOrSetValue(lKey, lValue);
    return true;
  }
  void WriteItem(const TPairType& pPair, IOptionsReaderWriter* pWriter)
  {
    WriteKey(QStringLiteral("Key"), pPair.Key, pWriter);
    WriteValue(QStringLiteral("Value"), pPair.Value, pWriter);
  }

  QivDetail::TOrderedPairs<TKey, TValue> fPairs;
  const bool fClearBeforeReading;
};

// String keys stored with WriteString, integer values with WriteInteger.
class TSerializableStringIntDictionary : public TSerializableDictionary<QString, int32_t>
{
public:
  using TSerializableDictionary::TSerializableDictionary;

protected:
  bool ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader) override;
  bool ReadValue(const QString& pValueID, const QString& pKey, int32_t& pValue, IOptionsReaderWriter* pReader) override;
  void WriteKey(const QString& pKeyID, const QString& pKey, IOptionsReaderWriter* pWriter) override;
  void WriteValue(const QString& pValueID, const int32_t& pValue, IOptionsReaderWriter* pWriter) override;
};

// Integer keys stored with WriteInteger, string values with WriteString.
class TSerializableIntStringDictionary : public TSerializableDictionary<int32_t, QString>
{
public:
  using TSerializableDictionary::TSerializableDictionary;

protected:
  bool ReadKey(const QString& pKeyID, int32_t& pKey, IOptionsReaderWriter* pReader) override;
  bool ReadValue(const QString& pValueID, const int32_t& pKey, QString& pValue, IOptionsReaderWriter* pReader) override;
  void WriteKey(const QString& pKeyID, const int32_t& pKey, IOptionsReaderWriter* pWriter) override;
  void WriteValue(const QString& pValueID, const QString& pValue, IOptionsReaderWriter* pWriter) override;
};

// GUID keys stored as text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; read in
// either case), integer values with WriteInteger. A stored key that is not such a text
// raises EConvertError out of ReadProperties.
class TSerializableGUIDIntegerDictionary : public TSerializableDictionary<QUuid, int32_t>
{
public:
  using TSerializableDictionary::TSerializableDictionary;

  // The strict GUID text form above. Anything else raises EConvertError ("'%s' is not a
  // valid GUID value").
  static QUuid StringToGUID(const QString& pText);
  static QString GUIDToString(const QUuid& pGUID);

protected:
  bool ReadKey(const QString& pKeyID, QUuid& pKey, IOptionsReaderWriter* pReader) override;
  bool ReadValue(const QString& pValueID, const QUuid& pKey, int32_t& pValue, IOptionsReaderWriter* pReader) override;
  void WriteKey(const QString& pKeyID, const QUuid& pKey, IOptionsReaderWriter* pWriter) override;
  void WriteValue(const QString& pValueID, const int32_t& pValue, IOptionsReaderWriter* pWriter) override;
};

// A concurrent dictionary that stores itself. ReadProperties, WriteProperties and Assign
// hold the lock exclusively from start to end, so other threads see the content either
// before or after them, never in between (with pClearBeforeReading never the emptied
// dictionary); their lookups wait meanwhile. The four key and value operations and the
// store run under that lock: they must not call this dictionary. Entries dropped while
// the lock is held are released after it.
template <class TKey, class TValue>
class TConcurrentSerializableDictionary : public TConcurrentDictionary<TKey, TValue>, public virtual IQIVSerializable
{
  using TInherited = TConcurrentDictionary<TKey, TValue>;
  using TMap = typename TConcurrentDictionaryMap<TKey, TValue>::TMap;

public:
  using TPairType = TPair<TKey, TValue>;

  // The natural equality of TKey; pClearBeforeReading as in TSerializableDictionary.
  explicit TConcurrentSerializableDictionary(bool pClearBeforeReading)
      : TInherited(0, nullptr)
      , fClearBeforeReading(pClearBeforeReading)
  {
  }

  // Replaces the content by the pairs of pValue in one exclusive hold. pValue is copied
  // first, without the lock (the dictionary itself may be the source). A key that occurs
  // twice raises EListError ("Duplicates not allowed") on its second pair; the pairs added
  // before stay. Nil empties.
  void Assign(const Ref<IEnumerable<TPairType>>& pValue)
  {
    const QList<TPairType> lSource =
        TDeletionSafeEnumerator<TPairType>::CreateEnumerable(pValue ? pValue->GetEnumerator() : nullptr);
    bool lDuplicate = false;
    TMap lDropped; // released after the lock
    {
      TWriteLockGuard lGuard(this->fLock);
      lDropped = this->fDictionary.TakeAll();
      for (const TPairType& lPair : lSource)
        if (!this->fDictionary.TryAdd(lPair.Key, lPair.Value)) {
          lDuplicate = true;
          break;
        }
    }
    if (lDuplicate)
      throw EListError(ResStr("Duplicates not allowed"));
  }

  bool GetClearBeforeReading() const noexcept { return fClearBeforeReading; }

  // As TSerializableDictionary::ReadProperties, under the exclusive lock.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override
  {
    TMap lDropped;           // released after the lock
    QList<TValue> lReplaced; // likewise
    TWriteLockGuard lGuard(this->fLock);
    return QivDetail::ReadCollectionSection(pReader, pPrefix, [&] {
      if (fClearBeforeReading)
        lDropped = this->fDictionary.TakeAll();
      return QivDetail::ReadEntrySections(pReader, [&] { return ReadItem(pReader, lReplaced); });
    });
  }
  // As TSerializableDictionary::WriteProperties, under the exclusive lock, in the inner
  // map's order.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override
  {
    TWriteLockGuard lGuard(this->fLock);
    QivDetail::WriteCollectionSection(pWriter, pPrefix, GetStoredClassName(), [&] {
      for (const auto& lEntry : this->fDictionary)
        QivDetail::WriteEntrySection(pWriter, [&] {
          WriteKey(QStringLiteral("Key"), lEntry.first, pWriter);
          WriteValue(QStringLiteral("Value"), lEntry.second, pWriter);
        });
    });
  }

protected:
  // Called under the exclusive lock (see the class comment).
  virtual bool ReadKey(const QString& pKeyID, TKey& pKey, IOptionsReaderWriter* pReader) = 0;
  virtual bool ReadValue(const QString& pValueID, const TKey& pKey, TValue& pValue, IOptionsReaderWriter* pReader) = 0;
  virtual void WriteKey(const QString& pKeyID, const TKey& pKey, IOptionsReaderWriter* pWriter) = 0;
  virtual void WriteValue(const QString& pValueID, const TValue& pValue, IOptionsReaderWriter* pWriter) = 0;

  virtual QString GetStoredClassName() const
  {
    return QivDetail::StoredClassName(
        *this, typeid(TConcurrentSerializableDictionary), QStringLiteral("TConcurrentSerializableDictionary"),
        {QivDetail::TStoredTypeName<TKey>::Name(), QivDetail::TStoredTypeName<TValue>::Name()});
  }

private:
  bool ReadItem(IOptionsReaderWriter* pReader, QList<TValue>& pReplaced)
  {
    TKey lKey{};
    if (!ReadKey(QStringLiteral("Key"), lKey, pReader))
      return false;
    TValue lValue{};
    if (!ReadValue(QStringLiteral("Value"), lKey, lValue, pReader))
      return false;
    TValue lOldValue{};
    if (this->fDictionary.AddOrSet(lKey, lValue, lOldValue))
      pReplaced.append(std::move(lOldValue));
    return true;
  }

  const bool fClearBeforeReading;
};

// A list without a lock that stores itself (see the top of this file). Callers that share
// one between threads must not change it while it is read, written or enumerated.
//
// Items are read and written by the generic settings value reader and writer for type T,
// in the entry section itself: a string item is the section's text; an object item (a
// Ref<I> whose I is registered with QIV_REGISTER_INTERFACE_TYPE) reads and writes itself
// through its IQIVSerializable, or else has its published properties read or written
// there. Reading fills items made by CreateItem: a list of objects must override it.
template <class T>
class TSerializableList : public TInterfacedObject, public virtual ISimpleList<T>, public virtual IQIVSerializable
{
public:
  TSerializableList() = default;
  explicit TSerializableList(const QList<T>& pItems)
      : fItems(pItems)
  {
  }
  TSerializableList(std::initializer_list<T> pItems)
      : fItems(pItems)
  {
  }

  // A snapshot of the items.
  Ref<IEnumerator<T>> GetEnumerator() override { return Make<TDeletionSafeEnumerator<T>>(fItems); }
  // Index errors raise EArgumentOutOfRangeException.
  T GetItem(int pIndex) override
  {
    CheckIndex(pIndex);
    return fItems.at(pIndex);
  }
  void SetItem(int pIndex, const T& pItem) override
  {
    CheckIndex(pIndex);
    fItems[pIndex] = pItem;
  }
  int GetCount() override { return static_cast<int>(fItems.size()); }
  int Add(const T& pItem) override
  {
    fItems.append(pItem);
    return static_cast<int>(fItems.size() - 1);
  }
  int Remove(const T& pItem) override
  {
    const qsizetype lIndex = fItems.indexOf(pItem);
    if (lIndex >= 0)
      fItems.removeAt(lIndex);
    return static_cast<int>(lIndex);
  }
  void Insert(int pIndex, const T& pItem)
  {
    if (pIndex < 0 || pIndex > fItems.size())
      RaiseIndexError();
    fItems.insert(pIndex, pItem);
  }
  void Delete(int pIndex)
  {
    CheckIndex(pIndex);
    fItems.removeAt(pIndex);
  }
  void Clear() { fItems.clear(); }
  int IndexOf(const T& pItem) const { return static_cast<int>(fItems.indexOf(pItem)); }
  bool Contains(const T& pItem) const { return fItems.contains(pItem); }
  // A copy of the items.
  QList<T> ToArray() const { return fItems; }

  // A missing pPrefix section answers false and keeps the items. Otherwise the list is
  // emptied, every entry section gives one item (made by CreateItem, then read; appended
  // whether or not anything could be read, except that a list of objects never gets a
  // nil item), and the answer is true, also for no entries.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override
  {
    return QivDetail::ReadCollectionSection(pReader, pPrefix, [&] {
      Clear();
      QivDetail::ReadEntrySections(pReader, [&] {
        T lItem = ReadItem(pReader);
        if (!QivDetail::TSerializableItem<T>::IsMissing(lItem))
          Add(lItem);
        return true;
      });
      return true;
    });
  }
  // Replaces the section's content by the class tag and one entry per item, in index
  // order.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override
  {
    QivDetail::WriteCollectionSection(pWriter, pPrefix, GetStoredClassName(), [&] {
      for (const T& lItem : std::as_const(fItems))
        QivDetail::WriteEntrySection(pWriter, [&] {
          QivDetail::WriteSerializableItem(pWriter, QMetaType::fromType<TVariantType>(),
                                           QivDetail::TSerializableItem<T>::ToVariant(lItem));
        });
    });
  }

protected:
  // The item one entry is read into: the empty value of T (an empty string, a nil
  // reference). Lists of objects answer a new object.
  virtual T CreateItem() { return T{}; }

  virtual QString GetStoredClassName() const
  {
    return QivDetail::StoredClassName(*this, typeid(TSerializableList), QStringLiteral("TSerializableList"),
                                      {QivDetail::TStoredTypeName<T>::Name()});
  }

private:
  using TVariantType = typename QivDetail::TSerializableItem<T>::TVariantType;

  T ReadItem(IOptionsReaderWriter* pReader)
  {
    const T lItem = CreateItem(); // keeps a new object alive while the variant points at it
    QVariant lValue = QivDetail::TSerializableItem<T>::ToVariant(lItem);
    QivDetail::ReadSerializableItem(pReader, QMetaType::fromType<TVariantType>(), lValue);
    return QivDetail::TSerializableItem<T>::FromVariant(lValue, lItem);
  }
  void CheckIndex(int pIndex) const
  {
    if (pIndex < 0 || pIndex >= fItems.size())
      RaiseIndexError();
  }
  [[noreturn]] static void RaiseIndexError() { throw EArgumentOutOfRangeException(ResStr("Argument out of range")); }

  QList<T> fItems;
};
