// TextToReal6: the decimal text of a coefficient or a right-hand side as a Real6, built digit by
// digit in Real6 arithmetic (used by zolta's equation reading).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/real6.h"

namespace toolkit {

enum class ConversionStatus { kConverted, kRefused };
struct [[nodiscard]] Real6Conversion {
  Real6 value;  // 0 when refused
  ConversionStatus status = ConversionStatus::kRefused;
};

// Accepts an optional sign in front, then digits with at most one "." (at least one digit, an
// integer part of at most 38 digits). The integer part is built left to right as v*10 + digit,
// the fraction right to left as f/10 + digit/10, each step one rounded Real6 operation. A refused
// text gives kRefused and the value 0. "-0" gives 0, never a negative zero.
inline Real6Conversion TextToReal6(std::string_view text);

// Up to 12 digits every step v*10 + digit of the integer part is exact: v stays below 10^11, so
// the product is below 10^12 and the sum at most 10^12 - 1 < 2^40, integers that the 40-bit
// significand holds exactly. No step rounds, and the value is the integer of the digits itself.
inline constexpr std::size_t kExactIntegerDigits = 12;

// What TextToReal6 gives for a whole number (no point) of at most kExactIntegerDigits digits
// whose digits make magnitude: the integer, negated for a "-" in front (0 stays 0).
inline Real6 ExactWholeNumber(std::uint64_t magnitude, bool negative) {
  return Real6::FromSmallMagnitude(magnitude, negative);
}

// The steps of TextToReal6 that round (the integer digits after the first 12, then the
// fraction), from the integer of the first exact digits; not for callers.
Real6Conversion TextToReal6Rounded(std::string_view text, std::int64_t exact, std::size_t from,
                                   std::size_t point);

// Inline: the usual coefficient is a short whole number, read on the integer.
inline Real6Conversion TextToReal6(std::string_view text) {
  constexpr std::size_t kMaxIntegerDigits = 38;
  const auto digitAt = [text](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
  };
  Real6Conversion result;
  const std::size_t n = text.size();
  if (n == 0) return result;
  const bool negative = text[0] == '-';
  const std::size_t start = (negative || text[0] == '+') ? 1 : 0;
  // The integer part: its first 12 digits read as an integer on the way.
  std::size_t i = start;
  std::int64_t exact = 0;
  for (const std::size_t exactEnd = std::min(n, start + kExactIntegerDigits);
       i < exactEnd && digitAt(i) <= 9; ++i) {
    exact = exact * 10 + digitAt(i);
  }
  const std::size_t exactEnd = i;
  while (i < n && digitAt(i) <= 9) ++i;
  const std::size_t point = i;
  bool digit = point > start;
  // The form checks: then one point at most, and digits only.
  if (i < n) {
    if (text[i] != '.') return result;
    for (++i; i < n && digitAt(i) <= 9; ++i) digit = true;
    if (i < n) return result;
  }
  if (!digit || point - start > kMaxIntegerDigits) return result;
  if (exactEnd < point || point + 1 < n) return TextToReal6Rounded(text, exact, exactEnd, point);
  // A whole number of at most 12 digits: no step of it rounds.
  result.value = ExactWholeNumber(static_cast<std::uint64_t>(exact), negative);
  result.status = ConversionStatus::kConverted;
  return result;
}

}  // namespace toolkit
