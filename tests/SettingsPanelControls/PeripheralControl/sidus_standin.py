#!/usr/bin/env python3
"""A stand-in for a Sidus SS109 or SS350 pan/tilt unit on a serial line (standard library only).

Opens the given pseudo-terminal (raw, through termios), prints "ready" on stdout and answers
every command line ending in CR LF. Every byte received is appended to the log file given by
--log, as it came, so tests compare exact bytes.

SS109: "#" or "$" (pan, tilt), "A", mnemonic, four digits, access letter. MRL is answered with
the motor's counts as four digits; MML sets them; every other command is echoed.
SS350: "/1" or "/2", then the command. "?8" is answered with "/0", the status byte 0x60, the
motor's counts and ETX; "A<counts>R" sets them; every other command gets the status and no
payload. Every reply ends in CR LF.

Switches:
  --silent        answer nothing
  --split         send every reply in three writes
  --no-crlf       leave CR LF off the replies
  --stream        after the first command, send text without line ends for ever
"""

import argparse
import os
import sys
import termios
import time
import tty


def reply_ss109(line, counts):
    motor = line[0:1]
    mnemonic = line[2:5]
    key = 0 if motor == b"#" else 1
    if mnemonic == b"MML":
        try:
            counts[key] = int(line[5:-1])
        except ValueError:
            pass
    if mnemonic == b"MRL":
        return motor + b"AMRL" + b"%04d" % counts[key] + line[-1:]
    return line


def reply_ss350(line, counts):
    key = 0 if line[0:2] == b"/1" else 1
    body = line[2:]
    if body.startswith(b"A") and body.endswith(b"R"):
        try:
            counts[key] = int(body[1:-1]) & 0xFFFFFFFF
        except ValueError:
            pass
    if body == b"?8":
        return b"/0\x60" + str(counts[key]).encode() + b"\x03"
    return b"/0\x60\x03"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("port")
    p.add_argument("--model", choices=["ss109", "ss350"], default="ss109")
    p.add_argument("--log")
    p.add_argument("--pan", type=int, default=5119)
    p.add_argument("--tilt", type=int, default=4095)
    p.add_argument("--silent", action="store_true")
    p.add_argument("--split", action="store_true")
    p.add_argument("--no-crlf", action="store_true")
    p.add_argument("--stream", action="store_true")
    a = p.parse_args()

    fd = os.open(a.port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    log = open(a.log, "ab", buffering=0) if a.log else None
    counts = [a.pan, a.tilt]
    print("ready", flush=True)

    buf = b""
    while True:
        data = os.read(fd, 4096)
        if not data:
            time.sleep(0.01)
            continue
        if log:
            log.write(data)
        buf += data
        while b"\r\n" in buf:
            line, buf = buf.split(b"\r\n", 1)
            if a.stream:
                chunk = b"x" * 256
                while True:
                    os.write(fd, chunk)
                    time.sleep(0.002)
            if a.silent:
                continue
            out = reply_ss109(line, counts) if a.model == "ss109" else reply_ss350(line, counts)
            if not a.no_crlf:
                out += b"\r\n"
            if a.split:
                third = max(1, len(out) // 3)
                for piece in (out[:third], out[third:2 * third], out[2 * third:]):
                    os.write(fd, piece)
                    time.sleep(0.02)
            else:
                os.write(fd, out)


if __name__ == "__main__":
    try:
        main()
    except (KeyboardInterrupt, OSError):
        sys.exit(0)
