// The start-up splash window (TSplashAboutForm: the About window reduced to logo, icon,
// product name, version and "Loading...") and the class operations that show and close
// the one splash window of the process (TSplashScreen).
//
// No splash window comes up when the command line holds NOGUI, NOSPLASH or
// INSTALLCERTIFICATE (with "/" or "-", any case). Every base form that is shown asks the
// splash window to close 150 ms later, and every modal window closes it at once; the first
// close to run frees it, and the later ones find none. Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.About.h"

#include <QPointer>
#include <QStringList>

class TSplashAboutForm : public TQivAboutForm
{
  Q_OBJECT

public:
  static constexpr int cSplashHeight = 350;

  explicit TSplashAboutForm(QWidget* pParent = nullptr);

  // With pDelay < 1 the splash window goes at once, else pDelay ms later on the main thread.
  void CloseSplash(int pDelay);

protected:
  void ArrangeControls() override;
};

class TSplashScreen
{
public:
  TSplashScreen() = delete;

  // Whether a run with pCommandLine (index 0 the program) shows a splash window.
  static bool IsWanted(const QStringList& pCommandLine);
  // Creates the splash window without showing it, when it is wanted.
  static void InitSplashScreen();
  // Creates the splash window when there is none, shows it and paints it at once, when it
  // is wanted.
  static void Show();
  // Nothing without a splash window; with pDelay 0 it is hidden and forgotten at once (and
  // freed when the current event is over), else closed pDelay ms later.
  static void Hide(int pDelay);
  // The splash window, or nullptr; owned by this unit.
  static TSplashAboutForm* Form();
};
