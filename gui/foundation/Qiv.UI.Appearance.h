// The look of every window: the Fusion style with a light or a dark palette. The colour
// scheme is the desktop's where it can be read (the freedesktop portal's "color-scheme"
// setting over the session bus); without an answer it is light. Once the settings exist their
// UI style chooses (light, dark, or the desktop's for Auto; TUIStyleFollower). The
// environment variable KORVALIN_STYLE ("light" or "dark") overrides both, for tests and
// screenshots. Widgets paint
// with the palette's roles only, so the scheme reaches all of them. Main thread.
#pragma once

#include "settings/Qiv.VizoZorerEvorizizuz.UITypes.h"

#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>

class QApplication;

enum class TColorScheme { Light, Dark };

class TUIAppearance
{
public:
  TUIAppearance() = delete;

  // "light" or "dark" (any case); anything else has no scheme.
  static std::optional<TColorScheme> ParseColorScheme(const QString& pText);
  // The portal's preference: dark for 1, light for 2; none for 0 ("no preference"), for no
  // session bus, no portal or no answer within half a second.
  static std::optional<TColorScheme> DesktopColorScheme();
  // The portal's "color-scheme" value as a scheme (see DesktopColorScheme).
  static std::optional<TColorScheme> ColorSchemeOfPreference(uint pPreference);
  // KORVALIN_STYLE when it names a scheme, else the desktop's, else light.
  static TColorScheme ChosenColorScheme();
  // The scheme of the settings' UI style: pOverride (KORVALIN_STYLE) when given; else light
  // for Light, dark for Dark and DarkDirectoryTree, and for Auto the desktop's (pDesktop),
  // else light.
  static TColorScheme SchemeOfStyle(TUIStyle pStyle, std::optional<TColorScheme> pOverride,
                                    std::optional<TColorScheme> pDesktop);
  // SchemeOfStyle with KORVALIN_STYLE and, for Auto only, the desktop's preference.
  static TColorScheme ChosenColorScheme(TUIStyle pStyle);

  // The scheme a palette shows: dark when its Window colour is dark (TColorHelper::IsDark).
  // What a widget draws for the dark mode is chosen from the palette it has, so that it
  // matches the windows around it whatever chose their scheme.
  static bool IsDark(const QPalette& pPalette);

  // The palette of a scheme: Fusion's own for light, a dark one with the same roles.
  static QPalette Palette(TColorScheme pScheme);
  // Fusion and the scheme's palette for the whole application; then Applied tells of it.
  static void Apply(QApplication& pApplication, TColorScheme pScheme);
};

// Tells windows that the application's scheme was applied (the palette is in place), which a
// window's own event does not reliably tell: the application sends its palette change to
// the widgets inside windows, not to the windows. Main thread.
class TUIAppearanceNotifier : public QObject
{
  Q_OBJECT

public:
  static TUIAppearanceNotifier& Instance();

Q_SIGNALS:
  void Applied(TColorScheme pScheme);
};

// The desktop's appearance preferences and their changes: what Auto follows. The program's
// own source is TPortalColorSchemeSource; tests give one of their own. Main thread.
class IDesktopColorSchemeSource : public QObject
{
  Q_OBJECT

public:
  using QObject::QObject;

  // The preferred scheme; none without a preference or an answer.
  virtual std::optional<TColorScheme> ColorScheme() const = 0;
  // Whether the desktop asks for high contrast.
  virtual bool HighContrast() const = 0;

Q_SIGNALS:
  // A preference changed.
  void Changed();
};

// The XDG desktop portal's Settings: "color-scheme" and "contrast" of
// "org.freedesktop.appearance", read once when made (each read waits at most half a second
// for the answer) and again whenever the portal signals a change of either. Without a session
// bus or a portal: no preference, no high contrast, no changes.
class TPortalColorSchemeSource : public IDesktopColorSchemeSource
{
  Q_OBJECT

public:
  explicit TPortalColorSchemeSource(QObject* pParent = nullptr);

  std::optional<TColorScheme> ColorScheme() const override { return fScheme; }
  bool HighContrast() const override { return fHighContrast; }

public Q_SLOTS:
  // The portal's SettingChanged (namespace, key, value).
  void PortalSettingChanged(const QDBusMessage& pSignal);

private:
  std::optional<TColorScheme> fScheme;
  bool fHighContrast = false;
};
