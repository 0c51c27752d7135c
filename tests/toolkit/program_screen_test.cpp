// The screen of a run: the normal colours, the banner on rows 1 to 3 with the window below it,
// and the date and elapsed-time stamp that ends the run on the line it finds.
#include "toolkit/program_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/clock.h"
#include "toolkit/questions.h"

namespace toolkit {
namespace {

struct ProgramScreen : ::testing::Test {
  platform::ScreenModel screen;
  testing_support::FixedClock clock;
  testing_support::NoPrinter printer;
  Session session{screen, clock, printer, SecondsSinceMidnight(clock)};
};

TEST_F(ProgramScreen, TheBannerStandsAboveTheWindowOfRowsFourTo24) {
  screen.SetTextColor(3);
  screen.SetTextBackground(5);
  screen.Write("left by the shell");
  SetUpScreen(session, ProgramIdentity{"PRAXEN", "1.1", "24-Mar-90"});
  EXPECT_EQ(screen.RowText(1).rfind("PRAXEN, Ver 1.1", 0), 0u);
  EXPECT_EQ(screen.RowText(3), std::string(80, '\xCD'));
  EXPECT_EQ(screen.WindowTop(), 4);
  EXPECT_EQ(screen.WindowBottom(), 24);
  EXPECT_EQ(screen.Row(), 4);
  EXPECT_EQ(screen.Column(), 1);
  EXPECT_EQ(screen.TextColor(), kNormalColor);
  EXPECT_EQ(screen.TextBackground(), kBackground);
  for (int row = 4; row <= 24; ++row) EXPECT_EQ(screen.RowText(row), "") << row;
}

TEST_F(ProgramScreen, TheEndOfRunStandsBehindTheLastLineWithoutALineEnd) {
  screen.Write("FILE X READY");
  screen.WriteLineEnd();
  WriteEndOfRun(session);
  const std::string last = screen.RowText(screen.Row());
  EXPECT_EQ(last.rfind(" DATE: ", 0), 0u) << last;
  const std::string elapsed = "   ELAPSED: 00:00:00.00";
  ASSERT_GE(last.size(), elapsed.size());
  EXPECT_EQ(last.substr(last.size() - elapsed.size()), elapsed);
  EXPECT_EQ(screen.Transcript(), "FILE X READY\n" + last);
}

}  // namespace
}  // namespace toolkit
