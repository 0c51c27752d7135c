/*
 * Splits a single gettimeofday reading into local calendar fields, so the hundredths belong to the
 * same second as the rest.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <ctime>

namespace platform {

LocalTime SystemClock::Now() const {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.dayOfWeek = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // Microseconds cut down, not rounded: 987654 gives 98.
  t.hundredths = static_cast<int>(tv.tv_usec / 10000);
  return t;
}

}  // namespace platform
