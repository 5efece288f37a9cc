#!/usr/bin/env python3
"""The library-order check on small fixture trees: clean ones pass, each fault is named."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_library_order.py")

TABLE = """# name folder uses | holds
base     base               | the bottom
records  top/records  base  | records below mid, in the top folder
mid      mid   base records | the middle
side     side  base         | beside mid
top      top   mid          | the top
tool     -     top          | a program
"""

CLEAN = {
    "base/Base.h": '#pragma once\n#include <vector>\n',
    "base/Base.cpp": '#include "base/Base.h"\n#include "Base.h"\n',
    "mid/CMakeLists.txt": "target_link_libraries(mid PUBLIC base Qt5::Core)\n",
    "top/records/Record.h": '#pragma once\n#include "base/Base.h"\n',
    "mid/Mid.h": '#pragma once\n#include "base/Base.h"\n#include "top/records/Record.h"\n',
    "mid/Mid.cpp": '#include "Mid.h"\n#include <QString>\n#include "ui_Generated.h"\n',
    "side/Side.cpp": '#include "base/Base.h"\n',
    "top/Top.cpp": '#include "mid/Mid.h"\n#include "base/Base.h"\n#include "records/Record.h"\n',
    "tests/mid/CMakeLists.txt": "zelk_test(mid_tests LIBS mid)\n",
    "tests/mid/mid_tests.cpp": '#include "top/Top.h"\nTEST(Mid, Works) {}\n',
    "tests/mid/Helper.cpp": "int Helper() { return 1; }\n",
    "tests/support/Support.h": "#pragma once\n",
}


def run_check(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "cmake"), exist_ok=True)
        with open(os.path.join(root, "cmake", "LibraryOrder.txt"), "w", encoding="utf-8") as f:
            f.write(table)
        # A build folder inside the tree is never read.
        os.makedirs(os.path.join(root, "build", "top"), exist_ok=True)
        open(os.path.join(root, "build", "CMakeCache.txt"), "w").close()
        with open(os.path.join(root, "build", "top", "moc_Top.cpp"), "w") as f:
            f.write('#include "../../unknown/Thing.h"\n')
        p = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return p.returncode, p.stdout + p.stderr


class CleanTree(unittest.TestCase):
    def test_downward_transitive_relative_and_outside_includes_pass(self):
        code, out = run_check(CLEAN)
        self.assertEqual(code, 0, out)
        self.assertIn("keep the order", out)


class Faults(unittest.TestCase):
    # (what is changed, the files added or replaced, texts the report must hold)
    CASES = [
        ("one upward include", {"mid/Mid.cpp": '#include "Mid.h"\n#include "top/Top.h"\n'},
         ["mid/Mid.cpp:2:", "mid includes top/Top.h of top", "above"]),
        ("a relative include that climbs", {"base/Base.cpp": '#include "../mid/Mid.h"\n'},
         ["base/Base.cpp:1:", "base includes ../mid/Mid.h of mid"]),
        ("an angle include", {"side/Side.cpp": "#include <mid/Mid.h>\n"},
         ["side/Side.cpp:1:", "side includes mid/Mid.h of mid"]),
        ("a library beside it", {"side/Side.cpp": '#include "top/records/Record.h"\n'},
         ["side includes top/records/Record.h of records", "beside"]),
        ("a sub-folder row below its parent", {"top/records/Record.h": '#include "top/Top.h"\n'},
         ["records includes top/Top.h of top"]),
        ("a link around the table", {"mid/CMakeLists.txt": "# links\ntarget_link_libraries(mid PUBLIC base\n    top)\n"},
         ["mid/CMakeLists.txt:2: mid links top, which its row does not allow"]),
        ("a folder without a row", {"lost/Lost.cpp": "int x;\n"},
         ["lost/Lost.cpp: no row"]),
        ("a misnamed test file", {"tests/mid/MidTest.cpp": "TEST(Mid, Other) {}\n"},
         ["tests/mid/MidTest.cpp: holds tests but is not named <topic>_tests.cpp"]),
        ("a test folder nobody builds", {"tests/side/side_tests.cpp": "TEST(Side, A) {}\n"},
         ["tests/side/: holds side_tests.cpp but no CMakeLists.txt"]),
    ]

    def test_each_fault_fails_and_is_named(self):
        for what, changed, expected in self.CASES:
            with self.subTest(what):
                code, out = run_check({**CLEAN, **changed})
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)
                self.assertIn("1 violation(s)", out)

    def test_table_faults(self):
        for what, table, expected in [
            ("a use below its user", TABLE.replace("side  base", "side  base top"),
             "row 'side' uses 'top', which is not a row above it"),
            ("an unknown use", TABLE.replace("top   mid", "top   mid nowhere"),
             "row 'top' uses 'nowhere'"),
            ("one folder for two rows", TABLE.replace("side     side", "side     mid"),
             "folder mid/ is named by 'mid' and 'side'"),
        ]:
            with self.subTest(what):
                code, out = run_check(CLEAN, table)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
