// An HTTP peer for tests: Debian's "/usr/bin/python3 -m http.server" serving a folder of
// the test on 127.0.0.1, with the port the server picks when it starts (port 0), plain or
// behind TLS with a certificate of the test. Every
// request the server answered is one line of its log (standard error). Stopped by its
// process id when the object goes.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <string>

class THttpServerPeer
{
public:
  static inline const QString cPython = QStringLiteral("/usr/bin/python3");

  // Why the peer cannot run here; empty when it can.
  static std::string UnavailableReason()
  {
    return QFile::exists(cPython) ? std::string() : "no /usr/bin/python3 (package python3)";
  }

  // pCertificate and pKey (PEM files) given: the same server behind TLS.
  explicit THttpServerPeer(const QString& pFolder, const QString& pCertificate = {}, const QString& pKey = {})
  {
    if (pCertificate.isEmpty()) {
      fProcess.start(cPython, {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                               QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                               pFolder, QStringLiteral("0")});
    } else {
      static const char* const cTlsServer = R"py(
import functools, http.server, ssl, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print("Serving HTTPS on 127.0.0.1 port %d" % server.server_address[1], flush=True)
server.serve_forever()
)py";
      fProcess.start(cPython, {QStringLiteral("-u"), QStringLiteral("-c"), QString::fromUtf8(cTlsServer), pFolder,
                               pCertificate, pKey});
    }
    // Wakes on the server's first line ("Serving HTTP on 127.0.0.1 port N ..."); the
    // time-out is only a guard.
    while (!fProcess.canReadLine() && fProcess.waitForReadyRead(60000)) {
    }
    const QRegularExpressionMatch lMatch =
        QRegularExpression(QStringLiteral(" port (\\d+)")).match(QString::fromUtf8(fProcess.readLine()));
    if (lMatch.hasMatch())
      fPort = lMatch.captured(1).toInt();
    fProcess.setReadChannel(QProcess::StandardError);
  }
  ~THttpServerPeer()
  {
    if (fProcess.state() != QProcess::NotRunning) {
      fProcess.terminate();
      if (!fProcess.waitForFinished(30000))
        fProcess.kill();
      fProcess.waitForFinished(30000);
    }
  }
  THttpServerPeer(const THttpServerPeer&) = delete;
  THttpServerPeer& operator=(const THttpServerPeer&) = delete;

  int Port() const { return fPort; }
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(fPort); }
  QString TlsBaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(fPort); }

  // The request lines ("GET /path HTTP/1.1") the server has logged so far. The server logs a
  // request before it sends the answer's body, so every request whose answer a client has
  // read is listed. Reads what the log holds now, without waiting.
  QStringList Requests()
  {
    while (fProcess.waitForReadyRead(0)) {
    }
    fLog += QString::fromUtf8(fProcess.readAllStandardError());
    QStringList lRequests;
    const QRegularExpression lRequest(QStringLiteral("\"([A-Z]+ [^\"]+)\""));
    for (const QString& lLine : fLog.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      if (const QRegularExpressionMatch lMatch = lRequest.match(lLine); lMatch.hasMatch())
        lRequests.append(lMatch.captured(1));
    return lRequests;
  }

private:
  QProcess fProcess;
  QString fLog;
  int fPort = 0;
};
