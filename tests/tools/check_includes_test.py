#!/usr/bin/env python3
"""The include-rule checker on small trees: each wrong direction is caught, the right ones pass."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_includes.py")

# (file, the include line it holds, whether the checker must refuse it)
CASES = [
    ("platform/a.cpp", '#include "toolkit/t.h"', True),
    ("platform/a.cpp", '#include "solver/s.h"', True),
    ("toolkit/a.cpp", '#include "matrix/m.h"', True),
    ("toolkit/a.h", '#include "solver/s.h"', True),
    ("solver/a.cpp", '#include "matrix/m.h"', True),
    ("matrix/a.cpp", '#  include "solver/s.h"', True),
    ("matrix/a.cpp", '#include "tests/support/x.h"', True),
    ("platform/a.cpp", '#include "../toolkit/t.h"', True),
    ("platform/a.cpp", '#include "platform/p.h"', False),
    ("platform/a.cpp", '#include "p.h"', False),
    ("toolkit/a.cpp", '#include "platform/p.h"', False),
    ("solver/a.cpp", '#include "toolkit/t.h"', False),
    ("matrix/a.cpp", '#include "platform/p.h"', False),
    ("matrix/a.cpp", "#include <string>", False),
    ("matrix/a.cpp", '// #include "solver/s.h" in a comment', False),
    ("tests/a_test.cpp", '#include "solver/s.h"', False),
]
HEADERS = ["platform/p.h", "toolkit/t.h", "solver/s.h", "matrix/m.h", "tests/support/x.h"]


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)


class IncludeRules(unittest.TestCase):
    def test_each_case(self):
        for source, line, refused in CASES:
            with self.subTest(source=source, line=line), tempfile.TemporaryDirectory() as root:
                for header in HEADERS:
                    os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
                    open(os.path.join(root, header), "w").close()
                with open(os.path.join(root, source), "w") as text:
                    text.write("// a file\n" + line + "\n")
                result = run_checker(root)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout)
                if refused:
                    self.assertIn(f"{source}:2:", result.stdout)

    def test_the_source_tree_keeps_the_rules(self):
        result = run_checker(os.path.join(os.path.dirname(CHECKER), ".."))
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
