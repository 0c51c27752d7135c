#include "toolkit/text_to_real6.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace toolkit {

namespace {

constexpr std::size_t kMaxIntegerDigits = 38;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Where the parts of a number text lie (0-based): start is the first position after the sign,
// point the position of "." (the size if none); with the integer made of the first 12 digits of
// the integer part, which the same pass reads.
struct NumberLayout {
  bool wellFormed = false;
  std::size_t start = 0;
  std::size_t point = 0;
  std::int64_t exactInteger = 0;
};

// Up to 12 digits every step v*10 + digit stays below 10^12 < 2^40, where Real6 arithmetic is
// exact: those steps are taken on the integer, and the Real6 steps go on from it.
constexpr std::size_t kExactIntegerDigits = 12;

// The form checks: sign only in front, only digits, signs and points, a digit, one point at most.
NumberLayout Layout(std::string_view text) {
  NumberLayout layout;
  if (text.empty()) return layout;
  const std::size_t n = text.size();
  layout.start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  layout.point = n;
  bool digit = false;
  for (std::size_t i = layout.start; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsDigit(c)) {
      digit = true;
      if (layout.point == n && i < layout.start + kExactIntegerDigits) {
        layout.exactInteger = layout.exactInteger * 10 + (c - '0');
      }
    } else if (c == '.' && layout.point == n) {
      layout.point = i;
    } else {
      return layout;
    }
  }
  layout.wellFormed = digit;
  return layout;
}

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

Real6 IntegerPart(std::string_view text, const NumberLayout& layout, Real6Arithmetic& arithmetic) {
  Real6 v = Real6::FromInt(layout.exactInteger);
  const std::size_t exactEnd = std::min(layout.point, layout.start + kExactIntegerDigits);
  if (exactEnd == layout.point) return v;
  const Real6 ten = SmallIntegers()[10];
  for (std::size_t i = exactEnd; i < layout.point; ++i) {
    v = arithmetic.Add(arithmetic.Mul(v, ten), SmallIntegers()[Digit(text, i)]);
  }
  return v;
}

Real6 FractionPart(std::string_view text, const NumberLayout& layout, Real6Arithmetic& arithmetic) {
  const Real6 ten = SmallIntegers()[10];
  Real6 f;
  for (std::size_t i = text.size(); i > layout.point + 1; --i) {
    f = arithmetic.Add(arithmetic.Div(f, ten), DigitTenths()[Digit(text, i - 1)]);
  }
  return f;
}

}  // namespace

Real6Conversion TextToReal6(std::string_view text) {
  Real6Conversion result;
  const NumberLayout layout = Layout(text);
  if (!layout.wellFormed || layout.point - layout.start > kMaxIntegerDigits) return result;

  Real6Arithmetic arithmetic;
  Real6 v = IntegerPart(text, layout, arithmetic);
  if (layout.point + 1 < text.size()) v = arithmetic.Add(v, FractionPart(text, layout, arithmetic));
  // 38 digits stay far below the largest Real6; the test only guards the arithmetic.
  if (arithmetic.overflowed()) return result;

  if (text[0] == '-' && !v.IsZero()) v = v.Negated();
  result.value = v;
  result.status = ConversionStatus::kConverted;
  return result;
}

}  // namespace toolkit
