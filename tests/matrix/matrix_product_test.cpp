#include "matrix/matrix_product.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

namespace matrix {
namespace {

using toolkit::Real6;

Real6 R(const char* text) { return Real6::Constant(text); }

MatrixBlock Make(std::initializer_list<std::initializer_list<Real6>> rows) {
  MatrixBlock m;
  int i = 0;
  for (const auto& row : rows) {
    ++i;
    int j = 0;
    for (Real6 v : row) m.elements.At(i, ++j) = v;
    m.columns = static_cast<std::int16_t>(j);
  }
  m.rows = static_cast<std::int16_t>(i);
  return m;
}

// P[i][j] summed in place over k in increasing order, each product and each sum one rounded
// operation: the reference the product must match bit for bit.
Real6 Element(const MatrixBlock& a, const MatrixBlock& b, int i, int j) {
  Real6 sum;
  for (int k = 1; k <= a.columns; ++k) {
    sum = Real6::Add(sum, Real6::Mul(a.elements.At(i, k), b.elements.At(k, j)).value).value;
  }
  return sum;
}

TEST(MultiplyMatrices, SumsEachElementInTheOrderOfK) {
  // Element (1, 1): 1E12 + 0.001 rounds back to 1E12, so in the order of k it is 0, where a
  // sum taking the two large products first would give 0.001.
  const MatrixBlock a = Make({{R("1.0E12"), R("1"), R("-1.0E12")}, {R("0.1"), R("0.2"), R("0.3")}});
  const MatrixBlock b = Make({{R("1"), R("3")}, {R("1.0E-3"), R("0")}, {R("1"), R("-7")}});
  MatrixBlock p;
  ASSERT_TRUE(MultiplyMatrices(a, b, p));
  EXPECT_EQ(p.rows, 2);
  EXPECT_EQ(p.columns, 2);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(p.elements.At(i, j), Element(a, b, i, j)) << i << j;
  }
  EXPECT_TRUE(p.elements.At(1, 1).IsZero());
  EXPECT_EQ(p.elements.At(1, 2), R("1.0E13"));
}

TEST(MultiplyMatrices, RandomProductsMatchTheElementSums) {
  std::mt19937_64 engine(25);
  std::uniform_int_distribution<int> size(1, kMaxRows);
  std::uniform_int_distribution<std::int64_t> numerator(-99999, 99999);
  for (int trial = 0; trial < 40; ++trial) {
    MatrixBlock a, b, p;
    a.rows = static_cast<std::int16_t>(size(engine));
    a.columns = b.rows = static_cast<std::int16_t>(size(engine));
    b.columns = static_cast<std::int16_t>(size(engine));
    for (MatrixBlock* m : {&a, &b}) {
      for (int i = 1; i <= m->rows; ++i) {
        for (int j = 1; j <= m->columns; ++j) {
          const std::int64_t n = numerator(engine);
          m->elements.At(i, j) =
              n % 5 == 0 ? Real6() : Real6::Div(Real6::FromInt(n), Real6::FromInt(997)).value;
        }
      }
    }
    ASSERT_TRUE(MultiplyMatrices(a, b, p));
    for (int i = 1; i <= a.rows; ++i) {
      for (int j = 1; j <= b.columns; ++j) {
        ASSERT_EQ(p.elements.At(i, j), Element(a, b, i, j)) << trial << ": " << i << ", " << j;
      }
    }
  }
}

TEST(MultiplyMatrices, AnOverflowingProductOrSumIsReported) {
  const MatrixBlock big = Make({{R("1.0E38"), R("1.0E38")}});
  const MatrixBlock ones = Make({{R("1")}, {R("1")}});
  const MatrixBlock tens = Make({{R("10")}, {R("0")}});
  MatrixBlock p;
  EXPECT_FALSE(MultiplyMatrices(big, ones, p));  // the sum overflows
  EXPECT_FALSE(MultiplyMatrices(big, tens, p));  // the product overflows
  const MatrixBlock cancel = Make({{R("1.0E38"), R("-1.0E38")}});
  ASSERT_TRUE(MultiplyMatrices(cancel, ones, p));
  EXPECT_TRUE(p.elements.At(1, 1).IsZero());
}

}  // namespace
}  // namespace matrix
