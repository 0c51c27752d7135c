// Both programs in locales that are not UTF-8 (the POSIX locale and ISO-8859-1), through a pipe
// and at a terminal: every byte they write is one the codeset has, the graphics are drawn in
// ASCII, the Nordic letters in ISO-8859-1; and at a terminal without colours no colour sequence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/terminfo.h"
#include "tests/support/program_run.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;

using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::VtermTerminal;

// The codesets of the runs: what a byte of the output may be.
enum class Codeset { kAscii, kLatin1 };

// The first byte the codeset lacks, as its position; npos when there is none.
std::size_t ForeignByte(const std::string& bytes, Codeset codeset) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (codeset == Codeset::kAscii ? b >= 0x80 : (b >= 0x80 && b < 0xA0)) return i;
  }
  return std::string::npos;
}

// The locale en_US.ISO-8859-1, generated once into a folder of the test's own (LOCPATH).
class Locales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempDir>();
    const fs::path target = folder_->path() / "en_US.ISO-8859-1";
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("localedef", "localedef", "-i", "en_US", "-f", "ISO-8859-1", target.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    // localedef's exit status also counts warnings: the locale is there when its files are.
    latin1Ready_ = fs::exists(target / "LC_CTYPE");
  }
  static void TearDownTestSuite() { folder_.reset(); }

  // The environment of a run in the codeset; false (the test skipped) when it cannot be had.
  bool Environment(Codeset codeset, std::vector<std::string>& env) const {
    if (codeset == Codeset::kAscii) {
      env = {"LANG=C"};
      return true;
    }
    if (!latin1Ready_) return false;
    env = {"LOCPATH=" + folder_->path().string(), "LANG=en_US.ISO-8859-1"};
    return true;
  }

  TempDir dir_;
  static inline std::unique_ptr<TempDir> folder_;
  static inline bool latin1Ready_ = false;
};

constexpr char kSkipLatin1[] =
    "the locale en_US.ISO-8859-1 cannot be generated here (localedef and the locales package's "
    "sources are needed)";

// A problem whose comment row holds Nordic letters (the file in UTF-8, as files are).
constexpr char kNordicProblem[] =
    "!Gr\u00fc\u00dfe \u00e4\u00f6\u00e5 \u00c4\u00d6\u00c5\nX = 1\nEND\n";

struct PipeCase {
  const char* name;
  Codeset codeset;
  std::string comment;    // the comment row as the codeset shows it
  std::string typedName;  // the input file's name as typed in the codeset
};

// The problem's file is n\u00f6rdic.txt (its name in UTF-8, as names are here); the POSIX locale
// cannot type that name, so it reads a copy named in ASCII.
const PipeCase kPipeCases[] = {
    {"Ascii", Codeset::kAscii, "ROW01>!Gr??e ??? ???", "nordic.txt"},
    {"Latin1", Codeset::kLatin1,
     "ROW01>!Gr\xFC\xDF"
     "e \xE4\xF6\xE5 \xC4\xD6\xC5",
     "n\xF6rdic.txt"},
};

TEST_F(Locales, ThroughAPipeEveryByteIsOneOfTheCodeset) {
  dir_.Write("nordic.txt", kNordicProblem);
  dir_.Write("n\u00f6rdic.txt", kNordicProblem);
  for (const PipeCase& c : kPipeCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env;
    if (!Environment(c.codeset, env)) GTEST_SKIP() << kSkipLatin1;
    const auto zolta = RunProgram(ZOLTA_BIN, {}, "y\n" + c.typedName + "\n\nn\n", dir_.path(), env);
    EXPECT_EQ(zolta.exitCode, 0);
    EXPECT_EQ(ForeignByte(zolta.out, c.codeset), std::string::npos) << zolta.out;
    EXPECT_NE(zolta.out.find("\n" + std::string(80, '=') + "\n"), std::string::npos) << zolta.out;
    EXPECT_NE(zolta.out.find("\n+-------------------------------------------+\n"
                             "| Enter ? for information on any item below |\n"),
              std::string::npos)
        << zolta.out;
    EXPECT_NE(zolta.out.find("\n" + c.comment + "\n"), std::string::npos) << zolta.out;
    // A report file keeps UTF-8: its head names the input file by its name on disk.
    fs::remove(dir_.path() / "report.txt");
    const auto report =
        RunProgram(ZOLTA_BIN, {}, "y\n" + c.typedName + "\nreport.txt\nn\n", dir_.path(), env);
    EXPECT_EQ(report.exitCode, 0);
    const std::string onDisk = c.codeset == Codeset::kAscii ? "nordic.txt" : "n\u00f6rdic.txt";
    EXPECT_NE(dir_.Read("report.txt").find("/" + onDisk + "\n"), std::string::npos)
        << dir_.Read("report.txt");

    const auto praxen = RunProgram(PRAXEN_BIN, {}, "1 2\nEND\n3\n4\nEND\n", dir_.path(), env);
    EXPECT_EQ(ForeignByte(praxen.out, c.codeset), std::string::npos) << praxen.out;
    EXPECT_NE(praxen.out.find("+------------------+\n| Enter ? for help |\n"), std::string::npos)
        << praxen.out;
  }
}

// A locale that is not installed is taken by the codeset its name gives (none: ASCII), and
// LC_ALL comes before LANG, as the C library takes them.
TEST_F(Locales, TheCodesetOfALocaleNotInstalledIsTheOneItsNameGives) {
  dir_.Write("nordic.txt", kNordicProblem);
  const struct {
    std::vector<std::string> env;
    std::string rule, comment;
  } cases[] = {
      {{"LANG=xx_NOSUCH.UTF-8"}, "\u2550\u2550", "ROW01>!Gr\u00fc\u00dfe"},
      {{"LANG=xx_NOSUCH.ISO-8859-1"},
       "==",
       "ROW01>!Gr\xFC\xDF"
       "e"},
      {{"LANG=xx_NOSUCH"}, "==", "ROW01>!Gr??e"},
      {{"LC_ALL=C", "LANG=C.UTF-8"}, "==", "ROW01>!Gr??e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.front());
    const auto run = RunProgram(ZOLTA_BIN, {}, "y\nnordic.txt\n\nn\n", dir_.path(), c.env);
    EXPECT_NE(run.out.find("\n" + c.rule), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n" + c.comment + " "), std::string::npos) << run.out;
  }
}

// Typed bytes are read in the codeset: a letter of ISO-8859-1 is a letter there, a byte above
// 127 in the POSIX locale no character (refused, with a beep).
TEST_F(Locales, TypedBytesAreReadInTheCodeset) {
  const struct {
    const char* name;
    Codeset codeset;
    std::string row;
  } cases[] = {
      {"Ascii", Codeset::kAscii, "ROW01>!x"},
      {"Latin1", Codeset::kLatin1, "ROW01>!x\xE4\xF6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env;
    if (!Environment(c.codeset, env)) GTEST_SKIP() << kSkipLatin1;
    const auto run = RunProgram(ZOLTA_BIN, {}, "n\n!x\xE4\xF6\nX = 1\nEND\nn\n", dir_.path(), env);
    EXPECT_EQ(ForeignByte(run.out, c.codeset), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.row + "\n"), std::string::npos) << run.out;
  }
}

TEST_F(Locales, AtATerminalEveryByteIsOneOfTheCodeset) {
  dir_.Write("nordic.txt", kNordicProblem);
  for (const PipeCase& c : kPipeCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env;
    if (!Environment(c.codeset, env)) GTEST_SKIP() << kSkipLatin1;
    VtermTerminal term(ZOLTA_BIN, {}, dir_.path(), {}, env);
    ASSERT_TRUE(term.WaitForPrompt("INPUT FROM FILE"));
    term.Send("\r");
    ASSERT_TRUE(term.WaitForPrompt("INPUT FILE NAME?"));
    term.Send("nordic.txt\r");
    ASSERT_TRUE(term.WaitForPrompt("OUTPUT FILE NAME?"));
    term.Send("\r");
    ASSERT_TRUE(term.WaitForText("TO CONTINUE: PRESS <-'"));
    if (c.codeset == Codeset::kAscii) {
      // The emulator reads ASCII as UTF-8 alike: the screen shows the ASCII drawing.
      EXPECT_EQ(term.RowText(3), std::string(80, '='));
      EXPECT_TRUE(term.WaitForText("ROW01>!Gr??e ??? ???"));
    }
    EXPECT_EQ(ForeignByte(term.Output(), c.codeset), std::string::npos);
    EXPECT_NE(term.Output().find(c.comment.substr(6)), std::string::npos);
  }

  // Keys typed at the terminal in ISO-8859-1: letters of the row, echoed in the codeset.
  std::vector<std::string> latin1;
  if (Environment(Codeset::kLatin1, latin1)) {
    VtermTerminal typed(ZOLTA_BIN, {}, dir_.path(), {}, latin1);
    ASSERT_TRUE(typed.WaitForPrompt("INPUT FROM FILE"));
    typed.Send("n\r");
    ASSERT_TRUE(typed.WaitForPrompt("ROW01>"));
    typed.Send("!x\xE4\xF6\xC5");
    ASSERT_TRUE(
        typed.WaitFor([&] { return typed.Output().find("!x\xE4\xF6\xC5") != std::string::npos; },
                      "the typed letters echoed in ISO-8859-1"));
    EXPECT_EQ(ForeignByte(typed.Output(), Codeset::kLatin1), std::string::npos);
    EXPECT_EQ(typed.BellCount(), 0);  // none of them refused
  }

  // praxen's help box at the terminal.
  std::vector<std::string> env;
  ASSERT_TRUE(Environment(Codeset::kAscii, env));
  VtermTerminal praxen(PRAXEN_BIN, {}, dir_.path(), {}, env);
  ASSERT_TRUE(praxen.WaitForText("| Enter ? for help |"));
  EXPECT_TRUE(praxen.WaitForText("+------------------+"));
  EXPECT_EQ(ForeignByte(praxen.Output(), Codeset::kAscii), std::string::npos);
}

// The SGR sequences a run sent, other than the plain reset.
std::vector<std::string> ColourSequences(const std::string& output) {
  static const std::regex kSgr("\x1b\\[[0-9;]*m");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kSgr);
       it != std::sregex_iterator(); ++it) {
    if (it->str() != "\x1b[0m" && it->str() != "\x1b[m") found.push_back(it->str());
  }
  return found;
}

TEST_F(Locales, ColoursOnlyWhereTheTerminfoEntryHasThem) {
  ::setenv("TERM", "vt100", 1);
  const bool vt100Colours = platform::TerminalHasColors();
  ::unsetenv("TERM");
  if (vt100Colours) GTEST_SKIP() << "no terminfo entry for vt100 (without colours) here";
  const struct {
    const char* term;
    bool colours;
  } cases[] = {{"xterm-256color", true}, {"vt100", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    VtermTerminal term(ZOLTA_BIN, {}, dir_.path(), {}, {std::string("TERM=") + c.term});
    ASSERT_TRUE(term.WaitForPrompt("INPUT FROM FILE"));
    term.Send("?\r");  // the help text, in its own colour where there are colours
    ASSERT_TRUE(term.WaitForPrompt("INPUT FROM FILE"));
    EXPECT_EQ(!ColourSequences(term.Output()).empty(), c.colours);
    EXPECT_EQ(term.CellAt(1, 1).consoleColor, c.colours ? 14 : -1);
  }
}

}  // namespace
