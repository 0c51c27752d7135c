#include "toolkit/decimal_to_real6.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace toolkit {

namespace {

using decimal_detail::RoundToReal6;
using decimal_detail::U128;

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

}  // namespace

DecimalConversion NearestReal6(bool negative, std::string_view mantissa, int exponent10) {
  return NearestReal6(negative, ReadMantissa(mantissa), exponent10);
}

// The wide way for held digits (and the digits of the text beyond them, when more is set) times
// 10^exponent, held * 10^exponent being in [10^lead, 10^(lead + 1)).
DecimalConversion decimal_detail::WideNearestOf(bool negative, std::string_view text,
                                                std::uint64_t held, bool more, int exponent) {
  const int heldCount = DigitCount(held);
  const int lead = heldCount - 1 + exponent;
  if (lead >= 39) return {Real6(), DecimalStatus::kOverflow};  // beyond the largest, 1.7E38
  if (lead <= -40) return {};  // below 1E-39, which rounds below the smallest, 2.9E-39
  char buffer[256];
  std::size_t count = 0;
  if (more) {  // all the significant digits of the text
    for (const char c : text) {
      if (c != '.' && (count > 0 || c != '0') && count < sizeof buffer) buffer[count++] = c;
    }
  } else {
    for (std::uint64_t n = held; n != 0; n /= 10) buffer[count++] = static_cast<char>('0' + n % 10);
    std::reverse(buffer, buffer + count);
  }
  return WideNearest(negative, std::string_view(buffer, count), lead - static_cast<int>(count) + 1);
}

}  // namespace toolkit
