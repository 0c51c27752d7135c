// zolta on a real terminal: a pseudo-terminal with libvterm as the emulator, reading the screen
// cells, colours and the terminal mode left behind.
#include <termios.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/vterm_terminal.h"

namespace {

using testing_support::TempDir;
using testing_support::TerminalSize;
using testing_support::VtermTerminal;

// The palette index a terminal shows for a console colour (console yellow 14 is bright ANSI
// yellow 11, light cyan 11 is bright ANSI cyan 14).
int PaletteIndex(int consoleColor) {
  // The table swaps bits 0 and 2 of the low three: console blue is 1 and red is 4, while ANSI has
  // red at 1 and blue at 4. Bit 3 is the intensity in both schemes, so it is added back as 8.
  // Console 14 is 8 + 6, and kAnsi[6] + 8 gives 11.
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[consoleColor & 7] + ((consoleColor & 8) != 0 ? 8 : 0);
}

// Works on whole strings, so a multi-byte UTF-8 character can be repeated. A count of zero or less
// gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// 80 columns but 240 bytes, since the character takes three bytes in UTF-8. It is compared with
// the row text, which is UTF-8 too.
const std::string kDoubleRule = Repeat("\xE2\x95\x90", 80);  // ═ in UTF-8

TEST(ZoltaTerminal, StartUpScreenHasBannerHeapLineAndCyanHelpBox) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path());
  ASSERT_TRUE(term.WaitForText("INPUT FROM FILE"));
  EXPECT_EQ(term.RowText(1).rfind("ZOLTA, Ver 1.1", 0), 0u);
  EXPECT_NE(term.RowText(2).find("24-Mar-90"), std::string::npos);
  EXPECT_EQ(term.RowText(3), kDoubleRule);
  EXPECT_EQ(term.RowText(4).rfind("HEAP AVAILABLE: ", 0), 0u);
  EXPECT_NE(term.RowText(4).find(", REQUIRED: 26600"), std::string::npos);
  EXPECT_EQ(term.RowText(6), "\xE2\x94\x82 Enter ? for information on any item below \xE2\x94\x82");
  for (int row = 5; row <= 7; ++row) {
    EXPECT_EQ(term.CellAt(row, 1).foreground, PaletteIndex(11)) << row;
    EXPECT_EQ(term.CellAt(row, 45).foreground, PaletteIndex(11)) << row;
  }
  EXPECT_EQ(term.CellAt(4, 1).foreground, PaletteIndex(14));
  EXPECT_EQ(term.CellAt(1, 1).foreground, PaletteIndex(14));
  EXPECT_EQ(term.RowText(8), "INPUT FROM FILE (n,Y)?");
  EXPECT_EQ(term.CellAt(8, 1).foreground, PaletteIndex(14));
  EXPECT_EQ(term.CursorRow(), 8);
  EXPECT_EQ(term.CursorColumn(), 24);
  term.Send("\x03");
  ASSERT_TRUE(term.WaitForText("Press ESC"));
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_TRUE(term.Termios().c_lflag & ICANON);  // the terminal is given back
  EXPECT_TRUE(term.Termios().c_lflag & ECHO);
}

// The scrolling part is rows 4 to 24. The banner in rows 1 to 3 is checked both at the pause and
// after the last report line.
TEST(ZoltaTerminal, KeyboardReportScrollsInsideTheWindowWhileTheBannerStays) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path());
  ASSERT_TRUE(term.WaitForText("INPUT FROM FILE"));
  term.Send("n\r");
  // Seven variables: every equation takes a "ROW" line and two lines, so the listing scrolls
  // the window and pauses after the fifth equation.
  const char* rows[] = {"A=1", "B=2", "C=3", "D=4", "E=5", "F=6", "G=7", "END"};
  // One equation per variable with its own value, so that a listed row can be told from its
  // neighbours. "END" closes the entry.
  for (const char* row : rows) {
    term.Send(std::string(row) + "\r");
  }
  ASSERT_TRUE(term.WaitForPrompt("TO CONTINUE: PRESS"));
  // The bytes after "PRESS " are a left guillemet, a double horizontal line and a double corner,
  // which together draw an Enter arrow.
  EXPECT_EQ(term.RowText(24), "TO CONTINUE: PRESS \xC2\xAB\xE2\x95\x90\xE2\x95\x9D");
  EXPECT_EQ(term.RowText(1).rfind("ZOLTA, Ver 1.1", 0), 0u);
  EXPECT_EQ(term.RowText(3), kDoubleRule);
  // The fifth equation, E = 5, just above the pause.
  EXPECT_EQ(term.RowText(21), "ROW 5");
  // Six coefficients fit on a line, 6 x 13 = 78 columns. The 1 of E stands in the fifth field, and
  // the coefficient of G, the seventh, falls alone on the next line.
  EXPECT_EQ(term.RowText(22),
            "       0.0000       0.0000       0.0000       0.0000       1.0000       0.0000");
  EXPECT_EQ(term.RowText(23), "       0.0000");
  term.Send("\r");  // the listing goes on
  ASSERT_TRUE(term.WaitForText("RIGHT-HAND SIDES"));
  ASSERT_TRUE(term.WaitForPrompt("TO CONTINUE"));
  term.Send("\r");  // after the listing
  ASSERT_TRUE(term.WaitForText("THE SOLUTION"));
  ASSERT_TRUE(term.WaitForPrompt("TO CONTINUE"));
  term.Send("\r");  // before the inaccuracy
  ASSERT_TRUE(term.WaitForText("INACCURACY OF THE SOLUTION =  0.0000000000E+00"));
  ASSERT_TRUE(term.WaitForText("AGAIN (from beginning) (N,y)?"));
  EXPECT_EQ(term.RowText(1).rfind("ZOLTA, Ver 1.1", 0), 0u);
  term.Send("n\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  // The stamp stays visible on the last row written.
  EXPECT_NE(term.ScreenText().find(" DATE: "), std::string::npos);
}

// X is about 5E14 and Y is one less. At that size both are held as the same number, so X - Y gives
// 0 instead of 1 and the reported inaccuracy is 1.
TEST(ZoltaTerminal, WarningBlinksInYellow) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path());
  ASSERT_TRUE(term.WaitForText("INPUT FROM FILE"));
  term.Send("n\rX+Y=1000000000000000\rX-Y=1\rEND\r");
  ASSERT_TRUE(term.WaitForPrompt("TO CONTINUE"));
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("THE SOLUTION"));
  ASSERT_TRUE(term.WaitForPrompt("TO CONTINUE"));
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("WARNING!"));
  // Row 0 does not exist on the screen, so it stands for "not found". The search starts at row 4,
  // below the banner.
  int row = 0;
  for (int r = 4; r <= 24; ++r) {
    if (term.RowText(r).find("WARNING!") != std::string::npos) row = r;
  }
  ASSERT_GT(row, 0);
  const std::string text = term.RowText(row);
  EXPECT_EQ(text, "INACCURACY OF THE SOLUTION =  1.0000000000E+00   WARNING!");
  // find counts from 0 and the columns from 1. The row is plain ASCII, so bytes and columns agree:
  // the word starts at offset 49, column 50.
  const int at = static_cast<int>(text.find("WARNING!")) + 1;
  EXPECT_TRUE(term.CellAt(row, at).blink);
  EXPECT_EQ(term.CellAt(row, at).foreground, PaletteIndex(14));
  EXPECT_FALSE(term.CellAt(row, 1).blink);
  ASSERT_TRUE(term.WaitForText("AGAIN (from beginning)"));
  EXPECT_FALSE(term.CellAt(row + 1, 1).blink);  // normal colours after the line end
  EXPECT_EQ(term.CellAt(row + 1, 1).foreground, PaletteIndex(14));
  term.Send("n\r");
  ASSERT_TRUE(term.WaitForExit());
}

TEST(ZoltaTerminal, NextProblemClearsTheWindowAndKeepsTheBanner) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path());
  ASSERT_TRUE(term.WaitForText("INPUT FROM FILE"));
  term.Send("n\rX=1\rEND\r");
  ASSERT_TRUE(term.WaitForPrompt("TO CONTINUE"));
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("THE SOLUTION"));
  ASSERT_TRUE(term.WaitForPrompt("TO CONTINUE"));
  term.Send("\r");
  ASSERT_TRUE(term.WaitForText("AGAIN (from beginning) (N,y)?"));
  term.Send("y\r");
  ASSERT_TRUE(term.WaitForText("INPUT FROM FILE (N,y)?"));
  EXPECT_EQ(term.RowText(1).rfind("ZOLTA, Ver 1.1", 0), 0u);
  EXPECT_EQ(term.RowText(3), kDoubleRule);
  EXPECT_EQ(term.RowText(4), "INPUT FROM FILE (N,y)?");
  for (int row = 5; row <= 24; ++row) EXPECT_EQ(term.RowText(row), "") << row;
  EXPECT_EQ(term.CursorRow(), 4);
  term.Send("\x03");
  ASSERT_TRUE(term.WaitForText("Press ESC"));
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
}

TEST(ZoltaTerminal, InformationAndUsageLeaveTheScreenModeAlone) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"?"}, std::vector<std::string>{"/?"}}) {
    VtermTerminal term(ZOLTA_BIN, args, dir.path());
    ASSERT_TRUE(term.WaitForExit());
    EXPECT_EQ(term.ExitCode(), args[0] == "?" ? 0 : 1) << args[0];
    // Plain text only: no mode, scroll region, colour or clearing sequences.
    EXPECT_EQ(term.Output().find("\x1b["), std::string::npos) << args[0];
    EXPECT_NE(term.ScreenText().find("Usage: ZOLTA"), std::string::npos);
    EXPECT_TRUE(term.Termios().c_lflag & ICANON);
  }
}

// A larger terminal full of an earlier command's output: all of it is cleared, and the program
// keeps to the top-left 80x24.
TEST(ZoltaTerminal, LargerTerminalIsClearedWhole) {
  TempDir dir;
  const std::string script = "for i in $(seq 40); do printf '%0119d\\n' $i; done; exec \"$ZOLTA\"";
  VtermTerminal term("/bin/bash", {"-c", script}, dir.path(), TerminalSize{40, 120},
                     {std::string("ZOLTA=") + ZOLTA_BIN});
  ASSERT_TRUE(term.WaitForPrompt("INPUT FROM FILE"));
  EXPECT_EQ(term.RowText(1).rfind("ZOLTA, Ver 1.1", 0), 0u);
  EXPECT_EQ(term.RowText(3), kDoubleRule);
  EXPECT_EQ(term.ScreenText().find("000"), std::string::npos) << term.ScreenText();
  for (int row = 25; row <= 40; ++row) EXPECT_EQ(term.RowText(row), "") << row;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 81; column <= 120; ++column) {
      ASSERT_EQ(term.CellAt(row, column).text, "") << row << "," << column;
    }
  }
  term.Send("\x03");
  ASSERT_TRUE(term.WaitForText("Press ESC"));
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
}

TEST(ZoltaTerminal, TooSmallTerminalEndsWithExitCodeOne) {
  TempDir dir;
  // One column short of the 80 needed, with the height just right, so the width alone decides. The
  // run must end by itself, before the heap line is shown and with line input still on.
  VtermTerminal term(ZOLTA_BIN, {}, dir.path(), TerminalSize{24, 79});
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_EQ(term.ScreenText().find("HEAP AVAILABLE"), std::string::npos);
  EXPECT_TRUE(term.Termios().c_lflag & ICANON);
}

}  // namespace
