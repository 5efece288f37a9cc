"""Helpers shared by the kestro network tests: check bookkeeping, reading kestro's standard
output and plain TCP clients on loopback. Only the standard library is used."""

import os
import select
import socket

failures = []
passed = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    (passed if cond else failures).append(what)


def wait_for_line(proc, needle, limit):
    """Reads kestro's standard output until a line holds needle (bounded by limit seconds)."""
    buf = b""
    while needle not in buf:
        r, _, _ = select.select([proc.stdout], [], [], limit)
        if not r:
            return False
        chunk = os.read(proc.stdout.fileno(), 4096)
        if not chunk:
            return False
        buf += chunk
    return True


def connect(port, timeout, attempts=200, rcvbuf=None):
    """A client of 127.0.0.1:port, retried while the port does not accept yet."""
    last = None
    for _ in range(attempts):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if rcvbuf:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        s.settimeout(timeout)
        try:
            s.connect(("127.0.0.1", port))
            return s
        except OSError as e:
            last = e
            s.close()
    raise last


def recv_until(s, predicate, limit=65536):
    data = b""
    while not predicate(data) and len(data) < limit:
        chunk = s.recv(4096)
        if not chunk:
            break
        data += chunk
    return data
