#include "toolkit/questions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/stream_console.h"
#include "tests/support/forwarding_console.h"
#include "tests/support/param_names.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/clock.h"

namespace toolkit {
namespace {

using platform::ScreenModel;

// An arrow key arrives as two bytes, a NUL and a scan code. Without the length 2 the string would
// end at the NUL and be empty.
const std::string kUp("\0\x48", 2);
// The elapsed time is zero because Dialogue takes its start time from the same fixed clock that
// gives the end time.
const std::string kDateLine = " DATE: Sat-24-March-1990 09:05:07   ELAPSED: 00:00:00.00\n";
const std::string kAbortLines =
    "You requested program abort\nPress ESC to confirm, any other key to cancel\n";
const std::string kHintWithEnter =
    "\aType N or Y or ? or just press Enter (for the upper-case choice)\n";

using testing_support::FixedClock;
using testing_support::NoPrinter;

struct Dialogue {
  explicit Dialogue(std::string keys) : screen(std::move(keys)) {
    session.startTime = SecondsSinceMidnight(clock);
  }
  ScreenModel screen;
  FixedClock clock;
  NoPrinter printer;
  Session session{screen, clock, printer, Real6()};

  // Runs a dialogue step that must end the program; gives the exit code.
  template <typename Step>
  int ExitCodeOf(Step step) {
    try {
      step();
    } catch (const ProgramExit& exit) {
      return exit.exitCode;
    }
    // A step that returns normally is recorded as a failure, and -1 keeps the caller's comparison
    // with a real exit code from passing.
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
  int Count(const std::string& text) const {
    const std::string t = screen.Transcript();
    int n = 0;
    // The search goes on one character behind each hit, so overlapping hits would count too.
    for (auto at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
    return n;
  }
};

// --- Yes/no questions ---

struct YesNoCase {
  // Must hold the refused replies and also the one that finally ends the question; otherwise the
  // input runs out and the run ends as an abort.
  std::string keys;
  char defaultLetter;
  bool answer;
  // Expected number of refusals; each gives one hint and one bell, so the test compares both with
  // this field.
  int hints;
  int selfExplanatory;
};

// GoogleTest finds this function by the argument type and uses it to show a case in its messages.
void PrintTo(const YesNoCase& c, std::ostream* os) {
  *os << testing_support::ShortText(c.keys) << " default " << c.defaultLetter;
}

// Test names must differ, and the keys alone do not ensure that: a bare Enter stands in the table
// twice, once with default Y and once with n.
std::string YesNoName(const ::testing::TestParamInfo<YesNoCase>& p) {
  return testing_support::NameFromText(p.index, p.param.keys) + "_default_" + p.param.defaultLetter;
}

class YesNoAnswers : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(YesNoAnswers, AcceptOneLetterAndRefuseTheRest) {
  const YesNoCase& c = GetParam();
  Dialogue d(c.keys);
  const bool answer = AskYesNo(d.session, "DIRECTORY", c.defaultLetter);
  EXPECT_EQ(answer, c.answer);
  // This text opens both forms of the hint, with and without the sentence about Enter, so either
  // one is counted.
  EXPECT_EQ(d.Count("Type N or Y or ?"), c.hints);
  EXPECT_EQ(d.Count("The item is self-explanatory."), c.selfExplanatory);
  EXPECT_EQ(d.screen.BellCount(), c.hints);
  EXPECT_EQ(d.screen.KeysLeft(), 0u);
}

// Replies are not trimmed: a blank before or behind the letter is refused, and "? " is a wrong
// reply, not a call for help. With default X a bare Enter has no meaning, so two of them give two
// hints before the y is taken.
INSTANTIATE_TEST_SUITE_P(
    Table, YesNoAnswers,
    ::testing::Values(YesNoCase{"y\r", 'N', true, 0, 0}, YesNoCase{"Y\r", 'N', true, 0, 0},
                      YesNoCase{"n\r", 'Y', false, 0, 0}, YesNoCase{"N\r", 'Y', false, 0, 0},
                      YesNoCase{"\r", 'Y', true, 0, 0}, YesNoCase{"\r", 'n', false, 0, 0},
                      YesNoCase{"yes\ry\r", 'N', true, 1, 0}, YesNoCase{" y\ry\r", 'N', true, 1, 0},
                      YesNoCase{"y \rn\r", 'Y', false, 1, 0}, YesNoCase{"x\rY\r", 'N', true, 1, 0},
                      YesNoCase{"\r\ry\r", 'X', true, 2, 0}, YesNoCase{"?\ry\r", 'N', true, 0, 1},
                      YesNoCase{"? \ry\r", 'N', true, 1, 0}, YesNoCase{"??\ry\r", 'N', true, 1, 0}),
    YesNoName);

// The order in the brackets stays n before y and only the case changes; a default that is neither
// letter leaves both small.
TEST(YesNo, PromptShowsTheDefaultInUpperCase) {
  for (const auto& [letter, prompt] :
       {std::pair{'Y', "Q (n,Y)?"}, {'y', "Q (n,Y)?"}, {'N', "Q (N,y)?"}, {'x', "Q (n,y)?"}}) {
    Dialogue d("n\r");
    (void)AskYesNo(d.session, "Q", letter);
    EXPECT_EQ(d.screen.Transcript(), std::string(prompt) + " n\n") << letter;
  }
}

TEST(YesNo, HintAndHelpLines) {
  Dialogue d("maybe\r?\r\r");
  const bool answer = AskYesNo(d.session, "AGAIN (from beginning)", 'N');
  EXPECT_FALSE(answer);
  EXPECT_EQ(d.screen.Transcript(), "AGAIN (from beginning) (N,y)? maybe\n" + kHintWithEnter +
                                       "AGAIN (from beginning) (N,y)? ?\n"
                                       "The item is self-explanatory.\n"
                                       "AGAIN (from beginning) (N,y)?\n");
  // Counting rows: question, hint, question, help line, question. So row 4 is the help line and
  // row 5 the prompt that must be back in the normal colour.
  EXPECT_EQ(d.screen.At(4, 1).color, kHelpColor);
  EXPECT_EQ(d.screen.At(5, 1).color, kNormalColor);
  EXPECT_EQ(d.screen.TextColor(), kNormalColor);
}

TEST(YesNo, HintWithoutEnterSentenceForOtherDefaults) {
  Dialogue d("");
  ShowYesNoHint(d.session, 'X');
  EXPECT_EQ(d.screen.Transcript(), "\aType N or Y or ?\n");
}

TEST(YesNo, WithHelpReturnsOnALoneQuestionMark) {
  Dialogue d("?\r");
  // Here the lone question mark goes back to the caller, who can show help of its own, instead of
  // getting the standard sentence.
  EXPECT_EQ(AskYesNoWithHelp(d.session, "INPUT FROM FILE", 'N'), YesNoReply::kHelp);
  EXPECT_EQ(d.Count("self-explanatory"), 0);

  // "? " is refused with a hint, and the Enter behind it then takes the default N.
  d.screen.AddKeys("? \r\r");
  EXPECT_EQ(AskYesNoWithHelp(d.session, "INPUT FROM FILE", 'N'), YesNoReply::kNo);
  EXPECT_EQ(d.Count("Type N or Y"), 1);
  d.screen.AddKeys("y\r");
  EXPECT_EQ(AskYesNoWithHelp(d.session, "INPUT FROM FILE", 'N'), YesNoReply::kYes);
}

// --- The abort confirmation ---

TEST(Abort, EscConfirmsWithTheDateLineReleaseAndExitCode1) {
  Dialogue d(
      "ab\x03\x1b"
      "y\r");
  EXPECT_EQ(d.ExitCodeOf([&] { (void)AskYesNo(d.session, "DIRECTORY", 'N'); }), 1);
  EXPECT_EQ(d.screen.Transcript(), "DIRECTORY (N,y)? ab\n" + kAbortLines + "\n" + kDateLine);
}

TEST(Abort, ElapsedTimeCountsFromTheStartTimeGiven) {
  Dialogue d("\x1b");
  const Real6 start = Real6::FromInt(9 * 3600 + 5 * 60 + 7 - 83);
  d.session.startTime = start;
  EXPECT_EQ(d.ExitCodeOf([&] { ConfirmAbort(d.session); }), 1);
  EXPECT_NE(d.screen.Transcript().find("   ELAPSED: 00:01:23.00\n"), std::string::npos);
}

struct CancelCase {
  const char* name;
  std::string cancelKey;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << c.name << ": " << testing_support::ShortText(c.cancelKey);
}

class AbortCancelled : public ::testing::TestWithParam<CancelCase> {};

TEST_P(AbortCancelled, AsksTheQuestionAgainOnTheNextRow) {
  Dialogue d("ab\x03" + GetParam().cancelKey + "y\r");
  const bool answer = AskYesNo(d.session, "DIRECTORY", 'N');
  EXPECT_TRUE(answer);
  EXPECT_EQ(d.screen.BellCount(), 0);  // the arrow's scan code was taken with it
  EXPECT_EQ(d.screen.Transcript(), "DIRECTORY (N,y)? ab\n" + kAbortLines + "DIRECTORY (N,y)? y\n");
}

// A second Ctrl-C at the confirmation is just another key and cancels.
INSTANTIATE_TEST_SUITE_P(Table, AbortCancelled,
                         ::testing::Values(CancelCase{"Letter", "x"}, CancelCase{"Enter", "\r"},
                                           CancelCase{"CtrlC", "\x03"}, CancelCase{"Arrow", kUp}),
                         [](const ::testing::TestParamInfo<CancelCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(Abort, EndOfInputAtTheConfirmationConfirms) {
  Dialogue d("\x03");
  EXPECT_EQ(d.ExitCodeOf([&] { (void)AskYesNo(d.session, "Q", 'N'); }), 1);
  EXPECT_EQ(d.screen.Transcript(), "Q (N,y)?\n" + kAbortLines + "\n" + kDateLine);
}

TEST(Abort, EndOfInputAtAQuestionEndsTheRunAsAnAbort) {
  Dialogue d("ye");
  EXPECT_EQ(d.ExitCodeOf([&] { (void)AskYesNo(d.session, "Q", 'N'); }), 1);
  EXPECT_EQ(d.screen.Transcript(), "Q (N,y)? ye\n" + kDateLine);
}

TEST(Abort, EndRunAsAbortedWritesTheDateLine) {
  Dialogue d("");
  EXPECT_EQ(d.ExitCodeOf([&] { EndRunAsAborted(d.session); }), 1);
  EXPECT_EQ(d.screen.Transcript(), "\n" + kDateLine);
}

// The screen model with a log of the writes, key reads and keyboard flushes, in order.
class LoggedScreen final : public testing_support::ForwardingConsole {
 public:
  // The base class is built before the member screen, so it may keep the reference but must not
  // use it in its constructor.
  explicit LoggedScreen(std::string keys) : ForwardingConsole(screen), screen(std::move(keys)) {}
  ScreenModel screen;
  std::string log;

  void Write(std::string_view t) override {
    log += t;
    screen.Write(t);
  }
  void WriteLineEnd() override {
    log += "|";
    screen.WriteLineEnd();
  }
  int ReadKey() override {
    // Logged ahead of the read, so the log shows the moment at which the program begins to ask for
    // a key.
    log += "<key>";
    return screen.ReadKey();
  }
  bool KeyWaiting() override { return screen.KeyWaiting(); }
  void FlushKeyboard() override {
    log += "<flush>";
    screen.FlushKeyboard();
  }
};

// Only a key pressed once the two lines stand on the screen counts; a pause cannot be skipped
// by a key typed before its prompt.
TEST(Abort, KeyboardIsFlushedAfterTheTwoLinesAndBeforeTheKeyRead) {
  LoggedScreen console("\x03x\r");
  FixedClock clock;
  NoPrinter printer;
  Session session{console, clock, printer, Real6()};
  PressToContinue(session);
  EXPECT_EQ(console.log,
            "<flush>TO CONTINUE: PRESS \xae\xcd\xbc<key>|You requested program abort|"
            "Press ESC to confirm, any other key to cancel|<flush><key>");
  EXPECT_EQ(console.screen.KeysLeft(), 1u);
}

// --- Integer question ---

constexpr const char* kMargin = "LEFT MARGIN (DEFAULT = 0)";

// The margin question as zolta asks it.
IntegerReply AskMargin(Dialogue& d, CountedString& recall) {
  // Both bounds belong to the range: 20 is accepted and 21 refused. The text "0" is what an empty
  // reply stands for, and it also becomes the recall.
  return AskInteger(d.session, kMargin, 0, 20, "0", recall);
}

IntegerReply Value(std::int16_t value) { return {IntegerStatus::kValue, value}; }
const IntegerReply kHelpReply{IntegerStatus::kHelp, 0};

// It is 27 characters long, so the reply begins in column 28; the place of the error mark is
// worked out from this.
const std::string kMarginPrompt = "LEFT MARGIN (DEFAULT = 0)? ";

enum class Outcome { kValue, kError, kOutOfBounds };

struct IntegerCase {
  const char* name;
  std::string reply;
  Outcome outcome;
  // The value for kValue, the position counted from 1 for kError, and without meaning for
  // kOutOfBounds.
  int valueOrPosition;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
  *os << c.name << ": " << testing_support::ShortText(c.reply);
}

class IntegerAnswers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerAnswers, GiveTheValueOrTheRightComplaint) {
  const IntegerCase& c = GetParam();
  // The extra 7 answers the repeated question after a refusal. When the first reply is accepted,
  // these two keys must remain unread.
  Dialogue d(c.reply + "\r" + "7\r");
  CountedString recall;
  const IntegerReply reply = AskMargin(d, recall);
  std::string row = kMarginPrompt + c.reply;
  // The transcript drops blanks at the end of a row, so the expected row has to lose them as well,
  // including the prompt's own when the reply is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  switch (c.outcome) {
    case Outcome::kValue:
      EXPECT_EQ(reply, Value(static_cast<std::int16_t>(c.valueOrPosition)));
      EXPECT_EQ(d.screen.Transcript(), row + "\n");
      EXPECT_EQ(d.screen.KeysLeft(), 2u);
      break;
    case Outcome::kError:
      EXPECT_EQ(reply, Value(7));
      // For "12a" the position is 3: 27 + 3 - 1 = 29 blanks put the mark in column 30, right under
      // the a.
      EXPECT_EQ(d.screen.Transcript(),
                row + "\n" + std::string(kMarginPrompt.size() + c.valueOrPosition - 1, ' ') +
                    "^\n\aERROR IN INTEGER VALUE\n" + kMarginPrompt + "7\n");
      break;
    case Outcome::kOutOfBounds:
      EXPECT_EQ(reply, Value(7));
      EXPECT_EQ(d.screen.Transcript(), row + "\n\aOUT OF BOUNDS\n" + kMarginPrompt + "7\n");
      break;
  }
}

// Conversion comes before the bounds. Eleven nines fail at the tenth digit, where the number
// outgrows 32 bits, and so get the error mark. 65536 converts and is then out of bounds; cut to 16
// bits it would be 0 and pass.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerAnswers,
    ::testing::Values(IntegerCase{"Empty", "", Outcome::kValue, 0},
                      IntegerCase{"BlankThen5", " 5", Outcome::kValue, 5},
                      IntegerCase{"Hex14", "$14", Outcome::kValue, 20},
                      IntegerCase{"MinusZero", "-0", Outcome::kValue, 0},
                      IntegerCase{"PlusSign", "+12", Outcome::kValue, 12},
                      IntegerCase{"FiveThenBlank", "5 ", Outcome::kError, 2},
                      IntegerCase{"TwelveThenA", "12a", Outcome::kError, 3},
                      IntegerCase{"LoneSign", "-", Outcome::kError, 2},
                      IntegerCase{"BlanksOnly", "   ", Outcome::kError, 1},
                      IntegerCase{"ElevenNines", "99999999999", Outcome::kError, 10},
                      IntegerCase{"TwentyOne", "21", Outcome::kOutOfBounds, 0},
                      IntegerCase{"Beyond16Bits", "65536", Outcome::kOutOfBounds, 0},
                      IntegerCase{"Negative", "-1", Outcome::kOutOfBounds, 0},
                      IntegerCase{"HexAllOnesIsMinusOne", "$FFFFFFFF", Outcome::kOutOfBounds, 0}),
    [](const ::testing::TestParamInfo<IntegerCase>& p) { return std::string(p.param.name); });

struct ConversionCase {
  std::string text;
  std::int64_t value;
  // Counted from 1; 0 means that the whole text was taken. One past the end means that a digit was
  // still awaited, as for a lone sign.
  int errorPosition;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << testing_support::ShortText(c.text);
}

class IntegerConversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(IntegerConversions, ValueOrFirstPositionNotTaken) {
  const ConversionCase& c = GetParam();
  const IntegerConversion r = ConvertInteger(c.text);
  EXPECT_EQ(r.errorPosition, c.errorPosition) << '"' << c.text << '"';
  // After an error the value is left unchecked, so callers must look at the position first.
  if (c.errorPosition == 0) {
    EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
  }
}

// Decimal digits may not exceed 2147483647 even behind a minus, so -2147483648 fails at its last
// digit, position 11. Hex digits fill a 32-bit pattern instead: $80000000 gives that same value,
// and a ninth significant digit fails at position 10. Leading zeros are free, leading blanks are
// skipped, but a tab or a trailing blank is an error.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerConversions,
    ::testing::Values(
        ConversionCase{"", 0, 1}, ConversionCase{"  ", 0, 1}, ConversionCase{"+", 0, 2},
        ConversionCase{"  -", 0, 4}, ConversionCase{"  -12", -12, 0},
        ConversionCase{"2147483647", 2147483647, 0}, ConversionCase{"-2147483647", -2147483647, 0},
        ConversionCase{"2147483648", 0, 10}, ConversionCase{"-2147483648", 0, 11},
        ConversionCase{"0000000000012", 12, 0}, ConversionCase{"$", 0, 2},
        ConversionCase{"$G", 0, 2}, ConversionCase{"$ff", 255, 0}, ConversionCase{"-$14", -20, 0},
        ConversionCase{"$7FFFFFFF", 2147483647, 0}, ConversionCase{"$80000000", -2147483648LL, 0},
        ConversionCase{"$000000000001", 1, 0}, ConversionCase{"$100000000", 0, 10},
        ConversionCase{"1-", 0, 2}, ConversionCase{"- 1", 0, 2}, ConversionCase{"1$", 0, 2},
        ConversionCase{"$$1", 0, 2}, ConversionCase{"12 ", 0, 3}, ConversionCase{"\t1", 0, 1}),
    [](const ::testing::TestParamInfo<ConversionCase>& p) {
      return testing_support::NameFromText(p.index, p.param.text);
    });

TEST(Integer, RecallIsThePreviousReplyAfterTheDefault) {
  // Four replies: Enter stores the default 0 over the junk, Up brings that 0 back, 12 is typed,
  // and Up brings back the 12.
  Dialogue d("\r" + kUp + "\r" + "12\r" + kUp + "\r");
  CountedString recall = "junk";
  EXPECT_EQ(AskMargin(d, recall), Value(0));
  EXPECT_EQ(recall.str(), "0");
  EXPECT_EQ(AskMargin(d, recall), Value(0));
  EXPECT_EQ(AskMargin(d, recall), Value(12));
  EXPECT_EQ(recall.str(), "12");
  EXPECT_EQ(AskMargin(d, recall), Value(12));
}

TEST(Integer, RefusedReplyBecomesTheRecallToo) {
  // 25 is out of bounds but is still remembered: Up fetches it, Backspace cuts it to 2, and that
  // is accepted.
  Dialogue d("25\r" + kUp + "\b\r");
  CountedString recall;
  EXPECT_EQ(AskMargin(d, recall), Value(2));
}

TEST(Integer, HelpOnlyForALoneQuestionMark) {
  Dialogue d("?\r");
  CountedString recall = "3";
  EXPECT_EQ(AskMargin(d, recall), kHelpReply);
  // A call for help is not a reply, so the earlier one stays available for Up.
  EXPECT_EQ(recall.str(), "3");

  // With a blank behind it the question mark goes to the conversion and is refused as a number.
  d.screen.AddKeys("? \r4\r");
  EXPECT_EQ(AskMargin(d, recall), Value(4));
  EXPECT_EQ(d.Count("ERROR IN INTEGER VALUE"), 1);
}

TEST(Integer, CancelledAbortAsksAgain) {
  // The 1 typed before Ctrl-C is dropped; if it were kept, the answer would be 15.
  Dialogue d("1\x03x5\r");
  CountedString recall;
  EXPECT_EQ(AskMargin(d, recall), Value(5));
  EXPECT_EQ(d.screen.Transcript(), kMarginPrompt + "1\n" + kAbortLines + kMarginPrompt + "5\n");
}

// --- Pauses, plain questions, help lines ---

TEST(PressToContinue, DiscardsWhatWasTyped) {
  Dialogue d("abc\rnext");
  PressToContinue(d.session);
  EXPECT_EQ(d.screen.Transcript(),
            "TO CONTINUE: PRESS \xae\xcd\xbc"
            "abc\n");
  // The pause takes the line up to and including Enter; the four letters of "next" stay for the
  // program.
  EXPECT_EQ(d.screen.KeysLeft(), 4u);
}

TEST(PressToContinue, CancelledAbortEndsThePause) {
  Dialogue d(
      "\x03x"
      "after");
  // The pause is not repeated after the cancel, or it would swallow the letters that follow.
  PressToContinue(d.session);
  EXPECT_EQ(d.screen.Transcript(), "TO CONTINUE: PRESS \xae\xcd\xbc\n" + kAbortLines);
  EXPECT_EQ(d.screen.KeysLeft(), 5u);
}

TEST(PausePlain, WritesThePromptAndDiscardsOneLine) {
  Dialogue d("typed\rnext\r");
  PausePlain(d.session, "Return to continue ");
  EXPECT_EQ(d.screen.Transcript(), "Return to continue typed\n");
  EXPECT_EQ(d.screen.KeysLeft(), 5u);
}

// In stream mode both pauses write nothing and read nothing: a script loses no line to them.
TEST(Pauses, ReturnAtOnceWhereTheConsoleDoesNotWait) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::write(in[1], "data\n", 5), 5);
  ::close(in[1]);
  std::string line;
  {
    platform::StreamConsole console(in[0], out[1]);
    FixedClock clock;
    NoPrinter printer;
    Session session{console, clock, printer, Real6()};
    PressToContinue(session);
    PausePlain(session, "Return to continue ");
    line = ReadPlainLine(session).str();
  }
  ::close(out[1]);
  char buffer[256];
  const ssize_t n = ::read(out[0], buffer, sizeof buffer);
  EXPECT_EQ(line, "data");
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "data\n");
  ::close(in[0]);
  ::close(out[0]);
}

TEST(PlainQuestion, BeepsAndAsksAgainWithoutHintOrHelp) {
  // The question mark is an ordinary wrong reply here and gets the bell like "maybe"; the last
  // Enter takes the default.
  Dialogue d("maybe\r?\r\r");
  const bool answer = AskYesNoPlain(d.session, "OVERWRITE", 'N');
  EXPECT_FALSE(answer);
  EXPECT_EQ(d.screen.Transcript(),
            "OVERWRITE (N,y)? maybe\n\aOVERWRITE (N,y)? ?\n\aOVERWRITE (N,y)?\n");
}

TEST(PlainQuestion, AcceptsEitherCase) {
  Dialogue d("y\rN\r");
  EXPECT_TRUE(AskYesNoPlain(d.session, "OVERWRITE", 'N'));
  EXPECT_FALSE(AskYesNoPlain(d.session, "OVERWRITE", 'N'));
  EXPECT_EQ(d.screen.BellCount(), 0);
}

TEST(PlainQuestion, EndOfInputEndsTheRun) {
  Dialogue d("");
  EXPECT_EQ(d.ExitCodeOf([&] { (void)AskYesNoPlain(d.session, "OVERWRITE", 'N'); }), 1);
  EXPECT_EQ(d.screen.Transcript(), "OVERWRITE (N,y)?\n" + kDateLine);
}

TEST(Reads, KeyAndLineWrappersEndTheRunAtTheEndOfInput) {
  Dialogue d("k");
  EXPECT_EQ(ReadKey(d.session), 'k');
  EXPECT_EQ(d.ExitCodeOf([&] { ReadKey(d.session); }), 1);
  Dialogue e("line\r");
  EXPECT_EQ(ReadPlainLine(e.session).str(), "line");
  EXPECT_EQ(e.ExitCodeOf([&] { ReadPlainLine(e.session); }), 1);
}

TEST(HelpLines, WrittenInTheHelpColourThenNormalAgain) {
  Dialogue d("");
  WriteHelpLines(d.session, std::vector<std::string>{"First line.", "Second."});
  d.screen.Write("x");
  EXPECT_EQ(d.screen.Transcript(), "First line.\nSecond.\nx");
  EXPECT_EQ(d.screen.At(1, 1).color, kHelpColor);
  EXPECT_EQ(d.screen.At(2, 7).color, kHelpColor);
  EXPECT_EQ(d.screen.At(3, 1).color, kNormalColor);
}

// In stream mode an answer is the whole line of the script: one longer than the question's
// field is refused with the question's own refusal and asked again, never cut into another.
TEST(WholeLineAnswers, LongerThanTheFieldIsRefusedAndAskedAgain) {
  const std::string integerPrompt = "LEFT MARGIN (DEFAULT = 0)? ";
  const std::size_t field = 79 - integerPrompt.size();
  // A reply the integer conversion would take (blanks, then 5), but longer than the field.
  const std::string longInteger = std::string(field, ' ') + "5";
  const std::string longYes = "y" + std::string(field, ' ');
  struct Case {
    const char* what;
    std::string keys;
    std::function<std::string(Session&)> ask;
    std::string transcript;
  };
  const Case cases[] = {
      {"integer", longInteger + "\n7\n",
       [](Session& session) {
         CountedString recall;
         return std::to_string(
             AskInteger(session, "LEFT MARGIN (DEFAULT = 0)", 0, 20, "0", recall).value);
       },
       integerPrompt + longInteger + "\n" + std::string(79, ' ') + "^\n\aERROR IN INTEGER VALUE\n" +
           integerPrompt + "7\n"},
      {"yes/no", longYes + "\ny\n",
       [](Session& session) { return std::string(AskYesNo(session, "Q", 'N') ? "yes" : "no"); },
       "Q (N,y)? y\n\aType N or Y or ? or just press Enter (for the upper-case choice)\n"
       "Q (N,y)? y\n"},
  };
  for (const Case& c : cases) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::write(in[1], c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    ::close(in[1]);
    std::string answer;
    {
      platform::StreamConsole console(in[0], out[1]);
      FixedClock clock;
      NoPrinter printer;
      Session session{console, clock, printer, Real6(), {}};
      answer = c.ask(session);
    }
    ::close(out[1]);
    std::string written;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
      written.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(in[0]);
    ::close(out[0]);
    EXPECT_EQ(answer, c.what == std::string("integer") ? "7" : "yes") << c.what;
    EXPECT_EQ(written, c.transcript) << c.what;
  }
}

}  // namespace
}  // namespace toolkit
