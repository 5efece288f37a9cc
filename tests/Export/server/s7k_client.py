#!/usr/bin/python3
"""A 7k client: sends remote-control requests (record 7500), reassembles the network frames it
receives into records and checks them. Prints one line per record: "<type> <transmission>"
(7501/7502 add their ticket, 7502 its error code, ping records their ping number, 7030 its
frequency, a record of several network frames their count). Exits 1 with a message on a
malformed stream.

usage: s7k_client.py HOST PORT RECORDS REQUEST...
  RECORDS: records to receive before it stops
  REQUEST: sub:T1,T2,...  single:T  end  raw:ID
"""
import socket
import struct
import sys

# Records whose type header starts with the u64 sonar id and the u32 ping number.
PING_RECORDS = (7000, 7006, 7007, 7027, 7028, 7042, 7058, 7503)


def request(remote_id, data, ticket):
    body = struct.pack("<II16s", remote_id, ticket, bytes(range(1, 17))) + data
    size = 64 + len(body) + 4
    frame = bytearray(64)
    struct.pack_into("<HHII", frame, 0, 5, 60, 0xFFFF, size)
    struct.pack_into("<I", frame, 32, 7500)
    frame = bytes(frame)
    record = frame + body + b"\0\0\0\0"
    header = struct.pack("<HHIHHIIIIHHI", 5, 36, 1, 1, 0, 36 + len(record), len(record), 0, 0, 0, 0, 0)
    return header + record


def build(arg, ticket):
    kind, _, rest = arg.partition(":")
    if kind == "sub":
        types = [int(t) for t in rest.split(",") if t]
        return request(1051, struct.pack("<I", len(types)) + b"".join(struct.pack("<I", t) for t in types), ticket)
    if kind == "single":
        return request(1050, struct.pack("<I", int(rest)), ticket)
    if kind == "end":
        return request(1052, b"", ticket)
    if kind == "raw":
        return request(int(rest), b"", ticket)
    raise SystemExit("unknown request " + arg)


def fail(text):
    print("error: " + text, flush=True)
    sys.exit(1)


def main():
    host, port, wanted = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    s = socket.create_connection((host, port), timeout=10)
    for i, arg in enumerate(sys.argv[4:]):
        s.sendall(build(arg, 100 + i))
    buf = b""
    parts = {}
    last = None
    got = 0
    while got < wanted:
        chunk = s.recv(65536)
        if not chunk:
            fail("connection closed after %d records" % got)
        buf += chunk
        while len(buf) >= 36:
            version, offset, total_packets, _, tid, psize, tsize, seq = struct.unpack_from("<HHIHHIII", buf)
            if version != 5 or offset != 36:
                fail("network frame version %d offset %d" % (version, offset))
            if psize < 36 or psize > 36 + 59964:
                fail("packet size %d" % psize)
            if len(buf) < psize:
                break
            payload, buf = buf[36:psize], buf[psize:]
            data = parts.setdefault(tid, [])
            if seq != len(data):
                fail("sequence %d where %d was due" % (seq, len(data)))
            data.append(payload)
            record = b"".join(data)
            if len(record) < tsize:
                continue
            del parts[tid]
            if len(record) != tsize or seq + 1 != total_packets:
                fail("record of %d bytes in %d packets for %d in %d" % (len(record), seq + 1, tsize, total_packets))
            sync, size = struct.unpack_from("<II", record, 4)
            rtype = struct.unpack_from("<I", record, 32)[0]
            if sync != 0xFFFF or size != tsize:
                fail("record sync %x size %d" % (sync, size))
            if last is not None and tid != (last + 1) % 65536:
                fail("transmission %d after %d" % (tid, last))
            last = tid
            line = "%d %d" % (rtype, tid)
            if rtype in (7501, 7502):
                line += " ticket %d" % struct.unpack_from("<I", record, 64)[0]
            if rtype == 7502:
                line += " code %d" % struct.unpack_from("<I", record, 84)[0]
            if rtype in PING_RECORDS:
                line += " ping %d" % struct.unpack_from("<I", record, 72)[0]
            if rtype == 7030:
                line += " frequency %g" % struct.unpack_from("<f", record, 64)[0]
            if total_packets > 1:
                line += " fragments %d" % total_packets
            print(line, flush=True)
            got += 1
    s.close()


if __name__ == "__main__":
    main()
