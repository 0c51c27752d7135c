#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {
namespace {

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
      AppendCodePointAsUtf8(kCp437HighHalf[code - 0x80u], out);
    }
  }
}

std::optional<unsigned char> UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  for (std::size_t i = 0; i < kCp437HighHalf.size(); ++i) {
    if (kCp437HighHalf[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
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
