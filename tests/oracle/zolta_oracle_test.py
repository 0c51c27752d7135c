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

sys.dont_write_bytecode = True   # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zolta_model as model  # noqa: E402


# ---------------------------------------------------------------- numbers as text

SPECIAL = [
    "12.5", ".25", "1000000", "0.0000001", "0.00000005", "0.00000011", "999999.99996",
    "999999.4", "999999.99994", "0.00999", "0.0099899999999", "0.01", "0.005", "0.0000999",
    "12345678", "99999999.99995", "123456789", "1" + "0" * 36, "5" + "0" * 37,
    "9" * 38, "3.", "007", "0.125", "1.0000000001", "0.1", "0.3", "2.675", "1.00005",
    "0.00005", "99999.99995", "0.0000000001", "7" * 20 + ".5",
    # halves exactly on a rounding digit
    "0.03125", "1.03125", "12345.09375", "0.00015625", "1234565", "123456785", "12345678.0625",
    "99999999.0625", "0.0099999999999999", "999999.96875",
    # on and next to the thresholds as the numbers hold them
    "0.00999000000001", "0.00999000000002", "0.00999000", "0.00000009999999999991",
    "0.1000000000001", "9999999999977247579694765916372860920",
    "10000000000009006579694765916372860920", "0.0000000000000000000000000000000000001",
    "0." + "0" * 38 + "5", "0." + "0" * 38 + "3", "0." + "0" * 38 + "2",
    # digit counts that the repeated division by ten may round up
    "999999.9999999", "99999999.9999999", "9.9999999999999", "0.99999999999999",
    "9999999.99999999", "99999.999999999999",
]
ZEROS = ["0", "0.0", ".0", "000", "0.", "00.000"]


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
    if kind == "zero":
        return rng.choice(ZEROS)
    if kind == "verylong":
        return digits(rng, rng.randint(1, 38)) + "." + digits(rng, rng.randint(20, 90))
    if kind == "huge":
        return str(rng.randint(1, 9)) + digits(rng, rng.randint(5, 37))
    raise ValueError(kind)


def scaled_text(rng, power):
    """A few significant digits times 10**power, as a plain decimal text."""
    mant = str(rng.randint(1, 99999))
    point = len(mant) + power
    if point <= 0:
        return "0." + "0" * -point + mant
    if point >= len(mant):
        return mant + "0" * (point - len(mant))
    return mant[:point] + "." + mant[point:]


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
                        ["special"], ["int", "tiny"], ["huge", "int"], ["int", "zero", "special"],
                        ["verylong", "dec"]])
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
            ["special", "special", "long", "tiny", "huge", "dec", "int", "zero", "verylong"]))
             for _ in range(n)]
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
    elif shape == "scaled":
        rows = [rng.randint(-20, 20) for _ in range(n)]
        cols = [rng.randint(-12, 12) for _ in range(n)]
        for i in range(n):
            for j in range(n):
                if a[i][j] or i == j:
                    sign = "-" if rng.random() < 0.4 else ""
                    a[i][j] = sign + scaled_text(rng, rows[i] + cols[j])
        b = [scaled_text(rng, rows[i] + rng.randint(-3, 3)) for i in range(n)]
    elif shape == "epsilon":
        for i in range(n):
            for j in range(n):
                if rng.random() < 0.4:
                    a[i][j] = rng.choice(["0.0000001", "0.00000009", "0.00000011", "-0.0000001",
                                          "0.000000099999", "0.00000010001",
                                          "0.00000009999999999991", "-0.00000009999999999991"])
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
                        "singular", "exchange", "epsilon", "scaled"])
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
    text = eol.join(out) + eol
    ending = rng.random()
    if ending < 0.05:
        text = eol.join(out[:-1]) + "\x1a" + "X = 1" + eol   # Ctrl-Z ends the file
    elif ending < 0.1:
        text = eol.join(out)                              # no line end after the last line
    if rng.random() < 0.1:
        try:
            return text.encode("cp437"), shape, n          # not UTF-8: read as code page 437
        except UnicodeEncodeError:
            pass
    return text.encode("utf-8"), shape, n


# ---------------------------------------------------------------- fixed cases

def _continued(text, width):
    return "&\n".join(text[k:k + width] for k in range(0, len(text), width)) + "\n"


# (what it shows, file bytes, the input name as typed relative to the folder)
FIXED = [
    ("zero divided by a negative number is no negative zero", b"-X = 0\nEND\n", None),
    ("negative zero texts", b"-0X + Y = -0\n-X - .0Y = -0.0\nEND\n", None),
    ("overflow in the residuals only",
     b"1X-1Y+0Z=-1\n-15000000000000000000000000000000000000X+15000000000000000000000000000000000000Y"
     b"-1Z=1\n-1X+3Y+0.5Z=-1\nEND\n", None),
    ("header on a continuation line of row 1 wins; one on row 2 is a comment",
     b"! c\n!!first\n!!Second  \nX + &\n!!third\nY = 1\n!!not\nX - Y = 0\nEND\n", None),
    ("an empty header gives no head line", b"!!\nX = 1\nEND\n", None),
    ("a header kept exactly, blanks and case", b"!!  Two  Blanks  Then Trailing   \n2x=3\nend\n", None),
    ("LOPPU at the start and END later is no end row",
     b"LOPPUA + ENDB = 3\nloppua - endb = 1\nE N D\n", None),
    ("names with digits and full stops; 1E3X is the name E3X", b"2X1.5 + 1E3X = 4\nx1.5 - e3x = 1\nEND\n", None),
    ("Ctrl-Z ends the file", b"X + Y = 2\nX - Y = 0\x1aX + Z = 3\n", None),
    ("code page 437 file", b"!!Ma\x84\x86\x94 \x8e\n\x84 + \x86 = 1\n\x84 - \x86 = 2\nEND\n", None),
    ("UTF-8 file with Nordic letters", "!!Mäåö\näx + Åy = 1\näX - åY = 2\nEND\n".encode(), None),
    ("relative input name with . and ..", b"X = 7\nEND\n", "sub/.././rel.dat"),
    ("non-ASCII folder name", b"X = 8\nEND\n", "d\u00e4/e.dat"),
    ("a right-hand side longer than 255 characters is cut",
     _continued("X=1." + "0" * 300 + "9", 100).encode(), None),
    ("a coefficient text longer than 255 characters is cut",
     _continued("2." + "0" * 300 + "9X=1", 100).encode(), None),
    ("a joined row of 2047 characters", _continued("X=1." + "0" * 2043, 128).encode(), None),
    ("a line of exactly 132 characters", ("X = 5 !" + "c" * 125 + "\nEND\n").encode(), None),
    ("a line of 132 characters, more bytes in UTF-8", ("äX = 5 !" + "ö" * 124 + "\nEND\n").encode(),
     None),
    ("values at the small-number limit as the numbers hold it, and next to it",
     b"X = 0.00999000000001\nY = 0.00999\nZ = 0.00999000000002\n-V = 0.00999000000001\nEND\n", None),
    ("eight integer digits: rounded at 11 significant digits, carrying into a ninth",
     b"X = 99999999.99988\n-Y = 99999999.99988\nV = 99999999.99995\nZ = 12345678.0625\n"
     b"-W = 12345678.0625\nEND\n", None),
    ("38-digit integer parts", ("9" * 38 + "X = " + "1" * 38 + "\nEND\n").encode(), None),
    ("the pivot exactly at the tolerance, and the next number below it",
     b"0.00000009999999999991X = 1\nEND\n", None),
    ("a single coefficient just below the tolerance", b"0.00000009999999999990X = 1\nEND\n", None),
    ("seven variables: ROW lines and two lines each",
     "".join("+".join("%d%s" % ((i * 7 + j) % 5 + (i == j) * 9, "ABCDEFG"[j]) for j in range(7))
             + "=%d\n" % i for i in range(7)).encode() + b"END\n", None),
    ("blank, comment and mark-only lines inside a continued row",
     b"X + &\n\n! inside\n&\n  *\nY = 3\nX - Y = 1\nEND\n", None),
    ("no line end after the last line", b"X = 1\nEND", None),
    ("no end row at all", b"X = 1\n", None),
    # an entry at the tolerance is not eliminated, so its residual is the tolerance times X
    ("inaccuracy exactly the number 0.1: no warning",
     b"X = 1000000.000001\n0.00000009999999999991X + Y = 0\nEND\n", None),
    ("inaccuracy one step above 0.1: warning",
     b"X = 1000000.000002\n0.00000009999999999991X + Y = 0\nEND\n", None),
    ("inaccuracy one step below 0.1", b"X = 999999.999999\n0.00000009999999999991X + Y = 0\nEND\n",
     None),
    # products at the edges of the range: just below 2^-128 rounding up to it, and not
    ("a residual product that rounds up to the smallest number",
     b"X = 0.0000000000000000000542101086239\n0.0000000000000000000542101086246X + Y = 0\nEND\n",
     None),
    ("a residual product below the smallest number is zero",
     b"X = 0.0000000000000000000542101086239\n0.0000000000000000000542101086243X + Y = 0\nEND\n",
     None),
    ("a product above the largest number that rounds down to it",
     b"X + 27661952953584975872Y = 0\nY = 6150729261444497408\nEND\n", None),
    ("a product that rounds beyond the largest number",
     b"X + 24341185041287610368Y = 0\nY = 6989847995151810560\nEND\n", None),
    ("CR LF line ends", b"!!crlf\r\nX + Y = 1\r\nX - Y = 2\r\nEND\r\n", None),
]


# Refused inputs: the program's message on the screen must be the model's.
REFUSED = [
    b"X/2=1\n", b"X=1,5\n", b"X=1=2\n", b"=5\n", b"X=\n", b"=\n", b".X=1\n", b"+.X=1\n",
    b"X+2=5\n", b"X+-Y=1\n", b"X+=5\n", b"X=Y\n", b"X=1E3\n", b"X+X=2\n", b"X+END=2\n",
    b"Y+INACCURACY=2\n", b"LOPPU+Y=1\n", b"ABCDEFGHIJK=1\n", b"2.5.1ABCDEFGHIJKL=3\n",
    b"X=" + b"1" * 39 + b"\n", b"X+Y=1\nX-Y=2\nX+Y=3\nEND\n", b"X+Y+Z=1\nX-Y=2\nEND\n",
    b"X & Y = 1\n", b"2*X = 3\n", b"X&*\n", b"X = 1 !" + b"c" * 126 + b"\n",
    _continued("X=1." + "0" * 2044, 128).encode(), b"X + &\n! only a comment\n\n",
    "+".join("%s" % chr(65 + k // 26) + chr(65 + k % 26) for k in range(31)).encode() + b"=1\n",
    "".join("A%d+B%d=1\n" % (k, k) for k in range(16)).encode(), b"", b"END\n", b"! nothing\n",
    b"X = 1\nX ? 2\n", b"x=1\n-- =2\n", b"X=+\n", b"X=.\n", b"X=1.2.3\n", b"X=--5\n", b"X=5-\n",
]


def refusal_lines(message, path):
    if message.startswith("PREMATURE END OF FILE "):
        return [message + path, "ERROR IN THE DATA IN FILE " + path]
    if message == "NO TASK":
        return ["NO TASK"]
    return [message, "ERROR IN THE DATA IN FILE " + path]


def check_refusal(zolta, folder, index, data, message):
    _, inp = case_path(folder, index, None)
    out = os.path.join(folder, "o%03d.txt" % index)
    with open(inp, "wb") as fh:
        fh.write(data)
    proc = subprocess.run([zolta], input=("y\n%s\nn\n" % inp).encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, cwd=folder, timeout=60)
    shown = proc.stdout.decode("utf-8", "replace").replace("\x07", "").split("\n")
    missing = [ln for ln in refusal_lines(message, inp) if ln not in shown]
    if missing:
        return "refused input %s: line %r not shown" % (inp, missing[0])
    if os.path.exists(out):
        return "refused input %s: a report was written" % inp
    # A refusal leaves the job not done; NO TASK in the dialogue gives no problem (status 0).
    expected_code = 0 if message == "NO TASK" else 1
    if proc.returncode != expected_code:
        return "refused input %s: exit code %d, not %d" % (inp, proc.returncode, expected_code)
    return None


# ---------------------------------------------------------------- running

def case_path(folder, index, typed):
    """The name to type at the prompt and the full path the program keeps."""
    if typed is None:
        typed = os.path.join(folder, "s%03d.dat" % index)
    return typed, os.path.normpath(os.path.join(folder, typed))


def run_case(zolta, folder, index, data, typed=None):
    typed, inp = case_path(folder, index, typed)
    out = os.path.join(folder, "o%03d.txt" % index)
    os.makedirs(os.path.dirname(inp), exist_ok=True)
    with open(inp, "wb") as fh:
        fh.write(data)
    script = "y\n%s\n%s\nn\n" % (typed, out)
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
    # The runs start in a folder of their own; ZOLTA_UNDER_TEST may name another build of zolta.
    zolta = os.path.abspath(os.environ.get("ZOLTA_UNDER_TEST") or sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261220
    keep = os.environ.get("ZOLTA_ORACLE_KEEP")
    rng = random.Random(seed)
    folder = tempfile.mkdtemp(prefix="zo")
    cases = []
    stats = {"solved": 0, "nosolution": 0, "overflow": 0, "warning": 0, "refused": 0}
    try:
        for what, data, typed in FIXED:
            index = len(cases)
            expected, problem = model.expected_report(data, case_path(folder, index, typed)[1])
            if expected is None:
                raise SystemExit("fixed case refused by the model: %s: %s" % (what, problem))
            cases.append((index, data, expected, problem, what, 0, typed))
        refused = [(data, model.expected_report(data, "")[1]) for data in REFUSED]
        for data, message in refused:
            if message is None:
                raise SystemExit("refused case accepted by the model: %r" % data)
        pool = ThreadPoolExecutor(max_workers=max(2, min(8, os.cpu_count() or 2)))
        # the program runs while the model works on the next systems
        runs = [pool.submit(run_case, zolta, folder, c[0], c[1], c[6]) for c in cases]
        while len(cases) < count + len(FIXED):
            data, shape, n = system_file(rng, len(cases))
            path = case_path(folder, len(cases), None)[1]
            expected, problem = model.expected_report(data, path)
            if expected is None:
                stats["refused"] += 1
                if len(refused) < len(REFUSED) + 40:
                    refused.append((data, problem))
                continue
            runs.append(pool.submit(run_case, zolta, folder, len(cases), data, None))
            cases.append((len(cases), data, expected, problem, shape, n, None))
        first_refused = len(cases)
        with pool:
            refusal_results = list(pool.map(
                lambda k: check_refusal(zolta, folder, first_refused + k, *refused[k]),
                range(len(refused))))
            results = [r.result() for r in runs]
        failures = 0
        for k, why in enumerate(refusal_results):
            if why:
                failures += 1
                print("MISMATCH %s (model: %s)" % (why, refused[k][1]))
        for (index, data, expected, problem, shape, n, _), (inp, actual, stdout, rc) in zip(cases, results):
            if problem == "overflow":
                stats["overflow"] += 1
            elif expected[-1].startswith("THE SIMULTANEOUS"):
                stats["nosolution"] += 1
            else:
                stats["solved"] += 1
                if expected[-1].endswith("WARNING!"):
                    stats["warning"] += 1
            why = compare(expected, problem, actual)
            # Solved and reported: 0; no solution or an overflow: the job not done, 1.
            solved = problem != "overflow" and not expected[-1].startswith("THE SIMULTANEOUS")
            if why is None and rc != (0 if solved else 1):
                why = "exit code %d" % rc
            if why:
                failures += 1
                print("MISMATCH case %d (%s, n=%d, %s): %s" % (index, shape, n, inp, why))
                if keep:
                    dst = os.path.join(keep, "case%03d.dat" % index)
                    os.makedirs(keep, exist_ok=True)
                    shutil.copy(inp, dst)
        print("%d systems (%d fixed, %s; %d generated texts refused by the model), "
              "%d refused inputs, %d mismatches"
              % (len(cases), len(FIXED), ", ".join("%s %d" % kv for kv in stats.items() if kv[0] != "refused"),
                 stats["refused"], len(refused), failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
