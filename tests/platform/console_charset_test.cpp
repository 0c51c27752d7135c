#include "platform/console_charset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/stream_console.h"

namespace {

using platform::ConsoleCharset;
using Codeset = platform::ConsoleCharset::Codeset;

std::string Shown(Codeset codeset, std::string_view cells) {
  std::string out;
  ConsoleCharset(codeset).AppendCells(cells, out);
  return out;
}

TEST(ConsoleCharset, CodesetsByTheirLocaleNames) {
  const struct {
    const char* name;
    Codeset codeset;
  } cases[] = {
      {"UTF-8", Codeset::kUtf8},
      {"utf8", Codeset::kUtf8},
      {"ISO-8859-1", Codeset::kLatin1},
      {"iso88591", Codeset::kLatin1},
      {"ISO-8859-15", Codeset::kLatin9},
      {"ISO_8859-15", Codeset::kLatin9},
      {"ANSI_X3.4-1968", Codeset::kAscii},
      {"KOI8-R", Codeset::kAscii},
      {"", Codeset::kAscii},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConsoleCharset::Named(c.name).codeset(), c.codeset) << c.name;
  EXPECT_TRUE(ConsoleCharset().IsUtf8());
}

TEST(ConsoleCharset, GraphicsInAsciiLettersInTheCodeset) {
  const struct {
    Codeset codeset;
    std::string cells, shown;
  } cases[] = {
      // The banner's rule, a box, the Enter picture.
      {Codeset::kUtf8, "\xCD\xCD", "══"},
      {Codeset::kAscii, "\xCD\xCD", "=="},
      {Codeset::kUtf8, "\xDA\xC4\xBF\xB3\xC0\xD9", "┌─┐│└┘"},
      {Codeset::kAscii, "\xDA\xC4\xBF\xB3\xC0\xD9", "+-+|++"},
      {Codeset::kLatin1, "\xC9\xCD\xBB\xBA\xC8\xBC\xC5", "+=+|+++"},
      {Codeset::kUtf8, "PRESS \xAE\xCD\xBC", "PRESS «═╝"},
      {Codeset::kAscii, "PRESS \xAE\xCD\xBC", "PRESS <-'"},
      {Codeset::kLatin1, "PRESS \xAE\xCD\xBC", "PRESS <-'"},
      {Codeset::kLatin1, "\xAE\xCD\xAF", "\xAB=\xBB"},  // no picture: each cell on its own
      // The Nordic letters: in ISO-8859-1 and -15 as their bytes, in ASCII as "?".
      {Codeset::kLatin1, "\x84\x94\x86\x8E\x99\x8F\x91\x92", "\xE4\xF6\xE5\xC4\xD6\xC5\xE6\xC6"},
      {Codeset::kLatin9, "\x84\x94\x86\x8E\x99\x8F\x91\x92", "\xE4\xF6\xE5\xC4\xD6\xC5\xE6\xC6"},
      {Codeset::kAscii, "\x84\x94\x86", "???"},
      // Signs: those the codeset holds, others as "?".
      {Codeset::kLatin1, "\xAB\xAC\xF8\xF1", "\xBD\xBC\xB0\xB1"},
      {Codeset::kLatin9, "\xAB\xAC\xF8\xF1", "??\xB0\xB1"},  // no halves and quarters here
      {Codeset::kLatin1, "\xE0\xE3\x9F", "???"},             // alpha, pi, the florin sign
      // Control codes as text: their glyphs.
      {Codeset::kUtf8, std::string("\x00\x10\x14", 3), " ►¶"},
      {Codeset::kAscii, std::string("\x00\x10\x14", 3), " >?"},
      {Codeset::kLatin1, std::string("\x00\x10\x14", 3), " >\xB6"},
      // Shades and blocks.
      {Codeset::kAscii, "\xB0\xB1\xB2\xDB", "####"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.codeset, c.cells), c.shown) << static_cast<int>(c.codeset) << " " << c.cells;
  }
}

// Every cell stays one column: one byte of the codeset, a printable one.
TEST(ConsoleCharset, EveryCodeIsOnePrintableByteOfASingleByteCodeset) {
  for (const Codeset codeset : {Codeset::kAscii, Codeset::kLatin1, Codeset::kLatin9}) {
    for (int code = 0; code < 256; ++code) {
      const std::string shown = Shown(codeset, std::string(1, static_cast<char>(code)));
      ASSERT_EQ(shown.size(), 1u) << code;
      const auto byte = static_cast<unsigned char>(shown[0]);
      EXPECT_TRUE((byte >= 0x20 && byte < 0x7F) || (codeset != Codeset::kAscii && byte >= 0xA0))
          << static_cast<int>(codeset) << " " << code << " " << static_cast<int>(byte);
    }
  }
}

TEST(ConsoleCharset, TypedBytesAreReadInTheCodeset) {
  const struct {
    Codeset codeset;
    std::string typed;
    std::vector<int> keys;
  } cases[] = {
      {Codeset::kLatin1, "\xE4\xF6\xE5\xC5", {0x84, 0x94, 0x86, 0x8F}},
      {Codeset::kLatin9, "\xE4\xC5", {0x84, 0x8F}},
      // A sign code page 437 lacks (the currency sign, the euro), a C1 control code: refused.
      {Codeset::kLatin1, "\xA4", {0, platform::scan::kRefused}},
      {Codeset::kLatin9, "\xA4", {0, platform::scan::kRefused}},
      {Codeset::kLatin1, "\x85", {0, platform::scan::kRefused}},
      // ASCII has no byte above 127; UTF-8 reads its sequences.
      {Codeset::kAscii, "\xE4", {0, platform::scan::kRefused}},
      {Codeset::kAscii,
       "a\xC3\xA4",
       {'a', 0, platform::scan::kRefused, 0, platform::scan::kRefused}},
      {Codeset::kUtf8, "a\xC3\xA4", {'a', 0x84}},
  };
  for (const auto& c : cases) {
    platform::KeyDecoder decoder(platform::KeyDecoder::CrLf::kOneEnter,
                                 platform::KeyDecoder::MovementKeys::kPlain,
                                 ConsoleCharset(c.codeset));
    decoder.Feed(c.typed);
    decoder.EndOfBytes();
    std::vector<int> keys;
    while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
    EXPECT_EQ(keys, c.keys) << static_cast<int>(c.codeset) << " " << c.typed;
  }
}

// The stream console writes its rows in its character set.
TEST(ConsoleCharset, StreamConsoleRowsInTheCodeset) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    platform::StreamConsole console(-1, fds[1], ConsoleCharset(Codeset::kLatin1));
    console.Write("\xCD\xCD K\x84LL\x94 \xAE\xCD\xBC");
    console.WriteLineEnd();
  }
  close(fds[1]);
  char buffer[256];
  const ssize_t got = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "== K\xE4LL\xF6 <-'\n");
}

}  // namespace
