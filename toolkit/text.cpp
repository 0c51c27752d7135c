#include "toolkit/text.h"

#include <array>
#include <string>

namespace toolkit {

namespace {

// The texts below are built in a buffer on the stack: the result is the only text made.
using TextBuffer = std::array<char, CountedString::kMaxLength>;

template <typename Map>
CountedString MapBytes(const CountedString& s, Map map) {
  TextBuffer out;
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(map(s[i]));
  return CountedString(std::string_view(out.data(), s.size()));
}

constexpr unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool IsBlankOrControl(unsigned char c) { return c <= 32; }

}  // namespace

CountedString UpperCaseAscii(const CountedString& s) { return MapBytes(s, UpperAscii); }

CountedString LowerCaseAscii(const CountedString& s) {
  return MapBytes(s, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  });
}

CountedString UpperCaseNordic(const CountedString& s) {
  // A table of all 256 codes: every row read passes through here, a character at a time.
  static constexpr std::array<unsigned char, 256> kUpper = [] {
    std::array<unsigned char, 256> upper{};
    for (std::size_t c = 0; c < upper.size(); ++c) {
      upper[c] = UpperAscii(static_cast<unsigned char>(c));
    }
    upper[132] = 142;  // ä -> Ä
    upper[134] = 143;  // å -> Å
    upper[148] = 153;  // ö -> Ö
    return upper;
  }();
  return MapBytes(s, [](unsigned char c) { return kUpper[c]; });
}

CountedString SqueezeBlanks(const CountedString& s) {
  TextBuffer out;
  std::size_t length = 0;
  for (char c : s.view()) {
    if (!IsBlankOrControl(static_cast<unsigned char>(c))) out[length++] = c;
  }
  return CountedString(std::string_view(out.data(), length));
}

CountedString TrimTrailingBlanks(const CountedString& s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlankOrControl(s[n - 1])) --n;
  return CountedString(s.view().substr(0, n));
}

std::int16_t MinInt(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
std::int16_t MaxInt(std::int16_t a, std::int16_t b) { return a > b ? a : b; }

CountedString PadLeft(const CountedString& s, int width) {
  const int length = static_cast<int>(s.size());
  if (length >= width) return s;
  return CountedString(std::string(static_cast<std::size_t>(width - length), ' ') + s.str());
}

CountedString PadRight(const CountedString& s, int width) {
  const int length = static_cast<int>(s.size());
  if (length >= width) return s;
  return CountedString(s.str() + std::string(static_cast<std::size_t>(width - length), ' '));
}

CountedString IntText(long long value) { return CountedString(std::to_string(value)); }

}  // namespace toolkit
