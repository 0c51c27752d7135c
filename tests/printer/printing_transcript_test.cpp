// zolta and praxen printing through stand-ins for the spooler's lp and lpstat on PATH: what the
// job gets, what the screen says, and the report kept when the job is not taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// The fake spooler knows the destination "office" (the default, or LPDEST); lpstat records its
// arguments. lp records its arguments and its input, refuses when FAKE_LP is "refuse" or the
// destination is another, and hangs (after taking its input) when FAKE_LP is "hang". By FAKE_LP
// it also ends well without reading ("noread") or after 100 bytes ("part"), or hangs before
// reading in a child it records ("hangfirst").
class PrintingRun : public testing::Test {
 protected:
  void SetUp() override {
    Script(
        "lpstat",
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" >> \"$FAKE_DIR/lpstat.args\"\n"
        "if [ \"$1\" = -d ]; then echo \"system default destination: ${LPDEST:-office}\"; exit 0; "
        "fi\n"
        "[ \"$2\" = office ] || exit 1\n"
        "echo 'printer office is idle.  enabled since Mon'\n"
        "echo 'office accepting requests since Mon'\n");
    Script("lp",
           "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" > \"$FAKE_DIR/lp.args\"\n"
           "case \"$FAKE_LP\" in\n"
           "  noread) exit 0 ;;\n"
           "  part) head -c 100 > \"$FAKE_DIR/lp.stdin\"; exit 0 ;;\n"
           "  hangfirst) sleep 30 & echo $! > \"$FAKE_DIR/sleep.pid\"; wait ;;\n"
           "esac\n"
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
  EXPECT_EQ(r.exitCode, 1);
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
  EXPECT_EQ(p.exitCode, 1);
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
  EXPECT_EQ(p.exitCode, 1);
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
    EXPECT_EQ(vt.ExitCode(), 1) << term << "\n" << screen;
    EXPECT_NE(screen.find("PRINTER NOT ACCESSIBLE\nWAITING FOR THE PRINT SPOOLER GIVEN UP\n"),
              std::string::npos)
        << term << "\n"
        << screen;
    EXPECT_EQ(KeptReport(screen), dir_.Read("out.txt")) << term;
    // lp had read all of it before it hung.
    EXPECT_NE(screen.find("\nTHE JOB MAY STILL PRINT\n"), std::string::npos) << term;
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
  EXPECT_EQ(vt.ExitCode(), 1) << screen;
  EXPECT_NE(screen.find("PRINTER NOT ACCESSIBLE\nWAITING FOR THE PRINT SPOOLER GIVEN UP\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(MaskStamps(KeptReport(screen)), MaskStamps(dir_.Read("out.txt")));
}

// A write into the printer job that fails part-way (here the file size limit, which holds for
// the memory file too) prints nothing, keeps what was written and ends as for a printer that
// cannot take the report, with exit code 1, in both programs.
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
    EXPECT_EQ(r.exitCode, 1) << r.out;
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

// The report files of both programs and their runs to the printer.
struct PrintCase {
  const char* program;
  const char* file;  // the same report written to a file first
  std::vector<std::string> args;
  std::string input;  // stream mode
  std::string keys;   // under a terminal
};

std::vector<PrintCase> WrittenPrintCases(const std::string& ex, const std::filesystem::path& dir,
                                         const std::vector<std::string>& env) {
  RunProgram(ZOLTA_BIN, {}, "y\n" + ex + "\nout-zolta.txt\nn\n", dir, env);
  RunProgram(PRAXEN_BIN, {"m.txt", "out-praxen.txt"}, "", dir, env);
  return {{ZOLTA_BIN, "out-zolta.txt", {}, "y\n" + ex + "\nprn\n0\nn\n", "y\r" + ex + "\rprn\r0\r"},
          {PRAXEN_BIN, "out-praxen.txt", {"m.txt", "prn"}, "", ""}};
}

// An lp that ends well without reading the report, or after a part of it, has not got the job:
// not accessible, the report kept, in both programs.
TEST_F(PrintingRun, AJobThatLpDidNotReadWholeIsNotHandedOver) {
  for (const PrintCase& c : WrittenPrintCases(Path("ex.txt"), dir_.path(), Env())) {
    for (const char* lp : {"noread", "part"}) {
      const auto r = RunProgram(c.program, c.args, c.input, dir_.path(), Env(lp));
      EXPECT_EQ(r.exitCode, 1) << c.program << " " << lp;
      EXPECT_NE(r.out.find("\aPRINTER NOT ACCESSIBLE\n"
                           "THE PRINT SPOOLER DID NOT TAKE THE WHOLE REPORT\n"
                           "THE REPORT IS KEPT IN "),
                std::string::npos)
          << c.program << " " << lp << "\n"
          << r.out;
      EXPECT_EQ(r.out.find("QUEUED"), std::string::npos) << c.program << " " << lp;
      EXPECT_EQ(MaskStamps(KeptReport(r.out)), MaskStamps(dir_.Read(c.file)))
          << c.program << " " << lp;
    }
  }
}

// Whether a process has ended (gone, or a zombie not yet reaped), waited for a while.
bool Ended(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    if (!stat || close == std::string::npos || text.substr(close + 2, 1) == "Z") return true;
    ::usleep(10000);
  }
  return false;
}

// SIGTERM or SIGHUP while the program waits for lp: lp's whole process group is ended, the
// report kept and said on the screen, and then the run ends by the signal's status.
TEST_F(PrintingRun, AnEndingSignalDuringTheSpoolerWaitEndsLpAndKeepsTheReport) {
  for (const PrintCase& c : WrittenPrintCases(Path("ex.txt"), dir_.path(), Env())) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
      std::filesystem::remove(fakes_.path() / "sleep.pid");
      std::vector<std::string> env = Env("hangfirst");
      env.push_back("TERM=dumb");
      testing_support::VtermTerminal vt(c.program, c.args, dir_.path(), {}, env);
      if (!c.keys.empty()) {
        ASSERT_TRUE(vt.WaitForText("INPUT FROM FILE"));
        vt.Send(c.keys);
      }
      ASSERT_TRUE(vt.WaitForText("WAITING FOR THE PRINT SPOOLER (ESC GIVES UP)")) << c.program;
      vt.Signal(signalNumber);
      ASSERT_TRUE(vt.WaitForExit()) << c.program;
      const std::string screen = vt.ScreenText();
      EXPECT_EQ(vt.ExitCode(), 128 + signalNumber) << c.program << "\n" << screen;
      EXPECT_NE(screen.find("PRINTER NOT ACCESSIBLE\nWAITING FOR THE PRINT SPOOLER GIVEN UP\n"
                            "THE REPORT IS KEPT IN "),
                std::string::npos)
          << c.program << "\n"
          << screen;
      EXPECT_EQ(screen.find("THE JOB MAY STILL PRINT"), std::string::npos) << screen;
      EXPECT_EQ(MaskStamps(KeptReport(screen)), MaskStamps(dir_.Read(c.file))) << c.program;
      const pid_t sleeper = std::atoi(fakes_.Read("sleep.pid").c_str());
      ASSERT_GT(sleeper, 0) << c.program;
      EXPECT_TRUE(Ended(sleeper)) << c.program << ": lp's child still runs";
    }
  }
}

// An lp that read the whole job but does not answer within the bound may still queue it: the
// screen says so, and the report is kept as for any job not handed over.
TEST_F(PrintingRun, AJobReadWholeWithoutAnAnswerMayStillPrint) {
  for (const PrintCase& c : WrittenPrintCases(Path("ex.txt"), dir_.path(), Env())) {
    const auto r = RunProgram(c.program, c.args, c.input, dir_.path(), Env("hang"));
    EXPECT_EQ(r.exitCode, 1) << c.program;
    EXPECT_NE(r.out.find("\aPRINTER NOT ACCESSIBLE\n"
                         "NO ANSWER FROM THE PRINT SPOOLER WITHIN 10 SECONDS\n"
                         "THE REPORT IS KEPT IN "),
              std::string::npos)
        << c.program << "\n"
        << r.out;
    EXPECT_NE(r.out.find("\nTHE JOB MAY STILL PRINT\n"), std::string::npos) << r.out;
    EXPECT_EQ(MaskStamps(KeptReport(r.out)), MaskStamps(dir_.Read(c.file))) << c.program;
  }
}

// A destination name lp could take for an option, or that holds blanks or control characters,
// is not ready, and lpstat never gets it.
TEST_F(PrintingRun, ADestinationNameThatCouldBeAnOptionIsNotReady) {
  const std::vector<PrintCase> cases = {
      {ZOLTA_BIN, "", {}, "y\n" + Path("ex.txt") + "\nprn\n0\n\nn\n", ""},
      {PRAXEN_BIN, "", {"m.txt", "prn"}, "\n", ""}};
  for (const char* destination : {"-h evil.example:631", "office\nevil", "off ice", "-office"}) {
    for (const PrintCase& c : cases) {
      std::filesystem::remove(fakes_.path() / "lpstat.args");
      std::vector<std::string> env = Env();
      env.push_back(std::string("LPDEST=") + destination);
      const auto r = RunProgram(c.program, c.args, c.input, dir_.path(), env);
      EXPECT_NE(r.out.find("\aPRINTER NOT READY\n"), std::string::npos)
          << c.program << " " << destination << "\n"
          << r.out;
      std::ifstream recorded(fakes_.path() / "lpstat.args");
      for (std::string argument; std::getline(recorded, argument);) {
        EXPECT_TRUE(argument == "-d" || argument == "-p" || argument == "-a" ||
                    argument == "office")
            << c.program << " " << destination << ": lpstat got " << argument;
      }
    }
  }
}

}  // namespace
