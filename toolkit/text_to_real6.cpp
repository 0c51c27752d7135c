#include "toolkit/text_to_real6.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace toolkit {

namespace {

constexpr std::size_t kMaxIntegerDigits = 38;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Up to 12 digits every step v*10 + digit stays below 10^12 < 2^40, where Real6 arithmetic is
// exact: those steps are taken on the integer, and the Real6 steps go on from it.
constexpr std::size_t kExactIntegerDigits = 12;

// The digits' values and ten, converted once rather than at every digit.
const std::array<Real6, 11>& SmallIntegers() {
  static const std::array<Real6, 11> values = [] {
    std::array<Real6, 11> v{};
    for (int i = 0; i <= 10; ++i) v[static_cast<std::size_t>(i)] = Real6::FromInt(i);
    return v;
  }();
  return values;
}

// digit/10 for every digit: the same rounded quotients as dividing at every step.
const std::array<Real6, 10>& DigitTenths() {
  static const std::array<Real6, 10> values = [] {
    std::array<Real6, 10> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = Real6::Div(SmallIntegers()[i], SmallIntegers()[10]).value;
    }
    return v;
  }();
  return values;
}

std::size_t Digit(std::string_view text, std::size_t i) {
  return static_cast<std::size_t>(text[i] - '0');
}

Real6 FractionPart(std::string_view text, std::size_t point, Real6Arithmetic& arithmetic) {
  const Real6 ten = SmallIntegers()[10];
  Real6 f;
  for (std::size_t i = text.size(); i > point + 1; --i) {
    f = arithmetic.Add(arithmetic.Div(f, ten), DigitTenths()[Digit(text, i - 1)]);
  }
  return f;
}

// The steps that round: the integer digits after the first 12, then the fraction. Out of line,
// so that the usual short number does not pay for their registers.
[[gnu::noinline]] Real6::Result RoundedSteps(std::string_view text, Real6 v, std::size_t from,
                                             std::size_t point) {
  Real6Arithmetic arithmetic;
  for (std::size_t k = from; k < point; ++k) {
    v = arithmetic.Add(arithmetic.Mul(v, SmallIntegers()[10]), SmallIntegers()[Digit(text, k)]);
  }
  if (point + 1 < text.size()) v = arithmetic.Add(v, FractionPart(text, point, arithmetic));
  return {arithmetic.overflowed() ? Real6() : v, arithmetic.overflowed()};
}

}  // namespace

Real6Conversion TextToReal6(std::string_view text) {
  Real6Conversion result;
  const std::size_t n = text.size();
  if (n == 0) return result;
  const bool negative = text[0] == '-';
  const std::size_t start = (negative || text[0] == '+') ? 1 : 0;
  // The integer part: its first 12 digits read as an integer on the way.
  std::size_t i = start;
  std::int64_t exact = 0;
  for (const std::size_t exactEnd = std::min(n, start + kExactIntegerDigits);
       i < exactEnd && IsDigit(static_cast<unsigned char>(text[i])); ++i) {
    exact = exact * 10 + static_cast<std::int64_t>(Digit(text, i));
  }
  const std::size_t exactEnd = i;
  while (i < n && IsDigit(static_cast<unsigned char>(text[i]))) ++i;
  const std::size_t point = i;
  bool digit = point > start;
  // The form checks: then one point at most, and digits only.
  if (i < n) {
    if (text[i] != '.') return result;
    for (++i; i < n && IsDigit(static_cast<unsigned char>(text[i])); ++i) digit = true;
    if (i < n) return result;
  }
  if (!digit || point - start > kMaxIntegerDigits) return result;

  result.status = ConversionStatus::kConverted;
  if (exactEnd == point && point + 1 >= n) {
    // A whole number of at most 12 digits is exact, and so is its negation (0 stays 0).
    result.value = Real6::FromInt(negative ? -exact : exact);
    return result;
  }
  const Real6::Result stepped = RoundedSteps(text, Real6::FromInt(exact), exactEnd, point);
  // 38 digits stay far below the largest Real6; the test only guards the arithmetic.
  if (stepped.overflow) {
    result.status = ConversionStatus::kRefused;
    return result;
  }
  result.value = negative ? stepped.value.Negated() : stepped.value;
  return result;
}

}  // namespace toolkit
