#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Cp437ToUtf8;
using platform::DecodeTextToCp437;
using platform::UnicodeToCp437;

TEST(CodePage, TranslatesTheUpperHalfToUtf8) {
  EXPECT_EQ(Cp437ToUtf8("\x84"), "\xc3\xa4");  // ä
  EXPECT_EQ(Cp437ToUtf8("\x80\x9e\x9f"), "Ç₧ƒ");
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb"), "╔═╗");
  EXPECT_EQ(Cp437ToUtf8("\xe0\xe1\xe3\xea"), "αßπΩ");
  EXPECT_EQ(Cp437ToUtf8("\xf8\xfb\xfd\xfe\xff"), "°√²■\u00a0");
}

TEST(CodePage, KeepsAsciiAndControlCodes) {
  const std::string controls = std::string("\x01\x07\x08\x0a\x0d\x1b\x7f", 7) + "Hello";
  EXPECT_EQ(Cp437ToUtf8(controls), controls);
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), std::string(1, '\0'));
}

TEST(CodePage, EveryUpperCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    const std::string one(1, static_cast<char>(code));
    const std::string utf8 = Cp437ToUtf8(one);
    if (code >= 0x80) {
      EXPECT_GE(utf8.size(), 2u) << code;
    }
    EXPECT_EQ(DecodeTextToCp437(utf8), one) << code;
  }
}

TEST(CodePage, UnicodeToCp437KnowsOnlyItsCharacters) {
  EXPECT_EQ(UnicodeToCp437(U'A'), 'A');
  EXPECT_EQ(UnicodeToCp437(U'ä'), 132);
  EXPECT_EQ(UnicodeToCp437(U'Ö'), 153);
  EXPECT_EQ(UnicodeToCp437(U'─'), 0xC4);
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);  // drawn like ß
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'õ'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'☺'), std::nullopt);  // the glyph of code 1 is not text
  EXPECT_EQ(UnicodeToCp437(char32_t{0x1F600}), std::nullopt);
}

TEST(CodePage, DecodesUtf8TextAndKeepsOtherBytes) {
  EXPECT_EQ(DecodeTextToCp437("Mäki ± 3°"), "M\x84ki \xf1 3\xf8");
  EXPECT_EQ(DecodeTextToCp437("5 € or 😀"), "5 ? or ?");
  // Not UTF-8 (a lone 0x84 byte): the text is code page 437 already.
  EXPECT_EQ(DecodeTextToCp437("M\x84ki"), "M\x84ki");
  // One bad byte anywhere makes the whole text code page 437, even behind valid UTF-8.
  EXPECT_EQ(DecodeTextToCp437("\xc3\xa4 \xff"), "\xc3\xa4 \xff");
  // Overlong forms and cut-off characters are not UTF-8.
  EXPECT_EQ(DecodeTextToCp437("\xc0\xaf"), "\xc0\xaf");
  EXPECT_EQ(DecodeTextToCp437("ab\xe2\x95"), "ab\xe2\x95");
  EXPECT_EQ(DecodeTextToCp437(""), "");
}

}  // namespace
