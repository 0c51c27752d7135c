#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace toolkit {
namespace {

using Routine = std::function<CountedString(const CountedString&)>;

// The routine text serves only the failure message; apply is what runs. Both texts are std::string
// because a row may hold a zero character.
struct TextCase {
  const char* routine;
  Routine apply;
  std::string in;
  std::string out;
};

// The CountedString forms (each name also has an in-place form).
CountedString CountedUpperCaseAscii(const CountedString& s) { return UpperCaseAscii(s); }
// An overloaded name alone does not convert to Routine, so each wrapper settles the overload by
// its argument.
CountedString CountedLowerCaseAscii(const CountedString& s) { return LowerCaseAscii(s); }
CountedString CountedUpperCaseNordic(const CountedString& s) { return UpperCaseNordic(s); }
CountedString CountedSqueezeBlanks(const CountedString& s) { return SqueezeBlanks(s); }
CountedString CountedTrimTrailingBlanks(const CountedString& s) { return TrimTrailingBlanks(s); }

TEST(TextRoutines, Table) {
  const std::string nordicLower = "\x84\x86\x94";  // ä å ö
  const std::string nordicUpper = "\x8E\x8F\x99";  // Ä Å Ö
  // The characters @[`{ have codes 64, 91, 96 and 123, just outside A-Z and a-z, so a range wrong
  // by one shows. The SqueezeBlanks literal is split before its c, which would otherwise be read
  // as part of the hex escape, and the zero is added as a char because a literal turned into a
  // std::string ends at its first zero.
  const TextCase cases[] = {
      {"UpperCaseAscii", CountedUpperCaseAscii, "abc xyz AZ 09 @[`{", "ABC XYZ AZ 09 @[`{"},
      {"UpperCaseAscii", CountedUpperCaseAscii, nordicLower, nordicLower},
      {"LowerCaseAscii", CountedLowerCaseAscii, "ABC xyz CON @[`{", "abc xyz con @[`{"},
      {"LowerCaseAscii", CountedLowerCaseAscii, nordicUpper, nordicUpper},
      {"UpperCaseNordic", CountedUpperCaseNordic, "x" + nordicLower + "y", "X" + nordicUpper + "Y"},
      {"UpperCaseNordic", CountedUpperCaseNordic, "\x81\x82\xE1",
       "\x81\x82\xE1"},  // other codes stay
      {"SqueezeBlanks", CountedSqueezeBlanks,
       std::string(" a\tb \x01"
                   "c\x1F d ") +
           '\0' + "!\x7F",
       "abcd!\x7F"},
      {"SqueezeBlanks", CountedSqueezeBlanks, "", ""},
      {"TrimTrailingBlanks", CountedTrimTrailingBlanks, "  a b \t\x01  ", "  a b"},
      {"TrimTrailingBlanks", CountedTrimTrailingBlanks, " \t ", ""},
      {"TrimTrailingBlanks", CountedTrimTrailingBlanks, "x\xFF", "x\xFF"},  // 255 is not a blank
      {"PadLeft 13", [](const CountedString& s) { return PadLeft(s, 13); }, "ABCDEFGHIJ",
       "   ABCDEFGHIJ"},
      {"PadRight 11", [](const CountedString& s) { return PadRight(s, 11); }, "ABCDEFGHIJ",
       "ABCDEFGHIJ "},
      {"PadLeft 13", [](const CountedString& s) { return PadLeft(s, 13); }, "ABCDEFGHIJKLMN",
       "ABCDEFGHIJKLMN"},
      {"PadRight 11", [](const CountedString& s) { return PadRight(s, 11); }, "ABCDEFGHIJKLMN",
       "ABCDEFGHIJKLMN"},
      {"PadLeft 0", [](const CountedString& s) { return PadLeft(s, 0); }, "", ""},
      {"PadLeft -3", [](const CountedString& s) { return PadLeft(s, -3); }, "ab", "ab"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(c.apply(CountedString(c.in)).str(), c.out) << c.routine << " of '" << c.in << "'";
  }
}

// The routines take eight characters at a time where they can: every code in every place of
// such a group, and random texts, give what a character at a time gives.
TEST(TextRoutines, InPlaceFormsAgreeWithACharacterAtATime) {
  auto upperAscii = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  auto upperNordic = [&](unsigned char c) {
    return c == 132 ? 142 : c == 134 ? 143 : c == 148 ? 153 : upperAscii(c);
  };
  std::vector<std::string> texts;
  for (int code = 0; code < 256; ++code) {
    for (std::size_t at : {0, 3, 7, 8, 12, 15, 16}) {
      std::string text(17, 'q');
      text[at] = static_cast<char>(code);
      texts.push_back(text);
    }
  }
  // Every length up to two groups and a bit, with blanks, controls and letters of both cases.
  const std::string mix("a b\t\x84Z\x01\x94~\x86 \x7F\x8E!", 15);
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t shift = 0; shift < mix.size(); ++shift) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += mix[(i + shift) % mix.size()];
      texts.push_back(text);
    }
  }
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = static_cast<char>(random() % 4 == 0 ? ' ' : 'Z' + random() % 40);
    texts.push_back(text);
    for (char& c : text) c = static_cast<char>(random());
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    std::string ascii, nordic, squeezed;
    for (const char c : text) {
      ascii += static_cast<char>(upperAscii(static_cast<unsigned char>(c)));
      nordic += static_cast<char>(upperNordic(static_cast<unsigned char>(c)));
      if (static_cast<unsigned char>(c) > 32) squeezed += c;
    }
    std::string chars = text;
    UpperCaseAscii(std::span<char>(chars));
    EXPECT_EQ(chars, ascii) << testing::PrintToString(text);
    chars = text;
    UpperCaseNordic(std::span<char>(chars));
    EXPECT_EQ(chars, nordic) << testing::PrintToString(text);
    chars = text;
    EXPECT_EQ(chars.substr(0, SqueezeBlanks(std::span<char>(chars))), squeezed);
    std::string copy(text.size(), '-');
    EXPECT_EQ(copy.substr(0, SqueezeBlanks(std::span<const char>(text), copy)), squeezed);
    // Squeezed and upper-cased in one pass: the same as one routine after the other.
    for (const bool nordicLetters : {false, true}) {
      std::string expected = squeezed;
      if (nordicLetters) {
        UpperCaseNordic(std::span<char>(expected));
      } else {
        UpperCaseAscii(std::span<char>(expected));
      }
      copy.assign(text.size(), '-');
      EXPECT_EQ(copy.substr(0, SqueezeUpperCase(std::span<const char>(text), copy, nordicLetters)),
                expected)
          << testing::PrintToString(text) << (nordicLetters ? " nordic" : " ascii");
    }
  }
}

TEST(TextRoutines, PaddingStopsAtTheCountedStringLimit) {
  EXPECT_EQ(PadRight("x", 300).size(), CountedString::kMaxLength);
  EXPECT_EQ(PadLeft("x", 255).size(), 255u);
}

TEST(TextRoutines, IntegersAndIntText) {
  EXPECT_EQ(MinInt(-3, 7), -3);
  EXPECT_EQ(MaxInt(-3, 7), 7);
  EXPECT_EQ(MinInt(INT16_MIN, INT16_MAX), INT16_MIN);
  EXPECT_EQ(MaxInt(0, 0), 0);
  EXPECT_EQ(IntText(0).str(), "0");
  EXPECT_EQ(IntText(-12).str(), "-12");
  EXPECT_EQ(IntText(2147483647).str(), "2147483647");
  // This value has no positive counterpart in long long, so negating it before taking digits would
  // overflow.
  EXPECT_EQ(IntText(LLONG_MIN).str(), "-9223372036854775808");
}

}  // namespace
}  // namespace toolkit
