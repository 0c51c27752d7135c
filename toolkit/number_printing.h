// Number printing in fixed fields.
#pragma once

#include <cstdint>

#include "toolkit/counted_string.h"
#include "toolkit/real6.h"

namespace toolkit {

CountedString FormatReal(Real6 v, int w, int d);
CountedString FixedForm(Real6 v, int w, int d);
CountedString ExponentForm(Real6 v, int w);
std::int16_t CountIntegerDigits(Real6 v);
Real6 RaiseToPower(Real6 x, Real6 y);  // x > 0; nearest Real6, the largest one beyond the range

}  // namespace toolkit
