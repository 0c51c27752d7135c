/*
 * Turns the local time of the platform clock into date and time texts, and measures elapsed time
 * in Real6 seconds. WriteElapsed takes an earlier reading of SecondsSinceMidnight, subtracts it
 * from a new one and splits the difference with RealDiv and RealMod. A reading carries no date, so
 * only spans shorter than a day come out right.
 */
#include "toolkit/clock.h"

#include <string>
#include <string_view>

namespace toolkit {

namespace {

// Three characters a day, Sunday being 0: day 6 starts at 18 and gives "Sat".
constexpr std::string_view kWeekdays = "SunMonTueWedThuFriSat";
constexpr std::string_view kMonths[12] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};

Real6 Whole(Real6 v) { return v.WholePart(); }

// One decimal digit of a whole Real6 from 0 to 9.
char DigitOf(Real6 digit) {
  // Only 0 to 9 have a one-character text; a larger value, such as 10, shows as "?".
  const std::string text = digit.ExactDecimal();
  return text.size() == 1 ? text[0] : '?';
}

std::string TwoDigits(int value) {
  std::string text;
  text += static_cast<char>('0' + (value / 10) % 10);
  text += static_cast<char>('0' + value % 10);
  return text;
}

// A field of the elapsed time as two digits, each taken in Real6 as the text has it.
std::string ElapsedField(Real6 field) {
  const Real6 ten = Real6::FromInt(10);
  std::string text;
  text += DigitOf(RealDiv(field, ten));
  text += DigitOf(RealMod(field, ten));
  return text;
}

}  // namespace

Real6 SecondsSinceMidnight(const platform::Clock& clock) {
  const platform::LocalTime t = clock.Now();
  Real6 seconds = Real6::Mul(Real6::FromInt(t.hour), Real6::FromInt(3600)).value;
  seconds =
      Real6::Add(seconds, Real6::Mul(Real6::FromInt(t.minute), Real6::FromInt(60)).value).value;
  seconds = Real6::Add(seconds, Real6::FromInt(t.second)).value;
  // Hundredths are seldom exact in binary, so WriteElapsed has to round them again rather than cut
  // them.
  const Real6 fraction = Real6::Div(Real6::FromInt(t.hundredths), Real6::FromInt(100)).value;
  return Real6::Add(seconds, fraction).value;
}

Real6 RealDiv(Real6 x, Real6 y) {
  if (y.IsZero()) y = Real6::FromInt(1);
  return Whole(Real6::Div(x, y).value);
}

// RealMod(3725, 3600) is 3725 - 1 * 3600 = 125.
Real6 RealMod(Real6 x, Real6 y) {
  // The divisor itself goes into the product, so a divisor 0 leaves the whole dividend.
  const Real6 product = Real6::Mul(RealDiv(x, y), y).value;
  return Whole(Real6::Sub(x, product).value);
}

CountedString DateText(const platform::Clock& clock) {
  const platform::LocalTime t = clock.Now();
  std::string text;
  // A weekday out of range shows as "Sun", which keeps the substr start within the text; a month
  // out of range shows as "?".
  const int weekday = (t.dayOfWeek >= 0 && t.dayOfWeek <= 6) ? t.dayOfWeek : 0;
  text += kWeekdays.substr(static_cast<std::size_t>(3 * weekday), 3);
  text += '-';
  text += std::to_string(t.day);
  text += '-';
  text += (t.month >= 1 && t.month <= 12) ? kMonths[t.month - 1] : std::string_view("?");
  text += '-';
  text += std::to_string(t.year);
  return CountedString(text);
}

CountedString TimeText(const platform::Clock& clock) {
  const platform::LocalTime t = clock.Now();
  return CountedString(TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second));
}

void WriteDateLine(Session& session) {
  session.console.Write("DATE: ");
  session.console.Write(DateText(session.clock));
  session.console.Write(" ");
  session.console.Write(TimeText(session.clock));
}

void WriteElapsed(Session& session, Real6 start) {
  const Real6 one = Real6::FromInt(1);
  const Real6 hundred = Real6::FromInt(100);
  Real6 d = Real6::Sub(SecondsSinceMidnight(session.clock), start).value;
  // A start of 86390 and a reading of 5 give -86385, which becomes 15.
  if (d.IsNegative()) d = Real6::Add(d, Real6::FromInt(86400)).value;  // passed midnight
  if (d.IsNegative()) d = Real6();  // a start reading that no clock gives
  const Real6 fraction = Real6::Sub(d, Whole(d)).value;
  // Rounds to the nearest hundredth: .256 gives 25.6, then 26.1, then 26. The fraction must be
  // taken before d is cut to its whole part below.
  Real6 c = Whole(Real6::Add(Real6::Mul(fraction, hundred).value, Real6::Constant("0.5")).value);
  d = Whole(d);
  // A fraction of .995 or more rounds to 100 hundredths: that is one more whole second.
  if (c >= hundred) {
    c = Real6::Sub(c, hundred).value;
    d = Real6::Add(d, one).value;
  }
  session.console.Write("ELAPSED: ");
  const Real6 hourSeconds = Real6::FromInt(3600);
  const Real6 minuteSeconds = Real6::FromInt(60);
  // The split follows the carry, so 59.997 becomes 60 and shows as 00:01:00.00, not with 60 in the
  // seconds. For 3725, h is 1, the rest 125 gives m = 2 and s = 5.
  const Real6 h = RealDiv(d, hourSeconds);
  d = RealMod(d, hourSeconds);
  const Real6 m = RealDiv(d, minuteSeconds);
  const Real6 s = RealMod(d, minuteSeconds);
  session.console.Write(ElapsedField(h) + ":" + ElapsedField(m) + ":" + ElapsedField(s) + "." +
                        ElapsedField(c));
}

}  // namespace toolkit
