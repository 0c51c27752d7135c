// Both programs under memory limits: the input read in bounded memory whatever its length, and
// every run that runs out of memory ending with "OUT OF MEMORY", never by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/sanitizer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::TempDir;

using testing_support::kSanitized;

// Runs a program under an address-space limit (ulimit -v: KiB, or "unlimited"), standard error
// joined to standard output.
RunResult RunLimited(const std::string& program, const std::string& limit,
                     const std::vector<std::string>& args, const std::string& input,
                     const fs::path& cwd) {
  std::vector<std::string> shellArgs = {"-c", "ulimit -v " + limit + " && exec \"$0\" \"$@\" 2>&1",
                                        program};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return testing_support::RunProgram("/bin/sh", shellArgs, input, cwd);
}

// A file of `head`, then NUL bytes up to `size` bytes: a hole, which takes no disk space.
fs::path WriteSparse(const TempDir& dir, const std::string& name, const std::string& head,
                     off_t size) {
  const fs::path path = dir.Write(name, head);
  fs::resize_file(path, static_cast<std::uintmax_t>(size));
  return path;
}

std::string LastLine(std::string out) {
  std::erase(out, '\a');
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.substr(out.rfind('\n') + 1);
}

// KiB: far below what a whole-file read would take. The sanitizers' shadow memory does not fit
// any limit: there the runs show the same endings without one.
const std::string kLimit = kSanitized ? "unlimited" : "100000";
constexpr off_t kHuge = off_t{200} << 20;  // bytes

class BoundedInput : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(BoundedInput, AnEndlessInputIsRefusedAtItsFirstRow) {
  const RunResult praxen = RunLimited(PRAXEN_BIN, kLimit, {"/dev/zero", "NUL"}, "", dir.path());
  EXPECT_EQ(praxen.exitCode, 1);
  EXPECT_NE(praxen.out.find("A ROW MUST NOT EXCEED 132 CHARACTERS"), std::string::npos)
      << praxen.out;
  EXPECT_EQ(LastLine(praxen.out), "NO MATRIX IN FILE /dev/zero");

  const RunResult zolta = RunLimited(ZOLTA_BIN, kLimit, {}, "y\n/dev/zero\nn\n", dir.path());
  EXPECT_EQ(zolta.exitCode, 1);
  EXPECT_NE(zolta.out.find("A ROW MUST NOT EXCEED 132 CHARACTERS"), std::string::npos) << zolta.out;
  EXPECT_NE(zolta.out.find("ERROR IN THE DATA IN FILE /dev/zero"), std::string::npos) << zolta.out;
}

TEST_F(BoundedInput, AHugeLineIsRefusedWithoutBeingHeld) {
  WriteSparse(dir, "line.txt", "1 2 ", kHuge);
  const RunResult praxen = RunLimited(PRAXEN_BIN, kLimit, {"line.txt", "NUL"}, "", dir.path());
  EXPECT_EQ(praxen.exitCode, 1);
  EXPECT_NE(praxen.out.find("A ROW MUST NOT EXCEED 132 CHARACTERS"), std::string::npos)
      << praxen.out;
  EXPECT_EQ(LastLine(praxen.out).substr(0, 18), "NO MATRIX IN FILE ");

  const RunResult zolta = RunLimited(ZOLTA_BIN, kLimit, {}, "y\nline.txt\nn\n", dir.path());
  EXPECT_EQ(zolta.exitCode, 1);
  EXPECT_NE(zolta.out.find("A ROW MUST NOT EXCEED 132 CHARACTERS"), std::string::npos) << zolta.out;
}

TEST_F(BoundedInput, AHugeFileIsReadAsFarAsTheProblemGoes) {
  // The problem stands at the start; what follows its end rows is never needed.
  WriteSparse(dir, "m.txt", "1 2\n3 4\nEND\n5\n6\nEND\n", kHuge);
  const RunResult praxen = RunLimited(PRAXEN_BIN, kLimit, {"m.txt", "p.txt"}, "", dir.path());
  EXPECT_EQ(praxen.exitCode, 0) << praxen.out;
  EXPECT_NE(praxen.out.find("FILE "), std::string::npos) << praxen.out;
  EXPECT_NE(dir.Read("p.txt").find("17.0000"), std::string::npos) << dir.Read("p.txt");

  WriteSparse(dir, "e.txt", "X + Y = 3\nX - Y = 1\nEND\n", kHuge);
  const RunResult zolta = RunLimited(ZOLTA_BIN, kLimit, {}, "y\ne.txt\nr.txt\nn\n", dir.path());
  EXPECT_EQ(zolta.exitCode, 0) << zolta.out;
  EXPECT_NE(dir.Read("r.txt").find("THE SOLUTION"), std::string::npos) << dir.Read("r.txt");
}

// --- Out of memory around the start-up size ---

struct Program {
  const char* name;
  std::string binary;
  std::vector<std::string> args;
  std::string input;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class OutOfMemory : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    if (kSanitized)
      GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
    const fs::path examples = fs::path(SOURCE_DIR) / "examples";
    for (const char* name : {"matrices25.txt", "sys30.txt"}) {
      fs::copy_file(examples / name, dir.path() / name);
    }
  }
  RunResult RunAt(long kilobytes) const {
    const Program& p = GetParam();
    return RunLimited(p.binary, std::to_string(kilobytes), p.args, p.input, dir.path());
  }
  // The process never reached the program: the loader or the C library's start-up gave up,
  // with its own message or by a signal before anything was written.
  static bool StartUpFailed(const RunResult& r) {
    for (const char* message : {"error while loading shared libraries", "cannot allocate TLS",
                                "Fatal glibc error", "Cannot allocate memory"}) {
      if (r.out.find(message) != std::string::npos) return true;
    }
    return r.exitCode == -1 && r.out.empty();
  }
  static bool Completed(const RunResult& r) {
    return r.exitCode == 0 && LastLine(r.out).find("ELAPSED:") != std::string::npos;
  }
  // The lowest limit (KiB) at which `holds` is true, assuming it holds from there on.
  long Lowest(long low, long high, const std::function<bool(const RunResult&)>& holds) const {
    while (low < high) {
      const long middle = low + (high - low) / 2;
      if (holds(RunAt(middle))) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }
  TempDir dir;
};

TEST_P(OutOfMemory, EveryLimitAroundTheStartUpSizeEndsInOrder) {
  constexpr long kEnough = 64 * 1024;
  constexpr long kStep = 4;
  ASSERT_TRUE(Completed(RunAt(kEnough))) << RunAt(kEnough).out;
  const long completed = Lowest(1024, kEnough, Completed);
  // From above the smallest limit a whole run needs down to where the process no longer
  // reaches the program at all.
  bool outOfMemorySeen = false;
  for (long limit = completed + 256; limit > completed - 2048; limit -= kStep) {
    const RunResult r = RunAt(limit);
    if (StartUpFailed(r)) break;
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    ASSERT_GE(r.exitCode, 0) << "ended by a signal: " << r.out;
    ASSERT_LE(r.exitCode, 2) << r.out;
    const std::string last = LastLine(r.out);
    EXPECT_TRUE(last == "OUT OF MEMORY" || last.rfind("I/O ERROR:", 0) == 0 ||
                last.find("ELAPSED:") != std::string::npos)
        << r.out;
    outOfMemorySeen = outOfMemorySeen || last == "OUT OF MEMORY";
  }
  // The band between the start-up size and a whole run was met, not only runs that passed.
  EXPECT_TRUE(outOfMemorySeen);
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, OutOfMemory,
    ::testing::Values(Program{"praxen", PRAXEN_BIN, {"matrices25.txt", "NUL"}, ""},
                      Program{"zolta", ZOLTA_BIN, {}, "y\nsys30.txt\nnul\ny\nn\n"}),
    [](const ::testing::TestParamInfo<Program>& run) { return std::string(run.param.name); });

}  // namespace
