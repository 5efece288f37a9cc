#!/usr/bin/env python3
"""NovAtel binary fixture writer for the SPAN parser tests (standard library only).

Writes a long-header file (INSPVA, id 507, some with a bad CRC) for convbin and a mixed file
(short-header INSPVAS, id 508, beside other messages, garbage and bad CRCs) for the parser.
CRC-32 as NovAtel's: reflected 0xEDB88320, initial value 0, no final XOR.
Usage: span_writer.py LONG_FILE MIXED_FILE; prints the expectations as JSON.
"""
import json
import struct
import sys
import zlib


def crc(data):
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


def long_message(msg_id, body, week=2300, ms=345600000, good=True):
    header = bytes([0xAA, 0x44, 0x12, 28]) + struct.pack("<HBBHHBBHIIHH", msg_id, 0, 0x20, len(body), 0, 0, 180,
                                                           week, ms, 0, 0, 0)
    assert len(header) == 28
    value = crc(header + body)
    if not good:
        value ^= 0x00010000
    return header + body + struct.pack("<I", value)


def short_message(msg_id, body, week=2300, ms=345600000, good=True):
    header = bytes([0xAA, 0x44, 0x13, len(body)]) + struct.pack("<HHI", msg_id, week, ms)
    value = crc(header + body)
    if not good:
        value ^= 0x80
    return header + body + struct.pack("<I", value)


def inspva_body(sample):
    s = sample
    return struct.pack("<Id9dI", 2300, 345600.0 + s["i"], s["lat"], s["lon"], s["height"], s["vn"], s["ve"], s["vu"],
                       s["roll"], s["pitch"], s["azimuth"], 3)


def main():
    long_path, mixed_path = sys.argv[1], sys.argv[2]
    samples = [dict(i=i, lat=59.5 + i * 0.001, lon=10.25 - i * 0.002, height=40.0 + i, vn=(0.0 if i == 1 else 1.5),
                    ve=(-1.0 if i == 1 else 0.5 * i), vu=0.1, roll=1.0 + i, pitch=-2.0, azimuth=350.0 - i)
               for i in range(4)]

    long_bad = [1, 3]
    long_stream = b"".join(long_message(507, inspva_body(s), good=(i not in long_bad)) for i, s in enumerate(samples))
    with open(long_path, "wb") as f:
        f.write(long_stream)

    parts = [b"\x01\x02garbage\xAA", short_message(508, inspva_body(samples[0])),
             long_message(507, inspva_body(samples[1])),                   # valid, not a SPAN record
             short_message(508, inspva_body(samples[2]), good=False),      # bad CRC
             short_message(507, inspva_body(samples[2])),                  # other id
             short_message(508, b"\0" * 40),                               # too short for INSPVAS
             b"\xAA\x44", short_message(508, inspva_body(samples[3]))]
    # A valid message whose body holds a sync pattern with a huge length: skipped whole.
    parts.insert(3, short_message(42, b"\xAA\x44\x12\xff" + b"\xff" * 60))
    with open(mixed_path, "wb") as f:
        f.write(b"".join(parts))

    expected = [samples[0], samples[3]]
    print(json.dumps({"long_messages": len(samples), "long_bad_crc": len(long_bad), "positions": expected}))


if __name__ == "__main__":
    main()
