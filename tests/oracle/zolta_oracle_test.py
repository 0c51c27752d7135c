#!/usr/bin/env python3
"""Differential test of zolta's report file against the reference model.

Usage: zolta_oracle_test.py <path of zolta> [count] [seed]

Random systems of 1 to 30 equations (a fixed seed) are written as equation
files in a temporary folder; zolta reads each one in stream mode and writes its
report to a file; every line after the first head line (which holds the date)
must equal the model's line.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zolta_model as model  # noqa: E402


# ---------------------------------------------------------------- numbers as text

SPECIAL = [
    "12.5", ".25", "1000000", "0.0000001", "0.00000005", "0.00000011", "999999.99996",
    "999999.4", "999999.99994", "0.00999", "0.0099899999999", "0.01", "0.005", "0.0000999",
    "12345678", "99999999.99995", "123456789", "1" + "0" * 36, "5" + "0" * 37,
    "9" * 38, "3.", "007", "0.125", "1.0000000001", "0.1", "0.3", "2.675", "1.00005",
    "0.00005", "99999.99995", "0.0000000001", "7" * 20 + ".5",
]


def digits(rng, k):
    return "".join(rng.choice("0123456789") for _ in range(k))


def magnitude_text(rng, kind):
    """An unsigned number text of the given kind."""
    if kind == "int":
        return str(rng.randint(1, 99))
    if kind == "small":
        return rng.choice(["1", "2", "3", "4", "5", "0.5", "1.5", "2.5", ".75", "10"])
    if kind == "dec":
        return "%d.%s" % (rng.randint(0, 999), digits(rng, rng.randint(1, 4)))
    if kind == "long":
        ip = digits(rng, rng.randint(0, 12)).lstrip("0")
        fp = digits(rng, rng.randint(1, 18))
        return (ip or rng.choice(["", "0"])) + "." + fp
    if kind == "special":
        return rng.choice(SPECIAL)
    if kind == "tiny":
        return "0." + "0" * rng.randint(3, 9) + digits(rng, rng.randint(1, 6))
    if kind == "huge":
        return str(rng.randint(1, 9)) + digits(rng, rng.randint(5, 37))
    raise ValueError(kind)


def number_text(rng, kinds):
    t = magnitude_text(rng, rng.choice(kinds))
    return t


def text_value(t):
    """Rough value of a number text, for choosing signs and diagonals."""
    return Fraction(t if t[0] != "." else "0" + t) if t.strip(".") else Fraction(0)


# ---------------------------------------------------------------- system shapes

NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."


def make_names(rng, n):
    names = []
    seen = set()
    while len(names) < n:
        style = rng.random()
        if style < 0.3:
            nm = rng.choice("XYZABCUVW") + str(len(names) + 1)
        elif style < 0.5:
            nm = rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        elif style < 0.6:
            nm = rng.choice(["ä", "å", "ö", "Ä"]) + rng.choice(["", "X", "1", "å"])
        elif style < 0.63:
            nm = rng.choice(["END", "LOPPU", "INACCURAC", "E3", "E"]) + rng.choice("XY12.")
        else:
            nm = rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + "".join(
                rng.choice(NAME_CHARS) for _ in range(rng.randint(0, 9)))
        key = model._normalise(nm)
        if key in seen or key in ("END", "LOPPU", "INACCURACY") or len(key) > 10:
            continue
        seen.add(key)
        if rng.random() < 0.4:
            nm = nm.lower()
        names.append(nm)
    return names


def matrix_texts(rng, n, shape):
    """An n by n table of signed coefficient texts ('' for an absent term) and n
    right-hand-side texts."""
    kinds = rng.choice([["int"], ["small"], ["dec"], ["long"], ["int", "dec", "long", "special"],
                        ["special"], ["int", "tiny"], ["huge", "int"]])
    zero_rate = rng.choice([0.0, 0.0, 0.2, 0.5, 0.8])

    def entry():
        if rng.random() < zero_rate:
            return ""
        t = number_text(rng, kinds)
        return ("-" if rng.random() < 0.35 else "") + t

    a = [[entry() for _ in range(n)] for _ in range(n)]
    b = [("-" if rng.random() < 0.3 else rng.choice(["", "", "+"])) + number_text(rng, kinds)
         for _ in range(n)]

    if shape == "dominant":
        for i in range(n):
            a[i][i] = str(sum(abs(text_value(t.lstrip("-"))) for t in a[i] if t) + rng.randint(1, 9))
            a[i][i] = str(float(Fraction(a[i][i])))
    elif shape == "diagonal":
        for i in range(n):
            for j in range(n):
                a[i][j] = "" if i != j else rng.choice(["1", "1", "2", "-1", "0.5", "3", "10", "1.0"])
        b = [rng.choice(["", "-"]) + magnitude_text(rng, rng.choice(
            ["special", "long", "tiny", "huge", "dec", "int"])) for _ in range(n)]
    elif shape == "hilbert":
        for i in range(n):
            for j in range(n):
                a[i][j] = ("%.*f" % (rng.randint(3, 12), 1.0 / (i + j + 1)))
        b = [str(rng.randint(-5, 5)) for _ in range(n)]
    elif shape == "singular" and n > 1:
        i, k = rng.sample(range(n), 2)
        how = rng.random()
        if how < 0.4:
            a[k] = list(a[i])
        elif how < 0.7:
            a[k] = ["" if not t else ("-" + t if t[0] != "-" else t[1:]) for t in a[i]]
        else:
            for r in range(n):
                a[r][k] = rng.choice(["", "0", "0.0", "0.00000001"])
    elif shape == "exchange":
        perm = list(range(n))
        rng.shuffle(perm)
        for i in range(n):
            for j in range(n):
                if j == perm[i]:
                    a[i][j] = a[i][j] or "1"
                elif rng.random() < 0.5:
                    a[i][j] = ""
        for i in range(min(n, 3)):
            a[i][i] = rng.choice(["", "0", "0.00000009", "0.0000001", "-0.0000001", "0.00000011"])
    elif shape == "epsilon":
        for i in range(n):
            for j in range(n):
                if rng.random() < 0.4:
                    a[i][j] = rng.choice(["0.0000001", "0.00000009", "0.00000011", "-0.0000001",
                                          "0.000000099999", "0.00000010001"])
    return a, b


def spaced(rng, text, rate):
    """Puts blanks into a text, which the row reader drops again."""
    if rate == 0:
        return text
    out = []
    for c in text:
        out.append(c)
        if rng.random() < rate:
            out.append(rng.choice([" ", "  ", "\t"]))
    return "".join(out)


def row_text(rng, coefs, names, rhs, rate):
    terms = [(c, names[j]) for j, c in enumerate(coefs) if c != ""]
    if not terms:
        terms = [(rng.choice(["0", "0.0", ".0", "00"]), rng.choice(names))]
    if rng.random() < 0.3:
        rng.shuffle(terms)
    parts = []
    for k, (c, nm) in enumerate(terms):
        neg = c.startswith("-")
        mag = c[1:] if neg else c
        if mag in ("1", "1.0") and rng.random() < 0.5:
            mag = ""
        if k == 0:
            sign = "-" if neg else rng.choice(["", "", "+"])
        else:
            sign = "-" if neg else "+"
        parts.append(spaced(rng, sign, 0) + rng.choice(["", " "]) + spaced(rng, mag, rate / 3)
                     + rng.choice(["", "", " "]) + nm)
    lhs = rng.choice([" ", "", "  "]).join(parts) if rate else "".join(parts)
    return rng.choice(["", "  ", "\t"]) + lhs + rng.choice([" = ", "=", "  =  "]) + rhs


def physical_lines(rng, text):
    """Splits a row into lines of at most 132 characters with continuation marks."""
    lines = []
    limit = rng.choice([132, 132, 60, 20])
    while len(text) > limit - 2 or (len(text) > 8 and rng.random() < 0.08):
        cut = rng.randint(1, min(len(text) - 1, limit - 2))
        mark = rng.choice(["&", "*", " &", " *"])
        piece = text[:cut] + mark
        if len(piece) + 10 < 132 and rng.random() < 0.2:
            piece += " ! c" + str(cut)
        lines.append(piece)
        if rng.random() < 0.05:
            lines.append(rng.choice(["&", "  *", "", "! between", "   "]))
        text = text[cut:]
    if len(text) + 12 < 132 and rng.random() < 0.2:
        text += "   ! note"
    lines.append(text)
    return lines


def system_file(rng, index):
    n = rng.choice([1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 11, 12, 13, 17, 24, 29, 30]
                   if rng.random() < 0.8 else list(range(1, 31)))
    shape = rng.choice(["random", "random", "dominant", "diagonal", "diagonal", "hilbert",
                        "singular", "exchange", "epsilon"])
    names = make_names(rng, n)
    a, b = matrix_texts(rng, n, shape)
    # every variable must appear somewhere
    for j in range(n):
        if all(a[i][j] == "" for i in range(n)):
            a[rng.randrange(n)][j] = rng.choice(["0", "0.0"]) if shape == "singular" else \
                rng.choice(["1", "2", "-3"])
    rate = rng.choice([0, 0, 0.05, 0.3])
    out = []
    if rng.random() < 0.4:
        out.append("!!" + rng.choice(["Test system %d" % index, "  Mixed Case Title ", "x",
                                      "Ä ö header !! with marks & *", ""]))
    if rng.random() < 0.2:
        out.append("! comment before the first row")
    for i in range(n):
        out.extend(physical_lines(rng, row_text(rng, a[i], names, b[i], rate)))
        if rng.random() < 0.05:
            out.append("")
    out.append(rng.choice(["END", "end", "  Loppu", "END ! done", "E N D"]))
    if rng.random() < 0.1:
        out.append("X = 1  ! after the end")
    eol = "\r\n" if rng.random() < 0.1 else "\n"
    return (eol.join(out) + eol).encode("utf-8"), shape, n


# ---------------------------------------------------------------- running

def run_case(zolta, folder, index, data):
    inp = os.path.join(folder, "s%03d.dat" % index)
    out = os.path.join(folder, "o%03d.txt" % index)
    with open(inp, "wb") as fh:
        fh.write(data)
    script = "y\n%s\n%s\nn\n" % (inp, out)
    proc = subprocess.run([zolta], input=script.encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, cwd=folder, timeout=60)
    text = None
    if os.path.exists(out):
        with open(out, "rb") as fh:
            text = fh.read().decode("utf-8", "replace")
    return inp, text, proc.stdout.decode("utf-8", "replace"), proc.returncode


def compare(expected, problem, actual):
    """Returns None when the report agrees, else a description of the first difference."""
    if actual is None:
        return "no report file written"
    if not actual.endswith("\n"):
        return "report does not end with a line end"
    got = actual.split("\n")[:-1]
    if not got or not got[0].startswith("ZOLTA for PC compatibles by "):
        return "first head line: %r" % (got[:1],)
    got = got[1:]
    if problem == "overflow":
        # The listing must agree; after it comes the program's own overflow message.
        head = got[:len(expected)]
        if head != expected:
            return first_difference(expected, head)
        rest = got[len(expected):]
        if rest != ["ARITHMETIC OVERFLOW"]:
            return "overflow expected after the listing, got %r" % rest[:3]
        return None
    if got != expected:
        return first_difference(expected, got)
    return None


def first_difference(expected, got):
    for k in range(max(len(expected), len(got))):
        e = expected[k] if k < len(expected) else "<none>"
        g = got[k] if k < len(got) else "<none>"
        if e != g:
            return "line %d: expected %r, got %r" % (k + 2, e, g)
    return "?"


def main():
    zolta = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261220
    keep = os.environ.get("ZOLTA_ORACLE_KEEP")
    rng = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="zo")
    cases = []
    stats = {"solved": 0, "nosolution": 0, "overflow": 0, "warning": 0, "refused": 0}
    try:
        while len(cases) < count:
            data, shape, n = system_file(rng, len(cases))
            path = os.path.join(folder, "s%03d.dat" % len(cases))
            expected, problem = model.expected_report(data, path)
            if expected is None:
                stats["refused"] += 1
                continue
            cases.append((len(cases), data, expected, problem, shape, n))
        with ThreadPoolExecutor(max_workers=max(2, min(8, os.cpu_count() or 2))) as pool:
            results = list(pool.map(lambda c: run_case(zolta, folder, c[0], c[1]), cases))
        failures = 0
        for (index, data, expected, problem, shape, n), (inp, actual, stdout, rc) in zip(cases, results):
            if problem == "overflow":
                stats["overflow"] += 1
            elif expected[-1].startswith("THE SIMULTANEOUS"):
                stats["nosolution"] += 1
            else:
                stats["solved"] += 1
                if expected[-1].endswith("WARNING!"):
                    stats["warning"] += 1
            why = compare(expected, problem, actual)
            if why is None and rc != 0:
                why = "exit code %d" % rc
            if why:
                failures += 1
                print("MISMATCH case %d (%s, n=%d, %s): %s" % (index, shape, n, inp, why))
                if keep:
                    dst = os.path.join(keep, "case%03d.dat" % index)
                    os.makedirs(keep, exist_ok=True)
                    shutil.copy(inp, dst)
        print("%d systems (%s; %d generated texts refused by the model and skipped), %d mismatches"
              % (len(cases), ", ".join("%s %d" % kv for kv in stats.items() if kv[0] != "refused"),
                 stats["refused"], failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
