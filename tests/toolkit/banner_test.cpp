#include "toolkit/banner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"

namespace toolkit {
namespace {

using testing_support::FixedClock;
using testing_support::NoPrinter;

struct BannerFixture : ::testing::Test {
  platform::ScreenModel screen;
  FixedClock clock;
  NoPrinter printer;
  Session session{screen, clock, printer, Real6()};
};

// Parentheses matter: in braces, 80 and '\xCD' would be taken as two characters.
const std::string kRule(80, '\xCD');

TEST_F(BannerFixture, ThreeRowsFromTheTopAndTheCursorOnRowFour) {
  ShowBanner(session, "ZOLTA", "1.1", "24-Mar-90");
  const std::string row1 = screen.RowText(1);
  const std::string row2 = screen.RowText(2);
  EXPECT_EQ(row1.rfind("ZOLTA, Ver 1.1", 0), 0u) << row1;
  EXPECT_EQ(row1.substr(row1.size() - AuthorName().size()), AuthorName().str());
  EXPECT_LE(row1.size(), 80u);
  ASSERT_GE(row2.size(), 13u);
  // Nine characters of date, filled up to 13 columns with four blanks in front.
  EXPECT_EQ(row2.substr(row2.size() - 13), "    24-Mar-90");
  EXPECT_LE(row2.size(), 80u);
  EXPECT_EQ(screen.RowText(3), kRule);
  EXPECT_EQ(screen.RowText(4), "");
  EXPECT_EQ(screen.Row(), 4);
  EXPECT_EQ(screen.Column(), 1);
  // Stream mode shows the two ended rows and the rule as the third row.
  EXPECT_EQ(screen.Transcript(), row1 + "\n" + row2 + "\n" + kRule + "\n");
}

TEST_F(BannerFixture, AddressAndDateLayout) {
  ShowBanner(session, "PRAXEN", "1.1", "24-Mar-90");
  const std::string address = screen.RowText(2).substr(0, screen.RowText(2).size() - 13);
  ASSERT_FALSE(address.empty());
  EXPECT_NE(address.back(), ' ');
  EXPECT_EQ(screen.RowText(1).rfind("PRAXEN, Ver 1.1", 0), 0u);

  // Long dates stand directly behind the address text; short ones end 13 columns behind it.
  const struct {
    const char* date;
    std::string tail;
  } rows[] = {{"1234567890123", "1234567890123"},
              {"12345678901234", "12345678901234"},
              {"X", std::string(12, ' ') + "X"},
              {"", ""}};
  for (const auto& row : rows) {
    platform::ScreenModel other;
    Session s{other, clock, printer, Real6()};
    ShowBanner(s, "ZOLTA", "1.1", row.date);
    EXPECT_EQ(other.RowText(2), address + row.tail) << row.date;
    EXPECT_EQ(other.RowText(3), kRule);
    EXPECT_EQ(other.Row(), 4);
  }
}

TEST_F(BannerFixture, AuthorNameIsTheEndOfTheCredits) {
  EXPECT_FALSE(AuthorName().empty());
  ShowBanner(session, "ZOLTA", "1.1", "24-Mar-90");
  // zolta's report head carries the name with the longest date and the time; 80 columns.
  const std::string head =
      "ZOLTA for PC compatibles by " + AuthorName().str() + ", Wed-30-September-2026 23:59:59";
  EXPECT_LE(head.size(), 80u) << head;
}

TEST_F(BannerFixture, WrittenInTheCallersColours) {
  screen.SetTextColor(11);
  screen.SetTextBackground(2);
  ShowBanner(session, "ZOLTA", "1.1", "24-Mar-90");
  EXPECT_EQ(screen.At(1, 1).color, 11);
  // The last cell of the rule: the background has to reach the right edge.
  EXPECT_EQ(screen.At(3, 80).background, 2);
  EXPECT_EQ(screen.TextColor(), 11);
}

}  // namespace
}  // namespace toolkit
