#include "toolkit/text.h"

#include <array>
#include <string>
#include <utility>

namespace toolkit {

namespace {

template <typename Map>
CountedString MapBytes(CountedString s, Map map) {
  char* chars = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) chars[i] = static_cast<char>(map(s[i]));
  return s;
}

constexpr unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool IsBlankOrControl(unsigned char c) { return c <= 32; }

}  // namespace

CountedString UpperCaseAscii(CountedString s) { return MapBytes(std::move(s), UpperAscii); }

CountedString LowerCaseAscii(CountedString s) {
  return MapBytes(std::move(s), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  });
}

CountedString UpperCaseNordic(CountedString s) {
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
  return MapBytes(std::move(s), [](unsigned char c) { return kUpper[c]; });
}

CountedString SqueezeBlanks(CountedString s) {
  char* chars = s.data();
  std::size_t length = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!IsBlankOrControl(s[i])) chars[length++] = chars[i];
  }
  s.Truncate(length);
  return s;
}

CountedString TrimTrailingBlanks(CountedString s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlankOrControl(s[n - 1])) --n;
  s.Truncate(n);
  return s;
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
