#!/usr/bin/env python3
"""Model of the POS MV control messages, written from their published layouts (standard library
only, shares nothing with the C++).

Frame: "$MSG", id (u16), byte count (u16, length - 8), transaction (u16), body, checksum (u16),
"$#"; all little-endian; the frame read as u16 words sums to zero.

Commands (JSON on stdout):
  factory               the factory frames of the message builder, transaction 0, checksummed (hex)
  defaults              the set-up's default frames, transaction 0, checksum 0 (hex)
  read FILE             the frames of a byte stream with their fields and checks
  write FILE            writes a stream of set-up messages with non-default values
  check FILE            reads the C++ set-up's frames after it parsed `write`'s stream; prints
                        {"ok": bool, "problems": [...]}
"""
import json
import struct
import sys

# Fixed-size messages: id -> (total length, [(offset, struct format, name, default)]).
FIXED = {
    0: (52, [(8, "H", "transaction", 0), (10, "H", "acked_id", 0), (12, "H", "response", 0),
             (14, "B", "new_params", 0), (15, "32s", "parameter", b"")]),
    20: (92, [(10, "B", "time_types", 2), (11, "B", "distance_type", 1), (12, "B", "autostart", 0),
              (13, "3f", "imu_lever", (0, 0, 0)), (25, "3f", "primary_lever", (0, 0, 0)),
              (37, "3f", "aux_lever", (0, 0, 0)), (49, "3f", "aux2_lever", (0, 0, 0)),
              (61, "3f", "imu_angles", (0, 0, 0)), (73, "3f", "vessel_angles", (0, 0, 0)),
              (85, "B", "b85", 0), (86, "B", "b86", 1)]),
    21: (44, [(10, "f", "separation", 0.0), (14, "3f", "baseline", (0, 0, 0)), (26, "f", "heading_rms", 0.0),
              (30, "f", "heading_correction", 0.0), (34, "f", "f34", 10.0)]),
    24: (32, [(10, "f", "attitude", 0.05), (14, "f", "heading", 0.05), (18, "f", "position", 2.0),
              (22, "f", "velocity", 0.5)]),
    30: (24, [(10, "10s", "body", bytes([1, 1, 0, 2, 0, 2, 0, 1, 0, 0]))]),
    32: (24, [(10, "4B", "address", (192, 168, 53, 100)), (14, "4B", "mask", (255, 255, 255, 0))]),
    33: (36, [(10, "18s", "body", bytes([0] * 6 + [2, 0] * 6)), (28, "B", "pps_mode", 0),
              (29, "H", "pps_pulse", 1), (31, "B", "b31", 0)]),
    37: (256, [(10, "H", "input_type", 1), (12, "232s", "body", b""), (244, "B", "protocol", 0),
               (245, "4B", "address", (192, 168, 53, 0)), (249, "H", "port", 1)]),
    41: (60, [(10, "B", "marinestar", 0), (11, "B", "b11", 0), (12, "H", "w12", 2835), (14, "H", "w14", 2835),
              (16, "B", "satellite", 9), (17, "H", "bit_rate", 2400), (19, "d", "frequency", 1500000000.0),
              (27, "H", "w27", 0), (29, "24s", "body", b""), (53, "B", "b53", 0), (54, "B", "sbas", 0),
              (55, "B", "b55", 0)]),
    50: (16, [(10, "B", "mode", 0)]),
    54: (16, [(10, "B", "control", 0)]),
    58: (16, [(10, "B", "control", 0)]),
    90: (16, [(10, "H", "control", 0)]),
    106: (24, [(10, "f", "corner_period", 200.0), (14, "f", "damping", 0.707)]),
    120: (76, [(10, "48s", "body", b""), (58, "3f", "centre_of_rotation", (0, 0, 0))]),
    121: (28, [(10, "14s", "body", b"")]),
    30000: (4096, [(10, "H", "used", 75), (12, "i", "serial", -1), (16, "H", "selection", 0),
                   (18, "H", "system_type", 0), (20, "B", "flag", 1), (21, "B", "antenna", 0),
                   (22, "3d", "antenna_offset", (0, 0, 0)), (46, "3d", "reference_offset", (0, 0, 0)),
                   (70, "B", "custom_measure", 0), (71, "B", "default_heading", 1), (72, "B", "custom_secondary", 0),
                   (73, "B", "ins_type", 0), (74, "B", "cor_set", 0)]),
}
FIXED[38] = FIXED[37]

DISPLAY_GROUPS = [1, 2, 3, 8, 10, 11, 29, 99, 110, 20000]
REALTIME_GROUPS = [1, 2, 3, 7, 10, 11, 20, 99, 102, 103, 111, 112, 113]
LOGGING_GROUPS = ([1, 2, 3, 4, 5, 9, 10, 99, 102, 104, 110, 111, 112, 113, 10001, 10007, 10008, 10009, 10011, 10012]
                  + [20000] + list(range(20003, 20024)) + list(range(20025, 20034))
                  + [20035, 20036, 20041, 20043, 20044, 20045, 20046, 20106, 20150])
TRAILER = {51: 2, 52: 7, 61: 2}


def words_sum(frame):
    n = len(frame) // 2
    return sum(struct.unpack("<%dH" % n, frame[:2 * n])) & 0xFFFF


def seal(frame, checksum=True):
    frame = bytearray(frame)
    frame[-2:] = b"$#"
    frame[-4:-2] = b"\0\0"
    if checksum:
        frame[-4:-2] = struct.pack("<H", (-words_sum(bytes(frame))) & 0xFFFF)
    return bytes(frame)


def header(frame, mid, transaction):
    frame[0:4] = b"$MSG"
    frame[4:10] = struct.pack("<HHH", mid, len(frame) - 8, transaction)


def pack_field(frame, offset, fmt, value):
    if fmt.endswith("s"):
        size = int(fmt[:-1])
        frame[offset:offset + size] = bytes(value).ljust(size, b"\0")[:size]
    elif len(fmt) > 1:
        frame[offset:offset + struct.calcsize("<" + fmt)] = struct.pack("<" + fmt, *value)
    else:
        frame[offset:offset + struct.calcsize("<" + fmt)] = struct.pack("<" + fmt, value)


def fixed(mid, transaction=0, checksum=True, **values):
    length, fields = FIXED[mid]
    frame = bytearray(length)
    header(frame, mid, transaction)
    names = set()
    for offset, fmt, name, default in fields:
        names.add(name)
        if name == "transaction":
            continue
        pack_field(frame, offset, fmt, values.get(name, default))
    unknown = set(values) - names
    assert not unknown, unknown
    return seal(frame, checksum)


def port_control(mid, groups, trailer, transaction=0, listed=None):
    """Messages 51, 52, 61; `listed` writes the ids as given (duplicates, any order)."""
    ids = sorted(set(groups)) if listed is None else listed
    t = TRAILER[mid]
    length = 12 + 2 * len(ids) + t + 4
    length += (-length) % 4
    frame = bytearray(length)
    header(frame, mid, transaction)
    struct.pack_into("<H", frame, 10, len(ids))
    for i, g in enumerate(ids):
        struct.pack_into("<H", frame, 12 + 2 * i, g)
    frame[12 + 2 * len(ids):12 + 2 * len(ids) + t] = trailer
    return seal(frame)


def rt_trailer(rate=50, byte=2, address=(192, 168, 53, 1)):
    return struct.pack("<HB4B", rate, byte, *address)


def com_ports(ports, transaction=0, checksum=True):
    """Message 34 from {port: (baud, parity, bits, flow, input, output)}."""
    n = len(ports)
    frame = bytearray(20 + 8 * n)
    header(frame, 34, transaction)
    struct.pack_into("<H", frame, 10, n)
    mask = 0
    for i, p in enumerate(sorted(ports)):
        struct.pack_into("<4BHH", frame, 12 + 8 * i, *ports[p])
        mask |= 1 << p
    struct.pack_into("<H", frame, 12 + 8 * n, mask)
    return seal(frame, checksum)


def nmea_ports(ports, transaction=0, checksum=True, records=None):
    """Message 135 from {port: (mask, rate, talker, roll, pitch, heave)}, or from a list of
    (port, values) records written as given."""
    records = sorted(ports.items()) if records is None else records
    n = len(records)
    frame = bytearray(24 + 10 * n + (2 if n % 2 else 0))
    header(frame, 135, transaction)
    frame[19] = n
    for i, (p, values) in enumerate(records):
        struct.pack_into("<BI5B", frame, 20 + 10 * i, p, *values)
    return seal(frame, checksum)


def aux_gnss(rtype=0, second=0, value=0.0, transaction=0):
    frame = bytearray(16 if value is None else 20)
    header(frame, 39, transaction)
    frame[10] = rtype
    frame[11] = second
    if value is not None:
        struct.pack_into("<f", frame, 12, value)
    return seal(frame)


def binary_output(n, body_byte=0, transaction=0):
    frame = bytearray(22 + 10 * n + (2 if n % 2 == 0 else 0))
    header(frame, 136, transaction)
    frame[17] = n
    for i in range(18, len(frame) - 4):
        frame[i] = body_byte
    return seal(frame)


def split(stream):
    """Frames of a stream laid end to end."""
    frames, at = [], 0
    while at + 8 <= len(stream):
        assert stream[at:at + 4] == b"$MSG", ("no frame at", at)
        count = struct.unpack_from("<H", stream, at + 6)[0]
        frames.append(stream[at:at + count + 8])
        at += count + 8
    assert at == len(stream), ("trailing bytes", len(stream) - at)
    return frames


def unpack_field(frame, offset, fmt):
    if fmt.endswith("s"):
        return frame[offset:offset + int(fmt[:-1])].hex()
    v = struct.unpack_from("<" + fmt, frame, offset)
    return [round(x, 6) if isinstance(x, float) else x for x in v] if len(v) > 1 else (
        round(v[0], 6) if isinstance(v[0], float) else v[0])


def describe(frame):
    mid, count, transaction = struct.unpack_from("<HHH", frame, 4)
    d = {"id": mid, "length": len(frame), "count_ok": count == len(frame) - 8, "transaction": transaction,
         "end_ok": frame[-2:] == b"$#", "sum_ok": words_sum(frame) == 0, "fields": {}}
    f = d["fields"]
    if mid in FIXED and len(frame) == FIXED[mid][0]:
        for offset, fmt, name, _ in FIXED[mid][1]:
            f[name] = unpack_field(frame, offset, fmt)
    elif mid in TRAILER:
        n = struct.unpack_from("<H", frame, 10)[0]
        f["groups"] = list(struct.unpack_from("<%dH" % n, frame, 12))
        f["trailer"] = frame[12 + 2 * n:12 + 2 * n + TRAILER[mid]].hex()
    elif mid == 34:
        n = struct.unpack_from("<H", frame, 10)[0]
        f["ports"] = [list(struct.unpack_from("<4BHH", frame, 12 + 8 * i)) for i in range(n)]
        f["mask"] = struct.unpack_from("<H", frame, 12 + 8 * n)[0]
    elif mid == 135:
        n = frame[19]
        f["ports"] = [list(struct.unpack_from("<BI5B", frame, 20 + 10 * i)) for i in range(n)]
    elif mid == 39:
        f["type"], f["second"] = frame[10], frame[11]
        f["value"] = unpack_field(frame, 12, "f") if count > 8 else None
    elif mid == 136:
        f["ports"] = frame[17]
    return d


def factory():
    """The message builder's factory frames, transaction 0."""
    nmea = lambda p, m: (m, 1, 1, 0, 0, 0)
    return {
        "PrepareTerminateConnectionMessage": fixed(90, control=1),
        "PrepareStandbyMessage": fixed(50, mode=1),
        "PrepareNavigateMessage": fixed(50, mode=2),
        "PrepareSaveParametersMessage": fixed(54, control=1),
        "PrepareRestoreFactorySettingsMessage": fixed(54, control=3),
        "PrepareGAMSCalibrationControlMessage": fixed(58, control=1),
        "PrepareEventDiscreteSetupMessage": fixed(33),
        "PrepareCOMPortSetupMessage": com_ports({2: (2, 0, 2, 0, 0, 1), 3: (2, 0, 2, 0, 0, 0),
                                                 4: (2, 0, 2, 0, 0, 1), 7: (2, 0, 2, 0, 0, 0)}),
        "PrepareNMEAOutputSetupMessage": nmea_ports({2: nmea(2, 2), 4: nmea(4, 8)}),
        "PrepareBaseGPS1SetupMessage": fixed(37, input_type=3),
        "PrepareSensorParameterSetupMessage": fixed(120),
        "PrepareVesselInstallationParameterSetupMessage": fixed(121),
        "PrepareDisplayPortControlMessage": port_control(51, DISPLAY_GROUPS, b"\0\0"),
        "PrepareRealTimeDataPortControlMessage": port_control(52, REALTIME_GROUPS, rt_trailer()),
        "PrepareLoggingDataPortControlMessage": port_control(61, LOGGING_GROUPS, struct.pack("<H", 1),
                                                             listed=LOGGING_GROUPS),
        "PrepareGAMSInstallationParamsMessage(0.75)": fixed(21, heading_rms=0.75),
        "PrepareHeaveFilterSetupMessage(imu 3)": fixed(106, corner_period=120.0),
        "PrepareUserAccuracySpecsMessage(imu 1)": fixed(24, heading=0.1),
        "PrepareGeneralInstallationParametersMessage(system)": fixed(20, imu_lever=(0.5, -1.25, 2.0),
                                                                     imu_angles=(0.0, 180.0, -90.0)),
        "PrepareRtkViaEthernetCOMPortSetupMessage": com_ports({2: (2, 0, 2, 0, 0, 1), 7: (2, 0, 2, 0, 4, 0)}),
        "PrepareRtkViaEthernetNMEAOutputSetupMessage": nmea_ports({2: nmea(2, 2)}),
        "AuxGnssSetup()": aux_gnss(),
        "DisplayPortControlMessage()": port_control(51, [1, 2, 3, 10, 110], b"\0\0"),
        "RealTimeDataPortControlMessage()": port_control(52, [], rt_trailer()),
        "LoggingDataPortControlMessage()": port_control(61, [], struct.pack("<H", 1)),
    }


def defaults():
    """The set-up's default frames: transaction 0, checksum 0 (message 136 checksummed)."""
    out = {str(mid): fixed(mid, checksum=False) for mid in (20, 21, 24, 30, 32, 33, 37, 41, 106, 120, 121, 30000)}
    out["38"] = fixed(38, checksum=False)
    out["34"] = com_ports({}, checksum=False)
    out["135"] = nmea_ports({}, checksum=False)
    out["136"] = binary_output(0)
    return out


# The stream of `write`: display-port copies (transaction 0xFFFE) with values that differ from the
# defaults, including the awkward cases the parser must handle.
def written_frames():
    t = 0xFFFE
    f = {}
    f[20] = fixed(20, t, time_types=0x12, distance_type=2, autostart=1, imu_lever=(1.5, -2.25, 0.125),
                  primary_lever=(3.0, 0.5, -4.0), aux_lever=(0.25, 0.5, 0.75), imu_angles=(0.5, 1.5, 90.0),
                  b85=7, b86=0)
    f[21] = fixed(21, t, separation=2.5, baseline=(2.0, 1.0, 0.0), heading_rms=0.5, f34=9.5)
    f[24] = fixed(24, t, attitude=0.02, heading=0.08, position=0.5, velocity=0.1)
    f[30] = fixed(30, t, body=bytes(range(1, 11)))
    f[32] = fixed(32, t, address=(10, 1, 2, 3), mask=(255, 255, 0, 0))
    f[33] = fixed(33, t, pps_mode=1, pps_pulse=3)
    f[34] = com_ports({1: (7, 1, 2, 0, 1, 0), 2: (3, 0, 2, 1, 0, 1), 7: (7, 2, 2, 0, 4, 2)}, t)
    f[37] = fixed(37, t, input_type=5, protocol=1, address=(10, 0, 0, 5), port=2101, body=b"\x11" * 232)
    f[38] = fixed(38, t, input_type=2, port=7)
    f[39] = aux_gnss(1, 9, None, t)  # byte count 8: no float
    f[41] = fixed(41, t, marinestar=6, satellite=0, sbas=9, frequency=1545000000.0)
    # A duplicate id collapses; the stored message is shorter than the received one.
    f[51] = port_control(51, None, b"\x05\x00", t, listed=[1, 3, 3, 10, 99, 99])
    f[52] = port_control(52, [1, 3, 102], rt_trailer(100, 3, (10, 0, 0, 9)), t)
    f[61] = port_control(61, [1, 20000], struct.pack("<H", 5), t)
    f[106] = fixed(106, t, corner_period=60.0, damping=0.5)
    f[120] = fixed(120, t, centre_of_rotation=(0.5, 0.25, -1.0), body=b"\x22" * 48)
    f[121] = fixed(121, t, body=b"\x33" * 14)
    # Ports out of order and port 3 twice: the later record wins.
    f[135] = nmea_ports(None, t, records=[(4, (1, 1, 2, 0, 0, 0)), (3, (7, 7, 7, 7, 7, 7)),
                                          (2, (0x42, 1, 1, 0, 1, 0)), (3, (8, 2, 1, 1, 0, 1))])
    f[136] = binary_output(3, 0x44, t)
    # A used length of 40: only bytes 12 to 39 are taken over.
    f[30000] = fixed(30000, t, used=40, serial=123456, selection=2, system_type=3, flag=0, antenna=4,
                     antenna_offset=(0.5, 0.25, -1.5), reference_offset=(9.0, 9.0, 9.0), default_heading=0)
    return f


def expected_after_parse():
    """What the C++ set-up holds after parsing `written_frames` (described), keyed by id."""
    f = written_frames()
    exp = {mid: describe(fr)["fields"] for mid, fr in f.items()}
    exp[51]["groups"] = [1, 3, 10, 99]
    exp[135]["ports"] = [[2, 0x42, 1, 1, 0, 1, 0], [3, 8, 2, 1, 1, 0, 1], [4, 1, 1, 2, 0, 0, 0]]
    # Message 30000: only the used bytes (12 up to the used length) replace the default block's.
    block = bytearray(fixed(30000, checksum=False))
    block[73] = 1  # INS type: the display-port parser's set-up belongs to a POS MV
    used = struct.unpack_from("<H", f[30000], 10)[0]
    block[12:used] = f[30000][12:used]
    exp[30000] = describe(bytes(block))["fields"]
    return exp


def main():
    cmd = sys.argv[1]
    if cmd == "factory":
        print(json.dumps({k: v.hex() for k, v in factory().items()}))
    elif cmd == "defaults":
        print(json.dumps({k: v.hex() for k, v in defaults().items()}))
    elif cmd == "read":
        with open(sys.argv[2], "rb") as fh:
            print(json.dumps([describe(fr) for fr in split(fh.read())]))
    elif cmd == "write":
        with open(sys.argv[2], "wb") as fh:
            fh.write(b"".join(written_frames().values()))
        print(json.dumps({"ids": list(written_frames())}))
    elif cmd == "check":
        with open(sys.argv[2], "rb") as fh:
            frames = [describe(fr) for fr in split(fh.read())]
        expected = expected_after_parse()
        problems = []
        seen = set()
        for d in frames:
            mid = d["id"]
            seen.add(mid)
            if not (d["end_ok"] and d["count_ok"]):
                problems.append("frame %d is not well formed" % mid)
            if mid in expected and d["fields"] != expected[mid]:
                problems.append({"id": mid, "got": d["fields"], "expected": expected[mid]})
        missing = sorted(set(expected) - seen)
        if missing:
            problems.append({"missing": missing})
        print(json.dumps({"ok": not problems, "problems": problems}))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
