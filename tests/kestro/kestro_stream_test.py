"""Starts the real kestro in the current (private) network namespace, switches it on and reads
its data links: bathymetry (2210), water column (2211), sidescan and snippets (2212, two clients)
and heartbeats (2213). Every packet is checked by an independent reader (struct, zlib.crc32);
the captured streams then go through the program's packet decoder (stream_decoder_check). A
water-column client that never reads must be dropped while the others keep their stream.
No sleeps: every read blocks on its socket with a time-out."""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import kestro_test_net as net
from kestro_test_net import check, failures, recv_until

KESTRO = sys.argv[1]
DECODER = sys.argv[2]


def connect(port, rcvbuf=None):
    return net.connect(port, 10, rcvbuf=rcvbuf)


class Reader:
    """Splits one data link into whole packets, checking the framing of every one."""

    def __init__(self, sock, name):
        self.sock, self.name, self.buf = sock, name, b""
        self.packets = []
        self.errors = []

    def next(self):
        while True:
            if len(self.buf) >= 24:
                pre, ptype, size, version, reserved, crc = struct.unpack_from("<6I", self.buf, 0)
                if pre != 0xDEADBEEF or size < 24 or size > 0x1008C0:
                    self.errors.append("bad header %x %d %d" % (pre, ptype, size))
                    raise RuntimeError(self.name + ": stream lost its framing")
                if len(self.buf) >= size:
                    pkt, self.buf = self.buf[:size], self.buf[size:]
                    self.packets.append(pkt)
                    if crc != zlib.crc32(pkt[24:]) & 0xFFFFFFFF:
                        self.errors.append("CRC of a type %d packet" % ptype)
                    if reserved != 0:
                        self.errors.append("reserved header word %d" % reserved)
                    return ptype, version, pkt
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise RuntimeError(self.name + ": closed")
            self.buf += chunk

    def take(self, n, ptype=None):
        out = []
        while len(out) < n:
            t, v, p = self.next()
            if ptype is None or t == ptype:
                out.append((t, v, p))
        return out


def u32(p, o):
    return struct.unpack_from("<I", p, o)[0]


def f32(p, o):
    return struct.unpack_from("<f", p, o)[0]


def check_bathy(pkts):
    sizes_ok = all(t == 1 and v == 1 and len(p) == 112 + 20 * u32(p, 32) and u32(p, 32) >= 1 for t, v, p in pkts)
    check(sizes_ok, "bathymetry: type 1, version 1, size 112 + 20 x N")
    pings = [u32(p, 36) for _, _, p in pkts]
    check(all(b > a for a, b in zip(pings, pings[1:])), "bathymetry: ping numbers increase (%d..%d)" % (pings[0], pings[-1]))
    check(all(f32(p, 76) == 1.0 for _, _, p in pkts), "bathymetry: intensity scale 1.0")
    check(all(p[62:68] == bytes(6) and p[96:112] == bytes(16) for _, _, p in pkts), "bathymetry: reserved bytes zero")
    ok_records = True
    for _, _, p in pkts:
        for k in range(u32(p, 32)):
            sample, angle = struct.unpack_from("<If", p, 112 + 20 * k)
            flags = struct.unpack_from("<H", p, 112 + 20 * k + 16)[0]
            if sample < 1 or flags not in (4, 7) or not (-3.1416 <= angle <= 3.1416):
                ok_records = False
    check(ok_records, "bathymetry: records hold sample >= 1, flags 4 or 7, angles within +-pi")


def check_image(pkts, ptype, what):
    sizes = True
    for t, v, p in pkts:
        n, m, fmt = u32(p, 32), u32(p, 36), u32(p, 48)
        if t != ptype or v != 3:
            sizes = False
        elif ptype == 2:
            ssize = {0: 1, 2: 2, 3: 2, 35: 4}[fmt]
            tp = u32(p, 60)
            angles = 1 if tp <= 6 else n
            sizes &= len(p) == 192 + ssize * n * m + 4 * angles
        elif ptype == 4:
            sizes &= len(p) == 135360 and n == 512 and m == 128
        elif ptype == 5:
            sizes &= len(p) == 192 + 4 * m and n == 2
        sizes &= p[152:192] == bytes(40)
    check(sizes, "%s: type %d, version 3, sizes from N and M" % (what, ptype))
    pings = [u32(p, 108) for _, _, p in pkts]
    check(all(b >= a for a, b in zip(pings, pings[1:])) and pings[-1] > pings[0],
          "%s: ping numbers increase (%d..%d)" % (what, pings[0], pings[-1]))


def main():
    work = tempfile.mkdtemp(prefix="kestro_stream.", dir=os.environ.get("HOME"))
    sim = os.path.join(work, "sim")
    os.makedirs(sim)
    log_path = os.path.join(work, "kestro.log")
    with open(os.path.join(work, "rc.txt"), "w") as f:
        f.write("set_bit_log_level 4\n")
    # Pings at 50 Hz, the household task at 25 ms and 40 unwritable sends before a client counts
    # as undead keep the test short.
    proc = subprocess.Popen([KESTRO, "-D", sim, "-L", log_path, "-f", os.path.join(work, "rc.txt"), "-F", "50",
                             "-H", "25", "-Z", "40"], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        check(net.wait_for_line(proc, b"Starting periodic household process", 15.0), "kestro boots")
        bath = Reader(connect(2210), "bath")
        wc = Reader(connect(2211), "wc")
        ss1 = Reader(connect(2212), "ss1")
        ss2 = Reader(connect(2212), "ss2")
        hb = Reader(connect(2213), "heartbeat")
        slow = connect(2211, rcvbuf=4096)  # never read
        c = connect(2209)
        recv_until(c, lambda d: d.endswith(b"\r\n\n"))
        # Boot leaves the head off: nothing but heartbeats flows before "on".
        # The input voltage is first read by the household task; until then, and for the two turns of
        # its under-voltage recovery, the head keeps off. Retry once per heartbeat (every fourth turn).
        accepted = (b"on #Turning Tx and ADCs on\r\n", b"on #Keeping off, waiting for data clients\r\n")
        for _ in range(10):
            c.sendall(b"on")
            reply = recv_until(c, lambda d: d.endswith(b"\r\n"))
            if reply in accepted:
                break
            hb.take(1)
        check(reply in accepted, "on: %r" % reply)

        b = bath.take(25)
        check_bathy(b)
        check(all(struct.unpack_from("<H", p, 60)[0] == 0 for _, _, p in b), "bathymetry: output code 0 (mode 4)")
        w = wc.take(6)
        check_image(w, 2, "water column")
        s1 = ss1.take(6, 5)
        s2 = ss2.take(6, 5)
        check_image(s1, 5, "sidescan")
        # The head skips a packet for a client whose socket is full (both were unread meanwhile):
        # the pings both clients got must be the same packets.
        by_ping1 = {u32(p, 108): p for _, _, p in s1}
        by_ping2 = {u32(p, 108): p for _, _, p in s2}
        common = sorted(set(by_ping1) & set(by_ping2))
        check(common and all(by_ping1[k] == by_ping2[k] for k in common),
              "both sidescan clients get the same packets (%d pings in common)" % len(common))
        h = hb.take(4)
        check(all(t == 7 and v == 1 and len(p) == 280 for t, v, p in h), "heartbeat: type 7, version 1, 280 bytes")
        check(all(p[236:280] == bytes(44) and p[48:76] == bytes(28) for _, _, p in h), "heartbeat: reserved zero")

        # Snippets instead of sidescan.
        c.sendall(b"set_sidescan_mode 0")
        check(recv_until(c, lambda d: d.endswith(b"\r\n")) == b"set_sidescan_mode 0 # snippets\r\n",
              "set_sidescan_mode 0")
        sn = ss1.take(4, 4)
        check_image(sn, 4, "snippets")
        ss2.take(1, 4)

        # The client that never reads is dropped; the reading one keeps whole packets.
        dropped = False
        more = 0
        while not dropped and more < 400:
            wc.next()
            more += 1
            with open(log_path, "rb") as f:
                text = f.read()
            dropped = b"Removed tp client" in text
        check(dropped, "water-column client that never reads is dropped (after %d packets)" % more)
        check(wc.take(3, 2) is not None, "the reading water-column client goes on")

        for r in (bath, wc, ss1, ss2, hb):
            check(not r.errors, "%s: every packet whole with its CRC %s" % (r.name, r.errors[:3]))

        # The program's decoder accepts every captured packet and makes records of them.
        files = []
        for kind, r, ptype in (("bath", bath, 1), ("wc", wc, 2), ("ss", ss2, 5), ("sn", ss1, 4)):
            path = os.path.join(work, kind + ".raw")
            with open(path, "wb") as f:
                f.write(b"".join(p for p in r.packets if u32(p, 4) == ptype))
            files += [kind, path]
        out = subprocess.run([DECODER] + files, capture_output=True, text=True, timeout=60)
        print(out.stdout + out.stderr)
        check(out.returncode == 0, "decoder logs no error for any packet")
        counts = {}
        for line in out.stdout.splitlines():
            parts = line.split()
            counts[parts[0]] = (int(parts[2]), int(parts[4]), int(parts[6]))
        check(counts.get("bath", (0,))[0] >= 25, "decoder: a bathymetry record per packet")
        check(counts.get("wc", (0,))[0] >= 5, "decoder: water-column records")
        check(counts.get("ss", (0,))[0] >= 5, "decoder: sidescan records")
        check(counts.get("sn", (0,))[0] >= 3, "decoder: snippet records")
        check(all(v[1] == v[2] for v in counts.values()), "decoder consumed every byte")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
