// TextToReal6: the decimal text of a coefficient or a right-hand side as a Real6, built digit by
// digit in Real6 arithmetic (used by zolta's equation reading).
#pragma once

#include "toolkit/counted_string.h"
#include "toolkit/real6.h"

namespace toolkit {

// Accepts an optional sign in front, then digits with at most one "." (at least one digit, an
// integer part of at most 38 digits). The integer part is built left to right as v*10 + digit,
// the fraction right to left as f/10 + digit/10, each step one rounded Real6 operation. A refused
// text gives ok = false and the value 0. "-0" gives 0, never a negative zero.
void TextToReal6(const CountedString& text, Real6& value, bool& ok);

}  // namespace toolkit
