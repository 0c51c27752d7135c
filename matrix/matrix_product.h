// The product of two matrices in Real6 arithmetic.
#pragma once

#include "matrix/matrix.h"

namespace matrix {

// P := A x B with A's row count and B's column count; A's column count must equal B's row
// count. Every element is summed in place over k = 1..A's columns, each multiplication and each
// addition one rounded Real6 operation. False when an operation overflowed the range of Real6:
// P is then incomplete and must not be listed.
bool MultiplyMatrices(const MatrixBlock& a, const MatrixBlock& b, MatrixBlock& p);

}  // namespace matrix
