// The solution report: layout of every line, the margin, the screen pauses, the warning and the
// write-failure stops.
#include "solver/report.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "solver/run_state.h"
#include "tests/support/file_printer.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/banner.h"
#include "toolkit/real6.h"

namespace {

using solver::CoefficientTable;
using solver::ReportOutput;
using solver::RightHandSides;
using solver::RunState;
using solver::Solution;
using solver::SolveOutcome;
using solver::VariableNames;
using toolkit::Real6;

using testing_support::FixedClock;

// The pause line without its line end, so the same text serves for counting with Count, for
// comparing whole lines from Lines, and for building transcripts, where the tests append the "\n"
// themselves.
const std::string kPause = "TO CONTINUE: PRESS \xAE\xCD\xBC";

// std::getline drops the line ends, so "a\nb\n" and "a\nb" both give two entries and an empty text
// gives none. Blanks left after the last line end do count as a further line, which the margin
// tests depend on when they compare sizes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The search resumes one character after the previous hit, so overlapping hits would count too.
// The pause text cannot overlap itself, because its last byte occurs nowhere else in it, so each
// pause counts once.
int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// An output that fails from its n-th write (or line end) on.
class FailingOutput final : public platform::TextOutput {
 public:
  // The limit counts calls, not characters: a Write and a WriteLineEnd each use up one, whatever
  // the length of the text. With 4, calls 0 to 3 succeed and call 4 fails; with 0 the first call
  // fails.
  explicit FailingOutput(int goodWrites) : goodWrites_(goodWrites) {}
  void Write(std::string_view) override { Count(); }
  void WriteLineEnd() override { Count(); }
  bool Failed() override { return failed_; }
  platform::IoError LastError() const override { return {28}; }
  // A failure that no one asked about during the report still shows here, because the flag is
  // never reset.
  bool Close() override { return !failed_; }
  int Writes() const { return writes_; }

 private:
  void Count() {
    // The old count is compared and then raised, so goodWrites_ is the index of the first failing
    // call. Calls after a failure are still counted, which lets a test tell from Writes() how far
    // the report went before it stopped.
    if (writes_++ >= goodWrites_) failed_ = true;
  }
  int goodWrites_;
  int writes_ = 0;
  bool failed_ = false;
};

// One report's input. The tables are used from index 1, and x is given by the test, not solved
// from a and b, so a test can choose a wrong solution to get an inaccuracy.
struct Problem {
  int n = 0;
  CoefficientTable a{};
  RightHandSides b{};
  VariableNames names{};
  Solution x{};
};

// Equation i reads 2 * Vi = 2i, so x = i is exact: for i = 3, 2 * 3 = 6. All residuals are then
// zero and no warning can appear unless a test changes the tables.
Problem Diagonal(int n) {
  Problem p;
  p.n = n;
  for (int i = 1; i <= n; ++i) {
    std::string name = "V";
    name += std::to_string(i);
    p.names[i] = name;
    p.a[i][i] = Real6::FromInt(2);
    p.b[i] = Real6::FromInt(2 * i);
    p.x[i] = Real6::FromInt(i);
  }
  return p;
}

// Three equations whose given x meets the first two exactly (2 + 6 + 5 = 13 and 5 = 5) but not the
// third, where -2 + 3 + 5 = 6 stands against 8.
Problem Example() {
  Problem p;
  p.n = 3;
  p.names[1] = "X";
  p.names[2] = "Y";
  p.names[3] = "Z";
  // These arrays count from 0 and the report's tables from 1, hence the index shift in the loop
  // below.
  const int a[3][3] = {{1, 2, 1}, {0, 0, 1}, {-1, 1, 1}};
  const int b[3] = {13, 5, 8};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) p.a[i][j] = Real6::FromInt(a[i - 1][j - 1]);
    p.b[i] = Real6::FromInt(b[i - 1]);
  }
  p.x[1] = Real6::FromInt(2);  // not the solution: an inaccuracy to print
  p.x[2] = Real6::FromInt(3);
  p.x[3] = Real6::FromInt(5);
  return p;
}

// The head of a report as the driver gives it from the run state.
solver::ReportHead HeadOf(const RunState& state) {
  return {state.inputFileName, state.headerComment, state.outputToPrinter};
}

// The inaccuracy line of a problem whose residuals can be computed, as the driver writes it;
// r takes the residuals.
void WriteInaccuracyOf(ReportOutput& out, int n, const Problem& p, solver::Residuals& r) {
  const solver::Inaccuracy inaccuracy =
      solver::ComputeInaccuracy(static_cast<std::int16_t>(n), p.a, p.b, p.x);
  ASSERT_EQ(inaccuracy.status, solver::InaccuracyStatus::kComputed);
  r = inaccuracy.residuals;
  solver::WriteInaccuracy(out, inaccuracy.sum);
}

class ReportTest : public ::testing::Test {
 protected:
  ReportTest()
      : printer_(0x90, (dir_.path() / "printer.txt").string()),
        session_{screen_, clock_, printer_, Real6()} {}

  void ToFile(const std::string& name = "out.txt") {
    state_.outputToFile = true;
    state_.outputFileName = (dir_.path() / name).string();
    state_.outputFile = platform::CreateTextFile(state_.outputFileName.str()).file;
    ASSERT_TRUE(state_.outputFile);
  }
  void ToPrinter() {
    state_.outputToFile = true;
    state_.outputToPrinter = true;
    state_.outputFileName = "prn";
    state_.outputFile = printer_.Open().file;
    ASSERT_TRUE(state_.outputFile);
  }
  std::string CloseAndRead(const std::string& name = "out.txt") {
    EXPECT_TRUE(state_.outputFile->Close());
    state_.outputFile.reset();
    return dir_.Read(name);
  }

  // The whole report of a solved problem, as the driver calls it.
  void Report(Problem& p, SolveOutcome outcome = SolveOutcome::Solved) {
    ReportOutput out(session_, state_);
    const auto n = static_cast<std::int16_t>(p.n);
    solver::WriteEquationListing(out, HeadOf(state_), {n, p.a, p.b, p.names});
    solver::WriteSolution(out, n, outcome, p.names, p.x);
    if (outcome == SolveOutcome::Solved) {
      solver::Residuals r{};
      WriteInaccuracyOf(out, n, p, r);
    }
  }

  // The date and time can be a literal because the session reads FixedClock and not the system
  // time.
  std::string HeadLine() const {
    return "ZOLTA for PC compatibles by " + toolkit::AuthorName().str() +
           ", Sat-24-March-1990 09:05:07";
  }

  testing_support::TempDir dir_;
  platform::ScreenModel screen_;
  FixedClock clock_;
  platform::FilePrinter printer_;
  toolkit::Session session_;
  RunState state_;
};

TEST_F(ReportTest, ExampleToAFileIsHeadTableSolutionAndWarning) {
  Problem p = Example();
  state_.inputFileName = "/data/Ex.txt";
  state_.headerComment = " My Title";
  ToFile();
  Report(p);
  const std::vector<std::string> expected = {
      HeadLine(),
      "/data/Ex.txt",
      " My Title",
      "            X            Y            Z",
      "       1.0000       2.0000       1.0000",
      "       0.0000       0.0000       1.0000",
      "      -1.0000       1.0000       1.0000",
      "RIGHT-HAND SIDES",
      "      13.0000       5.0000       8.0000",
      "THE SOLUTION",
      "X          =         2.0000",
      "Y          =         3.0000",
      "Z          =         5.0000",
      // residuals 13-13, 5-5, 8-6: the sum is 2
      "INACCURACY OF THE SOLUTION =  2.0000000000E+00   WARNING!",
  };
  EXPECT_EQ(Lines(CloseAndRead()), expected);
  EXPECT_EQ(screen_.Transcript(), "");  // nothing on the screen, no pause
}

TEST_F(ReportTest, EmptyHeaderGivesTwoHeadLinesAndExactSolutionNoWarning) {
  Problem p = Diagonal(2);
  state_.inputFileName = "in.dat";
  ToFile();
  Report(p);
  // With headerComment empty, the names follow the file name directly: an empty comment must not
  // leave a blank third head line. The residuals 2 - 2 * 1 and 4 - 2 * 2 are zero, so the last
  // line ends after the number.
  const std::vector<std::string> expected = {
      HeadLine(),
      "in.dat",
      "           V1           V2",
      "       2.0000       0.0000",
      "       0.0000       2.0000",
      "RIGHT-HAND SIDES",
      "       2.0000       4.0000",
      "THE SOLUTION",
      "V1         =         1.0000",
      "V2         =         2.0000",
      "INACCURACY OF THE SOLUTION =  0.0000000000E+00",
  };
  EXPECT_EQ(Lines(CloseAndRead()), expected);
}

TEST_F(ReportTest, SevenVariablesHaveRowLinesAndTwoLinesPerEquation) {
  Problem p = Diagonal(7);
  ToFile();
  ReportOutput out(session_, state_);
  solver::WriteEquationListing(out, HeadOf(state_), {7, p.a, p.b, p.names});
  const std::vector<std::string> lines = Lines(CloseAndRead());
  ASSERT_EQ(lines.size(), 2u + 2u + 7u * 3u + 1u + 2u);
  EXPECT_EQ(lines[2],
            "           V1           V2           V3           V4           V5           V6");
  EXPECT_EQ(lines[3], "           V7");
  EXPECT_EQ(lines[4], "ROW 1");
  EXPECT_EQ(lines[5],
            "       2.0000       0.0000       0.0000       0.0000       0.0000       0.0000");
  EXPECT_EQ(lines[6], "       0.0000");
  EXPECT_EQ(lines[7], "ROW 2");
  EXPECT_EQ(lines[22], "ROW 7");
  EXPECT_EQ(lines[24], "       2.0000");
  EXPECT_EQ(lines[25], "RIGHT-HAND SIDES");
  EXPECT_EQ(lines[26],
            "       2.0000       4.0000       6.0000       8.0000      10.0000      12.0000");
  EXPECT_EQ(lines[27], "      14.0000");
}

TEST_F(ReportTest, TwelveVariablesFillTwoLinesWithoutAnExtraLineEnd) {
  Problem p = Diagonal(12);
  ToFile();
  ReportOutput out(session_, state_);
  solver::WriteEquationListing(out, HeadOf(state_), {12, p.a, p.b, p.names});
  const std::vector<std::string> lines = Lines(CloseAndRead());
  // head 2, names 2, 12 x (ROW + 2), RIGHT-HAND SIDES, 2 lines
  ASSERT_EQ(lines.size(), 2u + 2u + 36u + 1u + 2u);
  EXPECT_EQ(lines[4], "ROW 1");
  EXPECT_EQ(lines[7], "ROW 2");
  EXPECT_EQ(lines[39],
            "       0.0000       0.0000       0.0000       0.0000       0.0000       2.0000");
  EXPECT_EQ(lines[40], "RIGHT-HAND SIDES");
}

TEST_F(ReportTest, MarginOfThreeStartsEveryPrinterLineAndNoLineHasMore) {
  Problem p = Example();
  state_.inputFileName = "/w/ex.txt";
  state_.headerComment = "Title";
  state_.leftMargin = 3;
  ToPrinter();
  Report(p);
  state_.outputFile->Close();
  state_.outputFile.reset();
  const std::vector<std::string> lines = Lines(dir_.Read("printer.txt"));
  const std::vector<std::string> bare = {
      HeadLine(),
      "/w/ex.txt",
      "Title",
      "            X            Y            Z",
      "       1.0000       2.0000       1.0000",
      "       0.0000       0.0000       1.0000",
      "      -1.0000       1.0000       1.0000",
      "RIGHT-HAND SIDES",
      "      13.0000       5.0000       8.0000",
      "THE SOLUTION",
      "X          =         2.0000",
      "Y          =         3.0000",
      "Z          =         5.0000",
      "INACCURACY OF THE SOLUTION =  2.0000000000E+00   WARNING!",
  };
  // A margin written after the last line end would be read by Lines as one more line, so this size
  // check also shows that the report does not end in stray blanks.
  ASSERT_EQ(lines.size(), bare.size());
  for (std::size_t i = 0; i < bare.size(); ++i) EXPECT_EQ(lines[i], "   " + bare[i]) << i;
  // The readiness test was made once, before the head, and the printer was ready.
  EXPECT_EQ(printer_.StatusReads(), 1);
  EXPECT_EQ(printer_.WaitedMilliseconds(), 1000);
  EXPECT_EQ(screen_.Transcript(), "");
}

TEST_F(ReportTest, PrinterNotReadyPausesOnceThenPrintsAnyway) {
  Problem p = Diagonal(1);
  printer_.SetStatusByte(0x10);
  // The key must be queued before the report starts, since the pause reads it. The single status
  // read checked below shows that the printer is not asked again after the key.
  screen_.AddKeys("\r");
  ToPrinter();
  Report(p);
  EXPECT_EQ(screen_.Transcript(), "\aPRINTER NOT READY\n" + kPause + "\n");
  EXPECT_EQ(printer_.StatusReads(), 1);
  state_.outputFile->Close();
  // Head 2, names, one row, the title, its values, "THE SOLUTION", one variable and the
  // inaccuracy: nine lines, so nothing was lost to the pause.
  EXPECT_EQ(Lines(dir_.Read("printer.txt")).size(), 2u + 1u + 1u + 1u + 1u + 1u + 1u + 1u);
}

TEST_F(ReportTest, NoSolutionEndsWithItsLine) {
  Problem p = Diagonal(2);
  ToFile();
  Report(p, SolveOutcome::NoSolution);
  const std::vector<std::string> lines = Lines(CloseAndRead());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "THE SIMULTANEOUS EQUATIONS HAVE NO SOLUTION");
  // The line before the last is still the right-hand sides, so "THE SOLUTION" was not written
  // ahead of the message.
  EXPECT_EQ(lines[lines.size() - 2], "       2.0000       4.0000");
}

TEST_F(ReportTest, InaccuracyOfExactlyATenthGivesNoWarningAndMoreDoes) {
  const Real6 tenth = Real6::Constant("0.1");
  struct Case {
    Real6 rhs;
    bool warning;
  };
  const Real6 justAbove = Real6::FromBytes([&] {
    Real6::Bytes bytes = tenth.ToBytes();
    bytes[1] = static_cast<std::uint8_t>(bytes[1] + 1);
    return bytes;
  }());
  for (const Case& c : {Case{tenth, false}, Case{justAbove, true}}) {
    Problem p;
    p.n = 1;
    p.names[1] = "X";
    p.a[1][1] = Real6::FromInt(1);
    p.b[1] = c.rhs;  // the solution 0 leaves the whole right-hand side as the residual
    ToFile();
    ReportOutput out(session_, state_);
    solver::Residuals r{};
    WriteInaccuracyOf(out, 1, p, r);
    const std::string text = CloseAndRead();
    EXPECT_EQ(text.find("   WARNING!") != std::string::npos, c.warning) << text;
    EXPECT_EQ(text.rfind("INACCURACY OF THE SOLUTION =  1.0000000000E-01", 0), 0u) << text;
  }
}

TEST_F(ReportTest, WarningBlinksOnTheScreenAndNormalColoursFollow) {
  Problem p = Example();
  screen_.AddKeys("\r");
  ReportOutput out(session_, state_);
  solver::Residuals r{};
  WriteInaccuracyOf(out, 3, p, r);
  EXPECT_EQ(screen_.Transcript(),
            kPause + "\nINACCURACY OF THE SOLUTION =  2.0000000000E+00   WARNING!\n");
  const int row = screen_.Row() - 1;
  const std::string text = screen_.RowText(row);
  const int warningAt = static_cast<int>(text.find("WARNING!")) + 1;
  EXPECT_EQ(screen_.At(row, warningAt).color, 14 + 128);
  EXPECT_EQ(screen_.At(row, warningAt - 3).color, 14 + 128);  // its three blanks as well
  EXPECT_EQ(screen_.At(row, 1).color, 14);
  EXPECT_EQ(screen_.TextColor(), 14);
  EXPECT_EQ(screen_.TextBackground(), 0);
  // The residuals are those of the tables as read.
  EXPECT_EQ(r[3], Real6::FromInt(6));
}

TEST_F(ReportTest, ScreenPausesFollowTheCountedLines) {
  struct Case {
    int n;
    int listingPauses;
    int solutionPauses;
  };
  for (const Case& c : {Case{6, 0, 0}, Case{7, 1, 0}, Case{10, 2, 1}, Case{30, 15, 3}}) {
    platform::ScreenModel screen(std::string(40, '\r'));
    toolkit::Session session{screen, clock_, printer_, Real6()};
    RunState state;
    ReportOutput out(session, state);
    Problem p = Diagonal(c.n);
    const auto n = static_cast<std::int16_t>(c.n);
    solver::WriteEquationListing(out, HeadOf(state), {n, p.a, p.b, p.names});
    EXPECT_EQ(Count(screen.Transcript(), kPause), c.listingPauses) << c.n;
    const std::string before = screen.Transcript();
    solver::WriteSolution(out, n, SolveOutcome::Solved, p.names, p.x);
    EXPECT_EQ(Count(screen.Transcript(), kPause) - c.listingPauses, c.solutionPauses) << c.n;
    if (c.n == 10) {
      // The pause after the tenth solution line comes right before the inaccuracy's own.
      solver::Residuals r{};
      WriteInaccuracyOf(out, n, p, r);
      const std::vector<std::string> lines = Lines(screen.Transcript());
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[lines.size() - 3], kPause);
      EXPECT_EQ(lines[lines.size() - 2], kPause);
    }
    if (c.n == 30) {
      // A pause after every second equation: five lines each.
      const std::vector<std::string> lines = Lines(before);
      EXPECT_EQ(lines[17], kPause);
    }
  }
}

TEST_F(ReportTest, TestedWriteFailureStopsWithAccessDenied) {
  Problem p = Diagonal(2);
  state_.outputToFile = true;
  state_.outputFileName = "/dev/full";
  state_.outputFile = platform::CreateTextFile("/dev/full").file;
  ASSERT_TRUE(state_.outputFile);
  try {
    Report(p);
    FAIL() << "the report went on";
  } catch (const toolkit::ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 2);
  }
  EXPECT_EQ(screen_.Transcript(), "\aACCESS TO /dev/full DENIED BY MS-DOS\n");
}

TEST_F(ReportTest, PrinterWriteFailureIsNotAccessible) {
  platform::FilePrinter full(0x90, "/dev/full");
  toolkit::Session session{screen_, clock_, full, Real6()};
  state_.outputToFile = true;
  state_.outputToPrinter = true;
  state_.outputFileName = "Prn";
  state_.outputFile = full.Open().file;
  ASSERT_TRUE(state_.outputFile);
  ReportOutput out(session, state_);
  EXPECT_THROW(solver::WriteReportHead(out, {state_.inputFileName, "", state_.outputToPrinter}),
               toolkit::ProgramExit);
  // The printer's end with the reason; this printer keeps nothing.
  EXPECT_EQ(screen_.Transcript(),
            "\aPRINTER NOT ACCESSIBLE\n"
            "THE REPORT COULD NOT BE SPOOLED: ERROR 28 (No space left on device)\n"
            "THE REPORT COULD NOT BE KEPT: ERROR 28 (No space left on device)\n");
}

TEST_F(ReportTest, UntestedWriteFailureGivesTheIoErrorReport) {
  // The head (4 writes) and the names (30, with 5 line ends) pass; the first coefficient fails.
  // Nothing tests the coefficients, so the I/O error report ends the program with exit code 2,
  // within a buffer's worth of text of the failure.
  Problem p = Diagonal(30);
  state_.outputToFile = true;
  state_.outputFileName = "/x/out.txt";
  state_.outputFile = std::make_unique<FailingOutput>(4 + 35);
  try {
    Report(p);
    FAIL() << "the report went on";
  } catch (const toolkit::ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 2);
  }
  const std::string shown = screen_.Transcript();
  EXPECT_EQ(shown.rfind("\aI/O ERROR: WRITE /x/out.txt: ERROR 28 (", 0), 0u) << shown;
  // The check came after the row whose end passed 2048 characters: ROW 6 (six rows of six
  // values of 13 characters and their line ends after each "ROW" line).
  EXPECT_LE(static_cast<FailingOutput&>(*state_.outputFile).Writes(), 4 + 35 + 6 * 38);

  // A failing margin is a tested write: access denied, exit code 2.
  platform::ScreenModel screen;
  toolkit::Session session{screen, clock_, printer_, Real6()};
  state_.leftMargin = 2;
  state_.outputFile = std::make_unique<FailingOutput>(6 + 4);
  ReportOutput out(session, state_);
  Problem q = Diagonal(2);
  try {
    solver::WriteEquationListing(out, HeadOf(state_), {2, q.a, q.b, q.names});
    FAIL() << "the report went on";
  } catch (const toolkit::ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 2);
  }
  EXPECT_EQ(screen.Transcript(), "\aACCESS TO /x/out.txt DENIED BY MS-DOS\n");
}

TEST_F(ReportTest, WriteFailuresAreTestedAfterTheHeadAndEachNameOnly) {
  // Seven variables, margin 0. Writes 0-3 are the head (two lines), 4-9 the first six names,
  // 10 the line end after the sixth, 11 the seventh name, 12 the last line end of the names,
  // 13 and 14 the "ROW 1" line and its line end. The report is shorter than a buffer, so an
  // untested failure is left to the closing of the output.
  struct Case {
    int failingWrite;
    int stoppedAfter;  // writes made when the program stopped; 0: the report went on
  };
  for (const Case& c : {Case{0, 4}, Case{3, 4}, Case{4, 5}, Case{9, 10}, Case{10, 11}, Case{11, 12},
                        Case{12, 0}, Case{13, 0}, Case{14, 0}}) {
    Problem p = Diagonal(7);
    platform::ScreenModel screen;
    toolkit::Session session{screen, clock_, printer_, Real6()};
    RunState state;
    state.outputToFile = true;
    state.outputFileName = "/x/out.txt";
    state.outputFile = std::make_unique<FailingOutput>(c.failingWrite);
    ReportOutput out(session, state);
    bool stopped = false;
    try {
      solver::WriteEquationListing(out, HeadOf(state), {7, p.a, p.b, p.names});
      solver::WriteSolution(out, 7, SolveOutcome::Solved, p.names, p.x);
      solver::Residuals r{};
      WriteInaccuracyOf(out, 7, p, r);
    } catch (const toolkit::ProgramExit& exit) {
      stopped = true;
      EXPECT_EQ(exit.exitCode, 2) << c.failingWrite;
    }
    const int writes = static_cast<FailingOutput&>(*state.outputFile).Writes();
    if (c.stoppedAfter == 0) {
      EXPECT_FALSE(stopped) << c.failingWrite;
      EXPECT_EQ(screen.Transcript(), "") << c.failingWrite;
      EXPECT_FALSE(state.outputFile->Close()) << c.failingWrite;
    } else {
      EXPECT_TRUE(stopped) << c.failingWrite;
      EXPECT_EQ(writes, c.stoppedAfter) << c.failingWrite;
      EXPECT_EQ(screen.Transcript(), "\aACCESS TO /x/out.txt DENIED BY MS-DOS\n") << c.failingWrite;
    }
  }
}

TEST_F(ReportTest, EndingLinesTakeTheMarginWrittenAfterTheRightHandSides) {
  // The no-solution line, and a line of the driver's own such as "NO TASK", follow the margin
  // that the last right-hand-side line end left: three blanks, not six.
  for (const std::string& ending :
       {std::string("THE SIMULTANEOUS EQUATIONS HAVE NO SOLUTION"), std::string("NO TASK")}) {
    Problem p = Diagonal(2);
    state_.inputFileName = "in.dat";
    state_.leftMargin = 3;
    ToFile();
    ReportOutput out(session_, state_);
    solver::WriteEquationListing(out, HeadOf(state_), {2, p.a, p.b, p.names});
    if (ending == "NO TASK") {
      out.WriteLine(ending);
    } else {
      solver::WriteSolution(out, 2, SolveOutcome::NoSolution, p.names, p.x);
    }
    const std::vector<std::string> lines = Lines(CloseAndRead());
    ASSERT_EQ(lines.size(), 8u) << ending;
    EXPECT_EQ(lines[6], "          2.0000       4.0000") << ending;
    EXPECT_EQ(lines[7], "   " + ending);
  }
}

TEST_F(ReportTest, SmallReportWithAFailedUntestedWriteLeavesItToTheClosing) {
  Problem p = Diagonal(2);
  state_.outputToFile = true;
  state_.outputFileName = "/x/out.txt";
  // Four writes for the head and three for two names and their line end pass, so the first
  // coefficient is the write that fails.
  state_.outputFile = std::make_unique<FailingOutput>(4 + 3);
  Report(p);  // less than a buffer's worth after the failure: no question asked
  EXPECT_FALSE(state_.outputFile->Close());
  EXPECT_EQ(screen_.Transcript(), "");
}

TEST_F(ReportTest, InaccuracyOverflowIsDetected) {
  Problem p = Diagonal(2);
  p.a[1][2] = Real6::Constant("1.0E38");
  p.x[2] = Real6::Constant("1.0E38");
  EXPECT_EQ(solver::ComputeInaccuracy(2, p.a, p.b, p.x).status,
            solver::InaccuracyStatus::kOverflow);
  Problem q = Diagonal(2);
  const solver::Inaccuracy computed = solver::ComputeInaccuracy(2, q.a, q.b, q.x);
  EXPECT_EQ(computed.status, solver::InaccuracyStatus::kComputed);
  EXPECT_TRUE(computed.sum.IsZero());
}

}  // namespace
