#!/usr/bin/env python3
"""Reference model of the listing file that praxen writes.

Given the text of an input file, expected_listing() returns the exact bytes the listing file must hold
(first matrix, second matrix and, when the dimensions agree, their product), or None when the read must
fail and no listing file is written. Every Real6 value is held as an exact Fraction that is a Real6:
40 significant bits, rounded to nearest with ties to even, magnitudes below 2^-128 flushed to 0 and
above the largest Real6 an overflow.

Standard library only, so that the oracle test runs wherever Python 3 does.
"""

from fractions import Fraction

MANTISSA_BITS = 40
SMALLEST = Fraction(1, 2 ** 128)
LARGEST = Fraction(2 ** 126) * (2 - Fraction(1, 2 ** 39))

MAX_ITEMS = 25
MAX_ROWS = 25
MAX_LINE = 132
READ_LIMIT = 255
JOINED_LIMIT = 1023


class Overflow(Exception):
    """A Real6 result beyond the largest Real6."""


class ReadFailure(Exception):
    """The matrix read fails; praxen stops before it creates the listing file."""


def _round_core(n, d):
    """n/d (integers, d > 0) rounded once to a Real6, as (q, shift) with the value q / 2^shift."""
    if n == 0:
        return 0, 0
    negative = n < 0
    if negative:
        n = -n
    e = n.bit_length() - d.bit_length()  # 2^e <= n/d < 2^(e+1) after one adjustment
    if (n < d << e) if e >= 0 else (n << -e < d):
        e -= 1
    shift = (MANTISSA_BITS - 1) - e  # n/d * 2^shift lies in [2^39, 2^40)
    if shift >= 0:
        q, r = divmod(n << shift, d)
        den = d
    else:
        den = d << -shift
        q, r = divmod(n, den)
    twice = 2 * r
    if twice > den or (twice == den and q & 1):
        q += 1
        if q == 1 << MANTISSA_BITS:
            q >>= 1
            shift -= 1
    # The value is q * 2^-shift with 2^39 <= q < 2^40.
    if shift > 128 + MANTISSA_BITS - 1:
        return 0, 0
    if shift < (MANTISSA_BITS - 1) - 126:
        raise Overflow()
    return (-q if negative else q), shift


def _round_parts(n, d):
    """n/d (integers, d > 0) rounded once to a Real6, as a Fraction."""
    q, shift = _round_core(n, d)
    return Fraction(q, 1 << shift) if shift > 0 else Fraction(q << -shift)


def round_real6(x):
    """The exact rational x rounded once to a Real6 (nearest, ties to even)."""
    x = Fraction(x)
    return _round_parts(x.numerator, x.denominator)


def add(a, b):
    return _round_parts(a.numerator * b.denominator + b.numerator * a.denominator, a.denominator * b.denominator)


def mul(a, b):
    return _round_parts(a.numerator * b.numerator, a.denominator * b.denominator)


def div(a, b):
    return _round_parts(a.numerator * b.denominator, a.denominator * b.numerator) if b > 0 else round_real6(a / b)


# ----------------------------------------------------------------------------------------------
# Decimal output


def _floor_log10(n, d):
    """floor(log10(n/d)) for positive integers n and d, exactly."""
    e = len(str(n)) - len(str(d))

    def at_least(k):  # n/d >= 10^k
        return n >= d * 10 ** k if k >= 0 else n * 10 ** -k >= d

    while not at_least(e):
        e -= 1
    while at_least(e + 1):
        e += 1
    return e


def _round_half_away(n, d, p):
    """The nearest integer to n/d * 10^p (n >= 0, d > 0), a half rounding up."""
    if p >= 0:
        n *= 10 ** p
    else:
        d *= 10 ** -p
    q, r = divmod(n, d)
    if 2 * r >= d:
        q += 1
    return q


def count_integer_digits(v):
    """Digits before the point plus one for a minus sign, by repeated Real6 division by 10."""
    count = 0
    n, d = v.numerator, v.denominator
    if n < 0:
        count = 1
        n = -n
    while True:
        count += 1
        q, shift = _round_core(n, d * 10)
        if shift >= 0:
            n, d = q, 1 << shift
        else:
            n, d = q << -shift, 1
        if n < d:
            return count


def fixed_form(v, w, d):
    """v rounded once at the coarser of d decimals and 11 significant digits, a half away from zero."""
    d_eff = min(d, 11)
    n, den = abs(v.numerator), v.denominator
    quantum_exp = -d_eff
    if n != 0:
        quantum_exp = max(-d_eff, _floor_log10(n, den) - 10)
    units = _round_half_away(n, den, -quantum_exp)  # multiples of 10^quantum_exp
    # quantum_exp >= -d, so the rounded value is a whole number of 10^-d units; positions beyond
    # the 11 significant digits come out as 0.
    scaled = units * 10 ** (quantum_exp + d)
    if d > 0:
        int_part, frac_part = divmod(scaled, 10 ** d)
        text = str(int_part) + "." + str(frac_part).rjust(d, "0")
    else:
        text = str(scaled)
    if v < 0:
        text = "-" + text
    return text.rjust(w)


def exponent_form(v, w):
    """v rounded once to w - 6 significant digits (2 to 11), a half away from zero."""
    s = max(2, min(11, w - 6))
    n, den = abs(v.numerator), v.denominator
    if n == 0:
        digits, e10 = 0, 0
    else:
        e10 = _floor_log10(n, den)
        digits = _round_half_away(n, den, (s - 1) - e10)
        if digits == 10 ** s:
            digits //= 10
            e10 += 1
    dtext = str(digits).rjust(s, "0")
    text = ("-" if v < 0 else " ") + dtext[0] + "." + dtext[1:] + "E" + ("-" if e10 < 0 else "+") + (
        str(abs(e10)).rjust(2, "0"))
    return text.rjust(w)


STAR_LIMIT = round_real6(Fraction(10) ** 37)
SMALL_LIMIT = round_real6(Fraction(1, 100))


def exact_decimal(v):
    """The exact decimal text of a Real6 (its denominator is a power of 2, so the expansion ends)."""
    n, d = abs(v.numerator), v.denominator
    places = d.bit_length() - 1
    digits = str(n * 5 ** places).rjust(places + 1, "0")
    text = digits[:len(digits) - places] + ("." + digits[len(digits) - places:] if places else "")
    return ("-" if v < 0 else "") + text


def neighbour(v, steps):
    """The Real6 that lies the given number of units in the last place away from the non-zero Real6 v."""
    q, shift = _round_core(v.numerator, v.denominator)
    return _round_parts(q + steps, 1 << shift) if shift >= 0 else _round_parts((q + steps) << -shift, 1)


def format_number(v, w=12, d=4):
    room = w - d - 1 if v >= 0 else w - d
    mag = abs(v)
    if mag > STAR_LIMIT:
        stars = ["*"] * w
        stars[w - d - 1] = "."
        return "".join(stars)
    if mag >= SMALL_LIMIT or v == 0:
        if count_integer_digits(v) < room:
            return fixed_form(v, w, d)
        return exponent_form(v, w)
    return exponent_form(v, w)


# ----------------------------------------------------------------------------------------------
# Input text: physical lines, logical rows, items, numbers


def physical_lines(text):
    """The lines of an input file: LF or CR LF ends a line; Ctrl-Z ends the file."""
    cut = text.find("\x1a")
    if cut >= 0:
        text = text[:cut]
    if text == "":
        return []
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    return [ln[:-1] if ln.endswith("\r") else ln for ln in lines]


def _trim_trailing(s):
    end = len(s)
    while end > 0 and ord(s[end - 1]) <= 32:
        end -= 1
    return s[:end]


def _upper_ascii(s):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in s)


class RowSource:
    """Logical rows of the input file, as the row reader of praxen delivers them."""

    def __init__(self, text):
        self.lines = physical_lines(text)
        self.pos = 0

    def read_row(self):
        """Returns the joined row, or None at the end of the matrix text; raises ReadFailure."""
        row = ""
        pending = False
        while True:
            if self.pos >= len(self.lines):
                if pending:
                    raise ReadFailure("PREMATURE END OF FILE")
                return None
            line = self.lines[self.pos][:READ_LIMIT]
            self.pos += 1
            if len(line) > MAX_LINE:
                raise ReadFailure("A ROW MUST NOT EXCEED 132")
            line = _upper_ascii(_trim_trailing(line))
            bang = line.find("!")
            if bang == 0:
                continue
            if bang > 0:
                line = _trim_trailing(line[:bang])
            p = max(line.find("LOPPU") + 1, line.find("END") + 1)
            if p > 0 and all(ord(c) <= 32 for c in line[:p - 1]):
                return None
            if line == "":
                continue
            a = line.find("&") + 1
            s = line.find("*") + 1
            m = a if a > 0 else s
            if a > 0 and s > 0:
                m = min(a, s)
            if m > 0:
                pending = True
                if m != len(line):
                    raise ReadFailure("MISPLACED CONTINUATION MARK")
                if m == 1:
                    continue
                line = _trim_trailing(line[:m - 1]) + ","
            if len(row) + len(line) > JOINED_LIMIT:
                raise ReadFailure("THE COMBINED ROW EXCEEDS 1023")
            row += line
            if m == 0:
                return row


def split_items(row):
    items = []
    current = None
    for c in row:
        if c in " ,":
            if current is not None:
                items.append(current)
                current = None
        else:
            if current is None:
                if len(items) == MAX_ITEMS:
                    raise ReadFailure("OVER 25 ITEMS ON A ROW")
                current = ""
            current += c
    if current is not None:
        items.append(current)
    return [it[:READ_LIMIT] for it in items]


_HEX = "0123456789ABCDEF"


def parse_number(item):
    """The exact rational of an item, or None when its syntax is not accepted."""
    if item.startswith("."):
        item = "0" + item
    i, n = 0, len(item)
    negative = False
    if i < n and item[i] in "+-":
        negative = item[i] == "-"
        i += 1
    digits, frac_digits, seen_point, seen_any = "", 0, False, False
    while i < n and (item[i] in "0123456789" or (item[i] == "." and not seen_point)):
        if item[i] == ".":
            seen_point = True
        else:
            digits += item[i]
            if seen_point:
                frac_digits += 1
        seen_any = True
        i += 1
    if not seen_any:
        return None
    exponent = 0
    if i < n and item[i] == "E":
        i += 1
        exp_negative = False
        if i < n and item[i] in "+-":
            exp_negative = item[i] == "-"
            i += 1
        if i < n and item[i] == "$":
            i += 1
            start = i
            while i < n and item[i] in _HEX:
                i += 1
            if i == start:
                return None
            exponent = int(item[start:i], 16)
        else:
            start = i
            while i < n and item[i] in "0123456789":
                i += 1
            if i == start:
                return None
            exponent = int(item[start:i])
        if exponent > 63:
            return None
        if exp_negative:
            exponent = -exponent
    if i != n:
        return None
    mantissa = Fraction(int(digits) if digits else 0, 10 ** frac_digits)
    value = mantissa * Fraction(10) ** exponent
    return -value if negative else value


def convert_item(item):
    exact = parse_number(item)
    if exact is None:
        raise ReadFailure("ERROR IN VALUE " + item)
    try:
        return round_real6(exact)
    except Overflow:
        raise ReadFailure("ERROR IN VALUE " + item)


def read_matrix(source):
    rows = []
    columns = 0
    while True:
        row = source.read_row()
        if row is None:
            return rows, columns
        items = split_items(row)
        values = [convert_item(it) for it in items]
        if not rows:
            columns = len(values)
        if len(rows) == MAX_ROWS:
            raise ReadFailure("MAXIMUM NUMBER 25 OF ROWS EXCEEDED")
        if len(values) != columns:
            raise ReadFailure("EXACTLY %d ELEMENTS EXPECTED" % columns)
        rows.append(values)


# ----------------------------------------------------------------------------------------------
# Product and listing


def _to_binary(v):
    """A Real6 Fraction as (n, s) with the value n / 2^s."""
    return v.numerator, v.denominator.bit_length() - 1


def _round_binary(n, s):
    """n / 2^s rounded once to a Real6, as (q, t) with the value q / 2^t; raises Overflow."""
    if n == 0:
        return 0, 0
    negative = n < 0
    if negative:
        n = -n
    drop = n.bit_length() - MANTISSA_BITS
    if drop > 0:
        q = n >> drop
        rem = n & ((1 << drop) - 1)
        half = 1 << (drop - 1)
        if rem > half or (rem == half and q & 1):
            q += 1
            if q == 1 << MANTISSA_BITS:
                q >>= 1
                drop += 1
    else:
        q = n << -drop
    t = s - drop  # the value is q * 2^-t with 2^39 <= q < 2^40
    if (MANTISSA_BITS - 1) - t < -128:
        return 0, 0
    if (MANTISSA_BITS - 1) - t > 126:
        raise Overflow()
    return (-q if negative else q), t


def multiply(a, a_cols, b, b_cols):
    """P[i][j] := 0, then P[i][j] := P[i][j] + A[i][k] * B[k][j] for k in order; raises Overflow.

    Works on (n, s) pairs of integers, the same values as the Fractions, for speed.
    """
    a2 = [[_to_binary(v) for v in row] for row in a]
    b2 = [[_to_binary(v) for v in row] for row in b]
    product = []
    for i in range(len(a)):
        prow = []
        for j in range(b_cols):
            acc_n, acc_s = 0, 0
            for k in range(a_cols):
                (xn, xs), (yn, ys) = a2[i][k], b2[k][j]
                pn, ps = _round_binary(xn * yn, xs + ys)
                if acc_s >= ps:
                    total, ts = acc_n + (pn << (acc_s - ps)), acc_s
                else:
                    total, ts = (acc_n << (ps - acc_s)) + pn, ps
                acc_n, acc_s = _round_binary(total, ts)
            prow.append(Fraction(acc_n, 1 << acc_s) if acc_s >= 0 else Fraction(acc_n << -acc_s))
        product.append(prow)
    return product


def multiply_reference(a, a_cols, b, b_cols):
    """The same product computed on Fractions, step by step."""
    product = []
    for i in range(len(a)):
        prow = []
        for j in range(b_cols):
            acc = Fraction(0)
            for k in range(a_cols):
                acc = add(acc, mul(a[i][k], b[k][j]))
            prow.append(acc)
        product.append(prow)
    return product


def list_matrix(rows, columns):
    out = []
    for i, row in enumerate(rows, start=1):
        if columns > 6:
            out.append("ROW %d\n" % i)
        line = ""
        for j in range(1, columns + 1):
            line += " " + format_number(row[j - 1])
            if j % 6 == 0:
                out.append(line + "\n")
                line = ""
        if columns % 6 != 0:
            out.append(line + "\n")
    return "".join(out)


def expected_listing(text, product_overflow="raise"):
    """The bytes of the listing file for the input text, or None when no listing file is written.

    When an operation of the product leaves the Real6 range the listing there is the program's own
    choice: with product_overflow "raise" Overflow is raised; with "omit" the listing holds the two
    matrices and no product (praxen reports the overflow on the screen and lists no product).
    """
    pair = read_pair(text)
    if pair is None:
        return None
    a, a_cols, b, b_cols = pair
    listing = list_matrix(a, a_cols) + list_matrix(b, b_cols)
    if a_cols == len(b):
        try:
            listing += list_matrix(multiply(a, a_cols, b, b_cols), b_cols)
        except Overflow:
            if product_overflow != "omit":
                raise
    return listing.encode("ascii")


def read_pair(text):
    """The two matrices of an input, (a, a_cols, b, b_cols), or None when praxen refuses it."""
    if isinstance(text, bytes):
        # An input file is read as UTF-8 when it is valid UTF-8, and as code page 437 otherwise.
        try:
            text = text.decode("utf-8")
        except UnicodeDecodeError:
            text = text.decode("cp437")
    source = RowSource(text)
    try:
        a, a_cols = read_matrix(source)
        if not a:
            return None
        b, b_cols = read_matrix(source)
        if not b:
            return None
    except ReadFailure:
        return None
    return a, a_cols, b, b_cols


def expected_exit_code(text):
    """0 when praxen lists both matrices and their product, 1 when the run ends without it."""
    pair = read_pair(text)
    if pair is None:
        return 1
    a, a_cols, b, b_cols = pair
    if a_cols != len(b):
        return 1
    try:
        multiply(a, a_cols, b, b_cols)
    except Overflow:
        return 1
    return 0


if __name__ == "__main__":
    import sys

    with open(sys.argv[1], "rb") as f:
        result = expected_listing(f.read())
    if result is None:
        print("(no listing file)")
    else:
        sys.stdout.write(result.decode("ascii"))
