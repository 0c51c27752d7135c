// ListMatrix on the screen model and into an output: six numbers a line, a "ROW i" heading
// for wide matrices, and on the screen a pause once more than ten lines of numbers stand.
#include "matrix/matrix_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/session.h"

namespace matrix {
namespace {

using testing_support::StringOutput;
using toolkit::Real6;

const std::string kPause = "TO CONTINUE: PRESS \xae\xcd\xbc\n";

// Element (i, j) is i * 100 + j, so every field tells where it came from.
Matrix Numbered(int rows, int columns) {
  Matrix m;
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= columns; ++j) m.At(i, j) = Real6::FromInt(i * 100 + j);
  }
  return m;
}

std::string Field(int i, int j) {
  const std::string number = std::to_string(i * 100 + j) + ".0000";
  return std::string(12 - number.size(), ' ') + number;
}

// The listing as written: for each row its heading (wide matrices) and its lines of six.
std::string Expected(int rows, int columns, bool pauses = false) {
  std::string text;
  int lines = 0;
  for (int i = 1; i <= rows; ++i) {
    if (columns > 6) text += "ROW " + std::to_string(i) + "\n";
    for (int j = 1; j <= columns; ++j) {
      text += " " + Field(i, j);
      if (j % 6 == 0 || j == columns) {
        text += "\n";
        ++lines;
      }
    }
    if (pauses && lines > 10) {
      text += kPause;
      lines = 0;
    }
  }
  return text;
}

struct Listing {
  platform::ScreenModel screen;
  testing_support::FixedClock clock;
  testing_support::NoPrinter printer;
  toolkit::Session session{screen, clock, printer, Real6()};
  explicit Listing(std::string keys = {}) : screen(std::move(keys)) {}
  // Lists m into output, or on the screen when output is null.
  void List(platform::TextOutput* output, std::int16_t rows, std::int16_t columns,
            const Matrix& m) {
    const toolkit::CountedString name("OUT.TXT");
    toolkit::OutputTarget target(session, output, name);
    ListMatrix(target, rows, columns, m);
  }
};

struct Shape {
  int rows;
  int columns;
};

TEST(ListMatrix, LinesOfSixWithRowHeadingsBeyondSixColumns) {
  const Shape shapes[] = {{1, 1}, {2, 3}, {1, 6}, {3, 6}, {1, 7}, {2, 12}, {2, 13}, {4, 25}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.columns));
    Listing run;
    StringOutput out;
    run.List(&out, static_cast<std::int16_t>(s.rows), static_cast<std::int16_t>(s.columns),
             Numbered(s.rows, s.columns));
    EXPECT_EQ(out.text, Expected(s.rows, s.columns));
    EXPECT_EQ(run.screen.Transcript(), "");  // nothing on the screen when listing to a file
  }
}

TEST(ListMatrix, TheFieldIsTwelveWideBehindOneBlank) {
  Listing run;
  StringOutput out;
  Matrix m;
  m.At(1, 1) = Real6::Constant("-2.5");
  m.At(1, 2) = Real6::Constant("1000000");
  m.At(1, 3) = Real6::Constant("2.0E37");
  run.List(&out, 1, 3, m);
  EXPECT_EQ(out.text, "      -2.5000  1.00000E+06 *******.****\n");
}

// The pause counts lines of numbers only (not the headings) and comes after the row that
// passed ten, on the screen only.
TEST(ListMatrix, OnTheScreenPausesOnceMoreThanTenLinesStand) {
  const Shape shapes[] = {{10, 1}, {11, 1}, {25, 1}, {25, 6}, {6, 7}, {5, 13}, {25, 25}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.columns));
    Listing run(std::string(25, '\r'));
    run.List(nullptr, static_cast<std::int16_t>(s.rows), static_cast<std::int16_t>(s.columns),
             Numbered(s.rows, s.columns));
    EXPECT_EQ(run.screen.Transcript(), Expected(s.rows, s.columns, true));
  }
}

TEST(ListMatrix, ToAFileNeverPauses) {
  Listing run;
  StringOutput out;
  run.List(&out, 25, 25, Numbered(25, 25));
  EXPECT_EQ(out.text, Expected(25, 25));
  EXPECT_EQ(run.screen.KeysLeft(), 0u);
  EXPECT_EQ(run.screen.Transcript(), "");
}

TEST(ListMatrix, TheLastRowsStandOnTheScreenAsTheyWereListed) {
  Listing run;
  run.List(nullptr, 2, 7, Numbered(2, 7));
  EXPECT_EQ(run.screen.RowText(run.screen.Row() - 1), " " + Field(2, 7));
  EXPECT_EQ(run.screen.RowText(run.screen.Row() - 3), "ROW 2");
}

}  // namespace
}  // namespace matrix
