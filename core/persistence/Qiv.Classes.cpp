/*
 * Keeps an ordered list of counted items and reports its changes through two virtual hooks.
 * Adding, deleting and clearing call Notify for the item at once, even inside an update bracket,
 * and then reach Changed, which calls Update when fUpdateCount is zero. An item reports its own
 * change under the same condition, so one bracket silences both. Item classes are checked before
 * an item is created, because the cast in Add relies on it.
 */
#include "core/persistence/Qiv.Classes.h"

#include "core/base/Qiv.Exceptions.h"

QIV_REGISTER_CLASS(TComponent, "Qiv.Classes");
QIV_REGISTER_CLASS(TCollectionItem, "Qiv.Classes");
QIV_REGISTER_CLASS(TCollection, "Qiv.Classes");

namespace {

// Refuses item classes that are no TCollectionItem or not the collection's item class.
void CheckItemClass(const QMetaObject* pItemClass, const QMetaObject* pRequiredBase)
{
  if (!pItemClass)
    throw EArgumentNilException(QStringLiteral("pItemClass"));
  // inherits() is also true for the class itself, so the required base passes as well as its
  // descendants.
  if (!pItemClass->inherits(pRequiredBase))
    throw EInvalidArgumentValue(QStringLiteral("pItemClass"), QString::fromUtf8(pItemClass->className()),
                                QStringLiteral("The class does not derive from ") +
                                    QString::fromUtf8(pRequiredBase->className()) + QLatin1Char('.'));
}

[[noreturn]] void RaiseIndexError(int32_t pIndex)
{
  throw EListError(QStringLiteral("List index out of bounds (") + QString::number(pIndex) + QLatin1Char(')'));
}

} // namespace

int32_t TCollectionItem::Index() const
{
  return fCollection ? fCollection->IndexOf(this) : -1;
}

void TCollectionItem::Changed(bool pAllItems)
{
  if (fCollection && fCollection->fUpdateCount == 0)
    fCollection->Update(pAllItems ? nullptr : this);
}

TCollection::TCollection()
    : fItemClass(&TCollectionItem::staticMetaObject)
{
}

TCollection::TCollection(const QMetaObject* pItemClass)
    : fItemClass(pItemClass)
{
  CheckItemClass(pItemClass, &TCollectionItem::staticMetaObject);
}

TCollectionItem* TCollection::Add()
{
  return Add(fItemClass);
}

TCollectionItem* TCollection::Add(const QMetaObject* pItemClass)
{
  CheckItemClass(pItemClass, fItemClass);
  Ref<TPublishedObject> lCreated = TRTTI::CreateInstance(pItemClass);
  Ref<TCollectionItem> lItem(static_cast<TCollectionItem*>(lCreated.get()));
  // The link and the list entry are both in place before Notify, so an override can already use
  // the item's Collection() and Index().
  lItem->fCollection = this;
  fItems.append(lItem);
  Notify(lItem.get(), TCollectionItemNotification::cnAdded);
  Changed();
  return lItem.get();
}

void TCollection::Clear()
{
  if (fItems.isEmpty())
    return;
  // The bracket turns the removals into one Update(nullptr); within an outer bracket even that
  // waits for the outer EndUpdate.
  BeginUpdate();
  // The items leave last first; each is told while it is still in the list.
  while (!fItems.isEmpty()) {
    Notify(fItems.last().get(), TCollectionItemNotification::cnExtracting);
    Ref<TCollectionItem> lItem = fItems.takeLast();
    lItem->fCollection = nullptr;
  }
  EndUpdate();
}

void TCollection::Delete(int32_t pIndex)
{
  if (pIndex < 0 || pIndex >= Count())
    RaiseIndexError(pIndex);
  Notify(fItems.at(pIndex).get(), TCollectionItemNotification::cnDeleting);
  // This reference keeps the item alive until the method returns, so its link can be cleared and
  // Update has run before it may be destroyed.
  Ref<TCollectionItem> lItem = fItems.takeAt(pIndex);
  lItem->fCollection = nullptr;
  Changed();
}

void TCollection::BeginUpdate()
{
  ++fUpdateCount;
}

void TCollection::EndUpdate()
{
  // Two nested brackets count 2, 1, 0, and the step to 0 reports. An unmatched call does nothing,
  // so the count cannot become negative.
  if (fUpdateCount > 0 && --fUpdateCount == 0)
    Changed();
}

void TCollection::Changed()
{
  if (fUpdateCount == 0)
    Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionItemNotification) {}

TCollectionItem* TCollection::Items(int32_t pIndex) const
{
  if (pIndex < 0 || pIndex >= Count())
    RaiseIndexError(pIndex);
  return fItems.at(pIndex).get();
}

int32_t TCollection::IndexOf(const TCollectionItem* pItem) const
{
  for (qsizetype i = 0; i < fItems.size(); ++i)
    if (fItems.at(i).get() == pItem)
      return static_cast<int32_t>(i);
  return -1;
}

TCollection::~TCollection()
{
  Clear();
}
