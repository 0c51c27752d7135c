// praxen run in-process on a screen model, a fixed clock, a file printer and a chosen free-block
// figure: the printer, the storage test, the screen set-up and the stamps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "matrix/driver.h"
#include "matrix/matrix_reader.h"
#include "platform/code_page.h"
#include "platform/host.h"
#include "tests/matrix/praxen_test_support.h"
#include "tests/support/file_printer.h"
#include "tests/support/program_exit.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"
#include "toolkit/session.h"

namespace {

using praxen_test::Banner;
using praxen_test::FixedClock;
using praxen_test::kExample;
using praxen_test::kExampleListing;
using praxen_test::kExampleRows;
using praxen_test::kExampleSecondRows;
using praxen_test::kHelpHint;
using praxen_test::kPause;
using praxen_test::Line;
using praxen_test::ListedRow;

// With the clock fixed, both time readings agree, so the elapsed figure is zero and the whole
// stamp can be compared as literal text.
constexpr char kStamp[] = " DATE: Sat-24-March-1990 09:05:07   ELAPSED: 00:00:00.00";

class PraxenInProcess : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  // Held by pointer because Run puts a new screen in its place. Call screen() again after a Run; a
  // reference taken earlier refers to a destroyed model.
  std::unique_ptr<platform::ScreenModel> screenModel = std::make_unique<platform::ScreenModel>();
  platform::ScreenModel& screen() { return *screenModel; }
  FixedClock clock;
  platform::FilePrinter printer{0x90, (dir.path() / "printer.txt").string()};
  std::int64_t freeBlock = 1 << 20;
  // Run overwrites this with the exit code on both ways out; -1 means that no run has ended yet.
  int exitCode = -1;

  std::string Run(const std::vector<std::string>& args, const std::string& keys = "") {
    screenModel = std::make_unique<platform::ScreenModel>(keys);
    platform::Host host{*screenModel, clock, printer, [this] { return freeBlock; }};
    exitCode = testing_support::ExitCodeOf([&] { return matrix::RunPraxen(host, args); });
    return platform::Cp437ToUtf8(screenModel->Transcript());
  }
  std::string PathOf(const std::string& name) const { return (dir.path() / name).string(); }
};

TEST_F(PraxenInProcess, ListingToThePrinter) {
  const std::string in = dir.Write("in.txt", kExample).string();
  const std::string out = Run({in, "prn"});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, Banner() + kExampleRows + kExampleSecondRows +
                     "PRINT JOB QUEUED\nFILE prn READY\n" + kStamp);
  EXPECT_EQ(dir.Read("printer.txt"), kExampleListing);
  EXPECT_EQ(printer.LastLabel().program, "praxen");
  EXPECT_EQ(printer.LastLabel().input, in);
  // One status read is the trace of the readiness test; the lpt1 test expects none.
  EXPECT_EQ(printer.StatusReads(), 1);
  EXPECT_EQ(printer.WaitedMilliseconds(), 1000);
}

TEST_F(PraxenInProcess, APrinterThatIsNotReadyIsReportedAndUsedAllTheSame) {
  // This replaces the 0x90 given to the printer in the fixture, and the program must take it as
  // not ready.
  printer.SetStatusByte(0x08);
  const std::string in = dir.Write("in.txt", kExample).string();
  // The single Enter answers the pause after the PRINTER NOT READY message, which comes even
  // before the banner.
  const std::string out = Run({in, "PRN"}, "\r");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, "\n\aPRINTER NOT READY\n" + kPause + Banner() + kExampleRows + kExampleSecondRows +
                     "PRINT JOB QUEUED\nFILE PRN READY\n" + kStamp);
  EXPECT_EQ(dir.Read("printer.txt"), kExampleListing);
}

TEST_F(PraxenInProcess, OtherPrinterNamesAreNotTestedButStillFiles) {
  // Only "PRN" is spared the overwrite question and has the readiness test; LPT1 is the same
  // printer on this host, and the printer can always be opened, so the question comes.
  const std::string in = dir.Write("in.txt", kExample).string();
  const std::string out = Run({in, "lpt1"}, "y\n");
  EXPECT_EQ(exitCode, 0);
  // 45 is the length of the question with its answer: 26 characters up to the end of the FILE
  // line, counting the leading line break, and 19 for the OVERWRITE line with the typed y.
  EXPECT_EQ(out.substr(0, 45), "\nFILE lpt1 ALREADY EXISTS\nOVERWRITE (N,y)? y\n");
  EXPECT_EQ(printer.StatusReads(), 0);
  EXPECT_EQ(dir.Read("printer.txt"), kExampleListing);
  EXPECT_NE(out.find("FILE lpt1 READY\n"), std::string::npos);
}

TEST_F(PraxenInProcess, TheFreeBlockTestAt31016Bytes) {
  const std::string in = dir.Write("in.txt", kExample).string();
  freeBlock = 31016;
  std::string out = Run({in, "nul"});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, Banner() + kExampleRows + kExampleSecondRows + "FILE nul READY\n" + kStamp);

  freeBlock = 31015;
  out = Run({in, "nul"});
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(out, Banner() + "HEAP AVAILABLE: 31015, REQUIRED: 22920\n\aOUT OF MEMORY\n");
}

TEST_F(PraxenInProcess, TheScreenHasTheBannerAboveAScrollingWindow) {
  // Two 1 by 1 matrices are typed, 1 and 2, so the product is 2. Four keys are left over for the
  // four pauses: the line feed after the first END, and the three Enters at the end.
  const std::string out = Run({}, "1\rEND\r\n2\rEND\r\r\r\r");
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(screen().InScreenMode());
  // Scrolling is confined to rows 4 to 24, which keeps the banner in rows 1 to 3 in place. The
  // checks of rows 1 and 3 below would fail if the listings had scrolled them away.
  EXPECT_EQ(screen().WindowTop(), 4);
  EXPECT_EQ(screen().WindowBottom(), 24);
  EXPECT_TRUE(screen().InterruptKeyEnabled());  // praxen leaves the interrupt key alone
  EXPECT_EQ(screen().RowText(1).substr(0, 15), "PRAXEN, Ver 1.1");
  EXPECT_EQ(screen().At(3, 80).ch, 0xCD);
  // The help hint box in light cyan, then yellow again.
  EXPECT_EQ(screen().At(4, 1).ch, 0xDA);
  EXPECT_EQ(screen().At(4, 1).color, 11);
  EXPECT_EQ(screen().At(5, 3).color, 11);
  EXPECT_EQ(screen().At(7, 1).color, 14);
  EXPECT_EQ(out, Banner() + kHelpHint + "ROW01>1\nROW02>END\n" + kPause + "ROW01>2\nROW02>END\n" +
                     kPause + Line({"1.0000"}) + kPause + Line({"2.0000"}) + kPause +
                     Line({"2.0000"}) + kStamp);
}

TEST_F(PraxenInProcess, TheMatrixHelpIsInTheHelpColour) {
  Run({}, "?\rEND\r");
  // The help text has no fixed row, so the screen is searched for its first words. Rows count from
  // 1, which leaves 0 to mean not found; the assertion then stops the test before row 0 is looked
  // up.
  int helpRow = 0;
  for (int row = 1; row <= 25; ++row) {
    if (screen().RowText(row).rfind("This program multiplies", 0) == 0) helpRow = row;
  }
  ASSERT_GT(helpRow, 0);
  EXPECT_EQ(screen().At(helpRow, 1).color, 11);
  // The colour must be back to the normal one once the help has been shown.
  EXPECT_EQ(screen().TextColor(), 14);
}

TEST_F(PraxenInProcess, ACancelledAbortAsksForTheSameRowAgain) {
  // The interrupt character opens the abort question and x, being neither ESC nor part of a row,
  // cancels it. The rows typed afterwards start again at ROW01, so the cancelled attempt has not
  // used up a row number. With the listing sent to nul no pauses come, and the keys need no extra
  // Enters.
  const std::string out = Run({"con", "nul"},
                              "\x03x"
                              "5\rEND\r6\rEND\r");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(
      out,
      Banner() + kHelpHint +
          "ROW01>\nYou requested program abort\nPress ESC to confirm, any other key to cancel\n"
          "ROW01>5\nROW02>END\nROW01>6\nROW02>END\nFILE nul READY\n" +
          kStamp);
}

TEST_F(PraxenInProcess, ResultsOfTheProgramOnlyGoToTheOutput) {
  // The listings go to the file only; the screen keeps the rows, the READY line and the stamp.
  const std::string in = dir.Write("in.txt", kExample).string();
  const std::string out = Run({in, PathOf("out.txt")});
  EXPECT_EQ(out, Banner() + kExampleRows + kExampleSecondRows + "FILE " + PathOf("out.txt") +
                     " READY\n" + kStamp);
  EXPECT_EQ(dir.Read("out.txt"), kExampleListing);
}

TEST_F(PraxenInProcess, TheInternalFailureStop) {
  toolkit::Session session{screen(), clock, printer, toolkit::Real6()};
  try {
    matrix::ReportProgramFailure(session);
    FAIL() << "ReportProgramFailure returned";
  } catch (const toolkit::ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 3);
  }
  EXPECT_EQ(screen().Transcript(),
            "PROGRAM FAILURE\nPLEASE DOCUMENT THE DETAILS AND NOTIFY THE AUTHOR\n\a");
}

TEST_F(PraxenInProcess, ScreenPausesAfterMoreThanTenLines) {
  // A: 12 rows of 6 columns (one line each): the pause comes after the 11th row. B: 6 rows of 25
  // columns (five lines each): after the 3rd row, then after the 6th. The product: 12 by 25.
  std::string input, rowA, rowB;
  // The values make the product easy to check: each element is the sum of six terms 1 * 2, which
  // is 12.
  for (int j = 1; j <= 6; ++j) rowA += "1 ";
  for (int j = 1; j <= 25; ++j) rowB += "2 ";
  for (int i = 0; i < 12; ++i) input += rowA + "\n";
  input += "END\n";
  for (int i = 0; i < 6; ++i) input += rowB + "\n";
  input += "END\n";
  const std::string in = dir.Write("in.txt", input).string();
  // Enters for every pause: 1 plain + 1 + 2 (A) + 1 + 2 (B) + 4 (P).
  const std::string out = Run({in}, std::string(11, '\r'));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(screen().KeysLeft(), 0u);
  // Six columns get no ROW heading, so the text for row 1 serves for all twelve rows.
  const std::string ones = ListedRow(1, std::vector<long long>(6, 1));
  std::string expected;
  for (int i = 1; i <= 12; ++i) {
    expected += ones;
    // Ten lines are not yet too many; the 11th is. The count then starts again, and the 12th row
    // alone brings no second pause.
    if (i == 11) expected += kPause;
  }
  expected += kPause;  // the pause after the listing of A
  for (int i = 1; i <= 6; ++i) {
    expected += ListedRow(i, std::vector<long long>(25, 2));
    // 25 columns take five lines (four of six and one of a single number). Two rows make 10 lines,
    // the third makes 15 and brings the pause. After row 6 the pause of the count is followed
    // directly by the one that closes the listing.
    if (i % 3 == 0) expected += kPause;
  }
  expected += kPause;
  for (int i = 1; i <= 12; ++i) {
    expected += ListedRow(i, std::vector<long long>(25, 12));
    // Pauses follow rows 3, 6, 9 and 12. No closing pause comes after the product; the stamp is
    // next.
    if (i % 3 == 0) expected += kPause;
  }
  // The comparison begins at the first listed row, which leaves out the banner and what was shown
  // while reading. Nine of the eleven Enters belong to the pauses from here on; the other two are
  // used before it.
  const std::size_t listingStart = out.find(ones);
  ASSERT_NE(listingStart, std::string::npos);
  EXPECT_EQ(out.substr(listingStart), expected + kStamp);
}

}  // namespace
