// Clock, date and elapsed time.
#pragma once

#include "platform/clock.h"
#include "toolkit/counted_string.h"
#include "toolkit/real6.h"
#include "toolkit/session.h"

namespace toolkit {

Real6 SecondsSinceMidnight(const platform::Clock& clock);
Real6 RealDiv(Real6 x, Real6 y);                       // whole part of x / y; y = 0 counts as 1
Real6 RealMod(Real6 x, Real6 y);                       // whole part of x - RealDiv(x, y) * y
CountedString DateText(const platform::Clock& clock);  // 'Sat-24-March-1990'
CountedString TimeText(const platform::Clock& clock);  // '09:05:07'
void WriteDateLine(Session& session);                  // "DATE: " date " " time, no line end
void WriteElapsed(Session& session, Real6 start);      // "ELAPSED: hh:mm:ss.cc", no line end

}  // namespace toolkit
