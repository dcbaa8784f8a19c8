// The accessible tree of the running test program as an assistive program reads it: over
// AT-SPI, from another process (scripts/atspi-dump with pyatspi), while this program's event loop answers. For the
// tests that run under scripts/run-on-atspi (label atspi).
#pragma once

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// The accessible tree of this program as the dump prints it ("role<TAB>name" a line,
// indented by depth), or an empty list with the dump's complaint in pError.
inline QStringList AtspiTreeOfThisProgram(QString& pError)
{
  QProcess lDump;
  lDump.setProgram(QStringLiteral("/usr/bin/python3"));
  lDump.setArguments(
      {ProjectPath(QStringLiteral("scripts/atspi-dump")), QString::number(QCoreApplication::applicationPid())});
  QEventLoop lLoop;
  QObject::connect(&lDump, &QProcess::finished, &lLoop, &QEventLoop::quit);
  QObject::connect(&lDump, &QProcess::errorOccurred, &lLoop, &QEventLoop::quit);
  // The dump gives up after its own 20 s; this is only the upper bound behind it.
  QTimer::singleShot(120000, &lLoop, &QEventLoop::quit);
  lDump.start();
  lLoop.exec();
  if (lDump.state() != QProcess::NotRunning) {
    lDump.kill();
    lDump.waitForFinished();
  }
  pError = QString::fromUtf8(lDump.readAllStandardError());
  if (lDump.exitStatus() != QProcess::NormalExit || lDump.exitCode() != 0)
    return {};
  QStringList lLines;
  for (const QString& lLine : QString::fromUtf8(lDump.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (!lLine.trimmed().isEmpty())
      lLines.append(lLine.trimmed());
  return lLines;
}

// Whether the tree holds a line of the role and name (the lines come trimmed).
inline bool AtspiTreeLists(const QStringList& pTree, const QString& pRole, const QString& pName)
{
  return pTree.contains(pRole + QLatin1Char('\t') + pName);
}
