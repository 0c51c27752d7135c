// zolta in-process on the screen model, with a fixed clock, a file-backed printer and any
// free-block figure: the start-up screen, the storage, the printer path and the cycle.
#include "solver/driver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_printer.h"
#include "tests/support/program_exit.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/banner.h"

namespace {

using Lines = std::vector<std::string>;

using testing_support::FixedClock;

// A system of three unknowns ended by END. Z = 5 leaves X + 2Y = 8 and -X + Y = 3, so Y = 11/3 and
// X = 2/3. The remark after "!" is echoed with its row, so the printer test expects it in the
// transcript too.
const std::string kExample =
    "   X + 2Y +  Z = 13     !The first equation\n"
    "             Z =  5\n"
    "  -X +  Y +  Z =  8\n"
    "  END\n";
const std::string kPause = "TO CONTINUE: PRESS \xAE\xCD\xBC";
// The elapsed time can be given as zero because FixedClock stands still between the start and the
// end of a run.
const std::string kStamp = " DATE: Sat-24-March-1990 09:05:07   ELAPSED: 00:00:00.00";

// Enter is code 13 for the line editor.
std::string Keys(std::string keys) {
  // The parameter is a copy, so it can be changed in place. One character replaces one, which
  // keeps the number of keys equal to the length of the string.
  for (char& c : keys) {
    if (c == '\n') c = '\r';
  }
  return keys;
}

// Line ends are dropped and a final one adds no empty line: "a\n\nb\n" gives "a", "" and "b". An
// empty text gives no lines at all.
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class ZoltaDriver : public ::testing::Test {
 protected:
  // dir_ must stay declared before printer_: members are built in the order of declaration, and
  // the printer's path is taken from the directory.
  ZoltaDriver() : printer_(0x90, (dir_.path() / "printer.txt").string()) {}

  int Run(const std::string& keys, std::int64_t freeBlock = 1 << 20,
          const std::vector<std::string>& args = {}) {
    screen_.AddKeys(Keys(keys));
    platform::Host host{screen_, clock_, printer_, [freeBlock] { return freeBlock; }};
    solver::Driver driver(host);
    return testing_support::ExitCodeOf([&] { return driver.Run(args); });
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  Lines Transcript() const { return SplitLines(screen_.Transcript()); }
  Lines Dialogue() const {
    Lines lines = Transcript();
    return lines.size() < 7 ? Lines{} : Lines(lines.begin() + 7, lines.end());
  }

  testing_support::TempDir dir_;
  platform::ScreenModel screen_;
  FixedClock clock_;
  platform::FilePrinter printer_;
};

TEST_F(ZoltaDriver, StartUpScreenKeepsTheBannerAboveTheWindow) {
  EXPECT_EQ(Run("n\nEND\n"), 0);
  EXPECT_TRUE(screen_.InScreenMode());
  EXPECT_FALSE(screen_.InterruptKeyEnabled());
  EXPECT_EQ(screen_.WindowTop(), 4);
  EXPECT_EQ(screen_.WindowBottom(), 24);
  EXPECT_EQ(screen_.RowText(1).rfind("ZOLTA, Ver 1.1", 0), 0u);
  EXPECT_EQ(screen_.RowText(3), std::string(80, '\xCD'));
  EXPECT_EQ(screen_.RowText(4), "HEAP AVAILABLE: 1048576, REQUIRED: 26600");
  EXPECT_EQ(screen_.RowText(6), "\xB3 Enter ? for information on any item below \xB3");
  for (int column = 1; column <= 45; ++column) {
    EXPECT_EQ(screen_.At(5, column).color, 11) << column;
    EXPECT_EQ(screen_.At(7, column).color, 11) << column;
  }
  EXPECT_EQ(screen_.At(4, 1).color, 14);
  EXPECT_EQ(screen_.At(8, 1).color, 14);  // the dialogue in yellow again
  EXPECT_EQ(Dialogue(), (Lines{"INPUT FROM FILE (n,Y)? n", "ROW01>END", "\aNO TASK", kStamp}));
}

TEST_F(ZoltaDriver, HeapFigureDecidesBetweenRunAndOutOfMemory) {
  EXPECT_EQ(Run("n\nEND\n", 34696), 0);
  EXPECT_EQ(screen_.RowText(4), "HEAP AVAILABLE: 34696, REQUIRED: 26600");
  EXPECT_EQ(screen_.RowText(5).substr(0, 1), "\xDA");

  platform::ScreenModel small(Keys("n\nEND\n"));
  platform::Host host{small, clock_, printer_, [] { return std::int64_t{34695}; }};
  solver::Driver driver(host);
  EXPECT_EQ(testing_support::ExitCodeOf([&] { return driver.Run({}); }), 1);
  const Lines lines = SplitLines(small.Transcript());
  ASSERT_EQ(lines.size(), 5u);  // banner, heap line, out of memory: no box, no stamp
  EXPECT_EQ(lines[3], "HEAP AVAILABLE: 34695, REQUIRED: 26600");
  EXPECT_EQ(lines[4], "\aOUT OF MEMORY");
  EXPECT_EQ(small.KeysLeft(), 6u);  // not a key was read
}

// Every way out of the run comes back through Run, which releases the storage there.
TEST_F(ZoltaDriver, EveryWayOutReturnsItsExitCode) {
  struct Case {
    std::string keys;
    int exitCode;
  };
  dir_.Write("ex.txt", kExample);
  const std::string ex = Path("ex.txt");
  const std::vector<Case> cases = {
      {"n\nEND\n", 0},                                  // NO TASK
      {"n\nX=1\nEND\n\n\nn\n", 0},                      // no to the again-question
      {"\x03\x1b", 1},                                  // confirmed abort
      {"n\nX=1\n", 1},                                  // end of the input
      {"y\n" + ex + "\n/dev/full\ny\n", 2},             // output error stop
      {"y\n" + ex + "\n" + Path("no/such") + "\n", 2},  // I/O error report
  };
  for (const Case& c : cases) {
    platform::ScreenModel screen(Keys(c.keys));
    platform::Host host{screen, clock_, printer_, [] { return std::int64_t{1 << 20}; }};
    solver::Driver driver(host);
    EXPECT_EQ(testing_support::ExitCodeOf([&] { return driver.Run({}); }), c.exitCode) << c.keys;
  }
}

TEST_F(ZoltaDriver, PrinterAsksTheMarginWithHelpAndPrintsWithIt) {
  dir_.Write("ex.txt", kExample);
  // First cycle: "Prn" in mixed case picks the printer, "?" brings the help, 21 is refused as just
  // above the range, 3 is taken, and "y" starts again. In the second cycle the bare Enter accepts
  // the default Y for file input.
  const std::string keys = "y\n" + Path("ex.txt") + "\nPrn\n?\n21\n3\ny\n\n" + Path("ex.txt") +
                           "\n" + Path("out.txt") + "\nn\n";
  EXPECT_EQ(Run(keys), 0);
  const Lines lines = Dialogue();
  const Lines expectedStart = {
      "INPUT FROM FILE (n,Y)? y",
      "INPUT FILE NAME? " + Path("ex.txt"),
      "ROW01>   X + 2Y +  Z = 13     !The first equation",
      "ROW02>             Z =  5",
      "ROW03>  -X +  Y +  Z =  8",
      "ROW04>  END",
      "OUTPUT FILE NAME? Prn",
      "OUTPUT DIRECTED TO PRINTER",
      "LEFT MARGIN (DEFAULT = 0)? ?",
      "You have chosen to direct the output to the printer, and you now have the",
      "choice of the left margin, i.e. the number of blanks preceeding each line of",
      "output. The range is from 0 to 20 blanks. If you just press enter, the default",
      "zero, that is no margin, will be selected.",
      "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc",
      "LEFT MARGIN (DEFAULT = 0)? 21",
      "\aOUT OF BOUNDS",
      "LEFT MARGIN (DEFAULT = 0)? 3",
      // no "FILE ... READY" for the printer, but the job's line
      "PRINT JOB QUEUED",
      "AGAIN (from beginning) (N,y)? y",
  };
  // ASSERT rather than EXPECT, because the slice below would run past the end of a shorter
  // transcript.
  ASSERT_GE(lines.size(), expectedStart.size());
  // The window was cleared for the second cycle: the transcript shows what was written, so
  // compare the first cycle from its start.
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expectedStart.size())),
            expectedStart);
  EXPECT_EQ(printer_.StatusReads(), 1);  // one readiness test, in the printer cycle only
  EXPECT_EQ(printer_.LastLabel().program, "zolta");  // the job is titled by program and input
  EXPECT_EQ(printer_.LastLabel().input, Path("ex.txt"));
  // The second cycle went to a disk file without a margin and without a printer test; the
  // printer got the same report (same clock) with three blanks in front of every line.
  const Lines printed = SplitLines(dir_.Read("printer.txt"));
  const Lines file = SplitLines(dir_.Read("out.txt"));
  ASSERT_EQ(file.size(), 13u);
  ASSERT_EQ(printed.size(), file.size());
  // Each name ends a column 13 characters wide: 12 blanks and the letter.
  EXPECT_EQ(file[2], "            X            Y            Z");
  // The margin applies to empty lines as well: an empty line in the file must be three blanks on
  // the printer.
  for (std::size_t i = 0; i < file.size(); ++i) EXPECT_EQ(printed[i], "   " + file[i]) << i;
  EXPECT_EQ(screen_.RowText(4).rfind("INPUT FROM FILE", 0), 0u);  // the cleared window's top
  EXPECT_EQ(screen_.RowText(1).rfind("ZOLTA, Ver 1.1", 0), 0u);
}

TEST_F(ZoltaDriver, NamesRowInAPrinterReportIsIndentedByTheMarginOnly) {
  dir_.Write("ex.txt", kExample);
  // The bare Enter after "prn" answers the margin question with its default, and "n" declines
  // another cycle.
  EXPECT_EQ(Run("y\n" + Path("ex.txt") + "\nprn\n\nn\n"), 0);
  const Lines printed = SplitLines(dir_.Read("printer.txt"));
  ASSERT_GE(printed.size(), 3u);
  EXPECT_EQ(printed[2], "            X            Y            Z");  // margin 0 by default
}

TEST_F(ZoltaDriver, PrinterNotReadyPausesOnceAndPrintsAnyway) {
  dir_.Write("ex.txt", kExample);
  printer_.SetStatusByte(0x08);
  // One more bare Enter than in a run with a ready printer: the first takes the margin, the second
  // gets past the pause.
  EXPECT_EQ(Run("y\n" + Path("ex.txt") + "\nprn\n\n\nn\n"), 0);
  const Lines lines = Dialogue();
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[8], "LEFT MARGIN (DEFAULT = 0)?");
  EXPECT_EQ(lines[9], "\aPRINTER NOT READY");
  EXPECT_EQ(lines[10], kPause);
  EXPECT_EQ(lines[11], "PRINT JOB QUEUED");
  EXPECT_EQ(lines[12], "AGAIN (from beginning) (N,y)? n");
  EXPECT_EQ(SplitLines(dir_.Read("printer.txt")).size(), 13u);
  // The waits asked of the printer add up to one second over the whole run.
  EXPECT_EQ(printer_.WaitedMilliseconds(), 1000);
}

TEST_F(ZoltaDriver, PrinterThatCannotBeWrittenIsNotAccessible) {
  dir_.Write("ex.txt", kExample);
  platform::FilePrinter full(0x90, "/dev/full");
  platform::ScreenModel screen(Keys("y\n" + Path("ex.txt") + "\nprn\n\n"));
  platform::Host host{screen, clock_, full, [] { return std::int64_t{1 << 20}; }};
  solver::Driver driver(host);
  EXPECT_EQ(testing_support::ExitCodeOf([&] { return driver.Run({}); }), 1);
  const Lines lines = SplitLines(screen.Transcript());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "\aPRINTER NOT ACCESSIBLE");
  EXPECT_EQ(lines[lines.size() - 2],
            "THE REPORT COULD NOT BE SPOOLED: ERROR 28 (No space left on device)");
}

TEST_F(ZoltaDriver, NewCycleClearsTheWindowButAFailedInputChoiceDoesNot) {
  // After the missing file, the first bare Enter answers the question that follows and the second
  // takes the default Y of AGAIN. Then X=1 is typed in and finished with two more Enters, "y"
  // starts the last cycle, and "n" and END leave it without a task.
  EXPECT_EQ(Run("y\n" + Path("none") + "\n\n\nn\nX=1\nEND\n\n\ny\nn\nEND\n"), 0);
  // After the failed choice the dialogue went on below the help box; after the finished
  // cycle the window was cleared and the last cycle starts at row 4.
  EXPECT_EQ(screen_.RowText(4), "INPUT FROM FILE (N,y)? n");
  EXPECT_EQ(screen_.RowText(5), "ROW01>END");
  EXPECT_EQ(screen_.RowText(6), "NO TASK");
  const Lines lines = Dialogue();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], "AGAIN (from beginning) (n,Y)?");
  EXPECT_EQ(lines[5], "INPUT FROM FILE (n,Y)? n");
}

TEST_F(ZoltaDriver, CommandLineLeavesTheScreenModeAlone) {
  EXPECT_EQ(Run("", 1 << 20, {"?"}), 0);
  EXPECT_FALSE(screen_.InScreenMode());
  EXPECT_EQ(screen_.WindowTop(), 1);
  platform::ScreenModel other;
  platform::Host host{other, clock_, printer_, [] { return std::int64_t{0}; }};
  EXPECT_EQ(testing_support::ExitCodeOf([&] { return solver::RunZolta(host, {"/?"}); }), 1);
  EXPECT_FALSE(other.InScreenMode());
  EXPECT_EQ(other.Transcript(), "\nUsage: ZOLTA\n   or: ZOLTA ?\n");
}

// A spooler that refuses every job, as lp does for a queue that rejects jobs; the report is kept.
class RefusingPrinter final : public platform::Printer {
 public:
  class Job final : public platform::TextOutput {
   public:
    void Write(std::string_view) override {}
    void WriteLineEnd() override {}
    bool Failed() override { return false; }
    platform::IoError LastError() const override { return {5}; }
    bool Close() override { return false; }
  };
  int StatusByte() override { return 0x90; }
  platform::OpenedOutput Open() override { return {std::make_unique<Job>(), {}}; }
  platform::HandOverResult HandOver(platform::TextOutput&, platform::HandOverWatch&) override {
    platform::HandOverResult result;
    result.status = platform::HandOverStatus::kRefused;
    result.message = "lp: Destination \"raw\" is not accepting jobs.";
    result.keptFile = "/work/zolta-report-Ab12Cd.txt";
    return result;
  }
  void Wait(int) override {}
};

TEST_F(ZoltaDriver, ARefusedPrintJobIsNotAccessibleAndEndsTheRunWithTheReportKept) {
  dir_.Write("ex.txt", kExample);
  RefusingPrinter printer;
  platform::ScreenModel screen(Keys("y\n" + Path("ex.txt") + "\nprn\n\nn\n"));
  platform::Host host{screen, clock_, printer, [] { return std::int64_t{1 << 20}; }};
  solver::Driver driver(host);
  EXPECT_EQ(testing_support::ExitCodeOf([&] { return driver.Run({}); }), 1);
  const Lines lines = SplitLines(screen.Transcript());
  ASSERT_GE(lines.size(), 3u);
  const Lines end(lines.end() - 3, lines.end());
  EXPECT_EQ(end,
            (Lines{"\aPRINTER NOT ACCESSIBLE", "lp: Destination \"raw\" is not accepting jobs.",
                   "THE REPORT IS KEPT IN /work/zolta-report-Ab12Cd.txt"}));
}

}  // namespace
