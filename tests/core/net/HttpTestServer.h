// A scripted HTTP peer for the tests of the HTTP layer: Debian's /usr/bin/python3 running
// a threading http.server on 127.0.0.1 (port picked at start), plain or behind TLS with a
// certificate of the test. Paths:
//   /hello          200 "hello world", header "X-Test: Value", reason "Fine"
//   /size/N         200 with N bytes "x"
//   /stall          headers for 100 bytes, then 10 bytes, then nothing for 60 s
//   /stall/N        headers for N + 100 bytes, then N bytes, then nothing for 60 s
//   /cut            headers for 100 bytes, then 10 bytes, then the connection closes
//   /trickle        one byte every 0.2 s for 60 s
//   /status/N       status N with an empty body
//   /fail/N         status N with a body in the form of the list service's errors, code
//                   "-1" and message "broken"
//   /to-http/PORT   302 to http://127.0.0.1:PORT/hello
//   /to-hello       302 to /hello, body "moved"
//   /echo           200, the request line and headers as body (any method; the body
//                   received is appended after a blank line)
// Every request is one line "METHOD PATH" on the peer's standard error. Stopped by its
// process id when the object goes.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <csignal>
#include <sys/types.h>

class THttpTestServer
{
public:
  static inline const QString cPython = QStringLiteral("/usr/bin/python3");

  explicit THttpTestServer(const QString& pCertificate = {}, const QString& pKey = {})
  {
    static const char* const cScript = R"py(
import http.server, socketserver, ssl, sys, time
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def reply(self, status, body=b"", headers=(), reason=None):
        self.send_response(status, reason)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def handle_any(self):
        sys.stderr.write("%s %s\n" % (self.command, self.path)); sys.stderr.flush()
        length = int(self.headers.get("Content-Length") or 0)
        received = self.rfile.read(length) if length else b""
        p = self.path.split("?")[0]
        if p == "/hello":
            self.reply(200, b"hello world", [("X-Test", "Value")], "Fine")
        elif p.startswith("/size/"):
            self.reply(200, b"x" * int(p[6:]))
        elif p == "/stall":
            self.send_response(200); self.send_header("Content-Length", "100"); self.end_headers()
            self.wfile.write(b"0123456789"); self.wfile.flush(); time.sleep(60)
        elif p.startswith("/stall/"):
            size = int(p[7:])
            self.send_response(200); self.send_header("Content-Length", str(size + 100)); self.end_headers()
            self.wfile.write(b"s" * size); self.wfile.flush(); time.sleep(60)
        elif p == "/cut":
            self.send_response(200); self.send_header("Content-Length", "100"); self.end_headers()
            self.wfile.write(b"0123456789"); self.wfile.flush(); self.close_connection = True
        elif p == "/trickle":
            self.send_response(200); self.send_header("Content-Length", "300"); self.end_headers()
            for i in range(300):
                self.wfile.write(b"x"); self.wfile.flush(); time.sleep(0.2)
        elif p.startswith("/status/"):
            self.reply(int(p[8:]))
        elif p.startswith("/fail/"):
            self.reply(int(p[6:]), b"<m:error><m:code>-1, x</m:code><m:message>broken</m:message></m:error>")
        elif p.startswith("/to-http/"):
            self.reply(302, b"", [("Location", "http://127.0.0.1:%s/hello" % p[9:])])
        elif p == "/to-hello":
            self.reply(302, b"moved", [("Location", "/hello")])
        elif p == "/echo":
            text = "%s %s\n%s\n" % (self.command, self.path, str(self.headers))
            self.reply(200, text.encode() + received)
        else:
            self.reply(404)
    do_GET = do_PUT = do_POST = do_DELETE = handle_any
    def do_HEAD(self):
        sys.stderr.write("HEAD %s\n" % self.path); sys.stderr.flush()
        self.send_response(200); self.send_header("Content-Length", "5"); self.end_headers()
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 2:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("port %d" % server.server_address[1], flush=True)
server.serve_forever()
)py";
    QStringList lArguments{QStringLiteral("-u"), QStringLiteral("-c"), QString::fromUtf8(cScript)};
    if (!pCertificate.isEmpty())
      lArguments << pCertificate << pKey;
    fProcess.start(cPython, lArguments);
    // Wakes on the first line; the time-out is only a guard.
    while (!fProcess.canReadLine() && fProcess.waitForReadyRead(60000)) {
    }
    const QRegularExpressionMatch lMatch =
        QRegularExpression(QStringLiteral("^port (\\d+)")).match(QString::fromUtf8(fProcess.readLine()));
    if (lMatch.hasMatch())
      fPort = lMatch.captured(1).toInt();
    fProcess.setReadChannel(QProcess::StandardError);
  }
  ~THttpTestServer()
  {
    if (fProcess.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(fProcess.processId()), SIGKILL);
      fProcess.waitForFinished(60000);
    }
  }
  THttpTestServer(const THttpTestServer&) = delete;
  THttpTestServer& operator=(const THttpTestServer&) = delete;

  int Port() const { return fPort; }
  QString Url(const QString& pScheme, const QString& pPath) const
  {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(pScheme).arg(fPort).arg(pPath);
  }
  // The request lines logged so far ("GET /hello").
  QStringList Requests()
  {
    fProcess.waitForReadyRead(200);
    fLog += QString::fromUtf8(fProcess.readAllStandardError());
    return fLog.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

private:
  QProcess fProcess;
  QString fLog;
  int fPort = 0;
};
