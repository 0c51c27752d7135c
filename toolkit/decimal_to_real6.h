// The Real6 nearest to a decimal number, in exact integer arithmetic.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/powers.h"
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

// The exact conversion, inline where held and a power of ten meet in 64 or 128 bits, as they do
// for every usual number; the rest goes the wide way (decimal_to_real6.cpp).
namespace decimal_detail {

__extension__ typedef unsigned __int128 U128;

inline constexpr int kMaxPowerOfFive = 27;  // 5^27 < 2^64
inline constexpr auto kPowersOfFive = PowersOf<std::uint64_t, 5, kMaxPowerOfFive + 1>();

// 5^k with its leading 1 moved up to bit 63, and how far it was moved: the divisors of the
// quotients below.
struct ShiftedPower {
  std::uint64_t power = 0;
  int shift = 0;
};
inline constexpr auto kShiftedPowersOfFive = [] {
  std::array<ShiftedPower, kMaxPowerOfFive + 1> table{};
  for (std::size_t k = 0; k < table.size(); ++k) {
    const int shift = std::countl_zero(kPowersOfFive[k]);
    table[k] = {kPowersOfFive[k] << shift, shift};
  }
  return table;
}();

inline constexpr int kMaxPowerOfTen = 38;  // 10^38 < 2^127
inline constexpr auto kPowersOfTen = PowersOf<U128, 10, kMaxPowerOfTen + 1>();

inline int BitWidth(U128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? 64 + static_cast<int>(std::bit_width(high))
                   : static_cast<int>(std::bit_width(static_cast<std::uint64_t>(x)));
}

// (m + f) * 2^exponent2 rounded to a Real6 by the Real6's own rounding and packing, where
// 0 < f < 1 when sticky is set and f = 0 otherwise. With sticky set m has at least 41 bits, so
// that f lies below the rounding bit.
inline DecimalConversion RoundToReal6(bool negative, std::uint64_t m, int exponent2, bool sticky) {
  if (m == 0) return {};
  // The leading 1 to bit 61, as the rounding takes it; bits shifted out join the sticky bit,
  // which then takes the lowest bit: below the 40 kept bits and the rounding bit, it only breaks
  // a tie.
  const int excess = 2 - std::countl_zero(m);
  if (excess > 0) {
    sticky = sticky || (m & ((std::uint64_t{1} << excess) - 1)) != 0;
    m >>= excess;
  } else {
    m <<= -excess;
  }
  m |= sticky ? 1 : 0;
  // m * 2^(exponent2 + excess) is m * 2^(e - 190) for the rounding's exponent e.
  const std::uint64_t word = Real6Packer::RoundPackWord(negative ? Real6Packer::kSign : 0,
                                                        std::int64_t{exponent2} + excess + 190, m);
  if (word == Real6Packer::kOverflow) return {Real6(), DecimalStatus::kOverflow};
  return {Real6Packer::FromBits(word), DecimalStatus::kConverted};
}

// The same for a wider m: the bits beyond 64 are shifted out into the sticky bit first.
inline DecimalConversion RoundToReal6(bool negative, U128 m, int exponent2, bool sticky) {
  const int excess = BitWidth(m) - 64;
  if (excess <= 0) return RoundToReal6(negative, static_cast<std::uint64_t>(m), exponent2, sticky);
  sticky = sticky || (m & ((U128{1} << excess) - 1)) != 0;
  return RoundToReal6(negative, static_cast<std::uint64_t>(m >> excess), exponent2 + excess,
                      sticky);
}

// (high * 2^64 + low) / divisor for high < divisor: the quotient and whether a remainder is left.
struct Quotient {
  std::uint64_t q = 0;
  bool remainder = false;
};
inline Quotient DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
  std::uint64_t q = 0;
  std::uint64_t r = 0;
#if defined(__x86_64__)
  asm("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(divisor) : "cc");
#else
  const U128 n = (static_cast<U128>(high) << 64) | low;
  q = static_cast<std::uint64_t>(n / divisor);
  r = static_cast<std::uint64_t>(n - static_cast<U128>(q) * divisor);
#endif
  return {q, r != 0};
}

// The wide way: held (and, when more is set, all the digits of the text) times 10^exponent,
// exactly, in as many limbs as it takes. The mantissa's fields come apart, in registers.
DecimalConversion WideNearestOf(bool negative, std::string_view text, std::uint64_t held, bool more,
                                int exponent);

}  // namespace decimal_detail

// The Real6 nearest to +-(mantissa) * 10^exponent10, rounded once to 40 bits, ties to even.
inline DecimalConversion NearestReal6(bool negative, const DecimalMantissa& mantissa,
                                      int exponent10) {
  using namespace decimal_detail;
  const std::uint64_t held = mantissa.held;
  const int exponent = mantissa.exponent + exponent10;
  if (held == 0) return {};  // zero, whatever its sign
  if (mantissa.more) {
    return WideNearestOf(negative, mantissa.text, held, mantissa.more, exponent);
  }
  if (exponent >= 0) {  // a whole number: exact in 128 bits, or beyond the largest Real6
    U128 m = 0;
    if (exponent > kMaxPowerOfTen ||
        __builtin_mul_overflow(static_cast<U128>(held),
                               kPowersOfTen[static_cast<std::size_t>(exponent)], &m)) {
      return {Real6(), DecimalStatus::kOverflow};
    }
    return RoundToReal6(negative, m, 0, false);
  }
  const int fives = -exponent;  // held / 10^fives = held / 5^fives * 2^-fives
  if (fives > kMaxPowerOfFive) {
    return WideNearestOf(negative, mantissa.text, held, mantissa.more, exponent);
  }
  // One 128-by-64-bit division: held and 5^fives both with their leading 1 at bit 63, held then
  // times 2^63, so that its high half lies below the divisor and the quotient in (2^62, 2^64).
  // The remainder is 0 exactly when 5^fives divides held.
  const ShiftedPower divisor = kShiftedPowersOfFive[static_cast<std::size_t>(fives)];
  const int heldShift = std::countl_zero(held);
  const std::uint64_t top = held << heldShift;
  const Quotient q = DivideWide(top >> 1, top << 63, divisor.power);
  return RoundToReal6(negative, q.q, divisor.shift - heldShift - 63 - fives, q.remainder);
}

// The Real6 nearest to +-(mantissa) * 10^exponent10, the mantissa being decimal digits with at
// most one point (digits on either side may be missing), rounded once to 40 bits, ties to even.
// A magnitude that rounds below the smallest Real6 gives 0 (never a negative zero); one that
// rounds above the largest is an overflow.
DecimalConversion NearestReal6(bool negative, std::string_view mantissa, int exponent10);

}  // namespace toolkit
