// TextToReal6: the decimal text of a coefficient or a right-hand side as a Real6, built digit by
// digit in Real6 arithmetic (used by zolta's equation reading).
#pragma once

#include <string_view>

#include "toolkit/real6.h"

namespace toolkit {

enum class ConversionStatus { kConverted, kRefused };
struct [[nodiscard]] Real6Conversion {
  Real6 value;  // 0 when refused
  ConversionStatus status = ConversionStatus::kRefused;
};

// Accepts an optional sign in front, then digits with at most one "." (at least one digit, an
// integer part of at most 38 digits). The integer part is built left to right as v*10 + digit,
// the fraction right to left as f/10 + digit/10, each step one rounded Real6 operation. A refused
// text gives kRefused and the value 0. "-0" gives 0, never a negative zero.
Real6Conversion TextToReal6(std::string_view text);

}  // namespace toolkit
