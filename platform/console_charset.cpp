#include "platform/console_charset.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/code_page.h"

namespace platform {
namespace {

// The glyphs of the codes 0..31 and 127 on the console's screen, so that a control code written
// as text shows as a character instead of acting on the terminal (code 0 is a blank).
constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char16_t kDelGlyph = 0x2302;

// The picture of the Enter key (a left arrow, a double line and a corner), drawn as a whole
// where the graphics are ASCII: cell by cell it would read "<=+".
constexpr std::string_view kEnterPicture = "\xAE\xCD\xBC";
constexpr std::string_view kAsciiEnterPicture = "<-'";

// The characters by which ISO-8859-15 differs from ISO-8859-1, at the same bytes.
struct Latin9Byte {
  unsigned char byte;
  char16_t codePoint;
};
constexpr std::array<Latin9Byte, 8> kLatin9Differences = {{
    {0xA4, 0x20AC},
    {0xA6, 0x0160},
    {0xA8, 0x0161},
    {0xB4, 0x017D},
    {0xB8, 0x017E},
    {0xBC, 0x0152},
    {0xBD, 0x0153},
    {0xBE, 0x0178},
}};

constexpr char32_t ScreenCodePoint(unsigned char code) {
  if (code < 32) return kControlGlyphs[code];
  if (code == 127) return kDelGlyph;
  return Cp437CodePoint(code);
}

// Each code's character on the screen in UTF-8: its bytes (at most three: every code point is
// below U+10000) and their number, so that a cell is converted by one look-up.
struct Utf8Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};
constexpr std::array<Utf8Glyph, 256> kScreenUtf8 = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    const char32_t cp = ScreenCodePoint(static_cast<unsigned char>(code));
    Utf8Glyph& glyph = glyphs[code];
    if (cp < 0x80) {
      glyph = {{static_cast<char>(cp), 0, 0}, 1};
    } else if (cp < 0x800) {
      glyph = {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
    } else {
      glyph = {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))},
               3};
    }
  }
  return glyphs;
}();

// The byte of a code point in a single-byte codeset; 0 when the codeset lacks it.
unsigned char ByteOf(ConsoleCharset::Codeset codeset, char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<unsigned char>(codePoint);
  if (codeset == ConsoleCharset::Codeset::kAscii) return 0;
  if (codeset == ConsoleCharset::Codeset::kLatin9) {
    for (const Latin9Byte& d : kLatin9Differences) {
      if (d.codePoint == codePoint) return d.byte;
      if (d.byte == codePoint) return 0;  // the Latin-1 character this byte no longer holds
    }
  }
  if (codePoint >= 0xA0 && codePoint <= 0xFF) return static_cast<unsigned char>(codePoint);
  return 0;
}

// ASCII for the graphics of code page 437: lines, corners, blocks and arrows; 0 for a code
// that is no graphic (a letter or sign the codeset has or shows as "?").
char AsciiGraphic(unsigned char code) {
  switch (code) {
    case 0:
    case 0xFF:  // no-break space
      return ' ';
    case 0xB3:  // single and double vertical lines
    case 0xBA:
    case 0x12:  // up-down arrows
    case 0x17:
    case 0xF4:  // the halves of the integral sign
    case 0xF5:
      return '|';
    case 0xC4:  // single horizontal line
    case 0x16:  // black rectangle
    case 0x1D:  // left-right arrow
    case 0xA9:  // reversed not sign
      return '-';
    case 0xCD:  // double horizontal line
      return '=';
    case 0x07:  // bullets
    case 0xF9:
    case 0xFA:
      return '.';
    case 0x09:  // circles
    case 0x01:
    case 0x02:
      return 'o';
    case 0x10:  // pointers and arrows to the right and left, up and down
    case 0x1A:
      return '>';
    case 0x11:
    case 0x1B:
      return '<';
    case 0x18:
    case 0x1E:
      return '^';
    case 0x19:
    case 0x1F:
      return 'v';
    case 0x13:  // double exclamation mark
      return '!';
    case 0x1C:  // right angle
      return 'L';
    default:
      break;
  }
  if (code >= 0xB4 && code <= 0xDA) return '+';  // corners, tees and crossings
  if ((code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF) || code == 0xFE ||
      code == 0x08 || code == 0x0A) {
    return '#';  // shades, blocks and squares
  }
  return 0;
}

// The codeset part of a locale name ("en_US.UTF-8@euro" gives "UTF-8").
std::string_view CodesetOfName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  name.remove_prefix(dot + 1);
  return name.substr(0, name.find('@'));
}

// The locale the user asked for in LC_CTYPE's order of precedence.
std::string_view WantedLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace

ConsoleCharset ConsoleCharset::Named(std::string_view codeset) {
  // Letter case, "-" and "_" do not matter ("utf8", "ISO_8859-1", "iso885915").
  std::string key;
  for (const char c : codeset) {
    if (c >= 'a' && c <= 'z') {
      key += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      key += c;
    }
  }
  if (key == "UTF8") return ConsoleCharset(Codeset::kUtf8);
  if (key == "ISO88591" || key == "LATIN1") return ConsoleCharset(Codeset::kLatin1);
  if (key == "ISO885915" || key == "LATIN9") return ConsoleCharset(Codeset::kLatin9);
  return ConsoleCharset(Codeset::kAscii);
}

ConsoleCharset ConsoleCharset::FromLocale() {
  // A name that says UTF-8 is UTF-8 whether or not the locale is installed (see below), so the
  // usual case needs no look-up: loading a locale costs a static program more than its own run.
  if (const std::string_view wanted = WantedLocaleName();
      Named(CodesetOfName(wanted)).codeset() == Codeset::kUtf8) {
    return ConsoleCharset(Codeset::kUtf8);
  }
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  ConsoleCharset charset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    charset = Named(nl_langinfo(CODESET));
  } else {
    // A locale that is not installed (a common state of containers): the codeset its name
    // gives, which is what the terminal was set up for; no codeset in the name is ASCII.
    charset = Named(CodesetOfName(WantedLocaleName()));
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return charset;
}

void ConsoleCharset::AppendCell(std::string_view cells, std::size_t index, std::string& out) const {
  const auto code = static_cast<unsigned char>(cells[index]);
  if (codeset_ == Codeset::kUtf8) {
    const Utf8Glyph& glyph = kScreenUtf8[code];
    out.append(glyph.bytes.data(), glyph.size);
    return;
  }
  if (code >= 0xAE) {
    for (std::size_t k = 0; k < kEnterPicture.size() && k <= index; ++k) {
      if (cells.substr(index - k, kEnterPicture.size()) == kEnterPicture) {
        out += kAsciiEnterPicture[k];
        return;
      }
    }
  }
  if (const unsigned char byte = ByteOf(codeset_, ScreenCodePoint(code)); byte != 0) {
    out += static_cast<char>(byte);
  } else if (const char graphic = AsciiGraphic(code); graphic != 0) {
    out += graphic;
  } else {
    out += '?';
  }
}

void ConsoleCharset::AppendCellRange(std::string_view cells, std::size_t from, std::size_t to,
                                     std::string& out) const {
  if (codeset_ != Codeset::kUtf8) {
    for (std::size_t i = from; i < to; ++i) AppendCell(cells, i, out);
    return;
  }
  // Room for three bytes a cell, each glyph's three written and its own counted, the rest cut.
  const std::size_t at = out.size();
  out.resize(at + 3 * (to - from));
  char* end = out.data() + at;
  for (std::size_t i = from; i < to; ++i) {
    const Utf8Glyph& glyph = kScreenUtf8[static_cast<unsigned char>(cells[i])];
    std::memcpy(end, glyph.bytes.data(), glyph.bytes.size());
    end += glyph.size;
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void ConsoleCharset::AppendCells(std::string_view cells, std::string& out) const {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto code = static_cast<unsigned char>(cells[i]);
    if (code >= 32 && code < 127) {
      out += cells[i];
    } else {
      AppendCell(cells, i, out);
    }
  }
}

std::optional<unsigned char> ConsoleCharset::CodeOfByte(unsigned char byte) const {
  char32_t codePoint = 0;
  switch (codeset_) {
    case Codeset::kUtf8:
    case Codeset::kAscii:
      return std::nullopt;
    case Codeset::kLatin1:
      codePoint = byte;
      break;
    case Codeset::kLatin9:
      codePoint = byte;
      for (const Latin9Byte& d : kLatin9Differences) {
        if (d.byte == byte) codePoint = d.codePoint;
      }
      break;
  }
  if (codePoint < 0xA0) return std::nullopt;  // the C1 control codes are no characters
  const auto code = UnicodeToCp437(codePoint);
  if (code && *code >= 0x80) return code;
  return std::nullopt;
}

}  // namespace platform
