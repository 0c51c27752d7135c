// praxen on a pseudo-terminal under libvterm: the start-up screen, the plain pause between the
// matrices, the listings with pauses, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "tests/support/program_run.h"
#include "tests/support/vterm_terminal.h"

namespace {

using testing_support::TempDir;
using testing_support::TerminalSize;
using testing_support::VtermTerminal;

// The palette index a terminal shows for a console colour.
int PaletteIndex(int consoleColor) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[consoleColor & 7] + ((consoleColor & 8) != 0 ? 8 : 0);
}

void ExpectTerminalGivenBack(const VtermTerminal& term) {
  const termios t = term.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
}

// Enter at a pause, once the program waits for it: the pause discards keys typed ahead, so the
// key goes only after the output has been quiet for a moment.
// Enter at a pause, once the program waits for it: a pause discards the keys typed ahead.
void PressEnter(VtermTerminal& term) {
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\r");
}

std::string Repeat(const std::string& s, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += s;
  return text;
}

TEST(PraxenTerminal, StartUpScreenWithTheHelpHint) {
  TempDir dir;
  VtermTerminal term(PRAXEN_BIN, {}, dir.path());
  ASSERT_TRUE(term.WaitForRow(7, "ROW01>"));
  EXPECT_EQ(term.RowText(1).substr(0, 15), "PRAXEN, Ver 1.1");
  EXPECT_NE(term.RowText(2).find("24-Mar-90"), std::string::npos);
  EXPECT_EQ(term.RowText(3), Repeat("═", 80));
  EXPECT_EQ(term.RowText(4), "┌──────────────────┐");
  EXPECT_EQ(term.RowText(5), "│ Enter ? for help │");
  EXPECT_EQ(term.RowText(6), "└──────────────────┘");
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(term.CellAt(row, 1).foreground, PaletteIndex(11)) << row;
  }
  EXPECT_EQ(term.CellAt(7, 1).foreground, PaletteIndex(14));
  EXPECT_EQ(term.CellAt(1, 1).foreground, PaletteIndex(14));
  EXPECT_EQ(term.CursorRow(), 7);
  EXPECT_EQ(term.CursorColumn(), 7);

  // Ctrl-C in the line editor asks for the confirmation; Esc ends the run with the stamps.
  term.Send("\x03");
  ASSERT_TRUE(term.WaitForText("Press ESC to confirm, any other key to cancel"));
  ASSERT_TRUE(term.WaitForKeyWait());
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_NE(term.ScreenText().find(" DATE: "), std::string::npos);
  EXPECT_NE(term.ScreenText().find("   ELAPSED: "), std::string::npos);
  ExpectTerminalGivenBack(term);
}

TEST(PraxenTerminal, ThePlainPauseBetweenTheMatrices) {
  TempDir dir;
  VtermTerminal term(PRAXEN_BIN, {}, dir.path());
  ASSERT_TRUE(term.WaitForRow(7, "ROW01>"));
  term.Send("1 2\r");
  ASSERT_TRUE(term.WaitForRow(8, "ROW02>"));
  term.Send("end\r");
  ASSERT_TRUE(term.WaitForRow(9, "TO CONTINUE: PRESS «═╝"));
  term.Send("anything\r");  // a plain line: what is typed is discarded
  ASSERT_TRUE(term.WaitForRow(10, "ROW01>"));
  EXPECT_EQ(term.RowText(9), "TO CONTINUE: PRESS «═╝anything");
  term.Send("3\r4\rEND\r");
  // Each pause flushes the keys typed ahead: Enter goes only after the prompt is shown.
  const std::string pause = "TO CONTINUE: PRESS «═╝";
  ASSERT_TRUE(term.WaitForRow(13, pause));
  PressEnter(term);
  ASSERT_TRUE(term.WaitForRow(14, "       1.0000       2.0000"));
  ASSERT_TRUE(term.WaitForRow(15, pause));
  PressEnter(term);
  ASSERT_TRUE(term.WaitForRow(17, "       4.0000"));
  ASSERT_TRUE(term.WaitForRow(18, pause));
  PressEnter(term);
  ASSERT_TRUE(term.WaitForRow(19, "      11.0000"));
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(20).substr(0, 7), " DATE: ");
  ExpectTerminalGivenBack(term);
}

TEST(PraxenTerminal, CtrlCAtThePlainPauseEndsTheProgramAtOnce) {
  TempDir dir;
  VtermTerminal term(PRAXEN_BIN, {}, dir.path());
  ASSERT_TRUE(term.WaitForRow(7, "ROW01>"));
  term.Send("1\rEND\r");
  ASSERT_TRUE(term.WaitForRow(9, "TO CONTINUE: PRESS «═╝"));
  term.Send("\x03");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ScreenText().find("DATE: "), std::string::npos);  // no stamps on this way out
  ExpectTerminalGivenBack(term);
}

TEST(PraxenTerminal, CtrlCAtTheOverwriteQuestionLeavesTheFileAlone) {
  TempDir dir;
  dir.Write("in.txt", "1\nEND\n2\nEND\n");
  dir.Write("out.txt", "keep\n");
  VtermTerminal term(PRAXEN_BIN, {"in.txt", "out.txt"}, dir.path());
  ASSERT_TRUE(term.WaitForText("OVERWRITE (N,y)?"));
  EXPECT_NE(term.ScreenText().find("ALREADY EXISTS"), std::string::npos);
  term.Send("y\x03");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(dir.Read("out.txt"), "keep\n");
  EXPECT_EQ(term.ScreenText().find("PRAXEN"), std::string::npos);  // no screen was set up
  ExpectTerminalGivenBack(term);
}

TEST(PraxenTerminal, ListingsPauseWithinTheScrollingWindow) {
  // 12 rows of 6 columns: the pause comes after the 11th line of numbers.
  TempDir dir;
  std::string input;
  for (int i = 1; i <= 12; ++i) input += std::to_string(i) + " 0 0 0 0 0\n";
  input += "END\n1\n0\n0\n0\n0\n0\nEND\n";
  dir.Write("in.txt", input);
  VtermTerminal term(PRAXEN_BIN, {"in.txt"}, dir.path());
  ASSERT_TRUE(term.WaitForText("TO CONTINUE: PRESS «═╝"));
  PressEnter(term);
  ASSERT_TRUE(term.WaitForRow(24, "TO CONTINUE: PRESS «═╝"));  // the line editor's pause
  PressEnter(term);
  // The first listing: eleven lines, then the pause on the last row of the window.
  ASSERT_TRUE(term.WaitForRow(
      23, "      11.0000       0.0000       0.0000       0.0000       0.0000       0.0000"));
  ASSERT_TRUE(term.WaitForRow(24, "TO CONTINUE: PRESS «═╝"));
  EXPECT_EQ(term.RowText(13),
            "       1.0000       0.0000       0.0000       0.0000       0.0000       0.0000");
  EXPECT_EQ(term.RowText(1).substr(0, 15), "PRAXEN, Ver 1.1");  // the banner stays
  EXPECT_EQ(term.RowText(3), Repeat("═", 80));
  const std::string pause = "TO CONTINUE: PRESS «═╝";
  PressEnter(term);  // the twelfth line, then the pause after the listing
  ASSERT_TRUE(term.WaitForRow(
      23, "      12.0000       0.0000       0.0000       0.0000       0.0000       0.0000"));
  ASSERT_TRUE(term.WaitForRow(24, pause));
  PressEnter(term);  // the second matrix, 6 by 1, then its pause
  ASSERT_TRUE(term.WaitForRow(23, "       0.0000"));
  ASSERT_TRUE(term.WaitForRow(24, pause));
  PressEnter(term);  // the product, 12 by 1: a pause after eleven lines
  ASSERT_TRUE(term.WaitForRow(23, "      11.0000"));
  ASSERT_TRUE(term.WaitForRow(24, pause));
  PressEnter(term);
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  // The last row written was row 24 of an 80x24 terminal: the line end below it scrolls the
  // whole screen by one row, so the shell's prompt starts on a fresh line.
  EXPECT_EQ(term.RowText(2), Repeat("═", 80));
  EXPECT_EQ(term.RowText(22), "      12.0000");
  EXPECT_EQ(term.RowText(23).substr(0, 7), " DATE: ");
  EXPECT_EQ(term.RowText(24), "");
  ExpectTerminalGivenBack(term);
}

TEST(PraxenTerminal, TheInformationScreenOnAWideTerminal) {
  // Written in the terminal as found: the banner's rule of 80 columns ends its row there too.
  TempDir dir;
  VtermTerminal term(PRAXEN_BIN, {"?"}, dir.path(), TerminalSize{40, 120});
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.RowText(1).substr(0, 15), "PRAXEN, Ver 1.1");
  EXPECT_EQ(term.RowText(3), Repeat("═", 80));
  EXPECT_EQ(term.RowText(4), "");
  EXPECT_EQ(term.RowText(5),
            "Usage: PRAXEN [optional input file name] [optional output file name]");
  EXPECT_EQ(term.RowText(10), "The input can be taken from a file or the keyboard.");
  EXPECT_EQ(term.RowText(21), "    20  !First row");
  EXPECT_EQ(term.RowText(22), "");
  ExpectTerminalGivenBack(term);
}

TEST(PraxenTerminal, ATooSmallTerminalEndsWithExitCodeOne) {
  TempDir dir;
  VtermTerminal term(PRAXEN_BIN, {}, dir.path(), TerminalSize{23, 80});
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_NE(term.ScreenText().find("too small"), std::string::npos) << term.ScreenText();
  EXPECT_EQ(term.ScreenText().find("PRAXEN"), std::string::npos);
  ExpectTerminalGivenBack(term);
}

TEST(PraxenTerminal, UsageAppearsBelowTheCommandWithoutScreenChanges) {
  TempDir dir;
  VtermTerminal term(PRAXEN_BIN, {"a", "b", "c"}, dir.path());
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 1);
  EXPECT_EQ(term.RowText(1), "");
  EXPECT_EQ(term.RowText(2),
            "Usage: PRAXEN [optional input file name] [optional output file name]");
  EXPECT_EQ(term.RowText(3), "   or: PRAXEN ?");
  EXPECT_EQ(term.Output().find("\x1b[2J"), std::string::npos);  // the screen was not cleared
}

}  // namespace
