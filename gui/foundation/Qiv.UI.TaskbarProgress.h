// The progress of long work on the program's launcher entry (the dock or task bar button):
// the signal com.canonical.Unity.LauncherEntry.Update on the session bus, which the
// launchers that know it show as a bar over the program's icon. Without a session bus
// nothing is sent and nothing is reported. Any thread (QtDBus sends from any thread).
#pragma once

#include <QString>

class TTaskbarProgress
{
public:
  TTaskbarProgress() = delete;

  // The object path the signal is sent from.
  static constexpr const char* cObjectPath = "/com/canonical/unity/launcherentry/korvalin";
  static constexpr const char* cInterface = "com.canonical.Unity.LauncherEntry";

  // "application://" and the desktop file's name (the application's, else "korvalin.desktop").
  static QString ApplicationUri();
  // Shows pProgress (0 to 1, clamped) on the entry, or takes the bar away (pVisible false).
  static void Update(double pProgress, bool pVisible);
};
