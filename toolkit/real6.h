// Real6: the 6-byte floating-point number in which both programs compute and store values.
//
// Layout of the bytes: an exponent byte (bias 129; 0 means the value zero), then a 39-bit
// mantissa with a hidden leading 1, from its least significant byte to its most significant,
// whose last byte carries the sign in its top bit. The value of a non-zero number is
// (-1)^sign * 1.m * 2^(exponent - 129). Every operation is correctly rounded to 40 significant
// bits, to nearest with ties to even; a rounded magnitude below 2^-128 gives 0; one above the
// largest Real6 is an overflow, reported to the caller and never turned into a value.
// In memory a Real6 is one 64-bit word holding the same fields (see bits_); ToBytes and
// FromBytes give and take the 6-byte form.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace toolkit {

class Real6 {
 public:
  using Bytes = std::array<std::uint8_t, 6>;

  // The result of an arithmetic operation: the rounded value, or an overflow (defined below the
  // class, since it holds a Real6).
  struct Result;

  constexpr Real6() = default;  // zero

  static Real6 FromBytes(const Bytes& bytes);
  Bytes ToBytes() const;

  // Exact up to 2^40 in magnitude; larger integers are rounded to nearest, ties to even.
  static Real6 FromInt(std::int64_t value);  // inline below: most integers need no rounding
  // The same for a magnitude below 2^40 and its sign, always exact (-0 is 0).
  static Real6 FromSmallMagnitude(std::uint64_t magnitude, bool negative);
  // The nearest Real6 of a decimal text such as "1.0E-7", "-0.125", "3": optional sign, digits
  // with at most one point, optional exponent E (or e) with optional sign; no blanks. Ok is
  // false for text that is not of that form; overflow is set when the nearest value is beyond the
  // largest Real6. Magnitudes that round below 2^-128 give 0.
  struct Parsed;
  static Parsed FromDecimal(std::string_view text);
  // The same for a number already taken apart: +-digits * 10^exponent10, digits being decimal
  // digits only (leading zeros allowed, none at all for zero).
  static Parsed FromDigits(bool negative, std::string_view digits, long long exponent10);
  // For constants known to be in range; a bad text is a programming error (aborts).
  static Real6 Constant(std::string_view text);

  static Result Add(Real6 a, Real6 b);
  static Result Sub(Real6 a, Real6 b);
  static Result Mul(Real6 a, Real6 b);
  static Result Div(Real6 a, Real6 b);  // b = 0 gives overflow

  Real6 Negated() const { return FromWord(bits_ == 0 ? 0 : bits_ ^ (std::uint64_t{1} << 47)); }
  Real6 Magnitude() const { return FromWord(bits_ & ~(std::uint64_t{1} << 47)); }
  bool IsZero() const { return bits_ == 0; }
  bool IsNegative() const { return (bits_ >> 47) != 0; }

  // Truncation toward zero: the whole part of the value, sign kept.
  Real6 WholePart() const;

  friend bool operator==(Real6 a, Real6 b) { return a.bits_ == b.bits_; }
  friend bool operator<(Real6 a, Real6 b) { return a.OrderKey() < b.OrderKey(); }
  friend bool operator>(Real6 a, Real6 b) { return b < a; }
  friend bool operator<=(Real6 a, Real6 b) { return !(b < a); }
  friend bool operator>=(Real6 a, Real6 b) { return !(a < b); }

  // The unpacked form: value = (-1)^negative * significand * 2^(exponent - 129 - 39), where the
  // significand has 40 bits (hidden 1 included). For zero, exponent and significand are 0.
  int BiasedExponent() const { return static_cast<int>((bits_ >> 39) & 0xFF); }
  std::uint64_t Significand() const {
    return bits_ == 0 ? 0 : (bits_ & ((std::uint64_t{1} << 39) - 1)) | (std::uint64_t{1} << 39);
  }

  // The exact value as a decimal text: sign (only "-"), integer digits, and when there is a
  // fraction a point and all its digits (every Real6 has a finite decimal expansion).
  std::string ExactDecimal() const;

  // The value as the nearest host double (only for tests and diagnostics, never for results).
  double ToDouble() const;

 private:
  // A signed integer that orders like the value.
  std::int64_t OrderKey() const {
    const auto magnitude = static_cast<std::int64_t>(bits_ & ((std::uint64_t{1} << 47) - 1));
    return IsNegative() ? -magnitude : magnitude;
  }

  friend struct Real6Packer;  // the rounding and packing helpers below and in real6.cpp

  static Real6 FromRoundedInt(std::int64_t value);  // FromInt for magnitudes of 2^40 and more
  static constexpr Real6 FromWord(std::uint64_t bits) {
    Real6 r;
    r.bits_ = bits;
    return r;
  }

  // Bit 47: the sign; bits 39 to 46: the biased exponent; bits 0 to 38: the mantissa without its
  // hidden 1. Zero is 0 and nothing else (there is no negative zero), so that equality is
  // equality of the words and magnitudes order like the words without the sign.
  std::uint64_t bits_ = 0;
};

struct Real6::Result {
  Real6 value;  // 0 when overflow is set
  bool overflow = false;
};

struct Real6::Parsed {
  Real6 value;
  bool ok = false;
  bool overflow = false;
};

// The row kernels' forms of a Real6, taken apart once for a whole loop of multiply-adds.
//
// A running sum: scaled * 2^(exponent - 185), scaled = +-r, r the rounded 40-bit significand
// (2^40 after a rounding carry, the exponent then one lower than packed); so exponent is the
// biased exponent plus 17. Zero is scaled 0, with any exponent. (No initializers of their
// own, so that the kernels' tables are not cleared before they are filled.)
struct Real6Sum {
  std::int64_t scaled;
  std::int64_t exponent;
};
// A factor of the kernels' products: scaled = +-s * 2^23, s the 40-bit significand (0 for zero),
// and exponent the biased exponent less 59, so that the exponents of two operands sum to that of
// their product plus 11, where the kernels' sums are aligned (for a zero, an exponent within the
// range of the row's others).
struct Real6Operand {
  std::int64_t scaled;
  std::int64_t exponent;
};
// The range of the exponents of a row of operands (of its non-zero ones).
struct Real6Exponents {
  std::int64_t low = 129 - 59;
  std::int64_t high = 129 - 59;
};

// Implementation of Real6, not for callers. The arithmetic is inline: it is the inner loop of
// both programs. Exact integer arithmetic on
// the unpacked significands, one rounding to 40 bits (nearest, ties to even), then packing.
struct Real6Packer {
  __extension__ typedef unsigned __int128 U128;  // exact 80-bit products and quotients

  static constexpr std::uint64_t kSign = std::uint64_t{1} << 47;
  static constexpr std::uint64_t kHidden = std::uint64_t{1} << 39;
  static constexpr std::uint64_t kFraction = kHidden - 1;
  static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

  static Real6 FromBits(std::uint64_t bits) {
    Real6 r;
    r.bits_ = bits;
    return r;
  }
  static std::uint64_t Bits(Real6 r) { return r.bits_; }
  static int Exponent(std::uint64_t bits) { return static_cast<int>((bits >> 39) & 0xFF); }
  static std::uint64_t Significand(std::uint64_t bits) { return (bits & kFraction) | kHidden; }

  // The inner results are words: a Real6's word, or kOverflow (a bit no Real6 word has) when the
  // rounded magnitude is beyond the largest Real6.
  static constexpr std::uint64_t kOverflow = kTop;
  static Real6::Result ResultOf(std::uint64_t word) {
    return Real6::Result{FromBits(word & ~kOverflow), word == kOverflow};
  }

  // x rounded to 40 significant bits: x a two's complement integer whose magnitude has its
  // leading 1 at bit 61 (a negative x may also be -2^62). The 22 bits below the kept ones decide,
  // their lowest one standing for everything shifted out below it (sticky). The result lies in
  // [2^39, 2^40] or [-2^40, -2^39] (2^40 in magnitude after a rounding carry).
  static std::int64_t RoundTo40Bits(std::int64_t x) {
    // Adding just under half, plus the lowest kept bit, and taking the floor carries into the
    // kept bits exactly when the rest is above half, or is half and the kept bits are odd:
    // nearest, ties to even. For a negative x the floor of the same sum is the negated rounding
    // of its magnitude, since the lowest kept bit of x is that of its magnitude whenever the rest
    // is half.
#if defined(__x86_64__)
    // The same in three instructions: the lowest kept bit as the carry of the addition.
    asm("btq $22, %0\n\tadcq $0x1fffff, %0\n\tsarq $22, %0" : "+r"(x) : : "cc");
    return x;
#else
    return (x + ((std::int64_t{1} << 21) - 1) + ((x >> 22) & 1)) >> 22;
#endif
  }
  // The same for a magnitude: in [2^39, 2^40].
  static std::uint64_t RoundMagnitude(std::uint64_t sig) {
    const auto q = static_cast<std::uint64_t>(RoundTo40Bits(static_cast<std::int64_t>(sig)));
    if (q > kHidden << 1) __builtin_unreachable();  // what the compiler cannot see in it
    return q;
  }

  // Rounds sig * 2^(exponent - 190) to 40 bits and packs it with the sign bit. The leading 1 of
  // sig is at bit 61, with the sticky bit as in RoundTo40Bits.
  static std::uint64_t RoundPackWord(std::uint64_t sign, std::int64_t exponent, std::uint64_t sig) {
    const std::uint64_t q = RoundMagnitude(sig);
    // The hidden 1 of q adds one to the exponent field, so it is packed with exponent - 1; a
    // rounding carry to 2^40 then moves the field up by one as well, as it should.
    return PackWord(
        sign, (exponent - 1) * static_cast<std::int64_t>(kHidden) + static_cast<std::int64_t>(q));
  }
  // The sign bit and a packed magnitude whose exponent field may be out of range: beyond 255 is
  // an overflow, below 1 a magnitude under 2^-128, which is 0.
  static std::uint64_t PackWord(std::uint64_t sign, std::int64_t packed) {
    // One unsigned test for both ends: the exponent field must be 1 to 255.
    if (static_cast<std::uint64_t>(packed) - kHidden >= kSign - kHidden) [[unlikely]] {
      return packed >= static_cast<std::int64_t>(kSign) ? kOverflow : 0;
    }
    return sign | static_cast<std::uint64_t>(packed);
  }
  static Real6::Result RoundPack(std::uint64_t sign, int exponent, std::uint64_t sig) {
    return ResultOf(RoundPackWord(sign, exponent, sig));
  }

  // The sum of the significands xa (of the larger magnitude, exponent eBig) and yb, both with
  // their leading 1 at bit 60 (room for a carry), yb shifted down by distance, what falls off
  // sticky; subtracted when subtract is set. Rounded and packed with the sign bit.
  static std::uint64_t AddAligned(std::uint64_t sign, std::int64_t eBig, std::uint64_t xa,
                                  std::uint64_t yb, std::int64_t distance, bool subtract) {
    const auto d = static_cast<unsigned>(std::min<std::int64_t>(distance, 63));
    const std::uint64_t kept = yb >> d;
    const std::uint64_t xb = kept | static_cast<std::uint64_t>((kept << d) != yb);
    const std::uint64_t s = subtract ? xa - xb : xa + xb;
    if (s == 0) return 0;                       // exact cancellation gives +0
    const int shift = std::countl_zero(s) - 2;  // leading 1 to bit 61
    return RoundPackWord(sign, eBig + 1 - shift, s << shift);
  }

  // a + b for the words of a and b (b's sign already flipped for a subtraction; b may then be
  // the bare sign bit, a zero with a sign, which the magnitude test below treats as zero).
  static std::uint64_t AddWords(std::uint64_t a, std::uint64_t b) {
    std::uint64_t ma = a & ~kSign;
    std::uint64_t mb = b & ~kSign;
    if (ma < mb) {  // the larger magnitude first: it gives the sign
      std::swap(a, b);
      std::swap(ma, mb);
    }
    if (mb == 0) return ma == 0 ? 0 : a;
    const auto eBig = static_cast<std::int64_t>(ma >> 39);  // no sign bit above the exponent
    return AddAligned(a & kSign, eBig, Significand(ma) << 21, Significand(mb) << 21,
                      eBig - static_cast<std::int64_t>(mb >> 39), ((a ^ b) & kSign) != 0);
  }
  static Real6::Result Add(std::uint64_t a, std::uint64_t b) { return ResultOf(AddWords(a, b)); }

  // A factor taken apart once for a loop of products with it (see MulWords).
  struct Factor {
    std::uint64_t significand;  // the 40 bits, hidden 1 included, at bits 22 to 61
    std::uint64_t sign;         // the sign bit
    std::int64_t exponent;      // the biased exponent less 129
  };
  static Factor Unpack(std::uint64_t b) {
    return Factor{((b << 22) | (kTop >> 2)) & ((kTop >> 1) - 1), b & kSign,
                  static_cast<std::int64_t>(Exponent(b)) - 129};
  }

  // The product a x f rounded to 40 bits: q * 2^(exponent - 168), q in [2^39, 2^40] (2^40 after
  // a rounding carry), exponent the biased exponent of q's leading 1 before that carry.
  struct RoundedProduct {
    std::uint64_t q;
    std::int64_t exponent;
  };
  static RoundedProduct RoundProduct(std::uint64_t a, const Factor& f) {
    // The significands at bits 24 to 63 and 22 to 61: the high word of the product is the exact
    // product over 2^18, in [2^60, 2^62), and the low word holds its last 18 bits at its top.
    const U128 p = static_cast<U128>((a << 24) | kTop) * f.significand;
    // The last bits or-ed in below the rounding position act as the sticky bit (they make the
    // bits there above half exactly when they are not 0 and those bits are half, and never lift
    // them to half).
    const std::uint64_t x0 =
        static_cast<std::uint64_t>(p >> 64) | (static_cast<std::uint64_t>(p) >> 46);
    const std::uint64_t top = x0 >> 61;        // the significands' product reached 2
    const std::uint64_t x = (x0 << 1) >> top;  // the leading 1 to bit 61, without losing a bit
    const std::uint64_t q = RoundMagnitude(x);
    return RoundedProduct{q, Exponent(a) + f.exponent + static_cast<std::int64_t>(top)};
  }

  // a x f for a word a and a factor, neither of them zero.
  static std::uint64_t MulWords(std::uint64_t a, const Factor& f) {
    const RoundedProduct p = RoundProduct(a, f);
    // q's hidden 1 adds one to the exponent field, a rounding carry one more (see RoundPackWord).
    return PackWord((a ^ f.sign) & kSign, (p.exponent - 1) * static_cast<std::int64_t>(kHidden) +
                                              static_cast<std::int64_t>(p.q));
  }
  static Real6::Result Mul(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0) return Real6::Result{};
    return ResultOf(MulWords(a, Unpack(b)));
  }

  // c + a x f, the product rounded first and then the sum, as MulWords and AddWords one after
  // the other, in general: any c, any exponents; f must not be zero (a zero a leaves c). The
  // rounded product goes into the sum as its significand and exponent, without being packed and
  // taken apart again.
  static std::uint64_t MulAddWords(std::uint64_t c, std::uint64_t a, const Factor& f) {
    if (a == 0) return c;
    const std::uint64_t sp = (a ^ f.sign) & kSign;
    const RoundedProduct p = RoundProduct(a, f);
    const std::uint64_t q = p.q;
    const std::int64_t ep = p.exponent;
    // Its packed magnitude: for the range, and to order it against c.
    const std::int64_t mp =
        (ep - 1) * static_cast<std::int64_t>(kHidden) + static_cast<std::int64_t>(q);
    if (static_cast<std::uint64_t>(mp) - kHidden >= kSign - kHidden) [[unlikely]] {
      if (mp >= static_cast<std::int64_t>(kSign)) return kOverflow;
      return c;  // the product rounds to 0
    }
    const std::uint64_t mc = c & ~kSign;
    if (mc == 0) return sp | static_cast<std::uint64_t>(mp);
    // The sum as in AddWords, the larger magnitude first (a product that carried to 2^40 is
    // never below a c of its own exponent, so the distance is never negative).
    const auto ec = static_cast<std::int64_t>(mc >> 39);
    const bool subtract = sp != (c & kSign);
    if (static_cast<std::uint64_t>(mp) > mc) {
      return AddAligned(sp, ep, q << 21, Significand(mc) << 21, ep - ec, subtract);
    }
    return AddAligned(c & kSign, ec, Significand(mc) << 21, q << 21, ec - ep, subtract);
  }

  static Real6::Result Div(std::uint64_t a, std::uint64_t b) {
    if (b == 0) return Real6::Result{Real6{}, true};
    if (a == 0) return Real6::Result{};
    // sa / sb lies in (1/2, 2), so the quotient of sa * 2^61 by sb lies in (2^60, 2^62).
    const std::uint64_t sa = Significand(a);
    const std::uint64_t sb = Significand(b);
    std::uint64_t q;
    std::uint64_t r;
#if defined(__x86_64__)
    // One 128-by-64-bit division; the high word sa >> 3 is below sb, so q fits in 64 bits.
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(sa << 61), "d"(sa >> 3), "rm"(sb) : "cc");
#else
    const U128 n = static_cast<U128>(sa) << 61;
    q = static_cast<std::uint64_t>(n / sb);
    r = static_cast<std::uint64_t>(n - static_cast<U128>(q) * sb);
#endif
    const int low = static_cast<int>(1 - (q >> 61));  // leading 1 at bit 60: shift up once
    q = (q << low) | static_cast<std::uint64_t>(r != 0);
    return RoundPack((a ^ b) & kSign, Exponent(a) - Exponent(b) + 129 - low, q);
  }

  // The row kernels' steps on the forms above (see Real6Sum and Real6Operand).
  __extension__ typedef __int128 I128;

  static Real6Sum SumOf(std::uint64_t w) {
    // Zero may have any exponent: that of 1, where the products of the usual problems lie, so
    // that it is in their common case.
    if (w == 0) return Real6Sum{0, 129 + kSumOffset};
    const auto r = static_cast<std::int64_t>(Significand(w));
    return Real6Sum{(w & kSign) != 0 ? -r : r, Exponent(w) + kSumOffset};
  }
  static constexpr std::int64_t kSumOffset = 17;
  static std::uint64_t WordOf(Real6Sum s) {
    const std::int64_t r = s.scaled;
    if (r == 0) return 0;
    const std::uint64_t sign = r < 0 ? kSign : 0;
    const auto magnitude = static_cast<std::uint64_t>(r < 0 ? -r : r);
    // r's hidden 1 adds one to the exponent field, a rounding carry one more.
    return sign | ((static_cast<std::uint64_t>(s.exponent - kSumOffset - 1) << 39) + magnitude);
  }
  static constexpr std::int64_t kOperandOffset = 59;
  static Real6Operand OperandOf(std::uint64_t w) {
    const auto s = static_cast<std::int64_t>(Significand(w)) * (std::int64_t{1} << 23);
    // The sign bit spread over the word: s negated without a branch.
    const auto negative = static_cast<std::int64_t>(w << 16) >> 63;
    return Real6Operand{w == 0 ? 0 : (s ^ negative) - negative, Exponent(w) - kOperandOffset};
  }
  // A sum as an operand of the same value (one that carried to 2^40 halved, its exponent one
  // up); a zero sum gives scaled 0.
  static Real6Operand OperandOfSum(Real6Sum s) {
    const std::int64_t r = s.scaled;
    const auto carry = static_cast<std::int64_t>(static_cast<std::uint64_t>(r < 0 ? -r : r) >> 40);
    return Real6Operand{(r >> carry) * (std::int64_t{1} << 23),
                        s.exponent + carry - kSumOffset - kOperandOffset};
  }
  static std::uint64_t WordOf(Real6Operand a) {
    if (a.scaled == 0) return 0;
    const auto magnitude = static_cast<std::uint64_t>(a.scaled < 0 ? -a.scaled : a.scaled) >> 23;
    return (a.scaled < 0 ? kSign : 0) |
           ((static_cast<std::uint64_t>(a.exponent + kOperandOffset) << 39) +
            (magnitude & kFraction));
  }

  // Whether every product of operands whose exponents sum to low .. high has an exponent from
  // kNearLow to kNearHigh: then MulAddNear can neither overflow nor underflow.
  static bool IsNear(std::int64_t low, std::int64_t high) {
    return low + 2 * kOperandOffset - 129 >= kNearLow &&
           high + 2 * kOperandOffset - 128 <= kNearHigh;
  }
  // The product exponents of MulAddNear's common case: from kNearLow the smallest non-zero sum
  // (one unit of 2^(exponent - 174)) is at least 2^-128; up to kNearHigh both terms are below
  // 2^(kNearHigh + 15 - 128) and their rounded sum is at most the largest Real6.
  static constexpr std::int64_t kNearLow = 51;
  static constexpr std::int64_t kNearHigh = 238;

  // c + a x b, the product rounded first and then the sum, for the scaled significands a and b
  // of two operands whose exponents sum to e (the product's exponent within kNearLow ..
  // kNearHigh). The common case: c's exponent from 6 below the product's to 15 above it (a
  // sum is more often above the next product than below it). Then the rounded product q * 2^6
  // and c's scaled significand shifted by the difference of the exponents are both exact in one
  // word, and so is their sum: the one rounding left is that of the sum, all on signed
  // integers. False, c unchanged, off the common case.
  // The position of the leading 1 of n, which is not 0.
  static std::int64_t LeadingBit(std::uint64_t n) {
#if defined(__x86_64__)
    // One instruction, where the compiler would count the zeros above it and subtract.
    std::uint64_t bit;
    asm("bsrq %1, %0" : "=r"(bit) : "rm"(n) : "cc");
    return static_cast<std::int64_t>(bit);
#else
    return 63 - std::countl_zero(n);
#endif
  }
  static bool MulAddNear(Real6Sum& c, std::int64_t a, std::int64_t b, std::int64_t e) {
    // +-(the significands' product) * 2^46: the high word in +-[2^60, 2^62), the low word's 18
    // bits or-ed in below the rounding position (sticky, as in RoundProduct).
    const I128 p = static_cast<I128>(a) * b;
    const auto x0 = static_cast<std::int64_t>(static_cast<std::uint64_t>(p >> 64) |
                                              (static_cast<std::uint64_t>(p) >> 46));
    // Whether the magnitude reached 2^61: bit 61 of a positive x0, the complement of it for a
    // negative one (-2^61 itself counts as below, its rounding then carrying to 2^40).
    const auto u = static_cast<std::uint64_t>(x0);
    const auto top = static_cast<int>((u ^ (u << 2)) >> 63);
    const std::int64_t q = RoundTo40Bits((x0 * 2) >> top);
    // The product's exponent plus 11, and how far c's significand is shifted up to stand in the
    // units of q * 2^6: from 0 to 21 in the common case.
    const std::int64_t ep = e + top;
    const auto distance = static_cast<std::uint64_t>(c.exponent - ep);
    if (distance > 21) [[unlikely]]
      return false;
    // Both in units of 2^(ep - 185).
    const std::int64_t s = c.scaled * (std::int64_t{1} << distance) + q * (std::int64_t{1} << 6);
    // s itself when positive, |s| - 1 when negative: the position of its leading bit, and never 0
    // but for s = 0 (s is even or beyond 2^44 in magnitude).
    const auto n = static_cast<std::uint64_t>(s ^ (s >> 63));
    if (n == 0) {  // exact cancellation gives +0
      c = Real6Sum{0, ep + 10};
      return true;
    }
    // The leading bit of the magnitude to bit 61.
    const std::int64_t lead = LeadingBit(n);
    c = Real6Sum{RoundTo40Bits(s << (61 - lead)), ep - 39 + lead};
    return true;
  }
};

inline Real6 Real6::FromInt(std::int64_t value) {
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value);
  if (magnitude >= Real6Packer::kHidden << 1) return FromRoundedInt(value);
  return FromSmallMagnitude(magnitude, negative);
}

inline Real6 Real6::FromSmallMagnitude(std::uint64_t magnitude, bool negative) {
  if (magnitude == 0) return Real6{};
  // Below 2^40 the integer fits the 40-bit significand: its leading 1 becomes the hidden bit.
  const int width = static_cast<int>(std::bit_width(magnitude));  // 1 to 40
  return Real6Packer::FromBits((negative ? Real6Packer::kSign : 0) |
                               (static_cast<std::uint64_t>(128 + width) << 39) |
                               ((magnitude << (40 - width)) & Real6Packer::kFraction));
}

inline Real6::Result Real6::Add(Real6 a, Real6 b) { return Real6Packer::Add(a.bits_, b.bits_); }
inline Real6::Result Real6::Sub(Real6 a, Real6 b) {
  return Real6Packer::Add(a.bits_, b.bits_ ^ Real6Packer::kSign);
}
inline Real6::Result Real6::Mul(Real6 a, Real6 b) { return Real6Packer::Mul(a.bits_, b.bits_); }
inline Real6::Result Real6::Div(Real6 a, Real6 b) { return Real6Packer::Div(a.bits_, b.bits_); }

// Row kernels: the loops of multiply-adds of both programs. Each takes its operands apart once
// for the loop and packs each result element once, while every product and every sum is still
// one rounded Real6 operation: the results are those of Mul and Add in the same order.

// Whether a kernel's results stayed within the range of Real6.
enum class Real6Range : std::uint8_t { kInRange, kOverflow };

// row[c] := row[c] + source[c] x factor for every c (the product rounded, then the sum); source
// has at least as many entries as row. On overflow the loop stops, leaving the row part done.
[[nodiscard]] Real6Range AddMultiple(std::span<Real6> row, const Real6* source, Real6 factor);

// s := x[k] x y[k * yStride] + s for k from 0 to x.size() - 1, s starting at 0 (each product
// rounded, then each sum): the final s, or overflow.
[[nodiscard]] Real6::Result SumOfProducts(std::span<const Real6> x, const Real6* y,
                                          std::ptrdiff_t yStride);

// The same on operands taken apart once for all the rows they enter (TakeApart) and on sums
// kept taken apart between calls (TakeSum, PackSum): the loops then do no unpacking and no
// packing of their own.

// operands[k] := values[k * stride] taken apart, for k below operands.size(): the range of the
// exponents of the non-zero ones, which the zero ones are given as well.
Real6Exponents TakeApart(const Real6* values, std::ptrdiff_t stride,
                         std::span<Real6Operand> operands);
// The same for sums kept taken apart (a pivot row, for the rows below it).
Real6Exponents TakeApart(std::span<const Real6Sum> sums, std::span<Real6Operand> operands);
inline Real6Operand TakeOperand(Real6 value) {
  return Real6Packer::OperandOf(Real6Packer::Bits(value));
}
inline Real6Sum TakeSum(Real6 value) { return Real6Packer::SumOf(Real6Packer::Bits(value)); }
inline Real6 PackSum(Real6Sum sum) { return Real6Packer::FromBits(Real6Packer::WordOf(sum)); }

// row[c] := row[c] + source[c] x factor for every c, as AddMultiple above; source (with the
// range of its exponents) has at least as many entries as row.
[[nodiscard]] Real6Range AddMultiple(std::span<Real6Sum> row, const Real6Operand* source,
                                     Real6Exponents sourceRange, Real6 factor);
// The same for several rows with one source, in one call (the rows below a pivot row): rows[k]
// from its first entry on, size entries, with the factor factors[k] (taken apart). On overflow
// the rows stop there, the rows before it done.
[[nodiscard]] Real6Range AddMultiples(std::span<Real6Sum* const> rows, std::size_t size,
                                      const Real6Operand* source, Real6Exponents sourceRange,
                                      const Real6Operand* factors);

// s := x[k] x y[k] + s for k from 0 to x.size() - 1, as SumOfProducts above, s starting at
// start; y has at least as many entries as x.
struct Real6SumResult {
  Real6Sum sum{};
  Real6Range range = Real6Range::kInRange;
};
[[nodiscard]] Real6SumResult SumOfProducts(std::span<const Real6Operand> x, Real6Exponents xRange,
                                           const Real6Operand* y, Real6Exponents yRange,
                                           Real6Sum start = Real6Sum{});
// The same for packed x, each taken apart as it comes (for a row that meets only one other,
// where taking it apart beforehand would cost a store and a load per entry); y needs no range.
[[nodiscard]] Real6SumResult SumOfProducts(std::span<const Real6> x, const Real6Operand* y);

// A chain of operations with a sticky overflow flag, for algorithms that test for overflow
// once at the end: after an overflow the operations go on with 0 and overflowed() stays true.
class Real6Arithmetic {
 public:
  Real6 Add(Real6 a, Real6 b) { return Take(Real6::Add(a, b)); }
  Real6 Sub(Real6 a, Real6 b) { return Take(Real6::Sub(a, b)); }
  Real6 Mul(Real6 a, Real6 b) { return Take(Real6::Mul(a, b)); }
  Real6 Div(Real6 a, Real6 b) { return Take(Real6::Div(a, b)); }
  bool overflowed() const { return overflowed_; }

 private:
  Real6 Take(Real6::Result r) {
    overflowed_ = overflowed_ || r.overflow;
    return r.value;
  }
  bool overflowed_ = false;
};

}  // namespace toolkit
