/*
 * Turns text changes, keys and button clicks into search and reset requests, and keeps a set of
 * prerendered button icons in step with the edit. Each text change passes through TextChanged,
 * which first refreshes the right button and then starts the pause timer or, for an emptied box,
 * reports an empty query at once. UpdateButtonImages redraws the whole icon set and records its
 * size, ShowButtonImages picks from that set by whether there is text, and LayoutButtons places
 * the buttons and reserves their room beside the text. Each of these steps ends by calling the
 * next, so callers enter at the first one whose input changed.
 */
#include "gui/shell/Qiv.Shell.Controls.SearchEdit.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/shell/QivControls.ImageControls.h"

#include <QKeyEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int cWidth = 200;

QToolButton* NewButton(QWidget* pParent)
{
  auto* lButton = new QToolButton(pParent);
  lButton->setAutoRaise(true);
  lButton->setFocusPolicy(Qt::NoFocus);
  // Without its own cursor the button would inherit the edit's text cursor.
  lButton->setCursor(Qt::ArrowCursor);
  lButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  lButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
  return lButton;
}

} // namespace

TQivSearchEdit::TQivSearchEdit(QWidget* pParent)
    : TQivCustomStyleEdit(pParent)
    , fRightButton(NewButton(this))
    , fLeftButton(NewButton(this))
{
  resize(cWidth, sizeHint().height());
  fRightButton->setObjectName(QStringLiteral("SearchEditRightButton"));
  fLeftButton->setObjectName(QStringLiteral("SearchEditLeftButton"));
  fLeftButton->hide();
  // Single shot, and restarted by each change, so a burst of typing ends in one search. The text
  // is read when the timer fires, not when it was started.
  fQuickSearchTimer.setSingleShot(true);
  fQuickSearchTimer.setInterval(cDefaultQuickSearchDelay);
  connect(&fQuickSearchTimer, &QTimer::timeout, this, [this]() { DoInvokeSearch(Text()); });
  connect(this, &TQivCustomStyleEdit::PlainTextChanged, this, &TQivSearchEdit::TextChanged);
  connect(fRightButton, &QToolButton::clicked, this, &TQivSearchEdit::ResetSearch);
  // The pressed picture is set by hand because QIcon has no mode for a button held down. The
  // release puts the normal set back, and Qt emits released before clicked, so this happens before
  // ResetSearch runs.
  connect(fRightButton, &QToolButton::pressed, this, [this]() {
    if (fShowingClear)
      fRightButton->setIcon(fImages[static_cast<int>(TQivSearchEditButtonType::CancelPressed)]);
  });
  connect(fRightButton, &QToolButton::released, this, &TQivSearchEdit::ShowButtonImages);
  UpdateButtonImages();
}

void TQivSearchEdit::SetQuickSearch(bool pQuickSearch)
{
  fQuickSearch = pQuickSearch;
  // A search still waiting for its pause must not fire after the mode was switched off.
  if (!fQuickSearch)
    fQuickSearchTimer.stop();
}

void TQivSearchEdit::SetShowButton(bool pShow)
{
  fShowButton = pShow;
  LayoutButtons();
}

void TQivSearchEdit::SetLeftButtonEnabled(bool pEnabled)
{
  fLeftButtonEnabled = pEnabled;
  ShowButtonImages();
}

void TQivSearchEdit::SetGetButtonSymbolFunction(TSymbolFunction pFunction)
{
  // The redraw calls the new function before this setter returns, so whatever it captures must be
  // ready by then and stay valid for later redraws.
  fGetButtonSymbolFunction = std::move(pFunction);
  UpdateButtonImages();
}

void TQivSearchEdit::SetGetButtonClearSymbolFunction(TSymbolFunction pFunction)
{
  fGetButtonClearSymbolFunction = std::move(pFunction);
  UpdateButtonImages();
}

QChar TQivSearchEdit::GetButtonSymbol() const
{
  const QChar lSymbol = fGetButtonSymbolFunction ? fGetButtonSymbolFunction() : QChar(0);
  return lSymbol.isNull() ? QChar(cSearchSymbol) : lSymbol;
}

QChar TQivSearchEdit::GetButtonClearSymbol() const
{
  const QChar lSymbol = fGetButtonClearSymbolFunction ? fGetButtonClearSymbolFunction() : QChar(0);
  return lSymbol.isNull() ? QChar(cClearSymbol) : lSymbol;
}

void TQivSearchEdit::SetGetButtonIcon(TGetButtonIcon pHandler)
{
  // The handler runs at once, once for each of the five button types, and again on every later
  // redraw.
  fGetButtonIcon = std::move(pHandler);
  UpdateButtonImages();
}

void TQivSearchEdit::SetImages(const QList<QIcon>& pImages)
{
  fUserImages = pImages;
  UpdateButtonImages();
}

QIcon TQivSearchEdit::ButtonImage(TQivSearchEditButtonType pButton) const
{
  return fImages[static_cast<int>(pButton)];
}

TQivSearchEditIconEventArgs TQivSearchEdit::DoGetButtonIcon(TQivSearchEditButtonType pButton)
{
  // Without a handler the arguments keep their defaults (no index, no glyph, not empty), which
  // leads MakeButtonImage to the default symbol.
  TQivSearchEditIconEventArgs lArgs;
  if (fGetButtonIcon)
    fGetButtonIcon(this, pButton, lArgs);
  return lArgs;
}

void TQivSearchEdit::DoInvokeSearch(const QString& pQuery)
{
  Q_EMIT InvokeSearch(pQuery);
}

void TQivSearchEdit::DoReset()
{
  Q_EMIT Reset();
}

int TQivSearchEdit::ButtonSize() const
{
  // The height inside the frame.
  return std::max(8, height() - 2 * frameWidth());
}

QIcon TQivSearchEdit::MakeButtonImage(TQivSearchEditButtonType pButton, int pSize, QChar pDefaultSymbol)
{
  // The handler's answers rank in this order: Empty beats an image index, a valid index beats a
  // glyph, and a glyph beats the default symbol. An index outside the list, such as 3 with two
  // images, falls through to the glyph.
  const TQivSearchEditIconEventArgs lArgs = DoGetButtonIcon(pButton);
  if (lArgs.Empty)
    return {};
  if (lArgs.ImageListIndex >= 0 && lArgs.ImageListIndex < fUserImages.size())
    return fUserImages.at(lArgs.ImageListIndex);
  const QChar lSymbol = lArgs.FontGlyph.isNull() ? pDefaultSymbol : lArgs.FontGlyph;
  // Nothing to draw (the left button's default): no image rather than an empty one.
  if (lSymbol.isNull())
    return {};
  TQivImageFromChar lPicture(this);
  QFont lFont = font();
  // Leaves about 4 pixels around the glyph: a 22 pixel button gets a 14 pixel font. From 14 pixels
  // down the font stays at 6, as a pixel size must be positive.
  lFont.setPixelSize(std::max(6, pSize - 8));
  lPicture.SetFont(lFont);
  lPicture.ColorBackground = clNone;
  lPicture.BrushStyle = Qt::NoBrush;
  lPicture.SetSize(QSize(pSize, pSize));
  const TQivImageFromCharState lState = pButton == TQivSearchEditButtonType::CancelHot       ? bsHot
                                        : pButton == TQivSearchEditButtonType::CancelPressed ? bsPressed
                                                                                             : bsNormal;
  lPicture.Paint(lSymbol, lState, 0, 0);
  return QIcon(QPixmap::fromImage(lPicture.Image()));
}

void TQivSearchEdit::UpdateButtonImages()
{
  const int lSize = ButtonSize();
  // LayoutButtons sizes the buttons by this value and resizeEvent compares against it, so it must
  // change together with the images.
  fImagesSize = lSize;
  using enum TQivSearchEditButtonType;
  fImages[static_cast<int>(Search)] = MakeButtonImage(Search, lSize, GetButtonSymbol());
  fImages[static_cast<int>(Cancel)] = MakeButtonImage(Cancel, lSize, GetButtonClearSymbol());
  fImages[static_cast<int>(CancelHot)] = MakeButtonImage(CancelHot, lSize, GetButtonClearSymbol());
  fImages[static_cast<int>(CancelPressed)] = MakeButtonImage(CancelPressed, lSize, GetButtonClearSymbol());
  // With no default glyph this image stays null unless the handler supplies one, and LayoutButtons
  // then keeps the left button hidden.
  fImages[static_cast<int>(LeftButton)] = MakeButtonImage(LeftButton, lSize, QChar(0));
  // The buttons take their images; no search is asked for.
  ShowButtonImages();
}

void TQivSearchEdit::ShowButtonImages()
{
  using enum TQivSearchEditButtonType;
  // Kept as a member because the pressed handler of the right button needs it to know which role
  // the button has.
  fShowingClear = !Text().isEmpty();
  QIcon lRight;
  if (fShowingClear) {
    // Normal and disabled from Cancel, the pointer over it from CancelHot; pressed is
    // swapped in while the button is down.
    const QIcon& lCancel = fImages[static_cast<int>(Cancel)];
    const QIcon& lHot = fImages[static_cast<int>(CancelHot)];
    const int lSize = fImagesSize;
    if (!lCancel.isNull()) {
      lRight.addPixmap(lCancel.pixmap(lSize), QIcon::Normal);
      lRight.addPixmap(lCancel.pixmap(lSize), QIcon::Disabled);
    }
    if (!lHot.isNull())
      lRight.addPixmap(lHot.pixmap(lSize), QIcon::Active);
  } else
    lRight = fImages[static_cast<int>(Search)];
  fRightButton->setIcon(lRight);
  fRightButton->setAccessibleName(fShowingClear ? ResStr("Clear search") : ResStr("Search"));
  const QIcon& lLeft = fImages[static_cast<int>(LeftButton)];
  fLeftButton->setIcon(lLeft);
  LayoutButtons();
}

void TQivSearchEdit::LayoutButtons()
{
  const int lSize = fImagesSize;
  const QRect lInner = contentsRect();
  const bool lRightShown = fShowButton;
  // Enabling the left button is not enough, it also needs an image; otherwise it would take up
  // room while showing nothing.
  const bool lLeftShown =
      fLeftButtonEnabled && !fImages[static_cast<int>(TQivSearchEditButtonType::LeftButton)].isNull();
  fRightButton->setIconSize(QSize(lSize, lSize));
  fLeftButton->setIconSize(QSize(lSize, lSize));
  // QRect::right() is the last column inside, hence the + 1. With columns 1 to 198 and a size of
  // 22 the button starts at 177 and ends on 198.
  fRightButton->setGeometry(lInner.right() + 1 - lSize, lInner.top() + (lInner.height() - lSize) / 2, lSize, lSize);
  fLeftButton->setGeometry(lInner.left(), lInner.top() + (lInner.height() - lSize) / 2, lSize, lSize);
  fRightButton->setVisible(lRightShown);
  fLeftButton->setVisible(lLeftShown);
  // Keeps the text from running under a visible button; a hidden one gives its room back.
  SetSideMargins(lLeftShown ? lSize : 0, lRightShown ? lSize : 0);
}

void TQivSearchEdit::TextChanged()
{
  ShowButtonImages();
  if (!Text().isEmpty()) {
    // During an update the timer is not started, so text set by code between BeginUpdate and
    // EndUpdate asks for no search.
    if (fQuickSearch && !fUpdating)
      fQuickSearchTimer.start();
    return;
  }
  // Stopped first, or the pending timer would report the empty query a second time. The empty
  // query goes out even with QuickSearch off.
  fQuickSearchTimer.stop();
  if (!fUpdating)
    DoInvokeSearch(QString());
}

void TQivSearchEdit::ResetSearch()
{
  if (Text().isEmpty())
    return;
  fQuickSearchTimer.stop();
  // The handler of Reset clears the text during this call, which runs TextChanged. The flag
  // suppresses the empty search there, so listeners get Reset alone.
  BeginUpdate();
  DoReset();
  EndUpdate();
}

void TQivSearchEdit::Clear()
{
  clear();
}

void TQivSearchEdit::keyPressEvent(QKeyEvent* pEvent)
{
  const bool lEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
  // With QuickSearch on, Enter goes to the base class and the pause timer alone decides when to
  // search.
  if (lEnter && !fQuickSearch) {
    DoInvokeSearch(Text());
    pEvent->accept();
    return;
  }
  if (pEvent->key() == Qt::Key_Escape) {
    ResetSearch();
    // Accepted even when the box is empty and nothing was reset, so Escape does not travel on to a
    // parent such as a dialog.
    pEvent->accept();
    return;
  }
  TQivCustomStyleEdit::keyPressEvent(pEvent);
}

void TQivSearchEdit::resizeEvent(QResizeEvent* pEvent)
{
  TQivCustomStyleEdit::resizeEvent(pEvent);
  // Only a change of height alters the button size, so widening the edit moves the buttons without
  // drawing glyphs again.
  if (ButtonSize() != fImagesSize)
    UpdateButtonImages();
  else
    LayoutButtons();
}

void TQivSearchEdit::changeEvent(QEvent* pEvent)
{
  TQivCustomStyleEdit::changeEvent(pEvent);
  if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::PaletteChange ||
      pEvent->type() == QEvent::StyleChange)
    UpdateButtonImages();
}
