#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {
namespace {

// Unicode code points of the codes 128..255 of code page 437.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Look-alike characters that keyboards and editors produce for the same glyphs.
struct Alias {
  char32_t codePoint;
  unsigned char code;
};
constexpr std::array<Alias, 3> kAliases = {{
    {0x03B2, 0xE1},  // Greek small beta, drawn as the sharp s of code page 437
    {0x03BC, 0xE6},  // Greek small mu, same glyph as the micro sign
    {0x2126, 0xEA},  // the ohm sign, same glyph as capital omega
}};

}  // namespace

void AppendCodePointAsUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  // Two or three bytes, appended at once.
  const bool two = cp < 0x800;
  const std::array<char, 3> bytes =
      two ? std::array<char, 3>{static_cast<char>(0xC0 | (cp >> 6)),
                                static_cast<char>(0x80 | (cp & 0x3F)), 0}
          : std::array<char, 3>{static_cast<char>(0xE0 | (cp >> 12)),
                                static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                                static_cast<char>(0x80 | (cp & 0x3F))};
  out.append(bytes.data(), two ? 2 : 3);
}

namespace {

// Decodes one UTF-8 character at `pos`; false (pos unchanged) when the bytes there are not
// well-formed UTF-8 (overlong forms and surrogates included).
bool DecodeUtf8(std::string_view bytes, std::size_t& pos, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    cp = lead;
    ++pos;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, minimum = 0x10000;
  } else {
    return false;
  }
  if (pos + length > bytes.size()) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3Fu);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  cp = value;
  pos += length;
  return true;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(cp437, out);
  return out;
}

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  // The ASCII part in front is its own UTF-8: copied whole (most texts are ASCII only).
  std::size_t ascii = 0;
  while (ascii < cp437.size() && static_cast<unsigned char>(cp437[ascii]) < 0x80) ++ascii;
  out.append(cp437.substr(0, ascii));
  if (ascii == cp437.size()) return;
  out.reserve(out.size() + (cp437.size() - ascii) * 3);
  for (char c : cp437.substr(ascii)) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      out += c;
    } else {
      AppendCodePointAsUtf8(kHighHalf[code - 0x80u], out);
    }
  }
}

char32_t Cp437CodePoint(unsigned char code) {
  return code < 0x80 ? char32_t{code} : char32_t{kHighHalf[code - 0x80u]};
}

std::optional<unsigned char> UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  }
  for (const Alias& alias : kAliases) {
    if (alias.codePoint == codePoint) return alias.code;
  }
  return std::nullopt;
}

std::string DecodeTextToCp437(std::string_view bytes) {
  // ASCII is the same in both: most lines need no decoding.
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp = 0;
    if (!DecodeUtf8(bytes, pos, cp)) return std::string(bytes);  // not UTF-8: code page 437 as is
    const auto code = UnicodeToCp437(cp);
    out += static_cast<char>(code ? *code : '?');
  }
  return out;
}

}  // namespace platform
