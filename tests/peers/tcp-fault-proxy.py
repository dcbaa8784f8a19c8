#!/usr/bin/python3
"""A TCP proxy for the tests of stream targets (SSH): it forwards every connection to one
upstream server on this machine and faults some of them after a number of bytes.

    tcp-fault-proxy.py --upstream 127.0.0.1:PORT --fault KIND --after BYTES [--first K]

KIND is one of
    cut     once BYTES bytes came from the upstream on a connection, both sides of it are
            reset (what came past the count is not passed on)
    stall   once BYTES bytes came from the upstream, nothing more passes either way; the
            connection stays open until the client goes
    none    every connection passes through
The first K connections are faulted (--first; without it, every one). The proxy listens on
127.0.0.1 on a port of its own choice and prints "tcp-fault-proxy listening on
127.0.0.1:PORT" and "tcp-fault-proxy ready" when it accepts connections.
"""

import argparse
import socket
import struct
import sys
import threading

BUFFER = 65536


def reset(connection):
    # A zero linger time makes the close send a reset instead of an orderly end. The close
    # alone would not end the connection while the link's other thread still waits in a
    # receive on it (the socket lives on until that call returns): the shutdown wakes that
    # call, so the client learns of the cut at once, not when it gives up waiting.
    try:
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    try:
        connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    connection.close()


class Link:
    """One client connection and its upstream connection."""

    def __init__(self, client, upstream, fault, after):
        self.client = client
        self.upstream = upstream
        self.fault = fault
        self.left = after
        self.lock = threading.Lock()
        self.stalled = threading.Event()
        self.closed = False

    def close(self, hard):
        with self.lock:
            if self.closed:
                return
            self.closed = True
        for connection in (self.client, self.upstream):
            if hard:
                reset(connection)
            else:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                connection.close()

    def to_client(self):
        try:
            while True:
                data = self.upstream.recv(BUFFER)
                if not data:
                    break
                if self.fault != "none":
                    if len(data) >= self.left:
                        data = data[: self.left]
                        self.left = 0
                    else:
                        self.left -= len(data)
                if data:
                    self.client.sendall(data)
                if self.fault != "none" and self.left == 0:
                    if self.fault == "cut":
                        self.close(True)
                        return
                    # A stall: nothing more either way; wait until the client goes.
                    self.stalled.set()
                    while self.client.recv(BUFFER):
                        pass
                    break
        except OSError:
            pass
        self.close(False)

    def to_upstream(self):
        try:
            while True:
                data = self.client.recv(BUFFER)
                if not data or self.stalled.is_set():
                    break
                self.upstream.sendall(data)
        except OSError:
            pass
        if not self.stalled.is_set():
            self.close(False)


def main():
    parser = argparse.ArgumentParser(description="TCP proxy that cuts or stalls connections")
    parser.add_argument("--upstream", required=True, help="HOST:PORT of the server behind the proxy")
    parser.add_argument("--fault", required=True, choices=["cut", "stall", "none"])
    parser.add_argument("--after", type=int, default=0, help="bytes from the upstream before the fault")
    parser.add_argument("--first", type=int, help="fault only this many connections, then pass through")
    options = parser.parse_args()
    host, _, port = options.upstream.rpartition(":")
    if host not in ("127.0.0.1", "localhost"):
        parser.error("the upstream must be on this machine (127.0.0.1)")
    if options.after < 0 or (options.first is not None and options.first < 0):
        parser.error("--after and --first must not be negative")

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    # One write: the port's line is whole once "ready" has been read.
    sys.stdout.write(
        "tcp-fault-proxy listening on 127.0.0.1:%d\ntcp-fault-proxy ready\n" % listener.getsockname()[1]
    )
    sys.stdout.flush()
    faulted = 0
    while True:
        client, _ = listener.accept()
        try:
            upstream = socket.create_connection((host, int(port)))
        except OSError:
            reset(client)
            continue
        fault = options.fault
        if fault != "none" and options.first is not None and faulted >= options.first:
            fault = "none"
        if fault != "none":
            faulted += 1
        link = Link(client, upstream, fault, options.after)
        threading.Thread(target=link.to_client, daemon=True).start()
        threading.Thread(target=link.to_upstream, daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
