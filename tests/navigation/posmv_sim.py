#!/usr/bin/env python3
"""POS MV simulator for the tests (standard library only).

posmv_sim.py [PORT]: the display port. Sends, from 127.0.0.2 to 127.0.0.1:PORT (default 5600), the settings messages 20, 21, 34, 37, 50,
51, 52, 61, 135 and 136 as display-port copies (transaction numbers 0xFFFD to 0xFFFF) and the
status groups 1, 2, 3, 10, 11, 29, 99 and 20000, with garbage, a corrupt frame and a frame too
short for its contents in between, then b"END". Prints as JSON what the receiver's status and
set-up must then hold.

posmv_sim.py control [options]: the control port, TCP 127.0.0.2:5601. Serves one connection at a
time (--connections N of them, default 1), answers every "$MSG" frame with a 52-byte message 0
(response 1) and closes the connection after message 90 with control value 1. Prints one JSON
line per event: {"event": "listening"}, {"event": "connected", "conn": k, "peer": address}, one
line per frame {"conn", "id", "transaction", "length", "sum_ok", "hex"}, {"event": "closed",
"conn", "by": "sim"|"peer"} and {"event": "done"}. Options:
  --reject ID:CODE[:NAME]  answer message ID with that response code and parameter name
  --reject-times N         reject only the first N times a rejected message comes (default: always)
  --stale ID:N             acknowledge an older transaction the first N times message ID comes
  --mute ID                never acknowledge message ID
  --split                  acknowledgements alternately over two writes, and in one write after a
                           foreign frame and an acknowledgement numbered 65535
  --refuse                 listen nowhere (prints {"event": "refusing"})
  --close-after ID         close the connection on message ID, without acknowledging it
  --unanswered             listen with a full accept queue, so a connection attempt is never
                           answered (the sim ends after --idle seconds)

"posmv_sim.py rtk HOST PORT FILE COUNT [FROM]": the RTK client of the POS MV. Connects from FROM
(default 127.0.0.2) to the relay at HOST:PORT, prints "RTK CONNECTED", writes what it receives to
FILE until COUNT bytes arrived or the relay closes, then prints "RTK DONE <bytes>".
"""
import argparse
import json
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import posmv_messages as m  # noqa: E402

PORT = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 5600


def group(gid, length, fields=(), time_types=0x11):
    """A "$GRP" frame of `length` bytes with fields [(offset, format, value)], checksummed."""
    frame = bytearray(length)
    frame[0:4] = b"$GRP"
    struct.pack_into("<HH", frame, 4, gid, length - 8)
    struct.pack_into("<dddBB", frame, 8, 1000.0, 1000.0, 0.0, time_types, 0)
    for offset, fmt, value in fields:
        if isinstance(value, (bytes, bytearray)):
            frame[offset:offset + len(value)] = value
        else:
            struct.pack_into("<" + fmt, frame, offset, *(value if isinstance(value, tuple) else (value,)))
    return m.seal(bytes(frame))


def gnss(gid, channels):
    entries = b"".join(bytes([i + 1]) + bytes([gid]) * 19 for i in range(channels))
    return group(gid, 84 + 20 * channels, [(35, "B", channels), (38, "s", entries)])


def main():
    datagrams = []
    status = {}
    setup = {}

    # Versions first: the firmware version decides the group 10 layout.
    text = b"POS MV V5 SW10.21-Jan01/20,HW2.9-7,S/N8421,ORG,IMU69,PGPS16,SGPS16".ljust(120, b"\0")
    stats = struct.pack("<fIfff", 1234.5, 77, 3.25, 20.5, 1.5)
    datagrams.append(group(99, 420, [(34, "s", text), (154, "s", b"BD982 OMNSN:55501,x".ljust(80, b"\0")),
                                     (234, "s", b"second receiver".ljust(80, b"\0")), (314, "s", stats),
                                     (334, "s", b"further".ljust(80, b"\0"))]))
    setup.update(serial=8421, system_type=1, firmware=[10, 2, 1], marinestar="55501")

    # Status groups; a too-short group 1 (valid checksum) in front of the real one changes nothing.
    datagrams.append(b"\x00noise$GR" + group(1, 60, [(34, "d", 1.0)]) +
                     group(1, 140, [(34, "d", 59.5), (42, "d", 10.75), (50, "d", 12.5), (70, "d", 1.25),
                                    (78, "d", -0.5), (86, "d", 271.0)]))
    status.update(latitude=59.5, longitude=10.75, altitude=12.5, roll=1.25, pitch=-0.5, heading=271.0)
    datagrams.append(group(2, 88, [(34, "fff", (0.5, 0.25, 0.75)), (58, "fff", (0.125, 0.0625, 2.5))]))
    status.update(latitude_rms=0.5, longitude_rms=0.25, altitude_rms=0.75, roll_rms=0.125, pitch_rms=0.0625,
                  heading_rms=2.5)
    datagrams.append(gnss(3, 5) + gnss(11, 2))
    status.update(primary_channels=5, secondary_channels=2)
    b = (1 << 13) | (1 << 0) | (1 << 2) | (0x155 << 4)
    datagrams.append(group(10, 72, [(34, "III", (0x21, b, 0)), (60, "II", (1 << 1, 0))]))
    status.update(gnss_solution=17, navigation_status=4, gams_status=0x155, gams_a=1, gams_heading=0, gams_b=1)
    marine = bytes(range(100, 171))
    datagrams.append(group(29, 80, [(34, "s", marine[34:71])]))
    status.update(marinestar_tail=list(marine[34:71]))
    counters = [(106, 10), (108, 1), (110, 2), (112, 3), (114, 4), (116, 5), (118, 6), (120, 7), (122, 8),
                (126, 9), (130, 11), (132, 12), (136, 13), (142, 14), (144, 15), (146, 16)]
    g20000 = group(20000, 296, [(o, "H", v) for o, v in counters] + [(290, "I", 256)])
    datagrams.append(g20000)
    datagrams.append(group(20000, 296, [(106, "H", 32)] + [(290, "I", 5)]))
    status.update(rtk_total=42, rtk_last=32, rtk_a=0, rtk_b=0, rtk_c=0, rtk_d=0, rtk_flag=0)

    # Settings messages as display-port copies.
    t = iter([0xFFFD, 0xFFFE, 0xFFFF] * 10)
    datagrams.append(m.fixed(20, next(t), time_types=0x21, imu_lever=(0.5, 0.25, -1.0)))
    datagrams.append(m.fixed(21, next(t), heading_rms=0.5, baseline=(2.0, 0.0, 0.0)))
    corrupt = bytearray(m.fixed(24, next(t), position=9.0))
    corrupt[12] ^= 0xFF
    datagrams.append(bytes(corrupt))  # dropped: its words no longer sum to zero
    datagrams.append(m.com_ports({2: (2, 0, 2, 0, 0, 1), 7: (7, 0, 2, 0, 4, 0)}, next(t)))
    datagrams.append(m.fixed(37, next(t), input_type=5, protocol=1, address=(10, 0, 0, 5), port=2101))
    datagrams.append(m.fixed(50, next(t), mode=2))
    # Split over two datagrams.
    display = m.port_control(51, [1, 2, 3, 10, 99, 20000], b"\0\0", next(t))
    datagrams.append(display[:10])
    datagrams.append(display[10:])
    datagrams.append(m.port_control(52, [1, 3, 102], m.rt_trailer(50, 2, (192, 168, 53, 1)), next(t)))
    datagrams.append(m.port_control(61, [1, 2, 10001], struct.pack("<H", 1), next(t)))
    datagrams.append(m.nmea_ports({2: (2, 1, 1, 0, 0, 0), 4: (8, 1, 1, 0, 0, 0)}, next(t)))
    datagrams.append(m.binary_output(1, 0, next(t)))
    setup.update(time_types=0x21, imu_lever=[0.5, 0.25, -1.0], heading_threshold=0.5, accuracy_position=2.0,
                 com_ports={"2": [2, 0, 2, 0, 0, 1], "7": [7, 0, 2, 0, 4, 0]}, rtk_via_ethernet=True,
                 base_input_type=5, base_address=[10, 0, 0, 5], base_port=2101,
                 display_groups=[1, 2, 3, 10, 99, 20000], realtime_groups=[1, 3, 102], logging_groups=[1, 2, 10001],
                 nmea_ports={"2": 2, "4": 8}, binary_ports=1)

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.2", 0))
    for d in datagrams:
        sock.sendto(d, ("127.0.0.1", PORT))
    sock.sendto(b"END", ("127.0.0.1", PORT))
    print(json.dumps({"datagrams": len(datagrams), "status": status, "setup": setup}))


def emit(**line):
    sys.stdout.write(json.dumps(line) + "\n")
    sys.stdout.flush()


def ack(transaction, acked_id, response=1, name=b""):
    return m.fixed(0, transaction, acked_id=acked_id, response=response, parameter=name)


def take_frames(buffer):
    """Whole "$MSG" frames from the front of buffer; returns (frames, rest)."""
    frames = []
    while True:
        start = buffer.find(b"$MSG")
        if start < 0:
            return frames, buffer[-3:]
        buffer = buffer[start:]
        if len(buffer) < 8:
            return frames, buffer
        length = struct.unpack_from("<H", buffer, 6)[0] + 8
        if len(buffer) < length:
            return frames, buffer
        frames.append(buffer[:length])
        buffer = buffer[length:]


def serve(conn, k, opts, state):
    buffer = b""
    while True:
        try:
            data = conn.recv(65536)
        except OSError:
            data = b""
        if not data:
            emit(event="closed", conn=k, by="peer")
            return
        frames, buffer = take_frames(buffer + data)
        for frame in frames:
            mid, _, transaction = struct.unpack_from("<HHH", frame, 4)
            emit(conn=k, id=mid, transaction=transaction, length=len(frame), sum_ok=m.words_sum(frame) == 0,
                 hex=frame.hex())
            if mid == opts.close_after:
                conn.close()
                emit(event="closed", conn=k, by="sim")
                return
            if mid in opts.mute:
                continue
            if state["stale"].get(mid, 0) > 0:
                state["stale"][mid] -= 1
                conn.sendall(ack((transaction - 1) & 0xFFFF, mid))
                continue
            if mid in opts.reject and state["rejects"].get(mid, 0) != opts.reject_times:
                state["rejects"][mid] = state["rejects"].get(mid, 0) + 1
                code, name = opts.reject[mid]
                answer = ack(transaction, mid, code, name)
            else:
                answer = ack(transaction, mid)
            if opts.split:
                state["answers"] += 1
                if state["answers"] % 2:
                    conn.sendall(answer[:20])
                    time.sleep(0.05)
                    conn.sendall(answer[20:])
                else:
                    foreign = m.fixed(50, 7, mode=2)
                    conn.sendall(foreign + ack(0xFFFF, mid) + answer)
            else:
                conn.sendall(answer)
            if mid == 90 and struct.unpack_from("<H", frame, 10)[0] == 1:
                conn.close()
                emit(event="closed", conn=k, by="sim")
                return


def control(argv):
    p = argparse.ArgumentParser(prog="posmv_sim.py control")
    p.add_argument("--host", default="127.0.0.2")
    p.add_argument("--port", type=int, default=5601)
    p.add_argument("--connections", type=int, default=1)
    p.add_argument("--reject", action="append", default=[])
    p.add_argument("--reject-times", type=int, default=-1)
    p.add_argument("--stale", action="append", default=[])
    p.add_argument("--mute", action="append", type=int, default=[])
    p.add_argument("--split", action="store_true")
    p.add_argument("--refuse", action="store_true")
    p.add_argument("--close-after", type=int, default=None)
    p.add_argument("--unanswered", action="store_true")
    p.add_argument("--idle", type=float, default=60.0, help="give up after this many seconds without a peer")
    opts = p.parse_args(argv)
    rejects = {}
    for r in opts.reject:
        parts = r.split(":", 2)
        rejects[int(parts[0])] = (int(parts[1]), parts[2].encode() if len(parts) > 2 else b"")
    opts.reject = rejects
    state = {"stale": {int(a): int(b) for a, b in (x.split(":") for x in opts.stale)}, "answers": 0, "rejects": {}}

    if opts.refuse:
        emit(event="refusing")
        return
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((opts.host, opts.port))
    if opts.unanswered:
        # Connections the sim never accepts fill the queue; further SYNs are dropped.
        server.listen(0)
        fill = []
        for _ in range(3):
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            c.setblocking(False)
            try:
                c.connect((opts.host, opts.port))
            except BlockingIOError:
                pass
            fill.append(c)
        time.sleep(0.2)
        emit(event="listening", host=opts.host, port=opts.port)
        time.sleep(opts.idle)
        emit(event="done")
        return
    server.listen(4)
    server.settimeout(opts.idle)
    emit(event="listening", host=opts.host, port=opts.port)
    for k in range(1, opts.connections + 1):
        try:
            conn, peer = server.accept()
        except socket.timeout:
            emit(event="idle")
            break
        conn.settimeout(opts.idle)
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        emit(event="connected", conn=k, peer=peer[0])
        serve(conn, k, opts, state)
        conn.close()
    server.close()
    emit(event="done")


def rtk_client(host, port, path, count, source="127.0.0.2"):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    sock.connect((host, port))
    print("RTK CONNECTED", flush=True)
    received = 0
    with open(path, "wb") as f:
        while received < count:
            piece = sock.recv(1 << 16)
            if not piece:
                break
            f.write(piece)
            received += len(piece)
    print("RTK DONE %d" % received, flush=True)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "control":
        control(sys.argv[2:])
    elif len(sys.argv) > 1 and sys.argv[1] == "rtk":
        rtk_client(sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5]), *sys.argv[6:7])
    elif len(sys.argv) > 1 and sys.argv[1] == "ports":  # data, display and logging ports: posmv_ports.py
        import posmv_ports
        posmv_ports.main(sys.argv[2:])
    else:
        main()
