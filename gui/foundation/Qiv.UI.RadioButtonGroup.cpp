/*
 * Joins radio buttons of different parents into one exclusive group and sizes buttons and check
 * boxes to their captions. Add switches Qt's own exclusivity off and listens for clicks; OnClicked
 * then enforces that one member is checked. Members are kept in screen order, which the arrow keys
 * in TQivRadioButton follow. Buttons are held through guarded pointers, so a button may be deleted
 * before the group.
 */
#include "gui/foundation/Qiv.UI.RadioButtonGroup.h"

#include "gui/foundation/Qiv.UI.Controls.h"

#include <QKeyEvent>
#include <algorithm>

namespace {

// The caption's size in the widget's font, and what the button becomes for it.
QSize CaptionSizeFor(const QWidget* pButton, const QString& pCaption, bool pWordWrap, bool pFillsParent)
{
  const QFontMetrics lMetrics(pButton->font());
  const int lTextWidth = lMetrics.horizontalAdvance(pCaption);
  const int lTextHeight = lMetrics.height();
  // A caption of 250 pixels in a button of 100 with lines of 16 gets 250 / 100 + 1 = 3 lines, a
  // height of 48.
  if (pWordWrap && pFillsParent && pButton->width() > 0 && pButton->width() < lTextWidth)
    return {pButton->width(), (lTextWidth / pButton->width() + 1) * lTextHeight};
  return {lTextWidth + ScaleValue(pButton, 28), pButton->height()};
}

} // namespace

TRadioButtonGroup::TRadioButtonGroup(QObject* pParent)
    : QObject(pParent)
{
}

TRadioButtonGroup::~TRadioButtonGroup()
{
  for (const QPointer<QRadioButton>& lButton : fRadioButtons)
    if (lButton) {
      disconnect(lButton, nullptr, this, nullptr);
      // Gives the button back to Qt's grouping per parent.
      lButton->setAutoExclusive(true);
    }
}

int TRadioButtonGroup::Compare(const QRadioButton* pLeft, const QRadioButton* pRight)
{
  const QPoint lLeft = pLeft->mapToGlobal(QPoint(0, 0));
  const QPoint lRight = pRight->mapToGlobal(QPoint(0, 0));
  // Only an equal top edge counts as the same row: a button one pixel higher comes first, however
  // far right it lies.
  if (lLeft.y() != lRight.y())
    return lLeft.y() < lRight.y() ? -1 : 1;
  return lLeft.x() < lRight.x() ? -1 : lLeft.x() > lRight.x() ? 1 : 0;
}

void TRadioButtonGroup::Add(QRadioButton* pButton)
{
  if (!pButton || IndexOf(pButton) >= 0)
    return;
  // Qt's grouping per parent would refuse to uncheck the checked button of a parent.
  pButton->setAutoExclusive(false);
  connect(pButton, &QRadioButton::clicked, this, [this, pButton] { OnClicked(pButton); });
  fRadioButtons.append(pButton);
  // Deleted buttons must go before the sort, because Compare dereferences both sides. The order is
  // fixed here; moving a button later does not sort again.
  fRadioButtons.removeAll(nullptr);
  std::stable_sort(fRadioButtons.begin(), fRadioButtons.end(),
                   [](const QPointer<QRadioButton>& a, const QPointer<QRadioButton>& b) { return Compare(a, b) < 0; });
}

void TRadioButtonGroup::Remove(QRadioButton* pButton)
{
  if (IndexOf(pButton) < 0)
    return;
  fRadioButtons.removeAll(pButton);
  disconnect(pButton, nullptr, this, nullptr);
  pButton->setAutoExclusive(true);
}

int TRadioButtonGroup::IndexOf(const QRadioButton* pButton) const
{
  for (qsizetype i = 0; i < fRadioButtons.size(); ++i)
    if (fRadioButtons[i] == pButton)
      return int(i);
  return -1;
}

void TRadioButtonGroup::OnClicked(QRadioButton* pSender)
{
  // Without Qt's exclusivity a click on the checked button unchecks it, so it is checked again.
  // setChecked emits no clicked signal, hence no recursion.
  pSender->setChecked(true);
  for (const QPointer<QRadioButton>& lButton : fRadioButtons)
    if (lButton && lButton != pSender)
      lButton->setChecked(false);
}

TQivRadioButton::TQivRadioButton(const QString& pCaption, QWidget* pParent)
    : QRadioButton(pCaption, pParent)
{
  AdjustToCaption();
}

void TQivRadioButton::SetRadioGroup(TRadioButtonGroup* pGroup)
{
  if (pGroup == fRadioGroup)
    return;
  // The old group goes first: its Remove switches autoExclusive on, and the new group's Add must
  // have the last word.
  if (fRadioGroup)
    fRadioGroup->Remove(this);
  fRadioGroup = pGroup;
  if (pGroup)
    pGroup->Add(this);
}

void TQivRadioButton::SetAutoSize(bool pAutoSize)
{
  fAutoSize = pAutoSize;
  AdjustToCaption();
}

void TQivRadioButton::SetCaption(const QString& pCaption)
{
  if (pCaption == text())
    return;
  setText(pCaption);
  AdjustToCaption();
}

void TQivRadioButton::AdjustToCaption()
{
  if (fAutoSize && !text().isEmpty())
    resize(CaptionSizeFor(this, text(), fWordWrap, fFillsParent));
}

void TQivRadioButton::changeEvent(QEvent* pEvent)
{
  QRadioButton::changeEvent(pEvent);
  if (pEvent->type() == QEvent::FontChange)
    AdjustToCaption();
}

void TQivRadioButton::keyPressEvent(QKeyEvent* pEvent)
{
  const int lKey = pEvent->key();
  const bool lBackward = lKey == Qt::Key_Left || lKey == Qt::Key_Up;
  const bool lForward = lKey == Qt::Key_Right || lKey == Qt::Key_Down;
  // A button passed straight to Add has no fRadioGroup, so its arrow keys stay with Qt.
  const int lOwn = fRadioGroup ? fRadioGroup->IndexOf(this) : -1;
  if ((!lBackward && !lForward) || lOwn < 0) {
    QRadioButton::keyPressEvent(pEvent);
    return;
  }
  const int lCount = fRadioGroup->Count();
  // The last step returns to this button, so the loop ends even when every other member is hidden.
  for (int lStep = 1; lStep <= lCount; ++lStep) {
    // The remainder of a negative number is negative in C++: from member 0 of 4 one step back
    // gives -1, plus 4 is 3, the last member.
    const int lIndex = ((lOwn + (lForward ? lStep : -lStep)) % lCount + lCount) % lCount;
    QRadioButton* lMember = fRadioGroup->GetItem(lIndex);
    if (lMember && lMember->isVisible()) {
      lMember->setFocus(lForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      break;
    }
  }
  pEvent->accept();
}

TQivCheckBox::TQivCheckBox(const QString& pCaption, QWidget* pParent)
    : QCheckBox(pCaption, pParent)
{
  AdjustToCaption();
}

void TQivCheckBox::SetAutoSize(bool pAutoSize)
{
  fAutoSize = pAutoSize;
  AdjustToCaption();
}

void TQivCheckBox::SetCaption(const QString& pCaption)
{
  if (pCaption == text())
    return;
  setText(pCaption);
  AdjustToCaption();
}

void TQivCheckBox::SetCheckedWithoutClick(bool pChecked)
{
  ::SetCheckedWithoutClick(this, pChecked);
}

void TQivCheckBox::AdjustToCaption()
{
  if (fAutoSize && !text().isEmpty())
    resize(CaptionSizeFor(this, text(), false, false));
}
