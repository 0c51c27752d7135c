// The system clock and calendar: local date with the day of the week, time of day with hundredths.
#pragma once

namespace platform {

struct LocalTime {
  int year = 1990, month = 1, day = 1;
  int dayOfWeek = 1;  // 0 = Sunday .. 6 = Saturday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

// The host's local time.
class SystemClock final : public Clock {
 public:
  LocalTime Now() const override;
};

}  // namespace platform
