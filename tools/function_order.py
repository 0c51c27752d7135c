#!/usr/bin/env python3
"""Writes package/function-order.txt: the functions a usual run of zolta or praxen executes.

The programs are linked with this list as lld's symbol ordering file, so that the code a run
executes lies together at the start of the text instead of spread over all of it. A fresh
process maps the text a 64 KiB window at a time (the kernel's fault-around), about 4 us a
window here, so the spread, not the amount, of the code a run touches is what its start costs.

Usage: tools/function_order.py BUILD_DIR [OUTPUT]
BUILD_DIR holds bin/zolta and bin/praxen, built as shipped. The runs go under valgrind's
callgrind (the list of functions it saw executed, by their symbol names), in a temporary folder
with copies of the examples. Under valgrind the C library picks other variants of its string
functions and reads another processor's cache sizes than on the real machine, so every variant
of a string function that ran is listed, and so are the start-up's processor-dependent parts.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (program, arguments, standard input) of the usual runs: the dialogue and the command line, into
# a file and onto the screen.
RUNS = [
    ("zolta", [], "y\nsys30.txt\nout1.txt\nn\n"),
    ("zolta", [], "y\nexample.txt\n\nn\n"),
    ("zolta", ["sys30.txt", "out2.txt"], ""),
    ("zolta", ["singular.txt"], ""),
    ("praxen", ["matrices25.txt", "out3.txt"], ""),
    ("praxen", ["matrices.txt"], ""),
]

# The start-up's parts that the runs under valgrind do not take: those that depend on the
# processor (its cache sizes and features), and the set-up of the kernel's vDSO, which valgrind
# does not give the program. And the entry point, which callgrind does not name.
START_UP = [
    "_start", "init_cpu_features", "update_active", "get_common_indices", "get_extended_indices",
    "dl_init_cacheinfo", "init_cacheinfo", "handle_amd", "handle_intel", "handle_zhaoxin",
    "intel_check_word", "get_common_cache_info", "setup_vdso", "setup_vdso_pointers",
    "dl_vdso_vsym", "_dl_vdso_vsym", "_dl_new_object", "_dl_add_to_namespace_list",
    "_dl_setup_hash", "_dl_lookup_symbol_x", "do_lookup_x", "check_match", "_dl_name_match_p",
    "_dl_init_paths", "_dl_early_allocate", "__libc_calloc", "calloc", "__pthread_mutex_lock",
    "___pthread_mutex_lock", "__pthread_mutex_unlock", "___pthread_mutex_unlock",
]

# A string function's variants: __memmove_avx512_unaligned_erms and its kind.
VARIANT = re.compile(r"^(__[a-z0-9]+?)_(sse2|ssse3|sse4_1|sse4_2|sse42|avx|avx2|avx512|evex)")


def executed_functions(binary, args, script, folder):
    out = os.path.join(folder, "run.cg")
    subprocess.run(
        ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out, binary]
        + args,
        input=script.encode(), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        check=False)
    names = []
    with open(out) as f:
        for line in f:
            m = re.match(r"^c?fn=\(\d+\) (.*)$", line.strip())
            if m:
                name = m.group(1).split(" ")[0].split("'")[0]
                if not name.startswith("0x") and name != "(below":
                    names.append(name)
    os.remove(out)
    return names


def defined_functions(binary):
    out = subprocess.run(["nm", "--defined-only", binary], capture_output=True, text=True,
                         check=True).stdout
    return [p[2] for p in (line.split() for line in out.splitlines())
            if len(p) == 3 and p[1] in "tTwWiI"]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "package",
                                                                 "function-order.txt")
    order, seen = [], set()

    def add(name):
        if name not in seen:
            seen.add(name)
            order.append(name)

    with tempfile.TemporaryDirectory() as folder:
        for name in os.listdir(os.path.join(ROOT, "examples")):
            shutil.copy(os.path.join(ROOT, "examples", name), folder)
        for program, args, script in RUNS:
            for name in executed_functions(os.path.join(build, "bin", program), args, script,
                                           folder):
                add(name)
    everything = set()
    for program in ("zolta", "praxen"):
        everything.update(defined_functions(os.path.join(build, "bin", program)))
    families = {m.group(1) for m in map(VARIANT.match, order) if m}
    for name in sorted(everything):
        m = VARIANT.match(name)
        if (m and m.group(1) in families) or name.endswith("_ifunc"):
            add(name)
    for name in START_UP:
        add(name)
    with open(output, "w") as f:
        f.write("# The functions a usual run executes, laid out first in the text: written by\n"
                "# tools/function_order.py (run it again after a large change of the code).\n")
        # In name order, so that writing the list again changes only the lines that changed
        # (the order within the list does not matter: all of it is touched by a usual run).
        for name in sorted(n for n in order if n in everything):
            f.write(name + "\n")
    print(f"{output}: {sum(1 for n in order if n in everything)} functions")


if __name__ == "__main__":
    main()
