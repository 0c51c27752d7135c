#!/usr/bin/env python3
"""The programs as linked by lld: the functions of package/function-order.txt lie together at
the start of the text, where a usual run finds them in a few windows of it.

Usage: function_order_test.py ORDER_FILE PROGRAM...
"""
import subprocess
import sys


def text_section(binary):
    for line in subprocess.run(["readelf", "-SW", binary], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[1] == ".text":
            return int(fields[3], 16), int(fields[5], 16)
    sys.exit(f"{binary}: no .text section")


def functions(binary):
    found = {}
    for line in subprocess.run(["nm", "-S", "--defined-only", binary], capture_output=True,
                               text=True, check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tTwW":
            found.setdefault(fields[3], (int(fields[0], 16), int(fields[1], 16)))
    return found


def main():
    order_file, programs = sys.argv[1], sys.argv[2:]
    with open(order_file) as f:
        listed = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    failures = 0
    for binary in programs:
        start, size = text_section(binary)
        defined = functions(binary)
        placed = [defined[name] for name in listed if name in defined]
        # The program's own entry points and hot code are on the list: an empty match means the
        # list no longer names this code.
        if len(placed) < 100 or "main" not in defined or "main" not in listed:
            print(f"FAIL {binary}: only {len(placed)} of the listed functions are in it")
            failures += 1
            continue
        end = max(address + length for address, length in placed)
        span = end - start
        listed_bytes = sum(length for _, length in placed)
        # Laid out first, they end well before the end of the text; spread out as by a link
        # without the list, the last of them lies near its end.
        ok = span <= size // 2
        print(f"{'ok' if ok else 'FAIL'} {binary}: {len(placed)} functions, {listed_bytes} bytes,"
              f" within the first {span} of {size} bytes of the text")
        failures += not ok
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
