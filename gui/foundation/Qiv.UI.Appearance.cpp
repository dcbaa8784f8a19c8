/*
 * Works out whether the windows should be light or dark and puts that look in place.
 * ChosenColorScheme gathers the inputs, SchemeOfStyle ranks them without any input or output of
 * its own, and Apply installs the style and the palette before it signals. Portal reads are
 * blocking session-bus calls; TPortalColorSchemeSource keeps their answers and updates them from
 * the portal's change signal. Reads and signals share UnwrapPortalVariant and
 * ColorSchemeOfPreference, so the same number gives the same scheme on both ways.
 */
#include "gui/foundation/Qiv.UI.Appearance.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Bounds one blocking read on the calling thread. TPortalColorSchemeSource makes two reads when
// constructed, so a silent portal can hold it for about 1000 ms.
constexpr int cPortalTimeoutMs = 500;

// Fusion, with the frames of check boxes and radio buttons drawn where a dark palette can
// show them: Fusion draws them in a shade of Window made darker, which on a dark palette
// is the colour of the field around them, so an unchecked box could not be seen.
class TKorvalinStyle : public QProxyStyle
{
public:
  // QProxyStyle takes ownership of the Fusion style it is given.
  TKorvalinStyle()
      : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
  {
  }

  // The tool bar's extension arrows are black pictures: on a dark palette they take its text
  // colour, or a full tool bar could not be seen to hold more.
  QIcon standardIcon(StandardPixmap pIcon, const QStyleOption* pOption, const QWidget* pWidget) const override
  {
    QIcon lIcon = QProxyStyle::standardIcon(pIcon, pOption, pWidget);
    if (pIcon != SP_ToolBarHorizontalExtensionButton && pIcon != SP_ToolBarVerticalExtensionButton)
      return lIcon;
    // Option and widget may both be null, so the application's palette is the last resort.
    const QPalette lPalette = pOption ? pOption->palette : pWidget ? pWidget->palette() : QApplication::palette();
    // Lightness runs from 0 to 255. The dark palette's Window 0x353535 has 53 and is tinted; a
    // light window keeps the original icon.
    if (lPalette.color(QPalette::Window).lightness() >= 128)
      return lIcon;
    QIcon lTinted;
    // Each size is tinted separately to keep the icon's resolutions. An icon that lists no sizes
    // leaves lTinted null, and the untinted one is returned.
    for (const QSize& lSize : lIcon.availableSizes()) {
      QPixmap lPicture = lIcon.pixmap(lSize);
      QPainter lPainter(&lPicture);
      // SourceIn replaces the colour but keeps the picture's alpha, so the arrow's shape survives
      // and its transparent surroundings stay transparent.
      lPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      lPainter.fillRect(lPicture.rect(), lPalette.color(QPalette::ButtonText));
      // Ended before the pixmap is handed on, so that no painter is still active on it when the
      // icon takes it.
      lPainter.end();
      lTinted.addPixmap(lPicture);
    }
    return lTinted.isNull() ? lIcon : lTinted;
  }

  void drawPrimitive(PrimitiveElement pElement, const QStyleOption* pOption, QPainter* pPainter,
                     const QWidget* pWidget) const override
  {
    // Fusion paints first, mark included; the frame then goes over it without a brush, so the mark
    // is not covered.
    QProxyStyle::drawPrimitive(pElement, pOption, pPainter, pWidget);
    if ((pElement != PE_IndicatorCheckBox && pElement != PE_IndicatorRadioButton) ||
        pOption->palette.color(QPalette::Window).lightness() >= 128)
      return;
    QColor lFrame = pOption->palette.color(QPalette::WindowText);
    // 120 of 255 is about 47 % opaque; a disabled indicator gets half of that.
    lFrame.setAlpha((pOption->state & State_Enabled) ? 120 : 60);
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing, pElement == PE_IndicatorRadioButton);
    pPainter->setPen(lFrame);
    pPainter->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past its rectangle's width and height, so the box is
    // shrunk by one: a 13-pixel indicator is drawn as 12 and covers pixels 0 to 12.
    if (pElement == PE_IndicatorRadioButton)
      pPainter->drawEllipse(QRectF(pOption->rect).adjusted(1.5, 1.5, -1.5, -1.5));
    else
      pPainter->drawRect(pOption->rect.adjusted(0, 0, -1, -1));
    pPainter->restore();
  }
};

const QString cPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString cPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString cPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString cAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString cColorSchemeKey = QStringLiteral("color-scheme");
const QString cContrastKey = QStringLiteral("contrast");

// The portal answers a variant that may hold another variant (older portals nest it).
QVariant UnwrapPortalVariant(QVariant pValue)
{
  // A loop, as the depth varies: a number wrapped twice takes two passes, a bare one none.
  while (pValue.userType() == qMetaTypeId<QDBusVariant>())
    pValue = qvariant_cast<QDBusVariant>(pValue).variant();
  return pValue;
}

// One number of the appearance namespace; none without a bus, a portal, the key or an
// answer in time.
std::optional<uint> ReadPortalAppearance(const QString& pKey)
{
  QDBusConnection lBus = QDBusConnection::sessionBus();
  if (!lBus.isConnected())
    return std::nullopt;
  QDBusMessage lCall =
      QDBusMessage::createMethodCall(cPortalService, cPortalPath, cPortalSettings, QStringLiteral("Read"));
  lCall << cAppearanceNamespace << pKey;
  // An error or a timeout comes back as a message of another type than ReplyMessage and ends as no
  // answer.
  const QDBusMessage lAnswer = lBus.call(lCall, QDBus::Block, cPortalTimeoutMs);
  if (lAnswer.type() != QDBusMessage::ReplyMessage || lAnswer.arguments().isEmpty())
    return std::nullopt;
  bool lOk = false;
  // lOk tells a real 0 from a value that is no number, which toUInt would also return as 0.
  const uint lValue = UnwrapPortalVariant(lAnswer.arguments().constFirst()).toUInt(&lOk);
  return lOk ? std::optional<uint>(lValue) : std::nullopt;
}

} // namespace

std::optional<TColorScheme> TUIAppearance::ParseColorScheme(const QString& pText)
{
  // The whole text must match: "DARK" counts, "dark " with a trailing blank does not.
  if (pText.compare(QLatin1String("light"), Qt::CaseInsensitive) == 0)
    return TColorScheme::Light;
  if (pText.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0)
    return TColorScheme::Dark;
  return std::nullopt;
}

std::optional<TColorScheme> TUIAppearance::DesktopColorScheme()
{
  const std::optional<uint> lPreference = ReadPortalAppearance(cColorSchemeKey);
  return lPreference ? ColorSchemeOfPreference(*lPreference) : std::nullopt;
}

std::optional<TColorScheme> TUIAppearance::ColorSchemeOfPreference(uint pPreference)
{
  if (pPreference == 1)
    return TColorScheme::Dark;
  if (pPreference == 2)
    return TColorScheme::Light;
  // 0 and numbers unknown here end alike, so the caller's fallback decides.
  return std::nullopt;
}

TColorScheme TUIAppearance::ChosenColorScheme()
{
  if (const std::optional<TColorScheme> lOverride = ParseColorScheme(qEnvironmentVariable("KORVALIN_STYLE")))
    return *lOverride;
  // Reached only without an override, which spares the blocking portal call.
  return DesktopColorScheme().value_or(TColorScheme::Light);
}

TColorScheme TUIAppearance::SchemeOfStyle(TUIStyle pStyle, std::optional<TColorScheme> pOverride,
                                          std::optional<TColorScheme> pDesktop)
{
  if (pOverride)
    return *pOverride;
  // Without a default label a compiler can warn when a new TUIStyle is not handled. Auto leaves
  // the switch for the desktop's answer.
  switch (pStyle) {
  case TUIStyle::Light: return TColorScheme::Light;
  case TUIStyle::Dark:
  case TUIStyle::DarkDirectoryTree: return TColorScheme::Dark;
  case TUIStyle::Auto: break;
  }
  return pDesktop.value_or(TColorScheme::Light);
}

TColorScheme TUIAppearance::ChosenColorScheme(TUIStyle pStyle)
{
  const std::optional<TColorScheme> lOverride = ParseColorScheme(qEnvironmentVariable("KORVALIN_STYLE"));
  // The desktop is asked only when its answer counts.
  const std::optional<TColorScheme> lDesktop =
      !lOverride && pStyle == TUIStyle::Auto ? DesktopColorScheme() : std::nullopt;
  return SchemeOfStyle(pStyle, lOverride, lDesktop);
}

bool TUIAppearance::IsDark(const QPalette& pPalette)
{
  return TColorHelper::IsDark(FromQColor(pPalette.color(QPalette::Window)));
}

QPalette TUIAppearance::Palette(TColorScheme pScheme)
{
  // The factory's style belongs to the caller; it is needed only for its standard palette and
  // deleted at once.
  QStyle* lFusion = QStyleFactory::create(QStringLiteral("Fusion"));
  QPalette lPalette = lFusion ? lFusion->standardPalette() : QPalette();
  delete lFusion;
  // The selection, the placeholders and the visited links of both schemes read by 4.5:1 at
  // least on what they are drawn on (Fusion's own light ones do not: white on its selection
  // blue is 3.7:1, its placeholder grey 4.0:1 and its visited magenta 3.1:1 on white).
  const QColor lHighlight(0x24, 0x75, 0xc4);
  lPalette.setColor(QPalette::Highlight, lHighlight);
  lPalette.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
  if (pScheme == TColorScheme::Light) {
    lPalette.setColor(QPalette::PlaceholderText, QColor(0x70, 0x70, 0x70));
    lPalette.setColor(QPalette::LinkVisited, QColor(0x7b, 0x1f, 0xa2));
    return lPalette;
  }

  // Base is darker than Window, and AlternateBase (0x42) lighter than both. Window must stay below
  // lightness 128, or TKorvalinStyle would skip its dark drawing.
  const QColor lWindow(0x35, 0x35, 0x35);
  const QColor lBase(0x2a, 0x2a, 0x2a);
  const QColor lText(0xee, 0xee, 0xee);
  const QColor lDisabledText(0x80, 0x80, 0x80);
  lPalette.setColor(QPalette::Window, lWindow);
  lPalette.setColor(QPalette::WindowText, lText);
  lPalette.setColor(QPalette::Base, lBase);
  lPalette.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
  lPalette.setColor(QPalette::ToolTipBase, lBase);
  lPalette.setColor(QPalette::ToolTipText, lText);
  lPalette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
  lPalette.setColor(QPalette::Text, lText);
  lPalette.setColor(QPalette::Button, lWindow);
  lPalette.setColor(QPalette::ButtonText, lText);
  lPalette.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
  // The bevel shades keep their order around Window (0x35): Light 0x4a, Midlight 0x40, then Mid
  // 0x2c, Dark 0x20 and Shadow 0x14.
  lPalette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
  lPalette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
  lPalette.setColor(QPalette::Mid, QColor(0x2c, 0x2c, 0x2c));
  lPalette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  lPalette.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
  lPalette.setColor(QPalette::Link, QColor(0x5a, 0xa9, 0xf0));
  lPalette.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xf0));
  // setColor without a group writes all groups, Disabled included, so these must come after the
  // general colours or be overwritten.
  for (const QPalette::ColorRole lRole : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    lPalette.setColor(QPalette::Disabled, lRole, lDisabledText);
  lPalette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
  return lPalette;
}

void TUIAppearance::Apply(QApplication& pApplication, TColorScheme pScheme)
{
  // The style goes first, as changing it can reset the palette. The application owns the style and
  // deletes the one before, hence a new object for each call.
  pApplication.setStyle(new TKorvalinStyle());
  const QPalette lPalette = Palette(pScheme);
  pApplication.setPalette(lPalette);
  InstallPaletteSystemColors(lPalette);
  // Sent last and even when the scheme is the same as before; directly connected slots run before
  // Apply returns.
  Q_EMIT TUIAppearanceNotifier::Instance().Applied(pScheme);
}

TUIAppearanceNotifier& TUIAppearanceNotifier::Instance()
{
  static TUIAppearanceNotifier lNotifier;
  return lNotifier;
}

TPortalColorSchemeSource::TPortalColorSchemeSource(QObject* pParent)
    : IDesktopColorSchemeSource(pParent)
{
  setObjectName(QStringLiteral("PortalColorSchemeSource"));
  QDBusConnection lBus = QDBusConnection::sessionBus();
  if (!lBus.isConnected())
    return;
  // Subscribed before the reads, so that a change between them is not lost.
  lBus.connect(cPortalService, cPortalPath, cPortalSettings, QStringLiteral("SettingChanged"), this,
               SLOT(PortalSettingChanged(QDBusMessage)));
  // Changed is not emitted here; whoever makes the source reads its first values itself.
  fScheme = TUIAppearance::DesktopColorScheme();
  fHighContrast = ReadPortalAppearance(cContrastKey).value_or(0) == 1;
}

// The constructor names this slot as text, so a rename or another parameter type still compiles
// but breaks the connection at run time.
void TPortalColorSchemeSource::PortalSettingChanged(const QDBusMessage& pSignal)
{
  const QList<QVariant> lArguments = pSignal.arguments();
  // The subscription does not filter by namespace, so other settings' signals arrive too. The size
  // is checked before the arguments are indexed.
  if (lArguments.size() != 3 || lArguments[0].toString() != cAppearanceNamespace)
    return;
  const QString lKey = lArguments[1].toString();
  bool lOk = false;
  const uint lValue = UnwrapPortalVariant(lArguments[2]).toUInt(&lOk);
  if (lKey == cColorSchemeKey) {
    // A value that is no number counts as no preference. With Dark held, another 1 changes
    // nothing, while 0 clears the scheme and signals.
    const std::optional<TColorScheme> lScheme = lOk ? TUIAppearance::ColorSchemeOfPreference(lValue) : std::nullopt;
    if (lScheme == fScheme)
      return;
    fScheme = lScheme;
  } else if (lKey == cContrastKey) {
    const bool lHigh = lOk && lValue == 1;
    if (lHigh == fHighContrast)
      return;
    fHighContrast = lHigh;
  } else {
    return;
  }
  // The members are already updated, so a listener that asks ColorScheme or HighContrast gets the
  // new values.
  Q_EMIT Changed();
}
