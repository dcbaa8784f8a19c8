// The windows' look follows the settings' UI style: applied when the follower is attached
// to the settings (at start, once they are read) and again whenever a change of the
// settings leaves another colour scheme (TUIAppearance::ChosenColorScheme(TUIStyle), so
// KORVALIN_STYLE still overrides). Changes made on other threads are applied on the main
// thread. Main thread.
#pragma once

#include "ui/Qiv.UI.Appearance.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QApplication;
class TQIVDiskSpaceGlobalOptions;

class TUIStyleFollower : public QObject
{
  Q_OBJECT

public:
  // Applies the style of pSettings to pApplication now and follows it; the follower is a
  // child of pApplication. Settings that go first simply tell it nothing more.
  static TUIStyleFollower* Follow(QApplication& pApplication, TQIVDiskSpaceGlobalOptions& pSettings);

  // The scheme applied last.
  std::optional<TColorScheme> AppliedScheme() const { return fApplied; }

private:
  explicit TUIStyleFollower(QApplication& pApplication);
  void ApplyStyle(TUIStyle pStyle);

  QPointer<QApplication> fApplication;
  std::optional<TColorScheme> fApplied;
};
