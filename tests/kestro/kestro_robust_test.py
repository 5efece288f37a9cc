"""Attacks on the real kestro in the current (private) network namespace: far-off times,
values outside their fields, FIFOs given as files, connect-and-close data clients while the
head does not ping, command clients that never read their replies, and SIGTERM while the
server has replies waiting. Only the standard library is used. Every wait is bounded by a
deadline on a condition, never a fixed sleep."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

import kestro_test_net as net
from kestro_test_net import check, failures, passed, recv_until

KESTRO = sys.argv[1]
GREETING_END = b"\r\n\n"


def connect(port, rcvbuf=None):
    return net.connect(port, 5, 200, rcvbuf)


def command(s, text, ending=b"\r\n"):
    s.sendall(text.encode())
    return recv_until(s, lambda d: d.endswith(ending))


def safe_command(s, text, ending=b"\r\n"):
    """The reply, or None when none came within the socket's time-out (a hung server)."""
    try:
        return command(s, text, ending)
    except (socket.timeout, OSError):
        return None


def client_counts(c):
    info = safe_command(c, "info", ending=b"k free\r\n\r\n") or b""
    line = [l for l in info.split(b"\n") if l.startswith(b"SVP detected")]
    if not line:
        return None, None
    words = line[0].replace(b",", b" ").split()
    return int(words[words.index(b"Data") + 3]), int(words[words.index(b"Control") + 3])


def until(predicate, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return True
    return False


def start(work, extra=()):
    sim = os.path.join(work, "sim")
    os.makedirs(os.path.join(sim, "mnt"), exist_ok=True)
    proc = subprocess.Popen([KESTRO, "-D", sim, "-L", os.path.join(work, "kestro.log")] + list(extra),
                            cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    check(net.wait_for_line(proc, b"Starting periodic household process", 10.0), "kestro boots")
    return proc, sim


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def port_options(work):
    sim = os.path.join(work, "sim")
    for args in (["-P", "99999"], ["-p", "0"], ["-P", "12x"], ["-p", "-5"], ["-v", "300"]):
        what = "%s %s is a usage error with status 1" % tuple(args)
        proc = subprocess.Popen([KESTRO, "-D", sim, "-L", os.path.join(work, "opt.log")] + args, cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = proc.communicate(timeout=10)
            check(proc.returncode == 1 and b"Invalid " in err and b"Usage:" in out, what)
        except subprocess.TimeoutExpired:
            check(False, what)
        finally:
            stop(proc)


def greeted(port=2209, rcvbuf=None):
    s = connect(port, rcvbuf)
    recv_until(s, lambda d: d.endswith(GREETING_END))
    return s


def far_off_times_and_fifos(c, sim):
    # The log stamps every line in the configured time source; ZDA with a far-off time used to
    # spin for ever while holding the log.
    check(safe_command(c, "set_time_source 7") == b"set_time_source 7 # ZDA\r\n", "time source ZDA")
    for t in ("1e19", "1e308", "-1e19"):
        check(safe_command(c, "set_time " + t) == b"Illegal parameters\r\n", "set_time %s refused" % t)
    reply = safe_command(c, "time") or b""
    check(reply.startswith(b"Year = "), "the head still answers after far-off times")
    check(safe_command(c, "set_time_source 9") == b"set_time_source 9 # None\r\n", "time source back")

    check(safe_command(c, "set_sound_velocity_filter 1e308") == b"Illegal parameters\r\n",
          "an overflowing filter threshold is refused")
    check(safe_command(c, "set_watchdog 65536") == b"Illegal parameters\r\n", "watchdog beyond 16 bits refused")
    check(safe_command(c, "set_time_sync 0 1e40") == b"Illegal parameters\r\n", "overflowing P gain refused")

    fifo = os.path.join(sim, "mnt", "calib.fifo")
    os.mkfifo(fifo)
    check(safe_command(c, "load_calib /mnt/calib.fifo", ending=b"\n") ==
          b"\nUnable to open calibration file /mnt/calib.fifo\n", "load_calib refuses a FIFO at once")
    check(safe_command(c, "load_vexa /mnt/calib.fifo") == b"No such file /mnt/calib.fifo\r\n",
          "load_vexa refuses a FIFO at once")
    check(safe_command(c, "why") == b"Keep calm and survey on\r\n", "command loop alive after the FIFOs")


def hung_up_data_clients(c):
    # The head is off (no data sent): clients that connect and close must still be removed.
    for port in (2210, 2211, 2212):
        for _ in range(8):
            connect(port).close()
    check(until(lambda: client_counts(c)[0] == 0, 10.0), "hung-up data clients are removed while not pinging")
    real = [connect(p) for p in (2210, 2211, 2212)]
    check(until(lambda: client_counts(c)[0] == 3, 10.0), "the next real data clients are kept")
    for s in real:
        s.close()


def spam(stalled, blocked):
    for i, s in enumerate(stalled):
        try:
            s.send(b"help\n" * 64)
        except BlockingIOError:
            blocked.add(i)
        except OSError:
            blocked.add(i)


def stalled_command_clients(c):
    stalled = [greeted(rcvbuf=4096) for _ in range(3)]
    for s in stalled:
        s.setblocking(False)
    check(client_counts(c)[1] == 4, "four command clients")
    answered = True

    def turn():
        nonlocal answered
        spam(stalled, set())
        if safe_command(c, "why") != b"Keep calm and survey on\r\n":
            answered = False
        return client_counts(c)[1] == 1

    check(until(turn, 20.0), "command clients that never read their replies are dropped")
    check(answered, "the reading client is answered throughout")
    for s in stalled:
        s.close()


def sigterm_with_replies_waiting(work):
    proc, _ = start(work)
    try:
        stalled = [greeted(rcvbuf=4096) for _ in range(7)]
        for s in stalled:
            s.setblocking(False)
        blocked = set()
        until(lambda: (spam(stalled, blocked), len(blocked) == len(stalled))[1], 20.0)
        check(len(blocked) == len(stalled), "the server stopped taking the stalled clients' commands")
        proc.send_signal(signal.SIGTERM)
        try:
            out, _ = proc.communicate(timeout=3)
            check(proc.returncode == 1 and b"Caught terminate signal 15" in out,
                  "SIGTERM ends the head promptly while replies wait to be sent")
        except subprocess.TimeoutExpired:
            check(False, "SIGTERM ends the head promptly while replies wait to be sent")
        for s in stalled:
            s.close()
    finally:
        stop(proc)


def main():
    work = tempfile.mkdtemp(prefix="kestro_robust.")
    port_options(work)
    proc, sim = start(work)
    try:
        c = greeted()
        far_off_times_and_fifos(c, sim)
        hung_up_data_clients(c)
        stalled_command_clients(c)
        proc.send_signal(signal.SIGTERM)
        try:
            proc.communicate(timeout=5)
            check(proc.returncode == 1, "SIGTERM after the attacks ends with status 1")
        except subprocess.TimeoutExpired:
            check(False, "SIGTERM after the attacks ends with status 1")
    finally:
        stop(proc)
    sigterm_with_replies_waiting(tempfile.mkdtemp(prefix="kestro_robust_term."))
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
