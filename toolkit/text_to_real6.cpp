#include "toolkit/text_to_real6.h"

#include <array>
#include <cstddef>

namespace toolkit {

namespace {

constexpr std::size_t kMaxIntegerDigits = 38;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The form checks: sign only in front, only digits, signs and points, a digit, one point at most.
bool WellFormed(const CountedString& text) {
  if (text.empty()) return false;
  bool digit = false;
  int points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (c == '+' || c == '-') {
      if (i != 0) return false;
    } else if (c == '.') {
      ++points;
    } else if (IsDigit(c)) {
      digit = true;
    } else {
      return false;
    }
  }
  return digit && points <= 1;
}

}  // namespace

void TextToReal6(const CountedString& text, Real6& value, bool& ok) {
  value = Real6();
  ok = false;
  if (!WellFormed(text)) return;

  // 0-based here: start is the first digit position, point the position of "." (size if none).
  const std::size_t n = text.size();
  const std::size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  std::size_t point = n;
  for (std::size_t i = start; i < n; ++i) {
    if (text[i] == '.') point = i;
  }
  if (point - start > kMaxIntegerDigits) return;

  // The digits' values and ten, converted once rather than at every digit.
  static const std::array<Real6, 11> kSmallIntegers = [] {
    std::array<Real6, 11> values{};
    for (int i = 0; i <= 10; ++i) values[static_cast<std::size_t>(i)] = Real6::FromInt(i);
    return values;
  }();
  const auto digitValue = [&](std::size_t i) {
    return kSmallIntegers[static_cast<std::size_t>(text[i] - '0')];
  };
  const Real6 ten = kSmallIntegers[10];
  Real6Arithmetic arithmetic;
  Real6 v;
  for (std::size_t i = start; i < point; ++i) {
    const Real6 digit = digitValue(i);
    v = arithmetic.Add(arithmetic.Mul(v, ten), digit);
  }
  Real6 f;
  for (std::size_t i = n; i > point + 1; --i) {
    const Real6 digit = digitValue(i - 1);
    f = arithmetic.Add(arithmetic.Div(f, ten), arithmetic.Div(digit, ten));
  }
  v = arithmetic.Add(v, f);
  // 38 digits stay far below the largest Real6; the test only guards the arithmetic.
  if (arithmetic.overflowed()) return;

  if (text[0] == '-' && !v.IsZero()) v = v.Negated();
  value = v;
  ok = true;
}

}  // namespace toolkit
