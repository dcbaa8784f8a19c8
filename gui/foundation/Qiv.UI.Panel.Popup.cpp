/*
 * Opening and closing run through the popup's own Show and Hide events: the button, a press on the
 * field and Alt+Down call TogglePopup, which just shows or closes the window, and the event filter
 * then calls PopupShown or PopupHidden to set the frame, the button and the signals. A popup that
 * closes by itself so takes the same path. The caption panel around the line edit doubles as
 * state: hidden means no text line, disabled means read-only. On a resize the button is placed
 * before the caption, whose width depends on it.
 */
#include "gui/foundation/Qiv.UI.Panel.Popup.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int cComboButtonWidth = 18;
constexpr int cCaptionInset = 3;
// The sample whose height is the height of the line of text.
const char16_t* const cCaptionSample = u"GfIjQA";

} // namespace

TQivCustomPopupPanel::TQivCustomPopupPanel(QWidget* pParent)
    : TQivRoundablePanel(pParent)
    , fComboButton(new TThemeButton(this))
    , fCaptionPanel(new QWidget(this))
    , fCaptionLabel(new QLineEdit(fCaptionPanel))
{
  SetDrawFocusedState(true);
  fCaptionPanel->hide();
  fCaptionLabel->setFrame(false);
  fCaptionLabel->setAccessibleName(ResStr("Value"));
  connect(fCaptionLabel, &QLineEdit::textChanged, this, [this] { CaptionEditChange(fCaptionLabel); });
  fCaptionLabel->installEventFilter(this);
  fComboButton->SetIsToggleButton(true);
  fComboButton->SetThemedElement(TThemedElement::ComboDropDown);
  connect(fComboButton, &TThemeButton::Clicked, this, &TQivCustomPopupPanel::TogglePopup);
  setFocusPolicy(Qt::StrongFocus);
  // Disables the caption panel but leaves it hidden. Presses on the disabled line edit pass on to
  // the field, so a click on the text toggles the popup too.
  SetReadOnly(true);
  ArrangeComboButton();
}

void TQivCustomPopupPanel::SetPopupWidget(QWidget* pPopup)
{
  if (fPopup)
    fPopup->removeEventFilter(this);
  fPopup = pPopup;
  if (!fPopup)
    return;
  // Changing the flags hides a visible widget; as the filter is installed only afterwards, this
  // does not count as a closing popup.
  fPopup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  fPopup->installEventFilter(this);
}

bool TQivCustomPopupPanel::CaptionVisible() const
{
  // isHidden tells only an explicit hide, so the answer also holds before the field itself is
  // shown.
  return !fCaptionPanel->isHidden();
}

QString TQivCustomPopupPanel::Text() const
{
  return fCaptionLabel->text();
}

void TQivCustomPopupPanel::SetText(const QString& pText)
{
  if (pText == fCaptionLabel->text())
    return;
  fCaptionPanel->show();
  // Emits textChanged, so CaptionEditChange runs once with the line edit as sender and once more
  // below with the field; overrides must bear both calls.
  fCaptionLabel->setText(pText);
  fCaptionLabel->setToolTip(pText);
  setToolTip(pText);
  CaptionEditChange(this);
}

bool TQivCustomPopupPanel::ReadOnly() const
{
  return !fCaptionPanel->isEnabled();
}

void TQivCustomPopupPanel::SetReadOnly(bool pReadOnly)
{
  fCaptionPanel->setEnabled(!pReadOnly);
  if (!pReadOnly)
    fCaptionPanel->show();
}

void TQivCustomPopupPanel::SetAutoHeight(bool pAutoHeight)
{
  fAutoHeight = pAutoHeight;
  if (!pAutoHeight)
    setMaximumHeight(QWIDGETSIZE_MAX);
  ApplyAutoHeight();
}

void TQivCustomPopupPanel::ApplyAutoHeight()
{
  if (!fAutoHeight)
    return;
  // A font 16 pixels high gives a field of 24. The maximum is set as well, or a layout could
  // stretch the field again.
  const int lHeight = QFontMetrics(font()).height() + 8;
  setMaximumHeight(lHeight);
  resize(width(), lHeight);
}

bool TQivCustomPopupPanel::PopupVisible() const
{
  return fPopup && fPopup->isVisible();
}

void TQivCustomPopupPanel::TogglePopup()
{
  if (!fPopup)
    return;
  if (fPopup->isVisible()) {
    fPopup->close();
    return;
  }
  if (fApplyWidthToPopup)
    fPopup->resize(width(), fPopup->height());
  QPoint lAt = mapToGlobal(QPoint(0, height()));
  const QScreen* lScreen = screen();
  const QRect lArea = lScreen ? lScreen->geometry() : QRect();
  const int lTop = lAt.y() - lArea.top();
  const int lScreenHeight = lArea.height();
  // On a screen 1080 high, a field 24 high with its bottom at 900 and a popup of 300 would end at
  // 1200, so the popup moves up by 324 to 576 and ends at 876, the field's top. With the bottom at
  // 500, in the upper half, it stays below whatever its height.
  if (lTop > lScreenHeight / 2 && lTop + fPopup->height() > lScreenHeight)
    lAt.ry() -= fPopup->height() + height();
  fPopup->move(lAt);
  fPopup->show();
}

void TQivCustomPopupPanel::SetFocused(bool pFocused)
{
  // The field stays drawn focused while its popup, another window, has the focus.
  TQivRoundablePanel::SetFocused(pFocused || PopupVisible());
}

void TQivCustomPopupPanel::PopupShown()
{
  SetFocused(true);
  fComboButton->SetState(bsPressed);
  fComboButton->update();
  Q_EMIT PopupShow(this);
  update();
}

void TQivCustomPopupPanel::PopupHidden()
{
  // Calls the base version, as the frame must now follow the keyboard focus alone, without the
  // override's test for an open popup.
  TQivRoundablePanel::SetFocused(hasFocus() || isAncestorOf(QApplication::focusWidget()));
  if (fComboButton->State() == bsPressed) {
    fComboButton->SetState(bsNormal);
    fComboButton->update();
  }
  Q_EMIT PopupHide(this);
  update();
}

void TQivCustomPopupPanel::ArrangeComboButton()
{
  const int lHalf = BorderWidth() / 2;
  // With a width of 200 and a border of 2 the button starts at 181 and leaves one pixel free at
  // the right.
  fComboButton->setGeometry(width() - cComboButtonWidth - lHalf, lHalf, cComboButtonWidth, height() - lHalf);
}

void TQivCustomPopupPanel::ArrangeCaption()
{
  // Measuring a fixed sample keeps the line's height the same for every text, even an empty one.
  const int lHeight = fCaptionLabel->fontMetrics().boundingRect(QString::fromUtf16(cCaptionSample)).height();
  // A field 200 wide leaves 200 - 6 - 18 = 176 for the text; a very narrow one gives 0, not a
  // negative width.
  const int lWidth = std::max(width() - 2 * cCaptionInset - fComboButton->width(), 0);
  fCaptionPanel->setGeometry(cCaptionInset, (height() - lHeight) / 2, lWidth, lHeight);
  fCaptionLabel->setGeometry(fCaptionPanel->rect());
}

void TQivCustomPopupPanel::CaptionEditChange(QObject*) {}

void TQivCustomPopupPanel::UpdateCaptionFromPopup() {}

// Runs before the filter's own Alt+Down test and returns nothing, so an override sees that key but
// cannot hold it back.
void TQivCustomPopupPanel::CaptionEditKeyDown(QKeyEvent*) {}

void TQivCustomPopupPanel::resizeEvent(QResizeEvent* pEvent)
{
  TQivRoundablePanel::resizeEvent(pEvent);
  ArrangeComboButton();
  ArrangeCaption();
}

void TQivCustomPopupPanel::mousePressEvent(QMouseEvent* pEvent)
{
  pEvent->accept();
  TogglePopup();
}

void TQivCustomPopupPanel::keyPressEvent(QKeyEvent* pEvent)
{
  // Arrow keys may carry the keypad modifier, which is masked out; Alt with a further modifier
  // does not match.
  if (pEvent->key() == Qt::Key_Down && (pEvent->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
    TogglePopup();
    return;
  }
  TQivRoundablePanel::keyPressEvent(pEvent);
}

void TQivCustomPopupPanel::changeEvent(QEvent* pEvent)
{
  if (pEvent->type() == QEvent::FontChange) {
    fCaptionLabel->setFont(font());
    ApplyAutoHeight();
    // Needed even after ApplyAutoHeight, which causes no resize when it is off or the height stays
    // the same.
    ArrangeCaption();
  } else if (pEvent->type() == QEvent::EnabledChange) {
    fCaptionLabel->setEnabled(isEnabled());
  }
  TQivRoundablePanel::changeEvent(pEvent);
}

void TQivCustomPopupPanel::enterEvent(QEnterEvent* pEvent)
{
  // Only a normal button turns hot, so the pressed look of an open popup survives the mouse
  // passing over.
  if (fComboButton->State() == bsNormal) {
    fComboButton->SetState(bsHot);
    fComboButton->update();
  }
  TQivRoundablePanel::enterEvent(pEvent);
}

void TQivCustomPopupPanel::leaveEvent(QEvent* pEvent)
{
  if (fComboButton->State() == bsHot) {
    fComboButton->SetState(bsNormal);
    fComboButton->update();
  }
  TQivRoundablePanel::leaveEvent(pEvent);
}

bool TQivCustomPopupPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fPopup) {
    switch (pEvent->type()) {
    case QEvent::Show: PopupShown(); break;
    case QEvent::Hide: PopupHidden(); break;
    case QEvent::MouseButtonPress: {
      // A press on the field closes the popup; it must not reach the field again and
      // reopen it.
      const QPoint lAt = static_cast<QMouseEvent*>(pEvent)->globalPosition().toPoint();
      fPopup->setAttribute(Qt::WA_NoMouseReplay, rect().contains(mapFromGlobal(lAt)));
      break;
    }
    default: break;
    }
  } else if (pWatched == fCaptionLabel && pEvent->type() == QEvent::KeyPress) {
    auto* lKey = static_cast<QKeyEvent*>(pEvent);
    CaptionEditKeyDown(lKey);
    if (lKey->key() == Qt::Key_Down && (lKey->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
      TogglePopup();
      // Consumed, because a key the line edit leaves unused travels up to the field, whose
      // keyPressEvent would toggle the popup again.
      return true;
    }
  }
  return TQivRoundablePanel::eventFilter(pWatched, pEvent);
}

QAccessibleInterface* MakeDropDownFieldAccessible(QObject* pObject)
{
  auto* lWidget = qobject_cast<QWidget*>(pObject);
  return lWidget ? new QAccessibleWidget(lWidget, QAccessible::ComboBox) : nullptr;
}
