// The Real6 nearest to a decimal number, in exact integer arithmetic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/real6.h"

namespace toolkit {

enum class DecimalStatus { kConverted, kOverflow };
struct [[nodiscard]] DecimalConversion {
  Real6 value;  // 0 on overflow
  DecimalStatus status = DecimalStatus::kConverted;
};

// Decimal digits with at most one point, as read from the front of a text.
struct DecimalMantissa {
  std::string_view text;   // the digits and the point
  std::uint64_t held = 0;  // the first 19 significant digits as an integer
  int exponent = 0;        // the mantissa is held * 10^exponent, and more beyond
  bool more = false;       // whether a significant digit beyond the 19 is not 0
  bool digit = false;      // whether the text has a digit at all
};

// Reads digits and at most one point from the front of the text, as far as they go. Inline, as
// the loop over every digit of every number read.
inline DecimalMantissa ReadMantissa(std::string_view text) {
  // The significant digits: the first 19 as an integer (held * 10^exponent), and whether any
  // further one is not 0. A digit joins held while held is below 10^18, so that held keeps 19
  // (< 10^19 < 2^64); zeros in front leave it at 0 and so are not counted. The digits among the
  // first 19 characters, at most 19, always join: they are taken without that test, the whole
  // part and then the fraction, and only a longer text goes on digit by digit with it.
  constexpr std::uint64_t kHeldFull = 1'000'000'000'000'000'000;
  constexpr std::size_t kAlwaysHeld = 19;
  const auto digitOf = [](char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
  };
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* const quickEnd = begin + std::min(text.size(), kAlwaysHeld);
  std::uint64_t held = 0;
  int exponent = 0;
  int point = 0;  // 1 once the point has been passed
  const char* p = begin;
  for (; p != quickEnd && digitOf(*p) <= 9; ++p) held = held * 10 + digitOf(*p);
  if (p != quickEnd && *p == '.') {
    point = 1;
    const char* const fraction = ++p;
    for (; p != quickEnd && digitOf(*p) <= 9; ++p) held = held * 10 + digitOf(*p);
    exponent = -static_cast<int>(p - fraction);
  }
  bool more = false;
  if (p == quickEnd) {
    for (; p != end; ++p) {
      const unsigned digit = digitOf(*p);
      if (digit > 9) {
        if (*p != '.' || point != 0) break;
        point = 1;
      } else if (held < kHeldFull) {
        held = held * 10 + digit;
        exponent -= point;
      } else {
        more = more || digit != 0;
        exponent += 1 - point;
      }
    }
  }
  const auto length = static_cast<std::size_t>(p - begin);
  return DecimalMantissa{.text = text.substr(0, length),
                         .held = held,
                         .exponent = exponent,
                         .more = more,
                         .digit = length > static_cast<std::size_t>(point)};  // beside the point
}

// The Real6 nearest to +-(mantissa) * 10^exponent10, rounded once to 40 bits, ties to even.
DecimalConversion NearestReal6(bool negative, const DecimalMantissa& mantissa, int exponent10);

// The Real6 nearest to +-(mantissa) * 10^exponent10, the mantissa being decimal digits with at
// most one point (digits on either side may be missing), rounded once to 40 bits, ties to even.
// A magnitude that rounds below the smallest Real6 gives 0 (never a negative zero); one that
// rounds above the largest is an overflow.
DecimalConversion NearestReal6(bool negative, std::string_view mantissa, int exponent10);

}  // namespace toolkit
