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

constexpr bool IsBlankOrControl(unsigned char c) { return c <= 32; }

std::span<char> Chars(CountedString& s) { return {s.data(), s.size()}; }

// The upper-case code of every code: a-z, and with nordic the Nordic letters beside them.
using CodeTable = std::array<unsigned char, 256>;
constexpr CodeTable UpperTable(bool nordic) {
  CodeTable upper{};
  for (std::size_t c = 0; c < upper.size(); ++c) {
    upper[c] = UpperAscii(static_cast<unsigned char>(c));
  }
  if (nordic) {
    upper[132] = 142;  // ä -> Ä
    upper[134] = 143;  // å -> Å
    upper[148] = 153;  // ö -> Ö
  }
  return upper;
}
constexpr CodeTable kUpperAscii = UpperTable(false);
constexpr CodeTable kUpperNordic = UpperTable(true);

// Upper-cases eight ASCII codes of a word: in those only a-z change, and they change alike in
// both routines. The high bit of each byte is set from 'a' on, and set above 'z' (no byte carries
// into the next, all being below 128).
std::uint64_t UpperAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = kOnes * 0x80;
  const std::uint64_t fromA = word + kOnes * (0x80 - 'a');
  const std::uint64_t aboveZ = word + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = fromA & ~aboveZ & kHighBits;
  return word - (lower >> 2);  // 'a' - 'A' is 0x20, the high bit shifted by two
}

void UpperByTable(std::span<char> chars, const CodeTable& upper) {
  for (char& c : chars) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
}

// Upper-cases the characters by the table, eight at a time where all eight are ASCII (the usual
// row). A last part shorter than eight is taken as the last eight characters, some of them
// upper-cased already: upper-casing them again changes nothing.
void UpperCaseWords(std::span<char> chars, const CodeTable& upper) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  if (chars.size() < 8) {
    UpperByTable(chars, upper);
    return;
  }
  for (std::size_t i = 0; i < chars.size(); i += 8) {
    i = std::min(i, chars.size() - 8);
    std::uint64_t word = 0;
    std::memcpy(&word, chars.data() + i, sizeof word);
    if ((word & kHighBits) != 0) {
      UpperByTable(chars.subspan(i, 8), upper);
    } else {
      word = UpperAsciiWord(word);
      std::memcpy(chars.data() + i, &word, sizeof word);
    }
  }
}

// For each code: the code it is stored as in the low byte, and 1 in the high byte when it is
// kept (it is not a blank or a control code).
using SqueezeTable = std::array<std::uint32_t, 256>;
constexpr SqueezeTable SqueezeTableOf(const CodeTable& stored) {
  SqueezeTable table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    const bool kept = !IsBlankOrControl(static_cast<unsigned char>(c));
    table[c] = stored[c] | (kept ? 0x100u : 0u);
  }
  return table;
}
constexpr CodeTable IdentityTable() {
  CodeTable same{};
  for (std::size_t c = 0; c < same.size(); ++c) same[c] = static_cast<unsigned char>(c);
  return same;
}
constexpr SqueezeTable kSqueezeKept = SqueezeTableOf(IdentityTable());
constexpr SqueezeTable kSqueezeAscii = SqueezeTableOf(kUpperAscii);
constexpr SqueezeTable kSqueezeNordic = SqueezeTableOf(kUpperNordic);

// The characters of from but the blanks, each stored as the table says, to the front of to:
// their number. Every character is stored and counted when kept, by one look-up: no branch on
// what a row holds. In place, a character is stored no later than where it was read.
std::size_t SqueezeByTable(std::span<const char> from, std::span<char> to,
                           const SqueezeTable& table) {
  std::size_t length = 0;
  auto keep = [&](char c) {
    const std::uint32_t entry = table[static_cast<unsigned char>(c)];
    to[length] = static_cast<char>(entry & 0xFF);
    length += entry >> 8;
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

}  // namespace

void UpperCaseAscii(std::span<char> chars) { UpperCaseWords(chars, kUpperAscii); }

void UpperCaseNordic(std::span<char> chars) { UpperCaseWords(chars, kUpperNordic); }

std::size_t SqueezeBlanks(std::span<char> chars) { return SqueezeBlanks(chars, chars); }

std::size_t SqueezeBlanks(std::span<const char> from, std::span<char> to) {
  return SqueezeByTable(from, to, kSqueezeKept);
}

std::size_t SqueezeUpperCase(std::span<const char> from, std::span<char> to, bool nordic) {
  return SqueezeByTable(from, to, nordic ? kSqueezeNordic : kSqueezeAscii);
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
