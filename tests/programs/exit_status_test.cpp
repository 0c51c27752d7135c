// The exit status of both programs, the built programs run through pipes (stream mode) and on a
// pseudo-terminal: 0 when the run did its job, 1 when it ended without doing it, 2 after an I/O
// error, 128 + n after signal n.
#include <termios.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/vterm_terminal.h"

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::VtermTerminal;

const std::string kSystem = "X + Y = 3\nX - Y = 1\nEND\n";
const std::string kMatrices = "1 2\n3 4\nEND\n5\n6\nEND\n";

// A folder with the inputs the cases name.
class ExitStatus : public ::testing::Test {
 protected:
  ExitStatus() {
    dir_.Write("sys.txt", kSystem);
    dir_.Write("singular.txt", "X + Y = 2\nX + Y = 3\nEND\n");
    dir_.Write("overflow.txt", "0.000001X = 1" + std::string(37, '0') + "\nEND\n");
    dir_.Write("bad.txt", "X + Y = 1\nX / 2 = 3\nEND\n");
    dir_.Write("notask.txt", "! nothing\nEND\n");
    dir_.Write("m.txt", kMatrices);
    dir_.Write("wide.txt", "1 2 3\nEND\n1 2 3\nEND\n");
    dir_.Write("rows.txt", "1 X\nEND\n");
    dir_.Write("big.txt", "1E30\nEND\n1E30\nEND\n");
    dir_.Write("exists.txt", "old\n");
  }
  TempDir dir_;
};

struct Case {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  std::string input;
  int exitCode;
};

TEST_F(ExitStatus, EveryEndThroughPipes) {
  const Case cases[] = {
      // zolta's dialogue: the status of its last problem.
      {"solved to the screen", ZOLTA_BIN, {}, "y\nsys.txt\n\nn\n", 0},
      {"solved into a file", ZOLTA_BIN, {}, "y\nsys.txt\nout1.txt\nn\n", 0},
      {"keyboard problem solved", ZOLTA_BIN, {}, "n\nX=1\nEND\nn\n", 0},
      {"NO TASK first: no problem", ZOLTA_BIN, {}, "n\nEND\n", 0},
      {"NO TASK after a solved problem", ZOLTA_BIN, {}, "n\nX=1\nEND\ny\nn\nEND\n", 0},
      {"NO TASK after a refused problem", ZOLTA_BIN, {}, "y\nbad.txt\ny\nn\nEND\n", 1},
      {"refused, then solved", ZOLTA_BIN, {}, "y\nbad.txt\ny\ny\nsys.txt\n\nn\n", 0},
      {"solved, then refused", ZOLTA_BIN, {}, "y\nsys.txt\n\ny\ny\nbad.txt\nn\n", 1},
      {"data rejected", ZOLTA_BIN, {}, "y\nbad.txt\nn\n", 1},
      {"no solution", ZOLTA_BIN, {}, "y\nsingular.txt\n\nn\n", 1},
      {"overflow", ZOLTA_BIN, {}, "y\noverflow.txt\n\nn\n", 1},
      {"input not found", ZOLTA_BIN, {}, "y\nmissing.txt\nn\nn\n", 1},
      {"duplicate, no again", ZOLTA_BIN, {}, "y\nsys.txt\nsys.txt\nn\nn\n", 1},
      {"overwrite no, no again", ZOLTA_BIN, {}, "y\nsys.txt\nexists.txt\nn\nn\nn\n", 1},
      {"answers end at OUTPUT FILE NAME", ZOLTA_BIN, {}, "y\nsys.txt\n", 1},
      {"answers end at the first question", ZOLTA_BIN, {}, "", 1},
      {"answers end at AGAIN after a solution", ZOLTA_BIN, {}, "y\nsys.txt\n\n", 0},
      {"answers end at AGAIN after a refusal", ZOLTA_BIN, {}, "y\nbad.txt\n", 1},
      {"answers end at AGAIN (from the output choice)", ZOLTA_BIN, {}, "y\nsys.txt\nsys.txt\n", 1},
      {"confirmed abort", ZOLTA_BIN, {}, "\x03\x1b", 1},
      {"the I/O error report", ZOLTA_BIN, {}, "y\nsys.txt\nno/such/out.txt\nn\n", 2},
      {"a report write refused", ZOLTA_BIN, {}, "y\nsys.txt\n/dev/full\ny\nn\n", 2},
      {"?", ZOLTA_BIN, {"?"}, "", 0},
      {"--help", ZOLTA_BIN, {"--help"}, "", 0},
      {"-h", ZOLTA_BIN, {"-h"}, "", 0},
      {"--version", ZOLTA_BIN, {"--version"}, "", 0},
      {"-V", ZOLTA_BIN, {"-V"}, "", 0},
      {"three arguments", ZOLTA_BIN, {"a", "b", "c"}, "", 1},
      {"? and more", ZOLTA_BIN, {"?", "x"}, "", 1},
      {"not a file name", ZOLTA_BIN, {"??"}, "", 1},
      // zolta INPUT [OUTPUT]: the one problem.
      {"INPUT solved", ZOLTA_BIN, {"sys.txt"}, "", 0},
      {"INPUT OUTPUT solved", ZOLTA_BIN, {"sys.txt", "out2.txt"}, "", 0},
      {"INPUT missing", ZOLTA_BIN, {"missing.txt"}, "", 1},
      {"INPUT without a task", ZOLTA_BIN, {"notask.txt"}, "", 1},
      {"INPUT rejected", ZOLTA_BIN, {"bad.txt"}, "", 1},
      {"INPUT without a solution", ZOLTA_BIN, {"singular.txt"}, "", 1},
      {"INPUT a device", ZOLTA_BIN, {"con"}, "", 1},
      {"OUTPUT the input", ZOLTA_BIN, {"sys.txt", "sys.txt"}, "", 1},
      {"OUTPUT refused", ZOLTA_BIN, {"sys.txt", "com"}, "", 1},
      {"OUTPUT exists, no", ZOLTA_BIN, {"sys.txt", "exists.txt"}, "n\n", 1},
      {"OUTPUT exists, answers end", ZOLTA_BIN, {"sys.txt", "exists.txt"}, "", 1},
      {"OUTPUT cannot be created", ZOLTA_BIN, {"sys.txt", "no/such/out.txt"}, "", 2},
      // praxen: done when both matrices and the product are listed.
      {"product on the screen", PRAXEN_BIN, {"m.txt"}, "", 0},
      {"product into a file", PRAXEN_BIN, {"m.txt", "out3.txt"}, "", 0},
      {"product of typed matrices", PRAXEN_BIN, {}, kMatrices, 0},
      {"input not available", PRAXEN_BIN, {"missing.txt", "out.txt"}, "", 1},
      {"input not acceptable", PRAXEN_BIN, {"prn"}, "", 1},
      {"duplicate", PRAXEN_BIN, {"m.txt", "./m.txt"}, "", 1},
      {"refused rows", PRAXEN_BIN, {"rows.txt"}, "", 1},
      {"no matrix", PRAXEN_BIN, {"notask.txt"}, "", 1},
      {"incompatible dimensions", PRAXEN_BIN, {"wide.txt"}, "", 1},
      {"overflowing product", PRAXEN_BIN, {"big.txt"}, "", 1},
      {"overwrite no", PRAXEN_BIN, {"m.txt", "exists.txt"}, "n\n", 1},
      {"overwrite yes", PRAXEN_BIN, {"m.txt", "exists.txt"}, "y\n", 0},
      {"rows end early", PRAXEN_BIN, {}, "1 2\n", 1},
      {"confirmed abort", PRAXEN_BIN, {}, "\x03\x1b", 1},
      {"three arguments", PRAXEN_BIN, {"a", "b", "c"}, "", 1},
      {"output cannot be created: the screen instead", PRAXEN_BIN, {"m.txt", "no/such"}, "", 2},
      {"a write that fails", PRAXEN_BIN, {"m.txt", "/dev/full"}, "y\n", 2},
      {"?", PRAXEN_BIN, {"?"}, "", 0},
      {"-h", PRAXEN_BIN, {"-h"}, "", 0},
      {"-V", PRAXEN_BIN, {"-V"}, "", 0},
  };
  for (const Case& c : cases) {
    const auto r = RunProgram(c.program, c.args, c.input, dir_.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.out;
  }
}

// -h and -V answer as --help and --version do, in both programs.
TEST_F(ExitStatus, ShortOptionsAnswerAsTheLongOnes) {
  for (const char* program : {ZOLTA_BIN, PRAXEN_BIN}) {
    EXPECT_EQ(RunProgram(program, {"-h"}, "", dir_.path()).out,
              RunProgram(program, {"--help"}, "", dir_.path()).out)
        << program;
    EXPECT_EQ(RunProgram(program, {"-V"}, "", dir_.path()).out,
              RunProgram(program, {"--version"}, "", dir_.path()).out)
        << program;
  }
}

// The exit status a shell sees, written on the terminal behind the run.
std::string StatusLine(int status) { return "status " + std::to_string(status); }

std::vector<std::string> ThroughShell(const std::string& command) {
  return {"-c", command + "; echo \"status $?\""};
}

TEST_F(ExitStatus, EveryKindOfEndOnATerminal) {
  struct TerminalCase {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::string prompt;  // where the run waits for the key, if it does
    std::string key;     // Ctrl-C: an abort, confirmed with Esc
    int exitCode;
  };
  const TerminalCase cases[] = {
      {"zolta solved into a file", ZOLTA_BIN, {"sys.txt", "t1.txt"}, "", "", 0},
      {"zolta input missing", ZOLTA_BIN, {"missing.txt"}, "", "", 1},
      {"zolta no solution", ZOLTA_BIN, {"singular.txt", "t2.txt"}, "", "", 1},
      {"zolta the I/O error report", ZOLTA_BIN, {"sys.txt", "no/such/out.txt"}, "", "", 2},
      {"zolta confirmed abort", ZOLTA_BIN, {}, "INPUT FROM FILE", "\x03", 1},
      {"zolta --version", ZOLTA_BIN, {"-V"}, "", "", 0},
      {"praxen product into a file", PRAXEN_BIN, {"m.txt", "t3.txt"}, "", "", 0},
      {"praxen input not available", PRAXEN_BIN, {"missing.txt"}, "", "", 1},
      {"praxen incompatible", PRAXEN_BIN, {"wide.txt", "t4.txt"}, "", "", 1},
      {"praxen overwrite no", PRAXEN_BIN, {"m.txt", "exists.txt"}, "OVERWRITE", "n\r", 1},
      {"praxen a write that fails", PRAXEN_BIN, {"m.txt", "/dev/full"}, "OVERWRITE", "y\r", 2},
  };
  for (const TerminalCase& c : cases) {
    VtermTerminal term(c.program, c.args, dir_.path());
    if (!c.prompt.empty()) {
      ASSERT_TRUE(term.WaitForPrompt(c.prompt)) << c.what;
      term.Send(c.key);
      if (c.key == "\x03") {
        ASSERT_TRUE(term.WaitForText("Press ESC")) << c.what;
        ASSERT_TRUE(term.WaitForKeyWait()) << c.what;
        term.Send("\x1b");
      }
    }
    ASSERT_TRUE(term.WaitForExit()) << c.what;
    EXPECT_EQ(term.ExitCode(), c.exitCode) << c.what << "\n" << term.ScreenText();
  }
}

// Ctrl-C at praxen's plain pause ends it by the interrupt: 130 as the shell counts it.
TEST_F(ExitStatus, AnInterruptThatEndsPraxenIs130) {
  VtermTerminal term("/bin/sh", ThroughShell(PRAXEN_BIN), dir_.path());
  // The keys go to the line editor once the terminal is in praxen's raw mode (the shell above
  // is idle all the while, so the wait is on the terminal's mode).
  const auto rawMode = [&] { return (term.Termios().c_lflag & ICANON) == 0; };
  ASSERT_TRUE(term.WaitForText("ROW01>"));
  ASSERT_TRUE(term.WaitFor(rawMode, "raw mode"));
  term.Send("1\r");
  ASSERT_TRUE(term.WaitForText("ROW02>"));
  term.Send("END\r");
  // The pause empties the keyboard before it writes its prompt: a key sent now is read.
  ASSERT_TRUE(term.WaitForText("TO CONTINUE: PRESS"));
  term.Send("\x03");
  EXPECT_TRUE(term.WaitForText(StatusLine(130)));
  ASSERT_TRUE(term.WaitForExit());
}

// A terminal smaller than 80x24: the notice on standard error, status 1, nothing changed.
TEST_F(ExitStatus, ATerminalTooSmallSaysSoOnStandardError) {
  const testing_support::TerminalSize small{20, 70};
  for (const char* program : {ZOLTA_BIN, PRAXEN_BIN}) {
    VtermTerminal shown(program, {}, dir_.path(), small);
    ASSERT_TRUE(shown.WaitForExit()) << program;
    EXPECT_EQ(shown.ExitCode(), 1) << program;
    EXPECT_NE(shown.ScreenText().find("Terminal too small (70x20)"), std::string::npos)
        << shown.ScreenText();

    VtermTerminal hidden("/bin/sh", ThroughShell(std::string(program) + " 2>/dev/null"),
                         dir_.path(), small);
    EXPECT_TRUE(hidden.WaitForText(StatusLine(1))) << program;
    ASSERT_TRUE(hidden.WaitForExit()) << program;
    EXPECT_EQ(hidden.ScreenText().find("Terminal too small"), std::string::npos)
        << hidden.ScreenText();
  }
}

}  // namespace
