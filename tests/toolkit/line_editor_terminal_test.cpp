// The line editor and the questions on a real terminal: a forked child runs EDREADLN or a
// question on the terminal console of a pseudo-terminal, with libvterm as the terminal; the
// test types keys as xterm, the Linux console and tmux send them and reads the screen, the
// cursor, the bells and the terminal mode left behind.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/console_factory.h"
#include "platform/terminal_console.h"
#include "tests/support/file_printer.h"
#include "tests/support/program_run.h"
#include "tests/support/test_doubles.h"
#include "tests/support/vterm_terminal.h"
#include "toolkit/clock.h"
#include "toolkit/counted_string.h"
#include "toolkit/line_editor.h"
#include "toolkit/questions.h"
#include "toolkit/session.h"

namespace {

using testing_support::TempDir;
using testing_support::VtermTerminal;
using toolkit::CountedString;
using toolkit::Session;
using Milliseconds = std::chrono::milliseconds;

using testing_support::FixedClock;

const std::string kDateLine = " DATE: Sat-24-March-1990 09:05:07   ELAPSED: 00:00:00.00";

// The palette index a terminal shows for a console colour (light cyan 11 is bright ANSI cyan 14).
int PaletteIndex(int consoleColor) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[consoleColor & 7] + ((consoleColor & 8) != 0 ? 8 : 0);
}

// --- The child ---

// In the child: the console of the terminal (zolta's way: the interrupt key off), a session
// with a fixed clock and a file printer, the screen set up as the programs do it (banner rows
// 1 to 3, the window of rows 4 to 24). Runs body; a ProgramExit ends it as main does, after
// the console is gone.
int RunSession(const std::function<void(Session&)>& body) {
  int code = 0;
  {
    const std::unique_ptr<platform::Console> console = platform::OpenConsole();
    if (dynamic_cast<platform::TerminalConsole*>(console.get()) == nullptr) return 90;
    if (!console->EnterScreenMode()) return 91;
    console->SetInterruptKey(false);  // as zolta's start-up switches it off
    console->SetTextColor(toolkit::kNormalColor);
    console->SetTextBackground(toolkit::kBackground);
    console->ClearScreen();
    for (const char* line : {"BANNER ONE", "BANNER TWO", "BANNER THREE"}) {
      console->Write(line);
      console->WriteLineEnd();
    }
    console->SetWindow(4, 24);
    FixedClock clock;
    platform::FilePrinter printer(0x90, "/dev/null");
    Session session{*console, clock, printer, toolkit::SecondsSinceMidnight(clock)};
    try {
      body(session);
    } catch (const toolkit::ProgramExit& exit) {
      code = exit.exitCode;
    }
  }
  return code;
}

// One EDREADLN call; then the answer in brackets with its length in bytes (code page 437), or
// ABORTED, on the next row; then the console is given back.
int EditOnce(const std::string& prompt, const std::string& recall) {
  return RunSession([&](Session& s) {
    toolkit::EditedLine line = toolkit::EDREADLN(s, prompt, recall, 79);
    const bool aborted = line.status == toolkit::EditStatus::kAbortRequested;
    const CountedString answer = aborted ? CountedString("unchanged") : std::move(line.text);
    if (aborted) s.console.WriteLineEnd();
    s.console.Write("[" + answer.str() + "] " + std::to_string(answer.size()) +
                    (aborted ? " ABORTED" : ""));
    s.console.WriteLineEnd();
  });
}

// AskYesNo as "AGAIN (from beginning)" asks it; the answer on the next row.
int AskAgain() {
  return RunSession([](Session& s) {
    const bool answer = toolkit::AskYesNo(s, "AGAIN (from beginning)", 'N');
    s.console.Write(answer ? "ANSWER YES" : "ANSWER NO");
    s.console.WriteLineEnd();
  });
}

const std::string kAgainPrompt =
    "AGAIN (from beginning) (N,y)?";  // as a row reads (no trailing blank)

// --- Keys as terminals send them ---

// The bytes of the editing keys as each kind of terminal sends them; BackSpace is DEL (127) or,
// where a terminal is set so, Ctrl-H (8).
struct KeySet {
  const char* name;
  std::string up, home, end, left, right, insert, del, pgUp, backSpace;
};

const std::vector<KeySet>& KeySets() {
  static const std::vector<KeySet> sets = {
      {"Xterm", "\x1b[A", "\x1b[H", "\x1b[F", "\x1b[D", "\x1b[C", "\x1b[2~", "\x1b[3~", "\x1b[5~",
       "\x7f"},
      {"XtermApplication", "\x1bOA", "\x1bOH", "\x1bOF", "\x1bOD", "\x1bOC", "\x1b[2~", "\x1b[3~",
       "\x1b[5~", "\x08"},
      {"LinuxConsoleAndTmux", "\x1b[A", "\x1b[1~", "\x1b[4~", "\x1b[D", "\x1b[C", "\x1b[2~",
       "\x1b[3~", "\x1b[5~", "\x7f"},
      {"Rxvt", "\x1b[A", "\x1b[7~", "\x1b[8~", "\x1b[D", "\x1b[C", "\x1b[2~", "\x1b[3~", "\x1b[5~",
       "\x08"},
      {"XtermWithModifiers", "\x1b[1;2A", "\x1b[1;5H", "\x1b[1;5F", "\x1b[1;5D", "\x1b[1;5C",
       "\x1b[2;2~", "\x1b[3;5~", "\x1b[5;5~", "\x7f"},
      // The movement keys of Unix line editors: Ctrl-A Home, Ctrl-E End, Ctrl-B Left, Ctrl-F Right.
      {"UnixControlKeys", "\x1b[A", "\x01", "\x05", "\x02", "\x06", "\x1b[2~", "\x1b[3~", "\x1b[5~",
       "\x7f"},
  };
  return sets;
}

void PrintTo(const KeySet& keys, std::ostream* os) { *os << keys.name << " keys"; }

// A key script: bytes as they are, and {Name} for a key of the set. {Esc} is a lone Esc: it is
// sent on its own, and nothing follows for 100 ms. The result is the chunks to send in order.
std::vector<std::string> Expand(const KeySet& keys, std::string_view script) {
  std::vector<std::string> chunks(1);
  while (!script.empty()) {
    if (script[0] != '{') {
      chunks.back() += script[0];
      script.remove_prefix(1);
      continue;
    }
    const std::size_t close = script.find('}');
    const std::string_view name = script.substr(1, close - 1);
    script.remove_prefix(close + 1);
    if (name == "Esc") {
      chunks.push_back("\x1b");
      chunks.emplace_back();
      continue;
    }
    const std::pair<std::string_view, const std::string*> table[] = {
        {"Up", &keys.up},     {"Home", &keys.home},   {"End", &keys.end},
        {"Left", &keys.left}, {"Right", &keys.right}, {"Ins", &keys.insert},
        {"Del", &keys.del},   {"PgUp", &keys.pgUp},   {"BS", &keys.backSpace}};
    bool known = false;
    for (const auto& [keyName, bytes] : table) {
      if (keyName == name) {
        chunks.back() += *bytes;
        known = true;
      }
    }
    if (!known) ADD_FAILURE() << "no key {" << name << "}";
  }
  return chunks;
}

void SendScript(VtermTerminal& term, const std::vector<std::string>& chunks) {
  for (const std::string& chunk : chunks) {
    if (chunk.empty()) continue;
    term.Send(chunk);
    if (chunk == "\x1b") term.Pump(Milliseconds(100));  // the lone Esc: nothing follows for now
  }
}

// A key that the editor refuses with a beep and nothing else. Sent behind a script, its beep
// tells that the editor has taken every key before it and put the cursor where the next key
// will be read, so the row and the cursor can be checked as they stand.
const std::string kSyncKey = "\x1b[24~";  // F12

void SyncAndExpect(VtermTerminal& term, int bellsBefore, int row, const std::string& text,
                   int column) {
  term.Send(kSyncKey);
  ASSERT_TRUE(term.WaitFor([&] { return term.BellCount() > bellsBefore; },
                           "the beep of the refused key behind the script"));
  EXPECT_EQ(term.RowText(row), text);
  EXPECT_EQ(term.CursorRow(), row);
  EXPECT_EQ(term.CursorColumn(), column);
}

// The output from the last scroll-region reset on: the terminal given back (whole-screen
// region, plain colours, the terminal's own cursor shape, a visible cursor, the cursor below
// the last row), and nothing written after it.
void ExpectEndsWithTheReset(const std::string& output) {
  const std::size_t reset = output.rfind("\x1b[r");
  ASSERT_NE(reset, std::string::npos) << "no scroll region reset";
  const std::string tail = output.substr(reset);
  static const std::regex kReset(
      "\x1b\\[r\x1b\\[0m\x1b\\[0 q\x1b\\[\\?25h\x1b\\[[0-9]+;1H(\r+\n)?");
  EXPECT_TRUE(std::regex_match(tail, kReset))
      << "the output ends with: " << ::testing::PrintToString(tail);
}

// The abort confirmation shown, and the child waiting for its key. The confirmation discards
// the keys typed before it got there, which includes those sent the moment its lines appear.
bool WaitForConfirmation(VtermTerminal& term, int row) {
  return term.WaitForRow(row, "Press ESC to confirm, any other key to cancel") &&
         term.WaitForKeyWait();
}

void ExpectLineMode(const VtermTerminal& term) {
  const termios t = term.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
}

// --- Typing and editing, with the keys of each terminal ---

struct EditCase {
  const char* name;
  std::string prompt;
  std::string recall;
  std::string script;  // keys before Enter
  std::string row;     // the editor's row before Enter (UTF-8, no trailing blanks)
  int column;          // the cursor column before Enter
  std::string answer;  // as the child shows it: "[text] length"
  int bells;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name << ": " << ::testing::PrintToString(c.script);
}

const std::string kFull(69, 'x');  // fills the line behind a 10-character prompt
const std::string kPrompt10 = "0123456789";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::vector<EditCase>& EditCases() {
  static const std::vector<EditCase> cases = {
      {"Typed", "NAME? ", "", "abc", "NAME? abc", 10, "[abc] 3", 0},
      {"InsertsAtTheCursor", "NAME? ", "", "abc{Left}{Left}X", "NAME? aXbc", 9, "[aXbc] 4", 0},
      {"OverwriteAfterInsert", "NAME? ", "", "abc{Home}{Ins}XY", "NAME? XYc", 9, "[XYc] 3", 0},
      {"OverwriteAppendsAtTheEnd", "NAME? ", "", "ab{Ins}cd", "NAME? abcd", 11, "[abcd] 4", 0},
      {"InsertTwiceIsInsertAgain", "NAME? ", "", "ab{Home}{Ins}{Ins}X", "NAME? Xab", 8, "[Xab] 3",
       0},
      {"DelUnderTheCursor", "NAME? ", "", "abc{Home}{Right}{Del}", "NAME? ac", 8, "[ac] 2", 0},
      {"DelBehindTheEndRemovesNothing", "NAME? ", "", "abc{Del}", "NAME? abc", 10, "[abc] 3", 0},
      {"HomeAndEnd", "NAME? ", "", "abcd{Home}{End}", "NAME? abcd", 11, "[abcd] 4", 0},
      {"BackSpaceInTheMiddle", "NAME? ", "", "abc{Left}{BS}", "NAME? ac", 8, "[ac] 2", 0},
      {"BackSpaceAtTheStartRemovesNothing", "NAME? ", "", "ab{Home}{BS}", "NAME? ab", 7, "[ab] 2",
       0},
      {"BackSpaceAsCtrlH", "NAME? ", "", "abc\x08\x08", "NAME? a", 8, "[a] 1", 0},
      {"BackSpaceAsDel127", "NAME? ", "", "abc\x7f", "NAME? ab", 9, "[ab] 2", 0},
      {"LeftStopsAtTheStart", "NAME? ", "", "ab{Left}{Left}{Left}", "NAME? ab", 7, "[ab] 2", 0},
      {"RightStopsBehindTheText", "NAME? ", "", "ab{Home}{Right}{Right}{Right}", "NAME? ab", 9,
       "[ab] 2", 0},
      {"UpBringsTheRecall", "NAME? ", "RECALLED", "xy{Up}", "NAME? RECALLED", 15, "[RECALLED] 8",
       0},
      {"UpWithoutRecallBeeps", "NAME? ", "", "a{Up}b", "NAME? ab", 9, "[ab] 2", 1},
      {"PgUpIsNoEditingKey", "NAME? ", "R", "a{PgUp}b", "NAME? ab", 9, "[ab] 2", 1},
      {"LoneEscClearsTheLine", "NAME? ", "", "abc{Esc}", "NAME?", 7, "[] 0", 0},
      {"EscThenUpBringsTheTypedTextBack", "NAME? ", "OLD", "abc{Esc}{Up}", "NAME? abc", 10,
       "[abc] 3", 0},
      {"EscBeforeEditingKeepsTheRecall", "NAME? ", "OLD", "{Esc}{Up}", "NAME? OLD", 10, "[OLD] 3",
       0},
      // Esc followed at once by another byte that starts no sequence: Esc, then that key.
      {"EscFollowedAtOnceByAKey", "NAME? ", "", "abc\x1bx", "NAME? x", 8, "[x] 1", 0},
      {"EscTwiceThenUpBeeps", "NAME? ", "OLD", "abc{Esc}{Esc}{Up}", "NAME?", 7, "[] 0", 1},
      {"CodePage437Character", "NAME? ", "", "M\xc3\xa4ki", "NAME? M\xc3\xa4ki", 11,
       "[M\xc3\xa4ki] 4", 0},
      {"BoxDrawingCharacter", "NAME? ", "",
       "a\xe2\x95\x90"
       "b",
       "NAME? a\xe2\x95\x90"
       "b",
       10,
       "[a\xe2\x95\x90"
       "b] 3",
       0},
      // A full line: typing and End leave the cursor at column 80, Right stops at 79.
      {"FullLineEndAtColumn80", kPrompt10, "", kFull + "{Home}{End}", kPrompt10 + kFull, 80,
       "[" + kFull + "] 69", 0},
      {"FullLineTypingBeeps", kPrompt10, "", kFull + "y{Home}{Ins}z", kPrompt10 + kFull, 11,
       "[" + kFull + "] 69", 2},
      {"FullLineRightStopsAt79", kPrompt10, "", kFull + "{Home}" + Repeat("{Right}", 75),
       kPrompt10 + kFull, 79, "[" + kFull + "] 69", 0},
      {"RecallLongerThanTheLine", kPrompt10, std::string(100, 'r'), "{Up}",
       kPrompt10 + std::string(69, 'r'), 80, "[" + std::string(69, 'r') + "] 69", 0},
  };
  return cases;
}

// A case with keys of the set runs with every set; one of plain bytes (and lone Escs) once.
std::vector<std::tuple<KeySet, EditCase>> EditRuns() {
  std::vector<std::tuple<KeySet, EditCase>> runs;
  for (const EditCase& c : EditCases()) {
    std::string script = c.script;
    for (std::size_t at; (at = script.find("{Esc}")) != std::string::npos;) script.erase(at, 5);
    const bool usesKeys = script.find('{') != std::string::npos;
    for (const KeySet& keys : KeySets()) {
      runs.emplace_back(keys, c);
      if (!usesKeys) break;
    }
  }
  return runs;
}

class EditorOnTerminal : public ::testing::TestWithParam<std::tuple<KeySet, EditCase>> {};

TEST_P(EditorOnTerminal, RowCursorAndAnswer) {
  // Plain references, not a structured binding: clang does not let a lambda capture those.
  const KeySet& keys = std::get<0>(GetParam());
  const EditCase& c = std::get<1>(GetParam());
  VtermTerminal term([&] { return EditOnce(c.prompt, c.recall); });
  std::string promptRow = c.prompt;
  promptRow.erase(promptRow.find_last_not_of(' ') + 1);
  ASSERT_TRUE(term.WaitForRow(4, promptRow));
  SendScript(term, Expand(keys, c.script));
  SyncAndExpect(term, c.bells, 4, c.row, c.column);
  term.Send("\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(4), c.row);
  EXPECT_EQ(term.RowText(5), c.answer);
  EXPECT_EQ(term.BellCount(), c.bells + 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorOnTerminal, ::testing::ValuesIn(EditRuns()),
                         [](const ::testing::TestParamInfo<std::tuple<KeySet, EditCase>>& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::get<1>(param.param).name;
                         });

// A lone Esc is taken as Esc after a short wait, with nothing sent behind it.
TEST(EditorOnTerminalEsc, LoneEscClearsTheLineAfterAShortWait) {
  VtermTerminal term([] { return EditOnce("NAME? ", "OLD"); });
  ASSERT_TRUE(term.WaitForRow(4, "NAME?"));
  term.Send("abc");
  ASSERT_TRUE(term.WaitForRow(4, "NAME? abc"));
  term.Send("\x1b");
  term.Pump(Milliseconds(100));
  // Some grace for a busy machine; a wait of its own for a further byte would not end here.
  ASSERT_TRUE(term.WaitFor([&] { return term.RowText(4) == "NAME?" && term.CursorColumn() == 7; },
                           "the line cleared", Milliseconds(150)));
  EXPECT_EQ(term.BellCount(), 0);
  term.Send("\x1b[A\r");  // the text cleared by Esc is the recall text now
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(5), "[abc] 3");
}

// The bytes of one key may come apart (a slow line): each piece is a write of its own, which
// the child often reads on its own. (No pause between them: a pause near the short wait would
// make the test depend on the machine's load.)
TEST(EditorOnTerminalEsc, SequenceArrivingInPiecesIsOneKey) {
  VtermTerminal term([] { return EditOnce("NAME? ", ""); });
  ASSERT_TRUE(term.WaitForRow(4, "NAME?"));
  const auto sendInPieces = [&](std::initializer_list<const char*> pieces) {
    for (const char* piece : pieces) term.Send(piece);
  };
  term.Send("ab");
  sendInPieces({"\x1b", "[", "1", "~", "X"});  // Home of the Linux console, then X
  SyncAndExpect(term, 0, 4, "NAME? Xab", 8);
  sendInPieces({"\x1b", "O", "F"});  // End of xterm's application mode
  SyncAndExpect(term, 1, 4, "NAME? Xab", 10);
  term.Send("\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(5), "[Xab] 3");
  EXPECT_EQ(term.BellCount(), 2);  // the sync keys' only
}

// --- Keys that are not editing keys ---

struct RefusedCase {
  const char* name;
  std::string bytes;  // sent between "a" and "b"
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name << ": " << ::testing::PrintToString(c.bytes);
}

class EditorRefusesOnTerminal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(EditorRefusesOnTerminal, OneBeepAndNoStrayCharacters) {
  const RefusedCase& c = GetParam();
  VtermTerminal term([] { return EditOnce("KEY? ", ""); });
  ASSERT_TRUE(term.WaitForRow(4, "KEY?"));
  term.Send("a" + c.bytes + "b");
  SyncAndExpect(term, 1, 4, "KEY? ab", 8);
  term.Send("\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(5), "[ab] 2");
  EXPECT_EQ(term.BellCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditorRefusesOnTerminal,
    ::testing::Values(RefusedCase{"UnknownCsi", "\x1b[99~"}, RefusedCase{"UnknownSs3", "\x1bOz"},
                      RefusedCase{"LinuxConsoleF1", "\x1b[[A"}, RefusedCase{"XtermF1", "\x1bOP"},
                      RefusedCase{"Down", "\x1b[B"}, RefusedCase{"PgDnOfTmux", "\x1b[6~"},
                      RefusedCase{"CtrlD", "\x04"}, RefusedCase{"Tab", "\t"},
                      // Raw mode: no signal or flow-control keys, no NUL start of a key.
                      RefusedCase{"CtrlBackslash", "\x1c"}, RefusedCase{"CtrlS", "\x13"},
                      RefusedCase{"Nul", std::string(1, '\0')},
                      RefusedCase{"EuroSignNotInCodePage437", "\xe2\x82\xac"},
                      RefusedCase{"NoBreakSpaceIsCode255", "\xc2\xa0"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) {
      return std::string(param.param.name);
    });

// --- The insert-mode cursor ---

TEST(EditorCursorOnTerminal, InsertModeShowsASteadyBlockAndTheEntryShapeComesBack) {
  VtermTerminal term([] {
    return RunSession([](Session& s) {
      for (int call = 1; call <= 2; ++call) {
        (void)toolkit::EDREADLN(s, "NAME? ", "", 79);
        s.console.Write("DONE " + std::to_string(call));
        s.console.WriteLineEnd();
      }
      s.console.ReadKey();
    });
  });
  ASSERT_TRUE(term.WaitForRow(4, "NAME?"));
  ASSERT_TRUE(term.WaitForKeyWait());
  // Insert mode at the start of a call: libvterm takes DECSCUSR 2 as a steady block, the
  // terminal's own cursor (DECSCUSR 0) as a blinking block.
  EXPECT_EQ(term.CursorShape(), 1);
  EXPECT_FALSE(term.CursorBlink());
  term.Send("a\x1b[2~");  // overwrite mode: the entry shape
  ASSERT_TRUE(
      term.WaitFor([&] { return term.CursorBlink(); }, "the entry cursor in overwrite mode"));
  term.Send("b\x1b[2~");  // insert mode again
  ASSERT_TRUE(term.WaitFor([&] { return !term.CursorBlink(); }, "the block in insert mode"));
  term.Send("c\r");
  ASSERT_TRUE(term.WaitForText("DONE 1"));
  EXPECT_EQ(term.RowText(4), "NAME? abc");
  // The second call starts in insert mode whatever the first ended in.
  ASSERT_TRUE(term.WaitForRow(6, "NAME?"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_FALSE(term.CursorBlink());
  term.Send("\x1b[2~x\r");  // ends in overwrite mode
  ASSERT_TRUE(term.WaitForText("DONE 2"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_TRUE(term.CursorBlink());
  // The bytes: the block, and the normal underline after every call.
  const std::string& out = term.Output();
  const std::size_t lastBlock = out.rfind("\x1b[2 q");
  ASSERT_NE(lastBlock, std::string::npos);
  EXPECT_NE(out.find("\x1b[3 q", lastBlock), std::string::npos);
  term.Send("x");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
}

// Ctrl-C leaves the editor with the entry shape: the confirmation waits under the terminal's
// own cursor, and the question asked again has the block again.
TEST(EditorCursorOnTerminal, CtrlCRestoresTheEntryShape) {
  VtermTerminal term(AskAgain);
  ASSERT_TRUE(term.WaitForRow(4, kAgainPrompt));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_FALSE(term.CursorBlink());
  term.Send("ab\x03");
  ASSERT_TRUE(WaitForConfirmation(term, 6));
  EXPECT_TRUE(term.CursorBlink());
  term.Send("n");
  ASSERT_TRUE(term.WaitForRow(7, kAgainPrompt));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_FALSE(term.CursorBlink());
  term.Send("\x1b[2~\x03");  // Ctrl-C in overwrite mode
  ASSERT_TRUE(WaitForConfirmation(term, 9));
  EXPECT_TRUE(term.CursorBlink());
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_EQ(term.RowText(11), kDateLine);
}

// Ctrl-C returns from the editor with the answer as it was and no line end.
TEST(EditorOnTerminalAbort, CtrlCLeavesTheAnswerAndTheRow) {
  VtermTerminal term([] { return EditOnce("NAME? ", ""); });
  ASSERT_TRUE(term.WaitForRow(4, "NAME?"));
  term.Send("ab\x03");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(4), "NAME? ab");
  EXPECT_EQ(term.RowText(5), "[unchanged] 9 ABORTED");
}

TEST(EditorCursorOnTerminal, LinuxConsoleGetsItsCursorSizes) {
  VtermTerminal term([] {
    setenv("TERM", "linux", 1);
    return EditOnce("NAME? ", "");
  });
  ASSERT_TRUE(term.WaitForRow(4, "NAME?"));
  term.Send("a\x1b[2~b\x1b[2~c\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(5), "[abc] 3");
  const std::string& out = term.Output();
  // Block at the start, the entry size in overwrite mode, the block again, the entry size at
  // the end; never DECSCUSR, which the Linux console would print.
  std::vector<std::string> shapes;
  static const std::regex kShape("\x1b\\[\\?[0-9]+c");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kShape); it != std::sregex_iterator();
       ++it) {
    shapes.push_back(it->str());
  }
  const std::vector<std::string> expected = {"\x1b[?6c", "\x1b[?0c", "\x1b[?6c", "\x1b[?0c",
                                             "\x1b[?0c"};  // the last: the terminal given back
  EXPECT_EQ(shapes, expected);
  EXPECT_EQ(out.find(" q"), std::string::npos);
}

// --- Ctrl-C and the abort confirmation ---

TEST(AbortOnTerminal, ArrowKeyCancelsAndTheQuestionComesAgainEscConfirms) {
  VtermTerminal term([&] {
    return RunSession([](Session& s) {
      (void)toolkit::AskYesNo(s, "AGAIN (from beginning)", 'N');
      s.console.Write("NOT ENDED");
      s.console.WriteLineEnd();
    });
  });
  ASSERT_TRUE(term.WaitForRow(4, kAgainPrompt));
  term.Send("ab\x03");
  ASSERT_TRUE(WaitForConfirmation(term, 6));
  EXPECT_EQ(term.RowText(4), kAgainPrompt + " ab");
  EXPECT_EQ(term.RowText(5), "You requested program abort");
  term.Send("\x1b[A");  // an arrow key cancels; the question comes again on the next row
  ASSERT_TRUE(term.WaitForRow(7, kAgainPrompt));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.CursorRow(), 7);
  EXPECT_EQ(term.CursorColumn(), 31);
  EXPECT_EQ(term.BellCount(), 0);
  term.Send("x\x03");
  ASSERT_TRUE(WaitForConfirmation(term, 9));
  EXPECT_EQ(term.RowText(7), kAgainPrompt + " x");
  term.Send("\x1b");  // a lone Esc: confirmed
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_EQ(term.RowText(10), "");
  EXPECT_EQ(term.RowText(11), kDateLine);
  EXPECT_EQ(term.ScreenText().find("NOT ENDED"), std::string::npos);
  ExpectLineMode(term);
  ExpectEndsWithTheReset(term.Output());
  EXPECT_EQ(term.CursorRow(), 12);  // below the last row written
  EXPECT_EQ(term.CursorColumn(), 1);
}

TEST(AbortOnTerminal, KeysTypedBeforeTheConfirmationDoNotCount) {
  VtermTerminal term(AskAgain);
  ASSERT_TRUE(term.WaitForRow(4, kAgainPrompt));
  term.Send("\x03\x1b");  // the Esc arrives with the Ctrl-C, before the two lines
  ASSERT_TRUE(WaitForConfirmation(term, 6));
  term.Pump(Milliseconds(150));
  EXPECT_FALSE(term.Exited()) << "the Esc typed ahead confirmed the abort";
  term.Send("\x1b[[A");  // F1 of the Linux console: any other key cancels
  ASSERT_TRUE(term.WaitForRow(7, kAgainPrompt));
  term.Send("y\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(8), "ANSWER YES");
}

// --- The terminal given back ---

TEST(TerminalGivenBack, AfterANormalEnd) {
  VtermTerminal term([] { return EditOnce("NAME? ", ""); });
  ASSERT_TRUE(term.WaitForRow(4, "NAME?"));
  ASSERT_TRUE(term.WaitFor([&] { return (term.Termios().c_lflag & (ICANON | ECHO)) == 0; },
                           "raw mode while editing"));
  term.Send("done\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(5), "[done] 4");
  ExpectLineMode(term);
  ExpectEndsWithTheReset(term.Output());
  EXPECT_EQ(term.CursorRow(), 6);
  EXPECT_TRUE(term.CursorBlink());
}

// A signal while the child waits at a question, or at the abort confirmation.
struct SignalCase {
  const char* name;
  int signalNumber;
  bool atConfirmation;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class TerminalGivenBackOnSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminalGivenBackOnSignal, InputModeScrollRegionAndCursor) {
  const SignalCase& c = GetParam();
  VtermTerminal term(AskAgain);
  ASSERT_TRUE(term.WaitForRow(4, kAgainPrompt));
  int row = 4;
  if (c.atConfirmation) {
    term.Send("\x03");
    ASSERT_TRUE(WaitForConfirmation(term, 6));
    row = 7;  // the cursor stands at the start of the row below the two lines
  } else {
    term.Send("y");
    ASSERT_TRUE(term.WaitForRow(4, kAgainPrompt + " y"));
    ASSERT_TRUE(term.WaitFor([&] { return term.CursorColumn() == 32; }, "the cursor behind the y"));
  }
  ASSERT_TRUE(term.WaitFor([&] { return (term.Termios().c_lflag & (ICANON | ECHO)) == 0; },
                           "raw mode while waiting"));
  term.Signal(c.signalNumber);
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.TermSignal(), c.signalNumber);
  ExpectLineMode(term);
  ExpectEndsWithTheReset(term.Output());
  // Below the last row written: the question's row when the cursor stood behind its text.
  EXPECT_EQ(term.CursorRow(), c.atConfirmation ? row : row + 1);
  EXPECT_EQ(term.CursorColumn(), 1);
  EXPECT_TRUE(term.CursorBlink());
  EXPECT_TRUE(term.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalGivenBackOnSignal,
                         ::testing::Values(SignalCase{"SigtermAtTheQuestion", SIGTERM, false},
                                           SignalCase{"SigtermAtTheConfirmation", SIGTERM, true},
                                           SignalCase{"SighupAtTheQuestion", SIGHUP, false},
                                           SignalCase{"SigintAtTheQuestion", SIGINT, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                           return std::string(param.param.name);
                         });

// On the last row of the window, Enter scrolls the window only: the banner rows and row 25 stay.
TEST(EditorOnTerminalWindow, EnterOnTheLastRowScrollsTheWindow) {
  VtermTerminal term([] {
    return RunSession([](Session& s) {
      for (int i = 1; i <= 20; ++i) {
        s.console.Write("filler " + std::to_string(i));
        s.console.WriteLineEnd();
      }
      const toolkit::EditedLine line = toolkit::EDREADLN(s, "LAST? ", "", 79);
      s.console.Write("[" + line.text.str() + "]");
      s.console.WriteLineEnd();
    });
  });
  ASSERT_TRUE(term.WaitForRow(24, "LAST?"));
  EXPECT_EQ(term.RowText(23), "filler 20");
  term.Send("abc\x1b[D\x1b[3~\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(1), "BANNER ONE");
  EXPECT_EQ(term.RowText(3), "BANNER THREE");
  EXPECT_EQ(term.RowText(4), "filler 3");
  EXPECT_EQ(term.RowText(22), "LAST? ab");
  EXPECT_EQ(term.RowText(23), "[ab]");
  EXPECT_EQ(term.RowText(24), "");
}

// A prompt that leaves no column: the message, a beep, exit code 3 (an internal error), the cursor
// never changed.
TEST(EditorOnTerminalWindow, PromptTooLongEndsTheProgram) {
  VtermTerminal term([] { return EditOnce(std::string(79, 'p'), ""); });
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 3);
  EXPECT_EQ(term.RowText(4), "Out of range error during EDREADLN, Prompt too long");
  EXPECT_EQ(term.RowText(5), "");
  EXPECT_EQ(term.BellCount(), 1);
  EXPECT_EQ(term.Output().find("\x1b[2 q"), std::string::npos) << "the block was set";
  ExpectLineMode(term);
  ExpectEndsWithTheReset(term.Output());
}

// On a terminal larger than 80x24 the editor keeps to the top-left 80 columns.
TEST(EditorOnTerminalWindow, LargerTerminalFullLine) {
  VtermTerminal term([] { return EditOnce(kPrompt10, ""); },
                     testing_support::TerminalSize{30, 100});
  ASSERT_TRUE(term.WaitForRow(4, kPrompt10));
  term.Send(kFull + "\x1b[H\x1b[F");
  SyncAndExpect(term, 0, 4, kPrompt10 + kFull, 80);
  term.Send("\x1b[H\x1b[3~\x1b[F");  // Del at the start redraws the row: still nothing beyond 79
  SyncAndExpect(term, 1, 4, kPrompt10 + std::string(68, 'x'), 79);
  for (int column = 80; column <= 100; ++column)
    EXPECT_EQ(term.CellAt(4, column).text, "") << column;
  term.Send("\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(5), "[" + std::string(68, 'x') + "] 68");
}

// --- A question with help ---

TEST(QuestionOnTerminal, HelpInLightCyanThenHintThenYes) {
  VtermTerminal term(AskAgain);
  ASSERT_TRUE(term.WaitForRow(4, kAgainPrompt));
  term.Send("?\r");
  ASSERT_TRUE(term.WaitForRow(6, kAgainPrompt));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.RowText(4), kAgainPrompt + " ?");
  EXPECT_EQ(term.RowText(5), "The item is self-explanatory.");
  for (int column = 1; column <= 29; ++column) {
    EXPECT_EQ(term.CellAt(5, column).consoleColor, toolkit::kHelpColor) << column;
    EXPECT_EQ(term.CellAt(5, column).foreground, PaletteIndex(toolkit::kHelpColor)) << column;
  }
  EXPECT_EQ(term.CellAt(4, 1).consoleColor, toolkit::kNormalColor);
  EXPECT_EQ(term.CellAt(6, 1).consoleColor, toolkit::kNormalColor) << "the normal colour again";
  EXPECT_EQ(term.BellCount(), 0);
  term.Send("yes\r");
  ASSERT_TRUE(term.WaitForRow(8, kAgainPrompt));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.RowText(7), "Type N or Y or ? or just press Enter (for the upper-case choice)");
  EXPECT_EQ(term.CellAt(7, 1).consoleColor, toolkit::kNormalColor);
  EXPECT_EQ(term.BellCount(), 1);
  term.Send("y\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(8), kAgainPrompt + " y");
  EXPECT_EQ(term.RowText(9), "ANSWER YES");
  EXPECT_EQ(term.CellAt(9, 1).consoleColor, toolkit::kNormalColor);
}

TEST(QuestionOnTerminal, PressToContinueShowsTheEnterKeyGlyphs) {
  VtermTerminal term([] {
    return RunSession([](Session& s) {
      toolkit::PressToContinue(s);
      s.console.Write("CONTINUED");
      s.console.WriteLineEnd();
    });
  });
  ASSERT_TRUE(term.WaitForRow(4, "TO CONTINUE: PRESS \xc2\xab\xe2\x95\x90\xe2\x95\x9d"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.CursorColumn(), 23);
  term.Send("zz\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(5), "CONTINUED");
}

TEST(QuestionOnTerminal, PressToContinueIgnoresKeysTypedAhead) {
  VtermTerminal term([] {
    return RunSession([](Session& s) {
      s.console.Write("GO?");
      s.console.ReadKey();  // the rest of what came with this key is typed ahead of the pause
      s.console.WriteLineEnd();
      toolkit::PressToContinue(s);
      s.console.Write("CONTINUED");
      s.console.WriteLineEnd();
    });
  });
  ASSERT_TRUE(term.WaitForRow(4, "GO?"));
  term.Send("g\r");
  ASSERT_TRUE(term.WaitFor([&] { return term.RowText(5).rfind("TO CONTINUE: PRESS ", 0) == 0; },
                           "the pause"));
  term.Pump(Milliseconds(150));
  EXPECT_FALSE(term.Exited()) << "the Enter typed ahead ended the pause";
  EXPECT_EQ(term.RowText(6), "");
  term.Send("\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(6), "CONTINUED");
}

}  // namespace
