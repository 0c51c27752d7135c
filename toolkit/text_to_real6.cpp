#include "toolkit/text_to_real6.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace toolkit {

namespace {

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
    v = arithmetic.Add(arithmetic.Mul(v, SmallIntegers()[10]),
                       SmallIntegers()[static_cast<std::size_t>(text[k] - '0')]);
  }
  if (point + 1 < text.size()) v = arithmetic.Add(v, FractionPart(text, point, arithmetic));
  return {arithmetic.overflowed() ? Real6() : v, arithmetic.overflowed()};
}

}  // namespace

Real6Conversion TextToReal6Rounded(std::string_view text, std::int64_t exact, std::size_t from,
                                   std::size_t point) {
  Real6Conversion result;
  const Real6::Result stepped = RoundedSteps(text, Real6::FromInt(exact), from, point);
  // 38 digits stay far below the largest Real6; the test only guards the arithmetic.
  if (stepped.overflow) return result;
  result.status = ConversionStatus::kConverted;
  result.value = text[0] == '-' ? stepped.value.Negated() : stepped.value;
  return result;
}

}  // namespace toolkit
