// zolta run as a program in stream mode: scripts on standard input, transcripts on standard
// output, real files in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/banner.h"
#include "toolkit/session.h"

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

const std::string kExample =
    "  !Exclamation marks can be used for comments\n"
    "   X + 2Y +  Z = 13     !The first equation\n"
    "             Z =  5\n"
    "  -X +  Y +  Z =  8\n"
    "  END                   !To denote the end\n";

// The closing line shared by the help texts of the different prompts.
const std::string kEditing =
    "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc";

// A newline at the end adds no empty line, while blank lines in the middle are kept. A last line
// without a newline still counts, and empty text gives no lines.
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The banner as ShowBanner writes it, in code page 437.
Lines BannerLines() {
  platform::ScreenModel screen;
  platform::SystemClock clock;
  testing_support::NoPrinter printer;
  toolkit::Session session{screen, clock, printer, {}};
  toolkit::ShowBanner(session, "ZOLTA", "1.1", "24-Mar-90");
  return SplitLines(screen.Transcript());
}

// One finished run. The bells are taken out of the lines so that texts compare directly, and raw
// keeps them in place for the tests that check where a beep falls.
struct Transcript {
  Lines lines;  // the transcript in code page 437, bells removed
  int bells = 0;
  std::string raw;
  int exitCode = -1;
};

// Gives each test a temporary folder of its own, which is also the folder the program runs in.
// Files written by one run stay for the next run of the same test, so a second run can meet the
// output of the first.
class ZoltaRun : public ::testing::Test {
 protected:
  // The input is the whole dialogue, written in advance: one line per answer, and an empty line
  // means Enter, which takes the upper-case option of a question. A missing or extra line shifts
  // every later answer to the wrong question.
  Transcript Zolta(const std::string& input, const std::vector<std::string>& args = {}) {
    testing_support::RunResult result = RunProgram(ZOLTA_BIN, args, input, dir_.path());
    Transcript run;
    run.exitCode = result.exitCode;
    // In code page 437 each character is one byte, so box characters can be compared as single
    // bytes and a line's size is its width in columns.
    run.raw = platform::DecodeTextToCp437(result.out);
    std::string text;
    for (char c : run.raw) {
      if (c == '\a') {
        ++run.bells;
      } else {
        text += c;
      }
    }
    run.lines = SplitLines(text);
    return run;
  }
  // The messages show a typed relative name with its folder in front, so expected texts are built
  // with this.
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  // The lines after the start-up screen (banner, heap line, help box).
  static Lines Dialogue(const Transcript& run) {
    // Seven is three banner lines, one heap line and three lines of the box. A shorter transcript,
    // such as the usage text, gives an empty result instead of an iterator past the end.
    if (run.lines.size() < 7) return {};
    return Lines(run.lines.begin() + 7, run.lines.end());
  }
  // The dialogue without its last line, which must be the end-of-run stamp.
  static Lines DialogueWithoutStamp(const Transcript& run) {
    Lines lines = Dialogue(run);
    EXPECT_FALSE(lines.empty());
    // An EXPECT does not leave the function, so this return keeps back() and pop_back() from
    // running on an empty list.
    if (lines.empty()) return lines;
    // The date, time and elapsed time differ from run to run, so the stamp is checked by its form
    // and then dropped. The rest can be compared exactly.
    EXPECT_TRUE(std::regex_match(
        lines.back(), std::regex(" DATE: [A-Z][a-z]{2}-[0-9]{1,2}-[A-Za-z]+-[0-9]{4} "
                                 "[0-9]{2}:[0-9]{2}:[0-9]{2}   ELAPSED: [0-9]{2}:[0-9]{2}:"
                                 "[0-9]{2}\\.[0-9]{2}")))
        << lines.back();
    lines.pop_back();
    return lines;
  }

  TempDir dir_;
};

// The coefficients stand in fields of 13 columns with four decimals, in the order the equations
// were given, and a variable missing from an equation shows as 0.0000. In the solution the name
// fills 11 columns before the equals sign.
const Lines kExampleReport = {
    "            X            Y            Z",
    "       1.0000       2.0000       1.0000",
    "       0.0000       0.0000       1.0000",
    "      -1.0000       1.0000       1.0000",
    "RIGHT-HAND SIDES",
    "      13.0000       5.0000       8.0000",
    "THE SOLUTION",
    "X          =         0.6667",
    "Y          =         3.6667",
    "Z          =         5.0000",
};
// This is 2 to the power -36. X and Y are thirds, which have no exact binary form, so a small
// residual remains. A change in the arithmetic or its order can change this value.
const std::string kExampleInaccuracy = "INACCURACY OF THE SOLUTION =  1.4551915228E-11";

// The row number advances after an equation, not after a comment row. That is why ROW01 appears
// twice, and why END is shown as ROW04 after three equations.
Lines ExampleEcho() {
  return {
      "ROW01>  !Exclamation marks can be used for comments",
      "ROW01>   X + 2Y +  Z = 13     !The first equation",
      "ROW02>             Z =  5",
      "ROW03>  -X +  Y +  Z =  8",
      "ROW04>  END                   !To denote the end",
  };
}

// Rows that the console wrapped at column 80 joined again.
Lines Unwrapped(const Lines& lines) {
  // A line of exactly 80 columns is taken as wrapped, and the next one is appended to it: a
  // message of 100 columns comes as 80 and 20. A line that is 80 columns wide by itself is joined
  // as well, so this suits long messages rather than whole screens. The first line is never a
  // continuation, so back() has something to refer to.
  Lines joined;
  bool continues = false;
  for (const std::string& line : lines) {
    if (continues) {
      joined.back() += line;
    } else {
      joined.push_back(line);
    }
    continues = line.size() == 80;
  }
  return joined;
}

// Lets an expected transcript be put together from literal lines and shared blocks such as the
// echo and the report.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ZoltaRun, StartUpScreenThenExampleFromAFileIntoAFile) {
  dir_.Write("ex.txt", kExample);
  // Four answers: read from a file, the input name, the output name, and no further problem.
  const Transcript run = Zolta("y\nex.txt\nout.txt\nn\n");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_GE(run.lines.size(), 7u);
  const Lines banner = BannerLines();
  EXPECT_EQ(Lines(run.lines.begin(), run.lines.begin() + 3), banner);
  // The amount of free heap depends on the run, so any number is accepted there, while the
  // required amount is fixed.
  EXPECT_TRUE(std::regex_match(run.lines[3], std::regex("HEAP AVAILABLE: [0-9]+, REQUIRED: 26600")))
      << run.lines[3];
  EXPECT_EQ(run.lines[4], "\xDA" + std::string(43, '\xC4') + "\xBF");
  EXPECT_EQ(run.lines[5], "\xB3 Enter ? for information on any item below \xB3");
  EXPECT_EQ(run.lines[6], "\xC0" + std::string(43, '\xC4') + "\xD9");
  EXPECT_EQ(DialogueWithoutStamp(run),
            Concat({{"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? ex.txt"},
                    ExampleEcho(),
                    {"OUTPUT FILE NAME? out.txt", "FILE " + Path("out.txt") + " READY",
                     "AGAIN (from beginning) (N,y)? n"}}));
  EXPECT_EQ(run.bells, 0);

  const Lines report = SplitLines(dir_.Read("out.txt"));
  ASSERT_GE(report.size(), 2u);
  EXPECT_TRUE(
      std::regex_match(report[0], std::regex("ZOLTA for PC compatibles by .+, [A-Z][a-z]{2}-[0-9]+-"
                                             "[A-Za-z]+-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << report[0];
  // The first line of the file holds the date and was matched by form above. The input path
  // follows, and then the same report that the screen would show.
  EXPECT_EQ(Lines(report.begin() + 1, report.end()),
            Concat({{Path("ex.txt")}, kExampleReport, {kExampleInaccuracy}}));
}

// A script is never paged: the pauses before the solution and the inaccuracy write nothing and
// read nothing, so the next line answers the next question.
TEST_F(ZoltaRun, ExampleToTheScreenHasNoPausesInAScript) {
  dir_.Write("ex.txt", "!!Example system\n" + kExample);
  // The empty third answer, plain Enter at the output name, sends the report to the screen.
  const Transcript run = Zolta("y\nex.txt\n\nn\n");
  EXPECT_EQ(run.exitCode, 0);
  const Lines expected = Concat({
      {"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? ex.txt", "ROW01>!!Example system"},
      ExampleEcho(),
      {"OUTPUT FILE NAME?", "OUTPUT DIRECTED TO SCREEN"},
      kExampleReport,
      {kExampleInaccuracy, "AGAIN (from beginning) (N,y)? n"},
  });
  EXPECT_EQ(DialogueWithoutStamp(run), expected);
}

TEST_F(ZoltaRun, HeaderCommentAndConReportToTheScreen) {
  dir_.Write("ex.txt", "!! Title kept as typed\n" + kExample);
  const Transcript run = Zolta("y\nex.txt\nCon\nn\n");
  const Lines lines = Dialogue(run);
  ASSERT_GE(lines.size(), 10u);
  // Two dialogue lines, the header comment and the five echoed rows come first, so the output
  // question has index 8. The answer shows that the device name is accepted in mixed case.
  EXPECT_EQ(lines[8], "OUTPUT FILE NAME? Con");
  EXPECT_EQ(lines[9], "OUTPUT DIRECTED TO SCREEN");
  // A report on the screen has no head.
  EXPECT_EQ(lines[10], kExampleReport[0]);
}

TEST_F(ZoltaRun, HeaderCommentGoesIntoTheFileHead) {
  dir_.Write("ex.txt", "!! Title kept as typed\n" + kExample);
  Zolta("y\nex.txt\nout.txt\nn\n");
  const Lines report = SplitLines(dir_.Read("out.txt"));
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[1], Path("ex.txt"));
  // The two exclamation marks are removed, but the blank after them stays.
  EXPECT_EQ(report[2], " Title kept as typed");
  EXPECT_EQ(report[3], kExampleReport[0]);
}

TEST_F(ZoltaRun, KeyboardEntryReportsToTheScreenWithoutAskingForOutput) {
  // Lower-case names and "end" are accepted. The x of the second row is the same variable as the X
  // of the first, since the report has two columns with upper-case names.
  const Transcript run = Zolta("n\nX + Y = 3\nx-y=1\nend\nn\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DialogueWithoutStamp(run), (Lines{
                                           "INPUT FROM FILE (n,Y)? n",
                                           "ROW01>X + Y = 3",
                                           "ROW02>x-y=1",
                                           "ROW03>end",
                                           "            X            Y",
                                           "       1.0000       1.0000",
                                           "       1.0000      -1.0000",
                                           "RIGHT-HAND SIDES",
                                           "       3.0000       1.0000",
                                           "THE SOLUTION",
                                           "X          =         2.0000",
                                           "Y          =         1.0000",
                                           "INACCURACY OF THE SOLUTION =  0.0000000000E+00",
                                           "AGAIN (from beginning) (N,y)? n",
                                       }));
}

TEST_F(ZoltaRun, TheNextInputQuestionProposesThePreviousChoice) {
  // The empty answer at the second question must mean "no": X=2 is then read as an equation. If
  // "yes" were still proposed, it would be taken as a file name.
  const Transcript run = Zolta("n\nX=1\nEND\ny\n\nX=2\nEND\nn\n");
  const Lines lines = Dialogue(run);
  int asked = 0;
  for (const std::string& line : lines) {
    if (line.rfind("INPUT FROM FILE", 0) == 0) {
      ++asked;
      // The first question has the typed n behind it. The second was answered with Enter, so
      // nothing follows the question mark.
      EXPECT_EQ(line, asked == 1 ? "INPUT FROM FILE (n,Y)? n" : "INPUT FROM FILE (N,y)?");
    }
  }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(ZoltaRun, RejectedFileNamesTheFileAndAsksAgainWithDefaultNo) {
  dir_.Write("bad.txt", "X + Y = 1\nX / 2 = 3\nEND\n");
  const Transcript run = Zolta("y\nbad.txt\n\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(DialogueWithoutStamp(run), (Lines{
                                           "INPUT FROM FILE (n,Y)? y",
                                           "INPUT FILE NAME? bad.txt",
                                           "ROW01>X + Y = 1",
                                           "ROW02>X / 2 = 3",
                                           "ILLEGAL CHARACTER /",
                                           "ERROR IN THE DATA IN FILE " + Path("bad.txt"),
                                           "AGAIN (from beginning) (N,y)?",
                                       }));
  EXPECT_EQ(run.bells, 1);
}

TEST_F(ZoltaRun, RejectedKeyboardRowIsAskedAgainAndShowsOnlyTheParserMessage) {
  // One equation with two variables. The counts are compared when END is given, and since the rows
  // were typed, no line about an error in a file follows the message.
  const Transcript run = Zolta("n\nX+Y=1\nEND\nn\n");
  EXPECT_EQ(DialogueWithoutStamp(run),
            (Lines{
                "INPUT FROM FILE (n,Y)? n",
                "ROW01>X+Y=1",
                "ROW02>END",
                "THE NUMBER OF EQUATIONS 1 AND VARIABLES 2 IS NOT THE SAME",
                "AGAIN (from beginning) (N,y)? n",
            }));
}

TEST_F(ZoltaRun, MissingInputFileAsksDirectoryThenAgainWithDefaultYes) {
  // "com" is no device name (COM1 to COM4 are): an ordinary missing file.
  for (const std::string name : {"none.dat", "com"}) {
    const Transcript run = Zolta("y\n" + name + "\n\nn\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(DialogueWithoutStamp(run), (Lines{
                                             "INPUT FROM FILE (n,Y)? y",
                                             "INPUT FILE NAME? " + name,
                                             "FILE " + Path(name) + " NOT FOUND",
                                             "DIRECTORY (N,y)?",
                                             "AGAIN (from beginning) (n,Y)? n",
                                         }));
    EXPECT_EQ(run.bells, 1);
  }
}

TEST_F(ZoltaRun, AgainAfterAFailedInputChoiceKeepsTheScreenAndAsksAgain) {
  dir_.Write("ex.txt", kExample);
  // The answers in order: y, a missing file, n to the directory, then three times Enter. These
  // accept AGAIN, accept input from a file and give an empty name. The name is then asked once
  // more, without going back to the earlier question.
  const Transcript run = Zolta("y\nnone.dat\nn\n\n\n\nex.txt\nout.txt\nn\n");
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[4], "AGAIN (from beginning) (n,Y)?");
  EXPECT_EQ(lines[5], "INPUT FROM FILE (n,Y)?");
  // Enter at the name prompt gives "NO FILENAME".
  EXPECT_EQ(lines[6], "INPUT FILE NAME?");
  EXPECT_EQ(lines[7], "NO FILENAME");
  EXPECT_EQ(lines[8], "INPUT FILE NAME? ex.txt");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "out.txt"));
}

TEST_F(ZoltaRun, ExistingOutputFileOverwriteNoThenAgainFromTheOutputChoiceThenYes) {
  dir_.Write("ex.txt", kExample);
  dir_.Write("out.txt", "old\n");
  // The first Enter declines the overwrite and the second accepts AGAIN. The dialogue resumes at
  // the output name, so the input file is not read or echoed a second time. The same name is then
  // given again with y.
  const Transcript run = Zolta("y\nex.txt\nout.txt\n\n\nout.txt\ny\nn\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DialogueWithoutStamp(run),
            Concat({{"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? ex.txt"},
                    ExampleEcho(),
                    {"OUTPUT FILE NAME? out.txt", "FILE " + Path("out.txt") + " ALREADY EXISTS",
                     "OVERWRITE (N,y)?", "AGAIN (from the output choice) (n,Y)?",
                     "OUTPUT FILE NAME? out.txt", "FILE " + Path("out.txt") + " ALREADY EXISTS",
                     "OVERWRITE (N,y)? y", "FILE " + Path("out.txt") + " READY",
                     "AGAIN (from beginning) (N,y)? n"}}));
  EXPECT_NE(dir_.Read("out.txt"), "old\n");
  EXPECT_EQ(SplitLines(dir_.Read("out.txt")).back(), kExampleInaccuracy);
}

TEST_F(ZoltaRun, NoToAgainFromTheOutputChoiceEndsTheRun) {
  dir_.Write("ex.txt", kExample);
  dir_.Write("out.txt", "old\n");
  const Transcript run = Zolta("y\nex.txt\nout.txt\nn\nn\n");
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "AGAIN (from the output choice) (n,Y)? n");
  EXPECT_EQ(dir_.Read("out.txt"), "old\n");
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(ZoltaRun, DuplicateNameUnderAnySpellingOrLink) {
  std::filesystem::create_directory(dir_.path() / "sub");
  dir_.Write("ex.txt", kExample);
  std::filesystem::create_hard_link(dir_.path() / "ex.txt", dir_.path() / "hard.txt");
  // The link target is relative to the folder of the link, so it points to ex.txt beside it.
  std::filesystem::create_symlink("ex.txt", dir_.path() / "soft.txt");
  // Two spellings of the same path and two links to the same file. Comparing names could catch the
  // spellings at best; the links need a comparison of the files themselves. Writing through any of
  // them would overwrite the input.
  for (const std::string& answer : {std::string("sub/../ex.txt"), Path("ex.txt"),
                                    std::string("hard.txt"), std::string("soft.txt")}) {
    const Transcript run = Zolta("y\nex.txt\n" + answer + "\nn\n");
    const Lines lines = DialogueWithoutStamp(run);
    ASSERT_GE(lines.size(), 3u) << answer;
    // The message shows the path with ".." worked out, so both spellings appear as the plain path
    // of ex.txt. A link keeps its own name and is not replaced by its target.
    const std::string kept =
        answer.find('/') == 0 || answer.find("sub") == 0 ? Path("ex.txt") : Path(answer);
    EXPECT_EQ(lines[lines.size() - 2], "DUPLICATE FILENAME " + kept) << answer;
    EXPECT_EQ(lines.back(), "AGAIN (from the output choice) (n,Y)? n") << answer;
    EXPECT_EQ(run.bells, 1) << answer;
  }
  EXPECT_EQ(dir_.Read("ex.txt"), kExample);
  // Another letter case is another file here.
  const Transcript other = Zolta("y\nex.txt\nEX.TXT\nn\n");
  // Upper-case EX.TXT is accepted as the output, which relies on a file system that tells letter
  // cases apart.
  EXPECT_EQ(other.exitCode, 0);
  EXPECT_EQ(SplitLines(dir_.Read("EX.TXT")).back(), kExampleInaccuracy);
}

TEST_F(ZoltaRun, DevicesAtTheInputPrompt) {
  struct Case {
    std::string typed;
    Lines shown;
  };
  const std::vector<Case> cases = {
      {"con",
       {"CON IS NOT ACCEPTABLE FOR INPUT", "TO READ FROM THE KEYBOARD, YOU SHOULD HAVE",
        "ANSWERED N(o) TO THE PREVIOUS QUESTION"}},
      {"prn", {"PRN IS NOT ACCEPTABLE FOR INPUT"}},
      {"com1", {"COM1 IS NOT ACCEPTABLE FOR INPUT"}},
      {"clock$", {"FILENAME clock$ ILLEGAL", "CLOCK$ IS NOT ACCEPTABLE FOR INPUT"}},
  };
  for (const Case& c : cases) {
    const Transcript run = Zolta("y\n" + c.typed + "\n");
    const Lines lines = Dialogue(run);
    const Lines expected = Concat({{"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? " + c.typed},
                                   c.shown,
                                   {"INPUT FILE NAME?"}});
    ASSERT_GE(lines.size(), expected.size()) << c.typed;
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected)
        << c.typed;
    EXPECT_EQ(run.bells, 1) << c.typed;  // one beep for the refusal
    EXPECT_EQ(run.exitCode, 1);
  }
}

// In stream mode a bell is written at once and a row only at its end, so a bell shows in front
// of the row on which the cursor stood: a beep after a message's line end stands before the
// next prompt, a beep before a message stands before the message.
TEST_F(ZoltaRun, BeepsStandBeforeOrAfterTheirMessages) {
  dir_.Write("ex.txt", kExample);
  const std::string path = Path("none.dat");
  // One beep comes from each of the three names. The empty line declines the directory, and n ends
  // the run.
  Transcript run = Zolta("y\nclock$\ncon\nnone.dat\n\nn\n");
  const std::vector<std::string> input = {
      // Both messages, then one beep.
      "INPUT FILE NAME? clock$\nFILENAME clock$ ILLEGAL\nCLOCK$ IS NOT ACCEPTABLE FOR INPUT\n"
      "\aINPUT FILE NAME? con\n",
      "ANSWERED N(o) TO THE PREVIOUS QUESTION\n\aINPUT FILE NAME? none.dat\n",
      // The beep first, then the message.
      "INPUT FILE NAME? none.dat\n\aFILE " + path + " NOT FOUND\nDIRECTORY (N,y)?\n",
  };
  // These checks use the raw transcript, because the bells are missing from the split lines.
  for (const std::string& part : input) {
    EXPECT_NE(run.raw.find(part), std::string::npos) << part << "\n---\n" << run.raw;
  }
  EXPECT_EQ(run.bells, 3);

  // The two refusals go different ways: a device name leads straight back to the name prompt,
  // while the duplicate leads to the AGAIN question.
  run = Zolta("y\nex.txt\ncom\nex.txt\nn\n");
  const std::vector<std::string> output = {
      "OUTPUT FILE NAME? com\nCOM IS NOT ACCEPTABLE\n\aOUTPUT FILE NAME? ex.txt\n",
      "DUPLICATE FILENAME " + Path("ex.txt") + "\n\aAGAIN (from the output choice)",
  };
  for (const std::string& part : output) {
    EXPECT_NE(run.raw.find(part), std::string::npos) << part << "\n---\n" << run.raw;
  }
  EXPECT_EQ(run.bells, 2);
}

TEST_F(ZoltaRun, OutputPromptRecallsTheLastOutputNameInTheNextCycle) {
  dir_.Write("ex.txt", kExample);
  // Second cycle: Up at the output prompt brings "first.out", the name typed there before,
  // not the input name; the file exists now, so the overwrite question follows.
  const Transcript run = Zolta("y\nex.txt\nfirst.out\ny\n\n\x1b[A\n\x1b[A\nn\nn\n");
  // The second cycle is y to AGAIN, Enter for input from a file, Up and Enter for the input name,
  // and Up and Enter for the output name. The two prompts recall different names. The last two
  // answers decline the overwrite and the repeat, which gives the four lines checked here.
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"OUTPUT FILE NAME? first.out", "FILE " + Path("first.out") + " ALREADY EXISTS",
                   "OVERWRITE (N,y)? n", "AGAIN (from the output choice) (n,Y)? n"}));
}

TEST_F(ZoltaRun, NulAsInputIsAnEmptyProblem) {
  // No rows are echoed and the script needs no answer after the name, since the run ends by itself
  // after "NO TASK".
  const Transcript run = Zolta("y\nnul\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DialogueWithoutStamp(run),
            (Lines{"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? nul", "NO TASK"}));
  EXPECT_EQ(run.bells, 1);
}

TEST_F(ZoltaRun, EndRowOnlyIsNoTaskWithoutAnAgainQuestion) {
  dir_.Write("empty.txt", "! nothing\n  END\n");
  // A file with nothing but a comment and END ends the same way as an empty device. Both rows are
  // numbered 01 because no equation came before them.
  const Transcript run = Zolta("y\nempty.txt\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DialogueWithoutStamp(run),
            (Lines{"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? empty.txt", "ROW01>! nothing",
                   "ROW01>  END", "NO TASK"}));
  EXPECT_EQ(run.bells, 1);
}

TEST_F(ZoltaRun, DevicesAtTheOutputPrompt) {
  dir_.Write("ex.txt", kExample);
  // "com" is refused and asked again; "clock$" too; "nul" exists and asks for the overwrite.
  const Transcript run = Zolta("y\nex.txt\ncom\nclock$\nnul\ny\nn\n");
  // The same name "com" that counts as an ordinary file for input is not acceptable for output.
  // The device nul is shown without a folder in front, unlike an ordinary file name.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DialogueWithoutStamp(run),
            Concat({{"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? ex.txt"},
                    ExampleEcho(),
                    {"OUTPUT FILE NAME? com", "COM IS NOT ACCEPTABLE", "OUTPUT FILE NAME? clock$",
                     "FILENAME clock$ ILLEGAL", "OUTPUT FILE NAME? nul", "FILE nul ALREADY EXISTS",
                     "OVERWRITE (N,y)? y", "FILE nul READY", "AGAIN (from beginning) (N,y)? n"}}));
  // The two refused names give one beep each. The question about overwriting gives none.
  EXPECT_EQ(run.bells, 2);
}

TEST_F(ZoltaRun, OutputPromptRecallsTheInputNameFirst) {
  dir_.Write("ex.txt", kExample);
  // Up at the output prompt brings "ex.txt": the duplicate.
  const Transcript run = Zolta("y\nex.txt\n" + std::string("\x1b[A") + "\nn\n");
  // No output name has been typed yet in this run, so the prompt falls back on the input name.
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "OUTPUT FILE NAME? ex.txt");
  EXPECT_EQ(lines[lines.size() - 2], "DUPLICATE FILENAME " + Path("ex.txt"));
}

TEST_F(ZoltaRun, HelpTextsAtTheDialoguePrompts) {
  dir_.Write("ex.txt", kExample);
  // A question mark is answered with the help text, and the same question then comes again. Each
  // one therefore needs a second line in the script with the real answer.
  const Transcript run = Zolta("?\ny\n?\nex.txt\n?\nout.txt\nn\n");
  const Lines expected = Concat({
      {"INPUT FROM FILE (n,Y)? ?",
       "Input can be given from the keyboard, or can be read from a file.",
       "If you answer N(o), input is taken from the keyboard, else you will be asked",
       "for the name of the input file. (If you want to give the data from a file you",
       "must, of course, first prepare the file e.g. using some editor.)",
       "An example of acceptable input to ZOLTA:",
       "  !Exclamation marks can be used for comments",
       "   X + 2Y +  Z = 13     !The first equation",
       "             Z =  5",
       "  -X +  Y +  Z =  8",
       "  END                   !To denote the end",
       "A first-line comment preceded by double exclamation marks !! will be used as a",
       "header for each page, if output is directed to a file.",
       "If you just press enter at a No/Yes question (n,Y), the upper-case option will",
       "be selected.",
       kEditing,
       "INPUT FROM FILE (n,Y)? y",
       "INPUT FILE NAME? ?",
       "Give the name of the file where you have your simultaneous linear equations.",
       kEditing,
       "INPUT FILE NAME? ex.txt"},
      ExampleEcho(),
      {"OUTPUT FILE NAME? ?", "Output can be directed to the screen or to a file.",
       "To direct the output to a file, write the name of the file.",
       "To direct the output to the screen, just press enter, or use CON as the output",
       "file name.",
       "You can also direct the output directly to a printer by giving PRN as the file",
       "name, but then your printer must have been configured correctly. For details",
       "see your MS-DOS and Printer manuals.", kEditing, "OUTPUT FILE NAME? out.txt",
       "FILE " + Path("out.txt") + " READY", "AGAIN (from beginning) (N,y)? n"},
  });
  EXPECT_EQ(DialogueWithoutStamp(run), expected);
}

TEST_F(ZoltaRun, EquationHelpAtARowPromptRestartsTheRow) {
  // Asking for help uses up no row: the prompt after the text is ROW01 again, and X=1 becomes the
  // first equation.
  const Transcript run = Zolta("n\n?\nX=1\nEND\nn\n");
  const Lines lines = Dialogue(run);
  const Lines expected = {
      "INPUT FROM FILE (n,Y)? n",
      "ROW01>?",
      "Give one equation. E.g.",
      "  -X + Y + 2Z = 8",
      "           \xB3\xB3   \xC0 righ-hand side",
      "           \xB3\xC0 variable name",
      "           coefficient",
      "It is possible to continue a line by ending it with ampersand &, e.g.",
      " -X + Y &",
      " + 2Z = 8",
      "\xDA" + std::string(35, '\xC4') + "\xBF",
      "\xB3 After the last equation write END \xB3",
      "\xC0" + std::string(35, '\xC4') + "\xD9",
      kEditing,
      "ROW01>X=1",
  };
  // The comparison ends at the repeated prompt. What follows is the usual report, which other
  // tests cover.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
}

TEST_F(ZoltaRun, WriteFailureOnDevFullIsAccessDeniedWithExitCodeTwo) {
  dir_.Write("ex.txt", kExample);
  std::filesystem::create_symlink("/dev/full", dir_.path() / "full.txt");
  for (const std::string& name : {std::string("full.txt"), std::string("/dev/full")}) {
    const Transcript run = Zolta("y\nex.txt\n" + name + "\ny\n");
    EXPECT_EQ(run.exitCode, 2) << name;
    const std::string kept = name == "full.txt" ? Path("full.txt") : name;
    const Lines lines = Dialogue(run);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "FILE " + kept + " ALREADY EXISTS");
    EXPECT_EQ(lines[lines.size() - 2], "OVERWRITE (N,y)? y");
    EXPECT_EQ(lines.back(), "ACCESS TO " + kept + " DENIED BY MS-DOS");
    EXPECT_EQ(run.bells, 1);
  }
}

TEST_F(ZoltaRun, OutputThatCannotBeCreatedGivesTheIoErrorReportWithExitCodeTwo) {
  dir_.Write("ex.txt", kExample);
  std::filesystem::create_directory(dir_.path() / "locked");
  std::filesystem::permissions(dir_.path() / "locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
  // The superuser may write to a folder without write permission, so the second half of the test
  // would not fail as expected and is left out for that user.
  const bool root = ::geteuid() == 0;
  const Transcript run = Zolta("y\nex.txt\nnodir/out.txt\n");
  EXPECT_EQ(run.exitCode, 2);
  // The message contains the path of the temporary folder and may pass column 80. The seven
  // start-up lines are cut off before the joining, since joining first would change their number.
  const Lines lines = Unwrapped(Dialogue(run));
  ASSERT_FALSE(lines.empty());
  // The folder "nodir" does not exist, so creating the file fails with error 2. Unlike a failed
  // write, a failed creation ends with exit code 2.
  EXPECT_EQ(lines.back(),
            "I/O ERROR: CREATE " + Path("nodir/out.txt") + ": ERROR 2 (No such file or directory)");
  EXPECT_EQ(run.bells, 1);
  if (!root) {
    const Transcript locked = Zolta("y\nex.txt\nlocked/out.txt\n");
    EXPECT_EQ(locked.exitCode, 2);
    ASSERT_FALSE(locked.lines.empty());
    // Here all lines are joined, start-up screen included. The 80-column rule of the banner then
    // merges with the heap line, which does not matter because just the last line is compared.
    EXPECT_EQ(Unwrapped(locked.lines).back(),
              "I/O ERROR: CREATE " + Path("locked/out.txt") + ": ERROR 13 (Permission denied)");
  }
  std::filesystem::permissions(dir_.path() / "locked", std::filesystem::perms::owner_all);
}

TEST_F(ZoltaRun, ConfirmedAbortAndEndOfInputEndTheRunWithTheStamp) {
  // Ctrl-C at the first question, then Esc.
  const Transcript abort = Zolta(std::string("\x03") + "\x1b");
  EXPECT_EQ(abort.exitCode, 1);
  Lines lines = Dialogue(abort);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "INPUT FROM FILE (n,Y)?");
  EXPECT_EQ(lines[1], "You requested program abort");
  EXPECT_EQ(lines[2], "Press ESC to confirm, any other key to cancel");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4].rfind(" DATE: ", 0), 0u);

  // A cancelled abort asks the same question again.
  const Transcript cancel = Zolta(std::string("\x03") + "x" + "n\nX=1\nEND\nn\n");
  lines = Dialogue(cancel);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "INPUT FROM FILE (n,Y)? n");

  // The input ends in the middle of the dialogue.
  const Transcript ended = Zolta("n\nX=1\n");
  EXPECT_EQ(ended.exitCode, 1);
  lines = Dialogue(ended);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().find(" DATE: "), 0u) << lines.back();
}

TEST_F(ZoltaRun, CommandLineAnswers) {
  const Lines usage = {"", "Usage: ZOLTA", "   or: ZOLTA ?"};
  const Lines information = {
      "",
      "Solves simultaneous equations.",
      "",
      "The maximum capacity of the program is 30 * 30.",
      "",
      "You give your problem as equations from file or keyboard. The program",
      "will ask for your choices of the options availabe.",
      "",
      "An example of acceptable input to ZOLTA:",
      "  !Exclamation marks can be used for comments",
      "   X + 2Y +  Z = 13     !The first equation",
      "             Z =  5",
      "  -X +  Y +  Z =  8",
      "  END                   !To denote the end",
      "",
      "The program has a built-in help system, which can be invoked by ? at each",
      "interactive question.",
  };
  const Transcript info = Zolta("", {"?"});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(info.lines, Concat({BannerLines(), usage, information}));
  EXPECT_EQ(info.raw.back(), '\n');

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, {"?", "x"}, {"??"}, {"? x"}, {"a", "b", "c"}, {"a b"}}) {
    const Transcript run = Zolta("", args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines, usage) << args[0];
  }
  // Blank arguments are no parameters at all: an interactive run.
  const Transcript blank = Zolta("n\nEND\n", {" "});
  EXPECT_EQ(blank.exitCode, 0);
  ASSERT_FALSE(Dialogue(blank).empty());
  EXPECT_EQ(Dialogue(blank)[0], "INPUT FROM FILE (n,Y)? n");
}

TEST_F(ZoltaRun, SingularAndOverflowingSystems) {
  dir_.Write("sing.txt", "X + Y = 2\nX + Y = 3\nEND\n");
  Transcript run = Zolta("y\nsing.txt\nout.txt\nn\n");
  EXPECT_EQ(run.exitCode, 1);
  Lines report = SplitLines(dir_.Read("out.txt"));
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), "THE SIMULTANEOUS EQUATIONS HAVE NO SOLUTION");

  // The solution is beyond the range of Real6: no numbers, the overflow message.
  dir_.Write("big.txt", "0.000001X = 1" + std::string(37, '0') + "\nEND\n");
  run = Zolta("y\nbig.txt\nbig.out\n\n");
  EXPECT_EQ(run.exitCode, 1);
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "ARITHMETIC OVERFLOW");
  EXPECT_EQ(lines[lines.size() - 2], "FILE " + Path("big.out") + " READY");
  EXPECT_EQ(lines.back(), "AGAIN (from beginning) (N,y)?");
  report = SplitLines(dir_.Read("big.out"));
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), "ARITHMETIC OVERFLOW");
  EXPECT_EQ(std::count(report.begin(), report.end(), "THE SOLUTION"), 0);

  // Solved (X = Y = Z = 1), but the residual of the first row passes the range of Real6: no
  // solution lines, no inaccuracy, the overflow message.
  const std::string v(38, '9');
  dir_.Write("res.txt", v + "X + " + v + "Y &\n - " + v + "Z = " + v + "\nY = 1\nZ = 1\nEND\n");
  run = Zolta("y\nres.txt\nres.out\n\n");
  EXPECT_EQ(run.exitCode, 1);
  report = SplitLines(dir_.Read("res.out"));
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[report.size() - 3], "RIGHT-HAND SIDES");
  EXPECT_EQ(report[report.size() - 2], " *******.****       1.0000       1.0000");  // beyond 1.0E37
  EXPECT_EQ(report.back(), "ARITHMETIC OVERFLOW");
  const Lines shown = DialogueWithoutStamp(run);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[shown.size() - 3], "ARITHMETIC OVERFLOW");
  EXPECT_EQ(run.bells, 1);
}

TEST_F(ZoltaRun, DirectoryAnswerYesRunsTheBrowserUntilZero) {
  dir_.Write("A.TXT", "X=1\nEND\n");
  const Transcript run = Zolta("y\nnone.dat\ny\n*.txt\n 0 \nn\n");
  EXPECT_EQ(run.exitCode, 1);
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[3], "DIRECTORY (N,y)? y");
  EXPECT_EQ(lines[4], "Enter a directory mask, e.g. *.* (Enter 0 to exit directory)");
  EXPECT_EQ(lines[5], "? *.txt");
  EXPECT_EQ(lines[6],
            "Directory using mask " + dir_.path().string() + "/*.txt");  // the mask as typed
  EXPECT_EQ(lines[7], "A.TXT");
  EXPECT_EQ(lines[8].rfind("   1 files, 0 directories", 0), 0u) << lines[8];
  EXPECT_EQ(lines[9], "Enter a directory mask, e.g. *.* (Enter 0 to exit directory)");
  EXPECT_EQ(lines[10], "?  0");
  EXPECT_EQ(lines[11], "AGAIN (from beginning) (n,Y)? n");
}

// Under "*" every name is listed, dotted or not; names of 15 columns fill their field, longer
// ones take whole fields, one of 80 columns its row, and a longer one is cut with "~".
TEST_F(ZoltaRun, TheBrowserListsEveryNameUnderStarInFieldsThatFit) {
  const std::string n14(14, 'a'),
      n15 = "b" + std::string(10, '5') + ".txt", n16 = "c" + std::string(15, '6'),
      n80 = "d" + std::string(79, '8'), n100 = "e" + std::string(95, '0') + ".txt";
  for (const std::string& name : {n14, n15, n16, n80, n100}) dir_.Write(name, "");
  const Transcript run = Zolta("y\nnone.dat\ny\n*\n0\nn\n");
  EXPECT_EQ(run.exitCode, 1);  // the input was not found
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_EQ(lines.size(), 15u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[6], "Directory using mask " + dir_.path().string() + "/*");
  EXPECT_EQ(lines[7], ".d             ..d            " + n14 + " " + n15);
  EXPECT_EQ(lines[8], n16);  // two fields: they do not fit behind the four of the row above
  EXPECT_EQ(lines[9], n80);
  EXPECT_EQ(lines[10], n100.substr(0, 79) + "~");
  EXPECT_EQ(lines[11].rfind("   5 files, 2 directories", 0), 0u) << lines[11];
}

// In a script the browser's pause after 80 entries reads nothing: the next line is the next mask.
TEST_F(ZoltaRun, TheBrowserDoesNotPauseInAScript) {
  for (int i = 0; i < 85; ++i) dir_.Write("F" + std::to_string(100 + i) + ".TXT", "");
  const Transcript run = Zolta("y\nnone.dat\ny\n*.txt\n0\nn\n");
  EXPECT_EQ(run.exitCode, 1);
  const Lines lines = DialogueWithoutStamp(run);
  ASSERT_EQ(lines.size(), 28u);
  for (int row = 7; row <= 23; ++row) {  // 17 rows of five names, no pause line among them
    EXPECT_TRUE(
        std::regex_match(lines[row], std::regex("(F1[0-9]{2}\\.TXT {7}){4}F1[0-9]{2}\\.TXT")))
        << lines[row];
  }
  EXPECT_EQ(lines[24].rfind("  85 files, 0 directories", 0), 0u) << lines[24];
  EXPECT_EQ(lines[26], "? 0");
  EXPECT_EQ(lines[27], "AGAIN (from beginning) (n,Y)? n");
}

// The examples of the distribution, each from its file into a file.
class ZoltaExamples : public ZoltaRun {
 protected:
  // The report of an example; exitCode 0 when it is solved, 1 when it has no solution.
  Lines Solve(const std::string& example, int exitCode = 0) {
    const std::string source = std::string(SOURCE_DIR) + "/examples/" + example;
    const std::string output = "out" + std::to_string(++solved_) + ".txt";
    const Transcript run = Zolta("y\n" + source + "\n" + output + "\nn\n");
    EXPECT_EQ(run.exitCode, exitCode) << example;
    const Lines report = SplitLines(dir_.Read(output));
    EXPECT_GE(report.size(), 2u);
    if (report.size() < 2) return {};
    return Lines(report.begin() + 1, report.end());
  }
  int solved_ = 0;
};

TEST_F(ZoltaExamples, TheManualsSystem) {
  const Lines report = Solve("example.txt");
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[1], "The example system of the manual");
  // Index 0 is the path and index 1 the header, so the report proper starts at 2. It must agree
  // with that of the built-in example to the last digit of the inaccuracy.
  EXPECT_EQ(Lines(report.begin() + 2, report.end()),
            Concat({kExampleReport, {kExampleInaccuracy}}));
}

TEST_F(ZoltaExamples, RowExchangeAndContinuationLines) {
  const Lines exchange = Solve("exchange.txt");
  ASSERT_FALSE(exchange.empty());
  EXPECT_EQ(Lines(exchange.begin() + 1, exchange.end()),
            (Lines{
                "            X            Y            Z",
                "       0.0000       1.0000       2.0000",
                "       0.0000       2.0000      -1.0000",
                "       5.0000       1.0000       1.0000",
                "RIGHT-HAND SIDES",
                "       8.0000       1.0000      15.0000",
                "THE SOLUTION",
                "X          =         2.0000",
                "Y          =         2.0000",
                "Z          =         3.0000",
                "INACCURACY OF THE SOLUTION =  0.0000000000E+00",
            }));
  const Lines continued = Solve("continue.txt");
  EXPECT_EQ(Lines(continued.begin() + 1, continued.end()),
            (Lines{
                "Prices: three goods in three shops",
                "       APPLES        PEARS        PLUMS",
                "       2.5000       1.2500       4.0000",
                "       1.0000       3.0000       0.5000",
                "       1.0000       1.0000       1.0000",
                "RIGHT-HAND SIDES",
                "      20.6250      11.7500       8.0000",
                "THE SOLUTION",
                "APPLES     =         3.0000",
                "PEARS      =         2.5000",
                "PLUMS      =         2.5000",
                "INACCURACY OF THE SOLUTION =  0.0000000000E+00",
            }));
  const Lines singular = Solve("singular.txt", 1);
  ASSERT_FALSE(singular.empty());
  EXPECT_EQ(singular.back(), "THE SIMULTANEOUS EQUATIONS HAVE NO SOLUTION");
}

TEST_F(ZoltaExamples, ThirtyByThirty) {
  const Lines report = Solve("sys30.txt");
  // input name, header, 5 name rows, 30 x (ROW line + 5 rows), label, 5 rows, label, 30, 1
  ASSERT_EQ(report.size(), 2u + 5u + 180u + 1u + 5u + 1u + 30u + 1u);
  EXPECT_EQ(report[2],
            "           X1           X2           X3           X4           X5           X6");
  EXPECT_EQ(report[7], "ROW 1");
  EXPECT_EQ(report[8],
            "      40.0000       1.0000      -1.0000       2.0000       0.0000      -2.0000");
  // The matrix starts at index 7 and takes 180 lines, so the label is at 187. Five lines of
  // right-hand sides follow it, which puts the next label at 193.
  EXPECT_EQ(report[187], "RIGHT-HAND SIDES");
  EXPECT_EQ(report[193], "THE SOLUTION");
  for (int j = 1; j <= 30; ++j) {
    std::string name = "X";
    name += std::to_string(j);
    name.resize(11, ' ');
    // The solution runs from -15 to -1 for the first 15 variables and from 1 to 15 for the rest,
    // skipping zero. X1 is 1 - 16 = -15 and X16 is 16 - 15 = 1.
    std::string value = std::to_string(j <= 15 ? j - 16 : j - 15) + ".0000";
    // The longest value, -15.0000, has 8 characters, so the number of blanks added to reach 14
    // cannot go below zero.
    value.insert(0, 14 - value.size(), ' ');
    EXPECT_EQ(report[static_cast<std::size_t>(193 + j)], name + "= " + value) << j;
  }
  // Rounding over 30 equations leaves a residual, so its size is checked and not its digits: it
  // must not be zero and must lie between 1E-9 and 1E-4.
  EXPECT_TRUE(std::regex_match(
      report.back(), std::regex("INACCURACY OF THE SOLUTION =  [1-9]\\.[0-9]{10}E-0[5-9]")))
      << report.back();
}

}  // namespace
