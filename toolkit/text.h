// Text routines on CountedString shared by every module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/counted_string.h"

namespace toolkit {

// The five below change their own copy in place: a text moved in is changed without a new one.
CountedString UpperCaseAscii(CountedString s);      // a-z to A-Z only
CountedString LowerCaseAscii(CountedString s);      // A-Z to a-z only
CountedString UpperCaseNordic(CountedString s);     // a-z, and 132->142, 134->143, 148->153
CountedString SqueezeBlanks(CountedString s);       // drops every code <= 32
CountedString TrimTrailingBlanks(CountedString s);  // drops codes <= 32 at the end
// The same in place on characters held elsewhere (a line being read): the new length, where
// the length changes.
void UpperCaseAscii(std::span<char> chars);
void UpperCaseNordic(std::span<char> chars);
std::size_t SqueezeBlanks(std::span<char> chars);
// The characters of from that are kept, copied to the front of to (as long as from, or the same
// characters): their number.
std::size_t SqueezeBlanks(std::span<const char> from, std::span<char> to);
// SqueezeBlanks and then UpperCaseNordic (nordic) or UpperCaseAscii, in one pass.
std::size_t SqueezeUpperCase(std::span<const char> from, std::span<char> to, bool nordic);
std::size_t TrimTrailingBlanks(std::span<const char> chars);
std::int16_t MinInt(std::int16_t a, std::int16_t b);
std::int16_t MaxInt(std::int16_t a, std::int16_t b);
CountedString PadLeft(const CountedString& s, int width);   // blanks in front up to width
CountedString PadRight(const CountedString& s, int width);  // blanks behind up to width
// A whole number in decimal without leading blanks or zeros ("-12").
CountedString IntText(long long value);
// The three lines of a single-line box of code page 437 characters around the text (its blanks
// included).
std::array<std::string, 3> BoxLines(std::string_view text);

}  // namespace toolkit
