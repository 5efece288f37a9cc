"""Starts the real kestro in the current (private) network namespace and checks its ports,
the command link and the heartbeat bytes. Only the standard library is used; the heartbeat is
decoded with struct and checked with zlib.crc32."""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

import kestro_test_net as net
from kestro_test_net import check, failures, passed, recv_until

KESTRO = sys.argv[1]
PORTS = [2209, 2210, 2211, 2212, 2213]
GREETING_START = b"Welcome to Kestro\r\n10.3.2 cleanup\r\n Version: 4.7.237\r\n Compiled:"


def connect(port, attempts=200):
    return net.connect(port, 5, attempts)


def greeting(s):
    return recv_until(s, lambda d: d.endswith(b"\r\n\n") and d.startswith(GREETING_START))


def command(s, text, ending=b"\r\n"):
    s.sendall(text.encode())
    return recv_until(s, lambda d: d.endswith(ending))


def check_heartbeat(pkt):
    check(len(pkt) == 280, "heartbeat is 280 bytes")
    preamble, ptype, size, version, reserved, crc = struct.unpack_from("<6I", pkt, 0)
    check(preamble == 0xDEADBEEF and pkt[:4] == b"\xef\xbe\xad\xde", "heartbeat preamble EF BE AD DE")
    check((ptype, size, version) == (7, 280, 1), "heartbeat type 7, size 280, version 1")
    check(reserved == 0, "heartbeat reserved word 0")
    check(crc == zlib.crc32(pkt[24:size]) & 0xFFFFFFFF, "heartbeat CRC-32 of bytes 24..279")
    sv, sv_unf, svp_state = struct.unpack_from("<ffI", pkt, 24)
    check(sv == 1500.0 and sv_unf == 0.0, "heartbeat sound velocity 1500, unfiltered 0")
    check(svp_state in (0, 1, 2, 3), "heartbeat probe state in 0..3")
    (now,) = struct.unpack_from("<d", pkt, 36)
    check(now == now, "heartbeat time is a number")
    (voltage,) = struct.unpack_from("<f", pkt, 124)
    check(voltage == 27.0, "heartbeat input voltage 27 V")
    zero = [(44, 76), (88, 116), (128, 156), (172, 192), (216, 224), (236, 280)]
    check(all(pkt[a:b] == bytes(b - a) for a, b in zero), "heartbeat reserved ranges are zero")
    (mem,) = struct.unpack_from("<f", pkt, 224)
    check(0.0 < mem <= 100.0, "heartbeat memory use in percent")


def main():
    work = tempfile.mkdtemp(prefix="kestro_net.")
    sim = os.path.join(work, "sim")
    os.makedirs(os.path.join(sim, "mnt"))
    with open(os.path.join(work, "rc.txt"), "w") as f:
        f.write("set_bit_log_level 4\nversion\n")
    proc = subprocess.Popen(
        [KESTRO, "-D", sim, "-L", os.path.join(work, "kestro.log"), "-f", os.path.join(work, "rc.txt"),
         "-S", "#1234", "-N", "62810-1-b"],
        cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        check(net.wait_for_line(proc, b"Starting periodic household process", 10.0), "kestro boots")
        # Five listening ports.
        socks = {p: connect(p) for p in PORTS}
        check(len(socks) == 5, "five ports accept connections")
        hb = socks.pop(2213)
        for s in socks.values():
            s.close()

        # Greeting and the first commands.
        c = connect(2209)
        g = greeting(c)
        check(g.startswith(GREETING_START) and g.endswith(b"\r\n\n"), "greeting and revision text")
        check(command(c, "version") == b"version 4.7.237\r\n", "version")
        check(command(c, "serial") == b"serial 1234\r\n", "serial from -S")
        check(command(c, "partno") == b"partno 62810-1-acdbca\r\n", "part number normalised")
        check(command(c, "frobnicate") == b"Unknown command\r\n", "unknown command")
        help_text = command(c, "help", ending=b"-------\r\n")
        check(help_text.startswith(b"Zelk hydrographers interface:\r\n") and len(help_text) <= 4095, "help")
        check(command(c, "set_bit_log_level") == b"set_bit_log_level 4\r\n", "RC file ran at boot")
        c.sendall(b"bit_log")
        log = recv_until(c, lambda d: b"RC: version" in d)
        check(b"RC: version" in log, "bit_log returns the log tail with the RC lines")

        # Eight command clients fit; the ninth is refused with the exact text.
        others = []
        for _ in range(7):
            o = connect(2209)
            greeting(o)
            others.append(o)
        ninth = connect(2209)
        refused = recv_until(ninth, lambda d: False)
        check(refused == b"Too many clients have connected.\r\n", "ninth command client refused")
        ninth.close()
        check(all(command(o, "why") == b"Keep calm and survey on\r\n" for o in others),
              "the eight clients still answer")

        # Freeing a slot in the middle lets the next client in.
        others[3].close()
        check(command(c, "why") == b"Keep calm and survey on\r\n", "server after a hang-up")
        again = connect(2209)
        check(greeting(again).startswith(GREETING_START), "freed slot is reused")
        others[3] = again

        # Ninth bathymetry client: closed without a word.
        bath = [connect(2210) for _ in range(8)]
        check(command(c, "why") == b"Keep calm and survey on\r\n", "eight bathymetry clients accepted")
        extra = connect(2210)
        check(recv_until(extra, lambda d: False) == b"", "ninth bathymetry client closed silently")
        for b in bath + [extra]:
            b.close()

        # exit answers and closes.
        bye = command(c, "exit")
        check(bye == b"Splitte mine bramseil!\r\n", "exit reply")
        check(c.recv(16) == b"", "exit closes the link")
        for o in others:
            o.close()

        # Heartbeat: one packet a second on port 2213.
        hb.settimeout(5)
        pkt = recv_until(hb, lambda d: len(d) >= 280, limit=280)
        check_heartbeat(pkt[:280])
        hb.close()

        # SIGTERM ends with status 1 and its message.
        proc.send_signal(signal.SIGTERM)
        out, _ = proc.communicate(timeout=10)
        check(proc.returncode == 1, "SIGTERM ends with status 1")
        check(b"Caught terminate signal 15" in out, "SIGTERM message")
        check(os.path.exists(os.path.join(work, "kestro.log")), "log written to the chosen path")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
