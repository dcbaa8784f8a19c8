/*
 * Arms a one-shot timer whose timeout records the firing before it ends the loop.
 */
#include "tests/support/EventLoopGuard.h"

#include <QCoreApplication>

TEventLoopGuard::TEventLoopGuard(std::chrono::milliseconds pAfter)
{
  fTimer.setSingleShot(true);
  QObject::connect(&fTimer, &QTimer::timeout, &fTimer, [this] {
    fFired = true;
    QCoreApplication::exit(1);
  });
  fTimer.start(pAfter);
}
