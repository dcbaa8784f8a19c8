/*
 * Builds and runs the modal About window, a frameless dialog of fixed size that draws its own
 * border and is moved by its top strip. The TQivAboutForm constructor creates the widgets, then
 * ApplyBrandColors gives them colours and link texts, and ArrangeControls places them by their
 * resulting sizes. The first of these runs again when the appearance changes, the second when the
 * product link is set. TQivAboutBox configures a form and blocks until it closes; TAboutAction
 * opens that box over the active window.
 */
#include "gui/foundation/Qiv.UI.About.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Product.h"
#include "enumerators/Qiv.Net.URL.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace {

constexpr int cAboutFormWidth = 480;
constexpr int cAboutFormHeight = 320;
constexpr int cAboutLeftMargin = 30;
constexpr int cAboutIconSize = 64;

QColor AboutColor(unsigned pRgb)
{
  return QColor::fromRgb(QRgb(0xFF000000u | pRgb));
}

// The year of the executable's file date; this year when it has none.
int AboutCopyrightYear()
{
  const TQivFileTime lDate = TFile::GetApplicationFileDate();
  // A date at or before the epoch counts as missing. fromSecsSinceEpoch gives local time, so the
  // year is that of the local calendar.
  if (lDate.Date > TQivFileTime::UnixEpoch) {
    const auto lSeconds = static_cast<qint64>((lDate.Date - TQivFileTime::UnixEpoch) / TQivFileTime::TicksPerSecond);
    const QDateTime lTime = QDateTime::fromSecsSinceEpoch(lSeconds);
    if (lTime.isValid())
      return lTime.date().year();
  }
  return QDate::currentDate().year();
}

} // namespace

// Starts from pBase, so roles not set here keep its colours. A dark base gets the window's own
// ground with white as the wanted text; a light one keeps its Base and Text as ground and wish.
// setColor without a group covers active, inactive and disabled alike.
QPalette BrandPalette(const QPalette& pBase)
{
  QPalette lPalette = pBase;
  const bool lDark = TUIAppearance::IsDark(pBase);
  const QColor lGround = lDark ? AboutColor(TQivAboutForm::cBackgroundRgb) : pBase.color(QPalette::Base);
  const QColor lWanted = lDark ? QColor(Qt::white) : pBase.color(QPalette::Text);
  const QColor lText = ReadableTextColor(lGround, lWanted, pBase);
  lPalette.setColor(QPalette::Window, lGround);
  lPalette.setColor(QPalette::Base, lGround);
  lPalette.setColor(QPalette::WindowText, lText);
  lPalette.setColor(QPalette::Text, lText);
  lPalette.setColor(QPalette::Mid, lDark ? AboutColor(TQivAboutForm::cFrameRgb) : pBase.color(QPalette::Mid));
  lPalette.setColor(QPalette::Link, lText);
  lPalette.setColor(QPalette::LinkVisited, lText);
  lPalette.setColor(QPalette::Button, AboutColor(TQivAboutForm::cCloseRgb));
  lPalette.setColor(QPalette::ButtonText, BrandButtonTextColor(lPalette, TQivAboutForm::cCloseRgb));
  return lPalette;
}

QColor BrandButtonTextColor(const QPalette& pBrand, unsigned pRgb)
{
  return ReadableTextColor(AboutColor(pRgb), QColor(Qt::white), pBrand);
}

QPixmap ProductIconPixmap(const QWidget* pWidget, int pSize)
{
  const QIcon lIcon = QGuiApplication::windowIcon();
  if (!lIcon.isNull())
    return lIcon.pixmap(pSize, pSize);
  const qreal lRatio = pWidget->devicePixelRatio();
  // Sized in device pixels but painted in logical ones: 64 at a ratio of 1.5 gives a pixmap of 96
  // by 96, on which the drawing below still runs from 0 to 64. The ratio must be set before the
  // painter opens.
  QPixmap lPixmap(qRound(pSize * lRatio), qRound(pSize * lRatio));
  lPixmap.setDevicePixelRatio(lRatio);
  lPixmap.fill(Qt::transparent);
  QPainter lPainter(&lPixmap);
  lPainter.setRenderHint(QPainter::Antialiasing);
  lPainter.setPen(Qt::NoPen);
  lPainter.setBrush(pWidget->palette().color(QPalette::Button));
  lPainter.drawRoundedRect(QRectF(0, 0, pSize, pSize), pSize / 5.0, pSize / 5.0);
  QFont lFont = pWidget->font();
  lFont.setBold(true);
  lFont.setPixelSize(pSize * 5 / 8);
  lPainter.setFont(lFont);
  lPainter.setPen(pWidget->palette().color(QPalette::ButtonText));
  lPainter.drawText(QRect(0, 0, pSize, pSize), Qt::AlignCenter, TProductInfo::ProductName().left(1).toUpper());
  return lPixmap;
}

TQivAboutForm::TQivAboutForm(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint)
{
  setObjectName(QStringLiteral("QivAboutForm"));
  setWindowTitle(Format(ResStr("About %s"), {TProductInfo::ProductName({piEdition})}));
  setFixedSize(cAboutFormWidth, cAboutFormHeight);

  setPalette(BrandPalette(QGuiApplication::palette()));
  setAutoFillBackground(true);

  auto lLabel = [this](const char* pObjectName, const QString& pText) {
    auto* lResult = new QLabel(pText, this);
    lResult->setObjectName(QLatin1String(pObjectName));
    return lResult;
  };
  fAboutLabel = lLabel("AboutLabel", windowTitle());
  fProductNameLabel = lLabel("ProductNameLabel", TProductInfo::ProductName());
  QFont lNameFont = fProductNameLabel->font();
  lNameFont.setBold(true);
  lNameFont.setPointSize(21);
  fProductNameLabel->setFont(lNameFont);
  fVersionLabel = lLabel("VersionLabel", Format(ResStr("Version %s"), {TProductInfo::Version().ToString()}));
  fBitnessLabel = lLabel("BitnessLabel", TProductInfo::Bitness());
  fBitnessLabel->hide();
  fOutDatedLabel = lLabel("OutDatedLabel", ResStr("OUTDATED"));
  QFont lBold = fOutDatedLabel->font();
  lBold.setBold(true);
  fOutDatedLabel->setFont(lBold);
  fCopyright = lLabel("Copyright", QStringLiteral("Copyright \u00A9 2008-%1 QIV Software - %2")
                                       .arg(AboutCopyrightYear())
                                       .arg(ResStr("All rights reserved")));
  fProgramIcon = lLabel("ProgramIcon", QString());
  fProgramIcon->setPixmap(ProductIconPixmap(this, cAboutIconSize));
  fProgramIcon->setAccessibleName(TProductInfo::ProductName());
  fLogo = lLabel("Logo", QStringLiteral("QIV SOFTWARE"));
  QFont lLogoFont = fLogo->font();
  lLogoFont.setPixelSize(9);
  lLogoFont.setBold(true);
  lLogoFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  fLogo->setFont(lLogoFont);

  fLinkPopupMenu = new QMenu(this);
  fLinkPopupMenu->setObjectName(QStringLiteral("LinkPopupMenu"));
  QAction* lCopy = fLinkPopupMenu->addAction(ResStr("Copy URL"));
  lCopy->setObjectName(QStringLiteral("CopyURL1"));
  // Both actions read the fields when triggered, so one menu serves all links; ShowLinkMenu must
  // fill them before it pops up the menu.
  connect(lCopy, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(fLastLinkTarget); });
  QAction* lOpen = fLinkPopupMenu->addAction(ResStr("Open URL"));
  lOpen->setObjectName(QStringLiteral("OpenURL1"));
  connect(lOpen, &QAction::triggered, this, [this] { QDesktopServices::openUrl(QUrl(fLastLinkOpenCommand)); });

  fWWW = AddLink("WWW", TURL::StripProtocol(TProductInfo::QivHomeURL()));
  fProductHomeLink = AddLink("ProductHomeLink", ResStr("Product Page"));
  fSupport = AddLink("Support", ResStr("Support"));
  fContact = AddLink("Contact", ResStr("Contact"));
  fProductHomeLink->hide();

  fCloseImage = new QToolButton(this);
  fCloseImage->setObjectName(QStringLiteral("CloseImage"));
  fCloseImage->setText(QStringLiteral("\u2715"));
  fCloseImage->setAccessibleName(ResStr("Close"));
  fCloseImage->setAutoRaise(true);
  fCloseImage->setFocusPolicy(Qt::NoFocus);
  connect(fCloseImage, &QToolButton::clicked, this, &QDialog::accept);

  fClosePanel = new QPushButton(ResStr("Close"), this);
  fClosePanel->setObjectName(QStringLiteral("ClosePanel"));
  fClosePanel->setFont(lBold);
  fClosePanel->setFlat(true);
  // A flat button leaves its background unpainted in most styles; the fill shows the palette's
  // Button colour, which SetCloseColor changes on hover.
  fClosePanel->setAutoFillBackground(true);
  fClosePanel->setDefault(true);
  fClosePanel->installEventFilter(this);
  connect(fClosePanel, &QPushButton::clicked, this, &QDialog::accept);

  // Colours come first: the links have no text until ApplyBrandColors sets it, and ArrangeControls
  // measures them by that text.
  ApplyBrandColors();
  ArrangeControls();
  // With this as context the connection ends with the dialog, so a later notification cannot reach
  // a destroyed form.
  connect(&TUIAppearanceNotifier::Instance(), &TUIAppearanceNotifier::Applied, this, [this] { ApplyBrandColors(); });
}

void TQivAboutForm::ApplyBrandColors()
{
  setPalette(BrandPalette(QGuiApplication::palette()));
  // Rich text takes a link's colour from the application's palette unless the link names
  // one: on this window links have the colour of its text.
  for (QLabel* lLink : {fWWW, fProductHomeLink, fSupport, fContact})
    lLink->setText(QStringLiteral("<a href=\"#\" style=\"color: %1\">%2</a>")
                       .arg(palette().color(QPalette::Link).name(), lLink->accessibleName().toHtmlEscaped()));
  // The appearance can change while the pointer rests on the button, when no Enter event follows,
  // so the hover state is asked for directly.
  SetCloseColor(fClosePanel->underMouse() ? cCloseHoverRgb : cCloseRgb);
  fProgramIcon->setPixmap(ProductIconPixmap(this, cAboutIconSize));
}

QLabel* TQivAboutForm::AddLink(const char* pObjectName, const QString& pText)
{
  auto* lLink = new QLabel(this);
  lLink->setObjectName(QLatin1String(pObjectName));
  // The text with its colour comes from ApplyBrandColors.
  lLink->setTextFormat(Qt::RichText);
  lLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Doubles as the store of the plain text: ApplyBrandColors reads it back, escapes it and wraps
  // it in the link, so changing the accessible name changes what is shown next.
  lLink->setAccessibleName(pText);
  lLink->setContextMenuPolicy(Qt::CustomContextMenu);
  // The href is only #, so the real address is looked up at the click. One set later by
  // SetProductHomeLinkUrl is thus picked up without a new connection.
  connect(lLink, &QLabel::linkActivated, this, [this, lLink] { QDesktopServices::openUrl(QUrl(LinkTarget(lLink))); });
  connect(lLink, &QLabel::customContextMenuRequested, this,
          [this, lLink](const QPoint& pPos) { ShowLinkMenu(lLink, lLink->mapToGlobal(pPos)); });
  return lLink;
}

QString TQivAboutForm::LinkTarget(const QLabel* pLink) const
{
  if (pLink == fWWW)
    return TProductInfo::QivHomeURL();
  if (pLink == fProductHomeLink)
    return fProductHomeLinkUrl;
  if (pLink == fSupport)
    return TProductInfo::KnowledgeBasePage();
  if (pLink == fContact)
    return TProductInfo::QivSupportURL();
  return QString();
}

void TQivAboutForm::ShowLinkMenu(QLabel* pLink, const QPoint& pGlobalPos)
{
  fLastLinkTarget = LinkTarget(pLink);
  fLastLinkOpenCommand = fLastLinkTarget;
  fLinkPopupMenu->popup(pGlobalPos);
}

// An empty address hides the link. Visibility has to change before ArrangeControls, which skips
// hidden links and closes the gap they leave.
void TQivAboutForm::SetProductHomeLinkUrl(const QString& pUrl)
{
  fProductHomeLinkUrl = pUrl;
  fProductHomeLink->setVisible(!pUrl.isEmpty());
  ArrangeControls();
}

// Needs no new layout, as ArrangeControls places this label even while it is hidden and derives no
// other position from it.
void TQivAboutForm::SetShowBitness(bool pValue)
{
  fShowBitness = pValue;
  fBitnessLabel->setText(TProductInfo::Bitness());
  fBitnessLabel->setVisible(pValue);
}

// Each position is derived from widgets placed earlier, so the order of the lines matters. lBottom
// and lRight are one past the last pixel, unlike QRect::bottom(), so the added numbers are true
// gaps: margin 30, icon 64 and gap 20 put the product texts at 114.
void TQivAboutForm::ArrangeControls()
{
  const auto lPlace = [](QWidget* pWidget, int pLeft, int pTop) {
    pWidget->adjustSize();
    pWidget->move(pLeft, pTop);
  };
  const auto lBottom = [](const QWidget* pWidget) { return pWidget->y() + pWidget->height(); };
  const auto lRight = [](const QWidget* pWidget) { return pWidget->x() + pWidget->width(); };

  lPlace(fAboutLabel, cAboutLeftMargin, 16);
  fCloseImage->setGeometry(width() - 12 - 20, 8, 20, 20);
  fLogo->setFixedSize(100, 11);
  // isVisibleTo answers as if the dialog were shown; isVisible would be false for its children
  // while the constructor runs.
  fLogo->move(cAboutLeftMargin, fAboutLabel->isVisibleTo(this) ? lBottom(fAboutLabel) + 27 : 30);
  fProgramIcon->setFixedSize(cAboutIconSize, cAboutIconSize);
  fProgramIcon->move(cAboutLeftMargin, lBottom(fLogo) + 20);
  const int lTextLeft = lRight(fProgramIcon) + 20;
  lPlace(fProductNameLabel, lTextLeft, fProgramIcon->y() + 10);
  lPlace(fVersionLabel, lTextLeft, lBottom(fProductNameLabel) + 3);
  lPlace(fBitnessLabel, lTextLeft, lBottom(fVersionLabel) + 2);
  TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  const bool lOutdated = lSettings && lSettings->SoftwareIsOutDated();
  lPlace(fOutDatedLabel, lRight(fVersionLabel) + 10, fVersionLabel->y());
  fOutDatedLabel->setVisible(lOutdated);
  // The rule runs 25 below the icon (paintEvent); the copyright and the links follow it.
  lPlace(fCopyright, cAboutLeftMargin, lBottom(fProgramIcon) + 25 + 14);
  lPlace(fWWW, cAboutLeftMargin, lBottom(fCopyright) + 10);
  int lLinkLeft = lRight(fWWW) + 10;
  for (QLabel* lLink : {fProductHomeLink, fSupport, fContact}) {
    if (!lLink->isVisibleTo(this))
      continue;
    lPlace(lLink, lLinkLeft, fWWW->y());
    lLinkLeft = lRight(lLink) + 10;
  }
  fClosePanel->setFixedSize(96, 30);
  fClosePanel->move(width() - 96 - 20, height() - 30 - 18);
  SetCloseColor(cCloseRgb);
}

// Background and text change together, so the caption's colour is chosen for the one behind it,
// normal or hover.
void TQivAboutForm::SetCloseColor(unsigned pRgb)
{
  QPalette lPalette = fClosePanel->palette();
  lPalette.setColor(QPalette::Button, AboutColor(pRgb));
  lPalette.setColor(QPalette::ButtonText, BrandButtonTextColor(palette(), pRgb));
  fClosePanel->setPalette(lPalette);
}

// QDialog would reject on Escape; handled here, it closes the window with the same result as
// Return and the two close buttons.
void TQivAboutForm::keyPressEvent(QKeyEvent* pEvent)
{
  switch (pEvent->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Escape: accept(); return;
  default: QDialog::keyPressEvent(pEvent);
  }
}

void TQivAboutForm::mousePressEvent(QMouseEvent* pEvent)
{
  // The window has no title bar: its top strip moves it.
  if (pEvent->button() == Qt::LeftButton && pEvent->position().y() < cDragStripHeight && windowHandle()) {
    // The window system takes over the drag, so the press is not passed on. windowHandle() is null
    // until the native window exists, hence the test above.
    windowHandle()->startSystemMove();
    return;
  }
  QDialog::mousePressEvent(pEvent);
}

void TQivAboutForm::paintEvent(QPaintEvent* pEvent)
{
  QDialog::paintEvent(pEvent);
  QPainter lPainter(this);
  lPainter.setPen(QPen(palette().color(QPalette::Mid), 1));
  const int lRuleY = fProgramIcon->y() + fProgramIcon->height() + 25;
  lPainter.drawLine(fProgramIcon->x(), lRuleY, fProgramIcon->x() + fProgramIcon->width(), lRuleY);
  // A one-pixel outline covers one pixel more than the rectangle's size, so 480 by 320 is reduced
  // to 479 by 319 to keep the right and bottom edges inside the window.
  lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TQivAboutForm::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fClosePanel) {
    if (pEvent->type() == QEvent::Enter)
      SetCloseColor(cCloseHoverRgb);
    else if (pEvent->type() == QEvent::Leave)
      SetCloseColor(cCloseRgb);
  }
  return QDialog::eventFilter(pWatched, pEvent);
}

void TQivAboutBox::Execute(QWidget* pOwner) const
{
  TQivAboutForm lForm(pOwner);
  // An address given to the box wins over the product's own page. If both are empty the link stays
  // hidden.
  lForm.SetProductHomeLinkUrl(ProductHomeUrl.isEmpty() ? TProductInfo::ProductPage() : ProductHomeUrl);
  lForm.SetShowBitness(ShowBitness);
  lForm.exec();
}

// --- TAboutAction ----------------------------------------------------------------------------------

TAboutAction::TAboutAction(QObject* pOwner)
    : TQivCustomAction(pOwner)
{
  setText(ResStr("&About..."));
  SetDisableIfNoHandler(false);
  setEnabled(true);
}

void TAboutAction::ExecuteTarget()
{
  // activeWindow() is null when no window of the program is active; the dialog then opens without
  // a parent. The call returns once it is closed.
  fAboutBox.Execute(QApplication::activeWindow());
}
