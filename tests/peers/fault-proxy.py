#!/usr/bin/python3
"""An HTTP proxy for the tests of the object-store targets: it forwards every request to one
upstream server on this machine and answers some of them with one fault instead.

    fault-proxy.py --upstream 127.0.0.1:PORT --fault KIND [--first K] [--match REGEX]
                   [--retry-after N] --counts FILE

KIND is one of
    slowdown   503 with an S3 "SlowDown" error body
    throttle   429 with "Retry-After: N"
    truncate   the upstream's answer, with a listing rewritten to IsTruncated true and an
               empty NextMarker
    reset      the connection is reset after the request was read
    stall      the headers of a 200 answer, then nothing until the client goes
    entitybomb 200 with an XML listing that declares entities expanding to each other
    none       every request passes through
A request is faulted while fewer than K requests have been faulted (--first; without it,
every request) and when its target (path and query) matches REGEX (--match; without it,
every request); with "none" --match only selects what is counted as matched. The proxy
listens on 127.0.0.1 on a port of its own choice and prints "fault-proxy listening on
127.0.0.1:PORT" and "fault-proxy ready" when it accepts connections. After each request has
been seen, and before it is answered, FILE holds "requests N", "faulted M",
"forwarded F" and "matched K" lines (K: the requests whose target matched REGEX, all of them
without --match), replaced whole, so a reader never sees half of it.
"""

import argparse
import http.client
import os
import re
import socket
import struct
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Bounds of what the proxy takes from either side.
MAX_BODY = 64 * 1024 * 1024
UPSTREAM_TIMEOUT = 60

SLOWDOWN_BODY = (
    b'<?xml version="1.0" encoding="UTF-8"?>\n'
    b"<Error><Code>SlowDown</Code><Message>Please reduce your request rate.</Message>"
    b"<RequestId>fault-proxy</RequestId></Error>"
)

ENTITY_BOMB_BODY = (
    b'<?xml version="1.0" encoding="utf-8"?>\n'
    b'<!DOCTYPE EnumerationResults [<!ENTITY a "aaaaaaaaaa">'
    + b"".join(b'<!ENTITY %c "%s">' % (ord("b") + i, b"&%c;" % (ord("a") + i) * 10) for i in range(8))
    + b"]>\n<EnumerationResults><Blobs><Blob><Name>&i;</Name></Blob></Blobs></EnumerationResults>"
)

# Headers that belong to one connection and are not forwarded.
HOP_HEADERS = {
    "connection",
    "keep-alive",
    "proxy-connection",
    "transfer-encoding",
    "te",
    "trailer",
    "upgrade",
    "content-length",
}


class Counts:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.requests = 0
        self.faulted = 0
        self.forwarded = 0
        self.matched = 0

    def write(self):
        temporary = self.path + ".new"
        flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW
        descriptor = os.open(temporary, flags, 0o644)
        with os.fdopen(descriptor, "w") as stream:
            stream.write(
                "requests %d\nfaulted %d\nforwarded %d\nmatched %d\n"
                % (self.requests, self.faulted, self.forwarded, self.matched)
            )
        os.replace(temporary, self.path)

    # Counts a request and answers whether it is to be faulted.
    def take(self, target, options):
        with self.lock:
            self.requests += 1
            matched = options.match is None or options.match.search(target) is not None
            if matched:
                self.matched += 1
            fault = options.fault != "none" and matched
            if fault and options.first is not None and self.faulted >= options.first:
                fault = False
            if fault:
                self.faulted += 1
            else:
                self.forwarded += 1
            self.write()
            return fault


def truncate_listing(body):
    """The listing with IsTruncated true and an empty NextMarker (added when missing)."""
    text = body.decode("utf-8", "replace")
    if "<IsTruncated>" not in text:
        return body
    text = re.sub(r"<IsTruncated>[^<]*</IsTruncated>", "<IsTruncated>true</IsTruncated>", text, count=1)
    if re.search(r"<NextMarker>[^<]*</NextMarker>|<NextMarker\s*/>", text):
        text = re.sub(r"<NextMarker>[^<]*</NextMarker>|<NextMarker\s*/>", "<NextMarker></NextMarker>", text, count=1)
    else:
        text = text.replace("</IsTruncated>", "</IsTruncated><NextMarker></NextMarker>", 1)
    return text.encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "fault-proxy"

    def log_message(self, format, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, socket.timeout):
            self.close_connection = True

    def read_body(self):
        length = self.headers.get("Content-Length")
        if length is None:
            return None
        try:
            size = int(length)
        except ValueError:
            size = -1
        if size < 0 or size > MAX_BODY:
            self.send_error(413 if size > MAX_BODY else 400)
            return False
        return self.rfile.read(size)

    def answer(self, status, headers, body):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def fault(self, options):
        kind = options.fault
        if kind == "slowdown":
            self.answer(503, [("Content-Type", "application/xml")], SLOWDOWN_BODY)
        elif kind == "throttle":
            self.answer(429, [("Retry-After", str(options.retry_after))], b"")
        elif kind == "reset":
            # A zero linger time makes the close send a reset instead of an orderly end.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            self.connection.close()
        elif kind == "stall":
            self.send_response(200)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", "1048576")
            self.end_headers()
            self.wfile.flush()
            # Nothing more: wait until the client goes (or the proxy is stopped).
            while self.connection.recv(65536):
                pass
            self.close_connection = True
        elif kind == "truncate":
            self.forward(rewrite=True)
        elif kind == "entitybomb":
            self.answer(200, [("Content-Type", "application/xml")], ENTITY_BOMB_BODY)

    def forward(self, rewrite=False):
        body = self.body
        upstream = http.client.HTTPConnection(self.server.upstream_host, self.server.upstream_port, timeout=UPSTREAM_TIMEOUT)
        try:
            headers = {name: value for name, value in self.headers.items() if name.lower() not in HOP_HEADERS}
            if body is not None:
                headers["Content-Length"] = str(len(body))
            upstream.request(self.command, self.path, body=body, headers=headers)
            response = upstream.getresponse()
            answer = response.read(MAX_BODY + 1)
            if len(answer) > MAX_BODY:
                self.send_error(502, "upstream answer too large")
                return
            if rewrite and response.status == 200:
                answer = truncate_listing(answer)
            # The proxy's own Server and Date headers stand in for the upstream's.
            kept = [
                (name, value)
                for name, value in response.getheaders()
                if name.lower() not in HOP_HEADERS and name.lower() not in ("server", "date")
            ]
            self.answer(response.status, kept, answer)
        except (OSError, http.client.HTTPException) as error:
            self.send_error(502, "upstream failed: %s" % error.__class__.__name__)
        finally:
            upstream.close()

    def handle_any(self):
        body = self.read_body()
        if body is False:
            return
        self.body = body
        options = self.server.options
        if self.server.counts.take(self.path, options):
            self.fault(options)
        else:
            self.forward()
        del self.body

    do_GET = do_HEAD = do_PUT = do_POST = do_DELETE = do_PATCH = do_OPTIONS = handle_any
    do_PROPFIND = do_PROPPATCH = do_MKCOL = do_COPY = do_MOVE = do_LOCK = do_UNLOCK = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description="HTTP proxy that injects one fault")
    parser.add_argument("--upstream", required=True, help="HOST:PORT of the server behind the proxy")
    parser.add_argument("--fault", required=True, choices=["slowdown", "throttle", "truncate", "reset", "stall", "entitybomb", "none"])
    parser.add_argument("--first", type=int, help="fault only this many requests, then pass through")
    parser.add_argument("--match", help="fault only requests whose path and query match this expression")
    parser.add_argument("--retry-after", type=int, default=1, help="seconds of the throttle's Retry-After")
    parser.add_argument("--counts", required=True, help="file that holds the request counts")
    options = parser.parse_args()
    host, _, port = options.upstream.rpartition(":")
    if host not in ("127.0.0.1", "localhost", "::1"):
        parser.error("the upstream must be on this machine (127.0.0.1)")
    options.match = re.compile(options.match) if options.match else None
    if options.first is not None and options.first < 0:
        parser.error("--first must not be negative")

    server = Server(("127.0.0.1", 0), Handler)
    server.options = options
    server.upstream_host = host
    server.upstream_port = int(port)
    server.counts = Counts(options.counts)
    server.counts.write()
    # One write: the port's line is whole once "ready" has been read.
    sys.stdout.write("fault-proxy listening on 127.0.0.1:%d\nfault-proxy ready\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
