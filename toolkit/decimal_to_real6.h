// The Real6 nearest to a decimal number, in exact integer arithmetic.
#pragma once

#include <string_view>

#include "toolkit/real6.h"

namespace toolkit {

enum class DecimalStatus { kConverted, kOverflow };
struct [[nodiscard]] DecimalConversion {
  Real6 value;  // 0 on overflow
  DecimalStatus status = DecimalStatus::kConverted;
};

// The Real6 nearest to +-(mantissa) * 10^exponent10, the mantissa being decimal digits with at
// most one point (digits on either side may be missing), rounded once to 40 bits, ties to even.
// A magnitude that rounds below the smallest Real6 gives 0 (never a negative zero); one that
// rounds above the largest is an overflow.
DecimalConversion NearestReal6(bool negative, std::string_view mantissa, int exponent10);

}  // namespace toolkit
