"""zqm_tool -c over raw captures of the real kestro's data links (bathymetry 2210, water column
2211, sidescan or snippets 2212), run inside a private network namespace. An independent reader
(struct, zlib.crc32) finds the whole packets of each capture; the recording must hold exactly
those, and the packet dumps must give them back. No sleeps: every read blocks on its socket."""

import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kestro"))
import kestro_test_net as net  # noqa: E402
from kestro_test_net import check, failures, recv_until  # noqa: E402

KESTRO = sys.argv[1]
ZQM = sys.argv[2]


def whole_packets(data):
    """The whole, CRC-correct packets of a capture, in order."""
    out, at = [], 0
    while at + 24 <= len(data):
        pre, ptype, size, version, _, crc = struct.unpack_from("<6I", data, at)
        if pre != 0xDEADBEEF or size < 24 or at + size > len(data):
            break
        pkt = data[at:at + size]
        if zlib.crc32(pkt[24:]) & 0xFFFFFFFF == crc:
            out.append(pkt)
        at += size
    return out


def capture(sock, packets):
    """Raw bytes of a data link until it has delivered the given number of whole packets."""
    data = b""
    while len(whole_packets(data)) < packets:
        chunk = sock.recv(1 << 20)
        if not chunk:
            raise RuntimeError("data link closed")
        data += chunk
    return data


def run(args, cwd):
    r = subprocess.run([ZQM] + args, cwd=cwd, capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def counts(text):
    found = {}
    for key in ("Water column", "Bathymetric", "Snippet", "Side scan"):
        m = re.search(key + r" count:\t(\d+)", text)
        found[key] = int(m.group(1)) if m else -1
    return found


def same_but_version(dumped, wire, what):
    """Dumps keep header words 0, 4, 8, 20 and the body; the dump's version word is 1."""
    ok = len(dumped) == len(wire) and len(wire) > 0
    for d, w in zip(dumped, wire):
        ok &= d[0:12] == w[0:12] and d[20:] == w[20:] and struct.unpack_from("<I", d, 12)[0] == 1
    check(ok, "%s: dump equals the capture but for the version word (%d packets)" % (what, len(wire)))


def convert_and_check(work, files, ss_kind):
    """files: name -> raw bytes. Converts them and checks counts and dumps."""
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    wire = {name: whole_packets(data) for name, data in files.items()}
    out_dir = os.path.join(work, "out")
    code, out, err = run(["-c", "BT.BIN", "WC.BIN", "SS.BIN", "-o", out_dir + "/sonarFile.zqm"], work)
    check(code == 0, "-c exits 0 (%d) %s" % (code, err[-300:]))
    check("Failed to convert" not in err and "Incorrect packet size" not in out and "CRC mismatch" not in out,
          "-c reports no bad packet")
    code, out, err = run(["-i", out_dir + "/sonarFile.zqm"], work)
    c = counts(out)
    bt, wc, ss = wire["BT.BIN"], wire["WC.BIN"], [p for p in wire["SS.BIN"] if struct.unpack_from("<I", p, 4)[0] == ss_kind]
    check(c["Bathymetric"] == len(bt), "-i: bathymetry count %d = %d whole packets" % (c["Bathymetric"], len(bt)))
    check(c["Water column"] == len(wc), "-i: water-column count %d = %d whole packets" % (c["Water column"], len(wc)))
    key = "Side scan" if ss_kind == 5 else "Snippet"
    check(c[key] == len(ss), "-i: %s count %d = %d whole packets" % (key, c[key], len(ss)))

    rec = out_dir + "/sonarFile.zqm"
    run(["-b", "1", str(len(bt)), "-o", "bt.dump", rec], work)
    with open(os.path.join(work, "bt.dump"), "rb") as f:
        check(f.read() == b"".join(bt), "-b: bathymetry dump equals the captured packets byte for byte")
    run(["-w", "1", str(len(wc)), "-o", "wc.dump", rec], work)
    with open(os.path.join(work, "wc.dump"), "rb") as f:
        same_but_version(whole_packets(f.read()), wc, "-w")
    option = "-S" if ss_kind == 5 else "-s"
    run([option, "1", str(len(ss)), "-o", "ss.dump", rec], work)
    with open(os.path.join(work, "ss.dump"), "rb") as f:
        same_but_version(whole_packets(f.read()), ss, option)


def main():
    work = tempfile.mkdtemp(prefix="zqm_kestro.", dir=os.environ.get("HOME"))
    sim = os.path.join(work, "sim")
    os.makedirs(sim)
    proc = subprocess.Popen([KESTRO, "-D", sim, "-L", os.path.join(work, "kestro.log"), "-F", "50", "-H", "25"],
                            cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        check(net.wait_for_line(proc, b"Starting periodic household process", 15.0), "kestro boots")
        bath = net.connect(2210, 10)
        wc = net.connect(2211, 10)
        ss = net.connect(2212, 10)
        hb = net.connect(2213, 10)
        c = net.connect(2209, 10)
        recv_until(c, lambda d: d.endswith(b"\r\n\n"))
        accepted = (b"on #Turning Tx and ADCs on\r\n", b"on #Keeping off, waiting for data clients\r\n")
        for _ in range(10):
            c.sendall(b"on")
            reply = recv_until(c, lambda d: d.endswith(b"\r\n"))
            if reply in accepted:
                break
            hb.recv(280)  # one heartbeat: the household task has run once more
        check(reply in accepted, "on: %r" % reply)

        first = {"BT.BIN": capture(bath, 40), "WC.BIN": capture(wc, 12), "SS.BIN": capture(ss, 12)}
        run1 = os.path.join(work, "sidescan")
        os.makedirs(run1)
        convert_and_check(run1, first, 5)

        # Snippets instead of sidescan: new clients start at a packet boundary.
        c.sendall(b"set_sidescan_mode 0")
        check(recv_until(c, lambda d: d.endswith(b"\r\n")) == b"set_sidescan_mode 0 # snippets\r\n",
              "set_sidescan_mode 0")
        for s in (bath, wc, ss):
            s.close()
        bath, wc, ss = net.connect(2210, 10), net.connect(2211, 10), net.connect(2212, 10)
        data_ss = b""
        while len([p for p in whole_packets(data_ss) if struct.unpack_from("<I", p, 4)[0] == 4]) < 6:
            chunk = ss.recv(1 << 20)
            if not chunk:
                raise RuntimeError("data link closed")
            data_ss += chunk
        second = {"BT.BIN": capture(bath, 40), "WC.BIN": capture(wc, 12), "SS.BIN": data_ss}
        run2 = os.path.join(work, "snippets")
        os.makedirs(run2)
        convert_and_check(run2, second, 4)
    finally:
        proc.terminate()
        proc.wait(10)
    print("%d checks failed" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
