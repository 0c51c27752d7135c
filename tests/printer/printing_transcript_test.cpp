// zolta and praxen printing through stand-ins for the spooler's lp and lpstat on PATH: what the
// job gets, what the screen says, and the report kept when the job is not taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/vterm_terminal.h"

namespace {

using testing_support::MaskStamps;
using testing_support::RunProgram;

const char kExample[] =
    "   X + 2Y +  Z = 13\n"
    "             Z =  5\n"
    "  -X +  Y +  Z =  8\n"
    "  END\n";
const char kMatrices[] = "1 2\n3 4\nEND\n5\n6\nEND\n";

// The fake spooler knows the destination "office" (the default). lp records its arguments and
// its input, refuses when FAKE_LP is "refuse" or the destination is another, and hangs (after
// taking its input) when FAKE_LP is "hang".
class PrintingRun : public testing::Test {
 protected:
  void SetUp() override {
    Script("lpstat",
           "#!/bin/sh\n"
           "if [ \"$1\" = -d ]; then echo 'system default destination: office'; exit 0; fi\n"
           "[ \"$2\" = office ] || exit 1\n"
           "echo 'printer office is idle.  enabled since Mon'\n"
           "echo 'office accepting requests since Mon'\n");
    Script("lp",
           "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" > \"$FAKE_DIR/lp.args\"\n"
           "cat > \"$FAKE_DIR/lp.stdin\"\n"
           "if [ \"$1\" = -d ] && [ \"$2\" != office ]; then\n"
           "  echo 'lp: Error - The printer or class does not exist.' >&2; exit 1\n"
           "fi\n"
           "[ \"$FAKE_LP\" = hang ] && sleep 30\n"
           "if [ \"$FAKE_LP\" = refuse ]; then\n"
           "  echo 'lp: Destination \"office\" is not accepting jobs.' >&2; exit 1\n"
           "fi\n"
           "echo 'request id is office-7 (1 file(s))'\n");
    dir_.Write("ex.txt", kExample);
    dir_.Write("m.txt", kMatrices);
  }
  void Script(const std::string& name, const std::string& text) {
    ::chmod(fakes_.Write(name, text).c_str(), 0755);
  }
  std::vector<std::string> Env(const std::string& lp = "queue") const {
    return {"PATH=" + fakes_.path().string() + ":/usr/bin:/bin",
            "FAKE_DIR=" + fakes_.path().string(), "FAKE_LP=" + lp};
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  // The report kept in the run's folder, by the name the screen gave.
  std::string KeptReport(const std::string& screen) const {
    std::smatch m;
    if (!std::regex_search(screen, m, std::regex("THE REPORT IS KEPT IN ([^\n]*)\n")))
      return "<none>";
    const std::filesystem::path kept = m[1].str();
    EXPECT_EQ(kept.parent_path(), dir_.path());
    return dir_.Read(kept.filename().string());
  }
  static std::string WithMargin(const std::string& text, const std::string& margin) {
    return margin + std::regex_replace(text, std::regex("\n(?!$)"), "\n" + margin);
  }
  // Columns of the widest line of a UTF-8 text.
  static std::size_t LongestLine(const std::string& text) {
    std::size_t longest = 0, columns = 0;
    for (const unsigned char c : text) {
      if (c == '\n') {
        longest = std::max(longest, columns);
        columns = 0;
      } else if ((c & 0xC0) != 0x80) {
        ++columns;
      }
    }
    return std::max(longest, columns);
  }
  static std::string Tail(const std::string& text, std::size_t lines) {
    std::size_t at = text.size();
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) {
      at = text.rfind('\n', at - 1);
    }
    return at == std::string::npos ? text : text.substr(at + 1);
  }

  testing_support::TempDir fakes_;
  testing_support::TempDir dir_;
};

TEST_F(PrintingRun, ZoltaRefusedJobEndsAsNotAccessibleWithTheReportKept) {
  // First to a file, then the same problem to the printer with a margin of 3.
  const auto r =
      RunProgram(ZOLTA_BIN, {},
                 "y\n" + Path("ex.txt") + "\nout.txt\ny\ny\n" + Path("ex.txt") + "\nprn\n3\nn\n",
                 dir_.path(), Env("refuse"));
  EXPECT_EQ(r.exitCode, 0);
  const std::string end =
      "\aPRINTER NOT ACCESSIBLE\nlp: Destination \"office\" is not accepting jobs.\n"
      "THE REPORT IS KEPT IN ";
  EXPECT_EQ(Tail(r.out, 3).rfind(end, 0), 0u) << r.out;
  const std::string file = dir_.Read("out.txt");
  ASSERT_FALSE(file.empty());
  const std::string kept = KeptReport(r.out);
  EXPECT_EQ(MaskStamps(kept), MaskStamps(WithMargin(file, "   ")));
  // Titled by program and input. The head line holds the date, so whether the margin takes the
  // widest line past 80 columns (and the job is condensed) depends on the day: read it off the job.
  const std::string condensed = LongestLine(kept) > 80 ? "-o\ncpi=12\n" : "";
  EXPECT_EQ(fakes_.Read("lp.args"), "-t\nzolta " + Path("ex.txt") + "\n" + condensed);
}

// Whatever the date, the head line with a margin of 8 passes 80 columns and with 0 it does not.
TEST_F(PrintingRun, ZoltaJobIsCondensedOnlyWhenTheMarginTakesALinePast80Columns) {
  for (const auto& [margin, options] : {std::pair{"0", ""}, std::pair{"8", "-o\ncpi=12\n"}}) {
    SCOPED_TRACE(std::string("margin ") + margin);
    const auto r = RunProgram(ZOLTA_BIN, {}, "y\n" + Path("ex.txt") + "\nprn\n" + margin + "\nn\n",
                              dir_.path(), Env());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(fakes_.Read("lp.args"), "-t\nzolta " + Path("ex.txt") + "\n" + options);
  }
}

TEST_F(PrintingRun, PraxenJobIsQueuedWithTheListing) {
  const auto r = RunProgram(PRAXEN_BIN, {"m.txt", "out.txt"}, "", dir_.path(), Env());
  const auto p = RunProgram(PRAXEN_BIN, {"m.txt", "prn"}, "", dir_.path(), Env());
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_NE(p.out.find("\nPRINT JOB office-7 QUEUED\nFILE prn READY\n"), std::string::npos)
      << p.out;
  EXPECT_EQ(fakes_.Read("lp.stdin"), dir_.Read("out.txt"));
  EXPECT_EQ(fakes_.Read("lp.args"), "-t\npraxen " + Path("m.txt") + "\n");
}

TEST_F(PrintingRun, PraxenToANamedDestinationThatDoesNotExist) {
  const auto p = RunProgram(PRAXEN_BIN, {"m.txt", "lpt2"}, "", dir_.path(), Env());
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_EQ(fakes_.Read("lp.args").substr(0, 8), "-d\nLPT2\n");
  EXPECT_NE(p.out.find("\aACCESS TO lpt2 DENIED BY MS-DOS\n"
                       "lp: Error - The printer or class does not exist.\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(KeptReport(p.out), "<none>");
}

TEST_F(PrintingRun, WithoutASpoolerNothingIsLost) {
  const auto r = RunProgram(PRAXEN_BIN, {"m.txt", "out.txt"}, "", dir_.path(), Env());
  const auto p =
      RunProgram(PRAXEN_BIN, {"m.txt", "PRN"}, "\n", dir_.path(), {"PATH=" + dir_.path().string()});
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_EQ(p.out.substr(0, 20), "\n\aPRINTER NOT READY\n");
  EXPECT_NE(p.out.find("\aPRINTER NOT ACCESSIBLE\nNO PRINT SPOOLER: lp CANNOT BE RUN\n"),
            std::string::npos)
      << p.out;
  EXPECT_EQ(KeptReport(p.out), dir_.Read("out.txt"));
}

// Ctrl-C while praxen waits for a hanging lp gives up the wait as Esc does, the report kept and
// the run ended as for a printer that cannot take it: in terminal mode, where it is a key, and
// in stream mode on a terminal in its own mode, where the terminal makes it SIGINT.
TEST_F(PrintingRun, PraxenCtrlCDuringTheSpoolerWaitKeepsTheReport) {
  const auto file = RunProgram(PRAXEN_BIN, {"m.txt", "out.txt"}, "", dir_.path(), Env());
  ASSERT_EQ(file.exitCode, 0);
  for (const char* term : {"xterm-256color", "dumb"}) {
    std::vector<std::string> env = Env("hang");
    env.push_back(std::string("TERM=") + term);
    testing_support::VtermTerminal vt(PRAXEN_BIN, {"m.txt", "prn"}, dir_.path(), {}, env);
    ASSERT_TRUE(vt.WaitForText("WAITING FOR THE PRINT SPOOLER (ESC GIVES UP)")) << term;
    vt.Send("\x03");
    ASSERT_TRUE(vt.WaitForExit()) << term;
    const std::string screen = vt.ScreenText();
    EXPECT_EQ(vt.ExitCode(), 0) << term << "\n" << screen;
    EXPECT_NE(screen.find("PRINTER NOT ACCESSIBLE\nWAITING FOR THE PRINT SPOOLER GIVEN UP\n"),
              std::string::npos)
        << term << "\n"
        << screen;
    EXPECT_EQ(KeptReport(screen), dir_.Read("out.txt")) << term;
    EXPECT_TRUE(vt.Termios().c_lflag & ICANON) << term;
  }
}

// zolta too: a SIGINT from outside (kill -INT) while lp hangs is taken as the same giving up.
TEST_F(PrintingRun, ZoltaInterruptedFromOutsideDuringTheSpoolerWaitKeepsTheReport) {
  const auto file =
      RunProgram(ZOLTA_BIN, {}, "y\n" + Path("ex.txt") + "\nout.txt\nn\n", dir_.path(), Env());
  ASSERT_EQ(file.exitCode, 0);
  std::vector<std::string> env = Env("hang");
  env.push_back("TERM=dumb");
  testing_support::VtermTerminal vt(ZOLTA_BIN, {}, dir_.path(), {}, env);
  ASSERT_TRUE(vt.WaitForText("INPUT FROM FILE"));
  vt.Send("y\r" + Path("ex.txt") + "\rprn\r0\r");
  ASSERT_TRUE(vt.WaitForText("WAITING FOR THE PRINT SPOOLER (ESC GIVES UP)"));
  vt.Signal(SIGINT);
  ASSERT_TRUE(vt.WaitForExit());
  const std::string screen = vt.ScreenText();
  EXPECT_EQ(vt.ExitCode(), 0) << screen;
  EXPECT_NE(screen.find("PRINTER NOT ACCESSIBLE\nWAITING FOR THE PRINT SPOOLER GIVEN UP\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(MaskStamps(KeptReport(screen)), MaskStamps(dir_.Read("out.txt")));
}

// A write into the printer job that fails part-way (here the file size limit, which holds for
// the memory file too) prints nothing, keeps what was written and ends as for a printer that
// cannot take the report, with exit code 0, in both programs.
TEST_F(PrintingRun, AFailedWriteIntoTheJobKeepsWhatWasWritten) {
  constexpr std::size_t kLimit = 300;
  const std::string matrices = SOURCE_DIR "/examples/matrices25.txt";
  RunProgram(ZOLTA_BIN, {}, "y\n" + Path("ex.txt") + "\nout-zolta.txt\nn\n", dir_.path(), Env());
  RunProgram(PRAXEN_BIN, {matrices, "out-praxen.txt"}, "", dir_.path(), Env());
  const std::string limit = "--fsize=" + std::to_string(kLimit);
  const struct {
    const char* file;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"out-zolta.txt", {limit, ZOLTA_BIN}, "y\n" + Path("ex.txt") + "\nprn\n0\nn\n"},
      {"out-praxen.txt", {limit, PRAXEN_BIN, matrices, "prn"}, ""},
  };
  for (const auto& c : cases) {
    const std::string whole = dir_.Read(c.file);
    ASSERT_GT(whole.size(), kLimit) << c.file;
    const auto r = RunProgram("/usr/bin/prlimit", c.args, c.input, dir_.path(), Env());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("\aPRINTER NOT ACCESSIBLE\n"
                         "THE REPORT COULD NOT BE SPOOLED: ERROR 27 (File too large)\n"
                         "THE PART WRITTEN IS KEPT IN "),
              std::string::npos)
        << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("IS KEPT IN ([^\n]*)\n"))) << r.out;
    const std::string kept = dir_.Read(std::filesystem::path(m[1].str()).filename().string());
    // The part is the first bytes of this run's report; the date in it may be wider or narrower
    // than in the earlier run's.
    EXPECT_EQ(kept.size(), kLimit) << c.file;
    EXPECT_EQ(MaskStamps(whole).rfind(MaskStamps(kept), 0), 0u) << c.file;
    EXPECT_FALSE(std::filesystem::exists(fakes_.path() / "lp.args")) << "a part was printed";
  }
}

}  // namespace
