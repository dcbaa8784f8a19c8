// Popups that close and are released a moment later through the event loop (deleteLater):
// a test waits for their release, so that none outlives it.
#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QString>
#include <QWidget>

// Waits until every top-level window named pObjectName is released; false when one is
// still there after a generous guard (a hang, not a timing).
inline bool WaitUntilPopupsReleased(const QString& pObjectName)
{
  QList<QPointer<QWidget>> lPopups;
  for (QWidget* lWindow : QApplication::topLevelWidgets())
    if (lWindow->objectName() == pObjectName)
      lPopups.append(lWindow);
  for (const QPointer<QWidget>& lPopup : std::as_const(lPopups))
    if (lPopup) {
      QSignalSpy lReleased(lPopup.data(), &QObject::destroyed);
      if (!lReleased.wait(10000) && lPopup)
        return false;
    }
  return true;
}
