// A scripted HTTP server as a test's peer on 127.0.0.1: Debian's /usr/bin/python3 running a
// script of the test that defines the request handler class Handler and reads its data
// from the file named by its first argument (written here from the test's bytes); the peer
// serves Handler from threads on a port of its own choice and prints "port N" once it
// accepts connections. Stopped by its process id when the object goes.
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
    const QString lScript = QString::fromUtf8(pScript) + QString::fromUtf8(cServe);
    if (!fProcess.Start({cPython, QStringLiteral("-u"), QStringLiteral("-c"), lScript, lDataFile}, {}, lReady, pWhyNot))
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
  // What every script ends with: Handler served on 127.0.0.1.
  static constexpr const char* cServe = R"py(
import http.server, socketserver
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
server = Server(("127.0.0.1", 0), Handler)
print("port %d" % server.server_address[1], flush=True)
server.serve_forever()
)py";

  QTemporaryDir fFolder;
  TPeerProcess fProcess;
  int fPort = 0;
};
