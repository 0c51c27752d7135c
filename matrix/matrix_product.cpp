#include "matrix/matrix_product.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace matrix {

bool MultiplyMatrices(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& p) {
  using toolkit::Real6;
  p.rows = a.rows;
  p.columns = b.columns;
  const auto width = static_cast<std::size_t>(b.columns > 0 ? b.columns : 0);
  // Row i of P gathers A[i][k] times row k of B for k = 1, 2, ... in turn: every element
  // P[i][j] still takes its products in the order of k, each product rounded and then added to
  // it, as the element-by-element sums do.
  for (int i = 1; i <= a.rows; ++i) {
    const std::span<Real6> row(&p.elements.At(i, 1), width);
    std::fill(row.begin(), row.end(), Real6());
    for (int k = 1; k <= a.columns; ++k) {
      if (toolkit::AddMultiple(row, &b.elements.At(k, 1), a.elements.At(i, k)) ==
          toolkit::Real6Range::kOverflow) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace matrix
