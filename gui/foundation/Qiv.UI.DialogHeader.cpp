/*
 * Lays out a banner of an icon and two texts by hand inside one coloured panel. The labels are in
 * no layout, so ArrangeTexts must run whenever something changes their size: a new text, a new
 * font or a resize of the panel, which the frame learns of as the panel's event filter. Colours
 * and icon are renewed separately when the appearance notifier reports a change.
 */
#include "gui/foundation/Qiv.UI.DialogHeader.h"

#include "gui/foundation/Qiv.UI.About.h"
#include "gui/foundation/Qiv.UI.Appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Distances in pixels inside the panel. A panel 720 wide leaves 720 - 150 - 30 = 540 for the
// texts.
constexpr int cHeaderTextLeft = 150;
constexpr int cHeaderTextRight = 30;
constexpr int cHeaderTitleTop = 10;
constexpr int cHeaderTitleBottom = 15;
constexpr int cHeaderIconSize = 64;

} // namespace

TDialogHeaderFrame::TDialogHeaderFrame(QWidget* pParent)
    : QFrame(pParent)
{
  setObjectName(QStringLiteral("DialogHeaderFrame"));
  resize(720, cHeaderHeight);
  setMaximumHeight(cHeaderHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);

  fHeaderPanel = new QFrame(this);
  fHeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
  fHeaderPanel->setFixedHeight(cHeaderHeight);
  fHeaderPanel->setFrameShape(QFrame::NoFrame);
  fHeaderPanel->setContentsMargins(1, 1, 1, 1);
  fHeaderPanel->setPalette(BrandPalette(QGuiApplication::palette()));
  // Without this the panel would not paint its palette's background, and the band would stay
  // invisible.
  fHeaderPanel->setAutoFillBackground(true);
  fHeaderPanel->installEventFilter(this);
  lLayout->addWidget(fHeaderPanel);

  fHeaderTitleLabel = new QLabel(fHeaderPanel);
  fHeaderTitleLabel->setObjectName(QStringLiteral("HeaderTitleLabel"));
  fHeaderTitleLabel->setWordWrap(true);
  fHeaderDescriptionLabel = new QLabel(fHeaderPanel);
  fHeaderDescriptionLabel->setObjectName(QStringLiteral("HeaderDescriptionLabel"));
  fHeaderDescriptionLabel->setWordWrap(true);
  fHeaderImage = new QLabel(fHeaderPanel);
  fHeaderImage->setObjectName(QStringLiteral("HeaderImage"));
  fHeaderImage->setGeometry(43, 13, cHeaderIconSize, cHeaderIconSize);
  fHeaderImage->setPixmap(ProductIconPixmap(fHeaderPanel, cHeaderIconSize));
  ApplyFonts();
  ArrangeTexts();
  // With this frame as the context the connection ends when the frame is destroyed.
  connect(&TUIAppearanceNotifier::Instance(), &TUIAppearanceNotifier::Applied, this, [this] { ApplyColors(); });
}

void TDialogHeaderFrame::ApplyColors()
{
  fHeaderPanel->setPalette(BrandPalette(QGuiApplication::palette()));
  fHeaderImage->setPixmap(ProductIconPixmap(fHeaderPanel, cHeaderIconSize));
}

void TDialogHeaderFrame::SetTitle(const QString& pTitle)
{
  fHeaderTitleLabel->setText(pTitle);
  ArrangeTexts();
}

void TDialogHeaderFrame::SetDescription(const QString& pDescription)
{
  fHeaderDescriptionLabel->setText(pDescription);
  ArrangeTexts();
}

void TDialogHeaderFrame::ApplyFonts()
{
  // Both labels get a font of their own, so a later change of the frame's font reaches the title's
  // size and weight only through changeEvent.
  QFont lTitleFont = font();
  lTitleFont.setPixelSize(cTitlePixelSize);
  lTitleFont.setBold(true);
  fHeaderTitleLabel->setFont(lTitleFont);
  fHeaderDescriptionLabel->setFont(font());
}

void TDialogHeaderFrame::changeEvent(QEvent* pEvent)
{
  QFrame::changeEvent(pEvent);
  if (pEvent->type() == QEvent::FontChange) {
    ApplyFonts();
    ArrangeTexts();
  }
}

bool TDialogHeaderFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // The panel already has its new size when the event arrives, so ArrangeTexts measures the right
  // width. The event itself is passed on.
  if (pWatched == fHeaderPanel && pEvent->type() == QEvent::Resize)
    ArrangeTexts();
  return QFrame::eventFilter(pWatched, pEvent);
}

void TDialogHeaderFrame::ArrangeTexts()
{
  // At least 1, so that a panel of 180 pixels or less still gives a valid width.
  const int lWidth = std::max(1, fHeaderPanel->width() - cHeaderTextLeft - cHeaderTextRight);
  const int lTitleHeight = fHeaderTitleLabel->heightForWidth(lWidth);
  if (fHeaderDescriptionLabel->text().isEmpty()) {
    fHeaderDescriptionLabel->hide();
    // A title 20 high in a panel of 90 starts at (90 - 20) / 2 = 35.
    fHeaderTitleLabel->setGeometry(cHeaderTextLeft, (fHeaderPanel->height() - lTitleHeight) / 2, lWidth, lTitleHeight);
    return;
  }
  fHeaderTitleLabel->setGeometry(cHeaderTextLeft, cHeaderTitleTop, lWidth, lTitleHeight);
  // A title 20 high puts the description at 10 + 20 + 15 = 45; a title that wraps pushes it
  // further down.
  const int lTop = cHeaderTitleTop + lTitleHeight + cHeaderTitleBottom;
  fHeaderDescriptionLabel->setGeometry(cHeaderTextLeft, lTop, lWidth, fHeaderDescriptionLabel->heightForWidth(lWidth));
  // Undoes the hide() of an earlier pass with an empty description.
  fHeaderDescriptionLabel->show();
}
