// Scripts through pipes get the whole line: answers are never cut at the screen's width, each
// output line is written whole, and zolta INPUT [OUTPUT] runs the dialogue's one problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(std::remove(line.begin(), line.end(), '\a'), line.end());
    lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::string& out, const std::string& line) {
  const Lines lines = SplitLines(out);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The 76-character row of fourteen 1.25 and one 1.2525: its product with a column of ones.
const std::string kWideRow = Repeat("1.25 ", 14) + "1.2525";

std::string WideProblem() { return kWideRow + "\nEND\n" + Repeat("1\n", 15) + "END\n"; }

class ScriptedAnswers : public ::testing::Test {
 protected:
  testing_support::RunResult Run(const char* program, const std::string& input,
                                 const std::vector<std::string>& args = {}) const {
    return RunProgram(program, args, input, dir_.path());
  }
  TempDir dir_;
};

TEST_F(ScriptedAnswers, APraxenRowTypedWholeIsTheRowOfAFile) {
  ASSERT_EQ(kWideRow.size(), 76u);
  dir_.Write("wide.txt", WideProblem());
  const auto typed = Run(PRAXEN_BIN, WideProblem());
  const auto file = Run(PRAXEN_BIN, "", {"wide.txt"});
  EXPECT_EQ(typed.exitCode, 0);
  EXPECT_TRUE(HasLine(typed.out, "ROW01>" + kWideRow)) << typed.out;
  EXPECT_TRUE(HasLine(typed.out, "      18.7525")) << typed.out;
  EXPECT_TRUE(HasLine(file.out, "      18.7525")) << file.out;
}

TEST_F(ScriptedAnswers, AZoltaRowTypedWholeIsTheRowOfAFile) {
  const std::string row =
      "1.5Alpha + 2.5Beta + 3.5Gamma + 4.5Delta + 5.5Epsilon + 6.5Zeta = 100.12575";
  ASSERT_EQ(row.size(), 75u);
  const std::string problem = row + "\nAlpha=1\nBeta=2\nGamma=3\nDelta=4\nEpsilon=5\nEND\n";
  dir_.Write("six.txt", problem);
  const auto typed = Run(ZOLTA_BIN, "n\n" + problem + "n\n");
  const auto file = Run(ZOLTA_BIN, "y\nsix.txt\n\nn\n");
  EXPECT_EQ(typed.exitCode, 0);
  EXPECT_TRUE(HasLine(typed.out, "ROW01>" + row)) << typed.out;
  EXPECT_TRUE(HasLine(typed.out, "ZETA       =         5.7886")) << typed.out;
  EXPECT_TRUE(HasLine(file.out, "ZETA       =         5.7886")) << file.out;
}

// A typed row holds what a file's row holds: 132 characters; one more is refused with the row
// reader's message and the row is asked for again.
TEST_F(ScriptedAnswers, TypedRowsOf132And133Characters) {
  struct Case {
    const char* what;
    const char* program;
    std::string row;     // exactly 132 characters
    std::string rest;    // the rest of the script after the accepted row
    std::string result;  // a line of the result
  };
  // Six items of 21, 21, 21, 21, 21 and 22 characters with five blanks: 132 in all.
  const std::string one21 = "1." + std::string(19, '0');
  const std::string praxenRow = Repeat(one21 + " ", 5) + one21 + "0";
  const Case cases[] = {
      {"praxen", PRAXEN_BIN, praxenRow, "END\n" + Repeat("1\n", 6) + "END\n", "       6.0000"},
      {"zolta", ZOLTA_BIN, "X=1!" + std::string(128, 'c'), "END\nn\n",
       "X          =         1.0000"},
  };
  const std::string refusal =
      "A ROW MUST NOT EXCEED 132 CHARACTERS, APPLY CONTINUATION MARK (& or *)";
  for (const Case& c : cases) {
    ASSERT_EQ(c.row.size(), 132u) << c.what;
    const std::string start = std::string(c.program) == ZOLTA_BIN ? "n\n" : "";
    const auto accepted = Run(c.program, start + c.row + "\n" + c.rest);
    EXPECT_EQ(accepted.exitCode, 0) << c.what << accepted.out;
    EXPECT_TRUE(HasLine(accepted.out, "ROW01>" + c.row)) << c.what << accepted.out;
    EXPECT_FALSE(HasLine(accepted.out, refusal)) << c.what;
    EXPECT_TRUE(HasLine(accepted.out, c.result)) << c.what << accepted.out;

    const std::string longer = c.row + "0";
    const auto refused = Run(c.program, start + longer + "\n" + c.row + "\n" + c.rest);
    EXPECT_EQ(refused.exitCode, 0) << c.what << refused.out;
    const Lines lines = SplitLines(refused.out);
    const auto shown = std::find(lines.begin(), lines.end(), "ROW01>" + longer);
    ASSERT_NE(shown, lines.end()) << c.what << refused.out;
    ASSERT_NE(shown + 1, lines.end()) << c.what;
    EXPECT_EQ(*(shown + 1), refusal) << c.what;
    EXPECT_TRUE(HasLine(refused.out, "ROW01>" + c.row)) << c.what;  // asked again
    EXPECT_TRUE(HasLine(refused.out, c.result)) << c.what << refused.out;
  }
}

// A name as long as the host allows is taken whole; a longer one is refused, never cut.
TEST_F(ScriptedAnswers, NamesAreTakenWholeAtTheNamePrompts) {
  dir_.Write("sys.txt", "X + Y = 3\nX - Y = 1\nEND\n");
  const std::string name63 = "results-of-the-example-system-for-the-month-of-january-2027.txt";
  const std::string name255 = std::string(251, 'r') + ".txt";
  ASSERT_EQ(name63.size(), 63u);
  for (const std::string& name : {name63, name255}) {
    const auto r = Run(ZOLTA_BIN, "y\nsys.txt\n" + name + "\nn\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / name)) << name.size();
    // The full path, where it fits in a text; else the name as typed, which names the same file.
    const std::string full = (dir_.path() / name).string();
    const std::string shown = full.size() <= 255 ? full : name;
    EXPECT_TRUE(HasLine(r.out, "FILE " + shown + " READY")) << r.out;
  }
  // 256 characters: more than a text holds, refused as a name too long and asked again.
  const std::string name256 = std::string(252, 's') + ".txt";
  const auto r = Run(ZOLTA_BIN, "y\nsys.txt\n" + name256 + "\nkept.txt\nn\n");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(HasLine(r.out, "FILENAME " + name256.substr(0, 255) + " TOO LONG")) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "kept.txt"));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    files += entry.path().filename().string().rfind("ss", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(files, 0u);  // nothing was created under a cut name
}

// Each output line whole: the I/O error report of a long name is one line, not cut at 80.
TEST_F(ScriptedAnswers, LongLinesAreWrittenWhole) {
  dir_.Write("sys.txt", "X + Y = 3\nX - Y = 1\nEND\n");
  const std::string missing = "a-folder-that-is-not-there-with-a-long-name/report.txt";
  const auto r = Run(ZOLTA_BIN, "y\nsys.txt\n" + missing + "\n");
  EXPECT_EQ(r.exitCode, 2);
  const std::string report = "I/O ERROR: CREATE " + (dir_.path() / missing).string() +
                             ": ERROR 2 (No such file or directory)";
  ASSERT_GT(report.size(), 80u);
  EXPECT_TRUE(HasLine(r.out, report)) << r.out;
}

// zolta INPUT [OUTPUT]: the dialogue's problem, answered yes, INPUT and OUTPUT (the screen
// when there is none); the report file is the dialogue's apart from the time in its head.
class ZoltaTask : public ScriptedAnswers {
 protected:
  ZoltaTask() { dir_.Write("sys.txt", "!!Two unknowns\nX + Y = 3\nX - Y = 1\nEND\n"); }
  // The head's first line without its date and time (they differ from run to run).
  static Lines WithoutTime(Lines report) {
    if (!report.empty()) report[0] = report[0].substr(0, report[0].find(','));
    return report;
  }
  // The report part of a transcript: from the output line to the line before the stamp.
  static Lines ReportShown(const std::string& out) {
    Lines lines = SplitLines(out);
    const auto from = std::find(lines.begin(), lines.end(), "OUTPUT DIRECTED TO SCREEN");
    auto to = std::find_if(from, lines.end(), [](const std::string& line) {
      return line.rfind("AGAIN", 0) == 0 || line.rfind(" DATE:", 0) == 0;
    });
    return Lines(from, to);
  }
};

TEST_F(ZoltaTask, IntoAFileAsTheDialogueWritesIt) {
  const auto dialogue = Run(ZOLTA_BIN, "y\nsys.txt\ndialogue.txt\nn\n");
  const auto task = Run(ZOLTA_BIN, "", {"sys.txt", "task.txt"});
  ASSERT_EQ(dialogue.exitCode, 0);
  EXPECT_EQ(task.exitCode, 0) << task.out;
  const Lines expected = WithoutTime(SplitLines(dir_.Read("dialogue.txt")));
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(WithoutTime(SplitLines(dir_.Read("task.txt"))), expected);
  EXPECT_TRUE(HasLine(task.out, "FILE " + (dir_.path() / "task.txt").string() + " READY"));
  EXPECT_EQ(task.out.find("AGAIN"), std::string::npos);  // one problem, no again-question
  EXPECT_EQ(task.out.find("INPUT FROM FILE"), std::string::npos);
  EXPECT_EQ(SplitLines(task.out).back().rfind(" DATE: ", 0), 0u);
}

TEST_F(ZoltaTask, ToTheScreenAsTheDialogueShowsIt) {
  const auto dialogue = Run(ZOLTA_BIN, "y\nsys.txt\n\nn\n");
  const auto task = Run(ZOLTA_BIN, "", {"sys.txt"});
  EXPECT_EQ(task.exitCode, 0) << task.out;
  const Lines expected = ReportShown(dialogue.out);
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(ReportShown(task.out), expected);
}

// The refusals and questions of the dialogue, each ending the one problem (status 1), or the
// overwrite question answered.
TEST_F(ZoltaTask, RefusalsAndTheOverwriteQuestionAsInTheDialogue) {
  dir_.Write("exists.txt", "old\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string line;  // a line of the transcript
    int exitCode;
  };
  const std::string folder = dir_.path().string();
  const Case cases[] = {
      {{"missing.txt"}, "", "FILE " + folder + "/missing.txt NOT FOUND", 1},
      {{"con"}, "", "CON IS NOT ACCEPTABLE FOR INPUT", 1},
      {{"sys.txt", "sys.txt"}, "", "DUPLICATE FILENAME " + folder + "/sys.txt", 1},
      {{"sys.txt", "com"}, "", "COM IS NOT ACCEPTABLE", 1},
      {{"sys.txt", "exists.txt"}, "n\n", "OVERWRITE (N,y)? n", 1},
      {{"sys.txt", "exists.txt"}, "y\n", "FILE " + folder + "/exists.txt READY", 0},
      {{"sys.txt", "con"}, "", "OUTPUT DIRECTED TO SCREEN", 0},
  };
  for (const Case& c : cases) {
    const auto r = Run(ZOLTA_BIN, c.input, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << r.out;
    EXPECT_TRUE(HasLine(r.out, c.line)) << c.line << "\n" << r.out;
    EXPECT_EQ(r.out.find("DIRECTORY"), std::string::npos);  // no directory question
    EXPECT_EQ(r.out.find("AGAIN"), std::string::npos);
  }
  EXPECT_EQ(dir_.Read("exists.txt").substr(0, 5), "ZOLTA");  // replaced after the yes
}

}  // namespace
