// Both programs replacing an output file after a yes, as a shell's ">" would: links followed,
// other links, owners and groups kept by writing in place, a file the user may not write
// refused, links into /proc or /dev written as named, folders that forbid the rename, and
// nothing ever left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr uid_t kNobody = 65534;
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups", "--"};

const char kEquations[] =
    "   X + 2Y +  Z = 13\n"
    "             Z =  5\n"
    "  -X +  Y +  Z =  8\n"
    "  END\n";
const char kMatrices[] = "1 2\n3 4\nEND\n5\n6\nEND\n";
const char kOld[] = "old text\n";

// One of the two programs, asked to write its report to a name that exists and answering yes.
struct Program {
  const char* name;
  const char* binary;
  // The arguments and the answers for an output name.
  std::vector<std::string> Args(const std::string& output) const {
    if (std::string(name) == "zolta") return {};
    return {"in.txt", output};
  }
  std::string Answers(const std::string& output) const {
    if (std::string(name) == "zolta") return "y\nin.txt\n" + output + "\ny\nn\n";
    return "y\n";
  }
  const char* Input() const { return std::string(name) == "zolta" ? kEquations : kMatrices; }
};

// Named by the program in failure messages.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program kPrograms[] = {{"zolta", ZOLTA_BIN}, {"praxen", PRAXEN_BIN}};

// The report of a program as written to a new file; zolta's head (the date and the input's
// full path) left out.
std::string Report(const Program& program, const std::string& text) {
  if (std::string(program.name) != "zolta") return text;
  const std::size_t firstLineEnd = text.find('\n');
  const std::size_t secondLineEnd =
      firstLineEnd == std::string::npos ? firstLineEnd : text.find('\n', firstLineEnd + 1);
  return secondLineEnd == std::string::npos ? text : text.substr(secondLineEnd + 1);
}

std::string ReferenceReport(const Program& program) {
  TempDir dir;
  dir.Write("in.txt", program.Input());
  const std::string answers = std::string(program.name) == "zolta" ? "y\nin.txt\nnew.txt\nn\n" : "";
  (void)testing_support::RunProgram(program.binary, program.Args("new.txt"), answers, dir.path());
  return Report(program, dir.Read("new.txt"));
}

class ReplacingOutput : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(dir.Write("in.txt", GetParam().Input()).c_str(), 0644);
    reference = ReferenceReport(GetParam());
    ASSERT_FALSE(reference.empty());
  }

  std::string PathOf(const std::string& name) const { return (dir.path() / name).string(); }

  // The program writing to `output`, as root or as nobody, behind `wrapper` (a shell line that
  // runs "$0" "$@") when one is given.
  RunResult Write(const std::string& output, bool asNobody, const std::string& wrapper = {}) const {
    const Program& p = GetParam();
    std::vector<std::string> command;
    if (asNobody) command = kAsNobody;
    if (!wrapper.empty()) command.insert(command.end(), {"/bin/sh", "-c", wrapper});
    command.push_back(command.empty() ? p.binary : testing_support::RunnableByAnyUser(p.binary));
    const std::vector<std::string> args = p.Args(output);
    command.insert(command.end(), args.begin(), args.end());
    const std::vector<std::string> rest(command.begin() + 1, command.end());
    return testing_support::RunProgram(command.front(), rest, p.Answers(output), dir.path());
  }

  bool IsReport(const std::string& name) const {
    return Report(GetParam(), dir.Read(name)) == reference;
  }

  std::vector<std::string> Names(const std::string& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path() / folder)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  // A file of root's with the given mode.
  std::string RootsFile(const std::string& name, mode_t mode) const {
    const std::string path = dir.Write(name, kOld).string();
    EXPECT_EQ(::chown(path.c_str(), 0, 0), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  static bool Root() { return ::geteuid() == 0; }

  TempDir dir;
  std::string reference;
};

TEST_P(ReplacingOutput, ASymbolicLinkIsFollowedAndStays) {
  dir.Write("sub/target.txt", kOld);
  fs::create_symlink("sub/target.txt", PathOf("lnk.txt"));
  const RunResult r = Write("lnk.txt", false);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(fs::is_symlink(PathOf("lnk.txt")));
  EXPECT_TRUE(IsReport("sub/target.txt")) << dir.Read("sub/target.txt");
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt", "lnk.txt", "sub"}));
  EXPECT_EQ(Names("sub"), std::vector<std::string>{"target.txt"});
}

TEST_P(ReplacingOutput, AFileWithASecondHardLinkIsWrittenInPlace) {
  dir.Write("a.txt", kOld);
  fs::create_hard_link(PathOf("a.txt"), PathOf("b.txt"));
  const ino_t inode = StatOf(PathOf("a.txt")).st_ino;
  const RunResult r = Write("a.txt", false);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(IsReport("a.txt"));
  EXPECT_TRUE(IsReport("b.txt"));
  EXPECT_EQ(StatOf(PathOf("a.txt")).st_ino, inode);
  EXPECT_EQ(StatOf(PathOf("b.txt")).st_nlink, 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt", "in.txt"}));
}

// Another owner's file that the user may write keeps its owner, group and mode; one the user may
// not write is refused as a file that cannot be created, and keeps its text.
TEST_P(ReplacingOutput, AnotherOwnersFileKeepsItsOwnerOrIsRefused) {
  if (!Root()) GTEST_SKIP() << "needs root to run a child as nobody";
  const std::string shared = RootsFile("shared.txt", 0666);
  const RunResult written = Write("shared.txt", true);
  EXPECT_EQ(written.exitCode, 0) << written.out;
  EXPECT_TRUE(IsReport("shared.txt"));
  const struct stat st = StatOf(shared);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);

  const std::string prot = RootsFile("prot.txt", 0444);
  const RunResult refused = Write("prot.txt", true);
  EXPECT_EQ(dir.Read("prot.txt"), kOld);
  EXPECT_EQ(StatOf(prot).st_uid, 0u);
  if (std::string(GetParam().name) == "zolta") {
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.out.find("I/O ERROR: CREATE " + prot + ": ERROR 13 "), std::string::npos)
        << refused.out;
  } else {
    EXPECT_NE(refused.out.find("I/O ERROR IN WRITING TO " + prot + "\n"), std::string::npos)
        << refused.out;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt", "prot.txt", "shared.txt"}));
}

// A link to the program's own standard output (a regular file here) is written as named: the
// link stays, and no file takes its place.
TEST_P(ReplacingOutput, ALinkIntoProcIsWrittenAsNamed) {
  if (!Root()) GTEST_SKIP() << "needs root to run a child as nobody";
  fs::create_symlink("/proc/self/fd/1", PathOf("mylink"));
  const RunResult r = Write("mylink", true, "exec \"$0\" \"$@\" > listing.txt");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(fs::is_symlink(PathOf("mylink")));
  EXPECT_EQ(fs::read_symlink(PathOf("mylink")), "/proc/self/fd/1");
  EXPECT_EQ(Names(), (std::vector<std::string>{"in.txt", "listing.txt", "mylink"}));
}

// /dev/stdout, run as root, inside a mount namespace of its own with its own /dev (never the
// machine's): the listing goes to standard output and /dev/stdout stays the link it was.
TEST_P(ReplacingOutput, DevStdoutStaysALinkEvenForRoot) {
  if (!Root()) GTEST_SKIP() << "needs root for a mount namespace";
  const std::string setUp =
      "mount -t tmpfs none /dev || exit 99; mknod -m 666 /dev/null c 1 3; "
      "ln -s /proc/self/fd/1 /dev/stdout; ";
  const RunResult r = Write("/dev/stdout", false,
                            "unshare -m --propagation private /bin/sh -c '" + setUp +
                                "\"$0\" \"$@\" > listing.txt; echo $? > status.txt; "
                                "[ -L /dev/stdout ] && echo link > link.txt' \"$0\" \"$@\"");
  if (dir.Read("status.txt").empty()) GTEST_SKIP() << "no private mount namespace here: " << r.out;
  EXPECT_EQ(dir.Read("status.txt"), "0\n");
  EXPECT_EQ(dir.Read("link.txt"), "link\n");
  EXPECT_TRUE(fs::is_regular_file(PathOf("listing.txt")));
}

// Folders that allow no temporary or no rename, with a file in them the user may write: the
// finished report is written into the file, and nothing is left in the folder.
TEST_P(ReplacingOutput, AFolderThatForbidsTheRenameGetsTheReportInPlace) {
  if (!Root()) GTEST_SKIP() << "needs root to run a child as nobody";
  const struct {
    const char* folder;
    mode_t mode;
  } folders[] = {{"readonly", 0555}, {"sticky", 01777}};
  for (const auto& f : folders) {
    const std::string box = PathOf(f.folder);
    fs::create_directory(box);
    RootsFile(std::string(f.folder) + "/out.txt", 0666);
    ASSERT_EQ(::chmod(box.c_str(), f.mode), 0);
    const RunResult r = Write(std::string(f.folder) + "/out.txt", true);
    EXPECT_EQ(r.exitCode, 0) << f.folder << "\n" << r.out;
    EXPECT_TRUE(IsReport(std::string(f.folder) + "/out.txt")) << f.folder;
    EXPECT_EQ(StatOf(box + "/out.txt").st_uid, 0u) << f.folder;
    EXPECT_EQ(Names(f.folder), std::vector<std::string>{"out.txt"}) << f.folder;
  }
}

// A folder where files may be added but none renamed or removed (append-only): a replaced file
// is written in place, a new one is added, and no temporary is ever left there.
TEST_P(ReplacingOutput, AnAppendOnlyFolderGetsTheReportAndNoTemporary) {
  if (!Root()) GTEST_SKIP() << "needs root to set a folder append-only";
  const std::string box = PathOf("box");
  fs::create_directory(box);
  dir.Write("box/out.txt", kOld);
  const std::string chattr = "chattr +a '" + box + "' 2>&1";
  if (std::system(chattr.c_str()) != 0) {
    GTEST_SKIP() << "the file system of " << box << " has no append-only folders";
  }
  const RunResult replaced = Write("box/out.txt", false);
  const RunResult added = [&] {
    const Program& p = GetParam();
    const std::string answers =
        std::string(p.name) == "zolta" ? "y\nin.txt\nbox/new.txt\nn\n" : std::string();
    return testing_support::RunProgram(p.binary, p.Args("box/new.txt"), answers, dir.path());
  }();
  const std::vector<std::string> names = Names("box");
  (void)std::system(("chattr -a '" + box + "'").c_str());  // the clean-up must remove them
  EXPECT_EQ(replaced.exitCode, 0) << replaced.out;
  EXPECT_EQ(added.exitCode, 0) << added.out;
  EXPECT_TRUE(IsReport("box/out.txt"));
  EXPECT_TRUE(IsReport("box/new.txt"));
  EXPECT_EQ(names, (std::vector<std::string>{"new.txt", "out.txt"}));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ReplacingOutput, ::testing::ValuesIn(kPrograms),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
