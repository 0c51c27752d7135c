/*
 * Computes each element of the product as a running sum, stopping at the first overflow.
 */
#include "matrix/matrix_product.h"

namespace matrix {

bool MultiplyMatrices(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& p) {
  using toolkit::Real6;
  p.rows = a.rows;
  p.columns = b.columns;
  for (int i = 1; i <= a.rows; ++i) {
    for (int j = 1; j <= b.columns; ++j) {
      // The sum lives in P itself, so p must be a different block from a and b, or their elements
      // would be overwritten while still needed.
      Real6& sum = p.elements.At(i, j);
      sum = Real6();
      for (int k = 1; k <= a.columns; ++k) {
        const Real6::Result product = Real6::Mul(a.elements.At(i, k), b.elements.At(k, j));
        if (product.overflow) return false;
        const Real6::Result added = Real6::Add(sum, product.value);
        if (added.overflow) return false;
        sum = added.value;
      }
    }
  }
  return true;
}

}  // namespace matrix
