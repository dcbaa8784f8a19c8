// The settings' UI style chooses the windows' look: light, dark, or the desktop's for Auto,
// with KORVALIN_STYLE overriding them; applied when the follower is attached and again when
// the setting changes, also on another thread. The desktop's answer comes from a source the
// tests give (no session bus is asked): its changes switch the look live under Auto. The
// switch "UIStyle" holds from the start until the setting's style changes.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.Appearance.Settings.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "settings/Korvalin.Options.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

bool ApplicationLooksDark()
{
  return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

// The desktop's answer as the test sets it.
class TFakeDesktop : public IDesktopColorSchemeSource
{
public:
  std::optional<TColorScheme> ColorScheme() const override { return Scheme; }
  bool HighContrast() const override { return false; }
  void Change(std::optional<TColorScheme> pScheme)
  {
    Scheme = pScheme;
    Q_EMIT Changed();
  }

  std::optional<TColorScheme> Scheme;
};

Ref<TGlobalOptions> StyledSettings(TUIStyle pStyle)
{
  Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  lSettings->SetUIStyle(pStyle);
  return lSettings;
}

QApplication& WidgetApplication()
{
  return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace

TEST(UIStyleTest, SettingAndEnvironmentChooseTheScheme)
{
  using enum TColorScheme;
  struct TCase
  {
    TUIStyle Style;
    std::optional<TColorScheme> Environment;
    std::optional<TColorScheme> Desktop;
    TColorScheme Expected;
  };
  const TCase cCases[] = {
      {TUIStyle::Light, std::nullopt, Dark, Light},
      {TUIStyle::Dark, std::nullopt, Light, Dark},
      {TUIStyle::DarkDirectoryTree, std::nullopt, std::nullopt, Dark},
      {TUIStyle::Auto, std::nullopt, Dark, Dark},
      {TUIStyle::Auto, std::nullopt, Light, Light},
      {TUIStyle::Auto, std::nullopt, std::nullopt, Light},
      {TUIStyle::Light, Dark, Light, Dark},
      {TUIStyle::Dark, Light, Dark, Light},
      {TUIStyle::Auto, Light, Dark, Light},
      {TUIStyle::DarkDirectoryTree, Light, std::nullopt, Light},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << int(lCase.Style) << ' ' << (lCase.Environment ? int(*lCase.Environment) : -1)
                                    << ' ' << (lCase.Desktop ? int(*lCase.Desktop) : -1));
    EXPECT_EQ(TUIAppearance::SchemeOfStyle(lCase.Style, lCase.Environment, lCase.Desktop), lCase.Expected);
  }
}

TEST(UIStyleTest, TheLookFollowsTheSettingAtStartAndOnChange)
{
  auto* lApplication = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(lApplication, nullptr);
  {
    const TScopedEnvironmentVariable lNoOverride("KORVALIN_STYLE", QByteArray(), true);
    const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
    lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    lSettings->SetUIStyle(TUIStyle::Dark);
    TUIStyleFollower* lFollower = TUIStyleFollower::Follow(*lApplication, *lSettings);
    EXPECT_TRUE(ApplicationLooksDark());

    lSettings->SetUIStyle(TUIStyle::Light);
    EXPECT_FALSE(ApplicationLooksDark());

    // A change on another thread is applied once the main thread takes its events.
    std::thread lWorker([&lSettings] { lSettings->SetUIStyle(TUIStyle::DarkDirectoryTree); });
    lWorker.join();
    EXPECT_FALSE(ApplicationLooksDark());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ApplicationLooksDark());

    // KORVALIN_STYLE still overrides the setting.
    {
      const TScopedEnvironmentVariable lLight("KORVALIN_STYLE", QByteArrayLiteral("light"));
      lSettings->SetUIStyle(TUIStyle::Dark);
      EXPECT_FALSE(ApplicationLooksDark());
    }
    delete lFollower;
  }
  TUIAppearance::Apply(*lApplication, TUIAppearance::ChosenColorScheme());
}

TEST(UIStyleTest, SettingSwitchAndDesktopChooseThePalette)
{
  using enum TColorScheme;
  const TScopedEnvironmentVariable lNoOverride("KORVALIN_STYLE", QByteArray(), true);
  struct TCase
  {
    TUIStyle Setting;
    std::optional<TUIStyle> Switch;
    std::optional<TColorScheme> Desktop;
    bool Dark;
  };
  const TCase cCases[] = {
      {TUIStyle::Auto, std::nullopt, Dark, true},
      {TUIStyle::Auto, std::nullopt, Light, false},
      // no portal, or no preference
      {TUIStyle::Auto, std::nullopt, std::nullopt, false},
      {TUIStyle::Light, std::nullopt, Dark, false},
      {TUIStyle::Dark, std::nullopt, Light, true},
      {TUIStyle::DarkDirectoryTree, std::nullopt, std::nullopt, true},
      // "/UIStyle 2" whatever the setting and the desktop say
      {TUIStyle::Light, TUIStyle::Dark, Light, true},
      {TUIStyle::Auto, TUIStyle::Dark, std::nullopt, true},
      {TUIStyle::Dark, TUIStyle::Light, Dark, false},
      {TUIStyle::Light, TUIStyle::Auto, Dark, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << int(lCase.Setting) << ' ' << (lCase.Switch ? int(*lCase.Switch) : -1) << ' '
                                    << (lCase.Desktop ? int(*lCase.Desktop) : -1));
    // Each case starts from the other look, so that the follower has to change it.
    TUIAppearance::Apply(WidgetApplication(), lCase.Dark ? Light : Dark);
    TFakeDesktop lDesktop;
    lDesktop.Scheme = lCase.Desktop;
    const Ref<TGlobalOptions> lSettings = StyledSettings(lCase.Setting);
    std::unique_ptr<TUIStyleFollower> lFollower(
        TUIStyleFollower::Follow(WidgetApplication(), *lSettings, lCase.Switch, &lDesktop));
    EXPECT_EQ(ApplicationLooksDark(), lCase.Dark);
    EXPECT_EQ(lFollower->AppliedScheme(), lCase.Dark ? Dark : Light);
  }
  TUIAppearance::Apply(WidgetApplication(), TColorScheme::Light);
}

TEST(UIStyleTest, DesktopChangesSwitchTheLookLiveUnderAutoOnly)
{
  const TScopedEnvironmentVariable lNoOverride("KORVALIN_STYLE", QByteArray(), true);
  TFakeDesktop lDesktop;
  lDesktop.Scheme = TColorScheme::Light;
  const Ref<TGlobalOptions> lSettings = StyledSettings(TUIStyle::Auto);
  std::unique_ptr<TUIStyleFollower> lFollower(
      TUIStyleFollower::Follow(WidgetApplication(), *lSettings, std::nullopt, &lDesktop));
  EXPECT_FALSE(ApplicationLooksDark());
  lDesktop.Change(TColorScheme::Dark);
  EXPECT_TRUE(ApplicationLooksDark());
  // No preference any more: light.
  lDesktop.Change(std::nullopt);
  EXPECT_FALSE(ApplicationLooksDark());

  lSettings->SetUIStyle(TUIStyle::Light);
  lDesktop.Change(TColorScheme::Dark);
  EXPECT_FALSE(ApplicationLooksDark());
  // Back to Auto: the desktop's current answer counts at once.
  lSettings->SetUIStyle(TUIStyle::Auto);
  EXPECT_TRUE(ApplicationLooksDark());
  lFollower.reset();
  TUIAppearance::Apply(WidgetApplication(), TColorScheme::Light);
}

TEST(UIStyleTest, SwitchedStyleHoldsUntilTheSettingsStyleChanges)
{
  const TScopedEnvironmentVariable lNoOverride("KORVALIN_STYLE", QByteArray(), true);
  TFakeDesktop lDesktop;
  const Ref<TGlobalOptions> lSettings = StyledSettings(TUIStyle::Light);
  std::unique_ptr<TUIStyleFollower> lFollower(
      TUIStyleFollower::Follow(WidgetApplication(), *lSettings, TUIStyle::Dark, &lDesktop));
  EXPECT_TRUE(ApplicationLooksDark());
  // Other settings change: the style of the command line stays.
  lSettings->SetUIStyle(TUIStyle::Light);
  lSettings->SetRestrictedMode(!lSettings->RestrictedMode());
  EXPECT_TRUE(ApplicationLooksDark());
  EXPECT_EQ(lFollower->Style(), TUIStyle::Dark);
  lSettings->SetUIStyle(TUIStyle::DarkDirectoryTree);
  lSettings->SetUIStyle(TUIStyle::Light);
  EXPECT_FALSE(ApplicationLooksDark());
  EXPECT_EQ(lFollower->Style(), TUIStyle::Light);
  lFollower.reset();
  TUIAppearance::Apply(WidgetApplication(), TColorScheme::Light);
}

TEST(UIStyleTest, SwitchValueIsTheStyleByNumber)
{
  const auto lArguments = [](std::initializer_list<const char*> pArguments) {
    QStringList lList{QStringLiteral("korvalin")};
    for (const char* lArgument : pArguments)
      lList.append(QString::fromLatin1(lArgument));
    return lList;
  };
  const std::pair<QStringList, std::optional<TUIStyle>> cCases[] = {
      {lArguments({"/UIStyle", "2"}), TUIStyle::Dark},
      {lArguments({"-uistyle", "1"}), TUIStyle::Light},
      {lArguments({"/SCAN", "/tmp", "/UISTYLE", "3"}), TUIStyle::DarkDirectoryTree},
      {lArguments({"/UIStyle", "0"}), TUIStyle::Auto},
      {lArguments({"/UIStyle"}), std::nullopt},
      {lArguments({"/UIStyle", "dark"}), std::nullopt},
      // no such style: the setting's style is used
      {lArguments({"/UIStyle", "7"}), std::nullopt},
      {lArguments({"/UIStyle", "-1"}), std::nullopt},
      {lArguments({"/NOGUI"}), std::nullopt},
  };
  for (const auto& [lList, lExpected] : cCases)
    EXPECT_EQ(TUIStyleFollower::CommandLineStyle(lList), lExpected) << lList.join(QLatin1Char(' ')).toStdString();
}

// The tool bar's extension arrow shows on both palettes: its drawn pixels stand out from the
// palette's window colour.
TEST(UIStyleTest, ToolBarExtensionArrowShowsOnBothPalettes)
{
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    SCOPED_TRACE(int(lScheme));
    TUIAppearance::Apply(WidgetApplication(), lScheme);
    const QPalette lPalette = QApplication::palette();
    const QIcon lArrow = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(lArrow.isNull());
    const QImage lPicture = lArrow.pixmap(QSize(16, 16)).toImage();
    int lContrast = 0;
    for (int y = 0; y < lPicture.height(); ++y)
      for (int x = 0; x < lPicture.width(); ++x)
        if (const QColor lPixel = lPicture.pixelColor(x, y); lPixel.alpha() > 128)
          lContrast = std::max(lContrast, std::abs(lPixel.lightness() - lPalette.color(QPalette::Window).lightness()));
    EXPECT_GT(lContrast, 100);
  }
  TUIAppearance::Apply(WidgetApplication(), TColorScheme::Light);
}

// Every text colour of both shipped palettes reads on the colour it is drawn on, by 4.5:1
// at least, the selection's text on the selection too. (A disabled control's text is meant
// to fade, and is left out.) A placeholder's colour may be translucent: it is weighed as
// drawn over the base.
TEST(UIStyleTest, EveryTextColourOfBothPalettesReadsOnItsBackground)
{
  struct TPair
  {
    QPalette::ColorRole Text;
    QPalette::ColorRole Background;
    const char* Name;
  };
  const TPair cPairs[] = {
      {QPalette::Text, QPalette::Base, "Text on Base"},
      {QPalette::Text, QPalette::AlternateBase, "Text on AlternateBase"},
      {QPalette::WindowText, QPalette::Window, "WindowText on Window"},
      {QPalette::ButtonText, QPalette::Button, "ButtonText on Button"},
      {QPalette::HighlightedText, QPalette::Highlight, "HighlightedText on Highlight"},
      {QPalette::ToolTipText, QPalette::ToolTipBase, "ToolTipText on ToolTipBase"},
      {QPalette::Link, QPalette::Base, "Link on Base"},
      {QPalette::LinkVisited, QPalette::Base, "LinkVisited on Base"},
      {QPalette::PlaceholderText, QPalette::Base, "PlaceholderText on Base"},
  };
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    const QPalette lPalette = TUIAppearance::Palette(lScheme);
    for (const QPalette::ColorGroup lGroup : {QPalette::Active, QPalette::Inactive})
      for (const TPair& lPair : cPairs) {
        const QColor lBackground = lPalette.color(lGroup, lPair.Background);
        const QColor lText = lPalette.color(lGroup, lPair.Text);
        const double lAlpha = lText.alphaF();
        const QColor lDrawn = QColor::fromRgbF(lText.redF() * lAlpha + lBackground.redF() * (1 - lAlpha),
                                               lText.greenF() * lAlpha + lBackground.greenF() * (1 - lAlpha),
                                               lText.blueF() * lAlpha + lBackground.blueF() * (1 - lAlpha));
        EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lDrawn), FromQColor(lBackground)),
                  TColorHelper::cMinTextContrast)
            << (lScheme == TColorScheme::Dark ? "dark " : "light ")
            << (lGroup == QPalette::Active ? "active " : "inactive ") << lPair.Name << ": "
            << lDrawn.name().toStdString() << " on " << lBackground.name().toStdString();
      }
  }
}
