// Real6 arithmetic in the round-and-pack style: unpack to integers, compute the exact result (or
// enough of it, with the bits shifted out kept as a sticky bit), round once to 40 bits, pack.
#include "toolkit/real6.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace toolkit {

namespace {

using U128 = Real6Packer::U128;

// A non-negative big integer, 32-bit limbs from the least significant, for the exact decimal
// conversions (never on the arithmetic paths).
class BigNat {
 public:
  explicit BigNat(std::uint64_t v = 0) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  bool IsZero() const { return limbs_.empty(); }

  int BitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(32 * (limbs_.size() - 1)) + 32 - std::countl_zero(limbs_.back());
  }

  // *this = *this * factor + addend
  void MulAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (auto& limb : limbs_) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  // Divides by divisor in place and returns the remainder.
  std::uint32_t DivSmall(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      const std::uint64_t t = (rest << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(t / divisor);
      rest = t % divisor;
    }
    Trim();
    return static_cast<std::uint32_t>(rest);
  }

  void ShiftLeft(int bits) {
    if (limbs_.empty() || bits <= 0) return;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    std::vector<std::uint32_t> out(whole, 0);
    std::uint32_t carry = 0;
    for (const auto limb : limbs_) {
      out.push_back(part == 0 ? limb : (limb << part) | carry);
      carry = part == 0 ? 0 : limb >> (32 - part);
    }
    if (carry != 0) out.push_back(carry);
    limbs_ = std::move(out);
  }

  friend int Compare(const BigNat& a, const BigNat& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // Divides by divisor (which must be non-zero) and returns the quotient, which must be below
  // 2^128; *this becomes the remainder. Long division by 32-bit digits (Knuth's algorithm D).
  U128 DivideBy(const BigNat& divisor) {
    const std::size_t n = divisor.limbs_.size();
    if (Compare(*this, divisor) < 0) return 0;
    if (n == 1) {
      // The quotient is limbs_ after a short division.
      const std::uint32_t rest = DivSmall(divisor.limbs_[0]);
      U128 q = 0;
      for (std::size_t i = limbs_.size(); i-- > 0;) q = (q << 32) | limbs_[i];
      *this = BigNat(rest);
      return q;
    }
    const std::size_t m = limbs_.size();
    const int s = std::countl_zero(divisor.limbs_.back());
    // Normalise so that the divisor's top limb has its top bit set.
    std::vector<std::uint32_t> v(n);
    std::vector<std::uint32_t> u(m + 1);
    for (std::size_t i = n; i-- > 0;) {
      v[i] = (divisor.limbs_[i] << s) |
             (s != 0 && i > 0 ? static_cast<std::uint32_t>(divisor.limbs_[i - 1] >> (32 - s)) : 0);
    }
    u[m] = s != 0 ? static_cast<std::uint32_t>(limbs_[m - 1] >> (32 - s)) : 0;
    for (std::size_t i = m; i-- > 0;) {
      u[i] = (limbs_[i] << s) |
             (s != 0 && i > 0 ? static_cast<std::uint32_t>(limbs_[i - 1] >> (32 - s)) : 0);
    }
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    U128 quotient = 0;
    for (std::size_t j = m - n + 1; j-- > 0;) {
      const std::uint64_t top = (static_cast<std::uint64_t>(u[j + n]) << 32) | u[j + n - 1];
      std::uint64_t qhat = top / v[n - 1];
      std::uint64_t rhat = top % v[n - 1];
      while (qhat >= kBase || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
        --qhat;
        rhat += v[n - 1];
        if (rhat >= kBase) break;
      }
      // u[j .. j+n] -= qhat * v
      std::int64_t borrow = 0;
      std::uint64_t carry = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t p = qhat * v[i] + carry;
        carry = p >> 32;
        const std::int64_t t = static_cast<std::int64_t>(u[i + j]) - borrow -
                               static_cast<std::int64_t>(p & 0xFFFFFFFFu);
        u[i + j] = static_cast<std::uint32_t>(t);
        borrow = t < 0 ? 1 : 0;
      }
      const std::int64_t t =
          static_cast<std::int64_t>(u[j + n]) - borrow - static_cast<std::int64_t>(carry);
      u[j + n] = static_cast<std::uint32_t>(t);
      if (t < 0) {  // qhat was one too large: add the divisor back
        --qhat;
        std::uint64_t c = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint64_t sum = static_cast<std::uint64_t>(u[i + j]) + v[i] + c;
          u[i + j] = static_cast<std::uint32_t>(sum);
          c = sum >> 32;
        }
        u[j + n] = static_cast<std::uint32_t>(u[j + n] + c);
      }
      quotient = (quotient << 32) | qhat;
    }
    // The remainder is u[0 .. n-1] shifted back down by s.
    limbs_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      limbs_[i] =
          (u[i] >> s) |
          (s != 0 ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(u[i + 1]) << (32 - s))
                  : 0);
    }
    Trim();
    return quotient;
  }

  std::string ToDecimal() const {
    if (limbs_.empty()) return "0";
    BigNat rest = *this;
    std::string digits;  // least significant first
    while (!rest.IsZero()) {
      std::uint32_t chunk = rest.DivSmall(1000000000u);
      for (int i = 0; i < 9; ++i) {
        digits.push_back(static_cast<char>('0' + chunk % 10));
        chunk /= 10;
      }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return std::string(digits.rbegin(), digits.rend());
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// 10^n
BigNat PowerOfTen(long n) {
  BigNat p(1);
  for (; n >= 9; n -= 9) p.MulAdd(1000000000u, 0);
  for (; n > 0; --n) p.MulAdd(10, 0);
  return p;
}

// Leading significant digits kept of a decimal text; any non-zero digit beyond them is folded
// into one extra 1 digit. Every midpoint between neighbouring Real6 values has at most about
// 135 significant digits, so this never changes which side of a midpoint the text lies on.
constexpr std::size_t kKeptDigits = 250;

}  // namespace

namespace {

using Packer = Real6Packer;

// Rounds (m + f) * 2^scale, where 0 < f < 1 when sticky is set and f = 0 otherwise, for the
// conversions whose exact value does not come normalised. With sticky set, m must have at
// least 41 bits, so that f lies below the rounding position.
Real6::Result RoundPackWide(bool negative, U128 m, long scale, bool sticky) {
  if (m == 0) return Real6::Result{};
  const auto high = static_cast<std::uint64_t>(m >> 64);
  const auto low = static_cast<std::uint64_t>(m);
  const int length = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
  // Bring the leading 1 to bit 61 of a 64-bit word, jamming what falls off into the lowest bit.
  std::uint64_t sig;
  const int shift = length - 62;
  if (shift > 0) {
    const U128 lost = m & ((U128{1} << shift) - 1);
    sig = static_cast<std::uint64_t>(m >> shift) | ((lost != 0 || sticky) ? 1 : 0);
  } else {
    sig = (static_cast<std::uint64_t>(m) << (-shift)) | (sticky ? 1 : 0);
  }
  // value = sig * 2^(scale + shift) = sig * 2^(exponent - 190)
  const long exponent = scale + shift + 190;
  if (exponent < -1000) return Real6::Result{};
  if (exponent > 1000) return Real6::Result{Real6{}, true};
  return Packer::RoundPack(negative ? Packer::kSign : 0, static_cast<int>(exponent), sig);
}

// The usual decimal text, at most 19 significant digits and at most 18 decimal places, in
// 128-bit integers: the same quotient and remainder as the exact way below, without big
// integers. Nothing when the text is not of that kind.
std::optional<Real6::Result> ShortDecimal(bool negative, std::string_view digits,
                                          long long exponent10) {
  constexpr std::size_t kMaxDigits = 19;  // below 10^19 < 2^64
  constexpr long long kMaxPlaces = 18;    // 10^18 < 2^60, so the shifted numerator fits
  if (digits.size() > kMaxDigits || exponent10 < -kMaxPlaces) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  if (exponent10 >= 0) {  // an integer: exact when it fits in 64 bits
    for (long long k = 0; k < exponent10; ++k) {
      if (__builtin_mul_overflow(value, std::uint64_t{10}, &value)) return std::nullopt;
    }
    return RoundPackWide(negative, value, 0, false);
  }
  std::uint64_t denominator = 1;
  for (long long k = 0; k < -exponent10; ++k) denominator *= 10;
  // Scaled so that the quotient has 65 or 66 bits, as in the exact way; the remainder is the
  // sticky bit.
  const int scale =
      static_cast<int>(std::bit_width(denominator)) - static_cast<int>(std::bit_width(value)) + 65;
  const U128 numerator = static_cast<U128>(value) << scale;
  const U128 quotient = numerator / denominator;
  const bool sticky = numerator % denominator != 0;
  return RoundPackWide(negative, quotient, -scale, sticky);
}

// The nearest Real6 of +-digits * 10^exponent10, digits without leading zeros (none: zero).
Real6::Parsed NearestOfDigits(bool negative, std::string_view digits, long long exponent10) {
  Real6::Parsed parsed;
  parsed.ok = true;
  if (digits.empty()) return parsed;  // zero, whatever its sign
  // The value lies in [10^lead, 10^(lead + 1)).
  const long long lead = static_cast<long long>(digits.size()) - 1 + exponent10;
  if (lead >= 39) {  // at least 1E39, beyond the largest (about 1.7E38)
    parsed.overflow = true;
    return parsed;
  }
  if (lead <= -40) return parsed;  // below 1E-39, which rounds below 2^-128 (about 2.9E-39)

  if (const std::optional<Real6::Result> quick = ShortDecimal(negative, digits, exponent10)) {
    parsed.value = quick->value;
    parsed.overflow = quick->overflow;
    return parsed;
  }
  BigNat numerator;
  {
    // Nine digits at a time, each chunk one pass over the limbs.
    std::uint32_t chunk = 0;
    std::uint32_t factor = 1;
    for (const char c : digits) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(c - '0');
      factor *= 10;
      if (factor == 1000000000u) {
        numerator.MulAdd(factor, chunk);
        chunk = 0;
        factor = 1;
      }
    }
    if (factor != 1) numerator.MulAdd(factor, chunk);
  }
  BigNat denominator(1);
  if (exponent10 >= 0) {
    for (long long k = 0; k < exponent10; ++k) numerator.MulAdd(10, 0);  // exponent10 < 39 here
  } else {
    denominator = PowerOfTen(static_cast<long>(-exponent10));
  }
  // Scale so that the quotient has 65 or 66 bits; the remainder is the sticky bit.
  const int scale = denominator.BitLength() - numerator.BitLength() + 65;
  if (scale >= 0) {
    numerator.ShiftLeft(scale);
  } else {
    denominator.ShiftLeft(-scale);
  }
  const U128 quotient = numerator.DivideBy(denominator);  // in [2^64, 2^66); numerator: the rest
  const Real6::Result r = RoundPackWide(negative, quotient, -scale, !numerator.IsZero());
  parsed.value = r.value;
  parsed.overflow = r.overflow;
  return parsed;
}

}  // namespace

Real6 Real6::FromBytes(const Bytes& bytes) {
  if (bytes[0] == 0) return Real6{};
  std::uint64_t m = 0;  // the 39 mantissa bits and the sign above them
  for (int i = 5; i >= 1; --i) m = (m << 8) | bytes[static_cast<std::size_t>(i)];
  return Packer::FromBits(((m >> 39) << 47) | (std::uint64_t{bytes[0]} << 39) |
                          (m & Packer::kFraction));
}

Real6::Bytes Real6::ToBytes() const {
  Bytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(BiasedExponent());
  std::uint64_t m = (bits_ & Packer::kFraction) | ((bits_ >> 47) << 39);
  for (std::size_t i = 1; i <= 5; ++i) {
    bytes[i] = static_cast<std::uint8_t>(m & 0xFF);
    m >>= 8;
  }
  return bytes;
}

Real6 Real6::FromRoundedInt(std::int64_t value) {
  if (value == 0) return Real6{};
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value);
  // Integers stay far inside the range, so there is never an overflow here.
  return RoundPackWide(negative, magnitude, 0, false).value;
}

Real6::Parsed Real6::FromDecimal(std::string_view text) {
  Parsed parsed;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;  // significant digits of integer and fraction part, leading zeros dropped
  long long exponent10 = 0;
  bool sawDigit = false;
  bool sawPoint = false;
  bool droppedNonZero = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (sawPoint) return parsed;
      sawPoint = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    sawDigit = true;
    if (digits.empty() && c == '0') {
      if (sawPoint) --exponent10;
      continue;
    }
    if (digits.size() < kKeptDigits) {
      digits.push_back(c);
      if (sawPoint) --exponent10;
    } else {
      droppedNonZero = droppedNonZero || c != '0';
      if (!sawPoint) ++exponent10;
    }
  }
  if (!sawDigit) return parsed;
  if (i < text.size()) {
    if (text[i] != 'E' && text[i] != 'e') return parsed;
    ++i;
    bool exponentNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
    if (i == text.size()) return parsed;
    long long e = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return parsed;
      e = std::min(e * 10 + (text[i] - '0'), 1000000000LL);  // far beyond the range either way
    }
    exponent10 += exponentNegative ? -e : e;
  }
  if (droppedNonZero) {
    digits.push_back('1');
    --exponent10;
  }
  return NearestOfDigits(negative, digits, exponent10);
}

Real6::Parsed Real6::FromDigits(bool negative, std::string_view digits, long long exponent10) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() <= kKeptDigits) return NearestOfDigits(negative, digits, exponent10);
  // Beyond the digits kept, only whether any is non-zero counts, as in FromDecimal.
  std::string kept(digits.substr(0, kKeptDigits));
  exponent10 += static_cast<long long>(digits.size() - kKeptDigits);
  if (digits.substr(kKeptDigits).find_first_not_of('0') != std::string_view::npos) {
    kept.push_back('1');
    --exponent10;
  }
  return NearestOfDigits(negative, kept, exponent10);
}

Real6 Real6::Constant(std::string_view text) {
  const Parsed parsed = FromDecimal(text);
  if (!parsed.ok || parsed.overflow) {
    std::fprintf(stderr, "bad Real6 constant: %.*s\n", static_cast<int>(text.size()), text.data());
    std::abort();
  }
  return parsed.value;
}

std::string Real6::ExactDecimal() const {
  if (IsZero()) return "0";
  std::string out = IsNegative() ? "-" : "";
  const std::uint64_t significand_ = Significand();
  const int fractionBits = 168 - BiasedExponent();
  if (fractionBits <= 0) {
    BigNat whole(significand_);
    whole.ShiftLeft(-fractionBits);
    return out + whole.ToDecimal();
  }
  const std::uint64_t whole = fractionBits >= 40 ? 0 : significand_ >> fractionBits;
  const std::uint64_t fraction =
      fractionBits >= 40 ? significand_ : significand_ & ((std::uint64_t{1} << fractionBits) - 1);
  out += std::to_string(whole);
  if (fraction == 0) return out;
  // fraction / 2^k = fraction * 5^k / 10^k: the digits of fraction * 5^k, padded to k places.
  BigNat scaled(fraction);
  int k = fractionBits;
  for (; k >= 13; k -= 13) scaled.MulAdd(1220703125u, 0);  // 5^13
  for (; k > 0; --k) scaled.MulAdd(5, 0);
  std::string digits = scaled.ToDecimal();
  digits.insert(0, static_cast<std::size_t>(fractionBits) - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  return out + "." + digits;
}

namespace {

// Values at a time that the kernels on packed rows take apart on the stack.
constexpr std::size_t kChunk = 32;

// One multiply-add c + a x b off the kernels' common case, on the packed words (any exponents,
// zeros, overflow): the word of the sum, or kOverflow. Kept out of the loops, which it would
// only crowd.
[[gnu::noinline]] std::uint64_t MulAddFarWord(Real6Sum c, Real6Operand a, Real6Operand b) {
  const std::uint64_t w = Packer::WordOf(c);
  if (b.scaled == 0) return w;  // a zero product leaves the sum as it is
  return Packer::MulAddWords(w, Packer::WordOf(a), Packer::Unpack(Packer::WordOf(b)));
}
// The same on a sum: false on overflow, c then unchanged.
bool MulAddFar(Real6Sum& c, const Real6Operand* a, const Real6Operand* b) {
  const std::uint64_t w = MulAddFarWord(c, *a, *b);
  if (w == Packer::kOverflow) return false;
  c = Packer::SumOf(w);
  return true;
}

}  // namespace

namespace {

// The range of the exponents of a row's non-zero operands, noted as they are taken apart. A
// zero's product is 0 whatever its exponent; it is given that of the non-zero one before it (at
// the start, that of 1), which keeps it in the loops' common case, where it leaves the sum as
// it is.
class RowRange {
 public:
  Real6Operand Noted(Real6Operand operand) {
    if (operand.scaled == 0) {
      operand.exponent = last_;
    } else {
      last_ = operand.exponent;
      low_ = std::min(low_, last_);
      high_ = std::max(high_, last_);
    }
    return operand;
  }
  Real6Exponents Range() const {
    if (low_ > high_) return Real6Exponents{};  // no non-zero value
    return Real6Exponents{low_, high_};
  }

 private:
  std::int64_t low_ = 256;
  std::int64_t high_ = 0;
  std::int64_t last_ = 129 - Packer::kOperandOffset;
};

}  // namespace

Real6Exponents TakeApart(const Real6* values, std::ptrdiff_t stride,
                         std::span<Real6Operand> operands) {
  RowRange range;
  for (Real6Operand& operand : operands) {
    operand = range.Noted(Packer::OperandOf(Packer::Bits(*values)));
    values += stride;
  }
  return range.Range();
}

Real6Exponents TakeApart(std::span<const Real6Sum> sums, std::span<Real6Operand> operands) {
  RowRange range;
  const Real6Sum* sum = sums.data();
  for (Real6Operand& operand : operands) operand = range.Noted(Packer::OperandOfSum(*sum++));
  return range.Range();
}

namespace {

// row[c] := row[c] + source[c] x f for every c, f a factor taken apart and not zero.
[[gnu::always_inline]] inline Real6Range AddMultipleOf(std::span<Real6Sum> row,
                                                       const Real6Operand* source,
                                                       Real6Exponents sourceRange,
                                                       const Real6Operand& f) {
  // The range of the products' exponents decided once for the row.
  if (Packer::IsNear(sourceRange.low + f.exponent, sourceRange.high + f.exponent)) {
    for (Real6Sum& c : row) {
      const Real6Operand* const a = source++;
      if (Packer::MulAddNear(c, a->scaled, f.scaled, a->exponent + f.exponent)) [[likely]]
        continue;
      if (!MulAddFar(c, a, &f)) return Real6Range::kOverflow;
    }
    return Real6Range::kInRange;
  }
  for (Real6Sum& c : row) {
    if (!MulAddFar(c, source++, &f)) return Real6Range::kOverflow;
  }
  return Real6Range::kInRange;
}

}  // namespace

Real6Range AddMultiple(std::span<Real6Sum> row, const Real6Operand* source,
                       Real6Exponents sourceRange, Real6 factor) {
  if (factor.IsZero()) return Real6Range::kInRange;  // every product is 0: the row stays
  return AddMultipleOf(row, source, sourceRange, Packer::OperandOf(Packer::Bits(factor)));
}

Real6Range AddMultiples(std::span<Real6Sum* const> rows, std::size_t size,
                        const Real6Operand* source, Real6Exponents sourceRange,
                        const Real6Operand* factors) {
  for (Real6Sum* const row : rows) {
    const Real6Operand& f = *factors++;
    if (f.scaled == 0) continue;  // every product is 0: the row stays
    if (AddMultipleOf(std::span(row, size), source, sourceRange, f) == Real6Range::kOverflow) {
      return Real6Range::kOverflow;
    }
  }
  return Real6Range::kInRange;
}

Real6SumResult SumOfProducts(std::span<const Real6Operand> x, Real6Exponents xRange,
                             const Real6Operand* y, Real6Exponents yRange, Real6Sum start) {
  if (x.empty()) return Real6SumResult{start};
  Real6Sum s = start;
  // A zero sum may have any exponent: one that puts the first product in the common case.
  if (s.scaled == 0) s.exponent = x[0].exponent + y[0].exponent + 10;
  if (Packer::IsNear(xRange.low + yRange.low, xRange.high + yRange.high)) {
    for (const Real6Operand& a : x) {
      const Real6Operand* const b = y++;
      if (Packer::MulAddNear(s, a.scaled, b->scaled, a.exponent + b->exponent)) [[likely]]
        continue;
      if (!MulAddFar(s, &a, b)) return Real6SumResult{s, Real6Range::kOverflow};
    }
    return Real6SumResult{s};
  }
  for (const Real6Operand& a : x) {
    if (!MulAddFar(s, &a, y++)) return Real6SumResult{s, Real6Range::kOverflow};
  }
  return Real6SumResult{s};
}

Real6SumResult SumOfProducts(std::span<const Real6> x, const Real6Operand* y) {
  if (x.empty()) return Real6SumResult{};
  // A zero sum may have any exponent: that of a product of 1 and y[0], in the common case.
  Real6Sum s{0, y[0].exponent + 129 - Packer::kOperandOffset + 10};
  for (const Real6 value : x) {
    const Real6Operand* const b = y++;
    const std::uint64_t w = Packer::Bits(value);
    if (w == 0) continue;  // a zero product leaves the sum as it is
    const Real6Operand a = Packer::OperandOf(w);
    // The range test of the loops above, for this one product.
    const std::int64_t e = a.exponent + b->exponent;
    if (Packer::IsNear(e, e) && Packer::MulAddNear(s, a.scaled, b->scaled, e)) [[likely]]
      continue;
    if (!MulAddFar(s, &a, b)) return Real6SumResult{s, Real6Range::kOverflow};
  }
  return Real6SumResult{s};
}

Real6Range AddMultiple(std::span<Real6> row, const Real6* source, Real6 factor) {
  if (factor.IsZero()) return Real6Range::kInRange;  // every product is 0: the row stays
  std::array<Real6Operand, kChunk> operands;
  std::array<Real6Sum, kChunk> sums;
  for (std::size_t done = 0; done < row.size(); done += kChunk) {
    const std::span<Real6> part = row.subspan(done, std::min(kChunk, row.size() - done));
    const std::span<Real6Sum> taken = std::span(sums).first(part.size());
    const Real6Exponents range =
        TakeApart(source + done, 1, std::span(operands).first(part.size()));
    std::transform(part.begin(), part.end(), taken.begin(), TakeSum);
    const Real6Range r = AddMultiple(taken, operands.data(), range, factor);
    // On overflow the entries from the one that overflowed on are as they were.
    std::transform(taken.begin(), taken.end(), part.begin(), PackSum);
    if (r == Real6Range::kOverflow) return r;
  }
  return Real6Range::kInRange;
}

Real6::Result SumOfProducts(std::span<const Real6> x, const Real6* y, std::ptrdiff_t yStride) {
  std::array<Real6Operand, kChunk> xs;
  std::array<Real6Operand, kChunk> ys;
  Real6Sum s{};
  for (std::size_t done = 0; done < x.size(); done += kChunk) {
    const std::size_t n = std::min(kChunk, x.size() - done);
    const Real6Exponents xRange = TakeApart(x.data() + done, 1, std::span(xs).first(n));
    const Real6Exponents yRange =
        TakeApart(y + static_cast<std::ptrdiff_t>(done) * yStride, yStride, std::span(ys).first(n));
    const Real6SumResult r = SumOfProducts(std::span(xs).first(n), xRange, ys.data(), yRange, s);
    if (r.range == Real6Range::kOverflow) return Real6::Result{Real6{}, true};
    s = r.sum;
  }
  return Real6::Result{PackSum(s), false};
}

Real6 Real6::WholePart() const {
  const int exponent = BiasedExponent();
  if (exponent < 129) return Real6{};  // |value| < 1, zero included
  const int fractionBits = 168 - exponent;
  if (fractionBits <= 0) return *this;
  // Only mantissa bits below the hidden 1 are cleared (fractionBits <= 39).
  return Packer::FromBits(bits_ & ~((std::uint64_t{1} << fractionBits) - 1));
}

double Real6::ToDouble() const {
  if (IsZero()) return 0.0;
  const double m = std::ldexp(static_cast<double>(Significand()), BiasedExponent() - 168);  // exact
  return IsNegative() ? -m : m;
}

}  // namespace toolkit
