// Real6: the 6-byte floating-point number in which both programs compute and store values.
//
// Layout of the bytes: an exponent byte (bias 129; 0 means the value zero), then a 39-bit
// mantissa with a hidden leading 1, from its least significant byte to its most significant,
// whose last byte carries the sign in its top bit. The value of a non-zero number is
// (-1)^sign * 1.m * 2^(exponent - 129). Every operation is correctly rounded to 40 significant
// bits, to nearest with ties to even; a rounded magnitude below 2^-128 gives 0; one above the
// largest Real6 is an overflow, reported to the caller and never turned into a value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
  static Real6 FromInt(std::int64_t value);
  // The nearest Real6 of a decimal text such as "1.0E-7", "-0.125", "3": optional sign, digits
  // with at most one point, optional exponent E with optional sign. Ok is false for text that is
  // not of that form; overflow is set when the nearest value is beyond the largest Real6.
  // Magnitudes that round below 2^-128 give 0.
  struct Parsed;
  static Parsed FromDecimal(std::string_view text);
  // For constants known to be in range; a bad text is a programming error (aborts).
  static Real6 Constant(std::string_view text);

  static Result Add(Real6 a, Real6 b);
  static Result Sub(Real6 a, Real6 b);
  static Result Mul(Real6 a, Real6 b);
  static Result Div(Real6 a, Real6 b);  // b = 0 gives overflow

  Real6 Negated() const;   // zero stays zero
  Real6 Magnitude() const;
  bool IsZero() const { return exponent_ == 0; }
  bool IsNegative() const { return exponent_ != 0 && negative_; }

  // Truncation toward zero: the whole part of the value, sign kept.
  Real6 WholePart() const;

  friend bool operator==(Real6 a, Real6 b);
  friend bool operator<(Real6 a, Real6 b);
  friend bool operator>(Real6 a, Real6 b) { return b < a; }
  friend bool operator<=(Real6 a, Real6 b) { return !(b < a); }
  friend bool operator>=(Real6 a, Real6 b) { return !(a < b); }

  // The unpacked form: value = (-1)^negative * significand * 2^(exponent - 129 - 39), where the
  // significand has 40 bits (hidden 1 included). For zero, exponent and significand are 0.
  int BiasedExponent() const { return exponent_; }
  std::uint64_t Significand() const { return significand_; }

  // The exact value as a decimal text: sign (only "-"), integer digits, and when there is a
  // fraction a point and all its digits (every Real6 has a finite decimal expansion).
  std::string ExactDecimal() const;

  // The value as the nearest host double (only for tests and diagnostics, never for results).
  double ToDouble() const;

 private:
  friend struct Real6Packer;  // the rounding and packing helpers of real6.cpp

  std::uint8_t exponent_ = 0;        // biased exponent, 0 for zero
  bool negative_ = false;
  std::uint64_t significand_ = 0;    // 40 bits with the hidden 1 at bit 39; 0 for zero
};

struct Real6::Result {
  Real6 value;           // 0 when overflow is set
  bool overflow = false;
};

struct Real6::Parsed {
  Real6 value;
  bool ok = false;
  bool overflow = false;
};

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
