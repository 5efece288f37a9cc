#!/usr/bin/env python3
"""A small NTRIP caster for the client tests (standard library only).

    ntrip_caster.py [--port 2101] [--v1] [--user U --password P] [--record FILE] [--data FILE]
                    [--big-table] [--rate BYTES_PER_S --seconds S] [--raw]

Prints "READY" once it listens on 127.0.0.1. Requests:
  GET /            the source table (the reply's last line, "ENDSOURCETABLE", split across writes)
  GET /MP1         the correction stream: version 2 "HTTP/1.1 200 OK" chunked (extensions, chunks split
                   over writes, chunks of 64 KiB and more), version 1 (--v1) "ICY 200 OK" plain; then
                   the connection stays open until the client closes it
  GET /CLOSE       as /MP1, then the caster closes the connection
  GET /R302 /R401 /R403 /R404 /R409 /R503   a reply with that code
  GET /TABLE       a SOURCETABLE reply to a data request
  GET /BIGTABLE    a source table of more than 4 MiB (also GET / with --big-table)
  GET /HUGE        chunked: a size line above 1 MiB, then the chunk "HELLO"
  GET /FLOOD       with --rate: chunked data at that rate for --seconds, then close
  GET /SPLIT401    a 401 reply whose status line is split over two writes
  GET /SPLITOK     chunked "HELLO" after a 200 reply whose header is split over two writes
  GET /NOCRLF      chunked: a size line, then 8 MiB without a CR LF
  GET /TAIL        chunked "HELLO", the last chunk, then 8 MiB that are no chunk
With --raw every connection gets the /FLOOD bytes without any HTTP or chunk framing (a plain TCP
source for other relays). Data requests need Basic authentication of --user/--password when a user is given.

Every request is recorded in --record as a JSON line {"line", "headers", "body", "raw"}; the bytes a
client sends after its request (GGA uploads) follow as {"more": text} lines. The stream's
payload bytes are written to --data (appended in the order they are sent).
"""
import argparse
import base64
import json
import os
import random
import socket
import sys
import threading
import time

TABLE = (b"STR;MP1;Id1;RTCM 3.2;1004(1),1005(10);2;GPS;Net;NOR;59.90;10.75;1;0;sNTRIP;none;B;N;5000;\r\n"
         b"STR;MP2;Id2;RTCM 2.3;1(1),3(10);2;GPS;Net;SWE;59.3;18.1;1;0;sNTRIP;none;B;N;5000;\r\n"
         b"STR;MP3;Id3;CMR+;;2;GPS;Net;;0;0;1;0;sNTRIP;none;B;N;5000;\r\n"
         b"STR;MP4;Id4;RAW;;2;GPS;Net;DEU;0;0;1;0;sNTRIP;none;B;N;5000;\r\n"
         b"CAS;caster.example;2101;Test;None;0;NOR;59.9;10.7;\r\n"
         b"NET;Net;None;B;N;none;none;none;\r\n")

lock = threading.Lock()
args = None


def record(entry):
    if not args.record:
        return
    with lock, open(args.record, "a") as f:
        f.write(json.dumps(entry) + "\n")


def sent_data(payload):
    if not args.data:
        return
    with lock, open(args.data, "ab") as f:
        f.write(payload)


def pause():
    time.sleep(0.03)


def read_request(conn):
    buf = b""
    while b"\r\n\r\n" not in buf:
        piece = conn.recv(65536)
        if not piece:
            return None, b""
        buf += piece
    head, _, rest = buf.partition(b"\r\n\r\n")
    return head.decode("latin-1"), rest


def reader(conn):
    """Records whatever the client sends after its request until it closes."""
    try:
        while True:
            piece = conn.recv(65536)
            if not piece:
                return
            record({"more": piece.decode("latin-1")})
    except OSError:
        return


def send_table(conn, v1, body=TABLE):
    if v1:
        head = b"SOURCETABLE 200 OK\r\nServer: NTRIP TestCaster/1.0\r\nContent-Type: text/plain\r\n"
    else:
        head = (b"HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nServer: NTRIP TestCaster/2.0\r\n"
                b"Content-Type: gnss/sourcetable\r\n")
    tail = b"ENDSOURCETABLE\r\n"
    conn.sendall(head + b"Content-Length: %d\r\n\r\n" % (len(body) + len(tail)))
    pause()
    conn.sendall(body + tail[:7])
    pause()
    conn.sendall(tail[7:])


def payload_bytes(n, seed):
    data = bytearray(random.Random(seed).randbytes(n))
    # Line ends inside the data must not confuse the chunk decoder.
    data[10:12] = b"\r\n"
    return bytes(data)


def send_chunk(conn, payload, ext=b"", split=False):
    size_line = b"%x%s\r\n" % (len(payload), ext)
    sent_data(payload)
    if not split:
        conn.sendall(size_line + payload + b"\r\n")
        return
    conn.sendall(size_line[:1])
    pause()
    conn.sendall(size_line[1:] + payload[: len(payload) // 3])
    pause()
    conn.sendall(payload[len(payload) // 3:])
    pause()
    conn.sendall(b"\r\n")


def stream(conn, v1):
    if v1:
        conn.sendall(b"ICY 200 OK\r\nServer: NTRIP TestCaster/1.0\r\n\r\n")
        pause()
        for i, size in enumerate((100, 3000, 70000)):
            p = payload_bytes(size, i)
            sent_data(p)
            conn.sendall(p)
            pause()
        return
    conn.sendall(b"HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nServer: NTRIP TestCaster/2.0\r\n"
                 b"Cache-Control: no-store, no-cache, max-age=0\r\nPragma: no-cache\r\nConnection: close\r\n"
                 b"Content-Type: gnss/data\r\nTransfer-Encoding: chunked\r\n\r\n")
    pause()
    send_chunk(conn, b"HELLO")
    send_chunk(conn, b"ABC", b";ext")
    pause()
    send_chunk(conn, payload_bytes(300, 1), split=True)
    send_chunk(conn, payload_bytes(65535, 2), split=True)
    send_chunk(conn, payload_bytes(200000, 3), b";name=value", split=True)
    send_chunk(conn, payload_bytes(1 << 20, 4), split=True)


def flood(conn, raw=False):
    piece = payload_bytes(2000, 9)
    if raw:
        frame = piece
    else:
        conn.sendall(b"HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nTransfer-Encoding: chunked\r\n\r\n")
        frame = b"%x\r\n" % len(piece) + piece + b"\r\n"
    start = time.monotonic()
    sent = 0
    while time.monotonic() - start < args.seconds:
        due = (time.monotonic() - start) * args.rate
        while sent < due:
            conn.sendall(frame)
            sent += len(piece)
        time.sleep(0.001)
    print("SENT %d" % sent, flush=True)


def handle(conn):
    try:
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if args.raw:
            flood(conn, raw=True)
            return
        head, rest = read_request(conn)
        if head is None:
            return
        lines = head.split("\r\n")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip()] = value.strip()
        record({"line": lines[0], "headers": headers, "body": rest.decode("latin-1"), "raw": head})
        client = threading.Thread(target=reader, args=(conn,), daemon=True)
        client.start()
        path = lines[0].split(" ")[1] if " " in lines[0] else "/"
        v1 = args.v1
        if path == "/" and not args.big_table:
            send_table(conn, v1)
            return
        if path in ("/", "/BIGTABLE"):
            line = b"STR;BIG;Id;RTCM 3.2;1004(1);2;GPS;Net;NOR;0;0;1;0;s;none;B;N;0;" + b"x" * 900 + b"\r\n"
            send_table(conn, v1, line * 5000)
            return
        if path.startswith("/R"):
            code = path[2:]
            reason = {"302": "Found", "401": "Unauthorized", "403": "Forbidden", "404": "Not Found",
                      "409": "Conflict", "503": "Service Unavailable"}.get(code, "Error")
            conn.sendall(("HTTP/1.1 %s %s\r\nServer: NTRIP TestCaster/2.0\r\nContent-Length: 0\r\n\r\n"
                          % (code, reason)).encode())
            if code == "302":
                client.join()  # the client ends the exchange itself
            return
        if path == "/TABLE":
            send_table(conn, True)
            return
        if args.user:
            expected = "Basic " + base64.b64encode(("%s:%s" % (args.user, args.password)).encode()).decode()
            if headers.get("Authorization") != expected:
                conn.sendall(b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"/MP1\"\r\n"
                             b"Content-Length: 0\r\n\r\n")
                return
        if path == "/FLOOD":
            flood(conn)
            return
        if path == "/SPLIT401":
            conn.sendall(b"HTTP/1.1 40")
            pause()
            conn.sendall(b"1 Unauthorized\r\nContent-Length: 0\r\n\r\n")
            client.join()
            return
        if path == "/SPLITOK":
            conn.sendall(b"HTTP/1.1 200 OK\r\nNtrip-Version: Ntr")
            pause()
            conn.sendall(b"ip/2.0\r\nTransfer-Encoding: chunked\r\n\r\n")
            pause()
            send_chunk(conn, b"HELLO")
            client.join()
            return
        if path in ("/NOCRLF", "/TAIL"):
            conn.sendall(b"HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nTransfer-Encoding: chunked\r\n\r\n")
            pause()
            conn.sendall(b"fffff\r\n" if path == "/NOCRLF" else b"5\r\nHELLO\r\n0\r\n\r\n")
            junk = b"\xd3" * 65536
            for _ in range(128):
                conn.sendall(junk)
            client.join()
            return
        if path == "/HUGE":
            conn.sendall(b"HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nTransfer-Encoding: chunked\r\n\r\n")
            pause()
            conn.sendall(b"200001\r\n5\r\nHELLO\r\n")
            client.join()
            return
        if path not in ("/MP1", "/CLOSE"):
            conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            return
        stream(conn, v1)
        print("STREAMED", flush=True)
        if path == "/CLOSE":
            return
        client.join()  # open until the client leaves
    except OSError:
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=2101)
    p.add_argument("--v1", action="store_true")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--record", default="")
    p.add_argument("--data", default="")
    p.add_argument("--big-table", action="store_true")
    p.add_argument("--raw", action="store_true")
    p.add_argument("--rate", type=float, default=2000000.0)
    p.add_argument("--seconds", type=float, default=10.0)
    args = p.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(8)
    print("READY", flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=handle, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
