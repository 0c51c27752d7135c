// Code page 437 <-> UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Each byte of code page 437 as UTF-8 (codes 0..31 and 127 stay control characters).
std::string Cp437ToUtf8(std::string_view cp437);
// The same, appended to out (no text of its own is built).
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);
// The code page 437 code of one Unicode code point, if code page 437 holds it.
std::optional<unsigned char> UnicodeToCp437(char32_t codePoint);
// A whole text: valid UTF-8 is decoded and translated (characters that code page 437 lacks
// become '?'); anything else is taken as code page 437 bytes as they stand.
std::string DecodeTextToCp437(std::string_view bytes);

// The glyph, as UTF-8, of a control code (0..31 or 127) written as text: the character the
// console's screen shows for it, so that an output never holds a control sequence.
const char* ControlGlyph(unsigned char code);

}  // namespace platform
