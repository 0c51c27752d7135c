#include "toolkit/text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace toolkit {

namespace {

template <typename Map>
void MapBytes(std::span<char> chars, Map map) {
  for (char& c : chars) c = static_cast<char>(map(static_cast<unsigned char>(c)));
}

constexpr unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool IsBlankOrControl(unsigned char c) { return c <= 32; }

std::span<char> Chars(CountedString& s) { return {s.data(), s.size()}; }

// Upper-cases the characters with upper, eight at a time where all eight are ASCII (the usual
// row): in those only a-z change, and they change alike in both routines.
template <typename Map>
void UpperCaseWords(std::span<char> chars, Map upper) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = kOnes * 0x80;
  std::size_t i = 0;
  for (; i + 8 <= chars.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, chars.data() + i, sizeof word);
    if ((word & kHighBits) != 0) {
      MapBytes(chars.subspan(i, 8), upper);
      continue;
    }
    // The high bit of each byte: set from 'a' on, and set above 'z' (no byte carries into the
    // next, all being below 128).
    const std::uint64_t fromA = word + kOnes * (0x80 - 'a');
    const std::uint64_t aboveZ = word + kOnes * (0x80 - 'z' - 1);
    const std::uint64_t lower = fromA & ~aboveZ & kHighBits;
    word -= lower >> 2;  // 'a' - 'A' is 0x20, the high bit shifted by two
    std::memcpy(chars.data() + i, &word, sizeof word);
  }
  MapBytes(chars.subspan(i), upper);
}

unsigned char UpperNordic(unsigned char code) {
  // A table of all 256 codes, the Nordic letters beside a-z.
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
  return kUpper[code];
}

}  // namespace

void UpperCaseAscii(std::span<char> chars) { UpperCaseWords(chars, UpperAscii); }

void UpperCaseNordic(std::span<char> chars) { UpperCaseWords(chars, UpperNordic); }

std::size_t SqueezeBlanks(std::span<char> chars) { return SqueezeBlanks(chars, chars); }

std::size_t SqueezeBlanks(std::span<const char> from, std::span<char> to) {
  // Every character is stored and the kept ones counted: no branch on what a row holds. In
  // place, a character is stored no later than where it was read.
  std::size_t length = 0;
  auto keep = [&](char c) {
    to[length] = c;
    length += IsBlankOrControl(static_cast<unsigned char>(c)) ? 0 : 1;
  };
  std::size_t i = 0;
  // Four at a time, read before any is stored, so that they need not be read again.
  for (; i + 4 <= from.size(); i += 4) {
    const char a = from[i], b = from[i + 1], c = from[i + 2], d = from[i + 3];
    keep(a);
    keep(b);
    keep(c);
    keep(d);
  }
  for (; i < from.size(); ++i) keep(from[i]);
  return length;
}

std::size_t TrimTrailingBlanks(std::span<const char> chars) {
  std::size_t n = chars.size();
  while (n > 0 && IsBlankOrControl(static_cast<unsigned char>(chars[n - 1]))) --n;
  return n;
}

CountedString UpperCaseAscii(CountedString s) {
  UpperCaseAscii(Chars(s));
  return s;
}

CountedString LowerCaseAscii(CountedString s) {
  MapBytes(Chars(s), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  });
  return s;
}

CountedString UpperCaseNordic(CountedString s) {
  UpperCaseNordic(Chars(s));
  return s;
}

CountedString SqueezeBlanks(CountedString s) {
  s.Truncate(SqueezeBlanks(Chars(s)));
  return s;
}

CountedString TrimTrailingBlanks(CountedString s) {
  s.Truncate(TrimTrailingBlanks(std::span<const char>(s.view())));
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

std::array<std::string, 3> BoxLines(std::string_view text) {
  const std::string edge(text.size(), '\xC4');
  return {"\xDA" + edge + "\xBF", "\xB3" + std::string(text) + "\xB3", "\xC0" + edge + "\xD9"};
}

}  // namespace toolkit
