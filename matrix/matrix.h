// The matrix of praxen: 25 rows by 25 columns of Real6, stored row by row, numbered from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "toolkit/real6.h"

namespace matrix {

inline constexpr int kMaxRows = 25;
inline constexpr int kMaxColumns = 25;

class Matrix {
 public:
  toolkit::Real6& At(int row, int column) { return elements_[Index(row, column)]; }
  const toolkit::Real6& At(int row, int column) const { return elements_[Index(row, column)]; }

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kMaxColumns + (column - 1));
  }
  std::array<toolkit::Real6, kMaxRows * kMaxColumns> elements_{};
};

// A matrix with the dimensions in use beside it; both counts are 0 until the matrix is read.
struct MatrixBlock {
  Matrix elements;
  std::int16_t rows = 0;
  std::int16_t columns = 0;
};

}  // namespace matrix
