/*
 * Implements the drawing, text entry, paste and popup behaviour shared by the shell combo boxes. A
 * delegate shifts each entry by the indent stored in the model and may swap in a custom icon,
 * while the popup is widened with the same indent rule so that both agree. The cancel flag ties
 * the input paths together: opening the popup sets it, a choice or an edit of the text clears it,
 * and a key press handled here sets it for Escape and clears it otherwise. A file list on the
 * clipboard is turned into a path before the ordinary paste gets its turn.
 */
#include "gui/shell/QivControls.EditComboBox.h"

#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Draws an entry moved right by its indent (8 pixels a step); the icon and text follow. With
// the box's CustomIcons, the custom-icon handler's picture for the entry's caption replaces
// the entry's own, when its index lies within the handler's image list.
class TIndentDelegate : public QStyledItemDelegate
{
public:
  explicit TIndentDelegate(TQivCustomEditComboBox* pCombo)
      : QStyledItemDelegate(pCombo)
      , fCombo(pCombo)
  {
  }

  // Only the left edge moves, so the entry keeps its right edge and loses width: indent 2 starts
  // it 16 pixels further right. A model without the indent role yields 0 and draws as usual.
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    QStyleOptionViewItem lOption(pOption);
    const int lIndent = pIndex.data(TQivCustomEditComboBox::cIndentRole).toInt();
    if (lIndent > 0)
      lOption.rect.adjust(8 * lIndent, 0, 0, 0);
    QStyledItemDelegate::paint(pPainter, lOption, pIndex);
  }

  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    QSize lSize = QStyledItemDelegate::sizeHint(pOption, pIndex);
    // The width grows by the same 8 pixels a step that paint takes away, otherwise indented
    // captions would be cut short.
    lSize.rwidth() += 8 * pIndex.data(TQivCustomEditComboBox::cIndentRole).toInt();
    lSize.rheight() += 2;
    return lSize;
  }

protected:
  void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override
  {
    QStyledItemDelegate::initStyleOption(pOption, pIndex);
    // The handler is not asked at all while custom icons are off. GetCustomization takes no
    // caption, so it has to follow the query for this entry directly.
    if (!fCombo->CustomIcons() || !TGlobalCustomIconHandler::HasCustomization(fCombo, pIndex.data().toString()))
      return;
    const TCustomizeIconEventArgs lCustomization = TGlobalCustomIconHandler::GetCustomization();
    // An image list of another class casts to null, and the entry then keeps its own icon.
    if (const auto* lList = qobject_cast<const TQivVirtualImageList*>(lCustomization.fImageList))
      lList->SetAsDecoration(lCustomization.fImageIndex, *pOption);
  }

private:
  TQivCustomEditComboBox* fCombo;
};

} // namespace

TQivCustomEditComboBox::TQivCustomEditComboBox(QWidget* pParent)
    : QComboBox(pParent)
{
  setMaxVisibleItems(24);
  // What the user types is the box's value; it never becomes an entry by itself.
  setInsertPolicy(QComboBox::NoInsert);
  setItemDelegate(new TIndentDelegate(this));
  // Qt emits activated for choices of the user only, so a setCurrentIndex from code does not pass
  // through Select.
  connect(this, &QComboBox::activated, this, [this](int pIndex) { Select(pIndex); });
  connect(this, &QComboBox::editTextChanged, this, [this] { fCancelled = false; });
}

TQivCustomEditComboBox::~TQivCustomEditComboBox()
{
  fCancellationToken.Cancel();
}

QString TQivCustomEditComboBox::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + cVersion;
}

QString TQivCustomEditComboBox::EditText() const
{
  return currentText();
}

void TQivCustomEditComboBox::SetEditText(const QString& pValue)
{
  // In a box without an edit part the text must equal an entry, including case; when none matches,
  // findText gives -1 and the selection is cleared.
  if (isEditable())
    setEditText(pValue);
  else
    setCurrentIndex(findText(pValue, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TQivCustomEditComboBox::SetEditable(bool pValue)
{
  if (pValue == isEditable())
    return;
  setEditable(pValue);
  // The line edit exists only once setEditable(true) has made it, so the accessible name is handed
  // on afterwards.
  if (pValue)
    lineEdit()->setAccessibleName(accessibleName());
}

void TQivCustomEditComboBox::SetUseSystemFont(bool pValue)
{
  fUseSystemFont = pValue;
  if (pValue)
    setFont(QApplication::font(this));
}

void TQivCustomEditComboBox::SetCustomIcons(bool pValue)
{
  if (fCustomIcons == pValue)
    return;
  fCustomIcons = pValue;
  // The popup list is a widget of its own and needs its own repaint; the delegate reads the flag
  // while painting.
  view()->viewport()->update();
  update();
}

void TQivCustomEditComboBox::SelectAll()
{
  if (QLineEdit* lEdit = lineEdit())
    lEdit->selectAll();
}

void TQivCustomEditComboBox::Undo()
{
  if (fLastSelectedIndex == -1) {
    if (QLineEdit* lEdit = lineEdit())
      lEdit->undo();
    return;
  }
  setCurrentIndex(fLastSelectedIndex);
}

void TQivCustomEditComboBox::Select(int pIndex)
{
  (void)pIndex;
  fCancelled = false;
}

QString TQivCustomEditComboBox::FirstFileOnClipboard()
{
  const QMimeData* lData = QApplication::clipboard()->mimeData();
  if (!lData || !lData->hasFormat(QStringLiteral("text/uri-list")))
    return {};
  try {
    // An unreadable or refused list ends as an empty string, which makes the key handler fall back
    // to the normal paste.
    const QStringList lFiles = ReadLocalFileUriList(lData->data(QStringLiteral("text/uri-list")), cMaxDropBytes);
    return lFiles.isEmpty() ? QString() : lFiles.first();
  } catch (const EOSError&) {
    return {};
  }
}

void TQivCustomEditComboBox::keyPressEvent(QKeyEvent* pEvent)
{
  const int lKey = pEvent->key();
  // With CloseupScrollable off, the arrows must not change the entry while the list is closed. The
  // key is swallowed before the cancel flag is touched.
  if ((lKey == Qt::Key_Up || lKey == Qt::Key_Down) && !fCloseupScrollable && !view()->isVisible()) {
    pEvent->accept();
    return;
  }
  fCancelled = lKey == Qt::Key_Escape;
  if (pEvent->matches(QKeySequence::Paste)) {
    const QString lFile = FirstFileOnClipboard();
    if (!lFile.isEmpty()) {
      // The path replaces the whole text instead of being inserted at the cursor.
      SetEditText(lFile);
      pEvent->accept();
      return;
    }
  }
  QComboBox::keyPressEvent(pEvent);
}

void TQivCustomEditComboBox::focusInEvent(QFocusEvent* pEvent)
{
  QComboBox::focusInEvent(pEvent);
  if (isEditable() && EntersOrLeaves(pEvent))
    BeginEditHandler();
}

void TQivCustomEditComboBox::FitDropDownWidth()
{
  const QFontMetrics lMetrics(font());
  // The extra is taken off the box's width here and added back below, so the list is at least as
  // wide as the box. With a 16 pixel scroll bar it is 44: a 200 pixel box starts at 156 and ends
  // at 200, while an entry with 170 pixels of text, indent 2 and a 16 pixel icon needs 202 and
  // gives 246.
  const int lExtra = 28 + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  int lWidth = width() - lExtra;
  for (int lRow = 0; lRow < count(); ++lRow)
    lWidth = std::max(lWidth, lMetrics.horizontalAdvance(itemText(lRow)) + 8 * itemData(lRow, cIndentRole).toInt() +
                                  iconSize().width());
  view()->setMinimumWidth(lExtra + lWidth);
}

void TQivCustomEditComboBox::showPopup()
{
  // The popup reason keeps focusInEvent from starting an edit just because the list opens.
  if (!hasFocus())
    setFocus(Qt::PopupFocusReason);
  // Closing without a choice counts as a cancel, so the flag is set in advance and Select clears
  // it when an entry is chosen.
  fCancelled = true;
  FitDropDownWidth();
  QComboBox::showPopup();
}
