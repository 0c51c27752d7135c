// The character set the console speaks: the codeset of the locale's LC_CTYPE (setlocale and
// nl_langinfo(CODESET)). In UTF-8 every code page 437 code is shown as its own character, the
// control codes 0..31 and 127 as the glyphs the console's screen has for them. In any other
// codeset each code is one byte, so that every cell stays one column wide: the line-drawing and
// other graphics are drawn with ASCII ("+", "-", "|", "=", the Enter picture as "<-'"), the
// characters that ISO-8859-1 or ISO-8859-15 hold are written in them, everything else as "?".
// Typed bytes are read in the same codeset. Files keep UTF-8; this is the console's alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ConsoleCharset {
 public:
  enum class Codeset { kUtf8, kAscii, kLatin1, kLatin9 };

  // UTF-8.
  constexpr ConsoleCharset() = default;
  constexpr explicit ConsoleCharset(Codeset codeset) : codeset_(codeset) {}
  // The codeset of the user's locale (LANG, LC_CTYPE, LC_ALL); the process's own LC_CTYPE is
  // left as it was, so no character class or case rule of the C library changes.
  static ConsoleCharset FromLocale();
  // A codeset as nl_langinfo names it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", ...); one this
  // console does not know is taken as ASCII, whose bytes every codeset of a terminal shares.
  static ConsoleCharset Named(std::string_view codeset);

  Codeset codeset() const { return codeset_; }
  bool IsUtf8() const { return codeset_ == Codeset::kUtf8; }

  // Appends the cell at `index` of `cells` (code page 437 codes, control codes among them shown
  // as characters) as the console shows it. The neighbours matter only for the Enter picture.
  void AppendCell(std::string_view cells, std::size_t index, std::string& out) const;
  // Appends the cells from..to of cells (to not included): in UTF-8 all of them at once.
  void AppendCellRange(std::string_view cells, std::size_t from, std::size_t to,
                       std::string& out) const;
  // Appends all the cells.
  void AppendCells(std::string_view cells, std::string& out) const;
  // The code page 437 code of a typed byte 128..255 of a single-byte codeset; nothing when the
  // codeset has no character there or code page 437 lacks it.
  std::optional<unsigned char> CodeOfByte(unsigned char byte) const;

  friend bool operator==(const ConsoleCharset&, const ConsoleCharset&) = default;

 private:
  Codeset codeset_ = Codeset::kUtf8;
};

}  // namespace platform
