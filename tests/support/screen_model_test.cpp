/*
 * Checks the in-memory console from outside: each test starts with a fresh ScreenModel, makes a
 * few console calls and compares what its getters and reads return. Rows and columns count from 1.
 */
#include "tests/support/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ScreenModel;

TEST(ScreenModel, WritesCellsWithColoursAndMovesTheCursor) {
  ScreenModel screen;
  screen.SetTextColor(11 + 128);
  screen.SetTextBackground(1);
  screen.Write("AB");
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 3);
  const ScreenModel::Cell cell = screen.At(1, 2);
  EXPECT_EQ(cell.ch, 'B');
  EXPECT_EQ(cell.color, 11 + 128);
  EXPECT_EQ(cell.background, 1);
  EXPECT_EQ(screen.At(1, 3).ch, ' ');
  // An unwritten cell keeps the starting colour 14, not the 139 set above.
  EXPECT_EQ(screen.At(1, 3).color, 14);
  screen.MoveToColumn(1);
  screen.Write("x");
  EXPECT_EQ(screen.RowText(1), "xB");
}

TEST(ScreenModel, Column80WrapsToTheNextRow) {
  ScreenModel screen;
  screen.Write(std::string(80, 'a'));
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Column(), 1);
  screen.Write("b");
  EXPECT_EQ(screen.RowText(1), std::string(80, 'a'));
  EXPECT_EQ(screen.RowText(2), "b");
  // The 80th character already moved the cursor down, so "b" needs no line end, and the transcript
  // breaks at the same place.
  EXPECT_EQ(screen.Transcript(), std::string(80, 'a') + "\nb");
}

TEST(ScreenModel, WindowScrollsWhileTheRowsOutsideStay) {
  ScreenModel screen;
  screen.Write("banner");
  screen.SetWindow(4, 6);
  EXPECT_EQ(screen.Row(), 4);
  // The end of "three" on row 6 scrolls once, leaving two, three and a blank row; the end of
  // "four" scrolls again, leaving three, four and a blank row.
  for (const char* line : {"one", "two", "three", "four"}) {
    screen.Write(line);
    screen.WriteLineEnd();
  }
  EXPECT_EQ(screen.RowText(1), "banner");
  EXPECT_EQ(screen.RowText(4), "three");
  EXPECT_EQ(screen.RowText(5), "four");
  EXPECT_EQ(screen.RowText(6), "");
  EXPECT_EQ(screen.RowText(7), "");
  EXPECT_EQ(screen.Row(), 6);
  // Writing past column 80 on the window's bottom row scrolls too.
  screen.Write(std::string(81, 'z'));
  EXPECT_EQ(screen.RowText(4), "four");
  EXPECT_EQ(screen.RowText(5), std::string(80, 'z'));
  EXPECT_EQ(screen.RowText(6), "z");
}

TEST(ScreenModel, ClearScreenClearsTheWindowOnly) {
  ScreenModel screen;
  screen.Write("banner");
  screen.WriteLineEnd();
  screen.SetWindow(2, 25);
  screen.Write("text");
  screen.ClearScreen();
  EXPECT_EQ(screen.RowText(1), "banner");
  EXPECT_EQ(screen.RowText(2), "");
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Column(), 1);
}

TEST(ScreenModel, TranscriptShowsFinishedRowsAndBells) {
  ScreenModel screen;
  screen.Write("draft");
  screen.MoveToColumn(1);
  screen.Write("final   ");
  screen.Bell();
  screen.WriteLineEnd();
  screen.Write("open ");
  // The bell sounded while the row was unfinished, so '\a' comes before "final"; the blanks after
  // "final" and "open" are trimmed.
  EXPECT_EQ(screen.Transcript(), "\afinal\nopen");
  EXPECT_EQ(screen.BellCount(), 1);
}

TEST(ScreenModel, ScriptedKeysAndPlainLines) {
  // The explicit length 3 keeps the zero byte, at which a plain literal would end.
  ScreenModel screen(std::string("a\0\x48", 3));
  screen.AddKeys("yes\rnext");
  EXPECT_TRUE(screen.EnterScreenMode());
  EXPECT_EQ(screen.ReadKey(), 'a');
  EXPECT_EQ(screen.ReadKey(), 0);
  EXPECT_EQ(screen.ReadKey(), 72);
  screen.Write("Q? ");
  EXPECT_EQ(screen.ReadPlainLine(80), "yes");
  EXPECT_EQ(screen.Row(), 2);
  // "next" is cut to two characters and "xt" is lost with it, so no key is waiting below.
  EXPECT_EQ(screen.ReadPlainLine(2), "ne");
  EXPECT_EQ(screen.Transcript(), "Q? yes\nne\n");
  EXPECT_FALSE(screen.KeyWaiting());
  EXPECT_EQ(screen.ReadKey(), platform::kEndOfInput);
  EXPECT_FALSE(screen.ReadPlainLine(80).has_value());
}

TEST(ScreenModel, CursorShapeIsKept) {
  ScreenModel screen;
  EXPECT_EQ(screen.GetCursorShape(), (platform::CursorShape{6, 7}));
  screen.SetCursorShape({3, 7});
  EXPECT_EQ(screen.GetCursorShape(), (platform::CursorShape{3, 7}));
}

}  // namespace
