// The usage-statistics service as a test's peer: a scripted HTTP peer on 127.0.0.1 that
// keeps every body posted to "/events/" and "/metadata/" and answers them with 200 (the
// data "stall": it holds every such request without an answer until "/release"). The
// test's own requests:
//   GET /wait/N     answers once N bodies have come (woken by their arrival)
//   GET /events/N   answers once the bodies to "/events/" have carried N events together
//   GET /bodies     the bodies in order of arrival, each as "PATH LENGTH\n" + the body
//   GET /state      "received R answered A"
//   GET /release    lets the held requests answer
// The control requests wait on the peer's events, never on a clock of the test.
#pragma once

#include "core/net/Qiv.Net.HTTP.Client.h"
#include "tests/support/ScriptedHttpPeer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <string>

class TTelemetryTestPeer
{
public:
  bool Start(bool pStall, std::string& pWhyNot)
  {
    static const char* const cScript = R"py(
import http.server, json, sys, threading
stall = open(sys.argv[1], "rb").read() == b"stall"
changed = threading.Condition()
bodies = []
answered = [0]
released = threading.Event()
def event_count():
    total = 0
    for path, body in bodies:
        if path == "/events/":
            try:
                total += len(json.loads(body.decode("utf-8"))["Events"])
            except Exception:
                pass
    return total
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def reply(self, body=b""):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        with changed:
            bodies.append((self.path, body))
            changed.notify_all()
        if stall:
            released.wait()
        with changed:
            answered[0] += 1
        self.reply()
    def do_GET(self):
        if self.path.startswith("/wait/"):
            count = int(self.path[6:])
            with changed:
                changed.wait_for(lambda: len(bodies) >= count)
            self.reply(b"ok")
        elif self.path.startswith("/events/"):
            count = int(self.path[8:])
            with changed:
                changed.wait_for(lambda: event_count() >= count)
            self.reply(b"ok")
        elif self.path == "/bodies":
            with changed:
                out = b"".join(b"%s %d\n%s" % (p.encode(), len(b), b) for p, b in bodies)
            self.reply(out)
        elif self.path == "/state":
            with changed:
                self.reply(b"received %d answered %d" % (len(bodies), answered[0]))
        elif self.path == "/release":
            released.set()
            self.reply(b"ok")
)py";
    return fPeer.Start(cScript, pStall ? QByteArrayLiteral("stall") : QByteArrayLiteral("answer"), pWhyNot);
  }

  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(fPeer.Port()); }

  // The answer of a control request (waits as long as the peer takes).
  QByteArray Get(const QString& pPath) const
  {
    THTTPRequest lRequest;
    lRequest.Url = BaseUrl() + pPath;
    lRequest.StallTimeoutMs = 120000; // a guard against a hang only: the peer answers on its event
    return THTTPClient::Execute(lRequest).Body;
  }

  // The bodies received so far: (path, body) in order of arrival.
  QList<QPair<QString, QByteArray>> Bodies() const
  {
    QList<QPair<QString, QByteArray>> lResult;
    const QByteArray lText = Get(QStringLiteral("/bodies"));
    qsizetype lAt = 0;
    while (lAt < lText.size()) {
      const qsizetype lEnd = lText.indexOf('\n', lAt);
      if (lEnd < 0)
        break;
      const QList<QByteArray> lHead = lText.mid(lAt, lEnd - lAt).split(' ');
      const qsizetype lLength = lHead.value(1).toLongLong();
      lResult.append({QString::fromUtf8(lHead.value(0)), lText.mid(lEnd + 1, lLength)});
      lAt = lEnd + 1 + lLength;
    }
    return lResult;
  }

private:
  TScriptedHttpPeer fPeer;
};
