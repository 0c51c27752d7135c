// TextToReal6: the decimal text of a coefficient or a right-hand side as a Real6, built digit by
// digit in Real6 arithmetic (used by zolta's equation reading).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "toolkit/real6.h"

namespace toolkit {

enum class ConversionStatus { kConverted, kRefused };
struct Real6Conversion {
  Real6 value;  // 0 when refused
  ConversionStatus status = ConversionStatus::kRefused;
};

// The same conversion with every step of the integer part carried out in Real6 arithmetic:
// the reference that TextToReal6's shortcut for short integer parts is tested against.
Real6Conversion TextToReal6StepByStep(std::string_view text);

namespace text_to_real6_detail {

// Up to 12 digits every step v*10 + digit stays below 10^12 < 2^40, where Real6 arithmetic is
// exact: such an integer part is the integer itself, converted at once.
inline constexpr std::size_t kExactIntegerDigits = 12;
inline constexpr std::int64_t kNotShortInteger = std::numeric_limits<std::int64_t>::min();

// The usual text, an optional sign and 1 to kExactIntegerDigits digits and nothing else, as its
// integer; kNotShortInteger for any other text. Inline: nearly every number of a row is one.
constexpr std::int64_t ShortInteger(std::string_view text) {
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t digits = text.size() - start;
  if (digits == 0 || digits > kExactIntegerDigits) return kNotShortInteger;
  std::int64_t v = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return kNotShortInteger;
    v = v * 10 + digit;
  }
  return text[0] == '-' ? -v : v;
}

// Every other text.
Real6Conversion ConvertOtherText(std::string_view text);

}  // namespace text_to_real6_detail

// Accepts an optional sign in front, then digits with at most one "." (at least one digit, an
// integer part of at most 38 digits). The integer part is built left to right as v*10 + digit,
// the fraction right to left as f/10 + digit/10, each step one rounded Real6 operation. A refused
// text gives ok = false and the value 0. "-0" gives 0, never a negative zero.
inline void TextToReal6(std::string_view text, Real6& value, bool& ok) {
  const std::int64_t integer = text_to_real6_detail::ShortInteger(text);
  if (integer != text_to_real6_detail::kNotShortInteger) {
    value = Real6::FromInt(integer);
    ok = true;
    return;
  }
  const Real6Conversion conversion = text_to_real6_detail::ConvertOtherText(text);
  value = conversion.value;
  ok = conversion.status == ConversionStatus::kConverted;
}

}  // namespace toolkit
