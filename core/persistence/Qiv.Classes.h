// Platform-like classes with published properties: TComponent (a named object with a tag)
// and TCollection / TCollectionItem (an owned, ordered list of items of one item class).
// These objects are used by one thread at a time; they keep no lock.
#pragma once

#include "core/persistence/Qiv.RTTIUtils.h"

#include <QList>
#include <QString>
#include <cstdint>

class TComponent : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName STORED false)
  Q_PROPERTY(qint64 Tag READ Tag WRITE SetTag)

public:
  Q_INVOKABLE TComponent() = default;

  QString Name() const { return fName; }
  void SetName(const QString& pValue) { fName = pValue; }
  qint64 Tag() const { return fTag; }
  void SetTag(qint64 pValue) { fTag = pValue; }

private:
  QString fName;
  qint64 fTag = 0;
};

class TCollection;

// What happens to an item, told to the collection's Notify: added (already in the list),
// extracting (taken out, still in the list) or deleting (about to go, still in the list).
// Not the generic containers' TCollectionNotification, which tells other moments.
enum class TCollectionItemNotification { cnAdded, cnExtracting, cnDeleting };

// An item of a collection. The collection owns its items (counted references); the item's
// link back to its collection is not counted and is cleared when the item leaves it.
class TCollectionItem : public TPublishedObject
{
  Q_OBJECT

public:
  Q_INVOKABLE TCollectionItem() = default;

  // The owning collection; nullptr once removed (or before it was added).
  TCollection* Collection() const { return fCollection; }
  // The position in the collection; -1 when in none.
  int32_t Index() const;

protected:
  // Tells the collection that this item (pAllItems false) or the whole collection changed;
  // nothing while the collection is being updated or when the item is in none.
  void Changed(bool pAllItems);

private:
  friend class TCollection;
  TCollection* fCollection = nullptr;
};

class TCollection : public TPublishedObject
{
  Q_OBJECT

public:
  // A collection of TCollectionItem.
  Q_INVOKABLE TCollection();
  // pItemClass: TCollectionItem or a class derived from it, with a Q_INVOKABLE
  // parameterless constructor. Raises EInvalidArgumentValue otherwise.
  explicit TCollection(const QMetaObject* pItemClass);

  const QMetaObject* ItemClass() const { return fItemClass; }

  // Appends a new item of the item class.
  TCollectionItem* Add();
  // Appends a new item of pItemClass, which must be the item class or derive from it
  // (EInvalidArgumentValue otherwise).
  virtual TCollectionItem* Add(const QMetaObject* pItemClass);
  void Clear();
  // Raises EListError for an index out of range.
  void Delete(int32_t pIndex);
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // Raises EListError for an index out of range.
  TCollectionItem* Items(int32_t pIndex) const;
  int32_t IndexOf(const TCollectionItem* pItem) const;

  // A nesting update bracket: changes inside it are told once, as a change of the whole
  // collection, by the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return fUpdateCount; }

  // Items still referenced elsewhere lose their link to the collection.
  ~TCollection() override;

protected:
  // A change of one item (pItem) or of the whole collection (nullptr). Base: nothing.
  virtual void Update(TCollectionItem* pItem);
  // An item was added, or is being taken out or deleted. Base: nothing. The collection's own
  // destructor tells nothing: the derived class has ended by then.
  virtual void Notify(TCollectionItem* pItem, TCollectionItemNotification pAction);
  // The whole collection changed: Update(nullptr) unless inside an update bracket.
  void Changed();

private:
  friend class TCollectionItem;
  const QMetaObject* fItemClass;
  int32_t fUpdateCount = 0;
  QList<Ref<TCollectionItem>> fItems;
};
