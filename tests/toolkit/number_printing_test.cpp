#include "toolkit/number_printing.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "toolkit/text.h"

namespace toolkit {
namespace {

enum class Kind { kFormatReal, kFixed, kExponent, kPadLeft, kPadRight };

struct Row {
  Kind kind;
  const char* value;  // decimal text of the value (its nearest Real6), or the text to pad
  int w;
  int d;
  const char* expected;
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kFormatReal:
      return "FormatReal";
    case Kind::kFixed:
      return "FixedForm";
    case Kind::kExponent:
      return "ExponentForm";
    case Kind::kPadLeft:
      return "PadLeft";
    case Kind::kPadRight:
      return "PadRight";
  }
  return "?";
}

std::string Apply(const Row& row) {
  switch (row.kind) {
    case Kind::kPadLeft:
      return PadLeft(row.value, row.w).str();
    case Kind::kPadRight:
      return PadRight(row.value, row.w).str();
    default:
      break;
  }
  const Real6 v = Real6::Constant(row.value);
  switch (row.kind) {
    case Kind::kFormatReal:
      return FormatReal(v, row.w, row.d).str();
    case Kind::kFixed:
      return FixedForm(v, row.w, row.d).str();
    case Kind::kExponent:
      return ExponentForm(v, row.w).str();
    default:
      return {};
  }
}

constexpr Kind F = Kind::kFormatReal;
constexpr Kind X = Kind::kFixed;
constexpr Kind E = Kind::kExponent;

TEST(NumberPrinting, Table) {
  const Row rows[] = {
      // FormatReal (12, 4) and (14, 4)
      {F, "0", 12, 4, "      0.0000"},
      {F, "1", 12, 4, "      1.0000"},
      {F, "-2.5", 12, 4, "     -2.5000"},
      {F, "999999.4", 12, 4, " 999999.4000"},
      {F, "999999.99996", 12, 4, "1000000.0000"},
      {F, "1000000", 12, 4, " 1.00000E+06"},
      {F, "-999999.4", 12, 4, "-999999.4000"},
      {F, "-1000000", 12, 4, "-1.00000E+06"},
      {F, "0.01", 12, 4, "      0.0100"},
      {F, "0.005", 12, 4, " 5.00000E-03"},
      {F, "0.0099", 12, 4, " 9.90000E-03"},
      {F, "5.0E37", 12, 4, "*******.****"},
      {F, "2.0E37", 12, 4, "*******.****"},
      {F, "-5.0E37", 14, 4, "*********.****"},
      {F, "1.0E37", 12, 4, " 1.00000E+37"},  // at the limit itself: not yet the star form
      {F, "-1.0E-38", 12, 4, "     -0.0000"},
      {F, "1.0E-37", 12, 4, "      0.0000"},  // the zero limit itself counts as zero
      {F, "1.0E-36", 12, 4, " 1.00000E-36"},
      {F, "12345678", 14, 4, " 12345678.0000"},
      {F, "123456789", 14, 4, " 1.2345679E+08"},
      {F, "-12345678", 14, 4, "-12345678.0000"},
      {F, "2.5", 5, 0, "    3"},  // D = 0: no small-number step, no point
      {F, "-0.4", 5, 0, "   -0"},
      // The fixed and exponent texts of the matrix listing (width 12, 4 decimals)
      {X, "100", 12, 4, "    100.0000"},
      {X, "-2.5", 12, 4, "     -2.5000"},
      {X, "0", 12, 4, "      0.0000"},
      {X, "999999.5", 12, 4, " 999999.5000"},
      {E, "1000000", 12, 0, " 1.00000E+06"},
      {E, "-1234567", 12, 0, "-1.23457E+06"},
      {E, "0.005", 12, 0, " 5.00000E-03"},
      {X, "-999999.99999", 12, 4, "-1000000.0000"},
      {E, "0.0099", 12, 0, " 9.90000E-03"},
      {X, "0.02", 12, 4, "      0.0200"},
      // ExponentForm
      {E, "1234.567", 12, 0, " 1.23457E+03"},
      {E, "-0.000045", 12, 0, "-4.50000E-05"},
      {E, "123456789", 14, 0, " 1.2345679E+08"},
      {E, "1", 17, 0, " 1.0000000000E+00"},
      {E, "0", 12, 0, " 0.00000E+00"},
      {E, "9.9999999", 12, 0, " 1.00000E+01"},  // carry out of the first digit
      {E, "1.25", 8, 0, " 1.3E+00"},            // exact tie: away from zero
      {E, "-1.25", 8, 0, "-1.3E+00"},
      {E, "1.25", 4, 0, " 1.3E+00"},                        // at least 2 digits; never cut
      {E, "0.1", 30, 0, "              1.0000000000E-01"},  // at most 11 digits
      {E,
       "2."
       "93873587705571876992184134305561419454666389193021880377187926569604314863681793212890625E-"
       "39",
       17, 0, " 2.9387358771E-39"},  // the smallest Real6
      // FixedForm rounding: D decimals or 11 significant digits, whichever is coarser
      {X, "0.125", 8, 2, "    0.13"},
      {X, "-0.125", 8, 2, "   -0.13"},
      {X, "0.333333333333333333", 20, 15, "   0.333333333330000"},
      {X, "123456.789012345", 20, 8, "     123456.78901000"},
      {X, "99999999999.5", 4, 2, "100000000000.00"},
      {X, "0.00004", 1, 4, "0.0000"},
      {X, "0.03125", 1, 4, "0.0313"},  // exact tie at the last decimal: away from zero
      {X, "-0.03125", 1, 4, "-0.0313"},
      {X, "0.03125", 1, 0, "0"},
      {X, "170141183460314489226776631181521715200", 0, 1,  // the largest Real6
       "170141183460000000000000000000000000000.0"},
      {E, "170141183460314489226776631181521715200", 17, 0, " 1.7014118346E+38"},
      {E, "-170141183460314489226776631181521715200", 8, 0, "-1.7E+38"},
      // PadLeft and PadRight
      {Kind::kPadLeft, "ABCDEFGHIJ", 13, 0, "   ABCDEFGHIJ"},
      {Kind::kPadRight, "ABCDEFGHIJ", 11, 0, "ABCDEFGHIJ "},
      {Kind::kPadLeft, "ABCDEFGHIJKLMN", 13, 0, "ABCDEFGHIJKLMN"},
      {Kind::kPadRight, "ABCDEFGHIJKLMN", 13, 0, "ABCDEFGHIJKLMN"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Apply(row), row.expected)
        << KindName(row.kind) << "(" << row.value << ", " << row.w << ", " << row.d << ")";
  }
}

TEST(NumberPrinting, CountIntegerDigits) {
  const struct {
    const char* value;
    int count;
  } rows[] = {{"0.5", 1},     {"9.99", 1},    {"10", 2},   {"-5", 2},
              {"-123.4", 4},  {"0", 1},       {"-0.5", 2}, {"999999.99996", 6},
              {"1000000", 7}, {"1.0E37", 37},  // the nearest Real6 lies below 10^37
              {"1.0E20", 21}};  // just below 10^20, but the rounded divisions reach 10 on the way
  for (const auto& row : rows) {
    EXPECT_EQ(CountIntegerDigits(Real6::Constant(row.value)), row.count) << row.value;
  }
}

TEST(NumberPrinting, RaiseToPowerGivesTheNearestReal6) {
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(-3)), Real6::Constant("0.001"));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(2), Real6::FromInt(10)), Real6::FromInt(1024));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(0)), Real6::FromInt(1));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(-200)), Real6());  // below the range
  EXPECT_EQ(RaiseToPower(Real6::FromInt(2), Real6::Constant("0.5")),
            Real6::Constant("1.41421356237309504880168872"));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(38)), Real6::Constant("1.0E38"));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(-38)), Real6::Constant("1.0E-38"));
  // Beyond the range the largest Real6 stands in: the result is never a wrapped value.
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(39)),
            Real6::Constant("170141183460314489226776631181521715200"));
  // The small-number threshold for 4 decimals is 9.99 * 10^-3 computed in Real6.
  const Real6 t =
      Real6::Mul(Real6::Constant("9.99"), RaiseToPower(Real6::FromInt(10), Real6::FromInt(-3)))
          .value;
  EXPECT_NEAR(t.ToDouble(), 0.00999, 1e-14);
}

}  // namespace
}  // namespace toolkit

// ---------------------------------------------------------------------------------------------
// An independent oracle: the exact value of a Real6 as a fraction of big integers (GMP), rounded
// to nearest with ties away from zero by integer division.

namespace toolkit {
namespace {

struct Fraction {
  mpz_t num, den;
  explicit Fraction(Real6 v) {
    mpz_init_set_ui(num, static_cast<unsigned long>(v.Significand()));
    mpz_init_set_ui(den, 1);
    const int shift = v.BiasedExponent() - 129 - 39;
    if (shift >= 0) {
      mpz_mul_2exp(num, num, static_cast<mp_bitcnt_t>(shift));
    } else {
      mpz_mul_2exp(den, den, static_cast<mp_bitcnt_t>(-shift));
    }
  }
  ~Fraction() {
    mpz_clear(num);
    mpz_clear(den);
  }
  Fraction(const Fraction&) = delete;
  Fraction& operator=(const Fraction&) = delete;

  // Whether |v| >= 10^place.
  bool AtLeastPowerOfTen(int place) const {
    mpz_t a, b;
    mpz_init_set(a, num);
    mpz_init_set(b, den);
    mpz_t p;
    mpz_init(p);
    mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(place < 0 ? -place : place));
    if (place >= 0) {
      mpz_mul(b, b, p);
    } else {
      mpz_mul(a, a, p);
    }
    const bool result = mpz_cmp(a, b) >= 0;
    mpz_clears(a, b, p, nullptr);
    return result;
  }
  int LeadingPlace(Real6 v) const {
    int place = static_cast<int>(std::floor(std::log10(v.Magnitude().ToDouble())));
    while (AtLeastPowerOfTen(place + 1)) ++place;
    while (!AtLeastPowerOfTen(place)) --place;
    return place;
  }
  // |v| / 10^place rounded to a whole number, ties away from zero, as decimal digits.
  std::string RoundedAt(int place) const {
    mpz_t a, b, q, r, p;
    mpz_init_set(a, num);
    mpz_init_set(b, den);
    mpz_inits(q, r, p, nullptr);
    mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(place < 0 ? -place : place));
    if (place >= 0) {
      mpz_mul(b, b, p);
    } else {
      mpz_mul(a, a, p);
    }
    mpz_fdiv_qr(q, r, a, b);
    mpz_mul_2exp(r, r, 1);
    if (mpz_cmp(r, b) >= 0) mpz_add_ui(q, q, 1);
    std::string digits(mpz_sizeinbase(q, 10) + 2, '\0');
    mpz_get_str(digits.data(), 10, q);
    digits.resize(std::strlen(digits.c_str()));
    mpz_clears(a, b, q, r, p, nullptr);
    return digits;
  }
};

std::string OracleFixed(Real6 v, int d) {
  std::string text = v.IsNegative() ? "-" : "";
  std::string digits = "0";
  int place = -d;
  if (!v.IsZero()) {
    const Fraction f(v);
    place = std::max(-std::min(d, 11), f.LeadingPlace(v) - 10);
    digits = f.RoundedAt(place);
  }
  digits += std::string(static_cast<std::size_t>(place + d), '0');  // down to 10^-d
  if (digits.size() < static_cast<std::size_t>(d) + 1) {
    digits.insert(0, static_cast<std::size_t>(d) + 1 - digits.size(), '0');
  }
  std::size_t intLength = digits.size() - static_cast<std::size_t>(d);
  std::size_t lead = 0;
  while (lead + 1 < intLength && digits[lead] == '0') ++lead;
  text += digits.substr(lead, intLength - lead);
  if (d > 0) text += "." + digits.substr(intLength);
  return text;
}

std::string OracleExponent(Real6 v, int s) {
  std::string text = v.IsNegative() ? "-" : " ";
  if (v.IsZero()) return text + "0." + std::string(static_cast<std::size_t>(s - 1), '0') + "E+00";
  const Fraction f(v);
  int exponent = f.LeadingPlace(v);
  std::string digits = f.RoundedAt(exponent - (s - 1));
  if (static_cast<int>(digits.size()) > s) {  // carried into a new first digit
    ++exponent;
    digits.resize(static_cast<std::size_t>(s));
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + digits.substr(0, 1) + "." + digits.substr(1) + tail;
}

// The Real6 `steps` units of the last place farther from zero (nearer for negative steps) than
// v, sign kept: exponent and mantissa read as one number.
Real6 Neighbour(Real6 v, int steps) {
  const Real6::Bytes b = v.ToBytes();
  std::int64_t mantissa = b[5] & 0x7F;
  for (int i = 4; i >= 1; --i) mantissa = (mantissa << 8) | b[static_cast<std::size_t>(i)];
  const std::int64_t magnitude = ((std::int64_t{b[0]} << 39) | mantissa) + steps;
  if (magnitude < (std::int64_t{1} << 39) || magnitude >= (std::int64_t{256} << 39)) return v;
  Real6::Bytes r;
  r[0] = static_cast<std::uint8_t>(magnitude >> 39);
  for (int i = 1; i <= 5; ++i)
    r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magnitude >> (8 * (i - 1)));
  r[5] = static_cast<std::uint8_t>((r[5] & 0x7F) | (b[5] & 0x80));
  return Real6::FromBytes(r);
}

// The sign and the count of the rounded divisions by 10 until the value is below 1: what
// CountIntegerDigits stands for.
int RoundedDivisionsCount(Real6 v) {
  const Real6 ten = Real6::FromInt(10);
  const Real6 one = Real6::FromInt(1);
  int count = v.IsNegative() ? 1 : 0;
  v = v.Magnitude();
  do {
    ++count;
    v = Real6::Div(v, ten).value;
  } while (!(v < one));
  return count;
}

// The count is that of the rounded divisions by 10 until the value is below 1, also where those
// cross a power of ten that the exact value does not reach (or the other way round).
TEST(NumberPrinting, CountIntegerDigitsAsTheRoundedDivisionsCount) {
  std::vector<Real6> values;
  for (int k = 0; k <= 38; ++k) {
    const Real6 power = Real6::Constant("1E" + std::to_string(k));
    for (int steps = -300; steps <= 300; ++steps) values.push_back(Neighbour(power, steps));
  }
  // Whole numbers, the usual coefficients, also beside every power of ten up to 10^12.
  for (int whole = 1; whole <= 2000; ++whole) values.push_back(Real6::FromInt(whole));
  for (int k = 0; k <= 12; ++k) {
    for (int offset = -3; offset <= 3; ++offset) {
      const Real6 power = Real6::Constant("1E" + std::to_string(k));
      values.push_back(Real6::Add(power, Real6::FromInt(offset)).value);
    }
  }
  std::mt19937_64 random(1312);
  for (int i = 0; i < 20000; ++i) {
    Real6::Bytes bytes;
    const std::uint64_t bits = random();
    for (int b = 0; b < 6; ++b)
      bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    bytes[0] = static_cast<std::uint8_t>(120 + bits % 136);  // about 1E-3 up to the largest
    values.push_back(Real6::FromBytes(bytes));
  }
  for (const Real6 v : values) {
    ASSERT_EQ(CountIntegerDigits(v), RoundedDivisionsCount(v)) << v.ExactDecimal();
    ASSERT_EQ(CountIntegerDigits(v.Negated()), RoundedDivisionsCount(v.Negated()))
        << v.ExactDecimal();
  }
}

TEST(NumberPrinting, NeighbourStepsOneUnitOfTheLastPlace) {
  EXPECT_EQ(Neighbour(Real6::FromInt(1), 1),
            Real6::Constant("1.000000000001818989403545856475830078125"));
  EXPECT_EQ(Neighbour(Real6::FromInt(1), -1),
            Real6::Constant("0.9999999999990905052982270717620849609375"));
  EXPECT_EQ(Neighbour(Real6::FromInt(-2), 1),
            Real6::Constant("-2.00000000000363797880709171295166015625"));
}

// The forms are computed with 128-bit integers where these hold the scaled value, and from the
// exact decimal digits elsewhere (the exponent form of magnitudes below about 1E-25, sooner for
// more digits); the samples cover both sides of that line, the decimal places where the leading
// digit's place is estimated one too low (just above the powers of ten), and values within a few
// units of the last place of a decimal half (the rounding decided by the remainder).
TEST(NumberPrinting, FixedAndExponentFormsMatchAnExactOracle) {
  std::mt19937_64 random(20261220);
  auto check = [](Real6 v) {
    for (int d : {0, 4, 11, 13}) {
      ASSERT_EQ(FixedForm(v, 0, d).str(), OracleFixed(v, d)) << v.ExactDecimal() << " d=" << d;
    }
    for (int w : {8, 12, 14, 17}) {
      ASSERT_EQ(ExponentForm(v, w).str(), OracleExponent(v, w - 6))
          << v.ExactDecimal() << " w=" << w;
    }
  };
  auto randomSignificand = [&random](Real6::Bytes& bytes) {
    const std::uint64_t bits = random();
    for (int b = 1; b < 6; ++b)
      bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
  };
  // Magnitudes from about 1E-33 to 1E-17: where the exponent form leaves the 128-bit integers.
  for (int i = 0; i < 2000; ++i) {
    Real6::Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(20 + random() % 55);
    randomSignificand(bytes);
    check(Real6::FromBytes(bytes));
  }
  // Next to every power of ten of the range, both signs.
  for (int k = -38; k <= 38; ++k) {
    const Real6 power = Real6::Constant("1E" + std::to_string(k));
    for (int steps = -3; steps <= 3; ++steps) {
      check(Neighbour(power, steps));
      check(Neighbour(power, steps).Negated());
    }
  }
  // Within a few units of a decimal half at 2 to 11 significant digits.
  for (int i = 0; i < 400; ++i) {
    const int digits = 2 + static_cast<int>(random() % 10);
    const int exponent = static_cast<int>(random() % 70) - 35;
    std::string text = std::to_string(1 + random() % 9);
    for (int j = 1; j < digits; ++j) text += static_cast<char>('0' + random() % 10);
    text += "5E" + std::to_string(exponent - digits);
    const Real6 half = Real6::Constant(text);
    for (int steps = -2; steps <= 2; ++steps) check(Neighbour(half, steps));
  }
  // Any Real6 at all (the exponent byte kept in a range whose fixed text fits 255 characters).
  for (int i = 0; i < 3000; ++i) {
    const std::uint64_t bits = random();
    Real6::Bytes bytes;
    for (int b = 0; b < 6; ++b)
      bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    check(Real6::FromBytes(bytes));
  }
  // Short binary fractions: exact decimal ties at the rounding place are frequent here.
  for (int i = 0; i < 3000; ++i) {
    const std::int64_t whole = static_cast<std::int64_t>(random() % 2000001) - 1000000;
    const int shift = static_cast<int>(random() % 24);
    const Real6 v =
        Real6::Div(Real6::FromInt(whole), Real6::FromInt(std::int64_t{1} << shift)).value;
    check(v);
  }
}

// FormatReal of any Real6 gives one of its three forms in the field: the star form of exactly W
// characters, or the fixed or exponent text of the value, right-aligned and never cut.
TEST(NumberPrinting, FormatRealFieldsOfAnyValue) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 1500; ++i) {
    const std::uint64_t bits = random();
    Real6::Bytes bytes;
    for (int b = 0; b < 6; ++b)
      bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    const Real6 v = Real6::FromBytes(bytes);
    for (const auto& [w, d] :
         {std::pair{12, 4}, std::pair{14, 4}, std::pair{8, 0}, std::pair{20, 11}}) {
      const std::string field = FormatReal(v, w, d).str();
      const std::string trimmed = field.substr(field.find_first_not_of(' '));
      if (v.Magnitude() > Real6::Constant("1.0E37")) {
        std::string stars(static_cast<std::size_t>(w), '*');
        stars[static_cast<std::size_t>(w - d - 1)] = '.';
        ASSERT_EQ(field, stars);
        continue;
      }
      const bool fixed = trimmed == OracleFixed(v, d);
      const bool exponent =
          trimmed == OracleExponent(v, std::clamp(w - 6, 2, 11)).substr(v.IsNegative() ? 0 : 1);
      ASSERT_TRUE(fixed || exponent)
          << v.ExactDecimal() << " (" << w << "," << d << "): '" << field << "'";
      // The fixed form is taken only while the integer part fits the field; a carry of the
      // rounding may add one character.
      ASSERT_LE(field.size(), static_cast<std::size_t>(w + 1)) << v.ExactDecimal();
      ASSERT_GE(field.size(), static_cast<std::size_t>(w)) << v.ExactDecimal();
      if (exponent && !fixed) {
        ASSERT_EQ(field.size(), static_cast<std::size_t>(w));
      }
    }
  }
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

// Between fixed and exponent form FormatReal decides by the count of the rounded divisions by
// 10; for the usual numbers it reads that count from the whole part it prints. Both must agree
// with the divisions and with the exact fixed text, most of all beside the powers of ten where
// the count reaches the field's limit.
TEST(NumberPrinting, FormatRealTakesTheFixedFormAsTheDivisionsCountSays) {
  const Real6 ten = Real6::FromInt(10);
  std::vector<Real6> values;
  for (int k = 0; k <= 9; ++k) {
    const Real6 power = Real6::Constant("1E" + std::to_string(k));
    for (int steps = -300; steps <= 300; ++steps) values.push_back(Neighbour(power, steps));
    for (int offset = -3; offset <= 3; ++offset) {
      values.push_back(Real6::Add(power, Real6::FromInt(offset)).value);
    }
  }
  for (int whole = 0; whole <= 2000; ++whole) values.push_back(Real6::FromInt(whole));
  std::mt19937_64 random(2026);
  for (int i = 0; i < 20000; ++i) {
    Real6::Bytes bytes;
    const std::uint64_t bits = random();
    for (int b = 0; b < 6; ++b)
      bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    bytes[0] = static_cast<std::uint8_t>(120 + bits % 50);  // about 1E-3 up to 1E11
    values.push_back(Real6::FromBytes(bytes));
  }
  for (const auto& [w, d] : {std::pair{12, 4}, std::pair{14, 4}, std::pair{12, 6}}) {
    const Real6 threshold =
        Real6::Mul(Real6::Constant("9.99"), RaiseToPower(ten, Real6::FromInt(1 - d))).value;
    for (const Real6 magnitude : values) {
      if (!magnitude.IsZero() && magnitude < threshold) continue;  // the small numbers' form
      for (const Real6 v : {magnitude, magnitude.Negated()}) {
        const int limit = v.IsNegative() ? w - d : w - d - 1;
        const std::string expected = RoundedDivisionsCount(v) < limit
                                         ? PadLeft(OracleFixed(v, d), w).str()
                                         : ExponentForm(v, w).str();
        ASSERT_EQ(FormatReal(v, w, d).str(), expected)
            << v.ExactDecimal() << " (" << w << "," << d << ")";
      }
    }
  }
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

// Beside the limits of the forms one unit of the last place decides: above 1.0E37 the stars,
// at or below 1.0E-37 the zero of the fixed form, below 0.01 the listing's exponent form.
TEST(NumberPrinting, FormsChangeAtTheLimitsThemselves) {
  const Real6 overflow = Real6::Constant("1.0E37");
  const Real6 zero = Real6::Constant("1.0E-37");
  for (const Real6 sign : {Real6::FromInt(1), Real6::FromInt(-1)}) {
    auto signed_ = [&sign](Real6 v) { return Real6::Mul(v, sign).value; };
    EXPECT_EQ(FormatReal(signed_(Neighbour(overflow, 1)), 12, 4).str(), "*******.****");
    EXPECT_EQ(FormatReal(signed_(overflow), 12, 4).str(),
              ExponentForm(signed_(overflow), 12).str());
    const std::string zeroField = sign.IsNegative() ? "     -0.0000" : "      0.0000";
    EXPECT_EQ(FormatReal(signed_(zero), 12, 4).str(), zeroField);
    EXPECT_EQ(FormatReal(signed_(Neighbour(zero, -1)), 12, 4).str(), zeroField);
    const Real6 aboveZero = signed_(Neighbour(zero, 1));
    EXPECT_EQ(FormatReal(aboveZero, 12, 4).str(), ExponentForm(aboveZero, 12).str());
  }
}

// The last step of both field rules: the fixed form exactly while the count of the rounded
// divisions (a minus sign counted) stays below the room, for any width and number of decimals,
// above all beside the powers of ten and at the ends of the range.
TEST(NumberPrinting, FixedOrExponentFormAsTheCountSays) {
  std::vector<Real6> values = {Real6(), Real6::Constant("170141183460314489226776631181521715200"),
                               Real6::Constant("2.9387358770557187699218413430556141945466638919"
                                               "3021880377187926569604314863681793212890625E-39")};
  for (int k = -38; k <= 38; ++k) {
    const Real6 power = Real6::Constant("1E" + std::to_string(k));
    for (int steps = -3; steps <= 3; ++steps) values.push_back(Neighbour(power, steps));
  }
  for (int whole = 0; whole <= 300; ++whole) values.push_back(Real6::FromInt(whole));
  std::mt19937_64 random(4);
  for (int i = 0; i < 5000; ++i) {  // about 1E-3 up to 1E7: the listings' usual numbers
    const std::uint64_t bits = random();
    Real6::Bytes bytes;
    for (int b = 0; b < 6; ++b)
      bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    bytes[0] = static_cast<std::uint8_t>(119 + bits % 35);
    values.push_back(Real6::FromBytes(bytes));
  }
  // The programs' fields, and the widths on both sides of those made in one fixed-size move.
  const std::pair<int, int> fields[] = {{12, 4}, {14, 4}, {11, 4}, {32, 4},  {33, 4},  {8, 0},
                                        {3, 1},  {2, 1},  {60, 4}, {20, 11}, {30, 13}, {45, 4}};
  for (const Real6 magnitude : values) {
    for (const Real6 v : {magnitude, magnitude.Negated()}) {
      for (const auto& [w, d] : fields) {
        const int room = v.IsNegative() ? w - d : w - d - 1;
        const std::string expected = CountIntegerDigits(v) < room
                                         ? PadLeft(OracleFixed(v, d), w).str()
                                         : ExponentForm(v, w).str();
        ASSERT_EQ(FixedOrExponentForm(v, w, d).str(), expected)
            << v.ExactDecimal() << " (" << w << "," << d << ")";
      }
    }
  }
}

// The fixed form with the programs' 4 decimals beside other counts of decimals: rounded at the
// fourth decimal, or at the 11th significant digit where that is coarser, ties away from zero.
TEST(NumberPrinting, FixedFormWithFourDecimalsAtItsEdges) {
  const Row rows[] = {
      {X, "1234567.03125", 1, 4, "1234567.0313"},  // a tie at the 11th digit, the 4th decimal
      {X, "-1234567.03125", 1, 4, "-1234567.0313"},
      {X, "12345678.0625", 1, 4, "12345678.0630"},  // a tie at the 11th digit, the 3rd decimal
      {X, "-12345678.0625", 1, 4, "-12345678.0630"},
      {X, "99999999999.5", 1, 4, "100000000000.0000"},  // the carry into a 12th digit
      {X, "9.99996", 12, 4, "     10.0000"},            // just below a power of ten
      {X, "0.99996", 12, 4, "      1.0000"},
      {X, "0.00006", 12, 4, "      0.0001"},
      {X, "4294967295.99995", 1, 4, "4294967296.0000"},  // the digits beyond 32 bits
      {X, "429496.7295", 1, 4, "429496.7295"},
      {X,
       "2."
       "93873587705571876992184134305561419454666389193021880377187926569604314863681793212890625E-"
       "39",
       12, 4, "      0.0000"},                              // 2^-128, the smallest Real6
      {X, "170141183460314489226776631181521715200", 1, 4,  // the largest Real6
       "170141183460000000000000000000000000000.0000"},
      {X, "-170141183460314489226776631181521715200", 60, 4,
       "               -170141183460000000000000000000000000000.0000"},
      {X, "0.03125", 1, 0, "0"},  // D = 0 rounds to a whole number
      {X, "2.5", 3, 0, "  3"},
      {X, "0.03125", 1, 12, "0.031250000000"},  // D > 11: at most 11 digits, zeros behind
      {F, "9999.99995", 12, 4, "  10000.0000"},
      {F, "-0.00998", 12, 4, "-9.98000E-03"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Apply(row), row.expected)
        << KindName(row.kind) << "(" << row.value << ", " << row.w << ", " << row.d << ")";
  }
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

// The fields with 4 decimals in 12 to 32 places are made the short way for 0 and magnitudes from
// 2^-6 below 10^6; beside both ends of that range, and beside the small numbers' limits below
// it, every field rule gives the text of the exact oracle. Written into a room with text behind
// it, a field takes exactly the length given and the text of its NumberField.
TEST(NumberPrinting, FieldsBesideTheEndsOfTheShortWay) {
  const Real6 ten = Real6::FromInt(10);
  std::vector<Real6> values = {Real6()};
  for (const char* edge : {"0.015625", "0.01", "0.00999", "1E6", "999999.99995"}) {
    for (int steps = -300; steps <= 300; ++steps) {
      values.push_back(Neighbour(Real6::Constant(edge), steps));
    }
  }
  for (const int w : {11, 12, 14, 32, 33}) {
    const Real6 threshold =
        Real6::Mul(Real6::Constant("9.99"), RaiseToPower(ten, Real6::FromInt(-3))).value;
    for (const Real6 magnitude : values) {
      for (const Real6 v : {magnitude, magnitude.Negated()}) {
        const int room = v.IsNegative() ? w - 4 : w - 4 - 1;
        const std::string byCount = CountIntegerDigits(v) < room
                                        ? PadLeft(OracleFixed(v, 4), w).str()
                                        : ExponentForm(v, w).str();
        ASSERT_EQ(FixedOrExponentForm(v, w, 4).str(), byCount) << v.ExactDecimal() << " w=" << w;
        const bool small = !v.IsZero() && v.Magnitude() < threshold;
        const std::string real = small ? ExponentForm(v, w).str() : byCount;
        ASSERT_EQ(FormatReal(v, w, 4).str(), real) << v.ExactDecimal() << " w=" << w;

        std::array<char, kFieldRoom + 8> line;
        line.fill('x');
        const std::size_t length = PutFormatReal(FieldRoom(line.data() + 3, kFieldRoom), v, w, 4);
        ASSERT_EQ(std::string(line.data() + 3, length), real) << v.ExactDecimal() << " w=" << w;
        ASSERT_EQ(std::string(line.data(), 3), "xxx");
      }
    }
  }
}

}  // namespace
}  // namespace toolkit

namespace toolkit {
namespace {

// The key of a magnitude is its exponent field above its mantissa without the hidden 1, whatever
// the sign, and neighbouring values have neighbouring keys.
TEST(NumberPrinting, MagnitudeKeyIsTheExponentAboveTheMantissa) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t bits = random();
    Real6::Bytes bytes;
    for (int b = 0; b < 6; ++b)
      bytes[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
    if (bytes[0] == 0 || bytes[0] == 255) bytes[0] = 129;
    const Real6 v = Real6::FromBytes(bytes);
    const std::uint64_t fields = (static_cast<std::uint64_t>(v.BiasedExponent()) << 39) |
                                 (v.Significand() & ((std::uint64_t{1} << 39) - 1));
    ASSERT_EQ(MagnitudeKey(v), fields) << v.ExactDecimal();
    ASSERT_EQ(MagnitudeKey(v.Negated()), fields) << v.ExactDecimal();
    ASSERT_EQ(MagnitudeKey(Neighbour(v, 1)), fields + 1) << v.ExactDecimal();
  }
  EXPECT_EQ(MagnitudeKey(Real6()), 0u);
}

}  // namespace
}  // namespace toolkit
