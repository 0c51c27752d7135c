// The terminal console under a pseudo-terminal, with libvterm as the terminal: a forked child
// drives a TerminalConsole on its standard input and output; the test types keys and reads the
// screen and the terminal's mode.
#include "platform/terminal_console.h"

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/console_factory.h"
#include "platform/stream_console.h"
#include "tests/support/screen_model.h"
#include "tests/support/vterm_terminal.h"

namespace testing_support {
void PrintTo(const TerminalSize& size, std::ostream* os) {
  *os << size.rows << "x" << size.columns;
}
}  // namespace testing_support

namespace {

using platform::Console;
using platform::CursorShape;
using platform::ScreenModel;
using platform::TerminalConsole;
using testing_support::TerminalSize;
using testing_support::VtermTerminal;

// The palette index a terminal shows for a console colour (blue 1 is ANSI blue 4, and so on).
int PaletteIndex(int consoleColor) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[consoleColor & 7] + ((consoleColor & 8) != 0 ? 8 : 0);
}

// Start-up as the programs do it: screen mode, yellow on black, a cleared screen.
bool StartScreen(Console& console) {
  if (!console.EnterScreenMode()) return false;
  console.SetTextColor(14);
  console.SetTextBackground(0);
  console.ClearScreen();
  return true;
}

void WriteLine(Console& console, std::string_view text) {
  console.Write(text);
  console.WriteLineEnd();
}

// --- Keys ---

// Echoes every key code: "#n: " then the codes of each key; Enter ends the line with "end".
// An extended key whose scan code is not waiting at once shows as "NOWAIT". 'q' ends the child.
int EchoKeys() {
  TerminalConsole console(0, 1);
  if (!StartScreen(console)) return 2;
  console.SetWindow(4, 24);
  int line = 1;
  console.Write("#1: ");
  for (;;) {
    const int key = console.ReadKey();
    if (key == platform::kEndOfInput || key == 'q') return 0;
    if (key == 0) {
      if (!console.KeyWaiting()) console.Write("NOWAIT ");
      console.Write("0 " + std::to_string(console.ReadKey()) + " ");
    } else if (key == 13) {
      WriteLine(console, "end");
      console.Write("#" + std::to_string(++line) + ": ");
    } else {
      console.Write(std::to_string(key) + " ");
    }
  }
}

struct KeyCase {
  std::string bytes;
  std::string codes;
};

TEST(TerminalConsoleKeys, DecodesXtermAndLinuxConsoleKeys) {
  const std::vector<KeyCase> cases = {
      {"a", "97"},                // printable
      {"\xc3\xa4", "132"},        // UTF-8 a-umlaut, code page 437
      {"\xe2\x82\xac", "0 255"},  // the euro sign: not in code page 437
      {"\x7f", "8"},              // BackSpace key
      {"\x03", "3"},              // Ctrl-C arrives as a key in raw mode
      {"\n", "end"},              // Ctrl-J is Enter too
      {"\x1b[A", "0 72"},         // xterm cursor keys
      {"\x1bOB", "0 80"},         // application cursor keys
      {"\x1b[1;5C", "0 77"},      // Ctrl-Right
      {"\x1b[D", "0 75"},
      {"\x1b[H\x1b[F", "0 71 0 79"},    // xterm Home, End
      {"\x1b[1~\x1b[4~", "0 71 0 79"},  // Linux console, tmux, screen Home, End
      {"\x1b[7~\x1b[8~", "0 71 0 79"},  // rxvt Home, End
      {"\x1b[2~\x1b[3~", "0 82 0 83"},  // Insert, Del
      {"\x1b[5~\x1b[6~", "0 73 0 81"},  // PgUp, PgDn
      {"\x1bOP\x1b[[A", "0 59 0 59"},   // F1 of xterm and of the Linux console
      {"\x1b[24~", "0 134"},            // F12
      {"\x1b[99~x", "0 255 120"},       // unknown sequence: one refused key, no stray bytes
  };
  VtermTerminal term(EchoKeys);
  ASSERT_TRUE(term.WaitForText("#1:"));
  int line = 1;
  for (const KeyCase& c : cases) {
    term.Send(c.bytes);
    if (c.codes != "end") term.Send("\r");
    const std::string expected =
        "#" + std::to_string(line) + ": " + c.codes + (c.codes == "end" ? "" : " end");
    ASSERT_TRUE(term.WaitForText(expected)) << "bytes of case " << line;
    ++line;
  }
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
}

TEST(TerminalConsoleKeys, LoneEscAfterTheShortWait) {
  VtermTerminal term(EchoKeys);
  ASSERT_TRUE(term.WaitForText("#1:"));
  term.Send("\x1b");  // nothing follows: Esc on its own, after the short wait
  ASSERT_TRUE(term.WaitForText("#1: 27"));
  term.Send("\x1b[A\r");
  ASSERT_TRUE(term.WaitForText("#1: 27 0 72 end"));
  term.Send("\x1b\x1b\r");  // Esc twice
  ASSERT_TRUE(term.WaitForText("#2: 27 27 end"));
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
}

TEST(TerminalConsoleKeys, FlushKeyboardDiscardsTypedAhead) {
  VtermTerminal term([] {
    TerminalConsole console(0, 1);
    if (!StartScreen(console)) return 2;
    WriteLine(console, "READY");
    while (!console.KeyWaiting()) usleep(1000);
    console.FlushKeyboard();
    WriteLine(console, "FLUSHED");
    WriteLine(console, "KEY " + std::to_string(console.ReadKey()));
    console.ReadKey();
    return 0;
  });
  ASSERT_TRUE(term.WaitForText("READY"));
  term.Send("abc\x1b[A");
  ASSERT_TRUE(term.WaitForText("FLUSHED"));
  term.Send("z");
  ASSERT_TRUE(term.WaitForText("KEY 122"));
  term.Send("q");
  ASSERT_TRUE(term.WaitForExit());
}

// --- The screen ---

// Banner, window, scrolling, colours, blink, column 80, code page 437 and a cleared window:
// the same calls on the terminal console and on the screen model must give the same screen.
void Scenario(Console& console) {
  console.SetTextColor(15);
  console.SetTextBackground(1);
  WriteLine(console, " BANNER ROW ONE \xc9\xcd\xcd\xbb");
  console.SetTextColor(14);
  console.SetTextBackground(0);
  WriteLine(console, "banner row two");
  console.Write("banner row three");
  console.SetWindow(4, 24);
  for (int i = 1; i <= 12; ++i) WriteLine(console, "first part " + std::to_string(i));
  console.ClearScreen();
  for (int i = 1; i <= 30; ++i) {
    console.SetTextColor(i % 16);
    console.SetTextBackground(i % 8);
    WriteLine(console, "line " + std::to_string(i) + " M\x84ki \xf1 3\xf8 \xb0\xb1\xb2");
  }
  console.SetTextColor(11);
  console.SetTextBackground(0);
  WriteLine(console, "Help text in light cyan.");
  console.SetTextColor(14 + 128);
  WriteLine(console, "WARNING: blinking");
  console.SetTextColor(0);
  console.SetTextBackground(2);
  console.Write(" key hint ");
  console.SetTextColor(14);
  console.SetTextBackground(0);
  console.MoveToColumn(40);
  console.Write("at 40");
  console.MoveToColumn(20);
  console.Write("at 20");
  console.WriteLineEnd();
  // A full row: the cursor goes on to the next row by itself, and that row scrolls too.
  console.Write(std::string(79, '=') + "|" + "next row");
  console.WriteLineEnd();
  console.Write(std::string(80, '#'));
  console.Write("after a full row");
}

class TerminalConsoleScreen : public ::testing::TestWithParam<TerminalSize> {};

TEST_P(TerminalConsoleScreen, ShowsWhatTheScreenModelHolds) {
  ScreenModel model;
  model.EnterScreenMode();
  model.SetTextColor(14);
  model.ClearScreen();
  Scenario(model);

  VtermTerminal term(
      [] {
        // Text left on the whole terminal by an earlier command: gone once the screen is taken.
        for (int i = 1; i <= 40; ++i) {
          const std::string earlier = std::string(119, '7') + "\r\n";
          [[maybe_unused]] const ssize_t done = write(1, earlier.data(), earlier.size());
        }
        TerminalConsole console(0, 1);
        if (!StartScreen(console)) return 2;
        Scenario(console);
        console.ReadKey();  // hold the screen until the test has looked
        return 0;
      },
      GetParam());
  ASSERT_TRUE(term.WaitForText("after a full row"));
  ASSERT_TRUE(term.WaitForKeyWait());  // the rest of the scenario drawn, too

  for (int row = 1; row <= TerminalConsole::kRows; ++row) {
    EXPECT_EQ(term.RowText(row), platform::Cp437ToUtf8(model.RowText(row))) << "row " << row;
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const auto want = model.At(row, column);
      const auto got = term.CellAt(row, column);
      EXPECT_EQ(got.background, PaletteIndex(want.background)) << row << "," << column;
      EXPECT_EQ(got.consoleBackground, want.background) << row << "," << column;
      if (want.ch == ' ') continue;
      EXPECT_EQ(got.foreground, PaletteIndex(want.color & 15)) << row << "," << column;
      EXPECT_EQ(got.consoleColor, want.color & 15) << row << "," << column;
      EXPECT_EQ(got.blink, (want.color & 128) != 0) << row << "," << column;
    }
  }
  EXPECT_EQ(term.RowText(1).substr(0, 15), " BANNER ROW ONE");
  EXPECT_EQ(term.RowText(25), "") << "row 25 is never written";
  EXPECT_EQ(term.CursorRow(), model.Row());
  EXPECT_EQ(term.CursorColumn(), model.Column());
  // Nothing outside the top-left 80x24 of a larger terminal.
  EXPECT_EQ(term.ScreenText().find("777"), std::string::npos) << term.ScreenText();
  for (int row = TerminalConsole::kRows + 1; row <= GetParam().rows; ++row) {
    EXPECT_EQ(term.RowText(row), "") << "row " << row;
  }
  for (int row = 1; row <= TerminalConsole::kRows; ++row) {
    for (int column = platform::kScreenColumns + 1; column <= GetParam().columns; ++column) {
      EXPECT_EQ(term.CellAt(row, column).text, "") << row << "," << column;
    }
  }
  term.Send("x");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalConsoleScreen,
                         ::testing::Values(TerminalSize{24, 80}, TerminalSize{40, 120}),
                         [](const ::testing::TestParamInfo<TerminalSize>& param) {
                           return std::to_string(param.param.rows) + "x" +
                                  std::to_string(param.param.columns);
                         });

TEST(TerminalConsoleScreen, CursorShapeBlockForInsertAndTheTerminalsOwnOtherwise) {
  VtermTerminal term([] {
    TerminalConsole console(0, 1);
    if (!StartScreen(console)) return 2;
    const CursorShape entry = console.GetCursorShape();
    console.SetCursorShape({3, entry.end});
    WriteLine(console, "INSERT");
    console.ReadKey();
    console.SetCursorShape(entry);
    WriteLine(console, "ENTRY");
    console.ReadKey();
    return console.GetCursorShape() == entry ? 0 : 3;
  });
  ASSERT_TRUE(term.WaitForText("INSERT"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.CursorShape(), 1);  // block
  EXPECT_FALSE(term.CursorBlink());  // steady: unlike the terminal's default
  term.Send("x");
  ASSERT_TRUE(term.WaitForText("ENTRY"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_TRUE(term.CursorBlink());  // the terminal's default shape again
  term.Send("x");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
}

TEST(TerminalConsoleScreen, LinuxConsoleGetsItsOwnCursorSizesAndBoldForBright) {
  VtermTerminal term([] {
    setenv("TERM", "linux", 1);
    {
      TerminalConsole console(0, 1);
      if (!StartScreen(console)) return 2;
      console.SetCursorShape({3, 7});
      console.SetTextColor(14);
      console.Write("Y");
      console.SetTextColor(6);
      WriteLine(console, "B");
    }
    return 0;
  });
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  const auto yellow = term.CellAt(1, 1);
  EXPECT_EQ(yellow.foreground, 3);
  EXPECT_TRUE(yellow.bold);
  const auto brown = term.CellAt(1, 2);
  EXPECT_EQ(brown.foreground, 3);
  EXPECT_FALSE(brown.bold);
  const std::string& out = term.Output();
  EXPECT_NE(out.find("\x1b[?6c"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?0c"), std::string::npos);
  EXPECT_EQ(out.find(" q"), std::string::npos) << "no DECSCUSR: the Linux console would print it";
}

// --- Plain line reads ---

TEST(TerminalConsoleLine, ReadsAPlainLineWithEchoAndLimit) {
  VtermTerminal term([] {
    TerminalConsole console(0, 1);
    if (!StartScreen(console)) return 2;
    console.SetInterruptKey(false);
    console.Write("Name: ");
    const auto line = console.ReadPlainLine(5);
    const int row = console.Row(), column = console.Column();
    WriteLine(console, "[" + line.value_or("<none>") + "] at " + std::to_string(row) + "," +
                           std::to_string(column));
    console.ReadKey();
    return 0;
  });
  ASSERT_TRUE(term.WaitForText("Name:"));
  term.Send("ab\x03\x1b[Acdefg\x7f\r");  // Ctrl-C and Up ignored; f, g beyond the limit
  ASSERT_TRUE(term.WaitForText("] at"));
  ASSERT_TRUE(term.WaitForKeyWait());
  EXPECT_EQ(term.RowText(1), "Name: abcd");
  EXPECT_EQ(term.RowText(2), "[abcd] at 2,1");
  EXPECT_EQ(term.BellCount(), 2);
  term.Send("x");
  ASSERT_TRUE(term.WaitForExit());
}

TEST(TerminalConsoleLine, InterruptKeyEndsThePlainReadAndGivesTheTerminalBack) {
  VtermTerminal term([] {
    TerminalConsole console(0, 1);
    if (!StartScreen(console)) return 2;
    console.SetInterruptKey(true);
    console.SetCursorShape({3, 7});
    console.Write("Overwrite? ");
    console.ReadPlainLine(10);
    WriteLine(console, "NOT INTERRUPTED");
    return 0;
  });
  ASSERT_TRUE(term.WaitForText("Overwrite?"));
  ASSERT_TRUE(term.WaitFor([&] { return (term.Termios().c_lflag & ICANON) == 0; }, "raw mode"));
  term.Send("y\x03");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.TermSignal(), SIGINT);
  EXPECT_EQ(term.ScreenText().find("NOT INTERRUPTED"), std::string::npos);
  const termios t = term.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_TRUE(term.CursorBlink());
  EXPECT_EQ(term.CursorRow(), 2);  // below the row written
  EXPECT_EQ(term.CursorColumn(), 1);
}

// --- Giving the terminal back ---

// After the console is gone, the child writes plainly: the text must come out in the default
// colours, below the last row written, with the whole screen scrolling again.
void WriteAfterwards() {
  const std::string text = "AFTERWARDS\n";
  [[maybe_unused]] const ssize_t done = write(1, text.data(), text.size());
}

TEST(TerminalConsoleRestore, NormalEndGivesTheTerminalBack) {
  VtermTerminal term([] {
    {
      TerminalConsole console(0, 1);
      if (!StartScreen(console)) return 2;
      console.SetTextColor(14 + 128);
      console.SetTextBackground(4);
      WriteLine(console, "BANNER");
      console.SetWindow(4, 24);
      console.SetCursorShape({3, 7});
      for (int i = 1; i <= 6; ++i) WriteLine(console, "row " + std::to_string(i));
      console.Write("last, unfinished");
      console.ReadKey();
    }
    WriteAfterwards();
    return 0;
  });
  ASSERT_TRUE(term.WaitForText("last, unfinished"));
  const termios raw = term.Termios();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
  term.Send("x");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  const termios t = term.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_TRUE(t.c_iflag & ICRNL);
  EXPECT_EQ(term.RowText(10), "last, unfinished");
  EXPECT_EQ(term.RowText(11), "AFTERWARDS");
  const auto cell = term.CellAt(11, 1);
  EXPECT_EQ(cell.foreground, -1);
  EXPECT_EQ(cell.background, -1);
  EXPECT_FALSE(cell.blink);
  EXPECT_TRUE(term.CursorBlink());
  EXPECT_TRUE(term.CursorVisible());
}

TEST(TerminalConsoleRestore, ScrollRegionIsResetAtTheEnd) {
  VtermTerminal term([] {
    {
      TerminalConsole console(0, 1);
      if (!StartScreen(console)) return 2;
      WriteLine(console, "BANNER");
      console.SetWindow(4, 24);
      for (int i = 1; i <= 30; ++i) WriteLine(console, "row " + std::to_string(i));
    }
    // At the bottom row, line feeds scroll the whole screen now, the banner with it.
    const std::string feeds = "\x1b[24;1H\n\n\n\nTAIL";
    [[maybe_unused]] const ssize_t done = write(1, feeds.data(), feeds.size());
    return 0;
  });
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(24), "TAIL");
  EXPECT_EQ(term.ScreenText().find("BANNER"), std::string::npos);
}

class TerminalConsoleSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminalConsoleSignal, SignalGivesTheTerminalBack) {
  VtermTerminal term([] {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave a core file
    TerminalConsole console(0, 1);
    if (!StartScreen(console)) return 2;
    WriteLine(console, "BANNER");
    console.SetWindow(4, 24);
    console.SetTextColor(14 + 128);
    console.SetCursorShape({3, 7});
    console.Write("WAITING");
    console.ReadKey();
    return 0;
  });
  ASSERT_TRUE(term.WaitForText("WAITING"));
  term.Signal(GetParam());
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.TermSignal(), GetParam());
  const termios t = term.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_TRUE(term.CursorBlink());
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.CursorRow(), 5);
  EXPECT_EQ(term.CursorColumn(), 1);
  EXPECT_NE(term.Output().find("\x1b[r"), std::string::npos) << "scroll region reset";
  EXPECT_EQ(term.Output().substr(term.Output().size() - 2), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalConsoleSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGILL),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// exit() without unwinding and an uncaught error (abort) give the terminal back too.
class TerminalConsoleAbruptEnd : public ::testing::TestWithParam<bool> {};

TEST_P(TerminalConsoleAbruptEnd, GivesTheTerminalBack) {
  const bool uncaught = GetParam();
  VtermTerminal term([uncaught] {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    auto* console = new TerminalConsole(0, 1);  // never destroyed: only exit's handlers run
    if (!StartScreen(*console)) return 2;
    console->SetWindow(4, 24);
    console->SetCursorShape({3, 7});
    WriteLine(*console, "ENDING");
    if (uncaught) throw std::runtime_error("uncaught");
    std::exit(0);
  });
  ASSERT_TRUE(term.WaitForExit());
  if (uncaught) {
    EXPECT_EQ(term.TermSignal(), SIGABRT);
  } else {
    EXPECT_EQ(term.ExitCode(), 0);
  }
  const termios t = term.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(term.CursorBlink());
  EXPECT_EQ(term.CursorRow(), 5);
  EXPECT_NE(term.Output().find("\x1b[r"), std::string::npos) << "scroll region reset";
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalConsoleAbruptEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "UncaughtError" : "Exit");
                         });

// --- The console factory ---

TEST(ConsoleFactory, TerminalModeOnlyWhenInputAndOutputAreTerminals) {
  VtermTerminal term([] {
    std::string kinds;
    {
      const auto console = platform::OpenConsole();
      kinds += dynamic_cast<TerminalConsole*>(console.get()) != nullptr ? "terminal" : "other";
    }
    const int savedInput = dup(0);
    int ends[2];
    if (pipe(ends) != 0) return 4;
    dup2(ends[0], 0);
    {
      const auto console = platform::OpenConsole();
      kinds +=
          dynamic_cast<platform::StreamConsole*>(console.get()) != nullptr ? " stream" : " other";
    }
    dup2(savedInput, 0);
    kinds += "\n";
    [[maybe_unused]] const ssize_t done = write(1, kinds.data(), kinds.size());
    return 0;
  });
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.RowText(1), "terminal stream");
}

// --- Too small a terminal ---

class TerminalConsoleTooSmall : public ::testing::TestWithParam<TerminalSize> {};

TEST_P(TerminalConsoleTooSmall, RefusesInOneLineAndChangesNothing) {
  VtermTerminal term(
      [] {
        TerminalConsole console(0, 1);
        console.Write("usage text first");
        console.WriteLineEnd();
        if (console.EnterScreenMode()) return 1;
        return 3;
      },
      GetParam());
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 3);
  EXPECT_EQ(term.RowText(1), "usage text first");
  EXPECT_NE(term.RowText(2).find("too small"), std::string::npos) << term.ScreenText();
  EXPECT_EQ(term.RowText(3), "");
  EXPECT_EQ(term.Output().find("\x1b["), std::string::npos) << "no control sequences";
  const termios t = term.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalConsoleTooSmall,
                         ::testing::Values(TerminalSize{24, 79}, TerminalSize{23, 80},
                                           TerminalSize{20, 70}),
                         [](const ::testing::TestParamInfo<TerminalSize>& param) {
                           return std::to_string(param.param.rows) + "x" +
                                  std::to_string(param.param.columns);
                         });

}  // namespace
