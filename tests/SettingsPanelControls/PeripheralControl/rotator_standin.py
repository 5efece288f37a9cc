#!/usr/bin/env python3
"""A stand-in for the TCP pan rotator (standard library only).

Listens on 127.0.0.1 (an ephemeral port, printed as the first line on stdout) and serves one
client after another. Every 14-byte telegram is appended to the log file given by --log (without
CR LF) before it is answered. Each telegram is echoed; the angle read (MRL) is answered with the current pan
counts, which first move toward the last move target (MML) by a fixed step, so two equal reads
mean arrival.

Switches, per mnemonic (or ALL):
  --silent M[:N]   do not answer the first N telegrams M (all of them without N)
  --mute-after N   answer the first N telegrams of a client, then none
  --late M         hold the first reply to M and send it in front of the next reply, in one write
  --split M        send replies to M in three segments
  --wrong M        answer M with the mnemonic XXX
  --bad-data M     answer M with the data 12a456
"""

import argparse
import socket
import sys
import time


def matches(rule, mnemonic):
    return rule == "ALL" or rule == mnemonic


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--log", help="the log file (no log without it)")
    p.add_argument("--start", type=int, default=500000)
    p.add_argument("--step", type=int, default=100000)
    p.add_argument("--silent", action="append", default=[])
    p.add_argument("--late", action="append", default=[])
    p.add_argument("--split", action="append", default=[])
    p.add_argument("--wrong", action="append", default=[])
    p.add_argument("--bad-data", action="append", default=[])
    p.add_argument("--mute-after", type=int, default=-1)
    a = p.parse_args()

    silent = {}
    for s in a.silent:
        name, _, count = s.partition(":")
        silent[name] = int(count) if count else -1
    late_pending = set(a.late)
    held = b""
    counts = a.start
    target = a.start

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    log = open(a.log, "a") if a.log else None

    while True:
        conn, _ = server.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        buf = b""
        answered = 0
        while True:
            try:
                data = conn.recv(4096)
            except OSError:  # reset by the client
                break
            if not data:
                break
            buf += data
            while len(buf) >= 14:
                t, buf = buf[:14], buf[14:]
                text = t[:12].decode("ascii", "replace")
                if log:
                    log.write(text + "\n")
                    log.flush()  # readable by the test before the reply is sent
                mnemonic = text[2:5]
                digits = text[5:11]
                if mnemonic == "MML" and digits.isdigit():
                    target = int(digits)
                reply = t
                if mnemonic == "MRL":
                    if counts != target:
                        d = target - counts
                        counts += max(-a.step, min(a.step, d))
                    reply = b"#AMRL%06dR\r\n" % counts
                rule = next((r for r in silent if matches(r, mnemonic)), None)
                if rule is not None and silent[rule] != 0:
                    silent[rule] -= 1
                    continue
                if a.mute_after >= 0 and answered >= a.mute_after:
                    continue
                answered += 1
                if any(matches(r, mnemonic) for r in a.wrong):
                    reply = reply[:2] + b"XXX" + reply[5:]
                if any(matches(r, mnemonic) for r in a.bad_data):
                    reply = reply[:5] + b"12a456" + reply[11:]
                late = next((r for r in late_pending if matches(r, mnemonic)), None)
                if late is not None:
                    late_pending.discard(late)
                    held = reply
                    continue
                reply, held = held + reply, b""
                try:
                    if any(matches(r, mnemonic) for r in a.split):
                        for part in (reply[:5], reply[5:10], reply[10:]):
                            conn.sendall(part)
                            time.sleep(0.02)
                    else:
                        conn.sendall(reply)
                except OSError:
                    break
        conn.close()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
