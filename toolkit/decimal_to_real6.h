// The Real6 nearest to a decimal number, in exact integer arithmetic.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/real6.h"

namespace toolkit {

enum class DecimalStatus { kConverted, kOverflow };
struct [[nodiscard]] DecimalConversion {
  Real6 value;  // 0 on overflow
  DecimalStatus status = DecimalStatus::kConverted;
};

// Decimal digits with at most one point, as read from the front of a text.
struct DecimalMantissa {
  std::string_view text;   // the digits and the point
  std::uint64_t held = 0;  // the first 19 significant digits as an integer
  int exponent = 0;        // the mantissa is held * 10^exponent, and more beyond
  bool more = false;       // whether a significant digit beyond the 19 is not 0
  bool digit = false;      // whether the text has a digit at all
};

// Reads digits and at most one point from the front of the text, as far as they go.
DecimalMantissa ReadMantissa(std::string_view text);

// The Real6 nearest to +-(mantissa) * 10^exponent10, rounded once to 40 bits, ties to even.
DecimalConversion NearestReal6(bool negative, const DecimalMantissa& mantissa, int exponent10);

// The Real6 nearest to +-(mantissa) * 10^exponent10, the mantissa being decimal digits with at
// most one point (digits on either side may be missing), rounded once to 40 bits, ties to even.
// A magnitude that rounds below the smallest Real6 gives 0 (never a negative zero); one that
// rounds above the largest is an overflow.
DecimalConversion NearestReal6(bool negative, std::string_view mantissa, int exponent10);

}  // namespace toolkit
