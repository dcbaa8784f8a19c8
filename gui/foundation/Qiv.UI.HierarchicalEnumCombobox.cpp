/*
 * Fills a combo box from two sources and rebuilds it whole each time. TQivComboExItems stores the
 * hand-added entries and asks the box, through its two events, whether to take one and what to do
 * afterwards; outside an update a taken entry leads back into Refill. Refill writes the hand-added
 * entries, then those of the enumerator, and fAddingObjects stops it from starting again within
 * itself.
 */
#include "gui/foundation/Qiv.UI.HierarchicalEnumCombobox.h"

#include "gui/foundation/Qiv.UI.ImageList.h"

#include <QLineEdit>
#include <mutex>

namespace {

// Held by every refill: one box fills at a time (recursive, as a refill may start another
// from an event handled while an enumerator waits).
std::recursive_mutex& EnumComboRefillLock()
{
  static std::recursive_mutex sLock;
  return sLock;
}

} // namespace

bool TQivComboExItems::AddItem(const QString& pCaption, int pImageIndex)
{
  if (OnBeforeAddItem && !OnBeforeAddItem(pCaption))
    return false;
  // Stored before the after-add event, because the refill started from that event reads this list.
  fItems.append({pCaption, pImageIndex});
  if (OnAfterAddItem)
    OnAfterAddItem(fItems.constLast());
  return true;
}

THierarchicalEnumeratorCombobox::THierarchicalEnumeratorCombobox(QWidget* pParent)
    : TQivComboBoxEx(pParent)
{
  fCustomItems.OnBeforeAddItem = [this](const QString& pCaption) { return IsItemToAdd(pCaption); };
  fCustomItems.OnAfterAddItem = [this](const TQivComboExItems::TItem& pItem) { ItemAdded(pItem); };
  // Typed names become hand-added entries through UserEndedEditing, never by the box itself.
  setInsertPolicy(QComboBox::NoInsert);
}

void THierarchicalEnumeratorCombobox::EndUpdate()
{
  fUpdating = false;
  Refill();
}

int THierarchicalEnumeratorCombobox::FindFirstItem(const QString& pItemCaption) const
{
  for (int lIndex = 0; lIndex < count(); ++lIndex)
    if (itemText(lIndex).compare(pItemCaption, Qt::CaseInsensitive) == 0)
      return lIndex;
  return -1;
}

bool THierarchicalEnumeratorCombobox::IsItemToAdd(const QString& pCaption)
{
  return FindFirstItem(pCaption) < 0;
}

void THierarchicalEnumeratorCombobox::ItemAdded(const TQivComboExItems::TItem& pItem)
{
  if (!fUpdating)
    Refill();
  // A refill replaces the entries, so the new one is looked up by caption.
  setCurrentIndex(FindFirstItem(pItem.Caption));
}

void THierarchicalEnumeratorCombobox::AddCustomItems()
{
  // Within Refill the closing EndUpdate only clears fUpdating: its own call of Refill returns at
  // once on fAddingObjects.
  BeginUpdate();
  for (const TQivComboExItems::TItem& lItem : fCustomItems.Items())
    AddImageItem(lItem.Caption, lItem.ImageIndex);
  EndUpdate();
}

void THierarchicalEnumeratorCombobox::showEvent(QShowEvent* pEvent)
{
  TQivComboBoxEx::showEvent(pEvent);
  // A second pass would connect the edit part again and handle each finished edit twice.
  if (fShown)
    return;
  fShown = true;
  if (lineEdit())
    connect(lineEdit(), &QLineEdit::editingFinished, this, &THierarchicalEnumeratorCombobox::UserEndedEditing);
  if (!fUpdating)
    Refill();
}

void THierarchicalEnumeratorCombobox::Refill()
{
  if (fAddingObjects || !isEnabled() || !isVisible())
    return;
  fAddingObjects = true;
  if (count() > 0)
    clear();
  std::lock_guard lLock(EnumComboRefillLock());
  const bool lBlocked = blockSignals(true);
  // Runs on success and on error alike; were fAddingObjects left set, every later refill would
  // return at once. Signals get their former state back first, so that a selection made here can
  // be announced.
  const auto lFinish = [this, lBlocked] {
    blockSignals(lBlocked);
    if (count() > 0 && currentIndex() < 0)
      setCurrentIndex(0);
    fAddingObjects = false;
  };
  try {
    AddCustomItems();
    if (!fEnumerator)
      fEnumerator = CreateEnumerator();
    if (fEnumerator)
      AddEnumeratedItems();
  } catch (...) {
    lFinish();
    throw;
  }
  lFinish();
}

void THierarchicalEnumeratorCombobox::AddEnumeratedItems()
{
  // Stays -1 for every entry when the enumerator supplies no images.
  TImageIndex lImageIndex = -1;
  fEnumerator->Reset(THierarchicalEnumeratorFlags{heoDefault});
  const Ref<IImageProvider> lImageProvider = Supports<IImageProvider>(fEnumerator);
  if (lImageProvider) {
    Ref<IInterface> lImageList;
    lImageProvider->GetImage(ikNormal, 16, lImageIndex, lImageList);
    const Ref<IQivImageListReference> lReference = Supports<IQivImageListReference>(lImageList);
    SetImages(lReference ? lReference->ImageList() : nullptr);
  } else
    SetImages(nullptr);
  while (fEnumerator->Next()) {
    if (lImageProvider) {
      Ref<IInterface> lUnused;
      lImageProvider->GetImage(ikNormal, 16, lImageIndex, lUnused);
    }
    AddImageItem(fEnumerator->GetObjectName(), lImageIndex);
  }
}

void THierarchicalEnumeratorCombobox::UserEndedEditing()
{
  const QString lText = currentText();
  // IsItemToAdd refuses text that equals an existing entry ignoring case, so finishing the same
  // edit again adds nothing.
  if (!lText.isEmpty())
    fCustomItems.AddItem(lText, 0);
}
