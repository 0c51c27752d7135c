// praxen run through pipes (stream mode): whole transcripts, listing files and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/matrix/praxen_test_support.h"
#include "tests/support/program_run.h"

namespace {

using praxen_test::Banner;
using praxen_test::kEnterKey;
using praxen_test::kExample;
using praxen_test::kExampleListing;
using praxen_test::kExampleRows;
using praxen_test::kExampleSecondRows;
using praxen_test::kHelpHint;
using praxen_test::Line;
using praxen_test::ListedRow;
using praxen_test::Normalize;

// Fixture for whole runs of the program as a separate process. googletest builds a new fixture
// object for each test, so files written by one test do not reach another. Runs within one test
// share the directory, though: an out.txt left by a first run makes the next run with that name
// ask the overwrite question.
class PraxenRun : public ::testing::Test {
 protected:
  testing_support::TempDir dir;

  // Runs the program with the temporary directory and hands back its result with the end-of-run
  // stamp replaced by "<STAMP>". Output without a stamp passes unchanged, so an expected text
  // without "<STAMP>" also checks that the run ended without one. By default the keyboard input is
  // empty, and a run that needs a typed line then meets end of input at once.
  testing_support::RunResult Run(const std::vector<std::string>& args,
                                 const std::string& input = "") {
    testing_support::RunResult r = testing_support::RunProgram(PRAXEN_BIN, args, input, dir.path());
    r.out = Normalize(r.out);
    return r;
  }
  // The full name of a file in the test's directory. Tests pass short names on the command line,
  // but the messages show ordinary files with their full path.
  std::string PathOf(const std::string& name) const { return (dir.path() / name).string(); }
  // The screen up to the rows of the first matrix, for a run with file input.
  static std::string Start() { return Banner(); }
};

// --- Command line ---

TEST_F(PraxenRun, InformationScreen) {
  const auto r = Run({"?"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() +
                       "\n"
                       "Usage: PRAXEN [optional input file name] [optional output file name]\n"
                       "   or: PRAXEN ?\n"
                       "\n"
                       "This program multiplies two matrixes.\n"
                       "\n"
                       "The input can be taken from a file or the keyboard.\n"
                       "An example of the input:\n"
                       "   !Exclamation marks can be used for optional comments\n"
                       "   100  20  !First row of the first matrix\n"
                       "    80  10  !Second row of the first matrix\n"
                       "   END\n"
                       "    40  15  18    !First row of the second matrix\n"
                       "    11  22 102    !Second row of the second matrix\n"
                       "   END\n"
                       "A row can be continued by using an & or a * at the end. E.g.\n"
                       "   100 &\n"
                       "    20  !First row\n"
                       "\n"
                       "\n");
}

TEST_F(PraxenRun, ThreeArgumentsShowTheUsage) {
  const auto r = Run({"a", "b", "c"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "\n"
            "Usage: PRAXEN [optional input file name] [optional output file name]\n"
            "   or: PRAXEN ?\n");
}

TEST_F(PraxenRun, QuestionMarkCountsOnlyAsTheSingleArgument) {
  // As an input name "?" is a file that does not exist; with a second name it is the same.
  const auto r = Run({"?", "out.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "\nFILE " + PathOf("?") + " NOT AVAILABLE\n\a");
}

// --- Name checks ---

TEST_F(PraxenRun, DevicesOtherThanConAndNulAreRefusedAsInput) {
  for (const std::string name : {"prn", "LPT1", "COM1", "aux", "Clock$", "lpt3", "com4"}) {
    const auto r = Run({name});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "\nFILE NAME " + name + " NOT ACCEPTABLE AS INPUT\n\a") << name;
  }
}

TEST_F(PraxenRun, AMissingInputFileIsNotAvailable) {
  const auto r = Run({"missing.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "\nFILE " + PathOf("missing.txt") + " NOT AVAILABLE\n\a");
  const auto d = Run({"."});  // a directory is not a file
  EXPECT_EQ(d.out, "\nFILE " + dir.path().string() + " NOT AVAILABLE\n\a");
}

TEST_F(PraxenRun, TheSameFileUnderAnySpellingIsADuplicate) {
  dir.Write("in.txt", kExample);
  std::filesystem::create_hard_link(PathOf("in.txt"), PathOf("hard.txt"));
  std::filesystem::create_symlink("in.txt", PathOf("soft.txt"));
  for (const std::string output : {"./sub/../in.txt", "hard.txt", "soft.txt"}) {
    const auto r = Run({"in.txt", output});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "\nDUPLICATE " + PathOf("in.txt") + "\n\a") << output;
  }
  EXPECT_EQ(dir.Read("in.txt"), kExample);
}

TEST_F(PraxenRun, NamesDifferingInCaseAreTwoFiles) {
  dir.Write("in.txt", kExample);
  // This needs a file system that distinguishes case; on another kind IN.TXT would be the input
  // file itself.
  const auto r = Run({"in.txt", "IN.TXT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + kExampleRows + kExampleSecondRows + "FILE " + PathOf("IN.TXT") +
                       " READY\n<STAMP>\n");
  EXPECT_EQ(dir.Read("IN.TXT"), kExampleListing);
  EXPECT_EQ(dir.Read("in.txt"), kExample);
}

TEST_F(PraxenRun, AnExistingOutputFileIsOnlyReplacedAfterYes) {
  dir.Write("in.txt", kExample);
  dir.Write("out.txt", "keep\n");
  const std::string question = "\nFILE " + PathOf("out.txt") + " ALREADY EXISTS\n";
  // An empty answer takes the default No; a refused answer beeps and asks again.
  auto no = Run({"in.txt", "out.txt"}, "\n");
  EXPECT_EQ(no.exitCode, 1);
  EXPECT_EQ(no.out, question + "OVERWRITE (N,y)?\n");  // trailing blank not printed
  no = Run({"in.txt", "out.txt"}, "yes\nn\n");
  EXPECT_EQ(no.out, question + "OVERWRITE (N,y)? yes\n\aOVERWRITE (N,y)? n\n");
  EXPECT_EQ(dir.Read("out.txt"), "keep\n");

  const auto yes = Run({"in.txt", "out.txt"}, "Y\n");
  EXPECT_EQ(yes.exitCode, 0);
  EXPECT_EQ(yes.out, question + "OVERWRITE (N,y)? Y\n" + Start() + kExampleRows +
                         kExampleSecondRows + "FILE " + PathOf("out.txt") + " READY\n<STAMP>\n");
  EXPECT_EQ(dir.Read("out.txt"), kExampleListing);
}

TEST_F(PraxenRun, AFailedFirstMatrixLeavesTheExistingOutputFileUntouched) {
  dir.Write("in.txt", "1 2\n3 X\nEND\n1\n2\nEND\n");
  dir.Write("out.txt", "keep\n");
  const auto r = Run({"in.txt", "out.txt"}, "y\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "\nFILE " + PathOf("out.txt") + " ALREADY EXISTS\nOVERWRITE (N,y)? y\n" +
                       Start() + "ROW01>1 2\nROW02>3 X\nERROR IN VALUE\nX\n^\n\a");
  EXPECT_EQ(dir.Read("out.txt"), "keep\n");
}

// --- Whole runs ---

// Scripts in which a pause used to take a line of the input.
TEST_F(PraxenRun, APauseTakesNoLineOfAScript) {
  // Keyboard rows: B is [5; 6; 7], which a 1 by 2 matrix cannot multiply; the blank lines
  // after the last END are left unread.
  auto r = Run({}, "1 2\nEND\n5\n6\n7\nEND\n\n\n\n\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Banner() + kHelpHint +
                       "ROW01>1 2\nROW02>END\nROW01>5\nROW02>6\nROW03>7\nROW04>END\n" +
                       Line({"1.0000", "2.0000"}) + Line({"5.0000"}) + Line({"6.0000"}) +
                       Line({"7.0000"}) +
                       "\aINCOMPATIBLE DIMENSIONS, THE MATRIXES CANNOT BE MULTIPLIED\n<STAMP>\n");
  // The example file as the keyboard: both matrices whole (B keeps its first row), and the
  // product.
  r = Run({}, kExample);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + kHelpHint + kExampleRows + kExampleSecondRows + kExampleListing +
                       "<STAMP>\n");
  // The example file named, with an empty input: the whole listing.
  dir.Write("matrices.txt", kExample);
  r = Run({"matrices.txt"}, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + kExampleRows + kExampleSecondRows + kExampleListing + "<STAMP>\n");
}

TEST_F(PraxenRun, TheExampleToAFile) {
  dir.Write("matrices.txt", kExample);
  const auto r = Run({"matrices.txt", "product.txt"});
  EXPECT_EQ(r.exitCode, 0);
  // With an output file the listings do not appear on the screen; the READY line stands in their
  // place.
  EXPECT_EQ(r.out, Start() + kExampleRows + kExampleSecondRows + "FILE " + PathOf("product.txt") +
                       " READY\n<STAMP>\n");
  EXPECT_EQ(dir.Read("product.txt"), kExampleListing);
}

TEST_F(PraxenRun, TheShippedExampleFileGivesTheSameListing) {
  // The input comes from the source tree, so this test fails when the numbers in the shipped
  // example change. Only the listing is compared, which leaves the wording of the example's
  // comments free.
  const auto r = Run({std::string(SOURCE_DIR) + "/examples/matrices.txt", "product.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("product.txt"), kExampleListing);
}

TEST_F(PraxenRun, BothMatricesFromTheKeyboard) {
  // A comma separates items as a blank does, and a lower-case "end" closes the matrix. The product
  // is 1*5 + 2*6 = 17 and 3*5 + 4*6 = 39.
  const auto r = Run({}, "1 2\n3,4\nend\n5\n6\nEND\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>1 2\nROW02>3,4\nROW03>end\n" +
                       "ROW01>5\nROW02>6\nROW03>END\n" + Line({"1.0000", "2.0000"}) +
                       Line({"3.0000", "4.0000"}) + Line({"5.0000"}) + Line({"6.0000"}) +
                       Line({"17.0000"}) + Line({"39.0000"}) + "<STAMP>\n");
}

TEST_F(PraxenRun, KeyboardRowsToAFileHaveNoPauses) {
  // CON as the first name selects the keyboard, which is how an output file can be named without
  // an input file.
  const auto r = Run({"CON", "out.txt"}, "1.5\nEND\n-2\nEND\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>1.5\nROW02>END\nROW01>-2\nROW02>END\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>\n");
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.5000"}) + Line({"-2.0000"}) + Line({"-3.0000"}));
}

TEST_F(PraxenRun, TheEndOfTheKeyboardInputEndsTheRunAsAnAbort) {
  const auto r = Run({}, "1 2\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>1 2\nROW02>\n<STAMP>\n");
}

TEST_F(PraxenRun, IncompatibleDimensionsListBothMatricesAndEndNormally) {
  dir.Write("in.txt", "1 2 3\n4 5 6\nEND\n1 2\n3 4\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Start() +
                       "ROW01>1 2 3\nROW02>4 5 6\nROW03>END\nROW01>1 2\nROW02>3 4\nROW03>END\n"
                       "\aINCOMPATIBLE DIMENSIONS, THE MATRIXES CANNOT BE MULTIPLIED\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>\n");
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.0000", "2.0000", "3.0000"}) +
                                     Line({"4.0000", "5.0000", "6.0000"}) +
                                     Line({"1.0000", "2.0000"}) + Line({"3.0000", "4.0000"}));
}

TEST_F(PraxenRun, AnOverflowingProductIsNotListed) {
  dir.Write("in.txt", "1E38 1E38\nEND\n1\n1\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Start() +
                       "ROW01>1E38 1E38\nROW02>END\nROW01>1\nROW02>1\nROW03>END\n"
                       "\aARITHMETIC OVERFLOW, THE PRODUCT CANNOT BE COMPUTED\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>\n");
  EXPECT_EQ(dir.Read("out.txt"),
            Line({"*******.****", "*******.****"}) + Line({"1.0000"}) + Line({"1.0000"}));
}

TEST_F(PraxenRun, ProductsThatCancelPrintAsZero) {
  // The sums are 1*1E-30 - 1*1E-30 and 1*2 - 1*2, then the same with 0.1 as the factor. A tiny
  // remainder would show in exponent form, as 1E-30 does in the listing of B, and a negative zero
  // would show a minus sign; both would fail the comparison.
  dir.Write("in.txt", "1 1\n0.1 0.1\nEND\n1E-30 2\n-1E-30 -2\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.0000", "1.0000"}) + Line({"0.1000", "0.1000"}) +
                                     Line({"1.00000E-30", "2.0000"}) +
                                     Line({"-1.00000E-30", "-2.0000"}) +
                                     Line({"0.0000", "0.0000"}) + Line({"0.0000", "0.0000"}));
}

// --- NUL ---

TEST_F(PraxenRun, NulAsInputHasNoMatrix) {
  const auto r = Run({"nul"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Start() + "\aNO MATRIX IN FILE nul\n");
}

TEST_F(PraxenRun, NulAsOutputAsksNothingAndIsReady) {
  dir.Write("in.txt", kExample);
  const auto r = Run({"in.txt", "NUL"});
  EXPECT_EQ(r.exitCode, 0);
  // The listings are discarded, yet the run goes through both matrices and reports NUL as ready,
  // by the name typed.
  EXPECT_EQ(r.out, Start() + kExampleRows + kExampleSecondRows + "FILE NUL READY\n<STAMP>\n");
}

// --- Output failures ---

TEST_F(PraxenRun, AnOutputFileThatCannotBeCreatedSendsTheListingsToTheScreen) {
  dir.Write("in.txt", "2\nEND\n3\nEND\n");
  const auto r = Run({"in.txt", "nodir/out.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, Start() + "ROW01>2\nROW02>END\nROW01>3\nROW02>END\n\aI/O ERROR IN WRITING TO " +
                       PathOf("nodir/out.txt") + "\n" + Line({"2.0000"}) + Line({"3.0000"}) +
                       Line({"6.0000"}) + "<STAMP>\n");
}

TEST_F(PraxenRun, AFailingWriteEndsTheRunWithTheIoErrorReport) {
  // /dev/full accepts the creation and refuses every write (ENOSPC).
  dir.Write("in.txt", "2\nEND\n3\nEND\n");
  // The device exists as a path, so the overwrite question comes first and the input has to supply
  // the "y".
  const auto r = Run({"in.txt", "/dev/full"}, "y\n");
  // Exit code 2 marks a run broken off by an I/O error; refused names and bad matrices end with 0.
  // No stamp is printed either.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "\nFILE /dev/full ALREADY EXISTS\nOVERWRITE (N,y)? y\n" + Start() +
                       "ROW01>2\nROW02>END\nROW01>3\nROW02>END\n"
                       "\aI/O ERROR: WRITE /dev/full: ERROR 28 (No space left on device)\n");
}

TEST_F(PraxenRun, AnInputWithoutEndIsReadOnlyToItsFirstRow) {
  // /dev/zero is one endless line: its first 255 characters are shown (blank, so the row ends
  // behind the label), the row is refused, and nothing waits for the line's end.
  const auto r = Run({"/dev/zero"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Start() +
                       "ROW01>\n"
                       "\aA ROW MUST NOT EXCEED 132 CHARACTERS, APPLY CONTINUATION MARK (& or *)\n"
                       "\aNO MATRIX IN FILE /dev/zero\n");
}

TEST_F(PraxenRun, AReadThatFailsEndsWithTheIoErrorReport) {
  // Reading a process's memory at address 0 fails (EIO) after the file was opened.
  const auto r = Run({"/proc/self/mem"});
  EXPECT_EQ(r.exitCode, 2);
  // No row label precedes the report, because the very first read fails and there is no line to
  // show.
  EXPECT_EQ(r.out, Start() + "\aI/O ERROR: READ /proc/self/mem: ERROR 5 (Input/output error)\n");
}

// --- Reading errors ---

// A physical row as the reader shows it in stream mode: the label, ">" and the whole line.
std::string Shown(const std::string& label, const std::string& line) {
  std::string text = label + ">" + line;
  return text.erase(text.find_last_not_of(' ') + 1) + "\n";
}

// Joins copies with the separator between them and none at the ends: Repeat("1", 3) is "1 1 1".
std::string Repeat(const std::string& piece, int times, const std::string& separator = " ") {
  std::string text;
  for (int i = 0; i < times; ++i) text += (i ? separator : "") + piece;
  return text;
}

// One case of the table below: the whole input file and the screen it must produce.
struct FileError {
  // Names the case in a failure message; it is not part of the comparison.
  const char* what;
  std::string input;
  std::string screen;  // after the banner; "<IN>" stands for the input file's full name
};

TEST_F(PraxenRun, EachReadingErrorInAFileEndsTheRunWithoutStamp) {
  const std::string items26 = Repeat("1", 26);
  const std::string long133 = "1" + std::string(131, ' ') + "2";
  const std::string piece = std::string(98, '1') + " &";
  std::string tooLong, tooLongShown;
  for (int i = 0; i < 11; ++i) {
    tooLong += piece + "\n";
    tooLongShown += Shown(i ? "     " : "ROW01", piece);
  }
  std::string rows26, rows26Shown;
  for (int i = 1; i <= 26; ++i) {
    rows26 += "1\n";
    rows26Shown += Shown("ROW" + std::string(i < 10 ? "0" : "") + std::to_string(i), "1");
  }
  // A failed read that stored no row is followed by the empty-matrix message.
  const std::string kNoMatrix = "\aNO MATRIX IN FILE <IN>\n";
  const FileError cases[] = {
      {"over 25 items", items26 + "\n",
       Shown("ROW01", items26) + "OVER 25 ITEMS ON A ROW\n" + kNoMatrix},
      {"END as a later item", "1 2 END\n", "ROW01>1 2 END\nERROR IN VALUE\nEND\n^\n\a" + kNoMatrix},
      {"END LOPPU", "END LOPPU\n", "ROW01>END LOPPU\nERROR IN VALUE\nEND\n^\n\a" + kNoMatrix},
      {"tab inside an item", "1\t2\n", "ROW01>1\t2\nERROR IN VALUE\n1\t2\n ^\n\a" + kNoMatrix},
      {"value out of range", "1 2E38\n",
       "ROW01>1 2E38\nERROR IN VALUE\n2E38\n    ^\n\a" + kNoMatrix},
      {"26 rows", rows26, rows26Shown + "MAXIMUM NUMBER 25 OF ROWS EXCEEDED\n\a"},
      {"column count", "1 2\n3\n", "ROW01>1 2\nROW02>3\n\aEXACTLY 2 ELEMENTS EXPECTED ON ROW 2\n"},
      {"column count, second matrix", "1\nEND\n1 2\n3\n",
       "ROW01>1\nROW02>END\nROW01>1 2\nROW02>3\n\aEXACTLY 2 ELEMENTS EXPECTED ON ROW 2\n"},
      {"row over 132", long133 + "\n",
       Shown("ROW01", long133) +
           "\aA ROW MUST NOT EXCEED 132 CHARACTERS, APPLY CONTINUATION MARK (& or *)\n" +
           kNoMatrix},
      {"misplaced mark", "1 & 2\n",
       "ROW01>1 & 2\n\aMISPLACED CONTINUATION MARK (& or *)\n" + kNoMatrix},
      {"combined row over 1023", tooLong,
       tooLongShown + "THE COMBINED ROW EXCEEDS 1023 CHARACTERS\n\a" + kNoMatrix},
      {"premature end", "1 2 &\n! only a comment\n",
       "ROW01>1 2 &\n     >! only a comment\nPREMATURE END OF FILE <IN>\n\a" + kNoMatrix},
      {"no matrix", "END\n1\nEND\n", "ROW01>END\n\aNO MATRIX IN FILE <IN>\n"},
      {"empty file", "", "\aNO MATRIX IN FILE <IN>\n"},
      {"no second matrix", "1\nEND\n", "ROW01>1\nROW02>END\n\aNO SECOND MATRIX IN FILE <IN>\n"},
      {"no END after the first", "1\n2\n", "ROW01>1\nROW02>2\n\aNO SECOND MATRIX IN FILE <IN>\n"},
      {"error in the second matrix", "1\nEND\n.5X\n",
       "ROW01>1\nROW02>END\nROW01>.5X\nERROR IN VALUE\n0.5X\n   ^\n\a\aNO SECOND MATRIX IN FILE "
       "<IN>\n"},
  };
  for (const FileError& c : cases) {
    dir.Write("in.txt", c.input);
    const auto r = Run({"in.txt", "out.txt"});
    std::string expected = c.screen;
    for (std::size_t at; (at = expected.find("<IN>")) != std::string::npos;) {
      expected.replace(at, 4, PathOf("in.txt"));
    }
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.out, Start() + expected) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt")) << c.what;
  }
}

TEST_F(PraxenRun, AcceptedRowShapes) {
  // 25 items and a trailing comma; separators in runs; a continued row; items with a point.
  dir.Write("in.txt",
            Repeat("1", 25, ",") + ",\nEND\n" + Repeat("2", 24, " , ") + " &\n,, 2\nEND\n");
  auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 1);
  std::string expected;
  for (int k = 0; k < 4; ++k)
    expected += Line({"1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000"});
  expected += Line({"1.0000"});
  std::string listingOfB;
  for (int k = 0; k < 4; ++k)
    listingOfB += Line({"2.0000", "2.0000", "2.0000", "2.0000", "2.0000", "2.0000"});
  listingOfB += Line({"2.0000"});
  EXPECT_EQ(dir.Read("out.txt"), "ROW 1\n" + expected + "ROW 1\n" + listingOfB);
  EXPECT_NE(r.out.find("\aINCOMPATIBLE DIMENSIONS, THE MATRIXES CANNOT BE MULTIPLIED\n"),
            std::string::npos);

  dir.Write("in.txt", "1 2 &\n3 4\nEND\n.5\n-.5\n+5.\n1e1\nEND\n");
  r = Run({"in.txt", "out.txt"}, "y\n");
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.0000", "2.0000", "3.0000", "4.0000"}) + Line({"0.5000"}) +
                                     Line({"-0.5000"}) + Line({"5.0000"}) + Line({"10.0000"}) +
                                     Line({"54.5000"}));
}

TEST_F(PraxenRun, ARowOfCommasOnlySetsTheColumnCountToZero) {
  dir.Write("in.txt", ",,\n, ,\nEND\n1\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Start() +
                       "ROW01>,,\nROW02>, ,\nROW03>END\nROW01>1\nROW02>END\n"
                       "\aINCOMPATIBLE DIMENSIONS, THE MATRIXES CANNOT BE MULTIPLIED\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>\n");
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.0000"}));
}

// At the keyboard a refused row is asked for again; the run completes afterwards.
struct KeyboardError {
  // Names the case in failure messages, and picks out the one case that ends early.
  const char* what;
  // What is typed for the first matrix, bad row included; the loop adds the second matrix.
  std::string keys;
  std::string screen;  // from the first row prompt to the first matrix's END
};

TEST_F(PraxenRun, ReadingErrorsAtTheKeyboardAskTheRowAgain) {
  const std::string items26 = Repeat("1", 26);
  const KeyboardError cases[] = {
      {"over 25 items", items26 + "\n7\nEND\n",
       "ROW01>" + items26 + "\nOVER 25 ITEMS ON A ROW\nROW01>7\nROW02>END\n"},
      {"error in value", "7 X\n7\nEND\n",
       "ROW01>7 X\nERROR IN VALUE\nX\n^\n\aROW01>7\nROW02>END\n"},
      {"column count", "7\n1 2\nEND\n",
       "ROW01>7\nROW02>1 2\n\aEXACTLY 1 ELEMENTS EXPECTED ON ROW 2\nROW02>END\n"},
      {"misplaced mark", "1 & 2\n7\nEND\n",
       "ROW01>1 & 2\n\aMISPLACED CONTINUATION MARK (& or *)\nROW01>7\nROW02>END\n"},
      {"retyped first row", "1 2 X\n7\nEND\n",
       "ROW01>1 2 X\nERROR IN VALUE\nX\n^\n\aROW01>7\nROW02>END\n"},
      {"continued row dropped by END", "1 &\nEND\n", "ROW01>1 &\n     >END\n\aNO MATRIX\n"},
  };
  for (const KeyboardError& c : cases) {
    std::filesystem::remove(dir.path() / "out.txt");
    const auto r = Run({"con", "out.txt"}, c.keys + "2\nEND\n");
    if (std::string(c.what) == "continued row dropped by END") {
      EXPECT_EQ(r.exitCode, 1) << c.what;  // no matrix: the job not done
      EXPECT_EQ(r.out, Banner() + kHelpHint + c.screen) << c.what;
      continue;
    }
    EXPECT_EQ(r.exitCode, 0) << c.what;  // the run completes
    EXPECT_EQ(r.out, Banner() + kHelpHint + c.screen + "ROW01>2\nROW02>END\nFILE " +
                         PathOf("out.txt") + " READY\n<STAMP>\n")
        << c.what;
    EXPECT_EQ(dir.Read("out.txt"), Line({"7.0000"}) + Line({"2.0000"}) + Line({"14.0000"}))
        << c.what;
  }
}

TEST_F(PraxenRun, TheCombinedRowLimitAtTheKeyboard) {
  // 15 continued lines of 70 characters exceed 1023; the row is then asked for again.
  const std::string piece = std::string(68, '1') + " &";
  std::string keys, shown;
  for (int i = 0; i < 15; ++i) {
    keys += piece + "\n";
    shown += (i ? "     >" : "ROW01>") + piece + "\n";
  }
  const auto r = Run({"con", "out.txt"}, keys + "7\nEND\n2\nEND\n");
  EXPECT_EQ(r.exitCode, 0);
  // The whole combined row is dropped, and the new one is asked for under the same label, ROW01.
  EXPECT_EQ(r.out, Banner() + kHelpHint + shown + "THE COMBINED ROW EXCEEDS 1023 CHARACTERS\n\a" +
                       "ROW01>7\nROW02>END\nROW01>2\nROW02>END\nFILE " + PathOf("out.txt") +
                       " READY\n<STAMP>\n");
}

TEST_F(PraxenRun, The26thRowAtTheKeyboardEndsTheRun) {
  std::string keys, shown;
  for (int i = 1; i <= 26; ++i) {
    keys += std::to_string(i) + "\n";
    shown +=
        "ROW" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ">" + std::to_string(i) + "\n";
  }
  const auto r = Run({}, keys + "END\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Banner() + kHelpHint + shown + "MAXIMUM NUMBER 25 OF ROWS EXCEEDED\n\a");
}

TEST_F(PraxenRun, TheChecksOfA26thRowComeInTheReadersOrder) {
  // The values are checked before the row limit (a bad 26th row is asked for again), the row
  // limit before the item count (a 26th row of the wrong shape still ends the run).
  std::string keys, shown;
  for (int i = 1; i <= 25; ++i) {
    keys += "1\n";
    shown += "ROW" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ">1\n";
  }
  const auto r = Run({}, keys + "X\n1 2\nEND\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Banner() + kHelpHint + shown + "ROW26>X\nERROR IN VALUE\nX\n^\n\a" +
                       "ROW26>1 2\nMAXIMUM NUMBER 25 OF ROWS EXCEEDED\n\a");
}

TEST_F(PraxenRun, ARetypedRowKeepsItsNumber) {
  // At the keyboard the refused third row is asked for again as row 3; in a file it ends the run.
  auto r = Run({"con", "out.txt"}, "1 2\n3 4\n5\n5 6\nEND\n7\n8\nEND\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + kHelpHint +
                       "ROW01>1 2\nROW02>3 4\nROW03>5\n"
                       "\aEXACTLY 2 ELEMENTS EXPECTED ON ROW 3\nROW03>5 6\nROW04>END\n"
                       "ROW01>7\nROW02>8\nROW03>END\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>\n");
  // A is 3 by 2 and B is 2 by 1: 1*7 + 2*8 = 23, 3*7 + 4*8 = 53 and 5*7 + 6*8 = 83. The refused
  // "5" left no trace in row 3.
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.0000", "2.0000"}) + Line({"3.0000", "4.0000"}) +
                                     Line({"5.0000", "6.0000"}) + Line({"7.0000"}) +
                                     Line({"8.0000"}) + Line({"23.0000"}) + Line({"53.0000"}) +
                                     Line({"83.0000"}));
  // A first row of commas only fixes 0 columns: a later row with items is refused.
  dir.Write("in.txt", ",\n1\nEND\n");
  r = Run({"in.txt"});
  // The comma row was stored as row 1, so the matrix is not empty and no "NO MATRIX" message
  // follows.
  EXPECT_EQ(r.out, Start() + "ROW01>,\nROW02>1\n\aEXACTLY 0 ELEMENTS EXPECTED ON ROW 2\n");
}

TEST_F(PraxenRun, EmptyMatricesAtTheKeyboard) {
  auto r = Run({}, "END\n");
  // Keyboard input has no file name to report, so the message is shorter than the one for files.
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>END\n\aNO MATRIX\n");
  r = Run({}, "1\nEND\nEND\n");
  // The first matrix is not listed: listings start only when both matrices have been read.
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>1\nROW02>END\nROW01>END\n\aNO SECOND MATRIX\n");
}

TEST_F(PraxenRun, HelpAtARowPrompt) {
  const auto r = Run({"con", "nul"}, "?\n1\nEND\n ?\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            Banner() + kHelpHint +
                "ROW01>?\n"
                "This program multiplies two matrixes. To give your matrix, enter it one row at\n"
                "time. Now enter e.g.\n"
                "  100 20 4.5\n"
                "    or\n"
                "  100,20,4.5\n"
                "A row can be continued by using an & or a * at the end. E.g.\n"
                "  100 &\n"
                "   20 4.5\n"
                "┌───────────────────────────────────┐\n"
                "│ Write END (alone) to end a matrix │\n"
                "└───────────────────────────────────┘\n"
                "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc\n"
                "For more help apply PRAXEN ? or see the documentation.\n"
                "ROW01>1\nROW02>END\n"
                // " ?" is not a help request but an item
                "ROW01> ?\nERROR IN VALUE\n?\n^\n\aROW01>\n<STAMP>\n");
}

TEST_F(PraxenRun, AConfirmedAbortAtARowEndsWithTheStamp) {
  const auto r = Run({}, "1\n\x03x\x03\x1b");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            Banner() + kHelpHint +
                "ROW01>1\nROW02>\n"
                "You requested program abort\nPress ESC to confirm, any other key to cancel\n"
                "ROW02>\n"
                "You requested program abort\nPress ESC to confirm, any other key to cancel\n"
                "\n<STAMP>\n");
}

// --- Sizes ---

TEST_F(PraxenRun, TwentyFiveByTwentyFiveProductToAFile) {
  // Whole numbers keep every sum exact, so the listing is known digit for digit.
  std::string input, listingA, listingB, listingP;
  // Entries of A run from -9 to 9 and those of B from -11000 to 11000, so no sum exceeds 25 * 9 *
  // 11000 = 2475000 in size. Indices start at 1: a(1, 1) = 10 % 19 - 9 = 1.
  auto a = [](int i, int j) { return static_cast<long long>((i * 7 + j * 3) % 19 - 9); };
  auto b = [](int i, int j) { return static_cast<long long>((i * 5 + j * 11) % 23 - 11) * 1000; };
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
  // types, and the braced list needs both pairs to be of one type.
  for (auto [f, listing] : {std::pair{+a, &listingA}, std::pair{+b, &listingB}}) {
    for (int i = 1; i <= 25; ++i) {
      std::vector<long long> row;
      for (int j = 1; j <= 25; ++j) {
        row.push_back(f(i, j));
        // Rows of B are too long for one physical row: continued after the 12th item.
        input += std::to_string(f(i, j)) + (j == 12 ? " &\n" : j < 25 ? " " : "\n");
      }
      *listing += ListedRow(i, row);
    }
    input += "END\n";
  }
  for (int i = 1; i <= 25; ++i) {
    std::vector<long long> row;
    for (int j = 1; j <= 25; ++j) {
      long long sum = 0;
      // The expected product is computed here in integers, independently of the program's own
      // arithmetic.
      for (int k = 1; k <= 25; ++k) sum += a(i, k) * b(k, j);
      row.push_back(sum);
    }
    listingP += ListedRow(i, row);
  }
  dir.Write("in.txt", input);
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 0);
  // The three listings follow one another in the file with no separator: A, B, product.
  EXPECT_EQ(dir.Read("out.txt"), listingA + listingB + listingP);
  EXPECT_NE(r.out.find("FILE " + PathOf("out.txt") + " READY\n<STAMP>"), std::string::npos);
}

TEST_F(PraxenRun, OneByOneProduct) {
  dir.Write("in.txt", "-3\nEND\n0.25\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  // Written out literally, without the Line helper, so the layout itself is checked: a blank and a
  // 12-character field, 13 columns in all. The product is -3 * 0.25 = -0.75.
  EXPECT_EQ(dir.Read("out.txt"), "      -3.0000\n       0.2500\n      -0.7500\n");
}

}  // namespace
