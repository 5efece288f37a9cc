#!/usr/bin/env python3
"""Checks the project's includes against the library order (cmake/LibraryOrder.txt).

Every source file belongs to the row whose folder is the longest one containing it. Each
'#include "folder/..."' (or <folder/...>, or a relative path) that lands in another row's folder
must name a row the including row may use: one of its uses or what they use in turn. The table
itself must list each use above the row that names it, and every source folder must have a row.
Under tests/, test files are named <topic>_tests.cpp and every folder holding sources has a
CMakeLists.txt, so that no test drops out of the build.

Exit status 0 when the tree keeps the order, 1 with one line per violation otherwise.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hh", ".hpp", ".inl")
# Top folders that hold no library sources.
NOT_LIBRARIES = {"tests", "bench", "scripts", "cmake", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LINK = re.compile(r"target_link_libraries\s*\(\s*([A-Za-z0-9_.+-]+)([^)]*)\)", re.S)
GTEST_CASE = re.compile(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST)\s*\(", re.M)


class Row:
    def __init__(self, name, folder, uses, holds, line):
        self.name = name
        self.folder = folder  # None for a program without sources of its own
        self.uses = uses
        self.holds = holds
        self.line = line


def read_table(path):
    """Returns (rows in order, errors)."""
    rows, errors, seen = [], [], {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text, _, holds = raw.partition("|")
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            fields = text.split()
            if len(fields) < 2:
                errors.append(f"{path}:{number}: row '{fields[0]}' has no folder column")
                continue
            name, folder, uses = fields[0], fields[1], fields[2:]
            if name in seen:
                errors.append(f"{path}:{number}: row '{name}' is listed twice")
            for use in uses:
                if use not in seen:
                    errors.append(f"{path}:{number}: row '{name}' uses '{use}', which is not a row above it")
            folder = None if folder == "-" else folder.strip("/")
            rows.append(Row(name, folder, [u for u in uses if u in seen], holds.strip(), number))
            seen[name] = rows[-1]
    folders = {}
    for row in rows:
        if row.folder is None:
            continue
        if row.folder in folders:
            errors.append(f"{path}:{row.line}: folder {row.folder}/ is named by '{folders[row.folder]}' and '{row.name}'")
        folders[row.folder] = row.name
    return rows, errors


def closure(rows):
    """Per row, every row it may use (its uses and theirs, in turn)."""
    by_name = {r.name: r for r in rows}
    allowed = {}
    for row in rows:  # uses are always rows above, so their sets are complete
        s = set()
        for use in row.uses:
            s.add(use)
            s |= allowed[use]
        allowed[row.name] = s
    return allowed, by_name


def owner_of(path, rows):
    """The row whose folder is the longest one containing path (a '/'-separated relative path)."""
    best = None
    for row in rows:
        if row.folder and (path == row.folder or path.startswith(row.folder + "/")):
            if best is None or len(row.folder) > len(best.folder):
                best = row
    return best


def walk(root, top):
    """Relative '/'-paths of the source files under root/top, build folders left out."""
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".")
                             and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt")))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def resolve(root, source, quote, included, top_folders):
    """The project path an include names, or None for an outside header."""
    if quote == '"':
        local = os.path.normpath(os.path.join(os.path.dirname(source), included)).replace(os.sep, "/")
        if not local.startswith("../") and os.path.isfile(os.path.join(root, local)):
            return local
    path = os.path.normpath(included).replace(os.sep, "/")
    if path.startswith("../") or path.split("/", 1)[0] not in top_folders:
        return None
    return path


def check_sources(root, rows):
    errors, checked = [], 0
    allowed, _ = closure(rows)
    index = {r.name: i for i, r in enumerate(rows)}
    top_folders = {r.folder.split("/", 1)[0] for r in rows if r.folder}
    tops = sorted(d for d in os.listdir(root)
                  if os.path.isdir(os.path.join(root, d)) and not d.startswith(".")
                  and d not in NOT_LIBRARIES and not os.path.exists(os.path.join(root, d, "CMakeCache.txt")))
    for top in tops:
        for source in walk(root, top):
            owner = owner_of(source, rows)
            if owner is None:
                errors.append(f"{source}: no row of cmake/LibraryOrder.txt holds {os.path.dirname(source)}/")
                continue
            checked += 1
            with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target_path = resolve(root, source, m.group(1), m.group(2), top_folders)
                    if target_path is None:
                        continue
                    target = owner_of(target_path, rows)
                    if target is None or target is owner or target.name in allowed[owner.name]:
                        continue
                    where = "above" if index[target.name] > index[owner.name] else "beside"
                    may = " ".join(sorted(allowed[owner.name])) or "nothing"
                    errors.append(f"{source}:{number}: {owner.name} includes {m.group(2)} of {target.name}, "
                                  f"a library {where} it that its row does not allow ({owner.name} may use: {may})")
    return errors, checked


def check_links(root, rows):
    """Direct target_link_libraries calls of the library folders that bypass the table."""
    errors = []
    allowed, by_name = closure(rows)
    for top in sorted({r.folder.split("/", 1)[0] for r in rows if r.folder}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith(".")
                                 and not os.path.exists(os.path.join(dirpath, d, "CMakeCache.txt")))
            if "CMakeLists.txt" not in filenames:
                continue
            path = os.path.join(dirpath, "CMakeLists.txt")
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = re.sub(r"#[^\n]*", "", f.read())
            for m in LINK.finditer(text):
                target = m.group(1)
                if target not in by_name:
                    continue
                for lib in m.group(2).split():
                    if lib in by_name and lib != target and lib not in allowed[target]:
                        line = text.count("\n", 0, m.start()) + 1
                        errors.append(f"{rel}:{line}: {target} links {lib}, which its row does not allow")
    return errors


def check_tests(root):
    errors = []
    tests = os.path.join(root, "tests")
    if not os.path.isdir(tests):
        return errors
    for dirpath, dirnames, filenames in os.walk(tests):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        cpps = sorted(n for n in filenames if n.endswith(".cpp"))
        if cpps and "CMakeLists.txt" not in filenames:
            errors.append(f"{rel}/: holds {cpps[0]} but no CMakeLists.txt, so it is not built")
        for name in cpps:
            if name.endswith("_tests.cpp"):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                if GTEST_CASE.search(f.read()):
                    errors.append(f"{rel}/{name}: holds tests but is not named <topic>_tests.cpp")
    return errors


def markdown(rows):
    lines = ["| library | folder | holds | may use |", "|---|---|---|---|"]
    for row in rows:
        folder = f"`{row.folder}/`" if row.folder else "—"
        uses = ", ".join(row.uses) if row.uses else "—"
        lines.append(f"| `{row.name}` | {folder} | {row.holds} | {uses} |")
    return "\n".join(lines)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree (default: this checkout)")
    parser.add_argument("--table", help="the library order (default: <root>/cmake/LibraryOrder.txt)")
    parser.add_argument("--markdown", action="store_true", help="print the order as the README's table")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    table = args.table or os.path.join(root, "cmake", "LibraryOrder.txt")
    try:
        rows, errors = read_table(table)
    except OSError as e:
        print(f"library order: cannot read {table}: {e.strerror}", file=sys.stderr)
        return 1
    if args.markdown:
        print(markdown(rows))
        return 1 if errors else 0
    source_errors, checked = check_sources(root, rows)
    errors += source_errors + check_links(root, rows) + check_tests(root)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"library order: {len(errors)} violation(s) in {checked} files", file=sys.stderr)
        return 1
    print(f"library order: {checked} files of {sum(1 for r in rows if r.folder)} rows keep the order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
