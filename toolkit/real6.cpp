// Real6 arithmetic in the round-and-pack style: unpack to integers, compute the exact result (or
// enough of it, with the bits shifted out kept as a sticky bit), round once to 40 bits, pack.
#include "toolkit/real6.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace toolkit {

namespace {

__extension__ typedef unsigned __int128 U128;  // exact products and quotients

constexpr int kMinExponent = 1;    // 2^-128
constexpr int kMaxExponent = 255;  // 2^126 * (2 - 2^-39)
constexpr std::uint64_t kHidden = std::uint64_t{1} << 39;
constexpr std::uint64_t kSignificandLimit = std::uint64_t{1} << 40;

// Shifts right by n, or-ing every bit shifted out into the lowest bit, so that rounding still
// sees whether anything below the kept bits was non-zero.
constexpr std::uint64_t ShiftRightJam(std::uint64_t x, int n) {
  if (n <= 0) return x;
  if (n >= 64) return x != 0 ? 1 : 0;
  return (x >> n) | ((x & ((std::uint64_t{1} << n) - 1)) != 0 ? 1 : 0);
}

}  // namespace

// Builds a Real6 from its parts; only this class touches the private fields.
struct Real6Packer {
  static Real6 Make(bool negative, int exponent, std::uint64_t significand) {
    Real6 r;
    r.exponent_ = static_cast<std::uint8_t>(exponent);
    r.negative_ = negative;
    r.significand_ = significand;
    return r;
  }

  // Rounds sig * 2^(exponent - 191) to 40 bits. The leading 1 of sig is at bit 62; the 23 bits
  // below the kept 40 decide the rounding (their lowest carries the sticky bit).
  static Real6::Result RoundPack(bool negative, int exponent, std::uint64_t sig) {
    constexpr std::uint64_t kRoundMask = (std::uint64_t{1} << 23) - 1;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 22;
    const std::uint64_t roundBits = sig & kRoundMask;
    std::uint64_t q = (sig + kHalf) >> 23;
    if (roundBits == kHalf) q &= ~std::uint64_t{1};  // a tie goes to the even neighbour
    if (q >= kSignificandLimit) {                     // rounding carried into a new binade
      q >>= 1;
      ++exponent;
    }
    Real6::Result result;
    if (exponent < kMinExponent) return result;  // below 2^-128: zero
    if (exponent > kMaxExponent) {
      result.overflow = true;
      return result;
    }
    result.value = Make(negative, exponent, q);
    return result;
  }

  // Rounds (m + f) * 2^scale, where 0 < f < 1 when sticky is set and f = 0 otherwise, for the
  // conversions whose exact value does not come normalised. With sticky set, m must have at
  // least 41 bits, so that f lies below the rounding position.
  static Real6::Result RoundPackWide(bool negative, U128 m, long scale, bool sticky) {
    if (m == 0) return Real6::Result{};
    const auto high = static_cast<std::uint64_t>(m >> 64);
    const auto low = static_cast<std::uint64_t>(m);
    const int length = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
    // Bring the leading 1 to bit 62 of a 64-bit word, jamming what falls off.
    std::uint64_t sig;
    const int shift = length - 63;
    if (shift > 0) {
      const U128 lost = m & ((U128{1} << shift) - 1);
      sig = static_cast<std::uint64_t>(m >> shift) | ((lost != 0 || sticky) ? 1 : 0);
    } else {
      sig = (static_cast<std::uint64_t>(m) << (-shift)) | (sticky ? 1 : 0);
    }
    // value = sig * 2^(scale + shift) = sig * 2^(exponent - 191)
    const long exponent = scale + shift + 191;
    if (exponent < -1000) return Real6::Result{};
    if (exponent > 1000) return Real6::Result{Real6{}, true};
    return RoundPack(negative, static_cast<int>(exponent), sig);
  }

  static Real6::Result AddMagnitudes(Real6 a, Real6 b, bool bNegative);
};

// a + b with b's sign given apart, so that Sub is Add of the negated operand.
Real6::Result Real6Packer::AddMagnitudes(Real6 a, Real6 b, bool bNegative) {
  if (b.exponent_ == 0) return Real6::Result{a, false};
  if (a.exponent_ == 0) return Real6::Result{Make(bNegative, b.exponent_, b.significand_), false};
  int ea = a.exponent_;
  int eb = b.exponent_;
  bool na = a.negative_;
  bool nb = bNegative;
  std::uint64_t sa = a.significand_;
  std::uint64_t sb = b.significand_;
  // Keep the larger magnitude in a.
  if (eb > ea || (eb == ea && sb > sa)) {
    std::swap(ea, eb);
    std::swap(na, nb);
    std::swap(sa, sb);
  }
  // Both with the leading 1 at bit 61, leaving room for a carry; b aligned to a's exponent.
  const std::uint64_t xa = sa << 22;
  const std::uint64_t xb = ShiftRightJam(sb << 22, ea - eb);
  std::uint64_t s;
  if (na == nb) {
    s = xa + xb;
  } else {
    s = xa - xb;
    if (s == 0) return Real6::Result{};  // exact cancellation: +0
  }
  const int shift = std::countl_zero(s) - 1;  // to bring the leading 1 to bit 62
  return RoundPack(na, ea + 1 - shift, s << shift);
}

Real6 Real6::FromBytes(const Bytes& bytes) {
  if (bytes[0] == 0) return Real6{};
  std::uint64_t m = 0;
  for (int i = 5; i >= 1; --i) m = (m << 8) | bytes[static_cast<std::size_t>(i)];
  const bool negative = (m >> 39) != 0;
  return Real6Packer::Make(negative, bytes[0], (m & (kHidden - 1)) | kHidden);
}

Real6::Bytes Real6::ToBytes() const {
  Bytes bytes{};
  if (exponent_ == 0) return bytes;
  bytes[0] = exponent_;
  std::uint64_t m = (significand_ & (kHidden - 1)) | (negative_ ? kHidden : 0);
  for (std::size_t i = 1; i <= 5; ++i) {
    bytes[i] = static_cast<std::uint8_t>(m & 0xFF);
    m >>= 8;
  }
  return bytes;
}

Real6 Real6::FromInt(std::int64_t value) {
  if (value == 0) return Real6{};
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Integers stay far inside the range, so there is never an overflow here.
  return Real6Packer::RoundPackWide(negative, magnitude, 0, false).value;
}

Real6::Result Real6::Add(Real6 a, Real6 b) { return Real6Packer::AddMagnitudes(a, b, b.negative_); }

Real6::Result Real6::Sub(Real6 a, Real6 b) {
  return Real6Packer::AddMagnitudes(a, b, b.exponent_ != 0 && !b.negative_);
}

Real6::Result Real6::Mul(Real6 a, Real6 b) {
  if (a.exponent_ == 0 || b.exponent_ == 0) return Result{};
  const U128 p = static_cast<U128>(a.significand_) * b.significand_;  // in [2^78, 2^80)
  const int top = static_cast<int>(p >> 79);                            // 1 when the product reached 2^79
  const int shift = 16 + top;
  const auto kept = static_cast<std::uint64_t>(p >> shift);
  const bool lost = (static_cast<std::uint64_t>(p) & ((std::uint64_t{1} << shift) - 1)) != 0;
  return Real6Packer::RoundPack(a.negative_ != b.negative_, a.exponent_ + b.exponent_ - 145 + shift,
                                kept | (lost ? 1 : 0));
}

Real6::Result Real6::Div(Real6 a, Real6 b) {
  if (b.exponent_ == 0) return Result{Real6{}, true};
  if (a.exponent_ == 0) return Result{};
  // sa / sb lies in (1/2, 2), so the quotient of sa * 2^62 lies in (2^61, 2^63).
  const U128 n = static_cast<U128>(a.significand_) << 62;
  auto q = static_cast<std::uint64_t>(n / b.significand_);
  const bool remainder = static_cast<std::uint64_t>(n - static_cast<U128>(q) * b.significand_) != 0;
  const int low = q < (std::uint64_t{1} << 62) ? 1 : 0;  // leading 1 at bit 61: shift up once
  q = (q << low) | (remainder ? 1 : 0);
  return Real6Packer::RoundPack(a.negative_ != b.negative_, a.exponent_ - b.exponent_ + 129 - low, q);
}

Real6 Real6::Negated() const {
  if (exponent_ == 0) return *this;
  return Real6Packer::Make(!negative_, exponent_, significand_);
}

Real6 Real6::Magnitude() const { return Real6Packer::Make(false, exponent_, significand_); }

Real6 Real6::WholePart() const {
  if (exponent_ < 129) return Real6{};  // |value| < 1
  const int fractionBits = 168 - exponent_;
  if (fractionBits <= 0) return *this;
  const std::uint64_t mask = (std::uint64_t{1} << fractionBits) - 1;
  return Real6Packer::Make(negative_, exponent_, significand_ & ~mask);
}

bool operator==(Real6 a, Real6 b) {
  return a.exponent_ == b.exponent_ && a.negative_ == b.negative_ && a.significand_ == b.significand_;
}

bool operator<(Real6 a, Real6 b) {
  const bool na = a.IsNegative();
  const bool nb = b.IsNegative();
  if (na != nb) return na;
  // Same sign: compare magnitudes (exponent first, then significand); zero has exponent 0.
  const bool magnitudeLess =
      a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ < b.significand_);
  const bool magnitudeGreater =
      a.exponent_ > b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ > b.significand_);
  return na ? magnitudeGreater : magnitudeLess;
}

double Real6::ToDouble() const {
  if (exponent_ == 0) return 0.0;
  const double m = std::ldexp(static_cast<double>(significand_), exponent_ - 168);  // exact
  return negative_ ? -m : m;
}

}  // namespace toolkit
