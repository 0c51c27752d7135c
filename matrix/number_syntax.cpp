#include "matrix/number_syntax.h"

#include "toolkit/decimal_to_real6.h"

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
  return ItemConversion{toolkit::Real6(), ItemStatus::kRefused, position};
}

ItemConversion Converted(toolkit::Real6 value) {
  return ItemConversion{value, ItemStatus::kConverted, 0};
}

// The exponent part: its value, or the position where it was refused (0 when accepted).
struct ExponentPart {
  int value = 0;
  int errorPosition = 0;
};

// Reads the exponent that stands at index i of the item, up to the item's end: E, an optional
// sign, and decimal digits or "$" and hexadecimal digits, between -63 and 63.
ExponentPart ReadExponent(std::string_view item, int i) {
  const int length = static_cast<int>(item.size());
  const int afterItem = length + 1;
  auto atEnd = [&] { return i >= length; };
  if (item[i] != 'E') return {0, i + 1};
  ++i;
  bool negative = false;
  if (!atEnd() && (item[i] == '+' || item[i] == '-')) {
    negative = item[i] == '-';
    ++i;
  }
  if (atEnd()) return {0, afterItem};
  const bool hexadecimal = item[i] == '$';
  if (hexadecimal) {
    ++i;
    if (atEnd()) return {0, afterItem};
  }
  const int base = hexadecimal ? 16 : 10;
  const int firstDigit = i;
  int exponent = 0;
  while (!atEnd()) {
    const int d = hexadecimal ? HexDigitValue(item[i]) : (IsDigit(item[i]) ? item[i] - '0' : -1);
    if (d < 0) break;
    exponent = exponent * base + d;
    if (exponent > kExponentCap) exponent = kExponentCap;
    ++i;
  }
  if (i == firstDigit || !atEnd()) return {0, i + 1};
  if (exponent > 63) return {0, afterItem};
  return {negative ? -exponent : exponent, 0};
}

}  // namespace

ItemConversion ConvertNumber(std::string_view item) {
  const int afterItem = static_cast<int>(item.size()) + 1;
  std::size_t i = 0;  // 0-based scan index; positions reported are i + 1
  const bool negative = !item.empty() && item[0] == '-';
  if (!item.empty() && (item[0] == '+' || item[0] == '-')) i = 1;

  const toolkit::DecimalMantissa mantissa = toolkit::ReadMantissa(item.substr(i));
  if (mantissa.text.empty()) {
    return Refuse(i == item.size() ? afterItem : static_cast<int>(i) + 1);
  }
  i += mantissa.text.size();

  int exponent = 0;
  if (i != item.size()) {
    const ExponentPart part = ReadExponent(item, static_cast<int>(i));
    if (part.errorPosition != 0) return Refuse(part.errorPosition);
    exponent = part.value;
  }

  const toolkit::DecimalConversion converted = toolkit::NearestReal6(negative, mantissa, exponent);
  if (converted.status == toolkit::DecimalStatus::kOverflow) return Refuse(afterItem);
  return Converted(converted.value);
}

}  // namespace matrix
