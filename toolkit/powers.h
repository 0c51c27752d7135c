// Tables of whole powers, built at compile time, for the exact number conversions.
#pragma once

#include <array>
#include <cstddef>

namespace toolkit {

// base^0 .. base^(count - 1) in the unsigned type T (the caller picks a count that T holds).
template <class T, unsigned Base, std::size_t Count>
constexpr std::array<T, Count> PowersOf() {
  std::array<T, Count> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < Count; ++i) powers[i] = powers[i - 1] * Base;
  return powers;
}

}  // namespace toolkit
