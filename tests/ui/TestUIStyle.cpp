// The settings' UI style chooses the windows' look: light, dark, or the desktop's for Auto,
// with KORVALIN_STYLE overriding them; applied when the follower is attached and again when
// the setting changes, also on another thread.
#include "settings/Korvalin.Options.h"
#include "tests/support/TestSupport.h"
#include "ui/Qiv.UI.Appearance.Settings.h"
#include "ui/Qiv.UI.Appearance.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <thread>

namespace {

bool ApplicationLooksDark()
{
  return QApplication::palette().color(QPalette::Window).lightness() < 128;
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
