#!/usr/bin/env python3
"""Runs two builds of zolta and praxen on the same random inputs and compares every byte they
write (the report or listing file, standard output, standard error, the exit status), with the
date, time and elapsed stamps masked: a change meant to keep every output shows that it does.
Three inputs in four are well formed, the rest carry faults of every kind.
Usage: compare_builds.py OLD_BIN_DIR NEW_BIN_DIR [cases] [seed]"""
import os, random, re, subprocess, sys, tempfile, shutil
from concurrent.futures import ThreadPoolExecutor

old, new = sys.argv[1], sys.argv[2]
cases = int(sys.argv[3]) if len(sys.argv) > 3 else 400
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
STAMP = re.compile(rb"ELAPSED: *\S+|[A-Z][a-z]+-\d{1,2}-[A-Z][a-z]+-\d{4}|\d\d:\d\d:\d\d|\d+\.\d\d SECONDS|\d+ SECONDS")

CLEAN = [True]

def number():
    k = rng.random() * (0.95 if CLEAN[0] else 1.0)
    if k < 0.35: return str(rng.randint(-60, 60))
    if k < 0.6: return "%.*f" % (rng.randint(0, 6), rng.uniform(-1e4, 1e4))
    if k < 0.75: return "%de%d" % (rng.randint(1, 999), rng.randint(-40, 40) if not CLEAN[0] else rng.randint(-12, 12))
    if k < 0.85: return rng.choice(["0", "1E38", "1.7E38", "3E-39", ".5", "5.", "-0", "0.1", "99999999999999", "1.00000000005", "2.675"] if not CLEAN[0] else ["0", "1E20", "3E-20", ".5", "5.", "0.1", "99999999999999", "1.00000000005", "2.675", "1E-7"])
    if k < 0.95: return "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 25 if not CLEAN[0] else 12)))
    return rng.choice(["1..2", "+-3", "E5", "1E", "--", "1E+", "$1", "1,5", "abc"])

def zolta_number():
    if not CLEAN[0]: return number()
    while True:
        t = number()
        if "e" not in t and "E" not in t: return t

def zolta_input():
    n = rng.randint(1, 12)
    names = ["X%d" % i for i in range(1, n + 1)] if rng.random() < 0.7 or CLEAN[0] else [rng.choice(["A", "B", "ZETA", "Ö", "x_1", "K9", "ALPHA"]) + str(i) for i in range(n)]
    lines = ["! random system"]
    for row_index in range(n + (0 if CLEAN[0] else rng.choice([0, 0, 0, 1, -1]))):
        terms = []
        for nm in names:
            if rng.random() < (0.15 if not CLEAN[0] else 0.05 * (row_index > 0)): continue
            c = zolta_number()
            terms.append(("+" if not c.startswith("-") else "") + c + nm if rng.random() < 0.9 or CLEAN[0] else c + " " + nm)
        row = " ".join(terms) or "X1"
        row += " = " + zolta_number()
        if rng.random() < 0.3 and len(row) > 20:
            cut = rng.randint(5, len(row) - 5)
            if CLEAN[0]: cut = row.rfind(" ", 0, cut) if row.rfind(" ", 0, cut) > 0 else cut
            row = row[:cut] + " &\n  " + row[cut:]
        if rng.random() < 0.1: row += "   ! comment"
        if rng.random() < 0.03 and not CLEAN[0]: row = row.replace("=", "==")
        lines.append(row)
    lines.append("END")
    return ("\n".join(lines) + "\n").encode("utf-8")

def praxen_input():
    out = []
    r, c = rng.randint(1, 8), rng.randint(1, 8)
    c2 = c if rng.random() < 0.9 or CLEAN[0] else rng.randint(1, 8)
    for rows, cols in ((r, c), (c2, rng.randint(1, 8))):
        for _ in range(rows):
            out.append(" ".join(number() for _ in range(cols)) + (" !x" if rng.random() < 0.1 else ""))
        out.append("END")
    return ("\n".join(out) + "\n").encode("utf-8")

def run(bindir, prog, data, folder):
    os.makedirs(folder, exist_ok=True)
    for leftover in ("in.txt", "out.txt"):
        if os.path.exists(os.path.join(folder, leftover)): os.remove(os.path.join(folder, leftover))
    with open(os.path.join(folder, "in.txt"), "wb") as f: f.write(data)
    p = subprocess.run([os.path.join(bindir, prog), "in.txt", "out.txt"], cwd=folder, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=30, env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "TZ": "UTC"})
    try: body = open(os.path.join(folder, "out.txt"), "rb").read()
    except FileNotFoundError: body = None
    m = lambda b: None if b is None else STAMP.sub(b"#", b)
    return (p.returncode, m(p.stdout), m(p.stderr), m(body))

def one(i, root):
    prog = "zolta" if i % 2 == 0 else "praxen"
    data = made[i]
    # The same folder for both: the programs show its path.
    a = run(old, prog, data, os.path.join(root, "c%d" % i))
    b = run(new, prog, data, os.path.join(root, "c%d" % i))
    return (i, prog, data, a, b)

root = tempfile.mkdtemp()
inputs = list(range(cases))
# Inputs are made here, in order, so that a seed always gives the same cases; three in four clean.
made = []
for k in inputs:
    CLEAN[0] = rng.random() < 0.75
    made.append(zolta_input() if k % 2 == 0 else praxen_input())
bad = 0
done = {"zolta": [0, 0], "praxen": [0, 0]}
try:
    with ThreadPoolExecutor(8) as ex:
        for i, prog, data, a, b in ex.map(lambda k: one(k, root), inputs):
            done[prog][0] += 1
            done[prog][1] += a[0] == 0
            if a != b:
                bad += 1
                if bad <= 3:
                    print("DIFFERENT %s case %d:\n%s" % (prog, i, data.decode("utf-8", "replace")))
                    for what, x, y in zip(("status", "stdout", "stderr", "file"), a, b):
                        if x != y: print("  %s differs:\n   old %r\n   new %r" % (what, (x or b"")[-400:] if isinstance(x, bytes) else x, (y or b"")[-400:] if isinstance(y, bytes) else y))
finally:
    shutil.rmtree(root, ignore_errors=True)
print("%d cases, %d different; runs that did their job: %s" % (cases, bad, ", ".join("%s %d of %d" % (k, v[1], v[0]) for k, v in done.items())))
sys.exit(1 if bad else 0)
