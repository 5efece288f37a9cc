#!/usr/bin/env python3
"""The -O3 check on small made builds: a -O3 source with a precompiled header fails both ways,
one without passes, and a build without any -O3 source is not taken as checked."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_own_optimisation.py")
CXX = os.environ.get("CXX", "c++")


def run_check(build, entries):
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump(entries, f)
    return subprocess.run([sys.executable, CHECK, "--build", build], capture_output=True, text=True)


def entry(build, source, *options):
    command = [CXX, *options, "-o", os.path.join(build, os.path.basename(source) + ".o"), "-c", source]
    return {"directory": build, "file": source, "command": " ".join(command)}


class OwnOptimisation(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.build = self.tmp.name
        # A precompiled header made at -O2, named as cmake names its own.
        self.pch = os.path.join(self.build, "cmake_pch.hxx")
        with open(self.pch, "w") as f:
            f.write("#include <cstddef>\n")
        subprocess.run([CXX, "-O2", "-x", "c++-header", self.pch, "-o", self.pch + ".gch"], check=True)
        self.source = os.path.join(self.build, "Kernel.cpp")
        with open(self.source, "w") as f:
            f.write("int Kernel() { return 1; }\n")
        self.plain = os.path.join(self.build, "Plain.cpp")
        with open(self.plain, "w") as f:
            f.write("int Plain() { return 2; }\n")

    def tearDown(self):
        self.tmp.cleanup()

    def test_cases(self):
        cases = [
            # (what, entries, exit code, texts the output must hold)
            ("-O3 with the header", [entry(self.build, self.source, "-O2", "-O3", "-include", self.pch),
                                     entry(self.build, self.plain, "-O2", "-include", self.pch)],
             1, ["Kernel.cpp: built with -O3 but takes the precompiled header",
                 "Kernel.cpp: a loop after <immintrin.h> does not vectorise"]),
            ("-O3 without it", [entry(self.build, self.source, "-O2", "-O3"),
                                entry(self.build, self.plain, "-O2", "-include", self.pch)],
             0, ["1 sources built with -O3"]),
            ("no -O3 source", [entry(self.build, self.plain, "-O2", "-include", self.pch)],
             1, ["no source"]),
        ]
        for what, entries, code, texts in cases:
            with self.subTest(what):
                proc = run_check(self.build, entries)
                out = proc.stdout + proc.stderr
                self.assertEqual(proc.returncode, code, out)
                for text in texts:
                    self.assertIn(text, out)
                self.assertNotIn("Plain.cpp", out)

    def test_header_not_built(self):
        os.remove(self.pch + ".gch")
        proc = run_check(self.build, [entry(self.build, self.source, "-O3", "-include", self.pch)])
        self.assertEqual(proc.returncode, 1)
        self.assertIn("is not built", proc.stderr)


if __name__ == "__main__":
    unittest.main()
