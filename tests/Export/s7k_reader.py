#!/usr/bin/env python3
"""Reader of 7k (s7k) record files and network frame streams, written from the published
record layouts. Standard library only.

  s7k_reader.py file PATH          decode every record; prints a JSON list (or {"error": ...})
  s7k_reader.py s7k PATH           the same for a whole 7k file, which must begin with its 7200
                                   file header (as public readers require)
  s7k_reader.py net PATH OUT       reassemble network frames into records (file form) in OUT
  s7k_reader.py tcp OUT            listen on an ephemeral loopback port (its number printed on the
                                   first line), take one connection until EOF, reassemble into OUT
  s7k_reader.py time T...          the 7k time fields of seconds since 1970 (datetime)
"""
import datetime
import json
import math
import socket
import struct
import sys

TYPE_HEADER = {1003: 37, 1009: 24, 1012: 12, 1013: 4, 1015: 41, 1016: 1, 1017: 8, 7610: 4,
               7000: 156, 7001: 12, 7030: 616, 7200: 316, 7501: 20, 7502: 24, 7503: 260,
               7004: 12, 7006: 24, 7027: 99, 7007: 64, 7018: 52, 7028: 46, 7042: 44, 7058: 49}


class Bad(Exception):
    pass


def need(cond, text):
    if not cond:
        raise Bad(text)


def text(b):
    return b.split(b"\0", 1)[0].decode("latin-1")


def f32(b, o):
    return struct.unpack_from("<f", b, o)[0]


def fields(b, spec):
    out = {}
    for name, fmt, off in spec:
        out[name] = struct.unpack_from("<" + fmt, b, off)[0]
    return out


def floats(b, o, n):
    return list(struct.unpack_from("<%df" % n, b, o))


def decode_time(t):
    year, day, secs, hours, minutes = struct.unpack("<HHfBB", t)
    need(1 <= day <= 366 and hours < 24 and minutes < 60 and 0.0 <= secs < 60.0, "bad 7k time")
    dt = datetime.datetime(year, 1, 1, tzinfo=datetime.timezone.utc) + datetime.timedelta(
        days=day - 1, hours=hours, minutes=minutes, seconds=secs)
    return dt.timestamp()


SETTINGS_7000 = [("sonar_id", "Q", 0), ("ping", "I", 8), ("frequency", "f", 14), ("sample_rate", "f", 18),
                 ("bandwidth", "f", 22), ("pulse_width", "f", 26), ("pulse_type", "I", 30), ("pulse_mode", "H", 42),
                 ("max_ping_rate", "f", 46), ("ping_period", "f", 50), ("range", "f", 54), ("power", "f", 58),
                 ("gain", "f", 62), ("control_flags", "I", 66), ("projector", "I", 70), ("steering_v", "f", 74),
                 ("projector_bw_v", "f", 82), ("projector_bw_h", "f", 86), ("focal_point", "f", 90),
                 ("receive_bw", "f", 122), ("bd_max_range", "f", 130), ("bd_max_depth", "f", 138),
                 ("absorption", "f", 142), ("sound_velocity", "f", 146), ("spreading", "f", 150)]
SETTINGS_7503 = [("sonar_id", "Q", 0), ("ping", "I", 8), ("frequency", "f", 12), ("sample_rate", "f", 16),
                 ("bandwidth", "f", 20), ("pulse_width", "f", 24), ("pulse_type", "I", 28),
                 ("max_ping_rate", "f", 44), ("ping_period", "f", 48), ("range", "f", 52), ("power", "f", 56),
                 ("gain", "f", 60), ("control_flags", "I", 64), ("projector", "I", 68), ("projector_bw_v", "f", 80),
                 ("projector_bw_h", "f", 84), ("focal_point", "f", 88), ("bd_max_range", "f", 124),
                 ("bd_max_depth", "f", 132), ("absorption", "f", 136), ("sound_velocity", "f", 140),
                 ("spreading", "f", 144)]


def descriptors(d, n):
    need(len(d) >= 14 * n, "descriptors cut short")
    out = [struct.unpack_from("<HIII", d, 14 * i) for i in range(n)]
    return out


def decode(rtype, h, d):
    r = {}
    if rtype == 1003:
        r.update(fields(h, [("datum", "I", 0), ("latency", "f", 4), ("latitude", "d", 8), ("longitude", "d", 16),
                            ("height", "d", 24), ("position_type", "B", 32), ("utm_zone", "B", 33),
                            ("quality", "B", 34), ("method", "B", 35), ("satellites", "B", 36)]))
        need(len(d) == 0, "1003 carries no data")
    elif rtype == 1009:
        r.update(fields(h, [("position_flag", "B", 0), ("latitude", "d", 4), ("longitude", "d", 12), ("layers", "I", 20)]))
        need(len(d) == 8 * r["layers"], "1009 data size")
        r["entries"] = [list(struct.unpack_from("<ff", d, 8 * i)) for i in range(r["layers"])]
    elif rtype == 1012:
        r["roll"], r["pitch"], r["heave"] = struct.unpack("<fff", h)
        need(len(d) == 0, "1012 carries no data")
    elif rtype == 1013:
        r["heading"] = f32(h, 0)
        need(len(d) == 0, "1013 carries no data")
    elif rtype == 1015:
        r.update(fields(h, [("vertical_reference", "B", 0), ("latitude", "d", 1), ("longitude", "d", 9),
                            ("accuracy", "f", 17), ("height", "f", 21), ("height_accuracy", "f", 25),
                            ("sog", "f", 29), ("cog", "f", 33), ("heading", "f", 37)]))
        need(len(d) == 0, "1015 carries no data")
    elif rtype == 1016:
        n = h[0]
        need(len(d) == 18 * n, "1016 data size")
        r["sets"] = [list(struct.unpack_from("<Hffff", d, 18 * i)) for i in range(n)]
    elif rtype == 1017:
        r["pan"], r["tilt"] = struct.unpack("<ff", h)
        need(len(d) == 0, "1017 carries no data")
    elif rtype == 7610:
        r["sound_velocity"] = f32(h, 0)
        need(len(d) == 0, "7610 carries no data")
    elif rtype in (7000, 7503):
        r.update(fields(h, SETTINGS_7000 if rtype == 7000 else SETTINGS_7503))
        need(len(d) == 0, "settings carry no data")
    elif rtype == 7001:
        r["sonar_id"], r["devices"] = struct.unpack("<QI", h)
        need(len(d) >= 80, "7001 data cut short")
        r["device_id"] = struct.unpack_from("<I", d, 0)[0]
        n = struct.unpack_from("<I", d, 76)[0]
        need(len(d) == 80 + n, "7001 device information length")
        r["info"] = d[80:].decode("latin-1")
    elif rtype == 7030:
        r.update(fields(h, [("frequency", "f", 0), ("firmware_len", "H", 4), ("software_len", "H", 134),
                            ("k7_len", "H", 264), ("protocol_len", "H", 394), ("tx_roll", "f", 536),
                            ("tx_pitch", "f", 540), ("tx_heading", "f", 544), ("rx_roll", "f", 560),
                            ("rx_pitch", "f", 564), ("rx_heading", "f", 568), ("waterline", "f", 612)]))
        r["firmware"] = h[6:6 + r["firmware_len"]].decode("latin-1")
        r["software"] = h[136:136 + r["software_len"]].decode("latin-1")
        r["protocol"] = h[396:396 + r["protocol_len"]].decode("latin-1")
        need(len(d) == 0, "7030 carries no data")
    elif rtype == 7200:
        r.update(fields(h, [("version", "H", 16), ("data_size", "I", 36), ("devices", "I", 40)]))
        r["file_id"] = h[0:16].hex()
        r["session_id"] = h[20:36].hex()
        need(len(d) == 6 * r["devices"], "7200 data size")
        r["entries"] = [struct.unpack_from("<IH", d, 6 * i)[0] for i in range(r["devices"])]
    elif rtype == 7501:
        r["ticket"] = struct.unpack_from("<I", h, 0)[0]
        r["tracking"] = h[4:20].hex()
    elif rtype == 7502:
        r["ticket"] = struct.unpack_from("<I", h, 0)[0]
        r["tracking"] = h[4:20].hex()
        r["error_code"] = struct.unpack_from("<I", h, 20)[0]
    elif rtype == 7004:
        r["sonar_id"], n = struct.unpack("<QI", h)
        r["beams"] = n
        need(len(d) == 16 * n, "7004 data size")
        r["vertical"], r["horizontal"] = floats(d, 0, n), floats(d, 4 * n, n)
        r["width_y"], r["width_x"] = floats(d, 8 * n, n), floats(d, 12 * n, n)
    elif rtype == 7006:
        r.update(fields(h, [("sonar_id", "Q", 0), ("ping", "I", 8), ("multi_ping", "H", 12), ("beams", "I", 14),
                            ("layer_flag", "B", 18), ("sv_flag", "B", 19), ("sound_velocity", "f", 20)]))
        n = r["beams"]
        need(len(d) == 17 * n, "7006 data size")
        r["range"] = floats(d, 0, n)
        r["quality"] = list(d[4 * n:5 * n])
        r["intensity"] = floats(d, 5 * n, n)
        r["min_filter"], r["max_filter"] = floats(d, 9 * n, n), floats(d, 13 * n, n)
    elif rtype == 7027:
        r.update(fields(h, [("sonar_id", "Q", 0), ("ping", "I", 8), ("multi_ping", "H", 12), ("count", "I", 14),
                            ("field_size", "I", 18), ("algorithm", "B", 22), ("flags", "I", 23),
                            ("sample_rate", "f", 27), ("tx_angle", "f", 31)]))
        need(r["field_size"] == 26, "7027 field size")
        need(len(d) == 26 * r["count"], "7027 data size")
        r["entries"] = [list(struct.unpack_from("<HffIIff", d, 26 * i)) for i in range(r["count"])]
    elif rtype == 7007:
        r.update(fields(h, [("sonar_id", "Q", 0), ("ping", "I", 8), ("multi_ping", "H", 12), ("beam_position", "f", 14),
                            ("control_flags", "I", 18), ("samples", "I", 22), ("nadir_depth", "I", 26),
                            ("beams_per_side", "H", 58), ("beam_number", "H", 60), ("bytes_per_sample", "B", 62),
                            ("data_types", "B", 63)]))
        s = r["samples"]
        need(len(d) == 2 * r["bytes_per_sample"] * s, "7007 data size")
        r["port"] = list(struct.unpack_from("<%dH" % s, d, 0))
        r["starboard"] = list(struct.unpack_from("<%dH" % s, d, 2 * s))
    elif rtype == 7018:
        r.update(fields(h, [("sonar_id", "Q", 0), ("ping", "I", 8), ("multi_ping", "H", 12), ("beams", "H", 14),
                            ("samples", "I", 16)]))
        n, s = r["beams"], r["samples"]
        need(len(d) == 4 * n * s, "7018 data size")
        vals = struct.unpack_from("<%dH" % (2 * n * s), d, 0)
        r["amplitude"] = list(vals[0::2])
        need(not any(vals[1::2]), "7018 phase not zero")
    elif rtype == 7028:
        r.update(fields(h, [("sonar_id", "Q", 0), ("ping", "I", 8), ("multi_ping", "H", 12), ("beams", "H", 14),
                            ("error_flag", "B", 16), ("control_flags", "B", 17), ("flags", "I", 18)]))
        n = r["beams"]
        desc = descriptors(d, n)
        r["descriptors"] = [list(x) for x in desc]
        count = sum(e - s + 1 for _, s, _, e in desc)
        need(len(d) in (14 * n, 14 * n + 2 * count), "7028 data size")
        held = (len(d) - 14 * n) // 2
        r["samples"] = list(struct.unpack_from("<%dH" % held, d, 14 * n))
    elif rtype == 7042:
        r.update(fields(h, [("sonar_id", "Q", 0), ("ping", "I", 8), ("multi_ping", "H", 12), ("beams", "H", 14),
                            ("samples", "I", 16), ("compressed", "I", 20), ("flags", "I", 24), ("first", "I", 28),
                            ("sample_rate", "f", 32), ("compression_factor", "f", 36)]))
        pos, beams, longest = 0, [], 0
        for b in range(r["beams"]):
            need(pos + 6 <= len(d), "7042 beam header cut short")
            num, k = struct.unpack_from("<HI", d, pos)
            need(num == b, "7042 beam number")
            pos += 6
            need(pos + 2 * k <= len(d), "7042 samples cut short")
            beams.append([num, k, list(struct.unpack_from("<%dH" % k, d, pos))])
            pos += 2 * k
            longest = max(longest, k)
        need(pos == len(d), "7042 data size")
        need(r["compressed"] == r["first"] + longest, "7042 compressed sample count")
        r["beam_data"] = beams
    elif rtype == 7058:
        r.update(fields(h, [("sonar_id", "Q", 0), ("ping", "I", 8), ("multi_ping", "H", 12), ("beams", "H", 14),
                            ("error_flag", "B", 16), ("control_flags", "I", 17), ("absorption", "f", 21)]))
        n = r["beams"]
        desc = descriptors(d, n)
        r["descriptors"] = [list(x) for x in desc]
        count = sum(e - s + 1 for _, s, _, e in desc)
        need(len(d) == 14 * n + 8 * count, "7058 data size")
        r["backscatter"] = floats(d, 14 * n, count)
        r["areas"] = floats(d, 14 * n + 4 * count, count)
    return r


def read_records(data, decode_types=True):
    out, pos = [], 0
    while pos < len(data):
        need(len(data) - pos >= 68, "record cut short at %d" % pos)
        ver, off, sync, size = struct.unpack_from("<HHII", data, pos)
        need(ver == 5, "protocol version %d" % ver)
        need(off == 60, "offset %d" % off)
        need(sync == 0x0000FFFF, "sync pattern")
        need(68 <= size <= len(data) - pos, "size %d beyond the file" % size)
        rec = data[pos:pos + size]
        opt_off, opt_id = struct.unpack_from("<II", rec, 12)
        rversion, rtype, dev, _, enum, _, flags, _, _, total_frag, frag = struct.unpack_from("<HIIHHIHHIII", rec, 30)
        need(opt_off == 0 and opt_id == 0, "optional data")
        need(rversion == 1, "record version")
        need(flags & 0xFFFE == 0x8000, "flags %#x" % flags)
        need(enum <= 1, "system enumerator %d" % enum)
        need(total_frag == 1 and frag == 0, "fragment fields")
        checksum = struct.unpack_from("<I", rec, size - 4)[0]
        if flags & 1:
            need(checksum == sum(rec[:size - 4]) & 0xFFFFFFFF, "checksum")
        else:
            need(checksum == 0, "checksum not zero")
        need(rtype in TYPE_HEADER, "unknown record type %d" % rtype)
        n = TYPE_HEADER[rtype]
        need(size >= 68 + n, "record %d shorter than its type header" % rtype)
        h, d = rec[64:64 + n], rec[64 + n:size - 4]
        r = {"type": rtype, "size": size, "offset": pos, "device": dev, "enumerator": enum,
             "time": decode_time(rec[20:30]), "payload": len(d)}
        if decode_types:
            r.update(decode(rtype, h, d))
        out.append(r)
        pos += size
    return out


def reassemble(stream):
    records, packets, pos = bytearray(), [], 0
    current, expect_seq, total, total_packets = bytearray(), 0, None, None
    while pos < len(stream):
        need(len(stream) - pos >= 36, "network header cut short")
        (ver, off, tp, trecs, tid, psize, tsize, seq, ddev, denum, senum, sdev) = struct.unpack_from(
            "<HHIHHIIIIHHI", stream, pos)
        need(ver == 5 and off == 36 and trecs == 1, "network header fields")
        need(36 < psize <= 60000, "packet size %d" % psize)
        need(pos + psize <= len(stream), "packet cut short")
        need(ddev == 0 and denum == 0 and senum == 0, "destination fields")
        if expect_seq == 0:
            total, total_packets = tsize, tp
            need(tp == math.ceil(tsize / 59964), "total packets")
        need(seq == expect_seq and tsize == total and tp == total_packets, "sequence %d" % seq)
        current += stream[pos + 36:pos + psize]
        packets.append({"seq": seq, "packet_size": psize, "total_packets": tp, "total_size": tsize,
                        "transmission": tid, "source_device": sdev})
        pos += psize
        expect_seq += 1
        need(len(current) <= total, "more bytes than the total size")
        if len(current) == total:
            need(expect_seq == total_packets, "packet count")
            records += current
            current, expect_seq = bytearray(), 0
    need(expect_seq == 0, "record left incomplete")
    return bytes(records), packets


def clean(v):
    """JSON has no NaN or infinity: they are written as the strings "nan", "inf", "-inf"."""
    if isinstance(v, float) and not math.isfinite(v):
        return str(v)
    if isinstance(v, list):
        return [clean(x) for x in v]
    if isinstance(v, dict):
        return {k: clean(x) for k, x in v.items()}
    return v


def main():
    mode = sys.argv[1]
    try:
        if mode in ("file", "s7k"):
            with open(sys.argv[2], "rb") as f:
                records = read_records(f.read())
            if mode == "s7k":
                need(records and records[0]["type"] == 7200,
                     "the file does not begin with a 7200 file header (first record %s)"
                     % (records[0]["type"] if records else "none"))
            print(json.dumps(clean(records)))
        elif mode == "net":
            with open(sys.argv[2], "rb") as f:
                data, packets = reassemble(f.read())
            read_records(data, False)
            with open(sys.argv[3], "wb") as f:
                f.write(data)
            print(json.dumps(packets))
        elif mode == "tcp":
            srv = socket.socket()
            srv.bind(("127.0.0.1", 0))
            srv.listen(1)
            srv.settimeout(60)
            print(srv.getsockname()[1], flush=True)
            conn, _ = srv.accept()
            conn.settimeout(60)
            chunks = []
            while True:
                b = conn.recv(65536)
                if not b:
                    break
                chunks.append(b)
            data, packets = reassemble(b"".join(chunks))
            read_records(data, False)
            with open(sys.argv[2], "wb") as f:
                f.write(data)
            print(json.dumps(packets))
        elif mode == "time":
            out = []
            for t in sys.argv[2:]:
                dt = datetime.datetime.fromtimestamp(float(t), tz=datetime.timezone.utc)
                out.append({"year": dt.year, "day": dt.timetuple().tm_yday, "hours": dt.hour, "minutes": dt.minute,
                            "seconds": dt.second + dt.microsecond / 1e6})
            print(json.dumps(out))
    except Bad as e:
        print(json.dumps({"error": str(e)}))
        sys.exit(1)


if __name__ == "__main__":
    main()
