#include "solver/equation_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_file.h"
#include "solver/problem_tables.h"
#include "tests/support/param_names.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"
#include "toolkit/text_to_real6.h"

namespace solver {
namespace {

using toolkit::CountedString;
using toolkit::Real6;

using testing_support::FixedClock;
using testing_support::NoPrinter;

// A session on the screen model, with the problem tables and everything ReadEquations needs.
struct Harness {
  explicit Harness(std::string keys = {}) : screen(std::move(keys)) {
    ClearProblemTables(coefficients, rightHandSides);
  }

  // From the file, or the keyboard when there is none.
  void Read(platform::TextInput* file) {
    toolkit::RowSource source{file, "EQ.TXT", &recall};
    const EquationsRead read = ReadEquations(
        session, profile, source, {coefficients, rightHandSides, variableNames, rowCoefficients});
    equationCount = read.equationCount;
    failed = read.status == EquationsStatus::kFailed;
    if (read.header) header = *read.header;
  }
  void ReadFile(const std::string& bytes) {
    const auto path = dir.Write("eq.txt", bytes);
    auto [file, error] = platform::TextInput::Open(path.string());
    ASSERT_TRUE(file.has_value());
    Read(&*file);
  }
  void ReadKeyboard() { Read(nullptr); }

  // Collects names from index 1 up to the first empty one, so it relies on the name table being
  // filled without gaps.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int j = 1; j <= kMaxVariables && !variableNames[j].empty(); ++j) {
      names.push_back(variableNames[j].str());
    }
    return names;
  }

  platform::ScreenModel screen;
  FixedClock clock;
  NoPrinter printer;
  toolkit::Session session{screen, clock, printer, Real6()};
  testing_support::TempDir dir;
  toolkit::RowReaderProfile profile = ZoltaRowProfile([](toolkit::Session& s) {
    s.console.Write("HELP");
    s.console.WriteLineEnd();
  });
  toolkit::RowRecall recall{};
  CoefficientTable coefficients;
  RightHandSides rightHandSides;
  VariableNames variableNames;
  RowCoefficients rowCoefficients;
  CountedString header = "old header";
  std::int16_t equationCount = -1;
  bool failed = false;
};

// Row positions count from 1: index 0 is a filler blank, and the rest is padded with blanks to the
// full capacity. For "X=1", X is at index 1 and the digit 1 at index 3. The length is not stored
// here, so callers pass it separately.
toolkit::RowBuffer Buffer(const std::string& text) {
  toolkit::RowBuffer row;
  row.chars = " " + text;
  row.chars.resize(kRowBufferCapacity + 1, ' ');
  return row;
}

Real6 R(const std::string& text) { return Real6::Constant(text); }

// ---------------------------------------------------------------------------------------------
// The rows of the equation format, accepted and refused, with their exact messages.

struct Term {
  std::string name;
  std::optional<std::string> coefficient;  // nullopt: not compared
};

// One row with its expected outcome. The message decides the kind: when it is set, the row must be
// refused and the two fields after it are ignored.
struct RowCase {
  std::string row;                 // a joined row as the row reader delivers it
  std::string message;             // empty for an accepted row
  std::vector<Term> terms = {};    // accepted rows: the terms in row order
  // Left empty on an accepted row, the value is not compared, as for the right-hand side of minus
  // 38 nines.
  std::string rightHandSide = "";  // accepted rows
};

// Index 25 gives Z, 26 gives AA and 30 gives AE, so 30 names end in AD and 31 names in AE. Beyond
// 52 names the second letter would run past Z.
std::string Names(int count) {  // A..Z, then AA, AB, ...
  std::string row;
  for (int k = 0; k < count; ++k) {
    if (k > 0) row += "+";
    if (k < 26) {
      row += static_cast<char>('A' + k);
    } else {
      row += "A";
      row += static_cast<char>('A' + k - 26);
    }
  }
  return row;
}

// The terms that Names(count) must parse to. The naming rule is repeated here, so both functions
// have to change together.
std::vector<Term> NameTerms(int count) {
  std::vector<Term> terms;
  for (int k = 0; k < count; ++k) {
    terms.push_back({k < 26 ? std::string(1, static_cast<char>('A' + k))
                            : "A" + std::string(1, static_cast<char>('A' + k - 26)),
                     "1"});
  }
  return terms;
}

// The two numbers differ by one: 38 nines are still accepted, while 1 with 38 zeros, the first
// number of 39 digits, is refused. The table tries both as a coefficient and as a right-hand side.
const std::string k38 = std::string(38, '9');
const std::string k39 = "1" + std::string(38, '0');

std::vector<RowCase> RowCases() {
  // A term is a number up to the first character that cannot belong to one, then a name up to the
  // next sign or "=". So 2X3Y is 2 times X3Y, and 1E3X is 1 times E3X, since there is no exponent
  // form. Where a row has several faults, the expected message pins the order of the checks:
  // X+X=1/ reports the slash and not the duplicate, "=" alone reports the right-hand side, and
  // A+B+B+A reports A, the earliest name that is repeated.
  return {
      // Accepted.
      {"X=1", "", {{"X", "1"}}, "1"},
      {"2X=4", "", {{"X", "2"}}, "4"},
      {"-X+Y+2Z=8", "", {{"X", "-1"}, {"Y", "1"}, {"Z", "2"}}, "8"},
      {"+X=1", "", {{"X", "1"}}, "1"},
      {".5X=1", "", {{"X", "0.5"}}, "1"},
      {"5.X=1", "", {{"X", "5"}}, "1"},
      {"X=-0", "", {{"X", "1"}}, "0"},
      {"X=+.25", "", {{"X", "1"}}, "0.25"},
      {"X1+X2=3", "", {{"X1", "1"}, {"X2", "1"}}, "3"},
      {"2X3Y=1", "", {{"X3Y", "2"}}, "1"},
      {"1E3X=1", "", {{"E3X", "1"}}, "1"},
      {"0X=1", "", {{"X", "0"}}, "1"},
      {"X.5-007.125Y.=-2.", "", {{"X.5", "1"}, {"Y.", "-7.125"}}, "-2"},
      {"ABCDEFGHIJ=1", "", {{"ABCDEFGHIJ", "1"}}, "1"},
      {"\x8E\x8F+\x99X=1", "", {{"\x8E\x8F", "1"}, {"\x99X", "1"}}, "1"},
      {"XEND+YLOPPU=1", "", {{"XEND", "1"}, {"YLOPPU", "1"}}, "1"},
      {k38 + "X=1", "", {{"X", std::nullopt}}, "1"},
      {"X=-" + k38, "", {{"X", "1"}}, ""},
      {Names(30) + "=1", "", NameTerms(30), "1"},
      // Characters, the "=" and the two sides.
      {"X/2=1", "ILLEGAL CHARACTER /"},
      {"X=1,5", "ILLEGAL CHARACTER ,"},
      {"X(1)=1", "ILLEGAL CHARACTER ("},
      {"X+X=1/", "ILLEGAL CHARACTER /"},
      {"X\x82=1", "ILLEGAL CHARACTER \x82"},
      {"X=1=2", "MISSIGN OR MULTIPLE EQUAL TO (=) SIGN"},
      {"X+Y", "MISSIGN OR MULTIPLE EQUAL TO (=) SIGN"},
      {"X=1=", "MISSIGN OR MULTIPLE EQUAL TO (=) SIGN"},
      {"=5", "LEFT-HAND SIDE MISSING"},
      {"X=", "RIGHT-HAND SIDE MISSING"},
      {"=", "RIGHT-HAND SIDE MISSING"},
      // Numbers.
      {".X=1", "ILLEGAL REAL VALUE ."},
      {"+.X=1", "ILLEGAL REAL VALUE +."},
      {"X=Y", "ILLEGAL REAL VALUE Y"},
      {"X=1E3", "ILLEGAL REAL VALUE 1E3"},
      {"X=1.2.3", "ILLEGAL REAL VALUE 1.2.3"},
      {"X=--5", "ILLEGAL REAL VALUE --5"},
      {"X=5-", "ILLEGAL REAL VALUE 5-"},
      {"X=.", "ILLEGAL REAL VALUE ."},
      {"X=+", "ILLEGAL REAL VALUE +"},
      {"X=1+2", "ILLEGAL REAL VALUE 1+2"},
      {"X+Y=1ABCDEFGHIJK", "ILLEGAL REAL VALUE 1ABCDEFGHIJK"},
      {"2.5.1ABCDEFGHIJKL=3", "ILLEGAL REAL VALUE 2.5.1"},
      {"-1.2.Y=3", "ILLEGAL REAL VALUE -1.2."},
      {k39 + "X=1", "ILLEGAL REAL VALUE " + k39},
      {"X=-" + k39, "ILLEGAL REAL VALUE -" + k39},
      // Terms and names.
      {"X+2=5", "MISSING VARIABLE NAME"},
      {"X+-Y=1", "MISSING VARIABLE NAME"},
      {"X+=5", "MISSING VARIABLE NAME"},
      {"-=5", "MISSING VARIABLE NAME"},
      {"2=3", "MISSING VARIABLE NAME"},
      {"ABCDEFGHIJK=1", "ABCDEFGHIJK EXCEEDS 10 CHARACTERS"},
      {"X+2Y12345678901=1", "Y12345678901 EXCEEDS 10 CHARACTERS"},
      {Names(31) + "=1", "MORE THAN 30 VARIABLES ON A ROW"},
      {"X+X=2", "DUPLICATE X"},
      {"A+B+B+A=1", "DUPLICATE A"},
      {"X+END+X=1", "DUPLICATE X"},
      {"X+END=2", "String END is reserved"},
      {"X+LOPPU=2", "String LOPPU is reserved"},
      {"INACCURACY=3", "String INACCURACY is reserved"},
      {"X+INACCURACY+END=1", "String INACCURACY is reserved"},
      // Names told apart in their 9th and 10th characters, by length, and in code page 437.
      {"ABCDEFGHIJ+ABCDEFGHIK=1", "", {{"ABCDEFGHIJ", "1"}, {"ABCDEFGHIK", "1"}}, "1"},
      {"ABCDEFGH+ABCDEFGHI+ABCDEFGHIJ=1",
       "",
       {{"ABCDEFGH", "1"}, {"ABCDEFGHI", "1"}, {"ABCDEFGHIJ", "1"}},
       "1"},
      {"X+X1+X11=1", "", {{"X", "1"}, {"X1", "1"}, {"X11", "1"}}, "1"},
      {"ABCDEFGHI+ABCDEFGHJ-ABCDEFGHI=1", "DUPLICATE ABCDEFGHI"},
      {"\x8EX+\x99X-\x8EX=1", "DUPLICATE \x8EX"},
      {"EN+ENDX+LOPP+INACCURAC=1",
       "",
       {{"EN", "1"}, {"ENDX", "1"}, {"LOPP", "1"}, {"INACCURAC", "1"}},
       "1"},
  };
}

// GoogleTest finds this function through the namespace of RowCase and uses it to show the
// parameter in its output, instead of dumping the bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << testing_support::ShortText(c.row); }

// The size is compared first because the subtraction is unsigned: with a tail longer than the text
// it would wrap to a huge position, and compare would throw.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class RowTable : public ::testing::TestWithParam<RowCase> {};

// A joined row as the lines of a file: pieces of at most 100 characters, each but the last
// continued with "&" (a file line holds 132).
std::string AsFileLines(const std::string& row) {
  std::string text;
  for (std::size_t at = 0; at < row.size(); at += 100) {
    text += row.substr(at, 100);
    text += at + 100 < row.size() ? "&\n" : "\n";
  }
  return text;
}

// The same row as a one-row file: a refused row ends the reading with its message and a beep;
// an accepted one stands in the tables as equation 1, its terms numbered in row order.
TEST_P(RowTable, ReadFromFile) {
  const RowCase& c = GetParam();
  Harness h;
  h.ReadFile(c.row + "\nEND\n");
  if (!c.message.empty()) {
    EXPECT_TRUE(h.failed);
    EXPECT_EQ(h.screen.Transcript(), "ROW01>" + c.row + "\n" + c.message + "\n\a");
    EXPECT_EQ(h.equationCount, 0);
    EXPECT_TRUE(h.Names().empty());
    EXPECT_EQ(h.coefficients, CoefficientTable());
    return;
  }
  EXPECT_EQ(h.equationCount, 1);
  std::string expected = "ROW01>" + c.row + "\nROW02>END\n";
  if (c.terms.size() != 1) {
    EXPECT_TRUE(h.failed);
    expected += "\aTHE NUMBER OF EQUATIONS 1 AND VARIABLES " + std::to_string(c.terms.size()) +
                " IS NOT THE SAME\n";
  } else {
    EXPECT_FALSE(h.failed);
  }
  EXPECT_EQ(h.screen.Transcript(), expected);
  ASSERT_EQ(h.Names().size(), c.terms.size());
  for (int k = 1; k <= static_cast<int>(c.terms.size()); ++k) {
    const Term& t = c.terms[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(h.variableNames[k].str(), t.name);
    if (t.coefficient) {
      EXPECT_EQ(h.rowCoefficients[k], R(*t.coefficient)) << t.name;
      EXPECT_EQ(h.coefficients[1][k], R(*t.coefficient)) << t.name;
    }
  }
  if (!c.rightHandSide.empty()) {
    EXPECT_EQ(h.rightHandSides[1], R(c.rightHandSide));
    EXPECT_EQ(h.rightHandSides[1].IsNegative(), c.rightHandSide[0] == '-');  // never a -0
  }
}

// At the keyboard a refused row is asked for again under the same number.
TEST_P(RowTable, ReadFromKeyboard) {
  const RowCase& c = GetParam();
  Harness h(c.row + "\rEND\r");
  h.ReadKeyboard();
  if (!c.message.empty()) {
    // The END typed after the refusal closes a problem of no equations, which is not a failure.
    EXPECT_FALSE(h.failed);
    EXPECT_EQ(h.equationCount, 0);
    EXPECT_EQ(h.screen.Transcript(), "ROW01>" + c.row + "\n" + c.message + "\n\aROW01>END\n");
    EXPECT_EQ(h.coefficients, CoefficientTable());
    return;
  }
  EXPECT_EQ(h.equationCount, 1);
  EXPECT_EQ(h.failed, c.terms.size() != 1);
  EXPECT_EQ(h.screen.BellCount(), c.terms.size() != 1 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(EquationRows, RowTable, ::testing::ValuesIn(RowCases()),
                         [](const ::testing::TestParamInfo<RowCase>& p) {
                           // GoogleTest wants these names unique and made of letters, digits and
                           // underscores, which the rows themselves are not, so the index goes in
                           // along with the row.
                           return testing_support::NameFromText(p.index, p.param.row);
                         });

// Number texts longer than the 255 characters that OSARVIFN keeps: digits behind them cannot
// change the value, anything else there refuses the text instead of being dropped unseen.
TEST(ReadEquations, NumberTextsBeyond255Characters) {
  struct Case {
    std::string row;
    std::string message;
    std::string rightHandSide;
  };
  const std::string zeros(300, '0');
  const std::vector<Case> cases = {
      {"X=1." + zeros, "", "1"},
      {"X=1." + zeros + "7", "", "1"},
      {"." + std::string(300, '5') + "X=2", "", "2"},
      {"X=1." + zeros + "Y", "ILLEGAL REAL VALUE " + ("1." + zeros).substr(0, 255), ""},
      {"X=1." + zeros + "+5", "ILLEGAL REAL VALUE " + ("1." + zeros).substr(0, 255), ""},
      {"X=1." + zeros + ".5", "ILLEGAL REAL VALUE " + ("1." + zeros).substr(0, 255), ""},
      {"-1." + zeros + ".5X=1", "ILLEGAL REAL VALUE " + ("-1." + zeros).substr(0, 255), ""},
      // The sign takes one of the 255 places: a second point at place 256 is still seen.
      {"-1." + std::string(252, '0') + ".X=1", "ILLEGAL REAL VALUE -1." + std::string(252, '0'),
       ""},
      {"+1." + std::string(252, '0') + "5X=1", "", "1"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.ReadFile(AsFileLines(c.row) + "END\n");
    // The message is one line of 274 characters, which the screen wraps like the echo.
    std::string unwrapped = h.screen.Transcript();
    std::erase(unwrapped, '\n');
    if (c.message.empty()) {
      EXPECT_FALSE(h.failed) << c.row.size();
      EXPECT_EQ(h.equationCount, 1);
      EXPECT_EQ(h.rightHandSides[1], R(c.rightHandSide));
      EXPECT_TRUE(EndsWith(unwrapped, "ROW02>END")) << unwrapped;
    } else {
      EXPECT_TRUE(h.failed) << c.row.size();
      EXPECT_EQ(h.equationCount, 0);
      // The echo of the last file line, then the message alone.
      const std::string lastLine = c.row.substr((c.row.size() - 1) / 100 * 100);
      EXPECT_TRUE(EndsWith(unwrapped, lastLine + c.message + "\a")) << unwrapped;
    }
  }
}

// A coefficient of digits only, up to 12 of them, is taken from the digits the term's scan read;
// any other goes through TextToReal6. Both give what TextToReal6 gives for the coefficient text
// (with "1.0" for an empty one), bit for bit: at the 12 digits, at 2^40, with points and zeros,
// signed and not, and a 0 never negative.
TEST(ReadEquations, CoefficientsAreWhatTextToReal6GivesForTheirText) {
  std::vector<std::string> texts = {"",
                                    "0",
                                    "00",
                                    "7",
                                    "40",
                                    "999999999999",
                                    "000000000007",
                                    "0000000000007",
                                    "1000000000000",
                                    "1099511627775",
                                    "1099511627776",
                                    "1099511627777",
                                    "9999999999999",
                                    "549755813889",
                                    "12345678901234567890123",
                                    std::string(38, '9'),
                                    "5.",
                                    ".5",
                                    "0.1",
                                    "999999999999.9",
                                    "1099511627777.5",
                                    "007.125"};
  std::mt19937_64 random(20270102);
  for (int round = 0; round < 300; ++round) {
    std::string digits;
    const int count = 1 + static_cast<int>(random() % 16);
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
    if (random() % 4 == 0) digits.insert(random() % (digits.size() + 1), ".");
    texts.push_back(digits);
  }
  for (const std::string& text : texts) {
    for (const std::string sign : {"", "+", "-"}) {
      Harness h;
      // A first term before it, so that the sign stands between two terms as well.
      h.ReadFile("Y" + sign + (sign.empty() ? "+" : "") + text + "X=1\nEND\n");
      const std::string coefficientText =
          (sign.empty() ? "+" : sign) + (text.empty() ? "1.0" : text);
      const toolkit::Real6Conversion expected = toolkit::TextToReal6(coefficientText);
      ASSERT_EQ(expected.status, toolkit::ConversionStatus::kConverted) << coefficientText;
      ASSERT_EQ(h.equationCount, 1) << h.screen.Transcript();
      EXPECT_EQ(h.coefficients[1][2].ToBytes(), expected.value.ToBytes()) << coefficientText;
      EXPECT_FALSE(h.coefficients[1][2].IsZero() && h.coefficients[1][2].IsNegative());
      // The same text as the first term, unsigned or signed at position 1.
      Harness first;
      first.ReadFile(sign + text + "X=1\nEND\n");
      ASSERT_EQ(first.equationCount, 1) << first.screen.Transcript();
      EXPECT_EQ(first.coefficients[1][1].ToBytes(),
                toolkit::TextToReal6(sign + (text.empty() ? "1.0" : text)).value.ToBytes())
          << sign << text;
    }
  }
}

// A row that fills the buffer: the names at its end are found and compared like any others.
TEST(ReadEquations, NamesAtTheEndOfTheBufferMatchThoseBefore) {
  const auto file = [](const std::string& last) {
    // The & at a line's end joins the next line to the row. The first line gives 4 + 110 = 114
    // characters and the 16 others 16 * 120 = 1920, together 2034, so the last piece starts at
    // position 2035. The zeros form one long coefficient of value 0 for the name that follows
    // them.
    std::string text = "XY+." + std::string(110, '0') + "&\n";  // lines of up to 132
    for (int k = 0; k < 16; ++k) text += std::string(120, '0') + "&\n";
    return text + last + "\nEND\n";  // the last name at 2035 or after
  };

  {
    Harness h;
    h.ReadFile(file("XY=1"));
    EXPECT_TRUE(h.failed);
    EXPECT_EQ(h.equationCount, 0);
    EXPECT_TRUE(EndsWith(h.screen.Transcript(), "DUPLICATE XY\n\a")) << h.screen.Transcript();
  }
  {
    Harness h;
    h.ReadFile(file("X+LOPPU=1"));
    EXPECT_TRUE(h.failed);
    EXPECT_TRUE(EndsWith(h.screen.Transcript(), "String LOPPU is reserved\n\a"));
  }
  {
    // XZ differs from XY in its last character only, so it must pass as a second variable. The
    // failed flag is not checked, since one equation in two variables fails the count check
    // anyway.
    Harness h;
    h.ReadFile(file("XZ=1"));
    EXPECT_EQ(h.equationCount, 1);
    EXPECT_EQ(h.Names(), (std::vector<std::string>{"XY", "XZ"}));
  }
}

// ---------------------------------------------------------------------------------------------

TEST(ReadEquations, TheExampleOfTheHelpText) {
  Harness h;
  h.ReadFile(
      "  !Exclamation marks can be used for comments\n"
      "   X + 2Y +  Z = 13     !The first equation\n"
      "             Z =  5\n"
      "  -X +  Y +  Z =  8\n"
      "  END                   !To denote the end\n");
  EXPECT_FALSE(h.failed);
  ASSERT_EQ(h.equationCount, 3);
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"X", "Y", "Z"}));
  // The second equation names only Z, yet its coefficient belongs in column 3, because the first
  // equation has already numbered X, Y and Z. This array counts from 0 and the tables from 1,
  // hence the r - 1 and c - 1 below.
  const int expected[3][3] = {{1, 2, 1}, {0, 0, 1}, {-1, 1, 1}};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(h.coefficients[r][c], Real6::FromInt(expected[r - 1][c - 1]));
  }
  EXPECT_EQ(h.rightHandSides[1], Real6::FromInt(13));
  EXPECT_EQ(h.rightHandSides[2], Real6::FromInt(5));
  EXPECT_EQ(h.rightHandSides[3], Real6::FromInt(8));
  // Lines with a single exclamation mark are comments, so no header was read and the earlier one
  // stays.
  EXPECT_EQ(h.header.str(), "old header");
  EXPECT_EQ(h.screen.BellCount(), 0);
}

TEST(ReadEquations, VariablesAreNumberedByFirstAppearance) {
  Harness h;
  h.ReadFile("Z=5\nX+Y=1\nY-X=3\n");  // the file may end without an end row
  EXPECT_FALSE(h.failed);
  ASSERT_EQ(h.equationCount, 3);
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"Z", "X", "Y"}));
  // The columns are Z, X, Y. The last row, Y-X=3, therefore puts -1 in column 2 and 1 in column 3,
  // whatever the order of its terms.
  const int expected[3][3] = {{1, 0, 0}, {0, 1, 1}, {0, -1, 1}};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(h.coefficients[r][c], Real6::FromInt(expected[r - 1][c - 1]));
  }
  EXPECT_EQ(h.rightHandSides[3], Real6::FromInt(3));
}

// A first line with two exclamation marks is the header. The marks are taken off, but the blanks
// around the title are kept as they stand.
TEST(ReadEquations, HeaderLineOfTheFirstRow) {
  Harness h;
  h.ReadFile("!!  My Title \nX=2\nEND\n");
  EXPECT_FALSE(h.failed);
  EXPECT_EQ(h.header.str(), "  My Title ");
  EXPECT_EQ(h.equationCount, 1);
}

TEST(ReadEquations, CountCheckAtTheEnd) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The counts are compared when the reading ends, whether by an end row or, as in the last case,
  // by the end of the file.
  for (const Case& c : std::vector<Case>{
           {"X+Y+Z=1\nZ=2\nEND\n", "THE NUMBER OF EQUATIONS 2 AND VARIABLES 3 IS NOT THE SAME"},
           {"X+Y=1\nX-Y=0\nX=3\nEND\n",
            "THE NUMBER OF EQUATIONS 3 AND VARIABLES 2 IS NOT THE SAME"},
           {"X+Y=1\n", "THE NUMBER OF EQUATIONS 1 AND VARIABLES 2 IS NOT THE SAME"},
       }) {
    Harness h;
    h.ReadFile(c.text);
    EXPECT_TRUE(h.failed) << c.text;
    const std::string transcript = h.screen.Transcript();
    EXPECT_TRUE(EndsWith(transcript, "\a" + c.message + "\n")) << transcript;
    EXPECT_EQ(h.screen.BellCount(), 1);
  }
}

// Nothing at all, an end row alone and a comment alone are the same to the reader: 0 equations and
// 0 variables agree, so the count check stays silent.
TEST(ReadEquations, EmptyTextGivesNoEquationsAndNoMessage) {
  for (const std::string text : {"", "END\n", "! only a comment\n\n"}) {
    Harness h;
    h.ReadFile(text);
    EXPECT_FALSE(h.failed);
    EXPECT_EQ(h.equationCount, 0);
    EXPECT_EQ(h.screen.BellCount(), 0);
    EXPECT_EQ(h.screen.Transcript().find("THE NUMBER"), std::string::npos);
  }
}

// The third row would be good, but it is not even echoed: a file has nobody to correct the row, so
// the reading ends at the refusal. The equation accepted before it stays counted.
TEST(ReadEquations, AFileStopsAtTheFirstRefusedRow) {
  Harness h;
  h.ReadFile("X+Y=1\nX/Y=1\nX-Y=0\nEND\n");
  EXPECT_TRUE(h.failed);
  EXPECT_EQ(h.equationCount, 1);
  EXPECT_EQ(h.screen.Transcript(), "ROW01>X+Y=1\nROW02>X/Y=1\nILLEGAL CHARACTER /\n\a");
  EXPECT_TRUE(h.coefficients[2][1].IsZero());
}

// The & promises another line and the file ends instead. The row reader has then already reported
// the failure itself, and ReadEquations adds neither a message nor a beep.
TEST(ReadEquations, AFailureOfTheRowReaderEndsTheReadingWithoutABeep) {
  Harness h;
  h.ReadFile("X+Y=1 &\n! the rest is missing\n");
  EXPECT_TRUE(h.failed);
  EXPECT_EQ(h.screen.BellCount(), 0);
  const std::string transcript = h.screen.Transcript();
  EXPECT_NE(transcript.find("PREMATURE END OF FILE EQ.TXT\n"), std::string::npos) << transcript;
}

// Rows 1 and 2 use 30 variables; row 3 would need a 31st.
const std::string kThirtyVariables =
    "A+B+C+D+E+F+G+H+I+J+K+L+M+N+O+P+Q+R+S+T+U+V+W+X+Y+Z=1\n"
    "\x8E+\x8F+\x99+AA=2\n";

// In B+AB=3 the variable B is known, as column 2, and AB is the one too many. The whole row has to
// be refused before anything is stored, or B's coefficient would stay behind in row 3.
TEST(ReadEquations, A31stVariableLeavesTheTablesAsTheyWere) {
  Harness h;
  h.ReadFile(kThirtyVariables + "B+AB=3\nEND\n");
  EXPECT_TRUE(h.failed);
  EXPECT_EQ(h.equationCount, 2);
  EXPECT_EQ(h.Names().size(), 30u);
  const std::string transcript = h.screen.Transcript();
  EXPECT_TRUE(
      EndsWith(transcript, "ROW03>B+AB=3\nERROR: MORE THAN 30 VARIABLES IN THE PROBLEM\n\a"))
      << transcript;
  for (int c = 1; c <= kMaxVariables; ++c) EXPECT_TRUE(h.coefficients[3][c].IsZero()) << c;
}

TEST(ReadEquations, ARefusedKeyboardRowIsAskedAgainWithTheTablesUnchanged) {
  std::string keys = kThirtyVariables;
  for (char& ch : keys) {
    if (ch == '\n') ch = '\r';
  }
  keys += "B+AB=3\r";  // a 31st variable: refused, B's coefficient must not stay
  keys += "X+X=1\r";   // refused again
  keys += "C-D=4\r";   // accepted as row 3
  keys += "END\r";
  Harness h(keys);
  h.ReadKeyboard();
  ASSERT_EQ(h.equationCount, 3);
  EXPECT_EQ(h.Names().size(), 30u);
  EXPECT_EQ(h.variableNames[30].str(), "AA");
  const std::string transcript = h.screen.Transcript();
  EXPECT_NE(transcript.find("ROW03>B+AB=3\nERROR: MORE THAN 30 VARIABLES IN THE PROBLEM\n\a"
                            "ROW03>X+X=1\nDUPLICATE X\n\aROW03>C-D=4\nROW04>END\n"),
            std::string::npos)
      << transcript;
  for (int c = 1; c <= kMaxVariables; ++c) {
    // C and D are variables 3 and 4, so C-D gives 1 and -1 there. Column 2 must be 0, which proves
    // that the refused B+AB left nothing for the accepted row to inherit.
    const int expected = c == 3 ? 1 : c == 4 ? -1 : 0;
    EXPECT_EQ(h.coefficients[3][c], Real6::FromInt(expected)) << c;
  }
  EXPECT_EQ(h.rightHandSides[3], Real6::FromInt(4));
  // 3 equations in 30 variables.
  EXPECT_TRUE(h.failed);
  EXPECT_NE(transcript.find("THE NUMBER OF EQUATIONS 3 AND VARIABLES 30 IS NOT THE SAME"),
            std::string::npos);
}

// The names of a refused row, whichever check refuses it after they were looked up, are not
// variables: the next rows number their own names from where the accepted rows left off.
TEST(ReadEquations, TheNamesOfARefusedRowAreNotKept) {
  Harness h(
      "P+Q+2=1\r"              // MISSING VARIABLE NAME behind P and Q
      "Q+R+1.2.3S=1\r"         // ILLEGAL REAL VALUE behind Q and R
      "R+ABCDEFGHIJK=1\r"      // a name too long behind R
      "S+T+S=1\r"              // DUPLICATE S
      "T+U+END=1\r"            // a reserved name behind T and U
      "T+S=1\rU+T=2\rS-U=0\r"  // accepted: the variables T, S, U
      "END\r");
  h.ReadKeyboard();
  EXPECT_FALSE(h.failed) << h.screen.Transcript();
  ASSERT_EQ(h.equationCount, 3);
  EXPECT_EQ(h.Names(), (std::vector<std::string>{"T", "S", "U"}));
  EXPECT_EQ(h.coefficients[2][1], Real6::FromInt(1));
  EXPECT_EQ(h.coefficients[2][3], Real6::FromInt(1));
  EXPECT_EQ(h.coefficients[3][2], Real6::FromInt(1));
  EXPECT_EQ(h.coefficients[3][3], Real6::FromInt(-1));
  EXPECT_EQ(h.coefficients[1][3], Real6());
}

// Equation k is Vk=k, which gives each equation its own variable and fills both limits together,
// with 1 on the diagonal. The line end is \n for a file and \r for typed keys.
std::string ThirtyEquations(const char* lineEnd) {
  std::string text;
  for (int k = 1; k <= 30; ++k) text += "V" + std::to_string(k) + "=" + std::to_string(k) + lineEnd;
  return text;
}

TEST(ReadEquations, ThirtyEquationsFillTheTables) {
  Harness h;
  h.ReadFile(ThirtyEquations("\n") + "END\n");
  EXPECT_FALSE(h.failed);
  ASSERT_EQ(h.equationCount, 30);
  EXPECT_EQ(h.variableNames[30].str(), "V30");
  EXPECT_EQ(h.coefficients[30][30], Real6::FromInt(1));
  EXPECT_EQ(h.rightHandSides[30], Real6::FromInt(30));
}

TEST(ReadEquations, A31stEquationIsRefusedAndAskedAgainAtTheKeyboard) {
  {
    Harness h;
    // The extra row uses the known variable V1, so it is the limit on equations that refuses it
    // and not the one on variables.
    h.ReadFile(ThirtyEquations("\n") + "V1=0\nEND\n");
    EXPECT_TRUE(h.failed);
    const std::string transcript = h.screen.Transcript();
    EXPECT_TRUE(EndsWith(transcript, "ROW31>V1=0\nMORE THAN 30 EQUATIONS\n\a")) << transcript;
    // The last good equation must not be overwritten by the one refused after it.
    EXPECT_EQ(h.rightHandSides[30], Real6::FromInt(30));
  }
  {
    // At the keyboard the row is asked for again, and END still completes the problem.
    Harness h(ThirtyEquations("\r") + "V1=0\rEND\r");
    h.ReadKeyboard();
    EXPECT_FALSE(h.failed);
    EXPECT_EQ(h.equationCount, 30);
    const std::string transcript = h.screen.Transcript();
    EXPECT_TRUE(EndsWith(transcript, "ROW31>V1=0\nMORE THAN 30 EQUATIONS\n\aROW31>END\n"))
        << transcript;
  }
}

// ---------------------------------------------------------------------------------------------

TEST(OSARVIFN, CharactersFromFirstToLastAtMost255) {
  Harness h;
  const toolkit::RowBuffer row = Buffer("ABCDEF" + std::string(300, 'Z'));
  EXPECT_EQ(OSARVIFN(h.session, row, 2, 4), "BCD");
  EXPECT_EQ(OSARVIFN(h.session, row, 6, 6), "F");
  // The bounds ask for 306 characters and the result is cut to 255: the 6 letters and 249 of the
  // Z's. The next line shows that 2048 is still a valid last position.
  EXPECT_EQ(OSARVIFN(h.session, row, 1, 306), "ABCDEF" + std::string(249, 'Z'));
  EXPECT_EQ(OSARVIFN(h.session, row, 1, 2048).size(), 255u);
  EXPECT_EQ(h.screen.Transcript(), "");
}

TEST(OSARVIFN, BadBoundsStopTheProgramAfterReleasingTheStorage) {
  for (const auto& [first, last] :
       std::vector<std::pair<int, int>>{{3, 2}, {0, 5}, {-1, 2}, {1, 2049}}) {
    Harness h;
    const toolkit::RowBuffer row = Buffer("X=1");
    try {
      OSARVIFN(h.session, row, first, last);
      ADD_FAILURE() << "no stop for " << first << ", " << last;
    } catch (const toolkit::ProgramExit& exit) {
      EXPECT_EQ(exit.exitCode, 3);
    }
    EXPECT_EQ(h.screen.Transcript(), "\aProgram error in OSARVIFN\n");
  }
}

TEST(ClearProblemTables, SetsEveryCoefficientAndRightHandSideToZero) {
  CoefficientTable a;
  RightHandSides b;
  // Rows and columns start at 1, so each product is nonzero and a cell that the clearing skipped
  // would show up in the comparison with a new table.
  for (int r = 1; r <= kMaxEquations; ++r) {
    b[r] = Real6::FromInt(r);
    for (int c = 1; c <= kMaxVariables; ++c) a[r][c] = Real6::FromInt(r * c);
  }
  ClearProblemTables(a, b);
  EXPECT_EQ(a, CoefficientTable());
  EXPECT_EQ(b, RightHandSides());
}

}  // namespace
}  // namespace solver
