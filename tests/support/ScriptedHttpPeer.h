// A scripted HTTP server as a test's peer on 127.0.0.1: Debian's /usr/bin/python3 running a
// script of the test, which listens on a port it picks, prints "port N" once it accepts
// connections and reads its data from the file named by its first argument (written here
// from the test's bytes). Stopped by its process id when the object goes.
#pragma once

#include "tests/support/TestPeerProcess.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <string>

class TScriptedHttpPeer
{
public:
  static inline const QString cPython = QStringLiteral("/usr/bin/python3");
  // Whether the peer can exist on this machine (a test skips with the reason otherwise).
  static bool Available() { return QFileInfo::exists(cPython); }

  // False with the reason when the peer did not get ready.
  bool Start(const char* pScript, const QByteArray& pData, std::string& pWhyNot)
  {
    if (!fFolder.isValid()) {
      pWhyNot = "no temporary folder";
      return false;
    }
    const QString lDataFile = fFolder.filePath(QStringLiteral("data"));
    QFile lFile(lDataFile);
    if (!lFile.open(QIODevice::WriteOnly) || lFile.write(pData) != pData.size()) {
      pWhyNot = "the peer's data cannot be written";
      return false;
    }
    lFile.close();
    TPeerReadiness lReady;
    lReady.Printed = "port ";
    if (!fProcess.Start({cPython, QStringLiteral("-u"), QStringLiteral("-c"), QString::fromUtf8(pScript), lDataFile},
                        {}, lReady, pWhyNot))
      return false;
    const QByteArray& lPrinted = fProcess.Printed();
    const qsizetype lAt = lPrinted.indexOf("port ");
    fPort = lPrinted.mid(lAt + 5).split('\n').first().trimmed().toInt();
    if (fPort <= 0)
      pWhyNot = "the peer printed no port: " + lPrinted.toStdString();
    return fPort > 0;
  }
  int Port() const { return fPort; }

private:
  QTemporaryDir fFolder;
  TPeerProcess fProcess;
  int fPort = 0;
};
