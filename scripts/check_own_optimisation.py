#!/usr/bin/env python3
"""Checks that the sources built with their own -O3 really compile at -O3.

    scripts/check_own_optimisation.py --build <build folder>

A precompiled header keeps the optimisation options it was made with, and an intrinsics header
(<immintrin.h>) read after it puts them back: the rest of the unit then compiles at the header's
level. Two checks over the build's compile_commands.json:

1. no source compiled with -O3 (or -Ofast) takes a precompiled header (-include of a cmake_pch);
2. a probe unit (<immintrin.h> and one loop) compiled with the very command of each such source
   (its precompiled header as the build made it, if it takes one) must vectorise its loop
   (-fopt-info-vec-optimized).

Exits 1 and names every source that fails.
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile

OWN_LEVELS = ("-O3", "-Ofast")
PROBE = """#include <immintrin.h>
void own_optimisation_probe(float* __restrict out, const unsigned short* __restrict in, int n) {
    for (int i = 0; i < n; ++i) out[i] = in[i] * 0.5f;
}
"""
PROBE_LOOP_LINE = 3


def command_args(entry):
    if "arguments" in entry:
        args = list(entry["arguments"])
    else:
        args = shlex.split(entry["command"])
    if args and os.path.basename(args[0]) == "ccache":
        args = args[1:]
    return args


def included_headers(args):
    headers = []
    for i, a in enumerate(args):
        if a == "-include" and i + 1 < len(args):
            headers.append(args[i + 1])
        elif a.startswith("-include") and len(a) > len("-include"):
            headers.append(a[len("-include"):])
    return headers


def probe_command(args, source, probe):
    """The source's command compiling the probe instead, to assembly that is thrown away."""
    out, i = [], 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MF", "-MT", "-MQ", "-c"):  # -c: the source follows
            i += 2
            continue
        if a in ("-MD", "-MMD") or a == source:
            i += 1
            continue
        out.append(a)
        i += 1
    return out + ["-S", "-o", os.devnull, "-fopt-info-vec-optimized", probe]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="build folder holding compile_commands.json")
    args = ap.parse_args()
    path = os.path.join(args.build, "compile_commands.json")
    try:
        with open(path) as f:
            entries = json.load(f)
    except (OSError, ValueError) as e:
        print("check_own_optimisation: cannot read %s: %s" % (path, e), file=sys.stderr)
        return 1

    own = []
    for e in entries:
        cmd = command_args(e)
        if any(a in OWN_LEVELS for a in cmd):
            own.append((e, cmd))
    if not own:
        print("check_own_optimisation: no source in %s is built with -O3" % path, file=sys.stderr)
        return 1

    failures = []
    with tempfile.TemporaryDirectory(prefix="own-optimisation.") as tmp:
        probe = os.path.join(tmp, "own_optimisation_probe.cpp")
        with open(probe, "w") as f:
            f.write(PROBE)
        for e, cmd in own:
            source = e["file"]
            pch = [h for h in included_headers(cmd) if "cmake_pch" in os.path.basename(h)]
            if pch:
                failures.append("%s: built with -O3 but takes the precompiled header %s" % (source, pch[0]))
            missing = [h for h in pch if not os.path.exists(h + ".gch")]
            if missing:
                failures.append("%s: the precompiled header %s.gch is not built (build first)" % (source, missing[0]))
                continue
            proc = subprocess.run(probe_command(cmd, source, probe), cwd=e.get("directory", args.build),
                                  capture_output=True, text=True)
            if proc.returncode != 0:
                failures.append("%s: the probe does not compile with its command:\n%s" % (source, proc.stderr.strip()))
                continue
            mark = "%s:%d:" % (os.path.basename(probe), PROBE_LOOP_LINE)
            if not any(mark in line and "loop vectorized" in line for line in proc.stderr.splitlines()):
                failures.append("%s: a loop after <immintrin.h> does not vectorise with its command "
                                "(it compiles below -O3)" % source)

    if failures:
        for line in failures:
            print("check_own_optimisation: " + line, file=sys.stderr)
        return 1
    print("check_own_optimisation: %d sources built with -O3, none takes a precompiled header, "
          "the probe vectorises with each command" % len(own))
    return 0


if __name__ == "__main__":
    sys.exit(main())
