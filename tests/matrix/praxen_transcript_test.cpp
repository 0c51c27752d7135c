// praxen run through pipes (stream mode): whole transcripts, listing files and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "tests/matrix/praxen_test_support.h"

namespace {

using praxen_test::Banner;
using praxen_test::kEnterKey;
using praxen_test::kExample;
using praxen_test::kExampleListing;
using praxen_test::kExampleRows;
using praxen_test::kExampleSecondRows;
using praxen_test::kHelpHint;
using praxen_test::kPause;
using praxen_test::Line;
using praxen_test::Normalize;

class PraxenRun : public ::testing::Test {
 protected:
  testing_support::TempDir dir;

  testing_support::RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    testing_support::RunResult r = testing_support::RunProgram(PRAXEN_BIN, args, input, dir.path());
    r.out = Normalize(r.out);
    return r;
  }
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
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "\n"
            "Usage: PRAXEN [optional input file name] [optional output file name]\n"
            "   or: PRAXEN ?\n");
}

TEST_F(PraxenRun, QuestionMarkCountsOnlyAsTheSingleArgument) {
  // As an input name "?" is a file that does not exist; with a second name it is the same.
  const auto r = Run({"?", "out.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\nFILE " + PathOf("?") + " NOT AVAILABLE\n\a");
}

// --- Name checks ---

TEST_F(PraxenRun, DevicesOtherThanConAndNulAreRefusedAsInput) {
  for (const std::string name : {"prn", "LPT1", "COM1", "aux", "Clock$", "lpt3", "com4"}) {
    const auto r = Run({name});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\nFILE NAME " + name + " NOT ACCEPTABLE AS INPUT\n\a") << name;
  }
}

TEST_F(PraxenRun, AMissingInputFileIsNotAvailable) {
  const auto r = Run({"missing.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\nFILE " + PathOf("missing.txt") + " NOT AVAILABLE\n\a");
  const auto d = Run({"."});  // a directory is not a file
  EXPECT_EQ(d.out, "\nFILE " + dir.path().string() + " NOT AVAILABLE\n\a");
}

TEST_F(PraxenRun, NamesDifferingOnlyInCaseAreADuplicate) {
  dir.Write("in.txt", kExample);
  const auto r = Run({"in.txt", "IN.TXT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\nDUPLICATE " + PathOf("in.txt") + "\n\a");
  const auto same = Run({"in.txt", "./sub/../in.txt"});
  EXPECT_EQ(same.out, "\nDUPLICATE " + PathOf("in.txt") + "\n\a");
}

TEST_F(PraxenRun, AnExistingOutputFileIsOnlyReplacedAfterYes) {
  dir.Write("in.txt", kExample);
  dir.Write("out.txt", "keep\n");
  const std::string question =
      "\nFILE " + PathOf("out.txt") + " ALREADY EXISTS\n";
  // An empty answer takes the default No; a refused answer beeps and asks again.
  auto no = Run({"in.txt", "out.txt"}, "\n");
  EXPECT_EQ(no.exitCode, 0);
  EXPECT_EQ(no.out, question + "OVERWRITE (N,y)? \n");
  no = Run({"in.txt", "out.txt"}, "yes\nn\n");
  EXPECT_EQ(no.out, question + "OVERWRITE (N,y)? yes\n\aOVERWRITE (N,y)? n\n");
  EXPECT_EQ(dir.Read("out.txt"), "keep\n");

  const auto yes = Run({"in.txt", "out.txt"}, "Y\n");
  EXPECT_EQ(yes.exitCode, 0);
  EXPECT_EQ(yes.out, question + "OVERWRITE (N,y)? Y\n" + Start() + kExampleRows + kExampleSecondRows +
                         "FILE " + PathOf("out.txt") + " READY\n<STAMP>");
  EXPECT_EQ(dir.Read("out.txt"), kExampleListing);
}

TEST_F(PraxenRun, AFailedFirstMatrixLeavesTheExistingOutputFileUntouched) {
  dir.Write("in.txt", "1 2\n3 X\nEND\n1\n2\nEND\n");
  dir.Write("out.txt", "keep\n");
  const auto r = Run({"in.txt", "out.txt"}, "y\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\nFILE " + PathOf("out.txt") + " ALREADY EXISTS\nOVERWRITE (N,y)? y\n" + Start() +
                       "ROW01>1 2\nROW02>3 X\nERROR IN VALUE\nX\n^\n\a");
  EXPECT_EQ(dir.Read("out.txt"), "keep\n");
}

// --- Whole runs ---

TEST_F(PraxenRun, TheExampleToTheScreen) {
  dir.Write("matrices.txt", kExample);
  const auto r = Run({"matrices.txt"}, "\n\n\n\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + kExampleRows + kPause + kExampleSecondRows + kPause +
                       Line({"100.0000", "20.0000"}) + Line({"80.0000", "10.0000"}) + kPause +
                       Line({"40.0000", "15.0000", "18.0000"}) +
                       Line({"11.0000", "22.0000", "102.0000"}) + kPause +
                       Line({"4220.0000", "1940.0000", "3840.0000"}) +
                       Line({"3310.0000", "1420.0000", "2460.0000"}) + "<STAMP>");
}

TEST_F(PraxenRun, TheExampleToAFile) {
  dir.Write("matrices.txt", kExample);
  const auto r = Run({"matrices.txt", "product.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + kExampleRows + kExampleSecondRows + "FILE " + PathOf("product.txt") +
                       " READY\n<STAMP>");
  EXPECT_EQ(dir.Read("product.txt"), kExampleListing);
}

TEST_F(PraxenRun, TheShippedExampleFileGivesTheSameListing) {
  const auto r = Run({std::string(SOURCE_DIR) + "/examples/matrices.txt", "product.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("product.txt"), kExampleListing);
}

TEST_F(PraxenRun, BothMatricesFromTheKeyboard) {
  const auto r = Run({}, "1 2\n3,4\nend\n\n5\n6\nEND\n\n\n\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>1 2\nROW02>3,4\nROW03>end\n" + kPause +
                       "ROW01>5\nROW02>6\nROW03>END\n" + kPause + Line({"1.0000", "2.0000"}) +
                       Line({"3.0000", "4.0000"}) + kPause + Line({"5.0000"}) + Line({"6.0000"}) +
                       kPause + Line({"17.0000"}) + Line({"39.0000"}) + "<STAMP>");
}

TEST_F(PraxenRun, KeyboardRowsToAFileHaveNoPauses) {
  const auto r = Run({"CON", "out.txt"}, "1.5\nEND\n-2\nEND\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>1.5\nROW02>END\nROW01>-2\nROW02>END\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>");
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.5000"}) + Line({"-2.0000"}) + Line({"-3.0000"}));
}

TEST_F(PraxenRun, TheEndOfTheKeyboardInputEndsTheRunAsAnAbort) {
  const auto r = Run({}, "1 2\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Banner() + kHelpHint + "ROW01>1 2\nROW02>\n<STAMP>\n");
}

TEST_F(PraxenRun, IncompatibleDimensionsListBothMatricesAndEndNormally) {
  dir.Write("in.txt", "1 2 3\n4 5 6\nEND\n1 2\n3 4\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + "ROW01>1 2 3\nROW02>4 5 6\nROW03>END\nROW01>1 2\nROW02>3 4\nROW03>END\n"
                   "\aINCOMPATIBLE DIMENSIONS, THE MATRIXES CANNOT BE MULTIPLIED\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>");
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.0000", "2.0000", "3.0000"}) + Line({"4.0000", "5.0000", "6.0000"}) +
                                     Line({"1.0000", "2.0000"}) + Line({"3.0000", "4.0000"}));
}

TEST_F(PraxenRun, AnOverflowingProductIsNotListed) {
  dir.Write("in.txt", "1E38 1E38\nEND\n1\n1\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + "ROW01>1E38 1E38\nROW02>END\nROW01>1\nROW02>1\nROW03>END\n"
                   "\aARITHMETIC OVERFLOW, THE PRODUCT CANNOT BE COMPUTED\nFILE " +
                       PathOf("out.txt") + " READY\n<STAMP>");
  EXPECT_EQ(dir.Read("out.txt"), Line({"*******.****", "*******.****"}) + Line({"1.0000"}) + Line({"1.0000"}));
}

TEST_F(PraxenRun, ProductsThatCancelPrintAsZero) {
  dir.Write("in.txt", "1 1\n0.1 0.1\nEND\n1E-30 2\n-1E-30 -2\nEND\n");
  const auto r = Run({"in.txt", "out.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("out.txt"), Line({"1.0000", "1.0000"}) + Line({"0.1000", "0.1000"}) +
                                     Line({"1.00000E-30", "2.0000"}) + Line({"-1.00000E-30", "-2.0000"}) +
                                     Line({"0.0000", "0.0000"}) + Line({"0.0000", "0.0000"}));
}

// --- NUL ---

TEST_F(PraxenRun, NulAsInputHasNoMatrix) {
  const auto r = Run({"nul"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + "\aNO MATRIX IN FILE nul\n");
}

TEST_F(PraxenRun, NulAsOutputAsksNothingAndIsReady) {
  dir.Write("in.txt", kExample);
  const auto r = Run({"in.txt", "NUL"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + kExampleRows + kExampleSecondRows + "FILE NUL READY\n<STAMP>");
}

// --- Output failures ---

TEST_F(PraxenRun, AnOutputFileThatCannotBeCreatedSendsTheListingsToTheScreen) {
  dir.Write("in.txt", "2\nEND\n3\nEND\n");
  const auto r = Run({"in.txt", "nodir/out.txt"}, "\n\n\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Start() + "ROW01>2\nROW02>END\nROW01>3\nROW02>END\n\aI/O ERROR IN WRITING TO " +
                       PathOf("nodir/out.txt") + "\n" + kPause + Line({"2.0000"}) + kPause +
                       Line({"3.0000"}) + kPause + Line({"6.0000"}) + "<STAMP>");
}

TEST_F(PraxenRun, AFailingWriteEndsTheRunWithTheIoErrorReport) {
  // /dev/full accepts the creation and refuses every write (ENOSPC).
  dir.Write("in.txt", "2\nEND\n3\nEND\n");
  const auto r = Run({"in.txt", "/dev/full"}, "y\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "\nFILE /dev/full ALREADY EXISTS\nOVERWRITE (N,y)? y\n" + Start() +
                       "ROW01>2\nROW02>END\nROW01>3\nROW02>END\n"
                       "\aI/O ERROR: WRITING /dev/full: ERROR 28 (No space left on device)\n");
}

}  // namespace
