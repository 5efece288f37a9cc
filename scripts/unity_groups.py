#!/usr/bin/env python3
"""Works out cmake/UnityGroups.txt: which sources of a target compile as one translation unit.

    scripts/unity_groups.py --build <build folder> [--targets a,b] [--jobs N] [--log .ninja_log]

The build folder must be configured without unity groups (-DZELK_UNITY=OFF) and built once (the
moc files and precompiled headers are read from it). Sources with the same compile command are
put together, at most --cap seconds of their one-by-one compile time each (from a ninja log of
a cold build; otherwise estimated from their size), and every group is checked by compiling it
with -fsyntax-only: a source that fails there (a file-scope name or a type of another source of
the group) leaves the group and is tried again among the leftovers. Sources that define macros
compile alone.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OBJ = re.compile(r"^(?P<dir>.*?)/?CMakeFiles/(?P<target>[^/]+)\.dir/")
DEFINE = re.compile(r"^\s*#\s*define\b", re.M)


def compdb(build):
    out = subprocess.run(["ninja", "-C", build, "-t", "compdb"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def step_times(log):
    times = {}
    if log and os.path.exists(log):
        with open(log) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) >= 4 and parts[0].isdigit():
                    times[parts[3]] = (int(parts[1]) - int(parts[0])) / 1000.0
    return times


def split_command(entry):
    args = shlex.split(entry["command"])
    if args and os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out, i = [], 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MF", "-MT", "-c"):
            i += 2
            continue
        if a in ("-MD", "-MMD"):
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def check(flags, members, tmpdir, name):
    """Compiles the group; returns the members an error was found in (empty: it compiles)."""
    unit = os.path.join(tmpdir, name + ".cpp")
    with open(unit, "w") as f:
        for m in members:
            f.write('#include "%s"\n' % m)
    proc = subprocess.run(flags + ["-fsyntax-only", "-fno-diagnostics-show-caret", "-w", "-c", unit],
                          capture_output=True, text=True, cwd=tmpdir)
    if proc.returncode == 0:
        return set()
    bad, chain_member = {}, None
    member_set = set(members)
    for line in proc.stderr.splitlines():
        m = re.match(r"^(?:In file included from|\s+from) (.+?):\d+[,:]$", line)
        if m:
            if m.group(1) in member_set:
                chain_member = m.group(1)
            continue
        m = re.match(r"^(.+?):\d+(?::\d+)?: (?:fatal )?error: ", line)
        if m:
            path = m.group(1)
            culprit = path if path in member_set else chain_member
            if culprit:
                bad.setdefault(culprit, line)
            elif path == unit:
                for m in members:
                    bad.setdefault(m, line)
    if not bad:
        # An error we could not place: none of the group is kept together.
        bad = {m: "(no placed error)" for m in members}
    return bad


def plan(sources, cost, cap, max_files):
    groups, cur, total = [], [], 0.0
    for s in sources:
        c = cost(s)
        if cur and (total + c > cap or len(cur) >= max_files):
            groups.append(cur)
            cur, total = [], 0.0
        cur.append(s)
        total += c
    if cur:
        groups.append(cur)
    return groups


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--targets", default="")
    ap.add_argument("--skip", default=r"_objects$")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--log", default="")
    ap.add_argument("--cap", type=float, default=400.0, help="seconds of one-by-one compile time per group")
    ap.add_argument("--max-files", type=int, default=60)
    ap.add_argument("--alone", default="", help="file to list the sources left alone, with the first error")
    ap.add_argument("-o", "--output", default=os.path.join(ROOT, "cmake", "UnityGroups.txt"))
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    times = step_times(args.log)
    wanted = set(t for t in args.targets.split(",") if t)

    by_target = {}
    for e in compdb(build):
        src = os.path.normpath(os.path.join(e["directory"], e["file"]))
        outp = e.get("output", "")
        m = OBJ.match(outp)
        if not m or not src.endswith(".cpp") or not src.startswith(ROOT + "/") or "_autogen/" in src:
            continue
        if src.startswith(build + "/"):
            continue
        target = m.group("target")
        if (wanted and target not in wanted) or re.search(args.skip, target):
            continue
        by_target.setdefault(target, []).append((src, outp, split_command(e)))

    def cost(entry_times):
        def f(src):
            t = entry_times.get(src)
            if t is not None:
                return t
            return 2.0 + os.path.getsize(src) / 4000.0
        return f

    tmpdir = tempfile.mkdtemp(prefix="unity-groups.")
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    results = {}
    alone = {}

    def work(target, entries):
        entry_times = {src: times[outp] for src, outp, _ in entries if outp in times}
        flags_of = {}
        for src, _, flags in entries:
            key = tuple(a for a in flags if a != src)
            flags_of.setdefault(key, []).append(src)
        groups = []
        reasons = {}
        n = 0
        for key, srcs in flags_of.items():
            flags = [a for a in key]
            alone = [s for s in srcs if DEFINE.search(open(s, errors="replace").read())]
            for s in alone:
                reasons[s] = "defines a macro"
            todo = [s for s in srcs if s not in alone]
            while len(todo) > 1:
                leftovers = []
                for g in plan(todo, cost(entry_times), args.cap, args.max_files):
                    while len(g) > 1:
                        n += 1
                        bad = check(flags, g, tmpdir, "%s_%d" % (target, n))
                        if not bad:
                            break
                        leftovers.extend(s for s in g if s in bad)
                        for s, why in bad.items():
                            reasons.setdefault(s, why)
                        g = [s for s in g if s not in bad]
                    if len(g) > 1:
                        groups.append(g)
                if len(leftovers) == len(todo):
                    break
                todo = leftovers
        grouped = set(s for g in groups for s in g)
        return groups, {s: r for s, r in reasons.items() if s not in grouped}

    futures = {pool.submit(work, t, e): t for t, e in by_target.items()}
    for fut in concurrent.futures.as_completed(futures):
        t = futures[fut]
        results[t], why = fut.result()
        alone.update(why)
        kept = sum(len(g) for g in results[t])
        print("%-28s %3d sources, %3d in %d groups" % (t, len(by_target[t]), kept, len(results[t])), flush=True)

    with open(args.output, "w") as f:
        f.write("# Sources compiled as one translation unit: <target> <source> ... (paths from the top\n"
                "# folder), one group a line. A source not listed compiles alone. Made by\n"
                "# scripts/unity_groups.py; a source that no longer compiles with its group can leave it.\n")
        for t in sorted(results):
            for g in results[t]:
                f.write(t + " " + " ".join(os.path.relpath(s, ROOT) for s in g) + "\n")
    print("wrote", args.output)
    if args.alone:
        with open(args.alone, "w") as f:
            for s in sorted(alone):
                f.write("%s\t%s\n" % (os.path.relpath(s, ROOT), alone[s]))


if __name__ == "__main__":
    sys.exit(main())
