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
// The Unicode code point of a code page 437 code (codes 0..127 as themselves).
char32_t Cp437CodePoint(unsigned char code);
// One code point (below U+10000) as UTF-8, appended to out.
void AppendCodePointAsUtf8(char32_t codePoint, std::string& out);
// The code page 437 code of one Unicode code point, if code page 437 holds it.
std::optional<unsigned char> UnicodeToCp437(char32_t codePoint);
// A whole text: valid UTF-8 is decoded and translated (characters that code page 437 lacks
// become '?'); anything else is taken as code page 437 bytes as they stand.
std::string DecodeTextToCp437(std::string_view bytes);

}  // namespace platform
