// zolta and the host's files: names of any length, a current directory as its bytes, the
// overwrite question for any entry, and an output file never left half written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kExample =
    "   X + 2Y +  Z = 13\n"
    "             Z =  5\n"
    "  -X +  Y +  Z =  8\n"
    "  END\n";
const std::string kInaccuracy = "INACCURACY OF THE SOLUTION =  1.4551915228E-11";

class ZoltaHostFiles : public ::testing::Test {
 protected:
  testing_support::TempDir dir;

  std::string PathOf(const std::string& name) const { return (dir.path() / name).string(); }

  // zolta run through pipes in `cwd`, behind a command such as setpriv or prlimit.
  testing_support::RunResult Run(const std::string& input,
                                 const std::vector<std::string>& before = {},
                                 const fs::path& cwd = {}) const {
    std::vector<std::string> args(before.begin() + (before.empty() ? 0 : 1), before.end());
    // A child behind setpriv or prlimit may run as another user: it gets a copy it can reach.
    if (!before.empty()) args.push_back(testing_support::RunnableByAnyUser(ZOLTA_BIN));
    return testing_support::RunProgram(before.empty() ? ZOLTA_BIN : before.front(), args, input,
                                       cwd.empty() ? dir.path() : cwd);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The lines of a report file.
  std::vector<std::string> Report(const std::string& name) const {
    std::istringstream in(dir.Read(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string LastLine(const std::string& name) const {
    const auto lines = Report(name);
    return lines.empty() ? std::string() : lines.back();
  }

  static bool Shows(const testing_support::RunResult& r, const std::string& text) {
    return r.out.find(text) != std::string::npos;
  }
};

TEST_F(ZoltaHostFiles, NamesOfAnyLengthAndExtension) {
  dir.Write("longfilename.txt", kExample);
  const std::string output = "a-report-with-a-long-name.text";
  const auto r = Run("y\nlongfilename.txt\n" + output + "\nn\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Shows(r, "FILE " + PathOf(output) + " READY")) << r.out;
  const auto report = Report(output);
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[1], PathOf("longfilename.txt"));  // the head: the path with its case as it is
  EXPECT_EQ(report.back(), kInaccuracy);
}

TEST_F(ZoltaHostFiles, ACurrentDirectoryCodePage437LacksIsUsedAsItIs) {
  const fs::path project = dir.path() / "проект";
  const std::string decoy(6, '?');
  fs::create_directories(project);
  fs::create_directories(dir.path() / decoy);
  dir.Write("проект/example.txt", kExample);
  dir.Write(decoy + "/example.txt", "X = 1\nEND\n");
  const auto r = Run("y\nexample.txt\nout.txt\nn\n", {}, project);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(Shows(r, "FILE " + PathOf(decoy + "/out.txt") + " READY")) << r.out;  // shown
  EXPECT_EQ(LastLine("проект/out.txt"), kInaccuracy);
  EXPECT_FALSE(fs::exists(dir.path() / decoy / "out.txt"));
}

// The browser lists the folder the process is in, not the one its name shows as on the screen.
TEST_F(ZoltaHostFiles, TheBrowserListsACurrentDirectoryCodePage437Lacks) {
  const fs::path project = dir.path() / "проект";
  const std::string decoy(6, '?');
  fs::create_directories(project / "Sub");
  fs::create_directories(dir.path() / decoy);
  dir.Write("проект/example.txt", kExample);
  dir.Write("проект/Sub/inner.txt", "");
  dir.Write(decoy + "/decoy.txt", "X = 1\nEND\n");
  const struct {
    std::string mask, heading, listed;
  } cases[] = {
      {"", "/*.*", "example.txt"},
      {"*.txt", "/*.txt", "example.txt"},
      {"Sub/", "/Sub/*.*", "inner.txt"},
      {"SUB/*.TXT", "/Sub/*.TXT", "inner.txt"},  // the spelling found
  };
  for (const auto& c : cases) {
    const auto r = Run("y\nnone.dat\ny\n" + c.mask + "\n0\nn\n", {}, project);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Shows(r, c.listed)) << c.mask << '\n' << r.out;
    EXPECT_FALSE(Shows(r, "decoy.txt")) << c.mask << '\n' << r.out;
    // The heading shows the folder's name as the screen can: "?" for what it lacks.
    EXPECT_TRUE(Shows(r, "Directory using mask " + PathOf(decoy) + c.heading + "\n"))
        << c.mask << '\n'
        << r.out;
  }
}

TEST_F(ZoltaHostFiles, AnOutputFileTheUserMayNotReadGetsTheQuestion) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as nobody";
  ::chmod(dir.path().c_str(), 0777);
  dir.Write("example.txt", kExample);
  const std::string wo = PathOf("wo.txt");
  dir.Write("wo.txt", "precious");
  ASSERT_EQ(::chown(wo.c_str(), 65534, 65534), 0);
  ::chmod(wo.c_str(), 0200);
  const auto r = Run("y\nexample.txt\nwo.txt\nn\nn\n", {"/usr/bin/setpriv", "--reuid=65534",
                                                        "--regid=65534", "--clear-groups", "--"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Shows(r, "FILE " + wo + " ALREADY EXISTS")) << r.out;
  EXPECT_EQ(dir.Read("wo.txt"), "precious");
}

TEST_F(ZoltaHostFiles, ADanglingLinkGetsTheQuestionAndItsTargetIsNeverCreated) {
  dir.Write("example.txt", kExample);
  fs::create_symlink("elsewhere.txt", PathOf("link.txt"));
  const auto r = Run("y\nexample.txt\nlink.txt\ny\nn\n");
  EXPECT_TRUE(Shows(r, "FILE " + PathOf("link.txt") + " ALREADY EXISTS")) << r.out;
  EXPECT_FALSE(fs::is_symlink(PathOf("link.txt")));
  EXPECT_EQ(LastLine("link.txt"), kInaccuracy);
  EXPECT_FALSE(fs::exists(PathOf("elsewhere.txt")));
}

TEST_F(ZoltaHostFiles, AFailedWriteLeavesTheOldFileUntouched) {
  // The report of the example has about 450 bytes, its last tested write (the names row) ends
  // before byte 200: a failure inside the head is stopped as a tested write, one after the
  // names row only at the close.
  const struct {
    int sizeLimit;
    std::string message;
  } cases[] = {
      {100, "ACCESS TO " + PathOf("out.txt") + " DENIED"},
      {300, "I/O ERROR: CLOSE " + PathOf("out.txt") + ": ERROR 27 (File too large)"},
  };
  dir.Write("example.txt", kExample);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizeLimit);
    dir.Write("out.txt", "keep\n");
    const auto r = Run("y\nexample.txt\nout.txt\ny\nn\n",
                       {"/usr/bin/prlimit", "--fsize=" + std::to_string(c.sizeLimit)});
    EXPECT_TRUE(Shows(r, c.message)) << r.out;
    EXPECT_EQ(dir.Read("out.txt"), "keep\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"example.txt", "out.txt"}));
  }
}

}  // namespace
