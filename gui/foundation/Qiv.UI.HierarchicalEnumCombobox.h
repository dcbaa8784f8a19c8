// THierarchicalEnumeratorCombobox: an image combo box that lists the names of the items of an
// enumerator (IHierarchicalEnumerator) with their icons, behind entries added by hand (by
// code, or typed by the user into the edit part). The entries are rebuilt from scratch at
// every refill: hand-added entries in the order they were added, then the enumerated items.
// A refill runs when the box is first shown while enabled, after EndUpdate and after a
// hand-added entry; one process-wide lock lets one box fill at a time. Each kind supplies its
// enumerator through CreateEnumerator (none: the box lists its hand-added entries only).
//
// Main thread only; an enumerator may block the refill up to its own time-out.
#pragma once

#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QString>
#include <functional>

class THierarchicalEnumeratorCombobox;

// The hand-added entries of a THierarchicalEnumeratorCombobox.
class TQivComboExItems
{
public:
  struct TItem
  {
    QString Caption;
    int ImageIndex = 0;
  };
  using TIsItemToAddEvent = std::function<bool(const QString& pCaptionOfItemToAdd)>;
  using TAfterAddItemEvent = std::function<void(const TItem& pItem)>;

  // Adds an entry unless the before-add event answers false; then the after-add event.
  // False when the entry was refused.
  bool AddItem(const QString& pCaption, int pImageIndex);
  const QList<TItem>& Items() const { return fItems; }
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }

  TIsItemToAddEvent OnBeforeAddItem;
  TAfterAddItemEvent OnAfterAddItem;

private:
  QList<TItem> fItems;
};

class THierarchicalEnumeratorCombobox : public TQivComboBoxEx
{
  Q_OBJECT

public:
  explicit THierarchicalEnumeratorCombobox(QWidget* pParent = nullptr);

  TQivComboExItems& CustomItems() { return fCustomItems; }
  // Setting it only stores the reference; the next refill resets and reads it.
  const Ref<IHierarchicalEnumerator>& Enumerator() const { return fEnumerator; }
  void SetEnumerator(const Ref<IHierarchicalEnumerator>& pValue) { fEnumerator = pValue; }

  // No nesting: EndUpdate ends the update however often BeginUpdate ran, then refills.
  void BeginUpdate() { fUpdating = true; }
  void EndUpdate();
  bool IsUpdating() const { return fUpdating; }
  // The first entry whose caption equals pItemCaption ignoring case; -1 when none.
  int FindFirstItem(const QString& pItemCaption) const;
  // Rebuilds the entries (see above); nothing while a refill runs or the box is disabled or
  // hidden. An enumerator's error reaches the caller; the entries read before it remain.
  void Refill();

protected:
  // Whether a hand-added caption is taken: not when an entry has it already.
  virtual bool IsItemToAdd(const QString& pCaption);
  // A refill unless updating, then the entry of that caption is selected.
  virtual void ItemAdded(const TQivComboExItems::TItem& pItem);
  // Appends the hand-added entries to the control.
  virtual void AddCustomItems();
  // The enumerator of this kind; nullptr: none.
  virtual Ref<IHierarchicalEnumerator> CreateEnumerator() { return nullptr; }

  void showEvent(QShowEvent* pEvent) override;

private:
  void AddEnumeratedItems();
  void UserEndedEditing();

  bool fAddingObjects = false;
  bool fUpdating = false;
  bool fShown = false;
  TQivComboExItems fCustomItems;
  Ref<IHierarchicalEnumerator> fEnumerator;
};
