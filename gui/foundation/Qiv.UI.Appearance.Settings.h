// The windows' look follows the settings' UI style: applied when the follower is attached
// to the settings (at start, once they are read) and again whenever the setting's UI style
// changes; for Auto it also follows the desktop's preference while it changes
// (IDesktopColorSchemeSource). A style given on the command line ("/UIStyle 2") holds from
// the start until the setting's UI style changes. KORVALIN_STYLE overrides them all. Changes
// made on other threads are applied on the main thread. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Appearance.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

class QApplication;
class TQIVDiskSpaceGlobalOptions;

class TUIStyleFollower : public QObject
{
  Q_OBJECT

public:
  // Applies the style of pSettings (pForcedStyle when given) to pApplication now and follows
  // it; the follower is a child of pApplication. pDesktop (not owned; it must outlive the
  // follower) answers for Auto; without one the follower asks the portal
  // (TPortalColorSchemeSource, made when Auto first needs it). Settings that go first simply
  // tell it nothing more.
  static TUIStyleFollower* Follow(QApplication& pApplication, TQIVDiskSpaceGlobalOptions& pSettings,
                                  std::optional<TUIStyle> pForcedStyle = std::nullopt,
                                  IDesktopColorSchemeSource* pDesktop = nullptr);

  // The style of the switch "UIStyle": the number after it (0 Auto, 1 Light, 2 Dark, 3
  // DarkDirectoryTree); none when the switch is missing or its value is no such number.
  static std::optional<TUIStyle> CommandLineStyle(const QStringList& pArguments);

  // The style followed now and the scheme applied last.
  TUIStyle Style() const { return fStyle; }
  std::optional<TColorScheme> AppliedScheme() const { return fApplied; }
  // The source that answers for Auto; nullptr until Auto first needed one.
  IDesktopColorSchemeSource* Desktop() const { return fDesktop; }

private:
  explicit TUIStyleFollower(QApplication& pApplication);
  void SettingStyleChanged(TUIStyle pStyle);
  void ApplyStyle();
  std::optional<TColorScheme> DesktopScheme();

  QPointer<QApplication> fApplication;
  QPointer<IDesktopColorSchemeSource> fDesktop;
  TUIStyle fStyle = TUIStyle::Auto;
  TUIStyle fSettingStyle = TUIStyle::Auto;
  std::optional<TColorScheme> fApplied;
};
