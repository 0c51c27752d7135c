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

  const toolkit::DecimalMantissa mantissa =
      toolkit::ReadMantissa(item.substr(static_cast<std::size_t>(i)));
  i += static_cast<int>(mantissa.text.size());
  if (mantissa.text.empty()) return Refuse(atEnd() ? afterItem : i + 1);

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
      if (exponent > kExponentCap) exponent = kExponentCap;
      ++i;
    }
    if (i == firstDigit || !atEnd()) return Refuse(i + 1);
    if (exponent > 63) return Refuse(afterItem);
    if (exponentNegative) exponent = -exponent;
  }

  const toolkit::DecimalConversion converted = toolkit::NearestReal6(negative, mantissa, exponent);
  if (converted.status == toolkit::DecimalStatus::kOverflow) return Refuse(afterItem);
  return Converted(converted.value);
}

}  // namespace matrix
