"""Reference model of the report file that zolta writes for an equation file.

Written independently of the program's sources: 6-byte reals as exact 40-bit
binary values (integer mantissa and power of two), every operation rounded once
to nearest, ties to even; decimal output from the exact value of each number.

expected_report(text, input_path) returns (lines, problem):
  lines   -- the report lines after the first head line, or None when the
             input is refused (problem then names the refusal message);
  problem -- None for a normal report, "overflow" when an operation left the
             range of the numbers (lines then hold the listing up to and
             including the right-hand sides and the overflow line), or the
             refusal message.
"""

from fractions import Fraction
from functools import lru_cache

MANT_BITS = 40
MIN_E = -128 - (MANT_BITS - 1)   # smallest exponent of the integer mantissa
MAX_E = 126 - (MANT_BITS - 1)    # largest exponent of the integer mantissa


class Overflow(Exception):
    pass


# A number is a pair (m, e) meaning m * 2**e, with 2**39 <= |m| < 2**40, or (0, 0).
ZERO = (0, 0)
OVERFLOW_LINE = "ARITHMETIC OVERFLOW"


def _round(m, e, sticky=False):
    """Rounds m * 2**e (plus a positive amount below one unit of m when sticky)
    to 40 significant bits, nearest, ties to even."""
    if m == 0:
        return ZERO
    neg = m < 0
    a = -m if neg else m
    shift = a.bit_length() - MANT_BITS
    if shift > 0:
        rem = a & ((1 << shift) - 1)
        half = 1 << (shift - 1)
        a >>= shift
        if rem > half or (rem == half and (sticky or (a & 1))):
            a += 1
            if a == 1 << MANT_BITS:
                a >>= 1
                shift += 1
        e += shift
    elif shift < 0:
        assert not sticky
        a <<= -shift
        e += shift
    if e < MIN_E:
        return ZERO
    if e > MAX_E:
        raise Overflow()
    return (-a if neg else a, e)


def from_fraction(x):
    """The nearest number to an exact rational."""
    x = Fraction(x)
    if x == 0:
        return ZERO
    neg = x < 0
    p, q = abs(x.numerator), x.denominator
    k = MANT_BITS + 2 + q.bit_length() - p.bit_length()
    if k >= 0:
        n, r = divmod(p << k, q)
    else:
        n, r = divmod(p, q << -k)
    return _round(-n if neg else n, -k, r != 0)


def from_int(i):
    return _round(i, 0)


def to_fraction(v):
    m, e = v
    return Fraction(m * (1 << e)) if e >= 0 else Fraction(m, 1 << -e)


def add(a, b):
    ma, ea = a
    mb, eb = b
    if ma == 0:
        return b
    if mb == 0:
        return a
    if ea >= eb:
        return _round((ma << (ea - eb)) + mb, eb)
    return _round(ma + (mb << (eb - ea)), ea)


def neg(a):
    return (-a[0], a[1])


def absv(a):
    return (abs(a[0]), a[1])


def sub(a, b):
    return add(a, neg(b))


def mul(a, b):
    return _round(a[0] * b[0], a[1] + b[1])


def div(a, b):
    ma, ea = a
    mb, eb = b
    if mb == 0:
        raise ZeroDivisionError()
    if ma == 0:
        return ZERO
    sgn = (ma < 0) != (mb < 0)
    k = MANT_BITS + 2
    q, r = divmod(abs(ma) << k, abs(mb))
    return _round(-q if sgn else q, ea - eb - k, r != 0)


def cmp(a, b):
    ma, ea = a
    mb, eb = b
    e = min(ea, eb)
    x = ma << (ea - e)
    y = mb << (eb - e)
    return (x > y) - (x < y)


def lt(a, b):
    return cmp(a, b) < 0


def gt(a, b):
    return cmp(a, b) > 0


def is_neg(a):
    return a[0] < 0


ONE = from_int(1)
TEN = from_int(10)
EPSILON = from_fraction(Fraction(1, 10**7))
OVER_LIMIT = from_fraction(10**37)
ZERO_LIMIT = from_fraction(Fraction(1, 10**37))
WARN_LIMIT = from_fraction(Fraction(1, 10))
FACTOR_999 = from_fraction(Fraction(999, 100))


def small_threshold(d):
    # 9.99 * 10^(1-d); the power is the nearest number to the exact power of ten.
    return mul(FACTOR_999, from_fraction(Fraction(10) ** (1 - d)))


# ---------------------------------------------------------------- decimal output

def _floor_log10(x):
    """floor(log10(x)) for an exact positive rational."""
    p = len(str(x.numerator)) - len(str(x.denominator))
    ten = Fraction(10)
    if x < ten ** p:
        p -= 1
    elif x >= ten ** (p + 1):
        p += 1
    return p


def _round_away(x):
    """Nearest integer to a non-negative rational, halves away from zero."""
    n, r = divmod(x.numerator, x.denominator)
    if 2 * r >= x.denominator:
        n += 1
    return n


def pad_left(text, w):
    return text if len(text) >= w else " " * (w - len(text)) + text


def pad_right(text, w):
    return text if len(text) >= w else text + " " * (w - len(text))


def fixed_form(v, w, d):
    x = to_fraction(v)
    negative = x < 0
    a = abs(x)
    dc = min(d, 11)
    unit = Fraction(1, 10**dc)
    if a != 0:
        unit = max(unit, Fraction(10) ** (_floor_log10(a) - 10))
    r = _round_away(a / unit) * unit
    ip = r.numerator // r.denominator
    text = ("-" if negative else "") + str(ip)
    if d > 0:
        fd = (r - ip) * 10**d
        assert fd.denominator == 1
        text += "." + str(fd.numerator).rjust(d, "0")
    return pad_left(text, w)


@lru_cache(maxsize=None)
def exponent_form(v, w):
    s = max(2, min(11, w - 6))
    x = to_fraction(v)
    sign = "-" if x < 0 else " "
    a = abs(x)
    if a == 0:
        digits, p = "0" * s, 0
    else:
        p = _floor_log10(a)
        q = _round_away(a / Fraction(10) ** (p - s + 1))
        if q == 10**s:
            q //= 10
            p += 1
        digits = str(q)
        assert len(digits) == s
    text = sign + digits[0] + "." + digits[1:] + "E" + ("+" if p >= 0 else "-") + "%02d" % abs(p)
    return pad_left(text, w)


def count_integer_digits(v):
    count = 0
    if is_neg(v):
        count = 1
        v = neg(v)
    while True:
        count += 1
        v = div(v, TEN)
        if lt(v, ONE):
            return count


@lru_cache(maxsize=None)
def format_real(v, w, d):
    a = absv(v)
    if gt(a, OVER_LIMIT):
        stars = ["*"] * w
        stars[w - d - 1] = "."
        return "".join(stars)
    if d > 0 and gt(a, ZERO_LIMIT) and lt(a, small_threshold(d)):
        return exponent_form(v, w)
    n = count_integer_digits(v)
    limit = w - d if is_neg(v) else w - d - 1
    if n < limit:
        return fixed_form(v, w, d)
    return exponent_form(v, w)


# ---------------------------------------------------------------- reading rows

class Refused(Exception):
    pass


def _decode(data):
    if isinstance(data, str):
        return data
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp437")


def _physical_lines(text):
    cut = text.find("\x1a")
    if cut >= 0:
        text = text[:cut]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [ln[:-1] if ln.endswith("\r") else ln for ln in lines]


_UPPER = {ord("ä"): "Ä", ord("å"): "Å", ord("ö"): "Ö"}


def _normalise(line):
    squeezed = "".join(c for c in line if ord(c) > 32)
    out = []
    for c in squeezed:
        if "a" <= c <= "z":
            out.append(chr(ord(c) - 32))
        else:
            out.append(_UPPER.get(ord(c), c))
    return "".join(out)


class RowReader:
    """The file path of the row reader, with zolta's settings."""

    def __init__(self, text):
        self.lines = _physical_lines(_decode(text))
        self.pos = 0
        self.header = ""

    def read_row(self, row_number):
        """Returns the joined row, or None at the end of the text; raises Refused."""
        row = ""
        pending = False
        while True:
            if self.pos >= len(self.lines):
                if pending:
                    raise Refused("PREMATURE END OF FILE ")
                return None
            line = self.lines[self.pos][:255]
            self.pos += 1
            if len(line) > 132:
                raise Refused("A ROW MUST NOT EXCEED 132 CHARACTERS, APPLY CONTINUATION MARK (& or *)")
            if row_number == 1 and line[:2] == "!!":
                self.header = line[2:]
            line = _normalise(line)
            bang = line.find("!")
            if bang == 0:
                continue
            if bang > 0:
                line = line[:bang]
            p = max(line.find("LOPPU") + 1, line.find("END") + 1)
            if p > 0 and all(ord(c) <= 32 for c in line[:p - 1]):
                return None
            if line == "":
                continue
            a, s = line.find("&") + 1, line.find("*") + 1
            m = a if a > 0 else s
            if a > 0 and s > 0:
                m = min(a, s)
            if m > 0:
                pending = True
                if m != len(line):
                    raise Refused("MISPLACED CONTINUATION MARK (& or *)")
                if m == 1:
                    continue
                line = line[:m - 1]
            if len(row) + len(line) > 2047:
                raise Refused("THE COMBINED ROW EXCEEDS 2047 CHARACTERS")
            row += line
            if m == 0:
                return row


# ---------------------------------------------------------------- equations

LETTERS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZÄÅÖ")
ALLOWED = LETTERS | set("0123456789.+-=")


@lru_cache(maxsize=None)
def text_to_real6(t):
    n = len(t)
    if n == 0 or any(c in "+-" for c in t[1:]) or any(c not in "0123456789+-." for c in t) \
            or not any(c.isdigit() for c in t) or t.count(".") > 1:
        return None
    start = 1 if t[0] in "+-" else 0
    d = t.find(".")
    if d < 0:
        d = n
    if d - start > 38:
        return None
    v = ZERO
    for c in t[start:d]:
        v = add(mul(v, TEN), from_int(int(c)))
    f = ZERO
    for c in reversed(t[d + 1:]):
        f = add(div(f, TEN), div(from_int(int(c)), TEN))
    v = add(v, f)
    if t[0] == "-" and v[0] != 0:
        v = neg(v)
    return v


def parse_row(row):
    """Checks and splits one joined row: returns ([(coefficient, name)], rhs)."""
    equals = 0
    for c in row:
        if c not in ALLOWED:
            raise Refused("ILLEGAL CHARACTER " + c)
        if c == "=":
            equals += 1
    if equals != 1:
        raise Refused("MISSIGN OR MULTIPLE EQUAL TO (=) SIGN")
    e = row.find("=")
    if e == len(row) - 1:
        raise Refused("RIGHT-HAND SIDE MISSING")
    if e == 0:
        raise Refused("LEFT-HAND SIDE MISSING")
    rhs_text = row[e + 1:][:255]
    rhs = text_to_real6(rhs_text)
    if rhs is None:
        raise Refused("ILLEGAL REAL VALUE " + rhs_text)
    lhs = row[:e]          # 0-based; the end mark stands at index e
    s = 0 if lhs[0] in "+-" else -1   # index of the sign before the term, -1 for none
    terms = []
    while True:
        if len(terms) + 1 > 30:
            raise Refused("MORE THAN 30 VARIABLES ON A ROW")
        t = s + 1
        while t < e and lhs[t] not in "+-":
            t += 1
        n = next((p for p in range(s + 1, t) if lhs[p] in LETTERS), None)
        if n is None:
            raise Refused("MISSING VARIABLE NAME")
        coef_text = lhs[s + 1:n] if s + 1 < n else "1.0"
        if s >= 0:
            coef_text = lhs[s] + coef_text
        coef = text_to_real6(coef_text[:255])
        if coef is None:
            raise Refused("ILLEGAL REAL VALUE " + coef_text)
        name = lhs[n:t]
        if len(name) > 10:
            raise Refused(name + " EXCEEDS 10 CHARACTERS")
        terms.append((coef, name))
        if t >= e:
            break
        s = t
    names = [nm for _, nm in terms]
    for i in range(len(names)):
        for j in range(i + 1, len(names)):
            if names[i] == names[j]:
                raise Refused("DUPLICATE " + names[i])
    for nm in names:
        for r in ("END", "LOPPU", "INACCURACY"):
            if nm == r:
                raise Refused("String " + nm + " is reserved")
    return terms, rhs


def read_equations(text):
    """Returns (coefficient rows, right-hand sides, names, header)."""
    reader = RowReader(text)
    table = []
    rhs = []
    names = []
    while True:
        row = reader.read_row(len(table) + 1)
        if row is None:
            break
        if len(table) >= 30:
            raise Refused("MORE THAN 30 EQUATIONS")
        terms, b = parse_row(row)
        coefs = {}
        new_names = list(names)
        for c, nm in terms:
            if nm not in new_names:
                new_names.append(nm)
                if len(new_names) > 30:
                    raise Refused("ERROR: MORE THAN 30 VARIABLES IN THE PROBLEM")
            coefs[new_names.index(nm)] = c
        names = new_names
        table.append(coefs)
        rhs.append(b)
    if len(names) != len(table):
        raise Refused("THE NUMBER OF EQUATIONS %d AND VARIABLES %d IS NOT THE SAME"
                      % (len(table), len(names)))
    n = len(table)
    a = [[row.get(j, ZERO) for j in range(n)] for row in table]
    return a, rhs, names, reader.header


# ---------------------------------------------------------------- solver

def solve(a_in, b_in):
    """Gaussian elimination as zolta does it: returns the solution or None."""
    n = len(a_in)
    a = [list(r) for r in a_in]
    b = list(b_in)
    if n == 1:
        if lt(absv(a[0][0]), EPSILON):
            return None
        return [div(b[0], a[0][0])]
    solved = True
    for i in range(n - 1):
        if lt(absv(a[i][i]), EPSILON):
            for k in range(i + 1, n):
                if gt(absv(a[k][i]), EPSILON):
                    a[i], a[k] = a[k], a[i]
                    b[i], b[k] = b[k], b[i]
                    break
            else:
                solved = False
                break
        for j in range(i + 1, n):
            if gt(absv(a[j][i]), EPSILON):
                f = div(neg(a[j][i]), a[i][i])
                rowi, rowj = a[i], a[j]
                for c in range(n):
                    rowj[c] = add(rowj[c], mul(rowi[c], f))
                b[j] = add(b[j], mul(b[i], f))
    if lt(absv(a[n - 1][n - 1]), EPSILON):
        solved = False
    if not solved:
        return None
    x = [ZERO] * n
    for k in range(n - 1, -1, -1):
        s = ZERO
        for m in range(k + 1, n):
            s = add(mul(a[k][m], x[m]), s)
        x[k] = div(sub(b[k], s), a[k][k])
    return x


def inaccuracy(a, b, x):
    n = len(a)
    total = ZERO
    for i in range(n):
        r = ZERO
        for j in range(n):
            r = add(mul(a[i][j], x[j]), r)
        total = add(absv(sub(b[i], r)), total)
    return total


# ---------------------------------------------------------------- report

def listing_lines(a, b, names, header, input_path):
    n = len(a)
    lines = [input_path]  # the full path with its case as it is
    if header:
        lines.append(header)
    for k in range(0, n, 6):
        lines.append("".join(pad_left(nm, 13) for nm in names[k:k + 6]))
    for k in range(n):
        if n > 6:
            lines.append("ROW %d" % (k + 1))
        for c in range(0, n, 6):
            lines.append("".join(" " + format_real(v, 12, 4) for v in a[k][c:c + 6]))
    lines.append("RIGHT-HAND SIDES")
    for k in range(0, n, 6):
        lines.append("".join(" " + format_real(v, 12, 4) for v in b[k:k + 6]))
    return lines


def expected_report(text, input_path):
    try:
        a, b, names, header = read_equations(text)
    except Refused as refusal:
        return None, str(refusal)
    if not a:
        return None, "NO TASK"
    lines = listing_lines(a, b, names, header, input_path)
    try:
        x = solve(a, b)
        if x is None:
            lines.append("THE SIMULTANEOUS EQUATIONS HAVE NO SOLUTION")
            return lines, None
        tail = ["THE SOLUTION"]
        tail += [pad_right(nm, 11) + "= " + format_real(v, 14, 4) for nm, v in zip(names, x)]
        s = inaccuracy(a, b, x)
    except Overflow:
        # The program's own choice: a problem that leaves the range of the numbers, in the
        # solution or in its residuals, is not reported beyond its listing.
        return lines + [OVERFLOW_LINE], "overflow"
    last = "INACCURACY OF THE SOLUTION = " + exponent_form(s, 17)
    if gt(s, WARN_LIMIT):
        last += "   WARNING!"
    return lines + tail + [last], None


if __name__ == "__main__":
    import sys
    path = sys.argv[1]
    with open(path, "rb") as fh:
        out, problem = expected_report(fh.read(), path)
    if out is not None:
        print("\n".join(out))
    if problem:
        print("[" + problem + "]")
