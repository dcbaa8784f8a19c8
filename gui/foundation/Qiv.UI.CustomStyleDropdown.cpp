#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTextCursor>
#include <cmath>

namespace {

constexpr int cButtonSide = 18;

// A five-pointed star in pColor, outlined or filled.
QPixmap Star(const QColor& pColor, bool pFilled)
{
  QPixmap lPixmap(16, 16);
  lPixmap.fill(Qt::transparent);
  QPainter lPainter(&lPixmap);
  lPainter.setRenderHint(QPainter::Antialiasing);
  QPainterPath lStar;
  for (int i = 0; i < 10; ++i) {
    const double lRadius = i % 2 == 0 ? 7.0 : 3.0;
    const double lAngle = -M_PI / 2 + i * M_PI / 5;
    const QPointF lPoint(8 + lRadius * std::cos(lAngle), 8.5 + lRadius * std::sin(lAngle));
    if (i == 0)
      lStar.moveTo(lPoint);
    else
      lStar.lineTo(lPoint);
  }
  lStar.closeSubpath();
  lPainter.setPen(QPen(pColor, 1.2));
  lPainter.setBrush(pFilled ? QBrush(pColor) : QBrush(Qt::NoBrush));
  lPainter.drawPath(lStar);
  return lPixmap;
}

} // namespace

// ---- buttons

TQivCustomStyleDropdownButton::TQivCustomStyleDropdownButton(QWidget* pParent)
    : TQivSpeedButton(pParent)
{
  SetFlat(true);
  setFocusPolicy(Qt::NoFocus);
  setIconSize(QSize(16, 16));
  setFixedSize(cButtonSide, cButtonSide);
  setCursor(Qt::ArrowCursor);
}

void TQivCustomStyleDropdownButton::paintEvent(QPaintEvent*)
{
  // the picture alone: no frame, no background
  QPainter lPainter(this);
  const QIcon::Mode lMode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
  icon().paint(&lPainter, rect(), Qt::AlignCenter, lMode);
}

TQivBookmarkButton::TQivBookmarkButton(QWidget* pParent)
    : TQivCustomStyleDropdownButton(pParent)
{
  setAccessibleName(ResStr("Bookmark"));
  ApplyImages();
}

void TQivBookmarkButton::SetIsBookmark(bool pValue)
{
  fIsBookmark = pValue;
  ApplyImages();
}

void TQivBookmarkButton::ApplyImages()
{
  // grey outline, its hot picture in the text colour; a bookmark filled in the text colour
  const bool lDark = TUIAppearance::IsDark(palette());
  const QColor lText = lDark ? QColor(Qt::white) : QColor(Qt::black);
  QIcon lIcon;
  if (fIsBookmark)
    lIcon.addPixmap(Star(lText, true), QIcon::Normal);
  else {
    lIcon.addPixmap(Star(QColor(Qt::gray), false), QIcon::Normal);
    lIcon.addPixmap(Star(lText, false), QIcon::Active);
  }
  setIcon(lIcon);
}

void TQivBookmarkButton::changeEvent(QEvent* pEvent)
{
  TQivCustomStyleDropdownButton::changeEvent(pEvent);
  if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::StyleChange)
    ApplyImages();
}

// ---- TQivCustomStyleDropdown

TQivCustomStyleDropdown::TQivCustomStyleDropdown(QWidget* pParent)
    : TQivPopupPanel<TQivListBoxPopup>(pParent)
    , fEdit(new TQivCustomStyleEdit(this))
    , fBookmarkButton(new TQivBookmarkButton(this))
    , fLeftButton(new TQivCustomStyleDropdownButton(this))
    , fDeleteTextButton(new TQivCustomStyleDropdownButton(this))
{
  setObjectName(QStringLiteral("CustomStyleDropdown"));
  setAccessibleName(ResStr("Search"));
  // the edit takes the focus for the control
  setFocusPolicy(Qt::NoFocus);
  setFocusProxy(fEdit);
  SetReadOnly(true);
  fEdit->setObjectName(QStringLiteral("EditField"));
  fEdit->setFrameShape(QFrame::NoFrame);
  fEdit->setAccessibleName(ResStr("Search"));
  fEdit->installEventFilter(this);
  fDeleteTextButton->setObjectName(QStringLiteral("DeleteTextButton"));
  fDeleteTextButton->setAccessibleName(ResStr("Clear"));
  fDeleteTextButton->setToolTip(ResStr("Clear"));
  fBookmarkButton->setObjectName(QStringLiteral("BookmarkButton"));
  fBookmarkButton->hide();
  fLeftButton->setObjectName(QStringLiteral("LeftButton"));
  fLeftButton->setAccessibleName(ResStr("Search options"));
  fLeftButton->hide();
  ComboButton()->setAccessibleName(ResStr("Earlier searches"));

  SetPopup(new TQivListBoxPopup(this));
  // the list never takes the focus from the edit
  Popup()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  Popup()->setAttribute(Qt::WA_ShowWithoutActivating);
  Popup()->AddFocussableControl(fEdit);
  Popup()->AddTriggerControl(this);
  Popup()->AddTriggerControl(ComboButton());
  connect(ListBox(), &QListWidget::itemClicked, this, &TQivCustomStyleDropdown::ListClicked);
  connect(fDeleteTextButton, &QToolButton::clicked, this, [this] {
    fEdit->SetText(QString());
    Q_EMIT DeleteTextButtonClicked();
  });
  connect(fEdit, &TQivCustomStyleEdit::PlainTextChanged, this, &TQivCustomStyleDropdown::EditChanged);
  connect(fEdit, &TQivCustomStyleEdit::PopupClosed, this, &TQivCustomStyleDropdown::PopupClosed);
  EditChanged();
  ApplyStyle();
  ArrangeButtons();
}

TQivCustomStyleDropdown::~TQivCustomStyleDropdown()
{
  if (Popup())
    Popup()->removeEventFilter(this);
  disconnect(fEdit, nullptr, this, nullptr);
}

QListWidget* TQivCustomStyleDropdown::ListBox() const
{
  return Popup()->Dropdown();
}

int TQivCustomStyleDropdown::Add(const QString& pString)
{
  fItems.append(pString);
  return int(fItems.size()) - 1;
}

int TQivCustomStyleDropdown::ItemIndex() const
{
  return ListBox()->currentRow();
}

void TQivCustomStyleDropdown::SetItemIndex(int pIndex)
{
  ListBox()->setCurrentRow(pIndex);
}

void TQivCustomStyleDropdown::SetTextHint(const QString& pValue)
{
  fEdit->SetTextHint(pValue);
}

void TQivCustomStyleDropdown::SetCustomStyleMapping(TStringCustomStyleMappingFunction pMapping)
{
  fEdit->SetCustomStyleMapping(std::move(pMapping));
}

void TQivCustomStyleDropdown::SetShowComboButton(bool pValue)
{
  ComboButton()->setVisible(pValue);
  ArrangeButtons();
}

void TQivCustomStyleDropdown::SetShowBookmarkButton(bool pValue)
{
  fBookmarkButton->setVisible(pValue);
  ArrangeButtons();
}

void TQivCustomStyleDropdown::SetShowLeftButton(bool pValue)
{
  fLeftButton->setVisible(pValue);
  ArrangeButtons();
}

void TQivCustomStyleDropdown::SetShowDeleteTextButton(bool pValue)
{
  fDeleteTextButton->setVisible(pValue);
  ArrangeButtons();
}

void TQivCustomStyleDropdown::SetLeftButtonImage(const QIcon& pLight, const QIcon& pDark)
{
  fLeftButtonImage = pLight;
  fLeftButtonImageDark = pDark;
  UpdateLeftButtonImage();
}

void TQivCustomStyleDropdown::UpdateLeftButtonImage()
{
  fLeftButton->setIcon(TUIAppearance::IsDark(palette()) && !fLeftButtonImageDark.isNull() ? fLeftButtonImageDark
                                                                                          : fLeftButtonImage);
}

void TQivCustomStyleDropdown::ArrangeButtons()
{
  // from the right: the drop-down button, the bookmark button, the clear button left of it
  const int lHalf = BorderWidth() / 2;
  int lRight = width() - lHalf;
  if (ShowComboButton())
    lRight = ComboButton()->geometry().left();
  const int lTop = (height() - cButtonSide) / 2;
  for (QWidget* lButton : {static_cast<QWidget*>(fBookmarkButton), static_cast<QWidget*>(fDeleteTextButton)})
    if (!lButton->isHidden()) {
      lRight -= cButtonSide;
      lButton->move(lRight, lTop);
    }
  int lLeft = lHalf + 1;
  if (!fLeftButton->isHidden()) {
    fLeftButton->move(lLeft + 2, lTop);
    lLeft += cButtonSide + 5;
  }
  const int lEditHeight = qMin(height() - 2 * lHalf, fEdit->sizeHint().height());
  fEdit->setGeometry(lLeft, (height() - lEditHeight) / 2, qMax(0, lRight - lLeft - 1), lEditHeight);
}

void TQivCustomStyleDropdown::resizeEvent(QResizeEvent* pEvent)
{
  TQivPopupPanel<TQivListBoxPopup>::resizeEvent(pEvent);
  ArrangeButtons();
}

void TQivCustomStyleDropdown::mousePressEvent(QMouseEvent* pEvent)
{
  // a press on the panel's own surface opens nothing
  pEvent->accept();
}

void TQivCustomStyleDropdown::changeEvent(QEvent* pEvent)
{
  TQivPopupPanel<TQivListBoxPopup>::changeEvent(pEvent);
  if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::StyleChange)
    ApplyStyle();
}

void TQivCustomStyleDropdown::ApplyStyle()
{
  SetColor(clWindow);
  SetClientStyled(!TUIAppearance::IsDark(palette()));
  UpdateLeftButtonImage();
}

void TQivCustomStyleDropdown::SetClientStyled(bool pValue)
{
  fClientStyled = pValue;
  ApplyClientColours();
}

void TQivCustomStyleDropdown::ApplyClientColours()
{
  if (fClientStyled) {
    // no colour of their own: the palettes around them paint them
    fEdit->setPalette(QPalette());
    if (Popup())
      Popup()->setPalette(QPalette());
    return;
  }
  const QColor lColor = ResolvedColor(Color(), palette());
  QPalette lEdit;
  lEdit.setColor(QPalette::Base, lColor);
  fEdit->setPalette(lEdit);
  if (!Popup())
    return;
  // every role set, so that none falls back to the application's palette
  QPalette lList;
  for (const QPalette::ColorGroup lGroup : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (int lRole = 0; lRole < QPalette::NColorRoles; ++lRole)
      if (lRole != QPalette::NoRole)
        lList.setBrush(lGroup, QPalette::ColorRole(lRole), palette().brush(lGroup, QPalette::ColorRole(lRole)));
  lList.setColor(QPalette::Base, lColor);
  Popup()->setPalette(lList);
}

bool TQivCustomStyleDropdown::PopupIsVisible() const
{
  return Popup() && Popup()->isVisible();
}

void TQivCustomStyleDropdown::TogglePopup()
{
  OpenHistory();
}

void TQivCustomStyleDropdown::FillList(const QString& pPrefix, bool pFilter)
{
  QListWidget* lList = ListBox();
  lList->clear();
  const QString lPrefix = pPrefix.toUpper();
  for (const QString& lItem : std::as_const(fItems)) {
    if (lList->count() >= fListCount)
      break;
    if (!pFilter || lItem.toUpper().startsWith(lPrefix))
      lList->addItem(lItem);
  }
}

void TQivCustomStyleDropdown::OpenHistory()
{
  ListBox()->clear();
  Q_EMIT ComboButtonClicked();
  FillList(QString(), false);
  if (ListBox()->count() == 0)
    return;
  if (PopupIsVisible())
    Popup()->close();
  else
    ShowDropDown();
}

void TQivCustomStyleDropdown::ShowDropDown()
{
  if (!isVisible())
    return;
  TQivListBoxPopup* lPopup = Popup();
  const int lHeight = lPopup->ItemHeight() * ListBox()->count() + 2 * ListBox()->frameWidth() + 4;
  if (lPopup->isVisible()) {
    lPopup->resize(lPopup->width(), lHeight);
    return;
  }
  const int lButton = ShowComboButton() ? ComboButton()->width() : 0;
  lPopup->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(qMax(40, width() - lButton), lHeight)));
  lPopup->show();
  lPopup->raise();
  fEdit->setFocus();
}

void TQivCustomStyleDropdown::AcceptMatchingItem()
{
  if (PopupIsVisible()) {
    const QString lText = fEdit->Text();
    for (int i = 0; i < ListBox()->count(); ++i)
      if (ListBox()->item(i)->text().compare(lText, Qt::CaseInsensitive) == 0) {
        if (ListBox()->item(i)->text() != lText)
          fEdit->SetText(ListBox()->item(i)->text());
        break;
      }
  }
  if (Popup())
    Popup()->close();
}

QString TQivCustomStyleDropdown::TextAfterKey(const QString& pText, int pSelStart, int pSelLength, QChar pKey)
{
  QString lText = pText;
  if (pKey == QChar(8)) {
    if (pSelLength > 0)
      lText.remove(pSelStart, pSelLength);
    else if (pSelStart > 0)
      lText.remove(pSelStart - 1, 1);
  } else
    lText.replace(pSelStart, pSelLength, pKey);
  return lText;
}

void TQivCustomStyleDropdown::EditChanged()
{
  const QString lText = fEdit->Text();
  int lMatch = -1;
  for (int i = 0; i < ListBox()->count() && lMatch < 0; ++i)
    if (ListBox()->item(i)->text().compare(lText, Qt::CaseInsensitive) == 0)
      lMatch = i;
  ListBox()->setCurrentRow(lMatch);
  Q_EMIT TextChanged(lText);
  fDeleteTextButton->setIcon(lText.isEmpty() ? QIcon() : style()->standardIcon(QStyle::SP_LineEditClearButton));
  fDeleteTextButton->setEnabled(!lText.isEmpty());
}

void TQivCustomStyleDropdown::ListClicked()
{
  if (fIsArrowDown)
    return;
  if (QListWidgetItem* lItem = ListBox()->currentItem(); lItem && lItem->isSelected()) {
    fEdit->SetText(lItem->text());
    if (Popup())
      Popup()->hide();
    Q_EMIT Clicked();
    return;
  }
  if (Popup())
    Popup()->hide();
}

bool TQivCustomStyleDropdown::EditKeyDown(QKeyEvent* pEvent)
{
  const Qt::KeyboardModifiers lModifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
  const int lKey = pEvent->key();
  bool lConsumed = false;
  if (lKey == Qt::Key_Delete) {
    ListBox()->clear();
    AcceptMatchingItem();
  } else if ((lKey == Qt::Key_Down || lKey == Qt::Key_Up) && lModifiers == Qt::AltModifier) {
    if (Popup())
      Popup()->close();
    return true;
  } else if (lKey == Qt::Key_Down || lKey == Qt::Key_Up) {
    if (!PopupIsVisible())
      OpenHistory();
    // through the entries and a state with none selected
    const int lCount = ListBox()->count();
    if (lCount > 0) {
      const int lCurrent =
          ListBox()->currentItem() && ListBox()->currentItem()->isSelected() ? ListBox()->currentRow() : -1;
      int lNext;
      if (lKey == Qt::Key_Down)
        lNext = lCurrent + 1 >= lCount ? -1 : lCurrent + 1;
      else
        lNext = lCurrent < 0 ? lCount - 1 : lCurrent - 1;
      ListBox()->setCurrentRow(lNext);
    }
    lConsumed = true;
  } else if ((lKey == Qt::Key_Return || lKey == Qt::Key_Enter) &&
             !(lModifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    if (PopupIsVisible())
      ListClicked();
  } else if ((lKey == Qt::Key_Left || lKey == Qt::Key_Right) && lModifiers == Qt::NoModifier && !PopupIsVisible()) {
    QTextCursor lCursor = fEdit->textCursor();
    if (!fEdit->Text().isEmpty() && lCursor.selectionStart() == 0 && lCursor.selectionEnd() == fEdit->Text().size()) {
      lCursor.setPosition(lCursor.selectionStart());
      fEdit->setTextCursor(lCursor);
      lConsumed = true;
    }
  }
  Q_EMIT KeyPressed(pEvent);
  return lConsumed;
}

bool TQivCustomStyleDropdown::EditKeyPress(QKeyEvent* pEvent)
{
  if (fEdit->isReadOnly())
    return false;
  // the list closing under a typed key leaves the text as it is: the key goes in after
  const QScopedValueRollback lTyping(fTyping, true);
  const int lKey = pEvent->key();
  QChar lChar;
  if (lKey == Qt::Key_Backspace)
    lChar = QChar(8);
  else if (lKey == Qt::Key_Return || lKey == Qt::Key_Enter)
    lChar = QChar(13);
  else if (lKey == Qt::Key_Escape)
    lChar = QChar(27);
  else if (!pEvent->text().isEmpty() && pEvent->text().at(0).isPrint() &&
           !(pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    lChar = pEvent->text().at(0);
  else
    return false; // no character: nothing to filter
  if (lChar == QChar(27) && PopupIsVisible()) {
    ListBox()->clear();
    AcceptMatchingItem();
    return true;
  }
  if (fAutoSuggest && lChar != QChar(13) && lChar != QChar(27)) {
    const QTextCursor lCursor = fEdit->textCursor();
    const QString lAfter =
        TextAfterKey(fEdit->Text(), lCursor.selectionStart(), lCursor.selectionEnd() - lCursor.selectionStart(), lChar);
    FillList(lAfter, true);
  }
  if (lChar == QChar(13) || ListBox()->count() == 0 || !fAutoSuggest)
    AcceptMatchingItem();
  else
    ShowDropDown();
  return false;
}

void TQivCustomStyleDropdown::PopupHidden()
{
  TQivPopupPanel<TQivListBoxPopup>::PopupHidden();
  ArrangeButtons();
  if (AutoSelect() && !fTyping)
    fEdit->selectAll();
}

bool TQivCustomStyleDropdown::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fEdit && pEvent->type() == QEvent::KeyPress) {
    auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if (EditKeyDown(lKey))
      return true;
    if (EditKeyPress(lKey))
      return true;
    return false;
  }
  return TQivPopupPanel<TQivListBoxPopup>::eventFilter(pWatched, pEvent);
}
