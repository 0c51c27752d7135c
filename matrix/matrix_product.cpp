#include "matrix/matrix_product.h"

#include <cstddef>
#include <span>

namespace matrix {

bool MultiplyMatrices(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& p) {
  using toolkit::Real6;
  p.rows = a.rows;
  p.columns = b.columns;
  const auto inner = static_cast<std::size_t>(a.columns > 0 ? a.columns : 0);
  for (int i = 1; i <= a.rows; ++i) {
    const std::span<const Real6> row(&a.elements.At(i, 1), inner);
    for (int j = 1; j <= b.columns; ++j) {
      // Column j of B: one entry every kMaxColumns.
      const Real6::Result sum = toolkit::SumOfProducts(row, &b.elements.At(1, j), kMaxColumns);
      if (sum.overflow) return false;
      p.elements.At(i, j) = sum.value;
    }
  }
  return true;
}

}  // namespace matrix
