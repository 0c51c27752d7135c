/*
 * Scans an item once from left to right: sign, mantissa, exponent. The mantissa is kept as a
 * string of digits, so no rounding takes place before Real6::FromDigits makes the value. Faults in
 * the syntax are reported at the character where the scan stopped, and range faults just after the
 * item.
 */
#include "matrix/number_syntax.h"

#include <string>

namespace matrix {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The exponent's magnitude is capped well above 63, so a long run of digits cannot overflow.
constexpr int kExponentCap = 1000;

ItemConversion Refuse(int position) {
  return ItemConversion{ItemStatus::kRefused, toolkit::Real6(), position};
}

ItemConversion Converted(toolkit::Real6 value) {
  return ItemConversion{ItemStatus::kConverted, value, 0};
}

}  // namespace

ItemConversion ConvertNumber(std::string_view item) {
  const int length = static_cast<int>(item.size());
  const int afterItem = length + 1;
  int i = 0;  // 0-based scan index; positions reported are i + 1
  auto atEnd = [&] { return i >= length; };

  bool negative = false;
  if (!atEnd() && (item[i] == '+' || item[i] == '-')) {
    negative = item[i] == '-';
    ++i;
  }

  std::string digits;  // every mantissa digit, point removed
  int integerDigits = 0;
  bool seenPoint = false;
  while (!atEnd() && (IsDigit(item[i]) || (item[i] == '.' && !seenPoint))) {
    if (item[i] == '.') {
      seenPoint = true;
    } else {
      digits.push_back(item[i]);
      if (!seenPoint) ++integerDigits;
    }
    ++i;
  }
  // A lone point passes here and becomes 0 below. In "1.2.3" the scan stops at the second point,
  // which the exponent test then refuses at position 4.
  if (digits.empty() && !seenPoint) return Refuse(atEnd() ? afterItem : i + 1);

  int exponent = 0;
  if (!atEnd()) {
    if (item[i] != 'E') return Refuse(i + 1);
    ++i;
    bool exponentNegative = false;
    if (!atEnd() && (item[i] == '+' || item[i] == '-')) {
      exponentNegative = item[i] == '-';
      ++i;
    }
    if (atEnd()) return Refuse(afterItem);
    const bool hexadecimal = item[i] == '$';
    if (hexadecimal) {
      ++i;
      if (atEnd()) return Refuse(afterItem);
    }
    const int base = hexadecimal ? 16 : 10;
    const int firstDigit = i;
    while (!atEnd()) {
      const int d = hexadecimal ? HexDigitValue(item[i]) : (IsDigit(item[i]) ? item[i] - '0' : -1);
      if (d < 0) break;
      exponent = exponent * base + d;
      // Capping at every digit keeps the next step small: at most 1000 * 16 + 15.
      if (exponent > kExponentCap) exponent = kExponentCap;
      ++i;
    }
    if (i == firstDigit || !atEnd()) return Refuse(i + 1);
    // Tested before the sign is applied and before the zero test, so "1E-64" and "0E64" are both
    // refused, not read as 0.
    if (exponent > 63) return Refuse(afterItem);
    if (exponentNegative) exponent = -exponent;
  }

  // The value is 0.<significant digits> * 10^decimalExponent.
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return Converted(toolkit::Real6());
  std::size_t last = digits.find_last_not_of('0');
  const std::string_view significant = std::string_view(digits).substr(first, last - first + 1);
  // Leading zeros were counted as integer digits, so first takes them off again. "0012.50E3" has
  // digits "001250", 4 integer digits and first 2: significant is "125" and the exponent 4 - 2 + 3
  // = 5, thus 0.125 * 10^5 = 12500.
  const int decimalExponent = integerDigits - static_cast<int>(first) + exponent;
  // Beyond these the value is certainly above the largest Real6 (about 1.7E38) or below half of
  // the smallest (about 2.9E-39).
  if (decimalExponent > 39) return Refuse(afterItem);
  if (decimalExponent < -40) return Converted(toolkit::Real6());

  // FromDigits gets the digits as a whole number, so their count comes off the exponent: 125 *
  // 10^2 in the example above.
  const toolkit::Real6::Parsed parsed = toolkit::Real6::FromDigits(
      negative, significant, decimalExponent - static_cast<long long>(significant.size()));
  if (!parsed.ok || parsed.overflow) return Refuse(afterItem);
  return Converted(parsed.value);
}

}  // namespace matrix
