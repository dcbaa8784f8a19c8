// The program's combo boxes over QComboBox: TQivComboBox (character filtering and
// replacement, validation against its items, the wheel only while open or when Scrollable, the
// red border of an invalid entry, an optional rounded outline), the image combo box
// TQivComboBoxEx, the typed combo boxes TTypedComboBox<T> (an enumeration's ordinal per entry)
// and TComboBox<T> (any value per entry; entries added before the first paint are handed to
// the control in one batch), and TCheckListCombobox, a text field whose drop-down is a check
// list and whose text names the checked entries ("Group: a, b, Other: c").
//
// Sizes are logical pixels (96 dpi); Qt scales them to the screen. Main thread only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Debug.h"
#include "gui/foundation/Qiv.UI.Panel.h" // TPanelStyle
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"

#include <QComboBox>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class TQivVirtualImageList;

class TQivComboBox : public QComboBox
{
  Q_OBJECT

public:
  explicit TQivComboBox(QWidget* pParent = nullptr);

  TPanelStyle PanelStyle() const { return fPanelStyle; }
  void SetPanelStyle(TPanelStyle pValue);
  // When not empty, the only characters (besides control characters) that may be typed.
  QString ValidChars() const { return fValidChars; }
  void SetValidChars(const QString& pValue) { fValidChars = pValue; }
  // Whether the mouse wheel changes the selection while the list is closed (default false:
  // the wheel scrolls the surrounding window).
  bool Scrollable() const { return fScrollable; }
  void SetScrollable(bool pValue) { fScrollable = pValue; }
  // "name=value" lines: a typed character that is a name is replaced by its value.
  QStringList& CharacterReplacementMap() { return fCharacterReplacementMap; }
  // Draws the red border of an invalid entry.
  bool IsInvalid() const { return fIsInvalid; }
  void SetIsInvalid(bool pValue);
  // Minimum width of the open list (250).
  int MinWidth() const { return fMinWidth; }
  void SetMinWidth(int pValue) { fMinWidth = pValue; }
  // After every change of an editable box's text: invalid unless it equals an item ignoring
  // case.
  bool AutoValidate() const { return fAutoValidate; }
  void SetAutoValidate(bool pValue) { fAutoValidate = pValue; }
  // Entries shown at once in the open list (20).
  int DropDownCount() const { return maxVisibleItems(); }
  void SetDropDownCount(int pValue) { setMaxVisibleItems(pValue); }
  bool IsDroppedDown() const { return fIsDroppedDown; }

  // True when ValidChars is empty or pChar is a control character (code 26 or below);
  // otherwise whether pChar occurs in ValidChars.
  bool IsValidChar(QChar pChar) const;
  // pStringToTransform without its characters that are not valid, with every character that
  // is a name of the replacement map replaced by its value.
  QString TransformString(const QString& pStringToTransform) const;
  // The control, its edit part or its open list has the focus.
  bool Focused() const;

  void showPopup() override;
  void hidePopup() override;

Q_SIGNALS:
  // The list is about to open; the entries may still be changed.
  void DropDown();

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void wheelEvent(QWheelEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  // The value pChar is replaced by, or nullptr when it is no name of the map.
  const QString* Replacement(QChar pChar, QString& pValue) const;
  void Validate();
  void UpdateRoundedRegion();

  TPanelStyle fPanelStyle = TPanelStyle::Normal;
  QString fValidChars;
  bool fScrollable = false;
  QStringList fCharacterReplacementMap;
  bool fIsInvalid = false;
  int fMinWidth = 250;
  bool fAutoValidate = false;
  bool fIsDroppedDown = false;
};

// The image combo box: each entry with a picture of an image list; 24 entries shown at once;
// entries at least Round(1.44 x the height of "M") high, and as high as the pictures.
class TQivComboBoxEx : public QComboBox
{
  Q_OBJECT

public:
  explicit TQivComboBoxEx(QWidget* pParent = nullptr);

  int DropDownCount() const { return maxVisibleItems(); }
  void SetDropDownCount(int pValue) { setMaxVisibleItems(pValue); }
  // The list the entries' pictures come from (not owned; nullptr: no pictures).
  void SetImages(TQivVirtualImageList* pImages);
  TQivVirtualImageList* Images() const { return fImages; }
  // Adds an entry with the picture pImageIndex of the image list; returns its index.
  int AddImageItem(const QString& pCaption, int pImageIndex);
  int ItemHeight() const;

private:
  void ApplyImages();

  TQivVirtualImageList* fImages = nullptr;
  QList<int> fImageIndices;
};

// A combo box whose entries carry the ordinal of an enumeration T.
template <typename T>
class TTypedComboBox : public TQivComboBox
{
public:
  using TConvertFunction = std::function<QString(T)>;
  using TQivComboBox::TQivComboBox;

  // Adds an entry captioned pConvertFunction(pItem) with the ordinal of pItem; its index.
  int AddTypedItem(T pItem, const TConvertFunction& pConvertFunction)
  {
    CheckOrdinal();
    addItem(pConvertFunction(pItem), static_cast<int>(pItem));
    return count() - 1;
  }
  // The first index with the ordinal of pItem; -1 when none.
  int GetIndexOfTypedItem(T pItem) const
  {
    CheckOrdinal();
    return findData(static_cast<int>(pItem));
  }
  // The ordinal at pIndex; EInvalidArgumentValue for an index outside 0 .. count - 1.
  int GetTypedItemOrdinalValue(int pIndex) const
  {
    CheckOrdinal();
    if (pIndex < 0 || pIndex >= count())
      throw EInvalidArgumentValue(QStringLiteral("pIndex"), QString::number(pIndex),
                                  QStringLiteral("Index not valid."));
    return itemData(pIndex).toInt();
  }
  bool IsSelected(T pItem) const { return currentIndex() == GetIndexOfTypedItem(pItem); }

private:
  static void CheckOrdinal()
  {
    if constexpr (!std::is_enum_v<T> && !std::is_integral_v<T>)
      throw ENotImplemented(QStringLiteral("Generic type has to be an ordinal type."));
  }
};

// A combo box whose entries carry a value of any type T. Entries added before the first
// paint (or the first opening of the list) are cached and handed to the control in one
// batch, with the cached selection or text applied afterwards: filling a large box is cheap.
template <typename T>
class TComboBox : public TQivComboBox
{
public:
  using TComparer = std::function<bool(const T&, const T&)>;
  using TQivComboBox::TQivComboBox;

  void AddTypedItem(const QString& pItemText, const T& pItem)
  {
    if (fCached) {
      QString lCaption = pItemText;
      if (fCachedCaptions.contains(lCaption)) {
        if (TDebug::Active())
          throw EInvalidArgumentValue(QStringLiteral("Duplicate entries are not allowed"));
        while (fCachedCaptions.contains(lCaption))
          lCaption = QStringLiteral("DUPLICATE_") + lCaption;
      }
      fCachedCaptions.append(lCaption);
    } else
      addItem(pItemText);
    fValues.push_back(pItem);
  }
  void Clear()
  {
    clear();
    clearEditText();
    fCachedCaptions.clear();
    fValues.clear();
    fCachedIndex = -1;
    fCachedText.clear();
  }
  void Delete(int pIndex)
  {
    CheckIndex(pIndex);
    if (fCached) {
      fCachedCaptions.removeAt(pIndex);
      if (fCachedIndex == pIndex)
        fCachedIndex = -1;
      else if (fCachedIndex > pIndex)
        --fCachedIndex;
    } else
      removeItem(pIndex);
    fValues.erase(fValues.begin() + pIndex);
  }
  QStringList Captions() const
  {
    if (fCached)
      return fCachedCaptions;
    QStringList lCaptions;
    for (int lIndex = 0; lIndex < count(); ++lIndex)
      lCaptions.append(itemText(lIndex));
    return lCaptions;
  }
  // The first entry whose caption equals pValue ignoring case; -1 when none.
  int IndexOf(const QString& pValue) const
  {
    if (!fCached)
      return findText(pValue, Qt::MatchFixedString);
    for (int lIndex = 0; lIndex < fCachedCaptions.size(); ++lIndex)
      if (fCachedCaptions[lIndex].compare(pValue, Qt::CaseInsensitive) == 0)
        return lIndex;
    return -1;
  }
  const T& GetTypedItem(int pIndex) const
  {
    CheckIndex(pIndex);
    return fValues[pIndex];
  }
  int GetIndexOfTypedItem(const T& pItem, const TComparer& pComparer = {}) const
  {
    for (size_t lIndex = 0; lIndex < fValues.size(); ++lIndex)
      if (pComparer ? pComparer(fValues[lIndex], pItem) : fValues[lIndex] == pItem)
        return static_cast<int>(lIndex);
    return -1;
  }
  bool IsSelected(const T& pItem) const { return ItemIndex() == GetIndexOfTypedItem(pItem); }
  int ItemCount() const { return static_cast<int>(fValues.size()); }
  QString Text() const { return fCached ? fCachedText : currentText(); }
  void SetText(const QString& pValue)
  {
    if (!fCached) {
      setCurrentText(pValue);
      return;
    }
    fCachedText = pValue;
    fCachedIndex = IndexOf(pValue);
  }
  int ItemIndex() const { return fCached ? fCachedIndex : currentIndex(); }
  void SetItemIndex(int pValue)
  {
    if (!fCached) {
      setCurrentIndex(pValue);
      return;
    }
    fCachedIndex = pValue;
    if (pValue >= 0 && pValue < fCachedCaptions.size())
      fCachedText = fCachedCaptions[pValue];
  }
  // Whether the entries still wait for the hand-over.
  bool IsCached() const { return fCached; }

  void showPopup() override
  {
    HandOver();
    TQivComboBox::showPopup();
  }

protected:
  void paintEvent(QPaintEvent* pEvent) override
  {
    HandOver();
    TQivComboBox::paintEvent(pEvent);
  }
  // A key that reaches the box before its first paint chooses among the entries.
  void keyPressEvent(QKeyEvent* pEvent) override
  {
    HandOver();
    TQivComboBox::keyPressEvent(pEvent);
  }

private:
  void CheckIndex(int pIndex) const
  {
    if (pIndex < 0 || pIndex >= ItemCount())
      throw EInvalidArgumentValue(QStringLiteral("pIndex"), QString::number(pIndex),
                                  QStringLiteral("Index not valid."));
  }
  void HandOver()
  {
    if (!fCached || fCachedCaptions.isEmpty() || fUpdatable->IsUpdating())
      return;
    fUpdatable->BeginUpdate();
    fCached = false;
    const QStringList lCaptions = std::exchange(fCachedCaptions, {});
    const bool lBlocked = blockSignals(true);
    addItems(lCaptions);
    blockSignals(lBlocked);
    if (fCachedIndex >= 0)
      setCurrentIndex(fCachedIndex);
    else if (!fCachedText.isEmpty())
      setCurrentText(fCachedText);
    fUpdatable->EndUpdate();
  }

  bool fCached = true;
  QStringList fCachedCaptions;
  std::vector<T> fValues; // one per entry, in the order of the entries
  int fCachedIndex = -1;
  QString fCachedText;
  Ref<IUpdatable> fUpdatable = Make<TUpdatable>();
};

// The list separator of the export options and the scheduled scans.
using TListSeparatorCombobox = TComboBox<TListSeparatorType>;

// The drop-down of TCheckListCombobox: a check list of entries, group headers among them
// (entries that begin with the group prefix), closed by Enter, Esc and Alt+Up.
class TAutoHideCheckList : public QFrame
{
  Q_OBJECT

public:
  explicit TAutoHideCheckList(QWidget* pParent = nullptr);
  QListWidget* CheckListBox() const { return fCheckListBox; }

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;

private:
  QListWidget* fCheckListBox;
};

class TCheckListCombobox : public QWidget
{
  Q_OBJECT

public:
  // The marker at the start of a group header entry.
  static inline const QString cGroupPrefix = QStringLiteral("//");

  explicit TCheckListCombobox(QWidget* pParent = nullptr);

  // The check list's entries; group headers begin with cGroupPrefix.
  QStringList Items() const;
  void SetItems(const QStringList& pItems);
  int Columns() const { return fColumns; }
  void SetColumns(int pValue);
  bool ReadOnly() const;
  void SetReadOnly(bool pValue);
  QString Text() const;
  void SetText(const QString& pValue);

  bool GetChecked(int pIndex) const;
  // Sets the check and rewrites the text.
  void SetChecked(int pIndex, bool pValue);

  // The text from the checked entries, then Changed.
  virtual void UpdateTextFromChecks();
  // The checks from the text: split at "," and ":", each part checks the entries it names
  // (in the group named before it, where one was named).
  virtual void UpdateChecksFromText();

  // The height of the open check list (110).
  int PopupHeight() const { return fPopupHeight; }
  void SetPopupHeight(int pValue) { fPopupHeight = pValue; }

  bool IsPopupShown() const;
  void ShowPopup();
  void HidePopup();
  TAutoHideCheckList* Popup() const { return fPopup; }
  QLineEdit* CaptionEdit() const { return fCaptionEdit; }

Q_SIGNALS:
  void Changed();
  // The check list is about to open; its entries may still be changed.
  void PopupShow();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QListWidgetItem* ItemAt(int pIndex) const;
  bool IsGroupHeader(int pIndex) const;
  void CaptionEditChange();

  QLineEdit* fCaptionEdit;
  QToolButton* fDropButton;
  TAutoHideCheckList* fPopup; // owned (child window)
  int fColumns = 1;
  int fPopupHeight = 110;
  Ref<IUpdatable> fUpdatable = Make<TUpdatable>();
};
