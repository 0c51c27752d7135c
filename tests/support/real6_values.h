// Real6 values built from their parts, for the tests of the arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/real6.h"

namespace testing_support {

// The 40 bits of a significand, all ones.
inline constexpr std::uint64_t kAllOnes = (std::uint64_t{1} << 40) - 1;

// (-1)^negative * significand * 2^(exponent - 168), significand with its hidden bit at bit 39.
inline toolkit::Real6 Make(bool negative, int exponent, std::uint64_t significand) {
  std::uint64_t m =
      (significand & ((std::uint64_t{1} << 39) - 1)) | (negative ? std::uint64_t{1} << 39 : 0);
  toolkit::Real6::Bytes b{};
  b[0] = static_cast<std::uint8_t>(exponent);
  for (std::size_t i = 1; i <= 5; ++i) {
    b[i] = static_cast<std::uint8_t>(m & 0xFF);
    m >>= 8;
  }
  return toolkit::Real6::FromBytes(b);
}

// 2^k, for k from -128 to 126.
inline toolkit::Real6 Pow2(int k) { return Make(false, k + 129, std::uint64_t{1} << 39); }

}  // namespace testing_support
