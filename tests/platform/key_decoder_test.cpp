/*
 * Feeds raw terminal bytes to the KeyDecoder and compares the key codes that come out. Ordinary
 * keys are one code, while extended keys are a 0 followed by a scan code, taken with two calls. A
 * table covers single inputs from start to end; the separate tests drive the decoder step by step
 * to show what it holds back between calls, what EndOfBytes settles, and how the constructor
 * options change the result. Input that cannot be decoded must show up as refused keys, not as
 * stray characters.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/support/param_names.h"

namespace {

using platform::KeyDecoder;
namespace scan = platform::scan;

// Feeds the bytes, then ends them, and returns every key code produced.
std::vector<int> Decode(std::string_view bytes) {
  // A new decoder for each input, since it remembers things between calls. Without EndOfBytes an
  // unfinished tail, such as a lone Esc, would stay pending and be absent from the result.
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.EndOfBytes();
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

// The braces make a vector of two elements, the 0 prefix and the scan code, in the order TakeKey
// returns them.
std::vector<int> Ext(int scanCode) { return {0, scanCode}; }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

// GoogleTest finds this overload by the argument's namespace and uses it to show a parameter in
// its messages.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name << ": " << testing_support::ShortText(c.bytes);
}

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesBytesToKeyCodes) {
  const Case& c = GetParam();
  EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

// Built from a count, because a "\0" literal converted to a string would end at the NUL and be
// empty.
const std::string kNul(1, '\0');

// Some rows need a closer look. C1 81 gives two refused keys, as neither byte can start a
// character, but the surrogate ED A0 80 gives only one. A sequence broken by another key costs one
// refused key, and the breaking byte still counts: ESC [ 2 ESC [ A is a refusal, then Up.
// Modifiers are dropped, so ESC [ 1 ; 5 C is plain Right. Literals like "\x80" "a" are split
// because the hex escape would otherwise take the a as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTable,
    ::testing::Values(
        // Plain bytes and the control codes the editor acts on.
        Case{"printable", "aZ9 ~", {'a', 'Z', '9', ' ', '~'}}, Case{"ctrl-c", "\x03", {3}},
        Case{"backspace-as-ctrl-h", "\x08", {8}}, Case{"del-is-backspace", "\x7f", {8}},
        Case{"tab-and-other-controls", "\t\x01\x1a", {9, 1, 26}},
        Case{"nul-refused", kNul, Ext(scan::kRefused)},
        // Enter in all its forms.
        Case{"cr", "\r", {13}}, Case{"lf", "\n", {13}},
        Case{"crlf-is-one-enter", "a\r\nb", {'a', 13, 'b'}},
        Case{"lf-cr-are-two", "\n\r", {13, 13}}, Case{"cr-cr-lf", "\r\r\n", {13, 13}},
        Case{"lf-lf", "\n\n", {13, 13}},
        // UTF-8 into code page 437.
        Case{"a-umlaut", "\xc3\xa4", {132}}, Case{"box-drawing", "\xe2\x95\x94", {0xC9}},
        Case{"nbsp-is-255", "\xc2\xa0", {255}},
        Case{"euro-sign-refused", "\xe2\x82\xac", Ext(scan::kRefused)},
        Case{"emoji-refused", "\xf0\x9f\x98\x80x", {0, scan::kRefused, 'x'}},
        Case{"overlong-refused", "\xc1\x81", {0, scan::kRefused, 0, scan::kRefused}},
        Case{"surrogate-refused", "\xed\xa0\x80", Ext(scan::kRefused)},
        Case{"stray-continuation",
             "\x80"
             "a",
             {0, scan::kRefused, 'a'}},
        Case{"cut-off-by-ascii",
             "\xc3"
             "a",
             {0, scan::kRefused, 'a'}},
        Case{"cut-off-at-end", "\xe2\x95", Ext(scan::kRefused)},
        // Esc alone and Esc before another key.
        Case{"lone-esc", "\x1b", {27}}, Case{"esc-esc", "\x1b\x1b", {27, 27}},
        Case{"esc-then-letter",
             "\x1b"
             "a",
             {27, 'a'}},
        Case{"esc-then-enter", "\x1b\r", {27, 13}},
        // Cursor keys, CSI and SS3 forms, with and without modifiers.
        Case{"up-csi", "\x1b[A", Ext(scan::kUp)}, Case{"down-csi", "\x1b[B", Ext(scan::kDown)},
        Case{"right-csi", "\x1b[C", Ext(scan::kRight)},
        Case{"left-csi", "\x1b[D", Ext(scan::kLeft)}, Case{"up-ss3", "\x1bOA", Ext(scan::kUp)},
        Case{"down-ss3", "\x1bOB", Ext(scan::kDown)},
        Case{"right-ss3", "\x1bOC", Ext(scan::kRight)},
        Case{"left-ss3", "\x1bOD", Ext(scan::kLeft)},
        Case{"ctrl-right", "\x1b[1;5C", Ext(scan::kRight)},
        Case{"shift-up", "\x1b[1;2A", Ext(scan::kUp)},
        Case{"ss3-with-modifier", "\x1bO5D", Ext(scan::kLeft)},
        Case{"rxvt-shift-up", "\x1b[a", Ext(scan::kUp)},
        Case{"rxvt-ctrl-left", "\x1bOd", Ext(scan::kLeft)},
        // Home and End of every common terminal.
        Case{"home-csi", "\x1b[H", Ext(scan::kHome)}, Case{"end-csi", "\x1b[F", Ext(scan::kEnd)},
        Case{"home-ss3", "\x1bOH", Ext(scan::kHome)}, Case{"end-ss3", "\x1bOF", Ext(scan::kEnd)},
        Case{"home-vt220", "\x1b[1~", Ext(scan::kHome)},
        Case{"end-vt220", "\x1b[4~", Ext(scan::kEnd)},
        Case{"home-rxvt", "\x1b[7~", Ext(scan::kHome)},
        Case{"end-rxvt", "\x1b[8~", Ext(scan::kEnd)},
        Case{"ctrl-home-rxvt", "\x1b[7^", Ext(scan::kHome)},
        // The editing block.
        Case{"insert", "\x1b[2~", Ext(scan::kInsert)}, Case{"del", "\x1b[3~", Ext(scan::kDel)},
        Case{"shift-del", "\x1b[3;2~", Ext(scan::kDel)}, Case{"pgup", "\x1b[5~", Ext(scan::kPgUp)},
        Case{"pgdn", "\x1b[6~", Ext(scan::kPgDn)},
        // Function keys.
        Case{"f1-ss3", "\x1bOP", Ext(scan::kF1)}, Case{"f4-ss3", "\x1bOS", Ext(scan::kF4)},
        Case{"f1-vt220", "\x1b[11~", Ext(scan::kF1)}, Case{"f5", "\x1b[15~", Ext(scan::kF5)},
        Case{"f6", "\x1b[17~", Ext(scan::kF6)}, Case{"f10", "\x1b[21~", Ext(scan::kF10)},
        Case{"f11", "\x1b[23~", Ext(scan::kF11)}, Case{"f12", "\x1b[24~", Ext(scan::kF12)},
        Case{"shift-f1-xterm", "\x1b[1;2P", Ext(scan::kF1)},
        Case{"f1-linux", "\x1b[[A", Ext(scan::kF1)}, Case{"f5-linux", "\x1b[[E", Ext(scan::kF5)},
        // Keypad in application mode.
        Case{"keypad-enter", "\x1bOM", {13}}, Case{"keypad-digit", "\x1bOq", {'1'}},
        // Unknown and cut-off sequences: one refused key, no stray characters.
        Case{"unknown-tilde", "\x1b[99~", Ext(scan::kRefused)},
        Case{"unknown-final", "\x1b[Z", Ext(scan::kRefused)},
        Case{"private-mouse-report", "\x1b[<0;10;5M", Ext(scan::kRefused)},
        Case{"intermediate-byte", "\x1b[1 q", Ext(scan::kRefused)},
        Case{"linux-unknown", "\x1b[[Z", Ext(scan::kRefused)},
        Case{"cut-off-csi-at-end", "\x1b[", Ext(scan::kRefused)},
        Case{"cut-off-params-at-end", "\x1b[1;5", Ext(scan::kRefused)},
        Case{"cut-off-ss3-at-end", "\x1bO", Ext(scan::kRefused)},
        Case{"csi-cut-by-enter", "\x1b[1\r", {0, scan::kRefused, 13}},
        Case{"csi-cut-by-esc", "\x1b[2\x1b[A", {0, scan::kRefused, 0, scan::kUp}},
        Case{"very-long-parameters",
             "\x1b[" + std::string(200, '1') + "~x",
             {0, scan::kRefused, 'x'}},
        // Several keys in one burst, as a fast typist or a paste gives them.
        Case{"burst", "ab\x1b[Dc\x1b[3~\r", {'a', 'b', 0, scan::kLeft, 'c', 0, scan::kDel, 13}}),
    [](const ::testing::TestParamInfo<Case>& param) {
      // GoogleTest allows only letters, digits and underscores in these names, so ctrl-c becomes
      // ctrl_c. Two cases must not differ merely in a dash against an underscore, since test names
      // have to be unique.
      std::string name = param.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(KeyDecoder, HoldsAnEscapeSequenceUntilItIsComplete) {
  KeyDecoder decoder;
  decoder.Feed('\x1b');
  EXPECT_FALSE(decoder.HasKey());
  // An Esc may be a key or the start of a sequence, so it yields nothing yet, and Pending is how a
  // caller learns that bytes are being held.
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('[');
  decoder.Feed('1');
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed('~');
  EXPECT_FALSE(decoder.Pending());
  ASSERT_TRUE(decoder.HasKey());
  // The tilde completes ESC [ 1 ~, which is Home. It is queued as two codes, so a caller that gets
  // 0 has to take one more.
  EXPECT_EQ(decoder.TakeKey(), 0);
  ASSERT_TRUE(decoder.HasKey()) << "the scan code is waiting behind the 0";
  EXPECT_EQ(decoder.TakeKey(), scan::kHome);
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, EscapeBecomesAKeyOnlyWhenTheBytesEnd) {
  KeyDecoder decoder;
  decoder.Feed('\x1b');
  EXPECT_FALSE(decoder.HasKey());
  // This call settles the doubt: with no more bytes to come, the held Esc can only be the key
  // itself, code 27.
  decoder.EndOfBytes();
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), 27);
  EXPECT_FALSE(decoder.Pending());
  decoder.EndOfBytes();  // nothing pending: nothing happens
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, CrLfSplitAcrossReadsIsStillOneEnter) {
  KeyDecoder decoder;
  decoder.Feed('\r');
  // The carriage return has already produced its Enter, and ending the bytes must not erase the
  // memory of it. Otherwise the line feed from the next read would count as a second Enter.
  decoder.EndOfBytes();
  decoder.Feed('\n');
  decoder.Feed('x');
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  EXPECT_EQ(keys, (std::vector<int>{13, 'x'}));
}

TEST(KeyDecoder, AtATerminalCrLfAreTwoEnters) {
  KeyDecoder decoder(KeyDecoder::CrLf::kTwoEnters);
  // Each of the three bytes is an Enter of its own in this mode. The default mode would give two,
  // one for the CR LF pair and one for the last line feed.
  decoder.Feed("\r\n\n");
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  EXPECT_EQ(keys, (std::vector<int>{13, 13, 13}));
}

// At a terminal Ctrl-A, Ctrl-E, Ctrl-B and Ctrl-F are Home, End, Left and Right; the other
// control codes (Ctrl-C above all) and the same bytes in a script stay as they are.
TEST(KeyDecoder, UnixMovementKeysOnlyWhenAsked) {
  const std::string bytes = "\x01\x05\x02\x06\x03\x04\x1a";
  // The movement keys are a separate option from the line-end mode, and a decoder built without
  // arguments has them off, as the last check shows.
  KeyDecoder terminal(KeyDecoder::CrLf::kTwoEnters, KeyDecoder::MovementKeys::kUnix);
  terminal.Feed(bytes);
  std::vector<int> keys;
  while (terminal.HasKey()) keys.push_back(terminal.TakeKey());
  EXPECT_EQ(keys, (std::vector<int>{0, scan::kHome, 0, scan::kEnd, 0, scan::kLeft, 0, scan::kRight,
                                    3, 4, 26}));
  EXPECT_EQ(Decode(bytes), (std::vector<int>{1, 5, 2, 6, 3, 4, 26}));
}

TEST(KeyDecoder, ClearDropsQueuedKeysAndPendingBytes) {
  KeyDecoder decoder;
  decoder.Feed("abc\x1b[1");
  // At this point three keys are queued and ESC [ 1 is half read. Both must go: if the half
  // sequence survived, the tilde fed next would complete it and come out as Home.
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("~");  // the rest of the dropped sequence is an ordinary byte now
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.TakeKey(), '~');
}

}  // namespace
