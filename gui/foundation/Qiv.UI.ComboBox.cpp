/*
 * Provides the combo boxes: one that filters and replaces typed characters and can mark its entry
 * invalid, one with pictures, and an edit field with a drop-down check list. In the check list
 * control, text and ticks mirror each other: a tick rebuilds the text through
 * UpdateTextFromChecks, and an edit resets the ticks through UpdateChecksFromText. Setting one
 * side would trigger the other, so changes made by code run between BeginUpdate and EndUpdate of
 * fUpdatable, which the handlers check. The popup's list belongs to TAutoHideCheckList, but the
 * combo handles its keys through an event filter.
 */
#include "gui/foundation/Qiv.UI.ComboBox.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.ImageList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The colour of an invalid entry's border.
const QColor cComboInvalidBorderColor = QColor(0xFF, 0x00, 0x00);
// Room beside the widest entry of an open check list (check box and scroll bar).
constexpr int cCheckListExtraWidth = 60;
constexpr int cCheckListItemHeight = 24;

// Entries of the image combo box at least as high as their pictures and as Round(1.44 x the
// height of "M").
class TComboBoxExItemDelegate : public QStyledItemDelegate
{
public:
  TComboBoxExItemDelegate(TQivComboBoxEx* pCombo)
      : QStyledItemDelegate(pCombo)
      , fCombo(pCombo)
  {
  }
  // Asks the combo for its height on each call, so a new font or image list counts without
  // replacing the delegate.
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    QSize lSize = QStyledItemDelegate::sizeHint(pOption, pIndex);
    lSize.setHeight(std::max(lSize.height(), fCombo->ItemHeight()));
    return lSize;
  }

private:
  TQivComboBoxEx* fCombo;
};

} // namespace

// --- TQivComboBox ----------------------------------------------------------------------

TQivComboBox::TQivComboBox(QWidget* pParent)
    : QComboBox(pParent)
{
  setMaxVisibleItems(20);
  connect(this, &QComboBox::editTextChanged, this, &TQivComboBox::Validate);
}

void TQivComboBox::SetPanelStyle(TPanelStyle pValue)
{
  fPanelStyle = pValue;
  setFrame(pValue == TPanelStyle::Normal);
  UpdateRoundedRegion();
  update();
}

// The mask is cut for the current size, so resizeEvent has to apply it again. Any style other than
// Rounded clears it, or the old corners would stay cut off.
void TQivComboBox::UpdateRoundedRegion()
{
  if (fPanelStyle == TPanelStyle::Rounded)
    TControlHelper::SetRoundedCorners(this, 4);
  else
    clearMask();
}

void TQivComboBox::resizeEvent(QResizeEvent* pEvent)
{
  QComboBox::resizeEvent(pEvent);
  UpdateRoundedRegion();
}

void TQivComboBox::SetIsInvalid(bool pValue)
{
  if (fIsInvalid == pValue)
    return;
  fIsInvalid = pValue;
  update();
}

bool TQivComboBox::IsValidChar(QChar pChar) const
{
  // An empty set allows everything. Codes up to 26 pass in any case, so that Backspace (8), Tab
  // (9) and Return (13) keep working under a restricted set.
  return fValidChars.isEmpty() || pChar.unicode() <= 26 || fValidChars.contains(pChar);
}

// A map line has the form "x=text", with the equals sign as its second character; other lines are
// ignored and the first match wins. "ä=ae" yields "ae", and "ä=" yields an empty text, which
// removes the character. The result points to pValue, so that an empty replacement can be told
// from none (nullptr).
const QString* TQivComboBox::Replacement(QChar pChar, QString& pValue) const
{
  for (const QString& lLine : fCharacterReplacementMap) {
    const qsizetype lEquals = lLine.indexOf(QLatin1Char('='));
    if (lEquals == 1 && lLine[0] == pChar) {
      pValue = lLine.mid(2);
      return &pValue;
    }
  }
  return nullptr;
}

// The filter sees the original character and runs before the replacement, so a character to be
// replaced must itself be valid. The inserted text is neither filtered nor replaced again. With no
// filter and the line "ä=ae", "Bär" becomes "Baer".
QString TQivComboBox::TransformString(const QString& pStringToTransform) const
{
  QString lResult;
  QString lValue;
  for (const QChar lChar : pStringToTransform) {
    if (!IsValidChar(lChar))
      continue;
    if (Replacement(lChar, lValue))
      lResult += lValue;
    else
      lResult += lChar;
  }
  return lResult;
}

// Focus may sit in the box, its edit field or its open list; all three count as the control having
// it.
bool TQivComboBox::Focused() const
{
  return hasFocus() || (lineEdit() && lineEdit()->hasFocus()) || (view() && view()->hasFocus());
}

void TQivComboBox::keyPressEvent(QKeyEvent* pEvent)
{
  const QString lText = pEvent->text();
  // Only plain one-character input is filtered. Shortcuts with Ctrl or Alt, and keys without text
  // such as the arrows, go straight to the base class.
  if (lText.size() == 1 && !(pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const QChar lChar = lText[0];
    if (!IsValidChar(lChar)) {
      QApplication::beep();
      pEvent->accept();
      return;
    }
    QString lValue;
    // QLineEdit::insert also replaces the selected text, just as typing would. A box that is not
    // editable has no line edit and leaves the key to the base class.
    if (lineEdit() && Replacement(lChar, lValue)) {
      lineEdit()->insert(lValue);
      pEvent->accept();
      return;
    }
  }
  QComboBox::keyPressEvent(pEvent);
}

void TQivComboBox::showPopup()
{
  // Emitted before the list is opened, so a handler can still fill or change the entries that are
  // about to be shown.
  Q_EMIT DropDown();
  fIsDroppedDown = true;
  if (!Focused())
    setFocus(Qt::PopupFocusReason);
  if (width() < fMinWidth)
    view()->setMinimumWidth(fMinWidth);
  QComboBox::showPopup();
}

void TQivComboBox::hidePopup()
{
  fIsDroppedDown = false;
  QComboBox::hidePopup();
}

void TQivComboBox::wheelEvent(QWheelEvent* pEvent)
{
  // A closed box under the wheel lets the surrounding window scroll.
  if (fScrollable || fIsDroppedDown)
    QComboBox::wheelEvent(pEvent);
  else
    pEvent->ignore();
}

void TQivComboBox::paintEvent(QPaintEvent* pEvent)
{
  QComboBox::paintEvent(pEvent);
  // A valid box in a style other than Rounded keeps just what the base class painted. A Rounded
  // one needs its outline drawn here even when valid.
  if (!fIsInvalid && fPanelStyle != TPanelStyle::Rounded)
    return;
  QPainter lPainter(this);
  lPainter.setBrush(Qt::NoBrush);
  const QColor lColor = fIsInvalid ? cComboInvalidBorderColor : palette().color(QPalette::Mid);
  if (fPanelStyle == TPanelStyle::Normal) {
    lPainter.setPen(QPen(lColor, 2));
    // The pen is centred on the rectangle's edge, so insetting by 1 keeps its full width of 2
    // inside the box: at a width of 100 the lines cover 0 to 2 and 98 to 100. The half-pixel inset
    // in the other branch does the same for a pen of 1.
    lPainter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
  } else {
    lPainter.setRenderHint(QPainter::Antialiasing);
    lPainter.setPen(QPen(lColor, 1));
    lPainter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 3, 3);
  }
}

void TQivComboBox::Validate()
{
  // MatchFixedString compares the whole text without regard to case, so "red" is valid when "Red"
  // is an entry. An empty text is invalid unless there is an empty entry. Without fAutoValidate
  // the mark stays as SetIsInvalid last left it.
  if (fAutoValidate && isEditable())
    SetIsInvalid(findText(currentText(), Qt::MatchFixedString) < 0);
}

// --- TQivComboBoxEx --------------------------------------------------------------------

TQivComboBoxEx::TQivComboBoxEx(QWidget* pParent)
    : QComboBox(pParent)
{
  setMaxVisibleItems(24);
  setItemDelegate(new TComboBoxExItemDelegate(this));
}

void TQivComboBoxEx::SetImages(TQivVirtualImageList* pImages)
{
  // Drops both connections made below. If the one to destroyed survived, the end of the old list
  // would later clear the pointer to the new one.
  if (fImages)
    disconnect(fImages, nullptr, this, nullptr);
  fImages = pImages;
  if (fImages) {
    setIconSize(QSize(fImages->Size(), fImages->Size()));
    connect(fImages, &TQivVirtualImageList::Changed, this, &TQivComboBoxEx::ApplyImages);
    connect(fImages, &QObject::destroyed, this, [this] { fImages = nullptr; });
  }
  ApplyImages();
}

int TQivComboBoxEx::AddImageItem(const QString& pCaption, int pImageIndex)
{
  addItem(fImages ? fImages->Icon(pImageIndex) : QIcon(), pCaption);
  // fImageIndices runs parallel to the entries by position. Entries added without a picture index
  // are filled up with -1: after two plain entries, adding one with index 5 gives -1, -1, 5.
  fImageIndices.resize(count(), -1);
  fImageIndices[count() - 1] = pImageIndex;
  return count() - 1;
}

void TQivComboBoxEx::ApplyImages()
{
  fImageIndices.resize(count(), -1);
  for (int lIndex = 0; lIndex < count(); ++lIndex)
    setItemIcon(lIndex, fImages ? fImages->Icon(fImageIndices[lIndex]) : QIcon());
}

int TQivComboBoxEx::ItemHeight() const
{
  // An "M" 10 pixels high gives 14.4, rounded to 14; with pictures of size 16 the result is then
  // 16.
  const int lText = static_cast<int>(std::nearbyint(fontMetrics().boundingRect(QLatin1Char('M')).height() * 1.44));
  return std::max(lText, fImages ? fImages->Size() : 0);
}

// --- TAutoHideCheckList ----------------------------------------------------------------

TAutoHideCheckList::TAutoHideCheckList(QWidget* pParent)
    : QFrame(pParent, Qt::Popup)
{
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(1, 1, 1, 1);
  fCheckListBox = new QListWidget(this);
  fCheckListBox->setFrameShape(QFrame::NoFrame);
  fCheckListBox->setAccessibleName(ResStr("Entries"));
  QFont lFont = fCheckListBox->font();
  lFont.setPointSizeF(lFont.pointSizeF() + 1);
  fCheckListBox->setFont(lFont);
  lLayout->addWidget(fCheckListBox);
  // A click anywhere on an entry toggles it, not only on its box.
  connect(fCheckListBox, &QListWidget::itemClicked, this, [](QListWidgetItem* pItem) {
    if (pItem->flags() & Qt::ItemIsUserCheckable)
      pItem->setCheckState(pItem->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
}

void TAutoHideCheckList::keyPressEvent(QKeyEvent* pEvent)
{
  // Alt+Up closes the list as it does in an ordinary combo box. This handler gets keys the list
  // box has not consumed and just hides the frame, without moving the focus.
  const bool lAltUp = pEvent->key() == Qt::Key_Up && (pEvent->modifiers() & Qt::AltModifier);
  if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter || pEvent->key() == Qt::Key_Escape || lAltUp) {
    hide();
    pEvent->accept();
    return;
  }
  QFrame::keyPressEvent(pEvent);
}

// --- TCheckListCombobox ----------------------------------------------------------------

TCheckListCombobox::TCheckListCombobox(QWidget* pParent)
    : QWidget(pParent)
{
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);
  fCaptionEdit = new QLineEdit(this);
  fCaptionEdit->setAlignment(Qt::AlignLeft);
  fCaptionEdit->setAccessibleName(ResStr("Checked entries"));
  fDropButton = new QToolButton(this);
  fDropButton->setArrowType(Qt::DownArrow);
  fDropButton->setAccessibleName(ResStr("Open the list"));
  // Keeps the keyboard focus in the edit field when the button is clicked.
  fDropButton->setFocusPolicy(Qt::NoFocus);
  lLayout->addWidget(fCaptionEdit, 1);
  lLayout->addWidget(fDropButton);
  setFocusProxy(fCaptionEdit);
  fPopup = new TAutoHideCheckList(this);
  fPopup->resize(width(), fPopupHeight);
  connect(fDropButton, &QToolButton::clicked, this, [this] { IsPopupShown() ? HidePopup() : ShowPopup(); });
  connect(fCaptionEdit, &QLineEdit::textEdited, this, &TCheckListCombobox::CaptionEditChange);
  connect(fPopup->CheckListBox(), &QListWidget::itemChanged, this, [this] {
    // itemChanged reports any change to an item, including texts, fonts and ticks set by code.
    // Without this check, filling the list or parsing the text would rewrite the caption halfway
    // through.
    if (!fUpdatable->IsUpdating())
      UpdateTextFromChecks();
  });
  // Installed last, because eventFilter uses fPopup for key presses from either widget.
  fCaptionEdit->installEventFilter(this);
  fPopup->CheckListBox()->installEventFilter(this);
}

QListWidgetItem* TCheckListCombobox::ItemAt(int pIndex) const
{
  QListWidgetItem* lItem = fPopup->CheckListBox()->item(pIndex);
  // QListWidget::item returns null for an index out of range. Throwing here lets the callers use
  // the result without a check of their own.
  if (!lItem)
    throw EInvalidArgumentValue(QStringLiteral("Index"), QString::number(pIndex), QStringLiteral("Index not valid."));
  return lItem;
}

bool TCheckListCombobox::IsGroupHeader(int pIndex) const
{
  return ItemAt(pIndex)->data(Qt::UserRole).toString().startsWith(cGroupPrefix);
}

// Returns the raw texts from UserRole, with the group prefix still on the headers; the list itself
// displays them without it.
QStringList TCheckListCombobox::Items() const
{
  QStringList lItems;
  for (int lIndex = 0; lIndex < fPopup->CheckListBox()->count(); ++lIndex)
    lItems.append(ItemAt(lIndex)->data(Qt::UserRole).toString());
  return lItems;
}

void TCheckListCombobox::SetItems(const QStringList& pItems)
{
  // The new entries start unticked. The caption keeps its text and Changed is not emitted; calling
  // SetText afterwards ticks the entries its text names.
  fUpdatable->BeginUpdate();
  QListWidget* lList = fPopup->CheckListBox();
  lList->clear();
  for (const QString& lText : pItems) {
    auto* lItem = new QListWidgetItem(lList);
    lItem->setData(Qt::UserRole, lText);
    lItem->setSizeHint(QSize(0, cCheckListItemHeight));
    if (lText.startsWith(cGroupPrefix)) {
      lItem->setText(lText.mid(cGroupPrefix.size()));
      // A header is enabled but neither selectable nor checkable. The toggling code tests for the
      // checkable flag and so passes over headers.
      lItem->setFlags(Qt::ItemIsEnabled);
      QFont lFont = lList->font();
      lFont.setBold(true);
      lItem->setFont(lFont);
      lItem->setBackground(lList->palette().brush(QPalette::AlternateBase));
    } else {
      lItem->setText(lText);
      lItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      lItem->setCheckState(Qt::Unchecked);
    }
  }
  fUpdatable->EndUpdate();
}

void TCheckListCombobox::SetColumns(int pValue)
{
  // Zero and negative values count as one column. Above one, the entries flow from left to right
  // and wrap, and Adjust lays them out again when the list is resized.
  fColumns = std::max(1, pValue);
  QListWidget* lList = fPopup->CheckListBox();
  lList->setFlow(fColumns > 1 ? QListView::LeftToRight : QListView::TopToBottom);
  lList->setWrapping(fColumns > 1);
  lList->setResizeMode(QListView::Adjust);
}

bool TCheckListCombobox::ReadOnly() const
{
  return fCaptionEdit->isReadOnly();
}

void TCheckListCombobox::SetReadOnly(bool pValue)
{
  fCaptionEdit->setReadOnly(pValue);
}

QString TCheckListCombobox::Text() const
{
  return fCaptionEdit->text();
}

void TCheckListCombobox::SetText(const QString& pValue)
{
  fCaptionEdit->setText(pValue);
  // QLineEdit emits textEdited for the user's typing but not for setText, so the ticks have to be
  // updated by an explicit call.
  CaptionEditChange();
}

bool TCheckListCombobox::GetChecked(int pIndex) const
{
  return ItemAt(pIndex)->checkState() == Qt::Checked;
}

void TCheckListCombobox::SetChecked(int pIndex, bool pValue)
{
  // The guard holds back the itemChanged handler, so the text is rebuilt once, by the call below.
  // That call emits Changed even when the tick already had this value.
  fUpdatable->BeginUpdate();
  ItemAt(pIndex)->setCheckState(pValue ? Qt::Checked : Qt::Unchecked);
  fUpdatable->EndUpdate();
  UpdateTextFromChecks();
}

// Rebuilds the caption in list order. With Red and Blue ticked under the header Colours and Small
// under Sizes, the text becomes "Colours: Red, Blue, Sizes: Small". A header without ticked
// entries does not appear, because the next header overwrites it in lGroup.
void TCheckListCombobox::UpdateTextFromChecks()
{
  QString lText;
  QString lGroup;
  const QStringList lItems = Items();
  for (int lIndex = 0; lIndex < lItems.size(); ++lIndex) {
    const QString& lEntry = lItems[lIndex];
    if (lEntry.startsWith(cGroupPrefix)) {
      lGroup = lEntry.mid(cGroupPrefix.size());
      continue;
    }
    if (!GetChecked(lIndex))
      continue;
    if (!lGroup.isEmpty()) {
      if (!lText.isEmpty())
        lText += QStringLiteral(", ");
      lText += lGroup + QStringLiteral(": ");
      // Cleared once written, so that the group is named only before its first ticked entry.
      lGroup.clear();
    }
    if (lText.isEmpty() || lText.endsWith(QStringLiteral(": ")))
      lText += lEntry;
    else
      lText += QStringLiteral(", ") + lEntry;
  }
  fCaptionEdit->setText(lText);
  Q_EMIT Changed();
}

// Reads the format UpdateTextFromChecks writes, ignoring case and surrounding blanks. Commas and
// colons both separate, so an entry must contain neither to be recognised. Parts that match
// nothing are ignored. The caller must hold the update guard, or each tick would rewrite the text
// being read.
void TCheckListCombobox::UpdateChecksFromText()
{
  static const QRegularExpression sSeparators(QStringLiteral("[,:]"));
  const QStringList lParts = fCaptionEdit->text().split(sSeparators);
  const QStringList lItems = Items();
  // The group header above each entry (-1: none).
  QList<int> lHeaderOf(lItems.size(), -1);
  for (int lIndex = 0, lHeader = -1; lIndex < lItems.size(); ++lIndex) {
    if (lItems[lIndex].startsWith(cGroupPrefix))
      lHeader = lIndex;
    lHeaderOf[lIndex] = lHeader;
  }
  // The parts below only add ticks, so entries no longer named in the text must be cleared first.
  for (int lIndex = 0; lIndex < lItems.size(); ++lIndex)
    if (!IsGroupHeader(lIndex))
      ItemAt(lIndex)->setCheckState(Qt::Unchecked);
  int lGroup = -1;
  for (const QString& lRawPart : lParts) {
    const QString lPart = lRawPart.trimmed();
    for (int lIndex = 0; lIndex < lItems.size(); ++lIndex) {
      const QString& lEntry = lItems[lIndex];
      if (lEntry.compare(lPart, Qt::CaseInsensitive) != 0 &&
          lEntry.compare(cGroupPrefix + lPart, Qt::CaseInsensitive) != 0)
        continue;
      // A named header limits the parts after it to its own entries: in "Colours: Red, Sizes:
      // Small", Small is looked up under Sizes alone. Before any header is named, an entry is
      // ticked in each group that has it, which is why the loop does not stop at the first match.
      if (lEntry.startsWith(cGroupPrefix))
        lGroup = lIndex;
      else if (lGroup == -1 || lHeaderOf[lIndex] == lGroup)
        ItemAt(lIndex)->setCheckState(Qt::Checked);
    }
  }
}

// The ticks follow the text, but the text is not written back, so the user's spelling and cursor
// are left alone while typing. Changed is emitted once per edit, whether or not a tick changed.
void TCheckListCombobox::CaptionEditChange()
{
  if (fUpdatable->IsUpdating())
    return;
  fUpdatable->BeginUpdate();
  UpdateChecksFromText();
  fUpdatable->EndUpdate();
  Q_EMIT Changed();
}

bool TCheckListCombobox::IsPopupShown() const
{
  return fPopup->isVisible();
}

void TCheckListCombobox::ShowPopup()
{
  // Comes first so that a handler can still fill the list; the width below is measured from the
  // entries present afterwards.
  Q_EMIT PopupShow();
  QListWidget* lList = fPopup->CheckListBox();
  const QFontMetrics lMetrics(lList->font());
  int lWidest = 0;
  for (int lIndex = 0; lIndex < lList->count(); ++lIndex)
    lWidest = std::max(lWidest, lMetrics.horizontalAdvance(lList->item(lIndex)->text()));
  // With a control 150 wide and a widest entry of 200, the popup becomes 260 wide. The entries do
  // not affect its height.
  fPopup->resize(cCheckListExtraWidth + std::max(width(), lWidest), fPopupHeight);
  fPopup->move(mapToGlobal(QPoint(0, height())));
  fPopup->show();
  lList->setFocus(Qt::PopupFocusReason);
  // Space toggles the current item, so a list opened for the first time needs one before the
  // keyboard can be used.
  if (!lList->currentItem() && lList->count() > 0)
    lList->setCurrentRow(0);
}

void TCheckListCombobox::HidePopup()
{
  fPopup->hide();
}

// Returning true consumes the key, so neither the edit field nor the list box handles it as well.
bool TCheckListCombobox::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pEvent->type() == QEvent::KeyPress) {
    auto* lKey = static_cast<QKeyEvent*>(pEvent);
    const bool lAlt = lKey->modifiers() & Qt::AltModifier;
    if (pWatched == fCaptionEdit && ((lAlt && lKey->key() == Qt::Key_Down) || lKey->key() == Qt::Key_F4)) {
      ShowPopup();
      return true;
    }
    if (pWatched == fPopup->CheckListBox()) {
      // Toggles the entry here and keeps the key from the list, whose own handling of Space would
      // toggle it a second time. The new tick reaches the text through itemChanged. On a header
      // the key is consumed without effect.
      if (lKey->key() == Qt::Key_Space && lKey->modifiers() == Qt::NoModifier) {
        QListWidgetItem* lItem = fPopup->CheckListBox()->currentItem();
        if (lItem && (lItem->flags() & Qt::ItemIsUserCheckable))
          lItem->setCheckState(lItem->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
      }
      if (lKey->key() == Qt::Key_Return || lKey->key() == Qt::Key_Enter || lKey->key() == Qt::Key_Escape ||
          (lAlt && lKey->key() == Qt::Key_Up)) {
        // HidePopup does not move the focus, so it is handed back to the edit field here.
        HidePopup();
        fCaptionEdit->setFocus(Qt::PopupFocusReason);
        return true;
      }
    }
  }
  return QWidget::eventFilter(pWatched, pEvent);
}
