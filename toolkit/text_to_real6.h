// TextToReal6: the decimal text of a coefficient or a right-hand side as a Real6, built digit by
// digit in Real6 arithmetic (used by zolta's equation reading).
#pragma once

#include <string_view>

#include "toolkit/real6.h"

namespace toolkit {

// Accepts an optional sign in front, then digits with at most one "." (at least one digit, an
// integer part of at most 38 digits). The integer part is built left to right as v*10 + digit,
// the fraction right to left as f/10 + digit/10, each step one rounded Real6 operation. A refused
// text gives ok = false and the value 0. "-0" gives 0, never a negative zero.
void TextToReal6(std::string_view text, Real6& value, bool& ok);

enum class ConversionStatus { kConverted, kRefused };
struct Real6Conversion {
  Real6 value;  // 0 when refused
  ConversionStatus status = ConversionStatus::kRefused;
};

// The same conversion with every step of the integer part carried out in Real6 arithmetic:
// the reference that TextToReal6's shortcut for short integer parts is tested against.
Real6Conversion TextToReal6StepByStep(std::string_view text);

}  // namespace toolkit
