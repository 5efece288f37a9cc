#!/usr/bin/env python3
"""The POS MV's data, display and logging ports for the communicator tests (standard library only).

posmv_ports.py [--host 127.0.0.2] [--log-file FILE] [--serial 1234] [--firmware 10.2.1] [--tag VALUE]
Sends from HOST; reads commands from stdin, one per line, and prints one JSON line per event:
  display [SERIAL]   the display port (127.0.0.1:5600): messages 20, 50 and 52 as display-port copies and
                     a group 99 with "S/N<serial>" and "IMU69"          -> {"event": "display", "datagrams": n}
  rtk_setup          the display port: messages 34 (COM7 input RTK corrections), 37 (base GNSS1 by TCP
                     from 10.0.0.5:2101) and 135 (NMEA on COM2)        -> {"event": "rtk_setup", "datagrams": n}
  setup [no41]       the display port: a complete set-up as display-port copies, messages 20, 21, 24, 30,
                     34 (COM2 NMEA out, COM3 off, COM7 RTK corrections in), 37, 38, 41 (left out with
                     "no41"), 106, 120, 121, 135 (NMEA on COM2) and 136
                                                                      -> {"event": "setup", "datagrams": n}
  data N             N rounds of the data port (127.0.0.1:5602): groups 3, 99, 1, 102, 111, 2 and 10
                     (the first round leads with 3 and 99)            -> {"event": "data", "datagrams": n,
                                                                          "packets": {type: count}}
  log_listen         serve the logging port, TCP HOST:5603            -> {"event": "log_listening"}
                     each accepted client                             -> {"event": "log_connected", "conn": k}
  log_send N         the next N bytes of FILE to the current client    -> {"event": "log_sent", "total": bytes}
  log_close          close the current client                         -> {"event": "log_closed", "conn": k}
  log_refuse         stop listening and close the client              -> {"event": "log_refusing"}
  log_blast MB       MB megabytes to the current client as fast as it takes them, then close it
                                                                      -> {"event": "log_blasted", "bytes": n}
  rate SECONDS       groups 1, 102 and 111 at 200 Hz each and 2, 3 and 10 at 1 Hz to the data port;
                     every group 1 carries its send time (time.time() % 1000) as latitude
                                                                      -> {"event": "rate_done", "datagrams": n}
  status KEY=VALUE...  the display port: a group 10 with the given status words (fdir1, imu, fdir2,
                     fdir4, fdir5, gsa, gsb, gsc; numbers, 0x allowed; all 0 by default) and groups 3 and 11
                     with the channels of primary=PRN,PRN... and secondary=PRN,... (tracking status 5,
                     azimuth 90, elevation 45, SNRs 40 and 30)         -> {"event": "status", "datagrams": n}
  quit
Every group 1 carries the latitude TAG, so a receiver can tell two simulators apart.
"""
import argparse
import json
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import posmv_messages as m  # noqa: E402
import posmv_sender as sender  # noqa: E402

LOCK = threading.Lock()


def emit(**line):
    with LOCK:
        sys.stdout.write(json.dumps(line) + "\n")
        sys.stdout.flush()


def group99(serial, firmware):
    major, minor, third = firmware
    text = ("POS MV V5 SW%02d.%d%d-Jan01/20,HW2.9-7,S/N%d,ORG,IMU69,PGPS16,SGPS16" % (major, minor, third, serial))
    payload = text.encode().ljust(120, b"\0") + b"GNSS receiver".ljust(80, b"\0") + b"second".ljust(80, b"\0")
    payload += struct.pack("<fIfff", 100.5, 12, 8.25, 20.0, 0.5) + b"further".ljust(80, b"\0")
    return sender.group(99, payload, 0.0, 0.0, 1)


class Data:
    def __init__(self, opts):
        self.opts = opts
        self.stream = sender.Stream()
        self.t = 100.0
        self.first = True

    def round(self):
        s, t = self.stream, self.t
        out = []
        if self.first:
            out.append(s.gnss(2300, 18.0, 3, 10.0))
            out.append(group99(self.opts.serial, self.opts.firmware))
            s.expected.append({"type": 18})
            self.first = False
        out.append(s.vessel(t, self.opts.tag, 10.0, 1.0, 3.0))
        out.append(s.sensor(t + 0.001, 59.5, 0.25))
        out.append(s.heave(t + 0.002, 0.125))
        out.append(s.accuracy(t + 0.003, 0.03125))
        out.append(s.general(t + 0.004, 7, 1))
        self.t += 0.01
        return out


def rate(udp, opts, seconds):
    """Fast groups at 200 Hz, slow ones at 1 Hz, on a fixed schedule."""
    s = sender.Stream()
    target = ("127.0.0.1", 5602)
    udp.sendto(s.gnss(2300, 18.0, 3, 10.0), target)
    udp.sendto(group99(opts.serial, opts.firmware), target)
    sent = 2
    start = time.time()
    tick = 0
    while tick < seconds * 200:
        due = start + tick / 200.0
        delay = due - time.time()
        if delay > 0:
            time.sleep(delay)
        t = 100.0 + tick / 200.0
        udp.sendto(s.vessel(t, time.time() % 1000.0, 10.0, 1.0, 3.0, expect=False), target)
        udp.sendto(s.sensor(t, 59.5, 0.25, expect=False), target)
        udp.sendto(s.heave(t, 0.125), target)
        sent += 3
        if tick % 200 == 0:
            udp.sendto(s.accuracy(t, 0.03125), target)
            udp.sendto(s.gnss(2300, 18.0, 3, t, expect=False), target)
            udp.sendto(s.general(t, 7, 1, expect=False), target)
            sent += 3
        tick += 1
    return sent


def display_datagrams(opts):
    t = iter([0xFFFD, 0xFFFE, 0xFFFF] * 10)
    return [m.fixed(20, next(t), time_types=0x21), m.fixed(50, next(t), mode=2),
            m.port_control(52, [1, 3, 102], m.rt_trailer(50, 2, (127, 0, 0, 1)), next(t)),
            group99(opts.serial, opts.firmware)]


def status_datagrams(words):
    values = {"fdir1": 0, "imu": 0, "fdir2": 0, "fdir4": 0, "fdir5": 0, "gsa": 0, "gsb": 0, "gsc": 0}
    channels = {"primary": [], "secondary": []}
    for word in words:
        key, _, value = word.partition("=")
        if key in channels:
            channels[key] = [int(x) for x in value.split(",") if x]
        else:
            values[key] = int(value, 0)
    general = struct.pack("<IIIIHHHHHII", values["gsa"], values["gsb"], values["gsc"], values["fdir1"], values["imu"],
                          values["fdir2"], 0, values["fdir4"], values["fdir5"], 0, 0)
    out = [sender.group(10, general, 0.0, 0.0, 17)]
    for gid, key in ((3, "primary"), (11, "secondary")):
        prns = channels[key]
        entries = b"".join(struct.pack("<HHffff", prn, 5, 90.0, 45.0, 40.0, 30.0) for prn in prns)
        tail = b"\0" * 14 + struct.pack("<Id", 2300, 18.0) + b"\0" * 16
        out.append(sender.group(gid, bytes([0, len(prns), 0, 0]) + entries + tail, 0.0, 0.0, 1))
    return out


def rtk_setup_datagrams():
    t = iter([0xFFFD, 0xFFFE, 0xFFFF])
    return [m.com_ports({2: (7, 0, 2, 0, 0, 1), 7: (7, 0, 2, 0, 4, 0)}, next(t)),
            m.fixed(37, next(t), input_type=5, protocol=1, address=(10, 0, 0, 5), port=2101),
            m.nmea_ports({2: (2, 1, 1, 0, 0, 0)}, next(t))]


def setup_datagrams(with41=True):
    t = iter(range(0xFFF0, 0x10000))
    ports = {2: (7, 0, 2, 0, 0, 1), 3: (7, 1, 2, 0, 0, 0), 7: (7, 0, 2, 0, 4, 0)}
    out = [m.fixed(20, next(t), time_types=0x21, imu_lever=(0.25, -0.5, 1.0)),
           m.fixed(21, next(t), baseline=(2.0, 0.0, 0.0), heading_rms=0.5),
           m.fixed(24, next(t)), m.fixed(30, next(t)), m.com_ports(ports, next(t)),
           m.fixed(37, next(t), input_type=5, protocol=1, address=(10, 0, 0, 5), port=2101),
           m.fixed(38, next(t))]
    if with41:
        out.append(m.fixed(41, next(t), sbas=8))
    out += [m.fixed(106, next(t)), m.fixed(120, next(t)), m.fixed(121, next(t)),
            m.nmea_ports({2: (2, 1, 1, 0, 0, 0)}, next(t)), m.binary_output(0, 0, next(t))]
    return out


class Logging:
    def __init__(self, opts):
        self.data = open(opts.log_file, "rb").read() if opts.log_file else b""
        self.sent = 0
        self.server = None
        self.conn = None
        self.count = 0
        self.host = opts.host

    def listen(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind((self.host, 5603))
        self.server.listen(4)
        threading.Thread(target=self.accept, args=(self.server,), daemon=True).start()
        emit(event="log_listening")

    def accept(self, server):
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with LOCK:
                old, self.conn = self.conn, conn
                self.count += 1
                k = self.count
            if old is not None:
                old.close()
            threading.Thread(target=self.drain, args=(conn,), daemon=True).start()
            emit(event="log_connected", conn=k)

    def drain(self, conn):
        while True:
            try:
                if not conn.recv(4096):
                    break
            except OSError:
                break
        with LOCK:
            gone = self.conn is conn
            if gone:
                self.conn = None
        if gone:
            emit(event="log_peer_closed")

    def send(self, n):
        with LOCK:
            conn = self.conn
        chunk = self.data[self.sent:self.sent + n]
        if conn is not None and chunk:
            conn.sendall(chunk)
            self.sent += len(chunk)
        emit(event="log_sent", total=self.sent)

    def close(self):
        with LOCK:
            conn, self.conn = self.conn, None
            k = self.count
        if conn is not None:
            conn.shutdown(socket.SHUT_RDWR)
            conn.close()
        emit(event="log_closed", conn=k)

    def blast(self, megabytes):
        with LOCK:
            conn, self.conn = self.conn, None
        block = bytes((i * 7919 + i // 256) & 0xFF for i in range(1 << 20))
        sent = 0
        if conn is not None:
            for _ in range(megabytes):
                conn.sendall(block)
                sent += len(block)
            conn.shutdown(socket.SHUT_RDWR)
            conn.close()
        emit(event="log_blasted", bytes=sent)

    def refuse(self):
        if self.server is not None:
            self.server.close()
            self.server = None
        with LOCK:
            conn, self.conn = self.conn, None
        if conn is not None:
            conn.shutdown(socket.SHUT_RDWR)
            conn.close()
        emit(event="log_refusing")


def main(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.2")
    p.add_argument("--log-file", default=None)
    p.add_argument("--serial", type=int, default=1234)
    p.add_argument("--firmware", default="10.2.1")
    p.add_argument("--tag", type=float, default=59.0)
    opts = p.parse_args(argv)
    opts.firmware = [int(x) for x in opts.firmware.split(".")]

    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind((opts.host, 0))
    data = Data(opts)
    logging = Logging(opts)
    emit(event="ready")
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        if cmd == "display":
            if len(words) > 1:
                opts.serial = int(words[1])
            datagrams = display_datagrams(opts)
            for d in datagrams:
                udp.sendto(d, ("127.0.0.1", 5600))
            emit(event="display", datagrams=len(datagrams))
        elif cmd == "rtk_setup":
            datagrams = rtk_setup_datagrams()
            for d in datagrams:
                udp.sendto(d, ("127.0.0.1", 5600))
            emit(event="rtk_setup", datagrams=len(datagrams))
        elif cmd == "setup":
            datagrams = setup_datagrams("no41" not in words[1:])
            for d in datagrams:
                udp.sendto(d, ("127.0.0.1", 5600))
            emit(event="setup", datagrams=len(datagrams))
        elif cmd == "status":
            datagrams = status_datagrams(words[1:])
            for d in datagrams:
                udp.sendto(d, ("127.0.0.1", 5600))
            emit(event="status", datagrams=len(datagrams))
        elif cmd == "data":
            before = len(data.stream.expected)
            sent = 0
            for _ in range(int(words[1])):
                for d in data.round():
                    udp.sendto(d, ("127.0.0.1", 5602))
                    sent += 1
            counts = {}
            for e in data.stream.expected[before:]:
                counts[str(e["type"])] = counts.get(str(e["type"]), 0) + 1
            emit(event="data", datagrams=sent, packets=counts)
        elif cmd == "log_listen":
            logging.listen()
        elif cmd == "log_send":
            logging.send(int(words[1]))
        elif cmd == "log_close":
            logging.close()
        elif cmd == "log_refuse":
            logging.refuse()
        elif cmd == "log_blast":
            logging.blast(int(words[1]))
        elif cmd == "rate":
            emit(event="rate_done", datagrams=rate(udp, opts, float(words[1])))
        elif cmd == "quit":
            break
    emit(event="done")


if __name__ == "__main__":
    main(sys.argv[1:])
