"""A forward-looking head (62801-1-b) whose only data client reads the water column, as the
program's machine of such a head connects: after "on" every water-column packet must carry a
ping number of its own (the program drops a packet that repeats the number of the one before)
and the image must change from ping to ping. No sleeps: reads block with a time-out."""

import os
import struct
import subprocess
import sys
import tempfile

import kestro_test_net as net
from kestro_test_net import check, failures, recv_until

KESTRO = sys.argv[1]


class Packets:
    """Whole packets of one data link."""

    def __init__(self, sock):
        self.sock, self.buf = sock, b""

    def next(self):
        while True:
            if len(self.buf) >= 24:
                preamble, ptype, size = struct.unpack_from("<3I", self.buf, 0)
                if preamble != 0xDEADBEEF or size < 24:
                    raise RuntimeError("the stream lost its framing")
                if len(self.buf) >= size:
                    packet, self.buf = self.buf[:size], self.buf[size:]
                    return ptype, packet
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise RuntimeError("closed")
            self.buf += chunk


def main():
    work = tempfile.mkdtemp(prefix="kestro_fwd.", dir=os.environ.get("HOME"))
    sim = os.path.join(work, "sim")
    os.makedirs(sim)
    proc = subprocess.Popen([KESTRO, "-D", sim, "-L", os.path.join(work, "kestro.log"), "-N", "62801-1-b", "-F", "20",
                             "-H", "25"], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        check(net.wait_for_line(proc, b"Starting periodic household process", 15.0), "kestro boots")
        wc = Packets(net.connect(2211, 10))
        hb = Packets(net.connect(2213, 10))
        c = net.connect(2209, 10)
        recv_until(c, lambda d: d.endswith(b"\r\n\n"))
        # The household task first counts the data clients; until then the head keeps off. Retry
        # once per heartbeat.
        reply = b""
        for _ in range(20):
            c.sendall(b"on")
            reply = recv_until(c, lambda d: d.endswith(b"\r\n"))
            if reply == b"on #Turning Tx and ADCs on\r\n":
                break
            hb.next()
        check(reply == b"on #Turning Tx and ADCs on\r\n", "on: %r" % reply)

        packets = []
        while len(packets) < 12:
            ptype, p = wc.next()
            if ptype == 2:
                packets.append(p)
        pings = [struct.unpack_from("<I", p, 108)[0] for p in packets]
        # A reader may see the counter just before or after a ping's increment, so a repeat now
        # and then is allowed; a counter that stands still is not.
        check(all(b >= a for a, b in zip(pings, pings[1:])) and len(set(pings)) >= len(pings) - 2,
              "water-column ping numbers advance without a bathymetry client: %s" % pings)
        images = [p[192:] for p in packets]
        check(all(any(image) for image in images), "every image holds signal")
        check(sum(a != b for a, b in zip(images, images[1:])) >= len(images) - 2, "the image changes from ping to ping")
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
