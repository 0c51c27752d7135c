#include "toolkit/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"

namespace toolkit {
namespace {

using testing_support::FixedClock;
using testing_support::NoPrinter;

// The date fields keep their defaults; tests that print a date set them afterwards.
platform::LocalTime TimeOfDay(int h, int m, int s, int hundredths) {
  platform::LocalTime t;
  t.hour = h;
  t.minute = m;
  t.second = s;
  t.hundredths = hundredths;
  return t;
}

struct ClockFixture : ::testing::Test {
  platform::ScreenModel screen;
  FixedClock clock;
  NoPrinter printer;
  Session session{screen, clock, printer, Real6()};

  // The elapsed text between two readings of the clock.
  std::string Elapsed(platform::LocalTime start, platform::LocalTime end) {
    clock.time = start;
    const Real6 startTime = SecondsSinceMidnight(clock);
    clock.time = end;
    platform::ScreenModel fresh;
    Session s{fresh, clock, printer, startTime};
    WriteElapsed(s, startTime);
    return fresh.Transcript();
  }
};

TEST_F(ClockFixture, SecondsSinceMidnight) {
  clock.time = TimeOfDay(0, 0, 0, 0);
  EXPECT_TRUE(SecondsSinceMidnight(clock).IsZero());
  clock.time = TimeOfDay(23, 59, 58, 50);
  // 23 * 3600 + 59 * 60 + 58 = 86398.
  EXPECT_EQ(SecondsSinceMidnight(clock),
            Real6::Add(Real6::FromInt(86398), Real6::Constant("0.5")).value);
  clock.time = TimeOfDay(1, 2, 3, 45);
  // 3723 + 45/100, the fraction being the one Real6 division of the rule
  EXPECT_EQ(
      SecondsSinceMidnight(clock),
      Real6::Add(Real6::FromInt(3723), Real6::Div(Real6::FromInt(45), Real6::FromInt(100)).value)
          .value);
}

// An end before the start counts as the next day: 1.25 - 86398.5 = -86397.25, and 86400 more gives
// 2.75 s. By the same rule an end 0.01 s before the start gives 23:59:59.99, while equal readings
// give zero and not a full day.
TEST_F(ClockFixture, ElapsedTimes) {
  const struct {
    platform::LocalTime start, end;
    const char* text;
  } rows[] = {
      {TimeOfDay(10, 0, 0, 0), TimeOfDay(10, 1, 23, 45), "ELAPSED: 00:01:23.45"},
      {TimeOfDay(23, 59, 58, 50), TimeOfDay(0, 0, 1, 25), "ELAPSED: 00:00:02.75"},  // midnight
      {TimeOfDay(12, 0, 0, 7), TimeOfDay(12, 0, 0, 7), "ELAPSED: 00:00:00.00"},
      {TimeOfDay(0, 0, 0, 0), TimeOfDay(9, 5, 7, 99), "ELAPSED: 09:05:07.99"},
      {TimeOfDay(0, 0, 0, 0), TimeOfDay(23, 59, 59, 99), "ELAPSED: 23:59:59.99"},
      {TimeOfDay(8, 0, 0, 0), TimeOfDay(7, 59, 59, 99), "ELAPSED: 23:59:59.99"},
      {TimeOfDay(0, 0, 0, 1), TimeOfDay(0, 0, 0, 0), "ELAPSED: 23:59:59.99"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Elapsed(row.start, row.end), row.text)
        << row.start.hour << ":" << row.start.minute << ":" << row.start.second << "."
        << row.start.hundredths << " to " << row.end.hour << ":" << row.end.minute << ":"
        << row.end.second << "." << row.end.hundredths;
  }
}

// A fraction of .995 or more rounds to 100 hundredths; it is carried into the seconds, and on
// into the minutes and hours, instead of being written as a three-digit field.
TEST_F(ClockFixture, HundredthsThatRoundUpCarryIntoTheSeconds) {
  const Real6 start = Real6::Constant("0.004");  // 1.996 s before the end reading
  clock.time = TimeOfDay(0, 0, 2, 0);
  WriteElapsed(session, start);
  EXPECT_EQ(screen.Transcript(), "ELAPSED: 00:00:02.00");

  platform::ScreenModel second;
  Session s{second, clock, printer, Real6()};
  clock.time = TimeOfDay(1, 0, 0, 0);
  WriteElapsed(s, Real6::Constant("0.004"));  // 3599.996 s
  EXPECT_EQ(second.Transcript(), "ELAPSED: 01:00:00.00");
}

// Readings with the same hundredths are whole seconds apart; the inexact fractions of the two
// readings must never show as .99 of the second before or as a broken field.
TEST_F(ClockFixture, EqualHundredthsGiveWholeSeconds) {
  // Goes through all 100 values of the hundredths. The third pair crosses midnight: 3600 s up to
  // it and 3599 s after it make 01:59:59.
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(Elapsed(TimeOfDay(0, 0, 0, k), TimeOfDay(10, 0, 2, k)), "ELAPSED: 10:00:02.00") << k;
    EXPECT_EQ(Elapsed(TimeOfDay(0, 0, 3, k), TimeOfDay(0, 0, 5, k)), "ELAPSED: 00:00:02.00") << k;
    EXPECT_EQ(Elapsed(TimeOfDay(23, 0, 0, k), TimeOfDay(0, 59, 59, k)), "ELAPSED: 01:59:59.00")
        << k;
  }
}

TEST_F(ClockFixture, RealDivAndRealMod) {
  const auto R = [](const char* text) { return Real6::Constant(text); };
  // Both operands lose their fraction before the division: 7.9 counts as 7, so the quotient is 3
  // and the remainder 1, not 1.9.
  EXPECT_EQ(RealDiv(R("7.9"), R("2")), R("3"));
  EXPECT_EQ(RealMod(R("7.9"), R("2")), R("1"));
  EXPECT_EQ(RealDiv(R("-7.9"), R("2")), R("-3"));  // truncation toward zero
  // The remainder takes the dividend's sign: -7 = -3 * 2 - 1.
  EXPECT_EQ(RealMod(R("-7.9"), R("2")), R("-1"));
  // 5025 s is 01:23:45: one hour, and 1425 s left for the minutes and seconds.
  EXPECT_EQ(RealDiv(R("5025"), R("3600")), R("1"));
  EXPECT_EQ(RealMod(R("5025"), R("3600")), R("1425"));
  EXPECT_EQ(RealDiv(R("12.75"), R("0")), R("12"));  // divisor 0 counts as 1
  EXPECT_EQ(RealMod(R("12.75"), R("0")), R("12"));  // ... and leaves the whole dividend
  EXPECT_EQ(RealDiv(R("-12.75"), R("0")), R("-12"));
  EXPECT_EQ(RealMod(R("-12.75"), R("0")), R("-12"));
}

TEST_F(ClockFixture, DateAndTimeTexts) {
  platform::LocalTime t = TimeOfDay(9, 5, 7, 63);
  t.year = 1990;
  t.month = 3;
  t.day = 24;
  t.dayOfWeek = 6;
  clock.time = t;
  EXPECT_EQ(DateText(clock).str(), "Sat-24-March-1990");
  // The 63 hundredths are cut off, not rounded up to 09:05:08.
  EXPECT_EQ(TimeText(clock).str(), "09:05:07");

  t = TimeOfDay(23, 59, 0, 0);
  t.year = 2026;
  t.month = 6;
  t.day = 1;
  t.dayOfWeek = 1;
  clock.time = t;
  EXPECT_EQ(DateText(clock).str(), "Mon-1-June-2026");
  EXPECT_EQ(TimeText(clock).str(), "23:59:00");

  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int month = 1; month <= 12; ++month) {
    t.month = month;
    // Months 1 to 7 already bring up all seven day names, 7 giving 0 for Sunday. The weekday need
    // not fit the date, since the text uses dayOfWeek as it is given.
    t.dayOfWeek = month % 7;
    t.day = 10 + month;
    clock.time = t;
    EXPECT_EQ(DateText(clock).str(), std::string(days[month % 7]) + "-" +
                                         std::to_string(10 + month) + "-" + months[month - 1] +
                                         "-2026");
  }
}

TEST_F(ClockFixture, DateLineOnTheScreen) {
  platform::LocalTime t = TimeOfDay(0, 0, 9, 0);
  t.year = 1990;
  t.month = 3;
  t.day = 4;
  t.dayOfWeek = 0;
  clock.time = t;
  WriteDateLine(session);
  EXPECT_EQ(screen.Transcript(), "DATE: Sun-4-March-1990 00:00:09");
  EXPECT_EQ(screen.Row(), 1);  // no line end
  // The text has 31 characters, so the cursor waits in column 32 of the same row.
  EXPECT_EQ(screen.Column(), 32);
  screen.Write(" ");
  // The start is the clock's present reading, so the elapsed time is zero; it continues the row
  // that the date line left open.
  WriteElapsed(session, SecondsSinceMidnight(clock));
  EXPECT_EQ(screen.RowText(1), "DATE: Sun-4-March-1990 00:00:09 ELAPSED: 00:00:00.00");
}

}  // namespace
}  // namespace toolkit
