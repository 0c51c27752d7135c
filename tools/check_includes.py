#!/usr/bin/env python3
"""Checks that includes run downward only: solver, matrix -> toolkit -> platform.

Usage: check_includes.py [ROOT]   (ROOT defaults to the source tree this script is in)
Prints one line per include that runs upward or sideways and exits 1; exits 0 when all hold.
"""
import os
import re
import sys

# The folders each layer may include from, besides itself. The programs' folders never include
# each other; no production file includes the tests, benches or fuzz targets.
ALLOWED = {
    "platform": set(),
    "toolkit": {"platform"},
    "solver": {"toolkit", "platform"},
    "matrix": {"toolkit", "platform"},
}
KNOWN = set(ALLOWED) | {"tests", "bench", "fuzz", "tools"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def target_folder(root, source, included):
    """The top folder of the tree that an include names, or None for one outside the layers."""
    beside = os.path.relpath(os.path.join(root, os.path.dirname(source), included), root)
    candidates = [included, beside]
    for candidate in candidates:
        parts = os.path.normpath(candidate).split(os.sep)
        if parts[0] in KNOWN and os.path.exists(os.path.join(root, candidate)):
            return parts[0]
    parts = os.path.normpath(included).split(os.sep)
    return parts[0] if len(parts) > 1 and parts[0] in KNOWN else None


def violations(root):
    found = []
    for layer, allowed in sorted(ALLOWED.items()):
        folder = os.path.join(root, layer)
        for directory, _, names in sorted(os.walk(folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                source = os.path.relpath(os.path.join(directory, name), root)
                with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = target_folder(root, source, match.group(1))
                        if target and target != layer and target not in allowed:
                            found.append(f'{source}:{number}: {layer} must not include "{match.group(1)}"')
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the layer order solver, matrix -> toolkit -> platform")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
