// The row kernels on values taken apart once (TakeApart, TakeSum, PackSum): every step the
// result of Mul and then Add on the packed values, in and out of the loops' common case.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/support/real6_values.h"
#include "toolkit/real6.h"

using testing_support::kAllOnes;
using testing_support::Make;
using testing_support::Pow2;
using toolkit::Real6;
using toolkit::Real6Operand;
using toolkit::Real6Range;
using toolkit::Real6Sum;

namespace {

const Real6 kLargest = Make(false, 255, kAllOnes);
const Real6 kOne = Real6::FromInt(1);

Real6 Value(Real6::Result r) {
  EXPECT_FALSE(r.overflow);
  return r.value;
}

// c + a x f as Mul and then Add; overflow when either overflows.
Real6::Result MulThenAdd(Real6 c, Real6 a, Real6 f) {
  const Real6::Result product = Real6::Mul(a, f);
  if (product.overflow) return product;
  return Real6::Add(c, product.value);
}

// Values taken apart, with the range of their exponents.
struct Operands {
  explicit Operands(const std::vector<Real6>& values) : items(values.size()) {
    range = toolkit::TakeApart(values.data(), 1, items);
  }
  std::vector<Real6Operand> items;
  toolkit::Real6Exponents range;
};

// Values of every kind: near 1, anywhere, at given exponents (the edges of the common case),
// with significands of few bits (ties), all ones (carries) or any, and zeros.
class Real6Rows : public ::testing::Test {
 protected:
  std::uint64_t Significand() {
    switch (engine_() % 4) {
      case 0: {
        std::uint64_t s = std::uint64_t{1} << 39;
        for (int bits = static_cast<int>(engine_() % 3); bits > 0; --bits) {
          s |= std::uint64_t{1} << (engine_() % 39);
        }
        return s;
      }
      case 1:
        return kAllOnes - engine_() % 3;
      default:
        return (std::uint64_t{1} << 39) | (engine_() & kAllOnes);
    }
  }
  Real6 At(int exponent) {
    if (exponent < 1 || exponent > 255) return Real6();
    return Make(engine_() % 2 != 0, exponent, Significand());
  }
  // Near 1, anywhere, or at one of the given exponents.
  Real6 Any(const std::vector<int>& edges) {
    switch (engine_() % 8) {
      case 0:
        return Real6();
      case 1:
        return At(1 + static_cast<int>(engine_() % 255));
      case 2:
      case 3:
        if (!edges.empty()) return At(edges[engine_() % edges.size()]);
        [[fallthrough]];
      default:
        return At(110 + static_cast<int>(engine_() % 40));
    }
  }
  std::mt19937_64 engine_{20270102};
};

// The source exponents at which the products with a factor of exponent ef leave the range in
// which the loop needs no test of its own (product exponents 51 to 238), and their neighbours.
std::vector<int> EdgesFor(int ef) {
  std::vector<int> edges;
  for (const int edge : {51 + 129 - ef, 238 + 128 - ef}) {
    for (int e = edge - 2; e <= edge + 2; ++e) edges.push_back(e);
  }
  return edges;
}

}  // namespace

TEST(Real6RowsForms, TakeSumAndPackSumGiveTheValueBack) {
  const Real6 values[] = {Real6(),
                          kOne,
                          kOne.Negated(),
                          kLargest,
                          kLargest.Negated(),
                          Pow2(-128),
                          Pow2(-128).Negated(),
                          Make(true, 200, kAllOnes),
                          Make(false, 3, (std::uint64_t{1} << 39) | 12345)};
  for (const Real6 v : values) {
    EXPECT_EQ(toolkit::PackSum(toolkit::TakeSum(v)), v) << v.ExactDecimal();
  }
}

// Rows kept taken apart across several row operations, as the elimination keeps them, against
// the packed values stepped with Mul and Add.
TEST_F(Real6Rows, AddMultipleOnSumsIsMulThenAddStepByStep) {
  int overflows = 0;
  int far = 0;  // rows whose exponents reach beyond the common case
  for (int trial = 0; trial < 20000; ++trial) {
    const std::size_t n = 1 + engine_() % 31;
    // Entries also where sums with the products at the edges overflow or fall below 2^-128.
    const std::vector<int> entryEdges{2, 30, 44, 45, 46, 47, 48, 250, 251, 252, 253, 254, 255};
    std::vector<Real6> expected(n);
    for (Real6& v : expected) v = Any(entryEdges);
    std::vector<Real6Sum> row(n);
    for (std::size_t c = 0; c < n; ++c) row[c] = toolkit::TakeSum(expected[c]);
    bool overflow = false;
    for (int step = 0; step < 3 && !overflow; ++step) {
      const Real6 f = Any({});
      const std::vector<int> edges = EdgesFor(f.BiasedExponent());
      std::vector<Real6> source(n);
      for (Real6& v : source) v = Any(edges);
      const Operands operands(source);
      if (operands.range.low + 59 + f.BiasedExponent() - 129 < 51 ||
          operands.range.high + 59 + f.BiasedExponent() - 128 > 238) {
        ++far;
      }
      std::size_t stop = n;  // the entry that overflowed
      for (std::size_t c = 0; c < n && stop == n; ++c) {
        const Real6::Result r = MulThenAdd(expected[c], source[c], f);
        if (r.overflow) {
          stop = c;
        } else {
          expected[c] = r.value;
        }
      }
      overflow = stop < n;
      const Real6Range got = toolkit::AddMultiple(row, operands.items.data(), operands.range, f);
      ASSERT_EQ(got == Real6Range::kOverflow, overflow) << "trial " << trial << ", step " << step;
      // On overflow the entries before it are done and the others are as they were.
      for (std::size_t c = 0; c < n; ++c) {
        ASSERT_EQ(toolkit::PackSum(row[c]), expected[c])
            << "trial " << trial << ", step " << step << ", entry " << c << ": "
            << toolkit::PackSum(row[c]).ExactDecimal() << " instead of "
            << expected[c].ExactDecimal();
      }
    }
    if (overflow) ++overflows;
  }
  EXPECT_GT(overflows, 100);
  EXPECT_GT(far, 1000);
}

TEST_F(Real6Rows, SumOfProductsOnOperandsIsMulThenAddInOrder) {
  int overflows = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const std::size_t n = engine_() % 26;
    const Real6 start = Any({});
    const std::vector<int> edges = EdgesFor(110 + static_cast<int>(engine_() % 40));
    std::vector<Real6> x(n);
    std::vector<Real6> y(n);
    for (Real6& v : x) v = Any(edges);
    for (Real6& v : y) v = Any({});
    Real6 expected = start;
    bool overflow = false;
    for (std::size_t k = 0; k < n && !overflow; ++k) {
      const Real6::Result r = MulThenAdd(expected, x[k], y[k]);
      overflow = r.overflow;
      expected = r.value;
    }
    const Operands xs(x);
    const Operands ys(y);
    const toolkit::Real6SumResult got = toolkit::SumOfProducts(xs.items, xs.range, ys.items.data(),
                                                               ys.range, toolkit::TakeSum(start));
    ASSERT_EQ(got.range == Real6Range::kOverflow, overflow) << "trial " << trial;
    if (overflow) {
      ++overflows;
      continue;
    }
    ASSERT_EQ(toolkit::PackSum(got.sum), expected)
        << "trial " << trial << ": " << toolkit::PackSum(got.sum).ExactDecimal() << " instead of "
        << expected.ExactDecimal();
  }
  EXPECT_GT(overflows, 100);
}

// An overflowing product or sum at the first or the last entry: the loop stops there, the entries
// before it done, that one and those after it as they were.
TEST(Real6RowsCases, OverflowAtTheFirstAndTheLastEntry) {
  struct Case {
    const char* what;
    std::size_t at;
    Real6 entry;   // the entry at which it overflows
    Real6 source;  // its source entry
  };
  const Case cases[] = {
      {"product, first", 0, kOne, kLargest},
      {"product, last", 4, kOne, kLargest},
      {"sum, first", 0, kLargest, Pow2(125)},
      {"sum, last", 4, kLargest, Pow2(125)},
  };
  const Real6 factor = Real6::FromInt(2);
  for (const Case& c : cases) {
    std::vector<Real6> values(5, kOne);
    std::vector<Real6> source(5, kOne);
    values[c.at] = c.entry;
    source[c.at] = c.source;
    const Operands operands(source);
    std::vector<Real6Sum> row(5);
    for (std::size_t k = 0; k < 5; ++k) row[k] = toolkit::TakeSum(values[k]);
    EXPECT_EQ(toolkit::AddMultiple(row, operands.items.data(), operands.range, factor),
              Real6Range::kOverflow)
        << c.what;
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(toolkit::PackSum(row[k]), k < c.at ? Real6::FromInt(3) : values[k])
          << c.what << ", entry " << k;
    }
    // The source entries times the factor summed onto the largest value: the products overflow
    // there, or the sum when it reaches the large product.
    const Operands factors(std::vector<Real6>(5, factor));
    Real6 expected = kLargest;
    bool overflow = false;
    for (std::size_t k = 0; k < 5 && !overflow; ++k) {
      const Real6::Result r = MulThenAdd(expected, source[k], factor);
      overflow = r.overflow;
      expected = r.value;
    }
    EXPECT_TRUE(overflow) << c.what;
    const toolkit::Real6SumResult sum =
        toolkit::SumOfProducts(operands.items, operands.range, factors.items.data(), factors.range,
                               toolkit::TakeSum(kLargest));
    EXPECT_EQ(sum.range, Real6Range::kOverflow) << c.what;
  }
}

// Zeros in the source row (their products 0, whatever exponent they were given), zero entries,
// a zero factor, a rounding carry held in a sum, cancellation to +0, and products of powers of
// two of either sign.
TEST(Real6RowsCases, ZerosCarriesAndPowersOfTwo) {
  struct Case {
    const char* what;
    Real6 entry;
    Real6 source;
    Real6 factor;
  };
  const Real6 belowTwo = Make(false, 129, kAllOnes);  // 2 - 2^-39
  const Case cases[] = {
      {"zero source", kOne, Real6(), Real6::FromInt(3)},
      {"zero entry", Real6(), Real6::FromInt(5), Real6::FromInt(3)},
      {"both zero", Real6(), Real6(), Real6::FromInt(3)},
      {"zero factor", kOne, Real6::FromInt(5), Real6()},
      {"carry to 2", belowTwo, Pow2(-40), kOne},
      {"carry to -2", belowTwo.Negated(), Pow2(-40).Negated(), kOne},
      {"cancellation", Real6::FromInt(6), Real6::FromInt(-2), Real6::FromInt(3)},
      {"-1 x 2^k", Real6::FromInt(3), kOne.Negated(), Pow2(5)},
      {"-2^k x -2^k", Pow2(-20), Pow2(-3).Negated(), Pow2(-3).Negated()},
      {"power of two below", Pow2(60), kOne.Negated(), Pow2(20)},
  };
  for (const Case& c : cases) {
    const Real6 expected = MulThenAdd(c.entry, c.source, c.factor).value;
    // One entry beside a row of ones, so that the range of the source row is that of the ones
    // or of the entry's own source.
    const std::vector<Real6> source{kOne, c.source, kOne};
    const Operands operands(source);
    std::vector<Real6Sum> row{toolkit::TakeSum(kOne), toolkit::TakeSum(c.entry),
                              toolkit::TakeSum(kOne)};
    ASSERT_EQ(toolkit::AddMultiple(row, operands.items.data(), operands.range, c.factor),
              Real6Range::kInRange)
        << c.what;
    EXPECT_EQ(toolkit::PackSum(row[1]), expected) << c.what;
    // The sum as it was left goes on into a further step: 1 x 1 added.
    const Real6 next = Value(Real6::Add(expected, kOne));
    const Operands ones(std::vector<Real6>{kOne, kOne, kOne});
    ASSERT_EQ(toolkit::AddMultiple(row, ones.items.data(), ones.range, kOne), Real6Range::kInRange);
    EXPECT_EQ(toolkit::PackSum(row[1]), next) << c.what;
    if (expected.IsZero()) {
      EXPECT_FALSE(toolkit::PackSum(row[1]).IsNegative());
    }
  }
}

namespace {

// A row of sums taken apart as the operands of further rows (as the elimination takes apart a
// pivot row): the same operands, range and all, as its packed values taken apart.
void ExpectSameOperands(const std::vector<Real6Sum>& row, const std::string& what) {
  std::vector<Real6> values(row.size());
  for (std::size_t c = 0; c < row.size(); ++c) values[c] = toolkit::PackSum(row[c]);
  const Operands packed(values);
  std::vector<Real6Operand> items(row.size());
  const toolkit::Real6Exponents range = toolkit::TakeApart(row, items);
  EXPECT_EQ(range.low, packed.range.low) << what;
  EXPECT_EQ(range.high, packed.range.high) << what;
  for (std::size_t c = 0; c < row.size(); ++c) {
    EXPECT_EQ(items[c].scaled, packed.items[c].scaled) << what << ", entry " << c;
    EXPECT_EQ(items[c].exponent, packed.items[c].exponent) << what << ", entry " << c;
  }
}

}  // namespace

TEST_F(Real6Rows, SumsTakenApartAreTheirValuesTakenApart) {
  // A sum that carried to 2^40 in the kernel's form, of either sign, between zeros.
  const Real6 belowTwo = Make(false, 129, kAllOnes);
  std::vector<Real6Sum> carried{toolkit::TakeSum(Real6()), toolkit::TakeSum(belowTwo),
                                toolkit::TakeSum(belowTwo.Negated()), toolkit::TakeSum(Real6())};
  const std::vector<Real6> halfUnit{Real6(), Pow2(-40), Pow2(-40).Negated(), Real6()};
  const Operands half(halfUnit);
  ASSERT_EQ(toolkit::AddMultiple(carried, half.items.data(), half.range, kOne),
            Real6Range::kInRange);
  EXPECT_EQ(toolkit::PackSum(carried[1]), Real6::FromInt(2));
  ExpectSameOperands(carried, "carries");
  // Rows after row operations of every kind, overflows left out.
  int compared = 0;
  for (int trial = 0; trial < 5000; ++trial) {
    const std::size_t n = 1 + engine_() % 31;
    std::vector<Real6Sum> row(n);
    for (Real6Sum& s : row) s = toolkit::TakeSum(Any({}));
    std::vector<Real6> source(n);
    for (Real6& v : source) v = Any({});
    const Operands operands(source);
    if (toolkit::AddMultiple(row, operands.items.data(), operands.range, Any({})) ==
        Real6Range::kOverflow) {
      continue;
    }
    ExpectSameOperands(row, "trial " + std::to_string(trial));
    ++compared;
  }
  EXPECT_GT(compared, 4000);
}

// Packed x taken apart entry by entry against operands y (the residuals' loop): every step as
// Mul and then Add from 0, in and out of the common case, zeros and overflow.
TEST_F(Real6Rows, SumOfProductsOfPackedValuesIsMulThenAddInOrder) {
  int overflows = 0;
  int far = 0;  // sums with a product beyond the common case
  for (int trial = 0; trial < 20000; ++trial) {
    const std::size_t n = engine_() % 31;
    const std::vector<int> edges = EdgesFor(110 + static_cast<int>(engine_() % 40));
    std::vector<Real6> x(n);
    std::vector<Real6> y(n);
    for (Real6& v : x) v = Any(edges);
    for (Real6& v : y) v = Any({});
    Real6 expected;
    bool overflow = false;
    bool beyond = false;
    for (std::size_t k = 0; k < n && !overflow; ++k) {
      const Real6::Result r = MulThenAdd(expected, x[k], y[k]);
      overflow = r.overflow;
      expected = r.value;
      const int e = x[k].BiasedExponent() + y[k].BiasedExponent();
      beyond = beyond || (!x[k].IsZero() && !y[k].IsZero() && (e < 180 || e > 366));
    }
    if (beyond) ++far;
    const Operands ys(y);
    const toolkit::Real6SumResult got = toolkit::SumOfProducts(x, ys.items.data());
    ASSERT_EQ(got.range == Real6Range::kOverflow, overflow) << "trial " << trial;
    if (overflow) {
      ++overflows;
      continue;
    }
    ASSERT_EQ(toolkit::PackSum(got.sum), expected)
        << "trial " << trial << ": " << toolkit::PackSum(got.sum).ExactDecimal() << " instead of "
        << expected.ExactDecimal();
  }
  EXPECT_GT(overflows, 100);
  EXPECT_GT(far, 1000);
  // Nothing to sum: 0.
  EXPECT_TRUE(
      toolkit::PackSum(toolkit::SumOfProducts(std::span<const Real6>(), nullptr).sum).IsZero());
}
