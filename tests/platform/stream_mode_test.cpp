// Stream mode as the built programs show it: the choice of the mode, --help and --version, the
// line end after the last row, and the end of a run whose output cannot be written.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/matrix/praxen_test_support.h"
#include "tests/support/program_run.h"
#include "tests/support/vterm_terminal.h"

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::UseUtf8Locale;
using testing_support::VtermTerminal;

struct Program {
  const char* name;
  const char* path;
};
const Program kPrograms[] = {{"zolta", ZOLTA_BIN}, {"praxen", PRAXEN_BIN}};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// How a program ended whose standard output was the given descriptor, with the standard error
// it wrote.
struct Ending {
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string error;  // standard error
};

// Runs argv (argv[0] found on PATH) in `cwd` with standard input from /dev/null, standard output
// on outFd and standard error into a file, and waits for its end.
Ending RunWithOutput(const std::vector<std::string>& argv, int outFd, const TempDir& dir) {
  const std::string errorPath = (dir.path() / "stderr.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(outFd, 1);
    ::dup2(err, 2);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
    ::signal(SIGXFSZ, SIG_DFL);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    UseUtf8Locale();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Ending ending;
  if (WIFEXITED(status)) ending.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  ending.error = ReadFile(errorPath);
  return ending;
}

// The output is a pipe whose reader has gone before the program writes.
Ending RunWithClosedReader(const std::vector<std::string>& argv, const TempDir& dir) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  ::close(out[0]);
  const Ending ending = RunWithOutput(argv, out[1], dir);
  ::close(out[1]);
  return ending;
}

TEST(StreamMode, HelpShowsWhatTheQuestionMarkShowsAndVersionOneLine) {
  TempDir dir;
  for (const Program& p : kPrograms) {
    const auto question = RunProgram(p.path, {"?"}, "", dir.path());
    const auto help = RunProgram(p.path, {"--help"}, "", dir.path());
    EXPECT_EQ(help.exitCode, 0) << p.name;
    EXPECT_EQ(help.out, question.out) << p.name;
    EXPECT_NE(help.out.find("Usage: "), std::string::npos) << p.name;
    const auto version = RunProgram(p.path, {"--version"}, "", dir.path());
    EXPECT_EQ(version.exitCode, 0) << p.name;
    EXPECT_EQ(version.out, std::string(p.name) + " 1.1\n");
  }
}

// Every way a run ends leaves the shell prompt on a fresh line.
TEST(StreamMode, EveryRunEndsWithALineEnd) {
  TempDir dir;
  dir.Write("in.txt", praxen_test::kExample);
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
  };
  const Case cases[] = {
      {"zolta, the end of the dialogue", ZOLTA_BIN, {}, "n\nX=1\nEND\nn\n", 0},
      {"zolta, the input ends at a question", ZOLTA_BIN, {}, "n\nX=1\n", 1},
      {"zolta, usage", ZOLTA_BIN, {"a", "b", "c"}, "", 1},
      {"praxen, the whole listing", PRAXEN_BIN, {"in.txt"}, "", 0},
      {"praxen, a refused name", PRAXEN_BIN, {"missing.txt"}, "", 1},
      {"praxen, no second matrix", PRAXEN_BIN, {}, "1\nEND\nEND\n", 1},
  };
  for (const Case& c : cases) {
    const auto r = RunProgram(c.program, c.args, c.input, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    ASSERT_FALSE(r.out.empty()) << c.what;
    // A bell after the last line end is no row of its own.
    const std::size_t last = r.out.find_last_not_of('\a');
    EXPECT_EQ(r.out[last], '\n') << c.what << ":\n" << r.out;
    EXPECT_EQ(r.out.find("\n\n", r.out.size() - 2), std::string::npos) << c.what;
  }
}

// The README's scripted example of zolta: the whole report, with no pause in the way.
TEST(StreamMode, TheExampleReportOfZoltaIsShownWhole) {
  const auto r = RunProgram(ZOLTA_BIN, {}, "y\nexample.txt\n\n", SOURCE_DIR "/examples");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* line :
       {"OUTPUT DIRECTED TO SCREEN\n", "THE SOLUTION\n", "X          =         0.6667\n",
        "Z          =         5.0000\n", "INACCURACY OF THE SOLUTION =  1.4551915228E-11\n",
        "AGAIN (from beginning) (N,y)?\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n---\n" << r.out;
  }
  EXPECT_EQ(r.out.find("TO CONTINUE"), std::string::npos);
  EXPECT_EQ(r.out.rfind(" DATE: "), r.out.rfind('\n', r.out.size() - 2) + 1);  // the stamp last
}

// A reader that has gone ends the run with exit code 2 and one line on standard error, never
// by SIGPIPE: at the end of the run (a short output) and in its middle (a long listing).
TEST(StreamMode, AClosedReaderEndsTheRunWithExitCode2) {
  TempDir dir;
  const std::string example25 = SOURCE_DIR "/examples/matrices25.txt";
  const std::vector<std::vector<std::string>> runs = {
      {ZOLTA_BIN, "?"}, {PRAXEN_BIN, "?"}, {PRAXEN_BIN, example25}};
  for (const auto& argv : runs) {
    const Ending ending = RunWithClosedReader(argv, dir);
    EXPECT_EQ(ending.signal, 0) << argv.back();
    EXPECT_EQ(ending.exitCode, 2) << argv.back();
    const std::string name = argv[0].substr(argv[0].rfind('/') + 1);
    EXPECT_EQ(ending.error, name + ": cannot write to standard output: Broken pipe\n");
  }
}

// A transcript into a file beyond the file size limit ends with exit code 2, never by SIGXFSZ;
// what fitted stays.
TEST(StreamMode, TheFileSizeLimitEndsTheRunWithExitCode2) {
  TempDir dir;
  const std::string transcript = (dir.path() / "transcript.txt").string();
  const int out = ::open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  const Ending ending = RunWithOutput(
      {"prlimit", "--fsize=1024", PRAXEN_BIN, SOURCE_DIR "/examples/matrices25.txt"}, out, dir);
  ::close(out);
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.exitCode, 2);
  EXPECT_EQ(ending.error, "praxen: cannot write to standard output: File too large\n");
  const std::string written = ReadFile(transcript);
  EXPECT_EQ(written.size(), 1024u);
  EXPECT_EQ(written.rfind("PRAXEN, Ver 1.1", 0), 0u);
}

// At a terminal, TERM chooses the mode: unset, empty or "dumb" give stream mode's plain text
// (the pty's own line ends aside); a real terminal type gets the screen.
TEST(StreamMode, TermUnsetEmptyOrDumbGivesPlainTextAtATerminal) {
  TempDir dir;
  dir.Write("in.txt", praxen_test::kExample);
  const std::string folder = dir.path().string();
  struct Case {
    const char* what;
    std::vector<std::string> env;  // TERM's setting; empty: unset
    bool plain;
  };
  const Case cases[] = {{"unset", {}, true},
                        {"empty", {"TERM="}, true},
                        {"dumb", {"TERM=dumb"}, true},
                        {"xterm", {"TERM=xterm-256color"}, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(dir.path() / "out.txt");  // no overwrite question
    VtermTerminal term([&] {
      ::unsetenv("TERM");
      UseUtf8Locale();
      for (const std::string& setting : c.env) ::putenv(const_cast<char*>(setting.c_str()));
      if (::chdir(folder.c_str()) != 0) return 126;
      ::execl(PRAXEN_BIN, PRAXEN_BIN, "in.txt", "out.txt", static_cast<char*>(nullptr));
      return 127;
    });
    ASSERT_TRUE(term.WaitForExit()) << c.what;
    EXPECT_EQ(term.ExitCode(), 0) << c.what;
    EXPECT_EQ(term.Output().find('\x1b') == std::string::npos, c.plain) << c.what;
    if (!c.plain) continue;
    std::string text = term.Output();
    std::erase(text, '\r');  // the terminal's output processing turns "\n" into "\r\n"
    EXPECT_EQ(praxen_test::Normalize(text), praxen_test::Banner() + praxen_test::kExampleRows +
                                                praxen_test::kExampleSecondRows + "FILE " + folder +
                                                "/out.txt READY\n<STAMP>\n")
        << c.what;
    EXPECT_EQ(term.CursorColumn(), 1) << c.what;
  }
}

// A dialogue at a terminal without control sequences: each prompt is shown before the program
// waits, the terminal's own echo shows the answer, and no row appears twice.
TEST(StreamMode, ADumbTerminalShowsEachPromptBeforeTheAnswerAndEachRowOnce) {
  TempDir dir;
  VtermTerminal term(ZOLTA_BIN, {}, dir.path(), {}, {"TERM=dumb"});
  ASSERT_TRUE(term.WaitForPrompt("INPUT FROM FILE (n,Y)?"));
  term.Send("n\r");
  ASSERT_TRUE(term.WaitForPrompt("ROW01>"));
  term.Send("X = 2\r");
  ASSERT_TRUE(term.WaitForPrompt("ROW02>"));
  term.Send("END\r");
  ASSERT_TRUE(term.WaitForPrompt("AGAIN (from beginning) (N,y)?"));
  term.Send("\r");
  ASSERT_TRUE(term.WaitForExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(term.Output().find('\x1b'), std::string::npos);
  const std::string screen = term.ScreenText();
  for (const char* row : {"INPUT FROM FILE (n,Y)? n\n", "ROW01>X = 2\n", "ROW02>END\n",
                          "X          =         2.0000\n", "AGAIN (from beginning) (N,y)?\n"}) {
    const std::size_t at = screen.find(row);
    EXPECT_NE(at, std::string::npos) << row << "\n---\n" << screen;
    EXPECT_EQ(screen.find(row, at + 1), std::string::npos) << row << "\n---\n" << screen;
  }
  EXPECT_EQ(term.CursorColumn(), 1);  // below the stamp
}

}  // namespace
