#include "toolkit/real6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "tests/support/real6_values.h"

using testing_support::kAllOnes;
using testing_support::Make;
using testing_support::Pow2;
using toolkit::Real6;

namespace {

// (1 + f * 2^-39) * 2^k: the f-th neighbour above 2^k.
Real6 Above(int k, std::uint64_t f) { return Make(false, k + 129, (std::uint64_t{1} << 39) + f); }

// (2^40 - 1) * 2^87, just below 2^127. It has both the highest exponent and an odd significand, so
// half a unit more already overflows.
const Real6 kLargest = Make(false, 255, kAllOnes);
// Biased exponent 1 with an empty mantissa. Exponent 0 is reserved for zero, so no non-zero value
// lies closer to zero than this.
const Real6 kSmallest = Pow2(-128);
const Real6 kOne = Real6::FromInt(1);
const Real6 kTwo = Real6::FromInt(2);

// Unwraps a result that must be in range. The check is non-fatal: after an unexpected overflow the
// test goes on with the returned value, so a second failure at the caller may merely follow from
// this one.
Real6 Value(Real6::Result r) {
  EXPECT_FALSE(r.overflow);
  return r.value;
}

// Overflow is reported by the flag alone; the value that comes with it is zero, not the largest
// number or an infinity.
void ExpectOverflow(Real6::Result r) {
  EXPECT_TRUE(r.overflow);
  EXPECT_TRUE(r.value.IsZero());
}

// Zero has one canonical form, six zero bytes. Comparing the bytes also catches a stray sign or
// leftover mantissa bits that a test of the exponent alone would miss.
void ExpectPositiveZero(Real6 v) {
  EXPECT_TRUE(v.IsZero());
  EXPECT_FALSE(v.IsNegative());
  EXPECT_EQ(v.ToBytes(), Real6::Bytes{});
}

}  // namespace

// Fixes the stored format against literal bytes, independently of the helper that builds operands.
// For 3 = 1.5 * 2 the exponent is 129 + 1 = 0x82, and the fraction 0.5 sets the highest mantissa
// bit, giving 0x40 in the last byte; a negative number adds 0x80 there.
TEST(Real6Bytes, LayoutOfKnownValues) {
  EXPECT_EQ(kOne.ToBytes(), (Real6::Bytes{0x81, 0, 0, 0, 0, 0}));
  const Real6 minusTwoAndHalf = Value(Real6::Div(Real6::FromInt(-5), kTwo));
  EXPECT_EQ(minusTwoAndHalf.ToBytes(), (Real6::Bytes{0x82, 0, 0, 0, 0, 0xA0}));
  EXPECT_EQ(Real6{}.ToBytes(), Real6::Bytes{});
  EXPECT_EQ(kLargest.ToBytes(), (Real6::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(kSmallest.Negated().ToBytes(), (Real6::Bytes{0x01, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(Real6::FromInt(3).ToBytes(), (Real6::Bytes{0x82, 0, 0, 0, 0, 0x40}));
  EXPECT_EQ(Real6::FromInt(-1).ToBytes(), (Real6::Bytes{0x81, 0, 0, 0, 0, 0x80}));
}

TEST(Real6Bytes, RoundTripAndZeroExponentMeansZero) {
  // The samples need non-zero exponents, since only those keep their bytes unchanged. The third,
  // exponent 1 with an empty mantissa, is the smallest positive value and must not be taken for
  // zero.
  const Real6::Bytes samples[] = {{0x81, 0x01, 0x02, 0x03, 0x04, 0x85},
                                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                  {0x01, 0, 0, 0, 0, 0},
                                  {0x90, 0xAA, 0x55, 0xAA, 0x55, 0x2A}};
  for (const auto& b : samples) EXPECT_EQ(Real6::FromBytes(b).ToBytes(), b);
  // Any mantissa or sign bits under a zero exponent still read as (positive) zero.
  const Real6 z = Real6::FromBytes({0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
  ExpectPositiveZero(z);
  EXPECT_EQ(z, Real6{});
}

TEST(Real6FromInt, ExactUpTo2To40ThenNearestEven) {
  struct Case {
    std::int64_t in;
    double expected;
  };
  const Case cases[] = {
      {0, 0.0},
      {1, 1.0},
      {-7, -7.0},
      {86399, 86399.0},
      {(std::int64_t{1} << 40) - 1, 1099511627775.0},
      {std::int64_t{1} << 40, 1099511627776.0},
      {(std::int64_t{1} << 40) + 1, 1099511627776.0},  // tie: to the even 2^40
      {(std::int64_t{1} << 40) + 3, 1099511627780.0},  // tie: to the even 2^40 + 4
      {(std::int64_t{1} << 40) + 5, 1099511627780.0},
      {std::numeric_limits<std::int64_t>::max(), 9223372036854775808.0},
      {std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0},
  };
  for (const auto& c : cases) EXPECT_EQ(Real6::FromInt(c.in).ToDouble(), c.expected) << c.in;
}

// FromInt packs integers below 2^40 directly and rounds the others; both must give the nearest
// Real6 of the decimal text, bit for bit, at every width and on both sides of 2^40.
TEST(Real6FromInt, EqualsTheNearestValueOfTheDecimalText) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 random(40);
  for (int round = 0; round < 20000; ++round) {
    // Choosing the bit width first spreads the samples over small and large magnitudes; uniform
    // 64-bit values would almost never fall below 2^40. With widths 1 to 62 the shift count stays
    // within 2 to 63, and negating the value cannot overflow.
    const int width = 1 + static_cast<int>(random() % 62);
    auto value = static_cast<std::int64_t>(random() >> (64 - width));
    if (random() % 2 == 0) value = -value;
    const Real6::Parsed nearest = Real6::FromDecimal(std::to_string(value));
    ASSERT_TRUE(nearest.ok);
    EXPECT_EQ(Real6::FromInt(value).ToBytes(), nearest.value.ToBytes()) << value;
  }
}

TEST(Real6Arith, RoundsTiesToEven) {
  // 1 + 2^-40 lies halfway between 1 and its upper neighbour; 1 is even.
  EXPECT_EQ(Value(Real6::Add(kOne, Pow2(-40))), kOne);
  // (1 + 2^-39) + 2^-40: halfway, the upper neighbour 1 + 2^-38 is the even one.
  EXPECT_EQ(Value(Real6::Add(Above(0, 1), Pow2(-40))), Above(0, 2));
  // A hair above halfway rounds up.
  EXPECT_EQ(Value(Real6::Add(kOne, Above(-40, 1))), Above(0, 1));
  // Below 1 the spacing is 2^-40: 1 - 2^-41 is halfway between 1 - 2^-40 (odd) and 1.
  EXPECT_EQ(Value(Real6::Sub(kOne, Pow2(-41))), kOne);
  // Slightly more than halfway below 1, so the result drops to 1 - 2^-40, the all-ones significand
  // one exponent lower.
  EXPECT_EQ(Value(Real6::Sub(kOne, Above(-41, 1))), Make(false, 128, kAllOnes));
  // Multiplication: (1 + 2^-20)^2 = 1 + 2^-19 + 2^-40, a tie that goes down to even.
  EXPECT_EQ(Value(Real6::Mul(Above(0, std::uint64_t{1} << 19), Above(0, std::uint64_t{1} << 19))),
            Above(0, std::uint64_t{1} << 20));
  // A product whose rounded-away bits are half plus 2^-40 of a unit: the excess lies far below
  // the half bit and must still round up (0x...552 would be the even neighbour).
  EXPECT_EQ(Value(Real6::Mul(Make(false, 129, 0xFFFFFFFFFD), Make(false, 129, 0xD555555555))),
            Make(false, 130, 0xD555555553));
  // Division: 1/3 is never a tie; it rounds to nearest.
  EXPECT_EQ(Value(Real6::Div(kOne, Real6::FromInt(3))).ToDouble(), 0x1.5555555556p-2);
}

TEST(Real6Arith, CarriesIntoANewExponent) {
  const Real6 justBelowTwo = Make(false, 129, kAllOnes);         // 2 - 2^-39
  const Real6 two = Value(Real6::Add(justBelowTwo, Pow2(-40)));  // tie, odd: up
  EXPECT_EQ(two, kTwo);
  EXPECT_EQ(two.BiasedExponent(), 130);
  // Doubling changes only the exponent, so the all-ones significand must come through without
  // rounding.
  EXPECT_EQ(Value(Real6::Add(justBelowTwo, justBelowTwo)), Make(false, 130, kAllOnes));
  // The exact square is 4 - 2^-37 + 2^-78. The spacing below 4 is 2^-38, so the last term is
  // rounded away.
  EXPECT_EQ(Value(Real6::Mul(justBelowTwo, justBelowTwo)).ToDouble(), 4.0 - 0x1p-37);
  EXPECT_EQ(Value(Real6::Add(Real6::FromInt(1), Real6::FromInt(1))).BiasedExponent(), 130);
}

// A zero result must lose its sign, whether it comes from cancellation, from a zero factor or
// dividend, or from negating zero itself.
TEST(Real6Arith, CancellationGivesPositiveZero) {
  const Real6 x = Above(17, 12345);
  ExpectPositiveZero(Value(Real6::Sub(x, x)));
  ExpectPositiveZero(Value(Real6::Add(x.Negated(), x)));
  ExpectPositiveZero(Value(Real6::Sub(x.Negated(), x.Negated())));
  ExpectPositiveZero(Value(Real6::Mul(x.Negated(), Real6{})));
  ExpectPositiveZero(Value(Real6::Div(Real6{}, x.Negated())));
  ExpectPositiveZero(Real6{}.Negated());
  ExpectPositiveZero(Value(Real6::Sub(Real6{}, Real6{})));
  // Massive cancellation keeps every bit of the difference.
  EXPECT_EQ(Value(Real6::Sub(Above(0, 1), kOne)), Pow2(-39));
  EXPECT_EQ(Value(Real6::Sub(kOne, Make(false, 128, kAllOnes))), Pow2(-40));
}

// Zero has no hidden bit, so it cannot be aligned and added like other operands. The non-zero
// operand must come back unchanged, or negated when it is subtracted from zero.
TEST(Real6Arith, ZeroOperands) {
  const Real6 x = Above(-3, 777).Negated();
  EXPECT_EQ(Value(Real6::Add(x, Real6{})), x);
  EXPECT_EQ(Value(Real6::Add(Real6{}, x)), x);
  EXPECT_EQ(Value(Real6::Sub(Real6{}, x)), x.Negated());
  EXPECT_EQ(Value(Real6::Sub(x, Real6{})), x);
}

TEST(Real6Range, LargestValueAndOverflow) {
  EXPECT_EQ(kLargest.ToDouble(), 0x1.fffffffffep126);
  ExpectOverflow(Real6::Add(kLargest, kLargest));
  ExpectOverflow(Real6::Sub(kLargest.Negated(), kLargest));
  ExpectOverflow(Real6::Mul(kLargest, kTwo));
  // 2^127 would need the biased exponent 256, one more than the byte holds. The last check of this
  // test, 2^63 * 2^63 = 2^126, is the highest power of two that still fits.
  ExpectOverflow(Real6::Mul(Pow2(64), Pow2(63)));
  ExpectOverflow(Real6::Div(kLargest, Pow2(-1)));
  ExpectOverflow(Real6::Div(Pow2(126), Pow2(-1)));
  // Half the spacing at the top (2^86) is a tie and rounds up (the largest is odd): overflow.
  ExpectOverflow(Real6::Add(kLargest, Pow2(86)));
  // Just under half the spacing rounds back to the largest.
  EXPECT_EQ(Value(Real6::Add(kLargest, Make(false, 85 + 129, kAllOnes))), kLargest);
  EXPECT_EQ(Value(Real6::Mul(Pow2(63), Pow2(63))), Pow2(126));
}

TEST(Real6Range, SmallestValueAndUnderflowToZero) {
  EXPECT_EQ(kSmallest.ToDouble(), 0x1p-128);
  EXPECT_EQ(Value(Real6::Mul(Pow2(-64), Pow2(-64))), kSmallest);
  EXPECT_EQ(Value(Real6::Div(Pow2(-2), Pow2(126))), kSmallest);
  // Underflow is not an error: the result is a plain zero with the overflow flag clear. There are
  // no denormal numbers between zero and 2^-128.
  ExpectPositiveZero(Value(Real6::Div(kSmallest, kTwo)));
  ExpectPositiveZero(Value(Real6::Mul(kSmallest.Negated(), Pow2(-1))));
  // (1 - 2^-20)(1 + 2^-20) 2^-128 = 2^-128 (1 - 2^-40) rounds to itself, below 2^-128: zero.
  ExpectPositiveZero(Value(Real6::Mul(Make(false, 128, kAllOnes << 20 & kAllOnes),
                                      Above(-128, std::uint64_t{1} << 19))));
  // (1 - 2^-21)(1 + 2^-21) 2^-128 = 2^-128 (1 - 2^-42) rounds up to 2^-128 itself.
  EXPECT_EQ(Value(Real6::Mul(Make(false, 128, kAllOnes << 19 & kAllOnes),
                             Above(-128, std::uint64_t{1} << 18))),
            kSmallest);
  // Subtraction landing just below the boundary: 2^-127 - (2^-128 + 2^-167) = 2^-128 - 2^-167.
  ExpectPositiveZero(Value(Real6::Sub(Pow2(-127), Above(-128, 1))));
  // The same subtraction one power of two higher stays in range and is exact: 2^-126 - (2^-127 +
  // 2^-166) = 2^-127 - 2^-166.
  EXPECT_EQ(Value(Real6::Sub(Pow2(-126), Above(-127, 1))), Make(false, 1, kAllOnes - 1));
  // The difference, 2^-167, is below the range, so two unequal numbers can subtract to zero. A
  // zero difference therefore does not prove equality.
  EXPECT_EQ(Value(Real6::Sub(Above(-128, 1), kSmallest)), Real6{});
}

// Zero divided by zero is treated like any other division by zero, since the format has no value
// for an undefined result.
TEST(Real6Arith, DivisionByZeroIsOverflow) {
  ExpectOverflow(Real6::Div(kOne, Real6{}));
  ExpectOverflow(Real6::Div(Real6{}, Real6{}));
  ExpectOverflow(Real6::Div(kLargest.Negated(), Real6{}));
}

TEST(Real6Arith, SignsOfProductsAndQuotients) {
  // Operands and results are small and exactly representable, so only the sign handling can make
  // these fail.
  const Real6 a = Real6::FromInt(-6);
  const Real6 b = Real6::FromInt(4);
  EXPECT_EQ(Value(Real6::Mul(a, b)).ToDouble(), -24.0);
  EXPECT_EQ(Value(Real6::Mul(a, a)).ToDouble(), 36.0);
  EXPECT_EQ(Value(Real6::Div(a, b)).ToDouble(), -1.5);
  EXPECT_EQ(Value(Real6::Div(a, a)).ToDouble(), 1.0);
  EXPECT_EQ(Value(Real6::Add(a, b)).ToDouble(), -2.0);
  EXPECT_EQ(Value(Real6::Sub(b, a)).ToDouble(), 10.0);
  EXPECT_EQ(Value(Real6::Sub(a, b)).ToDouble(), -10.0);
}

TEST(Real6Compare, TotalOrderWithSignedValues) {
  // Must stay strictly ascending without duplicates, because the expected outcome of each
  // comparison is taken from the two indices. Neighbours include pairs that differ only in the
  // lowest mantissa bit, and 1 - 2^-40 next to 1, where the smaller number has the larger mantissa
  // and the exponent must decide.
  const std::vector<Real6> ascending = {kLargest.Negated(),
                                        Real6::FromInt(-2),
                                        Make(true, 128, kAllOnes),
                                        kSmallest.Negated(),
                                        Real6{},
                                        kSmallest,
                                        Above(-128, 1),
                                        Make(false, 128, kAllOnes),
                                        kOne,
                                        Above(0, 1),
                                        kTwo,
                                        kLargest};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const Real6 a = ascending[i];
      const Real6 b = ascending[j];
      EXPECT_EQ(a < b, i < j) << i << " " << j;
      EXPECT_EQ(a == b, i == j) << i << " " << j;
      EXPECT_EQ(a <= b, i <= j);
      EXPECT_EQ(a > b, i > j);
      EXPECT_EQ(a >= b, i >= j);
    }
  }
}

TEST(Real6Unary, NegatedMagnitudeWholePart) {
  const Real6 x = Value(Real6::Div(Real6::FromInt(-5), kTwo));
  EXPECT_EQ(x.Negated().ToDouble(), 2.5);
  EXPECT_EQ(x.Magnitude().ToDouble(), 2.5);
  EXPECT_EQ(x.Negated().Magnitude().ToDouble(), 2.5);
  EXPECT_TRUE(x.IsNegative());
  ExpectPositiveZero(Real6{}.Magnitude());

  struct Case {
    Real6 in;
    double whole;
  };
  // The whole part is cut toward zero, so -2.5 gives -2, not -3. At biased exponent 167 the lowest
  // significand bit is worth 0.5 and is cleared; from 168 on there are no fraction bits and the
  // value must pass through unchanged.
  const Case cases[] = {
      {x, -2.0},
      {x.Negated(), 2.0},
      {Make(false, 128, kAllOnes), 0.0},
      {Make(true, 128, kAllOnes), 0.0},
      {kOne, 1.0},
      {Make(false, 129, kAllOnes), 1.0},
      {Make(false, 167, kAllOnes), 549755813887.0},  // 2^39 - 0.5
      {Make(false, 168, kAllOnes), 1099511627775.0},
      {kLargest, 0x1.fffffffffep126},
      {kSmallest, 0.0},
      {Real6{}, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.in.WholePart().ToDouble(), c.whole) << c.in.ToDouble();
    // As doubles, -0.0 equals 0.0, so the comparison above would accept a negative zero, for
    // instance from -(1 - 2^-40).
    if (c.whole == 0.0) ExpectPositiveZero(c.in.WholePart());
  }
}

// Real6Arithmetic returns plain values and collects overflow in a flag, so a chain of operations
// can be checked once at the end. That works only if a later success leaves the flag set, as the
// multiplication after the division by zero shows.
TEST(Real6Arithmetic, OverflowIsSticky) {
  toolkit::Real6Arithmetic arith;
  const Real6 y = arith.Add(kOne, kTwo);
  EXPECT_EQ(y.ToDouble(), 3.0);
  EXPECT_FALSE(arith.overflowed());
  EXPECT_TRUE(arith.Div(y, Real6{}).IsZero());
  EXPECT_TRUE(arith.overflowed());
  EXPECT_EQ(arith.Mul(y, y).ToDouble(), 9.0);
  EXPECT_TRUE(arith.overflowed());
}

namespace {

// 2^-128 (1 - 2^-41): halfway between 2^-128 and the unrepresentable 2^-128 (1 - 2^-40) below it.
const char* const kBoundaryMidpoint =
    "2."
    "9387358770543823875667952452325439263130881509908112053318267413470621798907377328084126848206"
    "647508732203277759"
    "253978729248046875E-39";

// The expected result is kept as decimal text because each Real6 has a finite decimal expansion,
// so a wrong last bit shows up as different digits.
struct DecimalCase {
  const char* text;
  const char* exact;  // ExactDecimal of the result; "overflow" for an overflow
};

}  // namespace

TEST(Real6FromDecimal, NearestValueOfAcceptedTexts) {
  // Digits may be missing on one side of the point but not on both, and the exponent letter may be
  // in either case. The huge exponents do not fit in 64 bits, so the parser must not let them wrap
  // around. Ties are decided from the complete text: the midpoint at the top of the range goes up
  // into overflow, while the same number less 0.001 goes back to the largest value.
  const DecimalCase cases[] = {
      {"1.0", "1"},
      {"-2.5", "-2.5"},
      {"3", "3"},
      {"5.", "5"},
      {".5", "0.5"},
      {"+12", "12"},
      {"-0", "0"},
      {"-0.000E+5", "0"},
      {"1E3", "1000"},
      {"1e3", "1000"},
      {"2.5E-1", "0.25"},
      {"0.1", "0.1000000000000227373675443232059478759765625"},
      {"1.0E-7", "0.000000099999999999948220585910263480400317348539829254150390625"},
      {"0.01", "0.0100000000000051159076974727213382720947265625"},
      {"9.99", "9.990000000005238689482212066650390625"},
      {"1.0E37", "9999999999997247579694765916372860928"},
      {"1.7E38", "170000000000001565887595605745326882816"},
      // The largest value, the tie above it (to even: overflow), and just below the tie.
      {"170141183460314489226776631181521715200", "170141183460314489226776631181521715200"},
      {"170141183460391860479231967448702910464", "overflow"},
      {"170141183460391860479231967448702910463.999", "170141183460314489226776631181521715200"},
      {"1.8E38", "overflow"},
      {"1E39", "overflow"},
      {"-1E99999999999999999999", "overflow"},
      {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000",
       "overflow"},
      // 2^-128 itself, the tie just below it (to even: 2^-128), and less than that: 0.
      {"2."
       "93873587705571876992184134305561419454666389193021880377187926569604314863681793212890625E-"
       "39",
       "0."
       "0000000000000000000000000000000000000029387358770557187699218413430556141945466638919302188"
       "0377187926569604"
       "314863681793212890625"},
      {kBoundaryMidpoint,
       "0."
       "0000000000000000000000000000000000000029387358770557187699218413430556141945466638919302188"
       "0377187926569604"
       "314863681793212890625"},
      {"2."
       "9387358770543823875667952452325439263130881509908112053318267413470621798907377328084126848"
       "2066475087322032777"
       "59253978729248046874999E-39",
       "0"},
      {"2.9E-39", "0"},
      {"1E-99999999999999999999", "0"},
      {"0."
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00001",
       "0"},
      // Digits far beyond the significant ones still decide a rounding: 1 + 2^-40 is a tie (to 1),
      // anything above it goes up.
      {"1.0000000000009094947017729282379150390625", "1"},
      {"1."
       "0000000000009094947017729282379150390625000000000000000000000000000000000000000000000000000"
       "0000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000001",
       "1.000000000001818989403545856475830078125"},
  };
  for (const auto& c : cases) {
    const Real6::Parsed p = Real6::FromDecimal(c.text);
    EXPECT_TRUE(p.ok) << c.text;
    // Overflow is separate from a syntax error: the text is well formed, so ok stays true.
    if (std::string(c.exact) == "overflow") {
      EXPECT_TRUE(p.overflow) << c.text;
      EXPECT_TRUE(p.value.IsZero());
    } else {
      EXPECT_FALSE(p.overflow) << c.text;
      EXPECT_EQ(p.value.ExactDecimal(), c.exact) << c.text;
      // ExactDecimal gives "0" for zero, so the bytes are checked too, for texts such as "-0" and
      // for negative zeros with an exponent.
      if (p.value.IsZero()) ExpectPositiveZero(p.value);
    }
  }
  EXPECT_EQ(Real6::FromDecimal("-2.5").value.ToBytes(), (Real6::Bytes{0x82, 0, 0, 0, 0, 0xA0}));
}

TEST(Real6FromDecimal, RefusesOtherTexts) {
  // The whole text has to be a number: spaces around it, a second point or sign, and an exponent
  // without digits are refused. Thus "5." is accepted by the previous test but "5.E" is not.
  const char* const bad[] = {"",    "+",     "-",   ".",   "+.",   "1.2.3", "1E",  "1E+",
                             "E5",  "1 ",    " 1",  "1,5", "0x10", "1E5.5", "--1", "1e-",
                             "1D5", "1E5E5", "+-1", "5.E", "1.5-", "inf",   "nan"};
  for (const char* text : bad) {
    const Real6::Parsed p = Real6::FromDecimal(text);
    EXPECT_FALSE(p.ok) << '"' << text << '"';
    // A refused text is reported only through ok, so callers have to look at ok before they read
    // overflow or the value.
    EXPECT_FALSE(p.overflow) << text;
    EXPECT_TRUE(p.value.IsZero()) << text;
  }
}

// A number taken apart gives what its text gives: digits with leading zeros, zero, the limits
// of the range, and more digits than are kept (a non-zero digit far behind still counts).
TEST(Real6FromDigits, SameAsTheDecimalText) {
  const std::string many = "1" + std::string(299, '0');
  // The value is digits * 10^exponent10 with the digits read as one integer, so "2353" with -2 is
  // 23.53. Leading zeros do not change it, and the sign is given separately.
  const struct {
    bool negative;
    std::string digits;
    long long exponent10;
    std::string text;
  } cases[] = {
      {false, "2353", -2, "23.53"},
      {true, "0007", 0, "-7"},
      {false, "", 5, "0"},
      {true, "000", -3, "-0.000"},
      {false, "17", 37, "17E37"},    // overflow
      {false, "29", -40, "29E-40"},  // below the smallest
      {false, "1", -39, "1E-39"},
      {false, "12345678901234567890123", -20, "123.45678901234567890123"},
      {false, many, -299, "1." + std::string(299, '0')},
      {false, many + "1", -300, "1." + std::string(299, '0') + "1"},
      {true, "4503599627370497", -4, "-450359962737.0497"},
  };
  for (const auto& c : cases) {
    const Real6::Parsed got = Real6::FromDigits(c.negative, c.digits, c.exponent10);
    const Real6::Parsed want = Real6::FromDecimal(c.text);
    // If the reference text itself were refused, the comparisons below would mean nothing, so the
    // test stops here.
    ASSERT_TRUE(want.ok) << c.text;
    EXPECT_TRUE(got.ok) << c.text;
    EXPECT_EQ(got.overflow, want.overflow) << c.text;
    EXPECT_EQ(got.value.ToBytes(), want.value.ToBytes()) << c.text;
  }
}

// Constant has no way to report an error, so malformed text and a value out of range both end the
// process. The death checks run the call in a child process, which keeps the test program alive.
TEST(Real6Constant, GivesTheNearestValueAndRefusesBadTexts) {
  EXPECT_EQ(Real6::Constant("1.0E-7"), Real6::FromDecimal("1.0E-7").value);
  EXPECT_EQ(Real6::Constant("10.0"), Real6::FromInt(10));
  EXPECT_DEATH(Real6::Constant("1.0E-7x"), "");
  EXPECT_DEATH(Real6::Constant("1.0E39"), "");
}

TEST(Real6ExactDecimal, AllDigitsOfTheValue) {
  struct Case {
    Real6 in;
    const char* text;
  };
  // An odd multiple of 2^-n needs exactly n digits after the point. So 1 - 2^-40 takes 40 digits,
  // and the last case, (2^40 - 1) * 2^-167, takes 167, the most a value can need. Large and tiny
  // numbers are written out in full, without an exponent or trailing zeros in the fraction.
  const Case cases[] = {
      {Real6{}, "0"},
      {kOne, "1"},
      {Real6::FromInt(-86399), "-86399"},
      {Pow2(-1).Negated(), "-0.5"},
      {Value(Real6::Div(kOne, Real6::FromInt(3))), "0.33333333333348491578362882137298583984375"},
      {Make(false, 128, kAllOnes), "0.9999999999990905052982270717620849609375"},
      {kLargest, "170141183460314489226776631181521715200"},
      {Pow2(126), "85070591730234615865843651857942052864"},
      {kSmallest.Negated(),
       "-0."
       "0000000000000000000000000000000000000029387358770557187699218413430556141945466638919302188"
       "0377187926569604"
       "314863681793212890625"},
      {Make(false, 1, kAllOnes),
       "0."
       "0000000000000000000000000000000000000058774717541060920104234982948189473161590248201028072"
       "1378354843399616"
       "242228931506697583823928265900349288131110370159149169921875"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.in.ExactDecimal(), c.text);
}

// The kernels against the single operations in the same order: random values of every scale
// and sign, with zeros, exact cancellations, results rounding below 2^-128 and overflows mixed
// in.
class Real6Kernels : public ::testing::Test {
 protected:
  Real6 Any() {
    switch (engine_() % 8) {
      case 0:
        return Real6();
      case 1:  // near 1, so that sums cancel and carry
        return Make(engine_() % 2 != 0, 128 + static_cast<int>(engine_() % 3),
                    (std::uint64_t{1} << 39) | (engine_() & kAllOnes));
      case 3:  // all ones or nearly: products that round up to the next power of two
        return Make(engine_() % 2 != 0, 127 + static_cast<int>(engine_() % 4),
                    kAllOnes - engine_() % 4);
      case 2:  // at the ends of the range
        return Make(engine_() % 2 != 0,
                    engine_() % 2 != 0 ? 1 + static_cast<int>(engine_() % 20)
                                       : 235 + static_cast<int>(engine_() % 21),
                    (std::uint64_t{1} << 39) | (engine_() & kAllOnes));
      default:
        return Make(engine_() % 2 != 0, 100 + static_cast<int>(engine_() % 60),
                    (std::uint64_t{1} << 39) | (engine_() & kAllOnes));
    }
  }
  std::vector<Real6> Values(std::size_t n) {
    std::vector<Real6> v(n);
    for (Real6& x : v) x = Any();
    return v;
  }
  std::mt19937_64 engine_{20240611};
};

TEST_F(Real6Kernels, AddMultipleIsMulThenAddForEachEntry) {
  int overflows = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const std::size_t n = 1 + engine_() % 30;
    std::vector<Real6> row = Values(n);
    const std::vector<Real6> source = Values(n);
    const Real6 factor = Any();
    std::vector<Real6> expected = row;
    bool overflow = false;
    for (std::size_t c = 0; c < n && !overflow; ++c) {
      const Real6::Result product = Real6::Mul(source[c], factor);
      const Real6::Result sum = Real6::Add(expected[c], product.value);
      overflow = product.overflow || sum.overflow;
      expected[c] = sum.value;
    }
    const toolkit::Real6Range range = toolkit::AddMultiple(row, source.data(), factor);
    ASSERT_EQ(range == toolkit::Real6Range::kOverflow, overflow) << "trial " << trial;
    if (overflow) {
      ++overflows;
      continue;  // the row is only part done
    }
    for (std::size_t c = 0; c < n; ++c) {
      ASSERT_EQ(row[c], expected[c])
          << "trial " << trial << ", entry " << c << ": " << row[c].ExactDecimal() << " instead of "
          << expected[c].ExactDecimal();
    }
  }
  EXPECT_GT(overflows, 0);
}

TEST_F(Real6Kernels, SumOfProductsIsMulThenAddInOrder) {
  int overflows = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const std::size_t n = engine_() % 26;
    const std::ptrdiff_t stride = 1 + static_cast<std::ptrdiff_t>(engine_() % 3);
    const std::vector<Real6> x = Values(n);
    const std::vector<Real6> y = Values(n * static_cast<std::size_t>(stride) + 1);
    Real6 expected;
    bool overflow = false;
    for (std::size_t k = 0; k < n && !overflow; ++k) {
      const Real6::Result product = Real6::Mul(x[k], y[k * static_cast<std::size_t>(stride)]);
      const Real6::Result sum = Real6::Add(product.value, expected);
      overflow = product.overflow || sum.overflow;
      expected = sum.value;
    }
    const Real6::Result got = toolkit::SumOfProducts(x, y.data(), stride);
    ASSERT_EQ(got.overflow, overflow) << "trial " << trial;
    if (overflow) {
      ++overflows;
      EXPECT_TRUE(got.value.IsZero());
    } else {
      ASSERT_EQ(got.value, expected) << "trial " << trial << ": " << got.value.ExactDecimal()
                                     << " instead of " << expected.ExactDecimal();
    }
  }
  EXPECT_GT(overflows, 0);
}

// One multiply-add at a time against Mul then Add, many times over: operands chosen so that c
// lies at every distance from the product, from far below to far above, at the ends of the
// range, with significands of few bits (exact sums, ties) or all ones (carries), and c the
// negated product or its neighbours (cancellations).
class Real6MultiplyAdd : public ::testing::Test {
 protected:
  std::uint64_t Significand() {
    switch (engine_() % 4) {
      case 0: {  // few bits: sums that are exact or exactly halfway
        std::uint64_t s = std::uint64_t{1} << 39;
        for (int bits = static_cast<int>(engine_() % 3); bits > 0; --bits) {
          s |= std::uint64_t{1} << (engine_() % 39);
        }
        return s;
      }
      case 1:  // all ones or nearly: carries into the next power of two
        return kAllOnes - engine_() % 3;
      default:
        return (std::uint64_t{1} << 39) | (engine_() & kAllOnes);
    }
  }
  int Exponent() {
    switch (engine_() % 4) {
      case 0:  // at the ends of the range
        return engine_() % 2 != 0 ? 1 + static_cast<int>(engine_() % 70)
                                  : 186 + static_cast<int>(engine_() % 70);
      case 1:
        return 1 + static_cast<int>(engine_() % 255);
      default:  // near 1
        return 119 + static_cast<int>(engine_() % 21);
    }
  }
  Real6 Factor() { return Make(engine_() % 2 != 0, Exponent(), Significand()); }
  // An accumulated value for the product of a and f: of any size, or near the product.
  Real6 Accumulated(Real6 a, Real6 f) {
    const Real6::Result product = Real6::Mul(a, f);
    const bool negative = engine_() % 2 != 0;
    if (product.overflow || product.value.IsZero() || engine_() % 4 == 0) {
      return engine_() % 16 == 0 ? Real6() : Make(negative, Exponent(), Significand());
    }
    const int exponent = product.value.BiasedExponent();
    switch (engine_() % 4) {
      case 0: {  // the product itself or a neighbour, with either sign
        const std::uint64_t s = product.value.Significand() + engine_() % 3 - 1;
        return Make(negative, exponent, s < (std::uint64_t{1} << 39) ? kAllOnes : s & kAllOnes);
      }
      default: {  // within 64 binades of it
        const int e = exponent + static_cast<int>(engine_() % 129) - 64;
        return e < 1 || e > 255 ? Real6() : Make(negative, e, Significand());
      }
    }
  }
  std::mt19937_64 engine_{20250102};
};

// Whether the exact c + p lies halfway between two neighbouring Real6 values.
bool IsTie(Real6 c, Real6 p) {
  if (c.IsZero() || p.IsZero()) return false;
  const int distance = c.BiasedExponent() - p.BiasedExponent();
  if (distance > 80 || distance < -80) return false;  // the smaller below a quarter of an ulp
  __extension__ typedef unsigned __int128 U128;
  const int low = std::min(c.BiasedExponent(), p.BiasedExponent());
  const U128 x = static_cast<U128>(c.Significand()) << (c.BiasedExponent() - low);
  const U128 y = static_cast<U128>(p.Significand()) << (p.BiasedExponent() - low);
  const U128 sum = c.IsNegative() == p.IsNegative() ? x + y : (x > y ? x - y : y - x);
  int length = 0;
  while (length < 128 && (sum >> length) != 0) ++length;
  if (length <= 40) return false;  // exact
  const U128 below = sum & ((U128{1} << (length - 40)) - 1);
  return below == U128{1} << (length - 41);
}

TEST_F(Real6MultiplyAdd, EachKernelStepIsMulThenAdd) {
  const Real6 unit[2] = {kOne, kOne};
  int overflows = 0;
  int cancellations = 0;
  int ties = 0;
  int absorbed = 0;   // a non-zero product below half an ulp of c: only its sticky bit counts
  int vanishing = 0;  // a product of non-zero factors that rounds below 2^-128
  for (int trial = 0; trial < 2000000; ++trial) {
    const Real6 a = Factor();
    const Real6 f = Factor();
    const Real6 c = Accumulated(a, f);
    const Real6::Result product = Real6::Mul(a, f);
    const Real6::Result sum = Real6::Add(c, product.value);
    const bool overflow = product.overflow || sum.overflow;
    Real6 entry[1] = {c};
    const toolkit::Real6Range range = toolkit::AddMultiple(entry, &a, f);
    ASSERT_EQ(range == toolkit::Real6Range::kOverflow, overflow)
        << "trial " << trial << ": " << c.ExactDecimal() << " + " << a.ExactDecimal() << " x "
        << f.ExactDecimal();
    // The same step as the second of a sum of products, c x 1 being c.
    const Real6 x[2] = {c, a};
    const Real6 y[2] = {unit[0], f};
    const Real6::Result dot = toolkit::SumOfProducts(x, y, 1);
    ASSERT_EQ(dot.overflow, overflow) << "trial " << trial;
    if (overflow) {
      ++overflows;
      continue;
    }
    ASSERT_EQ(entry[0], sum.value)
        << "trial " << trial << ": " << c.ExactDecimal() << " + " << a.ExactDecimal() << " x "
        << f.ExactDecimal() << " gave " << entry[0].ExactDecimal() << " instead of "
        << sum.value.ExactDecimal();
    ASSERT_EQ(dot.value, sum.value) << "trial " << trial;
    if (sum.value.IsZero() && !c.IsZero()) ++cancellations;
    if (IsTie(c, product.value)) ++ties;
    if (sum.value == c && !c.IsZero() && !product.value.IsZero()) ++absorbed;
    if (product.value.IsZero()) ++vanishing;
  }
  EXPECT_GT(overflows, 1000);
  EXPECT_GT(cancellations, 1000);
  EXPECT_GT(ties, 1000);
  EXPECT_GT(absorbed, 1000);
  EXPECT_GT(vanishing, 1000);
}

TEST(Real6KernelCases, EdgesOfTheLoop) {
  // No entries: nothing changes, the sum is 0.
  std::vector<Real6> none;
  EXPECT_EQ(toolkit::AddMultiple(none, nullptr, kOne), toolkit::Real6Range::kInRange);
  const Real6::Result empty = toolkit::SumOfProducts(none, nullptr, 1);
  EXPECT_TRUE(empty.value.IsZero());
  EXPECT_FALSE(empty.overflow);
  // Exact cancellation to +0, a product below 2^-128 leaving the entry, a zero factor.
  std::vector<Real6> row{kOne, kTwo, kOne};
  const std::vector<Real6> source{kOne.Negated(), kSmallest, kLargest};
  EXPECT_EQ(toolkit::AddMultiple(row, source.data(), kOne), toolkit::Real6Range::kInRange);
  EXPECT_TRUE(row[0].IsZero());
  EXPECT_FALSE(row[0].IsNegative());
  EXPECT_EQ(row[1], kTwo);
  EXPECT_EQ(row[2], kLargest);
  EXPECT_EQ(toolkit::AddMultiple(row, source.data(), Real6()), toolkit::Real6Range::kInRange);
  EXPECT_EQ(row[2], kLargest);
  // Roundings decided only by the bits below the kept ones (sticky): a product just above a
  // midpoint, and sums with a term just above half an ulp of 1 or just below half the ulp under 1.
  const Real6 a = Above(0, 1);
  const Real6 f = Above(0, (std::uint64_t{1} << 38) + 1);
  const Real6 product = Value(Real6::Mul(a, f));
  // (2^39 + 1)(2^39 + 2^38 + 1) = 2^78 + 2^77 + 2^40 + 2^38 + 1: kept 2^39 + 2^38 + 2, then
  // half and 1 more, so up.
  EXPECT_EQ(product, Make(false, 129, (std::uint64_t{3} << 38) + 3));
  EXPECT_EQ(toolkit::SumOfProducts(std::span(&a, 1), &f, 1).value, product);
  std::vector<Real6> sticky{Real6(), kOne, kOne};
  const std::vector<Real6> terms{a, Above(-40, 1), Above(-41, 1).Negated()};
  EXPECT_EQ(toolkit::AddMultiple(std::span(sticky).first(1), terms.data(), f),
            toolkit::Real6Range::kInRange);
  EXPECT_EQ(sticky[0], product);
  EXPECT_EQ(toolkit::AddMultiple(std::span(sticky).subspan(1), terms.data() + 1, kOne),
            toolkit::Real6Range::kInRange);
  EXPECT_EQ(sticky[1], Above(0, 1));
  EXPECT_EQ(sticky[2], Make(false, 128, kAllOnes));
  const std::vector<Real6> sum{kOne, Above(-40, 1)};
  const std::vector<Real6> unit{kOne, kOne};
  EXPECT_EQ(toolkit::SumOfProducts(sum, unit.data(), 1).value, Above(0, 1));
  // An overflowing product and an overflowing sum.
  EXPECT_EQ(toolkit::AddMultiple(row, source.data(), kTwo), toolkit::Real6Range::kOverflow);
  const std::vector<Real6> big{kLargest, kLargest};
  const std::vector<Real6> ones{kOne, kOne};
  EXPECT_TRUE(toolkit::SumOfProducts(big, ones.data(), 1).overflow);
  EXPECT_EQ(toolkit::SumOfProducts(std::span(big).first(1), ones.data(), 1).value, kLargest);
}
