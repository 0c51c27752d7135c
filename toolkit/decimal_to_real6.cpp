#include "toolkit/decimal_to_real6.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "toolkit/powers.h"

namespace toolkit {

namespace {

__extension__ typedef unsigned __int128 U128;

int BitWidth(U128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? 64 + static_cast<int>(std::bit_width(high))
                   : static_cast<int>(std::bit_width(static_cast<std::uint64_t>(x)));
}

constexpr int kMaxPowerOfFive = 27;  // 5^27 < 2^64
constexpr auto kPowersOfFive = PowersOf<std::uint64_t, 5, kMaxPowerOfFive + 1>();

constexpr int kMaxPowerOfTen = 38;  // 10^38 < 2^127
constexpr auto kPowersOfTen = PowersOf<U128, 10, kMaxPowerOfTen + 1>();

// The one rounding: (m + f) * 2^exponent2 to 40 bits, nearest, ties to even, where 0 < f < 1
// when sticky is set and f = 0 otherwise. With sticky set m has at least 41 bits, so that f
// lies below the rounding bit. m goes to the 63 bits that the Real6's own rounding takes (its
// leading 1 at bit 62), a bit shifted out joining the sticky bit, and is rounded and packed there.
inline DecimalConversion RoundToReal6(bool negative, std::uint64_t m, int exponent2, bool sticky) {
  if (m == 0) return {};
  const int excess = 1 - std::countl_zero(m);
  if (excess > 0) {
    sticky = sticky || (m & 1) != 0;
    m >>= 1;
  } else {
    m <<= -excess;
  }
  m |= sticky ? 1 : 0;  // below the 40 kept bits and the rounding bit: it only breaks a tie
  const std::uint64_t word =
      Real6Packer::RoundPackWord(negative ? Real6Packer::kSign : 0, exponent2 + excess + 191, m);
  if (word == Real6Packer::kOverflow) return {Real6(), DecimalStatus::kOverflow};
  return {Real6Packer::FromBits(word), DecimalStatus::kConverted};
}

// The same for a wider m: the bits beyond 64 are shifted out into the sticky bit first.
DecimalConversion RoundToReal6(bool negative, U128 m, int exponent2, bool sticky) {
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
Quotient DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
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

// A non-negative integer of up to kLimbs 32-bit limbs (least significant first), for the values
// whose exact quotient does not fit into 128 bits: at most 255 digits scaled by 2^67 and up to
// 10^295.
class WideNumber {
 public:
  static constexpr int kLimbs = 48;

  void MulAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }
  void ShiftLeft(int bits) {
    const int whole = bits / 32;
    const int part = bits % 32;
    if (size_ == 0) return;
    limbs_[size_] = 0;
    for (int i = size_; i >= 0; --i) {
      const std::uint64_t below = i > 0 ? limbs_[i - 1] : 0;
      const std::uint64_t pair = (static_cast<std::uint64_t>(limbs_[i]) << 32) | below;
      limbs_[i + whole] = static_cast<std::uint32_t>(pair >> (32 - part));
    }
    for (int i = 0; i < whole; ++i) limbs_[i] = 0;
    size_ += whole + 1;
    Trim();
  }
  void ShiftRightOne() {
    for (int i = 0; i < size_; ++i) {
      const std::uint32_t above = i + 1 < size_ ? limbs_[i + 1] : 0;
      limbs_[i] = (limbs_[i] >> 1) | (above << 31);
    }
    Trim();
  }
  int BitWidth() const {
    return size_ == 0 ? 0 : 32 * (size_ - 1) + static_cast<int>(std::bit_width(limbs_[size_ - 1]));
  }
  bool IsZero() const { return size_ == 0; }
  bool AtLeast(const WideNumber& other) const {
    if (size_ != other.size_) return size_ > other.size_;
    for (int i = size_; i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) return limbs_[i] > other.limbs_[i];
    }
    return true;
  }
  void Subtract(const WideNumber& other) {  // other <= *this
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow -
                             (i < other.size_ ? static_cast<std::int64_t>(other.limbs_[i]) : 0);
      limbs_[i] = static_cast<std::uint32_t>(t);
      borrow = t < 0 ? 1 : 0;
    }
    Trim();
  }
  // The 64 bits from 2^from up.
  std::uint64_t BitsFrom(int from) const {
    std::uint64_t bits = 0;
    for (int b = 63; b >= 0; --b) bits = (bits << 1) | Bit(from + b);
    return bits;
  }
  // Whether any bit below 2^from is set.
  bool AnyBitBelow(int from) const {
    for (int b = 0; b < from; ++b) {
      if (Bit(b) != 0) return true;
    }
    return false;
  }

 private:
  std::uint64_t Bit(int b) const {
    const int limb = b / 32;
    return limb < size_ ? (limbs_[limb] >> (b % 32)) & 1 : 0;
  }
  void Trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  std::array<std::uint32_t, kLimbs + 2> limbs_{};
  int size_ = 0;
};

// The wide way: all the digits, times 10^exponent10, exactly.
DecimalConversion WideNearest(bool negative, std::string_view digits, int exponent10) {
  WideNumber numerator;
  for (const char c : digits) numerator.MulAdd(10, static_cast<std::uint32_t>(c - '0'));
  if (exponent10 >= 0) {
    for (int k = 0; k < exponent10; ++k) numerator.MulAdd(10, 0);
    const int from = std::max(numerator.BitWidth() - 64, 0);
    return RoundToReal6(negative, numerator.BitsFrom(from), from, numerator.AnyBitBelow(from));
  }
  WideNumber denominator;
  denominator.MulAdd(1, 1);
  for (int k = 0; k < -exponent10; ++k) denominator.MulAdd(10, 0);
  // Scaled so that the quotient has 66 or 67 bits; the remainder is the sticky bit.
  const int scale = 66 + denominator.BitWidth() - numerator.BitWidth();
  if (scale >= 0) {
    numerator.ShiftLeft(scale);
  } else {
    denominator.ShiftLeft(-scale);
  }
  constexpr int kQuotientBits = 68;
  denominator.ShiftLeft(kQuotientBits - 1);
  U128 quotient = 0;
  for (int bit = kQuotientBits - 1; bit >= 0; --bit) {
    quotient <<= 1;
    if (numerator.AtLeast(denominator)) {
      numerator.Subtract(denominator);
      quotient |= 1;
    }
    denominator.ShiftRightOne();
  }
  return RoundToReal6(negative, quotient, -scale, !numerator.IsZero());
}

int DigitCount(std::uint64_t n) {
  int count = 0;
  for (; n != 0; n /= 10) ++count;
  return count;
}

// The wide way for held digits (and the digits of the text beyond them, when more is set) times
// 10^exponent, held * 10^exponent being in [10^lead, 10^(lead + 1)).
DecimalConversion WideNearestOf(bool negative, const DecimalMantissa& mantissa, int exponent) {
  const int heldCount = DigitCount(mantissa.held);
  const int lead = heldCount - 1 + exponent;
  if (lead >= 39) return {Real6(), DecimalStatus::kOverflow};  // beyond the largest, 1.7E38
  if (lead <= -40) return {};  // below 1E-39, which rounds below the smallest, 2.9E-39
  char buffer[256];
  std::size_t count = 0;
  if (mantissa.more) {  // all the significant digits of the text
    for (const char c : mantissa.text) {
      if (c != '.' && (count > 0 || c != '0') && count < sizeof buffer) buffer[count++] = c;
    }
  } else {
    for (std::uint64_t n = mantissa.held; n != 0; n /= 10) {
      buffer[count++] = static_cast<char>('0' + n % 10);
    }
    std::reverse(buffer, buffer + count);
  }
  return WideNearest(negative, std::string_view(buffer, count), lead - static_cast<int>(count) + 1);
}

}  // namespace

DecimalConversion NearestReal6(bool negative, std::string_view mantissa, int exponent10) {
  return NearestReal6(negative, ReadMantissa(mantissa), exponent10);
}

DecimalConversion NearestReal6(bool negative, const DecimalMantissa& mantissa, int exponent10) {
  const std::uint64_t held = mantissa.held;
  const int exponent = mantissa.exponent + exponent10;
  if (held == 0) return {};  // zero, whatever its sign
  if (mantissa.more) return WideNearestOf(negative, mantissa, exponent);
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
  if (fives > kMaxPowerOfFive) return WideNearestOf(negative, mantissa, exponent);
  // held * 2^scale / 5^fives in [2^62, 2^64): one 128-by-64-bit division.
  const std::uint64_t power = kPowersOfFive[static_cast<std::size_t>(fives)];
  const int scale =
      63 + static_cast<int>(std::bit_width(power)) - static_cast<int>(std::bit_width(held));
  const U128 numerator = static_cast<U128>(held) << scale;
  const Quotient q = DivideWide(static_cast<std::uint64_t>(numerator >> 64),
                                static_cast<std::uint64_t>(numerator), power);
  return RoundToReal6(negative, q.q, -scale - fives, q.remainder);
}

}  // namespace toolkit
