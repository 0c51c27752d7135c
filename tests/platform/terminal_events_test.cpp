// The programs on a terminal that changes under them: the window resized (larger, smaller than
// 80x24, and back), the program stopped by Ctrl-Z or SIGTSTP and continued by a shell's fg, and
// NO_COLOR. The built programs run under a pseudo-terminal with libvterm as the terminal.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/vterm_terminal.h"

namespace {

using testing_support::TempDir;
using testing_support::TerminalSize;
using testing_support::UseUtf8Locale;
using testing_support::VtermTerminal;

constexpr int kRows = 24;
constexpr int kColumns = 80;

// Resizes the terminal and waits until the program has answered: the whole terminal cleared
// after the resize, and the program waiting for a key again with all its output read.
bool ResizeAndWaitForRepaint(VtermTerminal& term, TerminalSize size) {
  const std::size_t from = term.Output().size();
  term.Resize(size);
  return term.WaitFor([&] { return term.Output().find("\x1b[2J", from) != std::string::npos; },
                      "the clear of a repaint") &&
         term.WaitForKeyWait();
}

// Nothing of the program's screen outside its top-left 80x24 on a larger terminal.
void ExpectNothingOutsideTheScreen(const VtermTerminal& term) {
  const TerminalSize size = term.ScreenSize();
  for (int row = 1; row <= size.rows; ++row) {
    for (int column = row <= kRows ? kColumns + 1 : 1; column <= size.columns; ++column) {
      ASSERT_EQ(term.CellAt(row, column).text, "") << row << "," << column;
    }
  }
}

// zolta at its second keyboard row, with an unfinished answer and the cursor inside it.
void StartZoltaAtARow(VtermTerminal& term) {
  ASSERT_TRUE(term.WaitForPrompt("INPUT FROM FILE"));
  term.Send("n\r");
  ASSERT_TRUE(term.WaitForPrompt("ROW01>"));
  term.Send("A + B = 3\r");
  ASSERT_TRUE(term.WaitForPrompt("ROW02>"));
  term.Send("A B = 1\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D");
  ASSERT_TRUE(term.WaitForRow(10, "ROW02>A B = 1"));
  ASSERT_TRUE(term.WaitForKeyWait());
  // Under a wrapper the sleeping foreground leader may be the wrapper, not zolta: the five
  // moves left are only surely done when the cursor stands on the B.
  ASSERT_TRUE(term.WaitFor([&] { return term.CursorRow() == 10 && term.CursorColumn() == 9; },
                           "the cursor on the B"));
}

// Editing goes on where it stood: the cursor on the B, insert mode.
void FinishZoltaRow(VtermTerminal& term) {
  term.Send("- \r");
  ASSERT_TRUE(term.WaitForPrompt("ROW03>"));
  EXPECT_EQ(term.RowText(10), "ROW02>A - B = 1");
  term.Send("\x03");
  ASSERT_TRUE(term.WaitForText("Press ESC"));
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\x1b");
}

// --- Resizing ---

TEST(TerminalResize, DuringAKeyboardRowTheScreenComesBackCellForCell) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path());
  ASSERT_NO_FATAL_FAILURE(StartZoltaAtARow(term));
  const std::string before = term.CellDump(kRows, kColumns);

  ASSERT_TRUE(ResizeAndWaitForRepaint(term, {30, 100}));
  EXPECT_EQ(term.CellDump(kRows, kColumns), before);
  ExpectNothingOutsideTheScreen(term);
  ASSERT_TRUE(ResizeAndWaitForRepaint(term, {kRows, kColumns}));
  EXPECT_EQ(term.CellDump(kRows, kColumns), before);

  FinishZoltaRow(term);
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
}

TEST(TerminalResize, DuringAPausedListingTheScreenComesBackCellForCell) {
  // A listing of 12 rows: it pauses after the eleventh, with the window scrolled.
  TempDir dir;
  std::string input;
  for (int i = 1; i <= 12; ++i) input += std::to_string(i) + " 0 0 0 0 0\n";
  input += "END\n1\n0\n0\n0\n0\n0\nEND\n";
  dir.Write("in.txt", input);
  VtermTerminal term(PRAXEN_BIN, {"in.txt"}, dir.path());
  const std::string pause = "TO CONTINUE: PRESS «═╝";
  ASSERT_TRUE(term.WaitForText(pause));
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\r");
  ASSERT_TRUE(term.WaitForRow(24, pause));
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\r");
  ASSERT_TRUE(term.WaitForRow(
      23, "      11.0000       0.0000       0.0000       0.0000       0.0000       0.0000"));
  ASSERT_TRUE(term.WaitForPrompt(pause));
  const std::string before = term.CellDump(kRows, kColumns);

  ASSERT_TRUE(ResizeAndWaitForRepaint(term, {30, 100}));
  EXPECT_EQ(term.CellDump(kRows, kColumns), before);
  ExpectNothingOutsideTheScreen(term);
  ASSERT_TRUE(ResizeAndWaitForRepaint(term, {kRows, kColumns}));
  EXPECT_EQ(term.CellDump(kRows, kColumns), before);

  term.Send("\r");  // the listing goes on, scrolling as before
  ASSERT_TRUE(term.WaitForRow(
      23, "      12.0000       0.0000       0.0000       0.0000       0.0000       0.0000"));
  ASSERT_TRUE(term.WaitForRow(24, pause));
  EXPECT_EQ(term.RowText(1).substr(0, 15), "PRAXEN, Ver 1.1");
}

TEST(TerminalResize, TooSmallShowsANoticeKeepsTheKeysAndComesBack) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path());
  ASSERT_NO_FATAL_FAILURE(StartZoltaAtARow(term));
  const std::string before = term.CellDump(kRows, kColumns);

  ASSERT_TRUE(ResizeAndWaitForRepaint(term, {20, 70}));
  EXPECT_EQ(term.RowText(1), "Terminal too small (70x20): enlarge it to at least 80x24.");
  for (int row = 2; row <= 20; ++row) EXPECT_EQ(term.RowText(row), "") << row;
  term.Send("-");  // kept for when the screen is back
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.RowText(1), "Terminal too small (70x20): enlarge it to at least 80x24.");
  ASSERT_TRUE(ResizeAndWaitForRepaint(term, {23, 80}));  // still too small
  EXPECT_EQ(term.RowText(1), "Terminal too small (80x23): enlarge it to at least 80x24.");

  ASSERT_TRUE(ResizeAndWaitForRepaint(term, {kRows, kColumns}));
  ASSERT_TRUE(term.WaitForRow(10, "ROW02>A -B = 1"));
  term.Send("\x7f");  // the typed key undone: the screen as it stood before the resize
  ASSERT_TRUE(term.WaitForRow(10, "ROW02>A B = 1"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.CellDump(kRows, kColumns), before);

  FinishZoltaRow(term);
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
}

// --- Stopping and continuing ---

// How the stop is asked for: the suspend key, or SIGTSTP from outside (kill -TSTP).
struct StopCase {
  const char* name;
  std::string keys;  // empty: SIGTSTP from outside
};

class TerminalStop : public ::testing::TestWithParam<StopCase> {};

// A job-control shell in miniature, in the terminal's session leader: runs zolta as the
// foreground job in a process group of its own; when zolta stops, takes the terminal back,
// says whether the terminal's mode is the one found, reads a line of its own and puts zolta in
// the foreground again with SIGCONT, as a shell's fg does; at the end shows zolta's exit code.
int MiniShell() {
  signal(SIGTTOU, SIG_IGN);  // handing the terminal over from the background
  termios found{};
  tcgetattr(0, &found);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, getpgrp());
    signal(SIGTTOU, SIG_DFL);
    UseUtf8Locale();
    execl(ZOLTA_BIN, ZOLTA_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(0, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) return 3;
    if (!WIFSTOPPED(status)) {
      tcsetpgrp(0, getpgrp());
      std::printf("zolta ended: %d\r\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      return 0;
    }
    tcsetpgrp(0, getpgrp());
    termios now{};
    tcgetattr(0, &now);
    const bool same = now.c_iflag == found.c_iflag && now.c_oflag == found.c_oflag &&
                      now.c_cflag == found.c_cflag && now.c_lflag == found.c_lflag &&
                      std::memcmp(now.c_cc, found.c_cc, sizeof now.c_cc) == 0;
    std::printf("stopped by %d, mode %s\n", WSTOPSIG(status), same ? "as found" : "changed");
    std::fflush(stdout);
    char line[200] = "";
    if (std::fgets(line, sizeof line, stdin) == nullptr) return 4;
    line[std::strcspn(line, "\n")] = '\0';
    std::printf("shell read: [%s]\n", line);
    std::fflush(stdout);
    tcsetpgrp(0, job);
    kill(-job, SIGCONT);
  }
}

TEST_P(TerminalStop, GivesTheTerminalBackAndGoesOnWhereItStood) {
  VtermTerminal term(MiniShell);
  ASSERT_NO_FATAL_FAILURE(StartZoltaAtARow(term));
  const std::string before = term.CellDump(kRows, kColumns);

  if (!GetParam().keys.empty()) {
    term.Send(GetParam().keys);
  } else {
    term.SignalForeground(SIGTSTP);
  }
  ASSERT_TRUE(term.WaitForText("stopped by " + std::to_string(SIGTSTP) + ", mode as found"));
  // The shell has the whole screen: no scroll region left behind, plain colours, its own cursor.
  EXPECT_NE(term.Output().rfind("\x1b[r\x1b[0m\x1b[0 q\x1b[?25h"), std::string::npos);

  // Keys typed while stopped are the shell's, and only those.
  term.Send("typed at the shell\r");
  // (Seen in the output: the repaint that follows at once clears it from the screen.)
  ASSERT_TRUE(term.WaitFor(
      [&] { return term.Output().find("shell read: [typed at the shell]") != std::string::npos; },
      "the shell's line"));

  // Continued: raw mode again, the screen repainted as it stood, the row edited on.
  term.WaitFor([&] { return term.CellDump(kRows, kColumns) == before; },
               "the screen as it stood before the stop");
  ASSERT_EQ(term.CellDump(kRows, kColumns), before);
  EXPECT_FALSE(term.Termios().c_lflag & ICANON);
  EXPECT_FALSE(term.Termios().c_lflag & ECHO);
  ASSERT_NO_FATAL_FAILURE(FinishZoltaRow(term));
  ASSERT_TRUE(term.WaitForText("zolta ended: 1"));
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_TRUE(term.Termios().c_lflag & ICANON);
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalStop,
                         ::testing::Values(StopCase{"CtrlZ", "\x1a"},
                                           // Keys typed ahead behind it (Ctrl-B Ctrl-F, which
                                           // leave the row as it is) never reach the shell.
                                           StopCase{"CtrlZWithKeysBehind", "\x1a\x02\x06"},
                                           StopCase{"Sigtstp", ""}),
                         [](const ::testing::TestParamInfo<StopCase>& param) {
                           return std::string(param.param.name);
                         });

// Under a wrapper (sh -c, as make runs a command) Ctrl-Z stops the whole process group, so the
// job-control shell above gets the terminal back; fg continues the run where it stood.
TEST(TerminalStop, CtrlZUnderAWrapperGivesTheShellBack) {
  TempDir dir;
  VtermTerminal term("/bin/sh", {"-i"}, dir.path(), {}, {"PS1=job-shell$ ", "ENV=/dev/null"});
  ASSERT_TRUE(term.WaitForText("job-shell$"));
  // A command after zolta keeps the wrapper as zolta's parent (it cannot simply exec zolta).
  term.Send(std::string("sh -c '") + ZOLTA_BIN + "; echo wrapper ended'\r");
  ASSERT_NO_FATAL_FAILURE(StartZoltaAtARow(term));
  const std::string before = term.CellDump(kRows, kColumns);
  term.Send("\x1a");
  // zolta cleared the screen at its start: a prompt now is the shell's new one.
  ASSERT_TRUE(term.WaitForText("job-shell$"));
  EXPECT_TRUE(term.Termios().c_lflag & ICANON);
  term.Send("fg\r");
  term.WaitFor([&] { return term.CellDump(kRows, kColumns) == before; },
               "the screen as it stood before the stop");
  // The problem is finished and solved; Enter answers each pause and, last, the again-question
  // (whose default is no). No key waits on a flush of the keyboard: each pause empties it before
  // its prompt shows.
  term.Send("- \r");
  ASSERT_TRUE(term.WaitForPrompt("ROW03>"));
  term.Send("END\r");
  const auto waitsForEnter = [&] {
    const std::string row = term.RowText(term.CursorRow());
    return row.rfind("TO CONTINUE", 0) == 0 || row.rfind("AGAIN", 0) == 0 ||
           term.ScreenText().find("wrapper ended") != std::string::npos;
  };
  for (int answers = 0; answers < 8 && !term.Exited(); ++answers) {
    if (term.ScreenText().find("wrapper ended") != std::string::npos) break;
    ASSERT_TRUE(term.WaitFor(waitsForEnter, "a pause or the again-question"));
    if (term.ScreenText().find("wrapper ended") != std::string::npos) break;
    const std::size_t written = term.Output().size();
    term.Send("\r");
    // The Enter is taken (the run writes on) before the next prompt is looked for.
    ASSERT_TRUE(term.WaitFor([&] { return term.Output().size() > written; }, "the answer taken"));
  }
  ASSERT_TRUE(term.WaitForText("wrapper ended"));
  EXPECT_NE(term.Output().find("A          =         2.0000"), std::string::npos);  // solved
  term.Send("exit\r");
  ASSERT_TRUE(term.WaitForExit());
}

// A stop that cannot be caught (SIGSTOP), during which another program puts the terminal back
// into line mode: the continue sets raw mode again and repaints.
TEST(TerminalStop, AContinueAfterSigstopSetsRawModeAgainAndRepaints) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path());
  ASSERT_NO_FATAL_FAILURE(StartZoltaAtARow(term));
  const std::string before = term.CellDump(kRows, kColumns);
  const termios raw = term.Termios();
  ASSERT_FALSE(raw.c_lflag & ICANON);

  term.Signal(SIGSTOP);
  ASSERT_TRUE(term.WaitFor([&] { return term.ChildStopped(); }, "the stop"));
  termios lineMode = raw;
  lineMode.c_lflag |= ICANON | ECHO | ISIG;
  term.SetTermios(lineMode);
  const std::size_t from = term.Output().size();
  term.Signal(SIGCONT);
  ASSERT_TRUE(term.WaitFor([&] { return term.Output().find("\x1b[2J", from) != std::string::npos; },
                           "the repaint"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.CellDump(kRows, kColumns), before);
  const termios again = term.Termios();
  EXPECT_FALSE(again.c_lflag & ICANON);
  EXPECT_FALSE(again.c_lflag & ECHO);
  EXPECT_FALSE(again.c_lflag & ISIG);
  FinishZoltaRow(term);
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
}

// --- NO_COLOR ---

TEST(TerminalNoColor, NoColourOrBlinkSequencesAndTheSameLayout) {
  TempDir dir;
  VtermTerminal coloured(ZOLTA_BIN, {}, dir.path());
  VtermTerminal plain(ZOLTA_BIN, {}, dir.path(), {}, {"NO_COLOR=1"});
  for (VtermTerminal* term : {&coloured, &plain}) {
    ASSERT_TRUE(term->WaitForPrompt("INPUT FROM FILE"));
    const int firstRow = term->CursorRow();
    term->Send("?\r");  // a help text, in its colour where colours are wanted
    ASSERT_TRUE(term->WaitFor([&] { return term->CursorRow() != firstRow; }, "the help text"));
    ASSERT_TRUE(term->WaitForPrompt("INPUT FROM FILE"));
  }
  EXPECT_EQ(plain.ScreenText(), coloured.ScreenText());
  EXPECT_EQ(plain.CursorRow(), coloured.CursorRow());
  EXPECT_EQ(plain.CursorColumn(), coloured.CursorColumn());
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const auto cell = plain.CellAt(row, column);
      ASSERT_EQ(cell.foreground, -1) << row << "," << column;
      ASSERT_EQ(cell.background, -1) << row << "," << column;
      ASSERT_FALSE(cell.blink) << row << "," << column;
    }
  }
  // Colours and blink are SGR 30..37, 40..47, 90..97 and 5: only the plain reset is sent.
  const std::string& out = plain.Output();
  for (std::size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && out[end] == 'm') {
      ASSERT_EQ(out.substr(at, end - at + 1), "\x1b[0m") << "at byte " << at;
    }
  }
  EXPECT_NE(coloured.CellAt(5, 1).foreground, -1) << "the comparison run has its colours";
}

}  // namespace
