# A WebSocket client that stops reading: it opens the connection with a small receive buffer,
# sends its load ("unparsable" 1 MiB messages, "ping" frames, or "none") without reading a byte,
# prints {"sent": true}, waits for a line on stdin and only then reads: until it has the given
# number of frames, or (0) until the server closes. Last it prints the bytes it read after the
# handshake, the frames and the close code it found (null for none).
import base64
import itertools
import json
import os
import socket
import struct
import sys


def frame(opcode, payload):
    mask = os.urandom(4)
    n = len(payload)
    if n < 126:
        head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
    elif n < 65536:
        head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
    return head + mask + bytes(b ^ m for b, m in zip(payload, itertools.cycle(mask)))


def frames(data):
    """(opcode, payload) of each whole frame in data."""
    i = 0
    while i + 2 <= len(data):
        opcode, n = data[i] & 0x0F, data[i + 1] & 0x7F
        j = i + 2
        if n == 126:
            if j + 2 > len(data):
                return
            n = struct.unpack("!H", data[j:j + 2])[0]
            j += 2
        elif n == 127:
            if j + 8 > len(data):
                return
            n = struct.unpack("!Q", data[j:j + 8])[0]
            j += 8
        if j + n > len(data):
            return
        yield opcode, data[j:j + n]
        i = j + n


def main():
    port, load, count, expect = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", port))
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = s.recv(1)
        if not chunk:
            print(json.dumps({"error": "no handshake"}), flush=True)
            return
        reply += chunk
    try:
        if load == "unparsable":
            message = frame(0x2, b"\x01" * (1 << 20))
            for _ in range(count):
                s.sendall(message)
        elif load == "ping":
            batch = frame(0x9, b"p" * 125) * 1000
            for _ in range(count // 1000):
                s.sendall(batch)
    except OSError:
        pass  # the server gave up on us while we were still sending
    print(json.dumps({"sent": True}), flush=True)
    sys.stdin.readline()
    s.settimeout(20)
    received = bytearray()
    try:
        while True:
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            received += chunk
            if expect and sum(1 for _ in frames(received)) >= expect:
                break
    except OSError:
        pass
    code = None
    n = 0
    for opcode, payload in frames(received):
        n += 1
        if opcode == 8 and len(payload) >= 2:
            code = struct.unpack("!H", payload[:2])[0]
    print(json.dumps({"read": len(received), "frames": n, "close": code}), flush=True)


main()
