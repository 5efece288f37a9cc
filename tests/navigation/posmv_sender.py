#!/usr/bin/env python3
"""POS MV real-time data port sender for the parser tests (standard library only).

Builds "$GRP" groups 1, 2, 3, 10, 99, 102, 111 and 112 from the published group layouts,
sends them as UDP datagrams to 127.0.0.1:5602 (with garbage, corrupt groups and groups split
over two datagrams in between), then sends b"END". Prints on stdout, as JSON, what the
receiver must make of it: the node packets in order with their values and UTC times, and the
GGA sentences.
"""
import datetime
import json
import math
import socket
import struct
import sys

PORT = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 5602
GPS_EPOCH = datetime.datetime(1980, 1, 6, tzinfo=datetime.timezone.utc)


def checksum(frame):
    words = struct.unpack("<%dH" % (len(frame) // 2), frame[: len(frame) // 2 * 2])
    return (-sum(words)) & 0xFFFF


def group(gid, payload, time1=0.0, time2=0.0, types=1):
    """Frame: "$GRP", id, byte count, time fields, payload, pad to 4, checksum, "$#"."""
    body = struct.pack("<ddd2B", time1, time2, 0.0, types, 0) + payload
    length = 8 + len(body) + 4
    pad = (-length) % 4
    body += b"\0" * pad
    length += pad
    frame = b"$GRP" + struct.pack("<HH", gid, length - 8) + body + b"\0\0$#"
    frame = bytearray(frame)
    frame[-4:-2] = struct.pack("<H", checksum(bytes(frame)))
    return bytes(frame)


def gps_seconds(types, time1, time2, offset):
    if types in (1, 17, 33, 49):
        return time1
    if types in (2, 34, 50):
        return time1 + offset
    if types in (16, 18):
        return time2
    if types == 32:
        return time2 + offset
    return None


def utc(week, offset, gps):
    when = GPS_EPOCH + datetime.timedelta(weeks=week, seconds=gps - offset)
    return when.timestamp()


class Stream:
    def __init__(self):
        self.datagrams = []
        self.expected = []
        self.ggas = []
        self.week = None
        self.offset = None
        self.firmware = None

    def send(self, *parts):
        self.datagrams.append(b"".join(parts))

    def time_of(self, types, time1, time2=0.0):
        return utc(self.week, self.offset, gps_seconds(types, time1, time2, self.offset))

    # Group builders; each returns the frame and, when the receiver must report it, records it.
    def gnss(self, week, offset, channels, time1, expect=True, entries=None):
        """Group 3 announcing `channels` entries; `entries` of them are really there."""
        entries = b"".join(bytes([i + 1]) + b"\x07" * 19 for i in range(channels if entries is None else entries))
        tail = b"\0" * 14 + struct.pack("<Id", week, offset) + b"\0" * 16  # then checksum and "$#"
        head_rest = bytes([0, channels, 0, 0])
        payload = head_rest + entries + tail
        frame = group(3, payload, time1, 0.0, 1)
        if expect:
            self.week, self.offset = week, offset
            self.expected.append({"type": 16, "week": week, "offset": offset, "channels": channels,
                                  "time": utc(week, offset, time1)})
        return frame

    def vessel(self, time1, lat, lon, roll, speed, expect=True, types=1):
        payload = struct.pack("<dddfff ddd", lat, lon, 12.5, 0.1, 0.2, 0.3, roll, 0.5, 45.0)
        payload += struct.pack("<dff", 0.0, 90.0, speed)  # wander angle; track angle and speed at 102, 106
        payload = payload.ljust(140 - 34 - 4, b"\0")
        frame = group(1, payload, time1, 0.0, types)
        assert len(frame) == 140
        if expect:
            self.expected.append({"type": 14, "group": 1, "time": self.time_of(types, time1), "speed": speed})
        return frame

    def sensor(self, time1, lat, heave, expect=True, types=2):
        payload = struct.pack("<ddd", lat, 5.0, 1.0).ljust(102 - 34, b"\0") + struct.pack("<f", heave)
        payload = payload.ljust(136 - 34 - 4, b"\0")
        frame = group(102, payload, time1, 0.0, types)
        assert len(frame) == 136
        if expect:
            self.expected.append({"type": 14, "group": 102, "time": self.time_of(types, time1),
                                  "lat": math.radians(lat), "heave": -heave})
        return frame

    def heave(self, heave_time2, true_heave, types=16):
        payload = struct.pack("<f", true_heave).ljust(54 - 34, b"\0") + struct.pack("<dd", 0.0, heave_time2)
        payload = payload.ljust(84 - 34 - 4, b"\0")
        frame = group(111, payload, 0.0, 0.0, types)
        assert len(frame) == 84
        self.expected.append({"type": 14, "group": 111, "time": self.time_of(types, 0.0, heave_time2),
                              "true_heave": true_heave})
        return frame

    def accuracy(self, time1, north_rms, types=34):
        payload = struct.pack("<12f", north_rms, *([0.25] * 11)).ljust(88 - 34 - 4, b"\0")
        frame = group(2, payload, time1, 0.0, types)
        assert len(frame) == 88
        self.expected.append({"type": 15, "time": self.time_of(types, time1), "north_rms": north_rms})
        return frame

    def general(self, time1, status_a, ext2, expect=True):
        payload = struct.pack("<IIIIHHHHHII", status_a, 2, 3, 4, 5, 6, 7, 8, 9, 10, ext2)
        frame = group(10, payload, time1, 0.0, 17)
        assert len(frame) == 72
        if expect:
            self.expected.append({"type": 17, "time": self.time_of(17, time1), "status_a": status_a, "ext2": ext2})
        return frame

    def versions(self, text, expect):
        # System version text (120), two receiver texts (80 each), 20 bytes, one more text (80).
        payload = text.encode().ljust(120, b"\0") + b"GNSS receiver".ljust(80, b"\0") + b"\0" * (80 + 20 + 80)
        frame = group(99, payload, 0.0, 0.0, 1)
        assert len(frame) == 420
        if expect:
            sw = text[text.index("SW") + 2:].split("-")[0]
            self.firmware = [int(sw[0:2]), int(sw[3]), int(sw[4])]
            self.expected.append({"type": 18, "version": self.firmware})
        return frame

    def nmea(self, sentence):
        text = sentence.encode()
        frame = group(112, struct.pack("<H", len(text)) + text, 0.0, 0.0, 1)
        self.ggas.append(sentence)
        return frame


def nmea_sentence(body):
    sum_ = 0
    for ch in body.encode():
        sum_ ^= ch
    return "$%s*%02X\r\n" % (body, sum_)


def main():
    s = Stream()
    # Garbage and a vessel group before any GNSS status: dropped.
    s.send(b"\x00\xff garbage $GR $# ", s.vessel(100.0, 59.0, 10.0, 1.0, 3.0, expect=False))
    s.send(s.gnss(2300, 18.0, 3, 10.0))
    # Group 10 before any group 99: no record; then the versions and a group 10 that parses.
    s.send(s.general(11.0, 7, 1, expect=False), s.versions("POS MV V5 SW10.21-Jan01/20", True))
    s.send(s.general(12.0, 0x1234, 0xABCD))
    s.send(s.vessel(100.5, 59.25, 10.5, 2.0, 4.5), b"noise", s.sensor(100.25, 59.5, 0.75))
    # A later group 99 is consumed without a record.
    s.send(s.versions("POS MV V5 SW09.20-Feb02/21", False))
    # A corrupt group (one byte flipped) and a valid one behind it in the same datagram.
    bad = bytearray(s.sensor(101.0, 1.0, 1.0, expect=False))
    bad[60] ^= 0x40
    s.send(bytes(bad), s.heave(102.5, 0.125))
    # A group split over two datagrams, another split inside its start marker.
    acc = s.accuracy(103.0, 0.03125)
    s.send(acc[:40])
    s.send(acc[40:])
    ves = s.vessel(104.0, -33.5, 151.25, -1.5, 6.0)
    s.send(b"xx" + ves[:2])
    s.send(ves[2:])
    # A group 3 whose length does not fit its channel count: dropped, the status stays.
    s.send(s.gnss(2400, 19.0, 4, 20.0, expect=False, entries=2))
    s.send(s.sensor(105.0, -12.0, -0.5))
    gga = nmea_sentence("GPGGA,120304,5930.00000,N,01015.00000,E,1,10,1.0,000.0,M,00.0,M,,")
    s.send(s.nmea(gga))
    # A new week: later times follow it.
    s.send(s.gnss(2301, 17.0, 1, 30.0), s.heave(200.0, -1.0))

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for d in s.datagrams:
        sock.sendto(d, ("127.0.0.1", PORT))
    sock.sendto(b"END", ("127.0.0.1", PORT))
    print(json.dumps({"datagrams": len(s.datagrams), "packets": s.expected, "ggas": s.ggas}))


if __name__ == "__main__":
    main()
