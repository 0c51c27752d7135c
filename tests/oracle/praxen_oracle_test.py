#!/usr/bin/env python3
"""Differential test of praxen's listing file against the reference model in praxen_model.py.

Usage: praxen_oracle_test.py PRAXEN [--cases N] [--seed S] [--keep DIR] [--files F...]

Generates random pairs of matrices (fixed seed) written in every accepted number syntax, with
separators, comments, continuation lines and end rows in their various forms, runs
`praxen in.txt out.txt` on each with an empty standard input, and compares the listing file with
the model byte for byte. With --files, runs the given input files instead of the generated ones.
Exit code 0 when every case agrees.
"""

import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import praxen_model as model  # noqa: E402

# ----------------------------------------------------------------------------------------------
# Items


def _sign(rng, negative):
    if negative:
        return "-"
    return "+" if rng.random() < 0.15 else ""


def _digits(rng, count):
    return "".join(rng.choice("0123456789") for _ in range(count))


def item_integer(rng):
    return _sign(rng, rng.random() < 0.4) + str(rng.randint(0, 10 ** rng.randint(1, 7) - 1))


def item_decimal(rng):
    neg = rng.random() < 0.4
    whole = "" if rng.random() < 0.2 else str(rng.randint(0, 10 ** rng.randint(1, 6) - 1))
    frac = "" if (whole and rng.random() < 0.15) else _digits(rng, rng.randint(1, 8))
    text = whole + "." + frac
    return _sign(rng, neg) + text


def item_exponent(rng):
    neg = rng.random() < 0.4
    mant = rng.choice([str(rng.randint(1, 999)), "%d.%s" % (rng.randint(0, 99), _digits(rng, rng.randint(1, 6))),
                       "." + _digits(rng, rng.randint(1, 4)), "%d." % rng.randint(1, 9)])
    e = rng.randint(-12, 8)
    letter = "E" if rng.random() < 0.7 else "e"
    if rng.random() < 0.3:
        body = ("-" if e < 0 else rng.choice(["", "+"])) + "$" + (
            "%X" % abs(e) if rng.random() < 0.5 else "%x" % abs(e)).rjust(rng.randint(1, 3), "0")
    else:
        body = ("-" if e < 0 else rng.choice(["", "+"])) + str(abs(e)).rjust(rng.randint(1, 3), "0")
    return _sign(rng, neg) + mant + letter + body


EDGE_ITEMS = [
    "0", "-0", "+0", "0.0", ".0", "0.", "-0.0", ".5", "-.5", "+.5", "5.", "+5", "-5.", "1.5E-3", "2E$10", "1e3",
    "2e$a", "1E-$3", "1E+$0F", "0.01", "-0.01", "0.0099", "-0.0099", "0.00999999999", "0.0099999999999",
    "0.009999999999999", "0.0100000000001", "0.02", "0.005", "999999.5", "-999999.5", "999999.4",
    "-999999.4", "999999.99996", "999999.99994", "-999999.99999", "-999999.99994", "1000000", "-1000000",
    "999999.999999999", "9999999", "99999.99999", "9.99999999999999", "99.9999999999999", "0.999999999999999",
    "1234567", "-1234567", "1234565", "-1234565", "123456.5", "0.03125", "-0.03125", "0.15625", "-0.15625",
    "0.09375", "1.03125", "2.65625", "0.001953125", "-0.001953125", "1E-4", "0.00005", "0.00015", "1234.56785",
    "100", "-2.5", "12345678901234567890", "0.000000000000000000001234567890123", "1E37", "-1E37",
    "1.0000001E37", "-1.00000001E37", "9.99999999999E36", "1.7E38", "-1.7E38", "1E38", "5E37", "2.0E37",
    "1E-37", "1E-38", "-1E-38", "3E-39", "2.9E-39", "1E-40", "-1E-40", "1E-63", "1E-$3F", "1E$3F",
    "1000000000000000000000000000000000000000E-10", "0.0000000000000000000000000000000000000000001E40",
    "007", "-0007.500", "1E007", "1e-007",
]


def item_edge(rng):
    return rng.choice(EDGE_ITEMS)


def item_binary(rng):
    # Values exact in binary with a decisive fifth decimal or seventh significant digit (ties).
    if rng.random() < 0.5:
        return _sign(rng, rng.random() < 0.5) + "%.5f" % (rng.randint(0, 2 ** 18) / 32.0)
    return _sign(rng, rng.random() < 0.5) + str(rng.randint(100000, 999999) * 10 + 5)


def item_huge_or_tiny(rng):
    if rng.random() < 0.5:
        return "%s%d.%sE%d" % ("-" if rng.random() < 0.5 else "", rng.randint(1, 9), _digits(rng, 4),
                               rng.randint(30, 37))
    return "%s%d.%sE-%d" % ("-" if rng.random() < 0.5 else "", rng.randint(1, 9), _digits(rng, 3),
                            rng.randint(36, 45))


def _neighbour_target(rng):
    choice = rng.randrange(6)
    if choice == 0:  # a half unit of the fourth decimal
        return "%d.%04d5" % (rng.randint(0, 999999), rng.randint(0, 9999))
    if choice == 1:  # a half unit of the sixth significant digit
        return "%d.%05d5E%d" % (rng.randint(1, 9), rng.randint(0, 99999), rng.randint(-30, 30))
    if choice == 2:
        return "1E%d" % rng.randint(-3, 7)
    return rng.choice(["0.01", "1E37", "999999.99995", "999999.5", "0.00995", "9.99995", "0.0099"])


def item_neighbour(rng):
    # A Real6 a few units in the last place from a rounding or threshold boundary, written exactly.
    value = model.round_real6(model.parse_number(_neighbour_target(rng)))
    value = model.neighbour(value, rng.randint(-3, 3))
    if rng.random() < 0.4:
        value = -value
    text = model.exact_decimal(value)
    if len(text) > 100:
        mag = abs(value)
        e10 = model._floor_log10(mag.numerator, mag.denominator)
        digits = model._round_half_away(mag.numerator, mag.denominator, 44 - e10)
        text = ("-" if value < 0 else "") + str(digits)[0] + "." + str(digits)[1:] + "E%d" % e10
    return text


ITEM_KINDS = [(item_integer, 4), (item_decimal, 4), (item_exponent, 3), (item_edge, 3), (item_binary, 1),
              (item_neighbour, 2)]


def make_item(rng, allow_extreme):
    kinds = ITEM_KINDS + ([(item_huge_or_tiny, 2)] if allow_extreme else [])
    total = sum(w for _, w in kinds)
    pick = rng.uniform(0, total)
    for fn, w in kinds:
        pick -= w
        if pick <= 0:
            return fn(rng)
    return kinds[0][0](rng)


def valid_item(rng, allow_extreme):
    while True:
        text = make_item(rng, allow_extreme)
        try:
            value = model.convert_item(model._upper_ascii(text))
        except model.ReadFailure:
            continue
        # Without extremes the products of 25 terms stay far inside the Real6 range.
        if allow_extreme or abs(value) < 10 ** 18:
            return text


# ----------------------------------------------------------------------------------------------
# Rows and files


def separator(rng):
    return rng.choice([" ", " ", " ", "  ", ",", ", ", " , ", ",,", "   ", ", ,"])


def write_row(rng, items, lines):
    """Appends the physical lines of one logical row: separators, continuation marks and comments."""
    line = rng.choice(["", "", "", " ", "  ", ","])
    first_on_line = True
    for item in items:
        piece = ("" if first_on_line else separator(rng)) + item
        split = not first_on_line and (len(line) + len(piece) > 110 or rng.random() < 0.06)
        if split:
            mark = rng.choice(["&", " &", "  &", "*", " *"])
            lines.append(line + mark)
            if rng.random() < 0.1:
                lines.append(rng.choice(["", "! between the pieces", "   "]))
            if rng.random() < 0.08:
                lines.append(rng.choice(["&", "*"]))
            line = rng.choice(["", " ", "  ", ","]) + item
        else:
            line += piece
        first_on_line = False
    if rng.random() < 0.2:
        line += rng.choice([" ", ",", " ,", "   "])
    if rng.random() < 0.15:
        line += rng.choice([" ! a comment", "!note", "   !   "])
    lines.append(line)


END_ROWS = ["END", "end", "End", "  END", " end", "ENDING", "END of the matrix", "LOPPU", "loppu", "END ! done"]


def write_matrix(rng, matrix, lines, end=True):
    for row in matrix:
        if rng.random() < 0.05:
            lines.append(rng.choice(["", "!comment line", "   ", "! 1 2 3 &"]))
        write_row(rng, row, lines)
    if end:
        lines.append(rng.choice(END_ROWS))


def random_dim(rng, big):
    if big:
        return rng.choice([6, 7, 12, 13, 18, 19, 24, 25, rng.randint(1, 25)])
    return rng.choice([1, 1, 2, 3, 4, 5, 6, 6, 7, 7, 8, rng.randint(1, 12)])


def make_case(rng, index):
    """One input text whose product stays within the Real6 range."""
    big = index % 12 == 0
    extreme = rng.random() < 0.25 and index % 30 != 0
    cancel = rng.random() < 0.12
    for _ in range(50):
        r, n, c = random_dim(rng, big), random_dim(rng, big), random_dim(rng, big)
        if index % 30 == 0:  # the largest shapes, every heading and a line of one number per row
            r, n, c = 25, 25, rng.choice([25, 24, 13, 7, 1])
        if cancel and n % 2 == 1:
            n = n + 1 if n < 25 else n - 1
        compatible = rng.random() < 0.85 or index % 30 == 0
        m = n if compatible else rng.choice([k for k in range(1, 26) if k != n])
        a = [[valid_item(rng, extreme) for _ in range(n)] for _ in range(r)]
        b = [[valid_item(rng, extreme) for _ in range(c)] for _ in range(m)]
        if cancel:
            # Pairs of terms that cancel exactly: a*b + (-a)*b.
            for row in a:
                for k in range(0, n - 1, 2):
                    row[k + 1] = row[k][1:] if row[k].startswith("-") else "-" + row[k].lstrip("+")
            for k in range(0, min(n, m) - 1, 2):
                b[k + 1] = list(b[k])
        lines = []
        if rng.random() < 0.1:
            lines.append("! test matrices")
        write_matrix(rng, a, lines)
        write_matrix(rng, b, lines, end=rng.random() < 0.9)
        if lines[-1] in END_ROWS and rng.random() < 0.2:
            lines.append(rng.choice(["junk after the end", "1 2 3", "& *"]))
        eol = "\r\n" if rng.random() < 0.1 else "\n"
        text = eol.join(lines)
        if rng.random() < 0.85:
            text += eol
        if rng.random() < 0.05:
            text += "\x1a1 2 3 garbage\n"
        try:
            expected = model.expected_listing(text)
        except model.Overflow:
            continue
        if expected is not None:
            return text, expected
    raise RuntimeError("no case without overflow")


# ----------------------------------------------------------------------------------------------
# Fixed cases: the number syntax and its limits, the shapes of rows and files, errors that must stop
# the read before the listing file is created, and products that leave the Real6 range.

SYNTAX_ITEMS = [
    ".", "+.", "-.", "-0", "-0.0", "+0", ".E5", "0.E5", "+.5E+$0A", "1e-$a", "1E$3F", "1E-$3F", "1E$000000000003f",
    "1E0000000000000000000000005", "1E63", "1E-63", "1E38", "-1.7E38", "2.9E-39", "3E-39", "-1E-39",
    "0" * 60 + "1", "1" + "0" * 38, "1" + "0" * 100 + "E-90", "0." + "0" * 60 + "1E63",
    # Refused: each stops the read.
    "E5", "5E", "5E+", "1.2.3", "1E64", "1E-64", "2E38", "1E$40", "1E-$40", "1E$", ".5X", "1E5X", "12A", "--5",
    "+-5", "1E--5", "1E+-5", "5..", "1" + "0" * 39, "1E99999999999999999999", "1\u00b2", "$5", "1E$G",
]


def _boundary_items():
    """Decimals just inside and just outside the Real6 range, at both ends."""
    small, large = model.SMALLEST, model.LARGEST
    points = [small - Fraction(1, 2 ** 170), small - Fraction(3, 2 ** 170), small + Fraction(1, 2 ** 170),
              small / 2, small / 2 + Fraction(1, 2 ** 170), large + Fraction(2) ** 85,
              large + Fraction(2) ** 86 + Fraction(2) ** 84, large - Fraction(2) ** 85,
              large + Fraction(2) ** 86 - Fraction(2) ** 80]
    items = []
    for x in points:
        e10 = model._floor_log10(x.numerator, x.denominator)
        digits = str(model._round_half_away(x.numerator, x.denominator, 31 - e10))
        items.append(digits[0] + "." + digits[1:] + "E%d" % e10)
    return items


def fixed_cases():
    cases = []
    for item in SYNTAX_ITEMS + _boundary_items():
        cases.append(("item %r" % item, item + " 1\nEND\n1\n-1\nEND\n"))
        cases.append(("item -%r" % item, "2\nEND\n-" + item + "\nEND\n"))
    long_piece = "0" * 124 + "1&\n"
    cases += [
        ("zero products", "-1 0\n-0 -0\nEND\n0 -3\n5 0\nEND\n"),
        ("cancelling terms", "1 -1\n0.1 -0.1\nEND\n0.1\n0.1\nEND\n"),
        ("tiny remainder", "1 1E-12 -1\nEND\n1\n1\n1\nEND\n"),
        ("products below the range", "1E-20 1\nEND\n-1E-20\n3E-39\nEND\n"),
        ("second matrix of rows of commas", "1 2\nEND\n,\n,,\nEND\n"),
        ("first matrix of rows of commas", ",\n,\nEND\n1\nEND\n"),
        ("row of 132", "1" + " " * 130 + "2\nEND\n1\n2\nEND\n"),
        ("row of 133", "1" + " " * 131 + "2\nEND\n1\nEND\n"),
        ("comment in a row of 133", "1 !" + "x" * 130 + "\nEND\n1\nEND\n"),
        ("comment in a row of 132", "1 !" + "x" * 129 + "\nEND\n1\nEND\n"),
        ("row of 300", "1 !" + "x" * 297 + "\nEND\n1\nEND\n"),
        ("25 items and a comma", ",".join(["1"] * 25) + ",\nEND\n" + "1\n" * 25 + "END\n"),
        ("26 items", ",".join(["1"] * 26) + "\nEND\n1\nEND\n"),
        ("25 rows", "1\n" * 25 + "END\n" + " ".join(["2"] * 25) + "\nEND\n"),
        ("26 rows", "1\n" * 26 + "END\n1\nEND\n"),
        ("joined row of 1023", long_piece * 8 + "0" * 14 + "1\nEND\n" + "1\n" * 9 + "END\n"),
        ("joined row of 1024", long_piece * 8 + "0" * 15 + "1\nEND\n" + "1\n" * 9 + "END\n"),
        ("blanks and a mark", "1 2\n  &\n3\nEND\n1\n2\n3\nEND\n"),
        ("marks alone", "1 2 &\n&\n*\n\n! note\n3\nEND\n1\n2\n3\nEND\n"),
        ("tab between items", "1\t2\nEND\n1\nEND\n"),
        ("trailing tab", "1 2\t\nEND\n1\n2\nEND\n"),
        ("Ctrl-Z", "1 2\nEND\n3\n4\n\x1aEND\n"),
        ("Ctrl-Z inside a line", "1 2\nEND\n3\n4\x1a5\n6\nEND\n"),
        ("Ctrl-Z after a mark", "1 2 &\n\x1a3\nEND\n"),
        ("end of file after a mark", "1 2 &\n! only a comment\n\n"),
        ("code page 437 comment", b"1 2 ! \x84\x94\nEND\n3\n4\nEND\n"),
        ("UTF-8 comment", "1 2 ! \u00e4\u00f6 \u2550\nEND\n3\n4\nEND\n"),
        ("UTF-8 row of 132 characters", "1 !" + "\u00e9" * 129 + "\nEND\n1\nEND\n"),
        ("UTF-8 row of 133 characters", "1 !" + "\u00e9" * 130 + "\nEND\n1\nEND\n"),
        ("code page 437 row of 132", b"1 !" + b"\x82" * 129 + b"\nEND\n1\nEND\n"),
        ("code page 437 row of 133", b"1 !" + b"\x82" * 130 + b"\nEND\n1\nEND\n"),
        ("letter in an item", "1\u00e9\nEND\n1\nEND\n"),
        ("END as an item", "1 2 END\nEND\n1\nEND\n"),
        ("END LOPPU", "END LOPPU\n1\nEND\n1\nEND\n"),
        ("ENDING", "1\nENDING\n2\nEND\n"),
        ("LOPPU", "1\n  LoPpU and more\n2\nloppu\n"),
        ("blank row then END", "1\n   \nEND\n2\nEND\n"),
        ("no END after the second", "1 2\nEND\n3\n4"),
        ("no END after the first", "1 2\n3 4\n"),
        ("incompatible", "1 2 3\n4 5 6\nEND\n1 2\n3 4\nEND\n"),
        ("empty file", ""),
        ("END first", "END\n1\nEND\n"),
        ("second matrix empty", "1\nEND\nEND\n"),
        ("short row", "1 2\n3\nEND\n1\nEND\n"),
        ("misplaced mark", "1 & 2\nEND\n1\nEND\n"),
        ("two marks", "1 2&*\nEND\n1\nEND\n"),
        ("mark before a comment", "1 2 & ! note\n3\nEND\n1\n1\n1\nEND\n"),
        ("star mark", "1 2 *\n3\nEND\n1\n1\n1\nEND\n"),
        ("CR LF", "1 2\r\n3 4\r\nEND\r\n1\r\n2\r\nEND\r\n"),
        # Ties to even in the sums (2^39 + 0.5) and in the products ((2^20 + 1)^2), made visible by
        # subtracting the term again.
        ("ties in sums", "549755813888 1 -549755813888\n549755813889 1 -549755813889\n"
                         "-549755813889 -1 549755813889\nEND\n1\n0.5\n1\nEND\n"),
        ("ties in products", "1048577 -1\n1048579 -1\n1048575 -1\nEND\n1048577 1048579 1048575\n"
                             "1099513724928 1099517919232 1099509530624\nEND\n"),
        # The product leaves the Real6 range: the two matrices are listed, no product.
        ("product overflow", "1E37\nEND\n100\nEND\n"),
        ("sum overflow", "1E38 1E38\nEND\n1\n1\nEND\n"),
        ("partial sum overflow", "1E38 1E38 -1E38\nEND\n1\n1\n1\nEND\n"),
    ]
    return cases + format_sweep_cases()


def format_sweep_cases():
    """Real6 values spread over the whole range and close to powers of ten, written exactly, six to a row."""
    rng = random.Random(7)
    values = []
    for k in range(-3, 8):
        base = model.round_real6(Fraction(10) ** k)
        values += [model.neighbour(base, step) for step in range(-12, 13)]
        near = model.round_real6(Fraction(10) ** k - Fraction(5, 10 ** 5))
        values += [model.neighbour(near, step) for step in range(-3, 4)]
    for _ in range(900):
        q = rng.randint(2 ** 39, 2 ** 40 - 1)
        values.append(model.round_real6(Fraction(q) * Fraction(2) ** rng.randint(-128 - 39, 126 - 39)))
    values += [-v for v in values]
    rng.shuffle(values)

    def text_of(v):
        text = model.exact_decimal(v)
        if len(text) <= 60:
            return text
        mag = abs(v)
        e10 = model._floor_log10(mag.numerator, mag.denominator)
        digits = str(model._round_half_away(mag.numerator, mag.denominator, 44 - e10))
        return ("-" if v < 0 else "") + digits[0] + "." + digits[1:] + "E%d" % e10

    def row_text(row):
        return " &\n".join(text_of(v) for v in row) + "\n"

    cases = []
    for start in range(0, len(values), 150):
        chunk = values[start:start + 150]
        while len(chunk) % 6:
            chunk.append(Fraction(0))
        rows = [chunk[j:j + 6] for j in range(0, len(chunk), 6)]
        second = rows[25:] or [[Fraction(1)]]
        text = ("".join(row_text(r) for r in rows[:25]) + "END\n" + "".join(row_text(r) for r in second) + "END\n")
        cases.append(("format sweep %d" % (start // 150), text))
    return cases


# ----------------------------------------------------------------------------------------------
# Running


def run_case(praxen, text):
    with tempfile.TemporaryDirectory(prefix="praxen_oracle_") as tmp:
        inp = os.path.join(tmp, "in.txt")
        out = os.path.join(tmp, "out.txt")
        with open(inp, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode("utf-8"))
        proc = subprocess.run([praxen, inp, out], input=b"", stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              cwd=tmp, timeout=20)
        if not os.path.exists(out):
            return None, proc.returncode, proc.stdout
        with open(out, "rb") as f:
            return f.read(), proc.returncode, proc.stdout


def first_difference(expected, actual):
    el = expected.decode("ascii", "replace").split("\n")
    al = actual.decode("utf-8", "replace").split("\n")
    for i in range(max(len(el), len(al))):
        e = el[i] if i < len(el) else "<none>"
        a = al[i] if i < len(al) else "<none>"
        if e != a:
            return "line %d\n  expected %r\n  actual   %r" % (i + 1, e, a)
    return "(same lines, different bytes)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("praxen")
    parser.add_argument("--cases", type=int, default=420)
    parser.add_argument("--seed", type=int, default=20261220)
    parser.add_argument("--keep", help="folder where the inputs of failing cases are saved")
    parser.add_argument("--files", nargs="*", help="input files to run instead of generated cases")
    args = parser.parse_args()
    # The program runs in a temporary folder; PRAXEN_UNDER_TEST may name another build of it.
    args.praxen = os.path.abspath(os.environ.get("PRAXEN_UNDER_TEST") or args.praxen)

    cases = []
    if args.files:
        for path in args.files:
            with open(path, "rb") as f:
                text = f.read()
            try:
                cases.append((path, text, model.expected_listing(text)))
            except model.Overflow:
                print("SKIPPED %s: the product leaves the Real6 range, where the listing is the program's own" % path)
    else:
        for name, text in fixed_cases():
            cases.append((name, text, model.expected_listing(text, product_overflow="omit")))
        rng = random.Random(args.seed)
        for index in range(args.cases):
            text, expected = make_case(rng, index)
            cases.append(("case %d" % index, text, expected))

    workers = min(8, os.cpu_count() or 2)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        results = list(pool.map(lambda case: run_case(args.praxen, case[1]), cases))
    for (name, text, expected), (actual, code, screen) in zip(cases, results):
        problem = None
        expected_code = model.expected_exit_code(text)
        if code != expected_code:
            problem = "exit code %d, not %d" % (code, expected_code)
        elif expected is None and actual is not None:
            problem = "a listing file was written where the read must fail"
        elif expected is not None and actual is None:
            problem = "no listing file; screen:\n" + screen.decode("utf-8", "replace")[-600:]
        elif expected != actual:
            problem = first_difference(expected, actual)
        if problem:
            failures += 1
            print("MISMATCH %s: %s" % (name, problem))
            raw = text if isinstance(text, bytes) else text.encode("utf-8")
            if failures <= 3:
                shown = raw.decode("utf-8", "replace")
                print("  input:\n" + "".join("    " + ln + "\n" for ln in shown.split("\n")))
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, "%s.txt" % os.path.basename(name).replace(" ", "_")), "wb") as f:
                    f.write(raw)
    print("%d cases, %d mismatches" % (len(cases), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
