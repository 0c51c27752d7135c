// Output files written under a temporary name and put in place at the close; existence and
// identity of names on the host.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/devices.h"
#include "platform/text_file.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture object for each test, so every test starts with its own folder, and
// the entry counts below cover just what that one test and the code under it have made.
class OutputFileTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;

  std::string PathOf(const std::string& name) const { return (dir.path() / name).string(); }
  // The names in the folder: a temporary left behind shows here.
  std::size_t EntryCount() const {
    // The empty braces become a default-constructed directory_iterator, which is the end iterator.
    // Iteration skips "." and ".." but not hidden names, so a temporary with a leading dot would
    // be counted too.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  }
  // lstat looks at the name itself and not at what a link points to. The mask 07777 drops the file
  // type bits, so a regular file with st_mode 0100640 comes back as 0640.
  static unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
};

TEST_F(OutputFileTest, ANewFileAppearsWholeAtTheCloseWithTheModeOfANewFile) {
  const mode_t old = ::umask(027);
  auto [out, error] = platform::CreateOutputFile(PathOf("new.txt"), false);
  ::umask(old);
  ASSERT_NE(out, nullptr) << error.Text();
  out->Write(std::string(5000, 'x'));  // more than the buffer: some of it is written already
  EXPECT_FALSE(out->Failed());
  EXPECT_EQ(EntryCount(), 0u);  // no reader sees it half written: the temporary has no name
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir.Read("new.txt"), std::string(5000, 'x'));
  EXPECT_EQ(ModeOf(PathOf("new.txt")), 0640u);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsOldTextUntilTheCloseAndItsPermissions) {
  dir.Write("old.txt", "old\n");
  ::chmod(PathOf("old.txt").c_str(), 0604);
  auto [out, error] = platform::CreateOutputFile(PathOf("old.txt"), true);
  ASSERT_NE(out, nullptr) << error.Text();
  out->Write(std::string(3000, 'n'));
  EXPECT_FALSE(out->Failed());
  EXPECT_EQ(dir.Read("old.txt"), "old\n");
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir.Read("old.txt"), std::string(3000, 'n'));
  EXPECT_EQ(ModeOf(PathOf("old.txt")), 0604u);
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(OutputFileTest, AnOutputNotClosedLeavesTheOldFileAndNoTemporary) {
  dir.Write("old.txt", "old\n");
  {
    auto [out, error] = platform::CreateOutputFile(PathOf("old.txt"), true);
    ASSERT_NE(out, nullptr);
    out->Write(std::string(3000, 'n'));
    EXPECT_FALSE(out->Failed());
  }
  EXPECT_EQ(dir.Read("old.txt"), "old\n");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(OutputFileTest, WithoutYesNothingThatIsThereIsReplaced) {
  // There at the creation: refused at once.
  dir.Write("taken.txt", "theirs\n");
  const platform::OpenedOutput taken = platform::CreateOutputFile(PathOf("taken.txt"), false);
  EXPECT_EQ(taken.file, nullptr);
  EXPECT_EQ(taken.error.number, EEXIST);

  // There by the close: the report fails, the file that appeared stays as it is.
  auto [out, error] = platform::CreateOutputFile(PathOf("late.txt"), false);
  ASSERT_NE(out, nullptr);
  out->Write("mine");
  dir.Write("late.txt", "theirs\n");
  EXPECT_FALSE(out->Close());
  EXPECT_EQ(out->LastError().number, EEXIST);
  EXPECT_EQ(dir.Read("late.txt"), "theirs\n");
  EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(OutputFileTest, ADanglingLinkIsReplacedItselfAndItsTargetNeverCreated) {
  fs::create_symlink("nowhere.txt", PathOf("link.txt"));
  EXPECT_TRUE(platform::EntryExists(PathOf("link.txt")));
  auto [out, error] = platform::CreateOutputFile(PathOf("link.txt"), true);
  ASSERT_NE(out, nullptr) << error.Text();
  out->Write("report");
  EXPECT_TRUE(out->Close());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(PathOf("link.txt"))));
  EXPECT_EQ(dir.Read("link.txt"), "report");
  EXPECT_FALSE(fs::exists(PathOf("nowhere.txt")));
}

// A link leading into /proc (here to an open file of this process) names what it shows: that
// file is written as it stands, and the link stays a link.
TEST_F(OutputFileTest, ALinkIntoProcIsWrittenAsNamedAndStays) {
  const std::string shown = PathOf("shown.txt");
  const int fd = ::open(shown.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  fs::create_symlink("/proc/self/fd/" + std::to_string(fd), PathOf("mylink"));
  auto [out, error] = platform::CreateOutputFile(PathOf("mylink"), true);
  ASSERT_NE(out, nullptr) << error.Text();
  out->Write("through the link");
  EXPECT_TRUE(out->Close());
  ::close(fd);
  EXPECT_TRUE(fs::is_symlink(PathOf("mylink")));
  EXPECT_EQ(dir.Read("shown.txt"), "through the link");
  EXPECT_EQ(EntryCount(), 2u);
}

// A named temporary left by a writer that was killed (its lock gone with it) is removed when the
// name is written again; one whose writer lives (it holds the lock) is left alone, and so is
// anything that only looks like one.
TEST_F(OutputFileTest, ATemporaryLeftByAKilledWriterIsRemovedAtTheNextWrite) {
  dir.Write("out.txt", "old\n");
  dir.Write(".out.txt.0badf00d.tmp", "a whole report of a killed writer");
  dir.Write(".out.txt.1234abcd.tmp", "a report being renamed");
  dir.Write(".out.txt.notatemp.tmp", "a file of the user's");
  dir.Write(".other.txt.0badf00d.tmp", "another file's");
  const int held = ::open(PathOf(".out.txt.1234abcd.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto [out, error] = platform::CreateOutputFile(PathOf("out.txt"), true);
  ASSERT_NE(out, nullptr) << error.Text();
  out->Write("new");
  EXPECT_TRUE(out->Close());
  ::close(held);
  EXPECT_EQ(dir.Read("out.txt"), "new");
  EXPECT_FALSE(fs::exists(PathOf(".out.txt.0badf00d.tmp")));
  EXPECT_TRUE(fs::exists(PathOf(".out.txt.1234abcd.tmp")));
  EXPECT_TRUE(fs::exists(PathOf(".out.txt.notatemp.tmp")));
  EXPECT_TRUE(fs::exists(PathOf(".other.txt.0badf00d.tmp")));
}

// The folder is read in several pieces when it is large: a left temporary among hundreds of
// other names is found wherever the listing puts it.
TEST_F(OutputFileTest, ATemporaryLeftInALargeFolderIsFound) {
  for (int i = 0; i < 400; ++i) {
    dir.Write("a-name-long-enough-to-fill-the-listing-" + std::to_string(i) + ".txt", "");
  }
  dir.Write("out.txt", "old\n");
  dir.Write(".out.txt.0badf00d.tmp", "a whole report of a killed writer");
  auto [out, error] = platform::CreateOutputFile(PathOf("out.txt"), true);
  ASSERT_NE(out, nullptr) << error.Text();
  out->Write("new");
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir.Read("out.txt"), "new");
  EXPECT_FALSE(fs::exists(PathOf(".out.txt.0badf00d.tmp")));
  EXPECT_EQ(EntryCount(), 401u);
}

TEST_F(OutputFileTest, AFifoIsWrittenDirectly) {
  const std::string fifo = PathOf("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  // Opening without a reader fails at once; wait until the reader is there.
  platform::OpenedOutput opened;
  for (int i = 0; i < 2000 && !opened.file; ++i) {
    opened = platform::CreateOutputFile(fifo, true);
    if (!opened.file) ::usleep(1000);
  }
  ASSERT_NE(opened.file, nullptr) << opened.error.Text();
  const std::unique_ptr<platform::TextOutput>& out = opened.file;
  out->Write("through");
  EXPECT_TRUE(out->Close());
  reader.join();
  EXPECT_EQ(received, "through");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(OutputFileTest, FailuresLeaveNothingBehind) {
  struct Case {
    std::string path;
    bool mayReplace;
    int error;
  };
  for (const Case& c :
       {Case{PathOf("no/such.txt"), true, ENOENT}, Case{dir.path().string(), true, EISDIR},
        Case{PathOf(std::string(256, 'a')), false, ENAMETOOLONG}}) {
    const platform::OpenedOutput opened = platform::CreateOutputFile(c.path, c.mayReplace);
    EXPECT_EQ(opened.file, nullptr) << c.path;
    EXPECT_EQ(opened.error.number, c.error) << c.path;
  }
  EXPECT_EQ(EntryCount(), 0u);
}

TEST_F(OutputFileTest, AnyEntryExistsReadableOrNot) {
  dir.Write("locked.txt", "x");
  ::chmod(PathOf("locked.txt").c_str(), 0);
  // The target does not exist, so a check that followed the link would answer no.
  fs::create_symlink("nowhere", PathOf("dangling"));
  fs::create_directory(PathOf("sub"));
  EXPECT_TRUE(platform::EntryExists(PathOf("locked.txt")));
  EXPECT_TRUE(platform::EntryExists(PathOf("dangling")));
  EXPECT_TRUE(platform::EntryExists(PathOf("sub")));
  EXPECT_FALSE(platform::EntryExists(PathOf("missing")));
  EXPECT_FALSE(platform::EntryExists(""));
}

TEST_F(OutputFileTest, SameFileByIdentityOrElseByFullPath) {
  // Both names can exist side by side only on a case-sensitive file system; the table below relies
  // on that.
  dir.Write("a.txt", "a");
  dir.Write("A.TXT", "A");
  fs::create_directory(PathOf("sub"));
  fs::create_hard_link(PathOf("a.txt"), PathOf("hard"));
  fs::create_symlink("a.txt", PathOf("soft"));
  const std::string a = PathOf("a.txt");
  const struct {
    std::string other;
    bool same;
  } cases[] = {
      {PathOf("hard"), true},           {PathOf("soft"), true},
      {PathOf("sub/../a.txt"), true},   {PathOf("./a.txt"), true},
      {PathOf("sub\\..\\a.txt"), true}, {PathOf("A.TXT"), false},  // names are case-sensitive here
      {PathOf("b.txt"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SameFile(a, c.other), c.same) << c.other;
  // Names that do not exist compare by their full paths.
  EXPECT_TRUE(platform::SameFile(PathOf("x/new.txt"), PathOf("x/./y/../new.txt")));
  // The fallback to full paths keeps case as well: two missing names that differ only in case are
  // different files.
  EXPECT_FALSE(platform::SameFile(PathOf("new.txt"), PathOf("NEW.TXT")));
}

// A child process that has an output half written (or, closed first, put in place) and then
// waits; it ends by `signalNumber`, or by exit() without unwinding when that is 0. The wait status.
int StatusOfAnEndWhileWriting(const std::string& path, bool closedFirst, int signalNumber) {
  int ready[2], hold[2];
  if (::pipe(ready) != 0 || ::pipe(hold) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT leaves no core file behind
    auto [out, error] = platform::CreateOutputFile(path, true);
    if (out == nullptr) ::_exit(120);
    out->Write(std::string(5000, 'n'));  // more than the buffer: the temporary holds some
    if (closedFirst && !out->Close()) ::_exit(121);
    if (signalNumber == 0) std::exit(3);
    (void)!::write(ready[1], "r", 1);
    char byte;
    (void)!::read(hold[0], &byte, 1);  // never answered: the parent ends this process
    ::_exit(122);
  }
  ::close(ready[1]);
  char byte;
  if (signalNumber != 0 && ::read(ready[0], &byte, 1) == 1) ::kill(pid, signalNumber);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int fd : {ready[0], hold[0], hold[1]}) ::close(fd);
  return status;
}

TEST_F(OutputFileTest, AnEndingSignalOrExitRemovesTheTemporaryAndLeavesTheOldFile) {
  // SIGKILL too: the temporary has no name to leave behind.
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGKILL, 0}) {
    const std::string how = signalNumber == 0 ? "exit" : strsignal(signalNumber);
    dir.Write("out.txt", "keep\n");
    const int status = StatusOfAnEndWhileWriting(PathOf("out.txt"), false, signalNumber);
    if (signalNumber == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << how << ": " << status;
    } else {  // the end is still the signal's own
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << how << ": " << status;
    }
    EXPECT_EQ(dir.Read("out.txt"), "keep\n") << how;
    EXPECT_EQ(EntryCount(), 1u) << how;
  }
}

TEST_F(OutputFileTest, AFileInPlaceIsNotRemovedByALaterSignal) {
  dir.Write("out.txt", "keep\n");
  const int status = StatusOfAnEndWhileWriting(PathOf("out.txt"), true, SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // The signal comes after the Close, so the cleanup at the end must no longer touch the name or
  // bring the old text back.
  EXPECT_EQ(dir.Read("out.txt"), std::string(5000, 'n'));
  EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace
