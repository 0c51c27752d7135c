#include "matrix/matrix_product.h"

#include <array>
#include <cstddef>
#include <span>

namespace matrix {

bool MultiplyMatrices(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& p) {
  using toolkit::Real6Exponents;
  using toolkit::Real6Operand;
  p.rows = a.rows;
  p.columns = b.columns;
  const auto depth = static_cast<std::size_t>(a.columns > 0 ? a.columns : 0);
  // Every column of B taken apart once, for every row of A it meets: P[i][j] is the sum of
  // A[i][k] times B[k][j] for k = 1, 2, ... in turn, each product rounded and then added to it.
  std::array<std::array<Real6Operand, kMaxRows>, kMaxColumns> columns;
  std::array<Real6Exponents, kMaxColumns> columnRanges;
  for (int j = 1; j <= b.columns; ++j) {
    const auto c = static_cast<std::size_t>(j - 1);
    columnRanges[c] =
        toolkit::TakeApart(&b.elements.At(1, j), kMaxColumns, std::span(columns[c]).first(depth));
  }
  std::array<Real6Operand, kMaxColumns> row;
  for (int i = 1; i <= a.rows; ++i) {
    const std::span<const Real6Operand> x = std::span(row).first(depth);
    const Real6Exponents rowRange =
        toolkit::TakeApart(&a.elements.At(i, 1), 1, std::span(row).first(depth));
    for (int j = 1; j <= b.columns; ++j) {
      const auto c = static_cast<std::size_t>(j - 1);
      const toolkit::Real6SumResult r =
          toolkit::SumOfProducts(x, rowRange, columns[c].data(), columnRanges[c]);
      if (r.range == toolkit::Real6Range::kOverflow) return false;
      p.elements.At(i, j) = toolkit::PackSum(r.sum);
    }
  }
  return true;
}

}  // namespace matrix
