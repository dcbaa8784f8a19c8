/*
 * Implements a navigation item that is painted by hand around a real check box and label, and a
 * scrollable column that holds such items and can be dragged wider. Mouse, keyboard, check box and
 * mnemonic all lead to ActivatePanel, which takes the focus, brings up the linked control and
 * emits Clicked; it does not change the selection, which is set through SetSelected. Setters store
 * a value and then place the children, adapt the width or repaint, as the value requires. The
 * column keeps a stretch as its last layout entry, and its index arithmetic relies on that.
 */
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Corner ellipses of 6: a radius of 3.
constexpr qreal cNavigationCornerRadius = 3;
// Height of the strip at the bottom of an item that holds the caption.
constexpr int cLabelHeight = 20;
// Width of the stretch at the right end of a selected item in Button mode where its colour runs
// out.
constexpr int cFadeWidth = 55;
// Width of the strip for dragging; twice this is the narrowest the area can be dragged to.
constexpr int cGripWidth = 8;

// A navigation item is one of a row of tabs to an assistive program, selected while it is
// the current one.
class TNavigationPanelAccessible : public QAccessibleWidget
{
public:
  explicit TNavigationPanelAccessible(TNavigationPanel* pPanel)
      : QAccessibleWidget(pPanel, QAccessible::PageTab)
  {
  }
  QAccessible::State state() const override
  {
    QAccessible::State lState = QAccessibleWidget::state();
    lState.selectable = true;
    lState.selected = static_cast<const TNavigationPanel*>(widget())->Selected();
    return lState;
  }
};

// Null for objects of another class.
QAccessibleInterface* MakeNavigationPanelAccessible(QObject* pObject)
{
  auto* lPanel = qobject_cast<TNavigationPanel*>(pObject);
  return lPanel ? new TNavigationPanelAccessible(lPanel) : nullptr;
}

} // namespace

// --- TNavigationPanel --------------------------------------------------------------------

TNavigationPanel::TNavigationPanel(QWidget* pParent)
    : QWidget(pParent)
    , fCheckbox(new QCheckBox(this))
    , fLabel(new QLabel(this))
{
  InstallAccessibleFactory(staticMetaObject, &MakeNavigationPanelAccessible);
  // The item itself takes the keyboard focus, and its Space key changes the check box.
  fCheckbox->setFocusPolicy(Qt::NoFocus);
  fCheckbox->setAccessibleName(ResStr("Include"));
  const int lIndicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, fCheckbox);
  fCheckbox->setFixedWidth(lIndicator + 3);
  // Connected to clicked, which setChecked does not send: SetChecked from code therefore does not
  // activate the item.
  connect(fCheckbox, &QCheckBox::clicked, this, &TNavigationPanel::ActivatePanel);
  fLabel->setAlignment(Qt::AlignCenter);
  // Presses on the caption fall through to the item, whose mousePressEvent handles them.
  fLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // The item paints the focus frame for the check box too and has to learn of its focus changes.
  fCheckbox->installEventFilter(this);
  setMinimumHeight(24);
}

// The caption as given, mnemonic marks included; the label shows it with the mnemonic
// letter underlined (a label without a buddy would show the "&" itself).
static const char* const cCaptionProperty = "navigationCaption";

// The caption as rich text (pMarkup) or as plain text, the marks gone: "&&" is one "&", a
// mark before another character underlines it in the markup.
static QString WithoutMnemonicMarks(const QString& pCaption, bool pMarkup)
{
  QString lResult;
  // A mark takes the next character with it, so "&Files" gives "<u>F</u>iles" or "Files", and "A
  // && B" gives "A &amp; B" or "A & B". A "&" at the very end has no character to mark and stays
  // as it is.
  for (qsizetype i = 0; i < pCaption.size(); ++i) {
    bool lMnemonic = false;
    if (pCaption.at(i) == QLatin1Char('&') && i + 1 < pCaption.size()) {
      ++i;
      lMnemonic = pCaption.at(i) != QLatin1Char('&');
    }
    // Escaped one by one, so that a "<" in a caption does not start a tag in the label.
    const QString lChar = pMarkup ? QString(pCaption.at(i)).toHtmlEscaped() : QString(pCaption.at(i));
    lResult += lMnemonic && pMarkup ? QStringLiteral("<u>") + lChar + QStringLiteral("</u>") : lChar;
  }
  return lResult;
}

// Read from the property because the label's text is markup, from which the original marks cannot
// be read back.
QString TNavigationPanel::Caption() const
{
  return fLabel->property(cCaptionProperty).toString();
}

void TNavigationPanel::SetCaption(const QString& pCaption)
{
  fLabel->setProperty(cCaptionProperty, pCaption);
  fLabel->setTextFormat(Qt::RichText);
  fLabel->setText(WithoutMnemonicMarks(pCaption, true));
  setAccessibleName(WithoutMnemonicMarks(pCaption, false));
  // The old shortcut has to go first, or the former letter would go on activating the item. An id
  // of 0 means that none is held, as for a caption without a mnemonic.
  if (fShortcutId != 0)
    releaseShortcut(fShortcutId);
  const QKeySequence lMnemonic = QKeySequence::mnemonic(pCaption);
  fShortcutId = lMnemonic.isEmpty() ? 0 : grabShortcut(lMnemonic);
  ApplyAutoWidth();
}

bool TNavigationPanel::Checked() const
{
  return fCheckbox->isChecked();
}

void TNavigationPanel::SetChecked(bool pChecked)
{
  fCheckbox->setChecked(pChecked);
}

// In Button mode a selected item gives up its right margin and keeps the old value in
// fOldMarginRight, where -1 stands for nothing put aside. A margin of 8 becomes 0 with 8 saved,
// and deselecting brings back 8 and -1. The early return matters here: selecting twice would save
// the 0 and lose the 8.
void TNavigationPanel::SetSelected(bool pSelected)
{
  if (fSelected == pSelected)
    return;
  fSelected = pSelected;
  if (fMode == TNavigationPanelMode::Button) {
    if (pSelected) {
      fOldMarginRight = fMarginRight;
      fMarginRight = 0;
    } else {
      if (fOldMarginRight > 0)
        fMarginRight = fOldMarginRight;
      fOldMarginRight = -1;
    }
  }
  // In Button mode the progress bar starts further right while the item is selected.
  PlaceProgress();
  update();
  // The item's own update covers just its own rectangle; these reach what the two widgets above it
  // draw around it.
  if (QWidget* lParent = parentWidget()) {
    lParent->update();
    if (QWidget* lGrandParent = lParent->parentWidget())
      lGrandParent->update();
  }
}

void TNavigationPanel::SetActivated(bool pActivated)
{
  if (fActivated == pActivated)
    return;
  fActivated = pActivated;
  // An inactive item also leaves the Tab order.
  setFocusPolicy(pActivated ? Qt::StrongFocus : Qt::NoFocus);
  if (!pActivated) {
    QPalette lPalette = fLabel->palette();
    lPalette.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
    fLabel->setPalette(lPalette);
  }
  update();
}

void TNavigationPanel::SetShowCheckbox(bool pShow)
{
  if (fShowCheckbox == pShow)
    return;
  fShowCheckbox = pShow;
  fCheckbox->setVisible(pShow);
  // Called directly because the width change below may not happen, and then no resize event would
  // place the label beside the check box.
  Arrange();
  ApplyAutoWidth();
  update();
}

void TNavigationPanel::SetImageLeft(bool pImageLeft)
{
  fImageLeft = pImageLeft;
  // With the picture on the left the caption moves to the right end, away from it.
  fLabel->setAlignment(pImageLeft ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
  Arrange();
  ApplyAutoWidth();
  update();
}

void TNavigationPanel::SetAutoWidth(bool pAutoWidth)
{
  fAutoWidth = pAutoWidth;
  ApplyAutoWidth();
}

void TNavigationPanel::SetImageList(const QList<QIcon>& pImages, const QSize& pImageSize)
{
  fImageList = pImages;
  fImageSize = pImageSize;
  ApplyAutoWidth();
  update();
}

void TNavigationPanel::SetImageIndex(int pIndex)
{
  if (fImageIndex == pIndex)
    return;
  fImageIndex = pIndex;
  update();
}

void TNavigationPanel::SetHighlightText(const QString& pText)
{
  if (fHighlightText == pText)
    return;
  fHighlightText = pText;
  update();
}

void TNavigationPanel::SetMode(TNavigationPanelMode pMode)
{
  fMode = pMode;
  update();
}

void TNavigationPanel::SetColor(TColor pColor)
{
  fColor = pColor;
  update();
}

// The user edits the raw caption, marks included, so a mnemonic can be changed as well. When the
// dialog is cancelled, nothing changes and no signal is sent; otherwise the new caption is in
// place before CaptionEdited goes out.
bool TNavigationPanel::EditCaption()
{
  const QString lCaption = Caption();
  QString lValue = lCaption;
  if (!TInputQuery::QueryString(Format(ResStr("Rename \"%s\""), {lCaption}),
                                Format(ResStr("Please enter a new Name for \"%s\""), {lCaption}), lValue))
    return false;
  SetCaption(lValue);
  Q_EMIT CaptionEdited(this);
  return true;
}

void TNavigationPanel::SetInProgress(bool pValue)
{
  // The bar's existence is the state itself, so a repeated call with the same value does nothing.
  if (pValue == (fProgress != nullptr))
    return;
  if (!pValue) {
    delete fProgress;
    fProgress = nullptr;
    return;
  }
  fProgress = new QProgressBar(this);
  fProgress->setRange(0, 0); // marquee
  fProgress->setTextVisible(false);
  fProgress->setAccessibleName(ResStr("In progress"));
  PlaceProgress();
  // Needed since the item is usually on screen already, and a child added then stays hidden. It is
  // placed first, so it does not appear at a default position.
  fProgress->show();
}

void TNavigationPanel::PlaceProgress()
{
  if (!fProgress)
    return;
  const int lLeft = fMode == TNavigationPanelMode::Button ? (fSelected ? 7 : 2) : 2;
  // Two pixels high with one row left free below for the border: in an item 24 high it takes the
  // rows 21 and 22. The width leaves 2 pixels on the right and cannot go below 0 in a very narrow
  // item.
  fProgress->setGeometry(lLeft, height() - 2 - 1, std::max(width() - lLeft - 2, 0), 2);
}

int TNavigationPanel::AutoWidthValue() const
{
  // A caption 50 wide gives 56. With a left picture of 16, a check box of 16 and an image index
  // set, the result is 56 + 16 + 16 + 12 = 100. Captions narrower than 20 count as 20.
  int lWidth = std::max(fontMetrics().horizontalAdvance(QString(Caption()).remove(QLatin1Char('&'))), 20) + 6;
  const bool lImages = !fImageList.isEmpty();
  if (fImageLeft && lImages)
    lWidth += fImageSize.width();
  if (fShowCheckbox)
    lWidth += fCheckbox->width();
  if (lImages && fImageIndex != -1)
    lWidth += 2 * 6;
  return lWidth;
}

// The resize leads to resizeEvent and from there back here. That ends because the second resize
// asks for the size already reached, so AutoWidthValue must not depend on the current width.
void TNavigationPanel::ApplyAutoWidth()
{
  if (fAutoWidth)
    resize(AutoWidthValue(), height());
}

void TNavigationPanel::Arrange()
{
  int lLeft = 0;
  if (fShowCheckbox) {
    fCheckbox->setGeometry(6, 1, fCheckbox->width(), std::max(height() - 2, 0));
    // QRect's right() is the last pixel inside, hence the + 1: a check box 16 wide at x 6 ends at
    // 21, and the rest starts at 22. The painting of the picture uses the same edge.
    lLeft = fCheckbox->geometry().right() + 1;
  }
  const QRect lMain(lLeft, 0, std::max(width() - lLeft, 0), height());
  // Both branches put the caption at the bottom: in an item 24 high it takes the rows 4 to 23.
  // With a left picture it ends 6 pixels before the right edge and is clipped to the item's
  // height; otherwise it keeps 12 pixels free on the left and 3 on the right.
  if (fImageLeft)
    fLabel->setGeometry(
        lMain.adjusted(0, 0, -6, 0)
            .intersected(QRect(lMain.left(), lMain.bottom() - cLabelHeight + 1, lMain.width(), cLabelHeight)));
  else
    fLabel->setGeometry(lMain.left() + 12, lMain.bottom() - cLabelHeight + 1, std::max(lMain.width() - 15, 0),
                        cLabelHeight);
  PlaceProgress();
}

// The one path for every kind of activation; an inactive item ignores it. Clicked comes last, so
// its receivers find the linked control already brought up.
void TNavigationPanel::ActivatePanel()
{
  if (!fActivated)
    return;
  setFocus(Qt::OtherFocusReason);
  if (QWidget* lTarget = fFocusControl) {
    QWidget* lParent = lTarget->parentWidget();
    // A page of a QTabWidget sits in a stack inside that widget. Switching the stack alone would
    // leave the tab bar on the old tab, so the tab widget is told as well.
    if (auto* lStack = qobject_cast<QStackedWidget*>(lParent)) {
      lStack->setCurrentWidget(lTarget);
      if (auto* lTabs = qobject_cast<QTabWidget*>(lStack->parentWidget()))
        lTabs->setCurrentWidget(lTarget);
    } else {
      lTarget->show();
    }
  }
  Q_EMIT Clicked(this);
}

bool TNavigationPanel::HasFocusHere() const
{
  return hasFocus() || fCheckbox->hasFocus();
}

QColor TNavigationPanel::AccentColor() const
{
  return fMode == TNavigationPanelMode::Tab ? ResolvedColor(clWindow, palette()) : palette().color(QPalette::Highlight);
}

QColor TNavigationPanel::BackgroundColor() const
{
  const QColor lColor = ResolvedColor(fColor, palette());
  // Only an active item reacts to the mouse. The change goes away from the extreme, so it can be
  // seen on both kinds of colour: dark ones get lighter, light ones darker.
  if (!(fHot && fActivated))
    return lColor;
  const TColor lPlain = FromQColor(lColor);
  return ToQColor(TColorHelper::ChangeLuminance(lPlain, TColorHelper::IsDark(lPlain) ? 0.1 : -0.1));
}

QColor TNavigationPanel::LineColor() const
{
  const QColor lColor = ResolvedColor(fColor, palette());
  if (fMode == TNavigationPanelMode::Tab) {
    if (HasFocusHere())
      return TColorHelper::IsDark(FromQColor(lColor)) ? palette().color(QPalette::Text)
                                                      : palette().color(QPalette::Dark);
    // Without selection or focus the border takes the item's own colour and does not stand out.
    return fSelected ? ResolvedColor(clActiveBorder, palette()) : lColor;
  }
  return HasFocusHere() ? AccentColor() : ResolvedColor(clActiveBorder, palette());
}

void TNavigationPanel::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  lPainter.setRenderHint(QPainter::Antialiasing, true);
  const QColor lBackground = BackgroundColor();
  const QColor lLine = LineColor();
  // The half pixel puts the one pixel pen on pixel centres, which keeps lines sharp with
  // antialiasing on.
  const QRectF lAll = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  lPainter.setPen(lLine);
  lPainter.setBrush(lBackground);
  const bool lFocus = HasFocusHere();
  switch (fMode) {
  case TNavigationPanelMode::Tab:
    if (fSelected)
      lPainter.setBrush(AccentColor());
    // The extra 3 at the bottom equals the corner radius, so the lower corners and the lower line
    // fall outside the widget and are clipped: the tab stands open at the bottom.
    lPainter.drawRoundedRect(lAll.adjusted(0, 0, 0, 3), cNavigationCornerRadius, cNavigationCornerRadius);
    break;
  case TNavigationPanelMode::LeftTab:
    lPainter.setRenderHint(QPainter::Antialiasing, false);
    // A selected item gets no line on its right side and so joins what lies there; the others are
    // closed by one.
    if (fSelected) {
      lPainter.setPen(palette().color(QPalette::Button));
      lPainter.setBrush(palette().color(QPalette::Button));
      lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
      lPainter.setPen(lLine);
      lPainter.drawLine(0, height() - 1, width(), height() - 1);
    } else {
      lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
      lPainter.setPen(lLine);
      lPainter.drawLine(0, height() - 1, width(), height() - 1);
      lPainter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    if (lFocus) {
      lPainter.setPen(AccentColor());
      lPainter.setBrush(Qt::NoBrush);
      // The focus frame keeps the right side open for a selected item too.
      if (fSelected)
        lPainter.drawPolyline(
            QPolygon({QPoint(width(), 0), QPoint(0, 0), QPoint(0, height() - 1), QPoint(width(), height() - 1)}));
      else
        lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    break;
  case TNavigationPanelMode::Button:
    lPainter.drawRoundedRect(lAll, cNavigationCornerRadius, cNavigationCornerRadius);
    if (fSelected) {
      lPainter.setRenderHint(QPainter::Antialiasing, false);
      // The accent bar: both corners belong to the rectangle, so it covers x 5 to 7, and in an
      // item 24 high the rows 5 to 18.
      lPainter.fillRect(QRect(QPoint(5, 5), QPoint(5 + 3 - 1, height() - 5 - 1)), AccentColor());
      lPainter.setRenderHint(QPainter::Antialiasing, true);
    }
    if (lFocus) {
      lPainter.setPen(AccentColor());
      lPainter.setBrush(Qt::NoBrush);
      lPainter.drawRoundedRect(lAll, cNavigationCornerRadius, cNavigationCornerRadius);
    }
    if (fSelected) {
      // The selected item fades into the content beside it.
      const QRect lFade(width() - cFadeWidth, 0, cFadeWidth, height());
      lPainter.setRenderHint(QPainter::Antialiasing, false);
      lPainter.setPen(lLine);
      lPainter.setBrush(lBackground);
      // Covers the rounded right end, and the focus frame there, with a square one. The gradient
      // then fills everything but the top and bottom rows, so the upright lines vanish and only
      // those two run on to the edge. In an item 200 wide this starts at x 145.
      lPainter.drawRect(lFade.adjusted(0, 0, -1, -1));
      const QRect lInner = lFade.adjusted(0, 1, 0, -1);
      QLinearGradient lGradient(lInner.topLeft(), lInner.topRight());
      lGradient.setColorAt(0, lBackground);
      lGradient.setColorAt(1, palette().color(QPalette::Window));
      lPainter.fillRect(lInner, lGradient);
    }
    break;
  }
  // The picture.
  if (fImageIndex >= 0 && fImageIndex < fImageList.size()) {
    const int lMainLeft = fShowCheckbox ? fCheckbox->geometry().right() + 1 : 0;
    const int lMainWidth = width() - lMainLeft;
    // Half the width serves for both directions, so pictures are taken to be square.
    const double lHalf = fImageSize.width() / 2.0;
    QPoint lAt;
    if (fImageLeft) {
      int x = lMainLeft + 6;
      // While a margin is put aside, the picture moves left by both values: with 0 current and 8
      // saved it starts 8 pixels earlier.
      if (fOldMarginRight != -1)
        x -= fMarginRight + fOldMarginRight;
      lAt = QPoint(x, qRound(height() / 2.0 - lHalf));
    } else {
      // Centred in the space above the caption: in an item 44 high with a label of 20, a picture
      // of 16 starts at y 4.
      lAt = QPoint(lMainLeft + qRound(lMainWidth / 2.0 - lHalf), qRound((height() - fLabel->height()) / 2.0 - lHalf));
    }
    fImageList.at(fImageIndex)
        .paint(&lPainter, QRect(lAt, fImageSize), Qt::AlignCenter, fActivated ? QIcon::Normal : QIcon::Disabled);
  }
  // The count badge.
  if (!fHighlightText.isEmpty()) {
    const QSize lText = fontMetrics().size(Qt::TextSingleLine, fHighlightText);
    // Ends 3 pixels before the right edge: a text 10 wide in an item of 100 gives a badge from 72
    // to 97.
    const QRectF lBadge(qRound(width() - (lText.width() + 6 * 3.0)), 3, lText.width() + 5 * 3, lText.height() + 3);
    QColor lFill = palette().color(QPalette::Text);
    lFill.setAlpha(160);
    // Switched on again, as some of the modes above leave it off.
    lPainter.setRenderHint(QPainter::Antialiasing, true);
    lPainter.setPen(Qt::NoPen);
    lPainter.setBrush(lFill);
    lPainter.drawRoundedRect(lBadge, 4, 4);
    lPainter.setPen(palette().color(QPalette::Base));
    lPainter.drawText(lBadge, Qt::AlignCenter, fHighlightText);
  }
}

// The children are placed first for the size at hand; if the automatic width differs, a further
// resize event places them again.
void TNavigationPanel::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  Arrange();
  ApplyAutoWidth();
}

void TNavigationPanel::keyPressEvent(QKeyEvent* pEvent)
{
  // The base class marks the event as ignored and nothing here accepts it again, so the parent
  // widget gets these keys as well.
  QWidget::keyPressEvent(pEvent);
  switch (pEvent->key()) {
  case Qt::Key_Space:
    ActivatePanel();
    // Asked again after the first activation, since a receiver of Clicked may have deactivated the
    // item. Clicked goes out twice for one Space, before and after the check box changes, because
    // setChecked itself sends no click.
    if (fActivated) {
      fCheckbox->setChecked(!fCheckbox->isChecked());
      ActivatePanel(); // the check box's change counts as its click
    }
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter: ActivatePanel(); break;
  case Qt::Key_F2:
    if (fEditable && fActivated)
      EditCaption();
    break;
  default: break;
  }
}

void TNavigationPanel::mousePressEvent(QMouseEvent* pEvent)
{
  if (!fActivated)
    return;
  // Sent for any button and before the activation, so a receiver can react to a right click, which
  // does not activate the item.
  Q_EMIT MouseDown(this, pEvent->button(), pEvent->modifiers(), pEvent->position().toPoint());
  if (pEvent->button() == Qt::LeftButton)
    ActivatePanel();
}

bool TNavigationPanel::event(QEvent* pEvent)
{
  // The shortcut grabbed in SetCaption arrives here. It counts as handled even when the item is
  // inactive or hidden and nothing happens.
  if (pEvent->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(pEvent)->shortcutId() == fShortcutId) {
    if (fActivated && isVisible())
      ActivatePanel();
    return true;
  }
  return QWidget::event(pEvent);
}

void TNavigationPanel::enterEvent(QEnterEvent* pEvent)
{
  fHot = true;
  update();
  QWidget::enterEvent(pEvent);
}

void TNavigationPanel::leaveEvent(QEvent* pEvent)
{
  fHot = false;
  update();
  QWidget::leaveEvent(pEvent);
}

void TNavigationPanel::focusInEvent(QFocusEvent* pEvent)
{
  QWidget::focusInEvent(pEvent);
  if (fActivated)
    update();
}

void TNavigationPanel::focusOutEvent(QFocusEvent* pEvent)
{
  QWidget::focusOutEvent(pEvent);
  if (fActivated)
    update();
}

void TNavigationPanel::changeEvent(QEvent* pEvent)
{
  // The width comes from the font's metrics, so another font needs another width.
  if (pEvent->type() == QEvent::FontChange)
    ApplyAutoWidth();
  QWidget::changeEvent(pEvent);
}

bool TNavigationPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Only watches: the event goes on to the check box in every case.
  if (pWatched == fCheckbox && (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::FocusOut) && fActivated)
    update();
  return QWidget::eventFilter(pWatched, pEvent);
}

// --- TNavigationArea ---------------------------------------------------------------------

TNavigationArea::TNavigationArea(QWidget* pParent)
    : TCompositedScrollBox(pParent)
    , fContentPanel(new QWidget)
    , fContentLayout(new QVBoxLayout(fContentPanel))
    , fGrip(new QWidget(this))
{
  setFrameShape(QFrame::NoFrame);
  // The scroll bar on the left, the items laid out left to right.
  setLayoutDirection(Qt::RightToLeft);
  // Set explicitly, since the content would otherwise inherit the reversed direction of the area.
  fContentPanel->setLayoutDirection(Qt::LeftToRight);
  fContentLayout->setContentsMargins(0, 0, 0, 0);
  fContentLayout->setSpacing(2);
  // Takes up the spare height, so the items stay together at the top.
  fContentLayout->addStretch();
  setWidget(fContentPanel);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAccessibleName(ResStr("Navigation"));
  fGrip->setCursor(Qt::SizeHorCursor);
  fGrip->setAccessibleName(ResStr("Resize"));
  fGrip->installEventFilter(this);
  PlaceGrip();
}

void TNavigationArea::AddControl(QWidget* pControl)
{
  // Inserts before the stretch, which makes this the last item.
  fContentLayout->insertWidget(fContentLayout->count() - 1, pControl);
}

// Gives -1 for a widget that was not added.
int TNavigationArea::GetControlIndex(QWidget* pControl) const
{
  return fContentLayout->indexOf(pControl);
}

void TNavigationArea::SetControlIndex(QWidget* pControl, int pIndex)
{
  // Taken before the removal. With three items and the stretch the count is 4 and the last index
  // 2; once the item is out, position 2 is again the one just before the stretch. An index outside
  // the range is moved to the nearest end.
  const int lLast = fContentLayout->count() - 2; // the stretch ends the list
  if (fContentLayout->indexOf(pControl) < 0 || lLast < 0)
    return;
  fContentLayout->removeWidget(pControl);
  fContentLayout->insertWidget(std::clamp(pIndex, 0, lLast), pControl);
}

int TNavigationArea::Spacing() const
{
  return fContentLayout->spacing();
}

void TNavigationArea::SetSpacing(int pSpacing)
{
  fContentLayout->setSpacing(pSpacing);
}

void TNavigationArea::SetGradientColor(TColor pColor)
{
  fGradientColor = pColor;
  // The colours are used in the painting of the grip alone, so nothing else needs a repaint.
  fGrip->update();
}

void TNavigationArea::SetRightBorderColor(TColor pColor)
{
  fRightBorderColor = pColor;
  fGrip->update();
}

void TNavigationArea::PlaceGrip()
{
  // The strip moves left of a visible scroll bar on the right; ours is on the left.
  fGrip->setGeometry(width() - cGripWidth, 0, cGripWidth, height());
  // Keeps the grip above the scrolled content, which reaches below it and would otherwise hide it
  // and take its mouse events.
  fGrip->raise();
}

void TNavigationArea::resizeEvent(QResizeEvent* pEvent)
{
  TCompositedScrollBox::resizeEvent(pEvent);
  PlaceGrip();
}

// The grip is a plain QWidget without a class of its own; its painting and dragging are done here.
// Returning true keeps an event from the widget's own handlers, while events not listed go on to
// it.
bool TNavigationArea::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched != fGrip)
    return TCompositedScrollBox::eventFilter(pWatched, pEvent);
  switch (pEvent->type()) {
  case QEvent::Paint: {
    QPainter lPainter(fGrip);
    const QRect lStrip = fGrip->rect();
    if (fGradientColor != clNone) {
      // The gradient runs towards the border's colour, or towards its own start colour when there
      // is no border, lightened by 0.15.
      const TColor lEnd = TColorHelper::ChangeLuminance(
          FromQColor(ResolvedColor(fRightBorderColor == clNone ? fGradientColor : fRightBorderColor, palette())), 0.15);
      QLinearGradient lGradient(lStrip.topLeft(), lStrip.topRight());
      lGradient.setColorAt(0, ResolvedColor(fGradientColor, palette()));
      lGradient.setColorAt(1, ToQColor(lEnd));
      lPainter.fillRect(lStrip, lGradient);
    }
    if (fRightBorderColor != clNone) {
      lPainter.setPen(ResolvedColor(fRightBorderColor, palette()));
      lPainter.drawLine(lStrip.right(), 0, lStrip.right(), lStrip.height() - 1);
    }
    return true;
  }
  case QEvent::MouseButtonPress: {
    auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    if (lMouse->button() == Qt::LeftButton) {
      // Global positions are used because the grip moves along with the edge being dragged, which
      // would shift positions relative to it.
      fDragStartX = qRound(lMouse->globalPosition().x());
      fDragStartWidth = width();
    }
    return true;
  }
  case QEvent::MouseMove:
    if (fDragStartX >= 0) {
      // The width at the press plus the distance moved: pressed at 500 with a width of 200, a move
      // to 540 gives 240. At least 16 remains, so the grip can still be caught.
      const int lWidth =
          fDragStartWidth + qRound(static_cast<QMouseEvent*>(pEvent)->globalPosition().x()) - fDragStartX;
      resize(std::max(lWidth, cGripWidth * 2), height());
    }
    return true;
  // Releasing any button ends the drag; -1 makes later moves do nothing.
  case QEvent::MouseButtonRelease: fDragStartX = -1; return true;
  default: return false;
  }
}
