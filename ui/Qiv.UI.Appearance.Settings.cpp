/*
 * Applies a colour scheme to the application and listens for settings changes. A notice reads the
 * style on the thread that changed it and passes it by value to the main thread, where ApplyStyle
 * turns it into a scheme and stops if that scheme is already in place.
 */
#include "ui/Qiv.UI.Appearance.Settings.h"

#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QApplication>
#include <QThread>

TUIStyleFollower::TUIStyleFollower(QApplication& pApplication)
    : QObject(&pApplication)
    , fApplication(&pApplication)
{
  setObjectName(QStringLiteral("UIStyleFollower"));
}

TUIStyleFollower* TUIStyleFollower::Follow(QApplication& pApplication, TQIVDiskSpaceGlobalOptions& pSettings)
{
  auto* lFollower = new TUIStyleFollower(pApplication);
  lFollower->ApplyStyle(pSettings.UIStyle());
  // The handler holds the follower weakly, because it stays registered with the settings and may
  // be called after the follower has gone.
  const QPointer<TUIStyleFollower> lGuard(lFollower);
  TQIVDiskSpaceGlobalOptions* const lSettings = &pSettings;
  pSettings.OnChange().Add([lGuard, lSettings](TObject*, TUpdateLevel) {
    // The settings are read while they tell of the change; only the main thread touches
    // the follower, and a change after it went reaches nobody.
    const TUIStyle lStyle = lSettings->UIStyle();
    QCoreApplication* lApplication = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        lApplication,
        [lGuard, lStyle] {
          if (lGuard)
            lGuard->ApplyStyle(lStyle);
        },
        QThread::currentThread() == lApplication->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
  });
  return lFollower;
}

void TUIStyleFollower::ApplyStyle(TUIStyle pStyle)
{
  if (!fApplication)
    return;
  const TColorScheme lScheme = TUIAppearance::ChosenColorScheme(pStyle);
  // fApplied is empty before the first call, so that call gets past this test with any scheme.
  if (fApplied == lScheme)
    return;
  fApplied = lScheme;
  TUIAppearance::Apply(*fApplication, lScheme);
}
