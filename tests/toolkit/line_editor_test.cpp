#include "toolkit/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/forwarding_console.h"
#include "tests/support/param_names.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/clock.h"

namespace toolkit {
namespace {

using platform::CursorShape;
using platform::ScreenModel;

// Extended keys arrive as two bytes, a zero and then a scan code. The explicit length 2 is needed
// because construction from a plain literal would stop at the leading zero and give an empty
// string.
const std::string kUp("\0\x48", 2), kPgUp("\0\x49", 2), kHome("\0\x47", 2), kEnd("\0\x4f", 2),
    kLeft("\0\x4b", 2), kRight("\0\x4d", 2), kIns("\0\x52", 2), kDel("\0\x53", 2);
// These are single characters, so they must be joined to a std::string. Adding one directly to a
// literal would offset the pointer instead of appending.
constexpr char kBs = '\b', kEsc = '\x1b', kCtrlC = '\x03';

using testing_support::FixedClock;
using testing_support::NoPrinter;

// The screen model, watched: the cursor column and shape at every key read, and the furthest
// column that any write reached.
class WatchedScreen final : public testing_support::ForwardingConsole {
 public:
  // The base is constructed before the member screen, so at that point it may bind the reference
  // but must not use the object.
  explicit WatchedScreen(std::string keys) : ForwardingConsole(screen), screen(std::move(keys)) {}
  ScreenModel screen;
  std::vector<int> columnsAtRead;
  std::vector<CursorShape> shapesAtRead;
  int furthestColumn = 0;

  void Write(std::string_view t) override {
    // The column is taken before the text is forwarded, because the write moves the cursor. Three
    // characters starting at column 4 reach 4 + 3 - 1 = 6; an empty write reaches nothing and is
    // skipped.
    if (!t.empty())
      furthestColumn = std::max(furthestColumn, Column() + static_cast<int>(t.size()) - 1);
    screen.Write(t);
  }
  int ReadKey() override {
    // Sampling comes before the read, so entry n shows the state the editor left for read n,
    // counted from zero. An extended key takes two reads and so adds two entries.
    columnsAtRead.push_back(screen.Column());
    shapesAtRead.push_back(screen.GetCursorShape());
    return screen.ReadKey();
  }
};

struct EditorRun {
  explicit EditorRun(std::string keys) : console(std::move(keys)) {
    session.startTime = SecondsSinceMidnight(clock);
  }
  WatchedScreen console;
  FixedClock clock;
  NoPrinter printer;
  Session session{console, clock, printer, Real6()};
  CountedString answer = "before";
  bool aborted = false;

  void Edit(const CountedString& prompt, const CountedString& recall = "") {
    // The limit of 79 covers prompt and text together: a 70-character prompt leaves room for 9
    // characters, a 78-character one for 1.
    EditedLine line = EDREADLN(session, prompt, recall, 79);
    aborted = line.status == EditStatus::kAbortRequested;
    if (!aborted) answer = std::move(line.text);
  }
  ScreenModel& screen() { return console.screen; }
  int LastReadColumn() const { return console.columnsAtRead.back(); }
};

struct EditCase {
  const char* name;
  std::string prompt;
  std::string recall;
  std::string keys;  // Enter is added
  std::string answer;
  int bells;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name << ": " << testing_support::ShortText(c.keys);
}

class EditorKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditorKeys, GivesTheAnswerAndTheRow) {
  const EditCase& c = GetParam();
  EditorRun run(c.keys + "\r");
  run.Edit(c.prompt, c.recall);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.answer.str(), c.answer);
  EXPECT_EQ(run.screen().BellCount(), c.bells);
  std::string row = c.prompt + c.answer;
  // The expected row loses its trailing blanks, so prompt "P> " with an empty answer is compared
  // as "P>". If nothing but blanks were there, npos + 1 wraps to 0 and the whole string is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(run.screen().RowText(1), row);
  EXPECT_EQ(run.screen().Row(), 2);
  EXPECT_EQ(run.screen().Column(), 1);
  EXPECT_EQ(run.screen().KeysLeft(), 0u);
  EXPECT_LE(run.console.furthestColumn, 79);  // column 80 is never written
}

const std::string k78(78, 'p'), k70(70, 'p');

// The bell count separates refused keys from keys that merely have no effect: Del behind the end
// is silent, while three control codes ring three times. An unknown extended key rings once for
// its two bytes. Esc followed by Up shows what Esc saved: typed "abc" comes back after one Esc,
// but after two Up finds nothing and beeps. In the last case the text goes from 69 characters to
// 68, back to 69, then to 68, before Up restores the full recall. Case names become test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorKeys,
    ::testing::Values(
        EditCase{"Typed", "P> ", "", "abc", "abc", 0}, EditCase{"EmptyEnter", "P> ", "", "", "", 0},
        EditCase{"InsertInTheMiddle", "P> ", "", "abc" + kLeft + kLeft + "X", "aXbc", 0},
        EditCase{"OverwriteReplaces", "P> ", "", "abc" + kHome + kIns + "XY", "XYc", 0},
        EditCase{"OverwriteAppendsAtTheEnd", "P> ", "", "ab" + kIns + "cd", "abcd", 0},
        EditCase{"InsertKeyTwiceIsInsertAgain", "P> ", "", "ab" + kHome + kIns + kIns + "X", "Xab",
                 0},
        EditCase{"BackSpaceAtTheStartRemovesNothing", "P> ", "", std::string(1, kBs) + "a", "a", 0},
        EditCase{"BackSpaceInTheMiddle", "P> ", "", "abc" + kLeft + kBs, "ac", 0},
        EditCase{"BackSpaceAtTheEnd", "P> ", "", "abc" + std::string(1, kBs), "ab", 0},
        EditCase{"DelUnderTheCursor", "P> ", "", "abc" + kHome + kDel, "bc", 0},
        EditCase{"DelBehindTheEndRemovesNothing", "P> ", "", "abc" + kDel, "abc", 0},
        EditCase{"EscClears", "P> ", "", "abc" + std::string(1, kEsc), "", 0},
        EditCase{"EscThenUpBringsTheTypedTextBack", "P> ", "R", "abc" + std::string(1, kEsc) + kUp,
                 "abc", 0},
        EditCase{"EscBeforeEditingKeepsTheRecall", "P> ", "R", std::string(1, kEsc) + kUp, "R", 0},
        EditCase{"EscAfterMovingOnlyKeepsTheRecall", "P> ", "R", kLeft + kEsc + kUp, "R", 0},
        EditCase{"EscTwiceThenUpBeeps", "P> ", "R", "abc" + std::string(2, kEsc) + kUp, "", 1},
        // LastEdit is the text after the last edit, not a mark that something was edited.
        EditCase{"EscAfterBackSpacingAllKeepsTheRecall", "P> ", "R",
                 "a" + std::string(1, kBs) + kEsc + kUp, "R", 0},
        EditCase{"EscAfterDeletingAllKeepsTheRecall", "P> ", "R", "a" + kHome + kDel + kEsc + kUp,
                 "R", 0},
        EditCase{"EscAfterEditingTheRecallKeepsTheEdit", "P> ", "R", kUp + "x" + kEsc + kUp, "Rx",
                 0},
        EditCase{"UpBringsTheRecall", "P> ", "recall", "x" + kUp, "recall", 0},
        EditCase{"UpThenTypeAtItsEnd", "P> ", "12", kUp + "3", "123", 0},
        EditCase{"UpWithEmptyRecallBeeps", "P> ", "", kUp, "", 1},
        EditCase{"UpWithLongRecallTakesTheCapacity", k70, std::string(20, 'r'), kUp,
                 std::string(9, 'r'), 0},
        EditCase{"PgUpIsNoEditingKey", "P> ", "R", kPgUp, "", 1},
        EditCase{"FullTextBeeps", k78, "", "ab", "a", 1},
        EditCase{"FullTextBeepsInOverwriteModeToo", k78, "", "a" + kHome + kIns + "b", "a", 1},
        EditCase{"HighCodesAcceptedAnd255Refused", "P> ", "", "\x80\xae\xfe\xff", "\x80\xae\xfe",
                 1},
        EditCase{"ControlCodesRefused", "P> ", "", "a\x01\x1f\tb", "ab", 3},
        EditCase{"UnknownExtendedKeyRefused", "P> ", "", std::string("a\0\x3b", 3) + "b", "ab", 1},
        EditCase{"FullLineRedrawsStayOffColumn80", "0123456789", std::string(69, 'u'),
                 kUp + kBs + "z" + kHome + kDel + kUp + kEsc + kUp, std::string(69, 'u'), 0}),
    [](const ::testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

struct CursorCase {
  const char* name;
  std::string prompt;
  std::string keys;  // the column is taken at the read after the last of them
  int column;
};

void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << c.name << ": " << testing_support::ShortText(c.keys);
}

class EditorCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(EditorCursor, StandsAtTheColumn) {
  const CursorCase& c = GetParam();
  EditorRun run(c.keys + "\r");
  run.Edit(c.prompt);
  // The last read is the Enter appended above, so its sample is the column left by the case's
  // final key.
  EXPECT_EQ(run.LastReadColumn(), c.column);
}

// Columns count from 1, so text behind a 3-character prompt starts at 4 and "abc" ends with the
// cursor at 7. With one character of capacity, End moves behind the text to 80, whereas Right
// stays on the character at 79.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorCursor,
    ::testing::Values(CursorCase{"AtTheStart", "P> ", "", 4},
                      CursorCase{"BehindTyping", "P> ", "abc", 7},
                      CursorCase{"Home", "P> ", "abc" + kHome, 4},
                      CursorCase{"LeftStopsAtTheStart", "P> ", "a" + kLeft + kLeft, 4},
                      CursorCase{"RightStopsBehindTheText", "P> ",
                                 "ab" + kHome + kRight + kRight + kRight, 6},
                      CursorCase{"BackSpaceMovesLeft", "P> ", "abc" + kLeft + kBs, 5},
                      CursorCase{"DelKeepsTheColumn", "P> ", "abc" + kLeft + kDel, 6},
                      CursorCase{"EscGoesToTheStart", "P> ", "abc" + std::string(1, kEsc), 4},
                      CursorCase{"FullTextTypingReaches80", k78, "a", 80},
                      CursorCase{"FullTextEndReaches80", k78, "a" + kHome + kEnd, 80},
                      CursorCase{"FullTextRightStopsAt79", k78, "a" + kHome + kRight, 79}),
    [](const ::testing::TestParamInfo<CursorCase>& p) { return std::string(p.param.name); });

TEST(Editor, UpWithLongRecallLeavesTheCursorBehindIt) {
  EditorRun run(kUp + "\r");
  run.Edit(k70, std::string(20, 'r'));
  // The recall is cut to 79 - 70 = 9 characters, which puts the cursor at 70 + 9 + 1 = 80.
  EXPECT_EQ(run.LastReadColumn(), 80);
}

TEST(Editor, PromptStartsAtColumnOneAndTheRestOfTheRowStays) {
  EditorRun run("ab\r");
  // This leaves the cursor at column 11, yet the prompt must begin at column 1. The surviving
  // "456789" shows that plain typing at the end does not blank the rest of the row.
  run.screen().Write("0123456789");
  run.Edit("P>");
  EXPECT_EQ(run.screen().RowText(1), "P>ab456789");
  EXPECT_EQ(run.answer.str(), "ab");
}

TEST(Editor, RedrawBlanksWhatStoodBehindTheText) {
  // Del behind the end removes nothing but still redraws the row, and that redraw clears the old
  // characters.
  EditorRun run("ab" + kDel + "\r");
  run.screen().Write(std::string(79, '#'));
  run.Edit("P>");
  EXPECT_EQ(run.screen().RowText(1), "P>ab");
}

TEST(Editor, RedrawBlanksColumns1To79Only) {
  EditorRun run(kDel + "\r");
  run.Edit("P>");
  EXPECT_EQ(run.screen().Transcript(), "P>\n");
  // Equality matters here: a smaller value would mean the blanking stopped short, a larger one
  // that it touched column 80.
  EXPECT_EQ(run.console.furthestColumn, 79);
}

TEST(Editor, CursorShapeMarksInsertModeAndIsRestored) {
  EditorRun run("a" + kIns + "b" + kIns + "\r");
  // 0x26 is 0x20 + 6, so the shape expected afterwards, {6, 7}, is this one without the hidden
  // bit.
  run.screen().SetCursorShape({0x26, 7});  // bit 5 set: the hidden-cursor bit
  run.Edit("P> ");
  // Reads: a, 0, Insert | b, 0, Insert | Enter.
  const std::vector<CursorShape> expected{{3, 7}, {3, 7}, {3, 7}, {6, 7}, {6, 7}, {6, 7}, {3, 7}};
  EXPECT_EQ(run.console.shapesAtRead, expected);
  EXPECT_EQ(run.screen().GetCursorShape(), (CursorShape{6, 7}));
}

// The first call ends in overwrite mode. If that mode carried over, X would replace the a and give
// "Xb" instead of "Xab".
TEST(Editor, EveryCallStartsInInsertMode) {
  EditorRun run(kIns + "\r" + "ab" + kHome + "X\r");
  run.Edit("P> ");
  run.Edit("P> ");
  EXPECT_EQ(run.answer.str(), "Xab");
}

TEST(Editor, CtrlCReturnsAbortedWithoutALineEnd) {
  EditorRun run("abc" + kIns + std::string(1, kCtrlC) + "rest");
  run.Edit("P> ", "R");
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(run.answer.str(), "before");
  EXPECT_EQ(run.screen().Row(), 1);
  EXPECT_EQ(run.screen().Transcript(), "P> abc");
  EXPECT_EQ(run.screen().GetCursorShape(), (CursorShape{6, 7}));
  // The four unread keys are "rest": reading stops at Ctrl-C.
  EXPECT_EQ(run.screen().KeysLeft(), 4u);
}

TEST(Editor, PromptLeavingOneColumnIsAccepted) {
  EditorRun run("z\r");
  run.Edit(k78);
  EXPECT_EQ(run.answer.str(), "z");
}

TEST(Editor, PromptTooLongEndsTheProgram) {
  EditorRun run("abc\r");
  run.screen().SetCursorShape({6, 7});
  try {
    run.Edit(std::string(79, 'p'));
    FAIL() << "the editor returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 3);
  }
  EXPECT_EQ(run.screen().Transcript(), "Out of range error during EDREADLN, Prompt too long\n\a");
  EXPECT_EQ(run.screen().GetCursorShape(), (CursorShape{6, 7}));
  EXPECT_EQ(run.screen().KeysLeft(), 4u);
  EXPECT_EQ(run.answer.str(), "before");
}

TEST(Editor, EndOfInputEndsTheRunAsAConfirmedAbort) {
  EditorRun run("abc" + kIns);
  try {
    run.Edit("P> ");
    FAIL() << "the editor returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 1);
  }
  EXPECT_EQ(run.screen().Transcript(),
            "P> abc\n DATE: Sat-24-March-1990 09:05:07   ELAPSED: 00:00:00.00\n");
  EXPECT_EQ(run.screen().GetCursorShape(), (CursorShape{6, 7}));
}

// A zero announces an extended key, but here the input ends before its second byte. The run exits
// without the bell that an unknown complete pair would cause.
TEST(Editor, LoneZeroAtTheEndIsIgnored) {
  EditorRun run(std::string("a\0", 2));
  EXPECT_THROW(run.Edit("P> "), ProgramExit);
  EXPECT_EQ(run.screen().BellCount(), 0);
}

TEST(Editor, TranscriptShowsOnlyTheFinishedRow) {
  EditorRun run("abc" + std::string(1, kEsc) + "xyz" + kHome + kDel + "\r");
  run.Edit("NAME: ");
  EXPECT_EQ(run.screen().Transcript(), "NAME: yz\n");
}

// The editor at its last column: a full line behind a 10-character prompt leaves the cursor
// at column 80, the one column the editor never writes; from there each key keeps the row
// in place (no wrap, no scroll) and column 80 blank.
TEST(Editor, AtColumn80EachKeyKeepsTheRowInPlace) {
  struct AtEighty {
    const char* name;
    std::string keys;  // pressed with the cursor at column 80
    std::string answer;
    int column;  // at the next read
    int bells;
  };
  const std::string full(69, 'u');
  const AtEighty cases[] = {
      {"Typing", "x", full, 80, 1},
      {"TypingInOverwriteMode", kIns + "x", full, 80, 1},
      {"Right", kRight, full, 80, 0},
      {"End", kEnd, full, 80, 0},
      {"Del", kDel, full, 80, 0},
      {"Left", kLeft, full, 79, 0},
      {"BackSpace", std::string(1, kBs), std::string(68, 'u'), 79, 0},
      {"BackSpaceThenTyping", kBs + std::string("y"), std::string(68, 'u') + "y", 80, 0},
      {"Up", kUp, std::string(69, 'r'), 80, 0},
  };
  for (const AtEighty& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run(full + c.keys + "\r");
    run.Edit("0123456789", std::string(75, 'r'));
    // The first 69 reads take the filler, so index 69 is the read of the case's first key byte,
    // with the cursor at 10 + 69 + 1 = 80.
    EXPECT_EQ(run.console.columnsAtRead.at(full.size()), 80);
    EXPECT_EQ(run.LastReadColumn(), c.column);
    EXPECT_EQ(run.answer.str(), c.answer);
    EXPECT_EQ(run.screen().BellCount(), c.bells);
    EXPECT_EQ(run.screen().RowText(1), "0123456789" + c.answer);
    EXPECT_EQ(run.screen().At(1, 80).ch, ' ');
    EXPECT_LE(run.console.furthestColumn, 79);
    EXPECT_EQ(run.screen().Row(), 2);  // the line end of Enter only
  }
}

TEST(Beep, SoundsTheBell) {
  EditorRun run("");
  Beep(run.session);
  EXPECT_EQ(run.screen().BellCount(), 1);
  EXPECT_EQ(run.screen().Transcript(), "\a");
}

}  // namespace
}  // namespace toolkit
