// praxen and the host's files: names as bytes, the overwrite question for any entry, and an
// output file that is never left mixed, half written or put over a file nobody agreed to lose.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/matrix/praxen_test_support.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using praxen_test::Banner;
using praxen_test::kExample;
using praxen_test::kExampleListing;
using praxen_test::kExampleRows;
using praxen_test::kExampleSecondRows;
using praxen_test::Normalize;

// The first entry is the program to start and the rest are its arguments; Run appends praxen and
// its own arguments after the closing "--". Dropping the supplementary groups keeps the child from
// gaining access through a group of root.
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups", "--"};

class PraxenHostFiles : public ::testing::Test {
 protected:
  testing_support::TempDir dir;

  std::string PathOf(const std::string& name) const { return (dir.path() / name).string(); }

  // praxen run through pipes in `cwd`, behind a command such as setpriv or prlimit.
  testing_support::RunResult Run(const std::vector<std::string>& args,
                                 const std::string& input = "",
                                 const std::vector<std::string>& before = {},
                                 const fs::path& cwd = {}) const {
    // The first word of `before` goes to RunProgram as the program, so it is skipped here; the
    // test for empty avoids stepping past the end of an empty vector. With prlimit the child's
    // arguments become --fsize=100, the copy of praxen, in.txt, out.txt.
    std::vector<std::string> all(before.begin() + (before.empty() ? 0 : 1), before.end());
    // A child behind setpriv or prlimit may run as another user: it gets a copy it can reach.
    if (!before.empty()) all.push_back(testing_support::RunnableByAnyUser(PRAXEN_BIN));
    all.insert(all.end(), args.begin(), args.end());
    testing_support::RunResult r = testing_support::RunProgram(
        before.empty() ? PRAXEN_BIN : before.front(), all, input, cwd.empty() ? dir.path() : cwd);
    r.out = Normalize(r.out);
    return r;
  }

  // Sorted, because a directory is iterated in no particular order. Comparing the complete list
  // also reveals any temporary file left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The complete output of a successful run on kExample. The path is given as the screen shows it,
  // which may differ from the bytes of the real name.
  static std::string Ready(const std::string& shownPath) {
    return Banner() + kExampleRows + kExampleSecondRows + "FILE " + shownPath + " READY\n<STAMP>\n";
  }
};

// Runs praxen on keyboard input: once the screen shows `cue`, `step` runs, then the input goes in.
testing_support::RunResult RunWithStep(const std::vector<std::string>& args, const fs::path& cwd,
                                       const std::string& cue, const std::function<void()>& step,
                                       const std::string& input) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    testing_support::UseUtf8Locale();
    std::vector<char*> argv{const_cast<char*>(PRAXEN_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PRAXEN_BIN, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  testing_support::RunResult r;
  bool stepped = false;
  char buf[4096];
  for (;;) {
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, 20000) <= 0) {
      kill(pid, SIGKILL);
      break;
    }  // a hang fails the test
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
    if (!stepped && r.out.find(cue) != std::string::npos) {
      stepped = true;
      step();
      signal(SIGPIPE, SIG_IGN);
      (void)!write(in[1], input.data(), input.size());
      close(in[1]);
    }
  }
  if (!stepped) close(in[1]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST_F(PraxenHostFiles, CommandLineNamesAreUsedAsTheirBytes) {
  dir.Write("in.txt", kExample);
  // The decoy bears the very name under which the Japanese one is shown. If the program opened
  // files by their shown names, it would hit this one.
  dir.Write("??.txt", "decoy\n");
  const auto japanese = Run({"in.txt", "日本.txt"});
  EXPECT_EQ(japanese.out, Ready(PathOf("??.txt")));  // shown as code page 437 can
  EXPECT_EQ(dir.Read("日本.txt"), kExampleListing);
  EXPECT_EQ(dir.Read("??.txt"), "decoy\n");
  const auto again = Run({"in.txt", "日本.txt"}, "\n");  // the question is about the file named
  EXPECT_EQ(again.out, "\nFILE " + PathOf("??.txt") + " ALREADY EXISTS\nOVERWRITE (N,y)?\n");

  // The byte E9 alone is not valid UTF-8, and code page 437 shows it as Θ. The file must keep the
  // single byte in its name and not get the UTF-8 form of Θ.
  const auto latin1 = Run({"in.txt", "caf\xe9.txt"});
  EXPECT_EQ(latin1.out, Ready(PathOf("cafΘ.txt")));
  EXPECT_EQ(dir.Read("caf\xe9.txt"), kExampleListing);
  EXPECT_FALSE(fs::exists(PathOf("cafΘ.txt")));

  dir.Write("日本-in.txt", kExample);
  EXPECT_EQ(Run({"日本-in.txt", "NUL"}).out, Ready("NUL"));
}

TEST_F(PraxenHostFiles, ANameLongerThanATextIsRefusedNotCut) {
  dir.Write("in.txt", kExample);
  const std::string name = std::string(255, 'n') + ".bak";
  // The message is wrapped at the screen's 80 columns; its text is what counts.
  auto unwrapped = [](std::string text) {
    std::erase(text, '\n');
    return text;
  };
  const auto output = Run({"in.txt", name});
  EXPECT_EQ(output.exitCode, 1);
  EXPECT_EQ(unwrapped(output.out), "FILE NAME " + name + " NOT ACCEPTABLE AS OUTPUT\a");
  const auto input = Run({name});
  EXPECT_EQ(unwrapped(input.out), "FILE NAME " + name + " NOT ACCEPTABLE AS INPUT\a");
  EXPECT_EQ(Names(), std::vector<std::string>{"in.txt"});
}

TEST_F(PraxenHostFiles, ACurrentDirectoryCodePage437LacksIsUsedAsItIs) {
  const fs::path project = dir.path() / "проект";
  // Six question marks, one for each letter of the real directory's name, none of which is in code
  // page 437. The matrices placed there differ from kExample, so reading from the wrong directory
  // would show in the rows and in the listing.
  const fs::path decoy = dir.path() / std::string(6, '?');
  fs::create_directories(project);
  fs::create_directories(decoy);
  dir.Write("проект/matrices.txt", kExample);
  dir.Write(std::string(6, '?') + "/matrices.txt", "1\nEND\n1\nEND\n");
  const auto r = Run({"matrices.txt", "out.txt"}, "", {}, project);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Ready((decoy / "out.txt").string()));  // the screen shows "?"
  EXPECT_EQ(dir.Read("проект/out.txt"), kExampleListing);
  EXPECT_FALSE(fs::exists(decoy / "out.txt"));
}

TEST_F(PraxenHostFiles, AnOutputFileTheUserMayNotReadGetsTheQuestion) {
  // Permission bits do not hold root back, so the child has to run as another user; changing the
  // owner of the file also needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as nobody";
  ::chmod(dir.path().c_str(), 0777);
  dir.Write("matrices.txt", kExample);
  const std::string wo = PathOf("wo.txt");
  // The file is made write-only for its owner: trying to open it for reading fails although it
  // exists. That failure must not be taken to mean that the name is free.
  dir.Write("wo.txt", "precious");
  ASSERT_EQ(::chown(wo.c_str(), 65534, 65534), 0);
  ::chmod(wo.c_str(), 0200);
  const auto no = Run({"matrices.txt", "wo.txt"}, "\n", kAsNobody);
  EXPECT_EQ(no.out, "\nFILE " + wo + " ALREADY EXISTS\nOVERWRITE (N,y)?\n");
  EXPECT_EQ(dir.Read("wo.txt"), "precious");
  const auto yes = Run({"matrices.txt", "wo.txt"}, "y\n", kAsNobody);
  EXPECT_EQ(yes.exitCode, 0);
  EXPECT_EQ(dir.Read("wo.txt"), kExampleListing);
  struct stat st {};
  ASSERT_EQ(::stat(wo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0200u);  // the permissions of the file it replaced
}

TEST_F(PraxenHostFiles, ADanglingLinkGetsTheQuestionAndItsTargetIsNeverCreated) {
  dir.Write("in.txt", kExample);
  // The target does not exist, so a check that follows the link would find nothing; the question
  // has to be about the link itself. After the y, link.txt holds the listing and elsewhere.txt is
  // still absent, so the link was replaced and not written through.
  fs::create_symlink("elsewhere.txt", PathOf("link.txt"));
  const std::string question = "\nFILE " + PathOf("link.txt") + " ALREADY EXISTS\n";
  EXPECT_EQ(Run({"in.txt", "link.txt"}, "\n").out, question + "OVERWRITE (N,y)?\n");
  EXPECT_TRUE(fs::is_symlink(PathOf("link.txt")));
  const auto yes = Run({"in.txt", "link.txt"}, "y\n");
  EXPECT_EQ(yes.exitCode, 0);
  EXPECT_EQ(dir.Read("link.txt"), kExampleListing);
  EXPECT_FALSE(fs::exists(PathOf("elsewhere.txt")));
}

TEST_F(PraxenHostFiles, AFileThatAppearsAfterTheCheckIsKept) {
  // The first matrix is typed only once the check is over; the file appears meanwhile.
  const std::string input = "1 2\nEND\n3\n4\nEND\n";
  // The hint appears when the program is about to take rows from the keyboard, after it has found
  // late.txt free. It cannot finish before the step, because its input is written after the step
  // returns.
  const auto created = RunWithStep(
      {"CON", "late.txt"}, dir.path(), "Enter ? for help",
      [&] { dir.Write("late.txt", "theirs\n"); }, input);
  EXPECT_EQ(dir.Read("late.txt"), "theirs\n");
  // This output has not gone through Normalize, so the message is searched for instead of
  // comparing the whole text.
  EXPECT_NE(created.out.find("I/O ERROR IN WRITING TO " + PathOf("late.txt")), std::string::npos)
      << created.out;
  EXPECT_EQ(Names(), std::vector<std::string>{"late.txt"});
}

TEST_F(PraxenHostFiles, TwoWritersOfOneNameLeaveOneWholeListing) {
  dir.Write("a.txt", kExample);
  dir.Write("b.txt", "1 2 3\nEND\n4\n5\n6\nEND\n");
  // An undisturbed run gives the second listing to compare with.
  ASSERT_EQ(Run({"b.txt", "b-listing.txt"}).exitCode, 0);
  const std::string listingB = dir.Read("b-listing.txt");
  for (int round = 0; round < 20; ++round) {
    // The exit codes are ignored because the order is open: the slower run may be refused, or may
    // meet the finished file and get no answer to its question. What counts is that the file holds
    // one listing in full, not a mixture.
    std::thread other([&] { (void)Run({"b.txt", "out.txt"}); });
    (void)Run({"a.txt", "out.txt"});
    other.join();
    const std::string result = dir.Read("out.txt");
    EXPECT_TRUE(result == kExampleListing || result == listingB) << round << ": " << result;
    // Without this the next round would begin with the overwrite question and no longer be a race
    // for a free name.
    fs::remove(PathOf("out.txt"));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b-listing.txt", "b.txt"}));
}

TEST_F(PraxenHostFiles, AFailedWriteLeavesTheOldFileUntouched) {
  dir.Write("in.txt", kExample);
  dir.Write("out.txt", "keep\n");
  // The limit of 100 bytes applies to regular files, so the listing fails partway while the output
  // through the pipe goes on. The user has agreed to the overwrite, yet the old contents must
  // survive, as the new listing was never complete.
  const auto r = Run({"in.txt", "out.txt"}, "y\n", {"/usr/bin/prlimit", "--fsize=100"});
  // Code 2 shows that the program ended by itself after reporting the error and was not killed by
  // the signal that goes with the size limit.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.out.find("I/O ERROR: WRITE " + PathOf("out.txt")), std::string::npos) << r.out;
  EXPECT_EQ(dir.Read("out.txt"), "keep\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt", "out.txt"}));
}

}  // namespace
