/*
 * Runs a component's dialog window modally: the parameterless Execute finds a parent through
 * OwnerWindow and passes it to the derived class's Execute, which can hand its window to RunModal.
 */
#include "gui/shell/dialogs/QIVDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

TQivBaseDialog::TQivBaseDialog(QObject* pOwner)
    : QObject(pOwner)
{
}

QString TQivBaseDialog::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + QStringLiteral(" V12.3.0.931");
}

bool TQivBaseDialog::Execute()
{
  return Execute(OwnerWindow());
}

QWidget* TQivBaseDialog::OwnerWindow() const
{
  // An owner that is a button inside a form yields the form, because window() climbs to the
  // top-level widget.
  for (QObject* lOwner = parent(); lOwner; lOwner = lOwner->parent())
    if (auto* lWidget = qobject_cast<QWidget*>(lOwner))
      return lWidget->window();
  return QApplication::activeWindow();
}

bool TQivBaseDialog::RunModal(QDialog* pWindow)
{
  QPointer<QDialog> lWindow = pWindow;
  // Shown is raised from the window's own loop, once it is on screen.
  QMetaObject::invokeMethod(
      pWindow,
      [this, lWindow] {
        // A window closed or destroyed before the queued call is delivered raises no Shown.
        if (lWindow && lWindow->isVisible())
          Q_EMIT Shown(lWindow);
      },
      Qt::QueuedConnection);
  const int lResult = pWindow->exec();
  Q_EMIT Closed();
  return lResult == QDialog::Accepted;
}
