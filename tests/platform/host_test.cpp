/*
 * Checks the free-block figure against what Linux itself reports: the available memory, the
 * address space limit and the data limit, under a cap of 2147483647 bytes. The limit tests fork,
 * lower the limit in the child and pass the verdict back as its exit status. Replaced global
 * allocation functions count heap use throughout the program, which lets one test show that the
 * query allocates nothing.
 */
#include "platform/host.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

// Counts the allocations of this test program, to show that the free-block figure takes none.
namespace {
std::atomic<long> allocations{0};
}  // namespace

// A request for zero bytes becomes one byte, because malloc(0) may return null while operator new
// has to return a valid pointer or throw.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Has to be replaced along with operator new, since that memory comes from malloc and must go back
// through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

long long VmDataBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // The label is 7 characters long; stoll skips the blanks after it and stops at the unit. The
    // kernel counts in units of 1024 bytes, so "VmData: 2048 kB" gives 2097152.
    if (line.rfind("VmData:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  }
  return -1;
}

TEST(LargestFreeBlockTest, WithinTheCap) {
  const std::int64_t free = platform::LargestFreeBlock();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, 2147483647);
}

long long MemAvailableBytes() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) return std::stoll(line.substr(13)) * 1024;
  }
  return -1;
}

TEST(LargestFreeBlockTest, TakesNoHeap) {
  const long before = allocations.load();
  const std::int64_t free = platform::LargestFreeBlock();
  // Only the query runs between the two readings of the counter, so any difference would be its
  // own.
  EXPECT_EQ(allocations.load(), before);
  EXPECT_GT(free, 0);
}

TEST(LargestFreeBlockTest, WithoutLimitsTheAvailableMemoryCapped) {
  rlimit as{}, data{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &as), 0);
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &data), 0);
  if (as.rlim_cur != RLIM_INFINITY || data.rlim_cur != RLIM_INFINITY) {
    GTEST_SKIP() << "this process runs under a memory limit";
  }
  const long long available = MemAvailableBytes();
  ASSERT_GT(available, 0);
  const std::int64_t free = platform::LargestFreeBlock();
  // On a machine with more than the cap available, both sides come to the cap and the tolerance
  // hardly matters.
  const long long expected = std::min<long long>(available, 2147483647);
  // The available memory moves a little between the two readings.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(expected), 64.0 * 1024 * 1024);
}

TEST(LargestFreeBlockTest, TheAddressSpaceLimitIsRespected) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::ifstream in("/proc/self/statm");
    long long pages = -1;
    // The exit codes tell the failures apart: 3 for an unreadable size, 4 for a limit call that
    // failed, 1 for a wrong figure. _exit leaves without the parent's exit handlers or buffered
    // output running a second time in the child.
    if (!(in >> pages)) ::_exit(3);
    in.close();
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
    // The first field of statm is the mapped size in pages. With 2000 pages of 4096 bytes the
    // limit is 8192000 + 3145728 = 11337728, which leaves 3 MiB to be found.
    limit.rlim_cur = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + 3 * 1024 * 1024);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
    const std::int64_t free = platform::LargestFreeBlock();
    ::_exit(free > 2 * 1024 * 1024 && free <= 3 * 1024 * 1024 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LargestFreeBlockTest, TheDataLimitIsRespected) {
  // In a child, so that the lowered limit does not reach the other tests.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const long long data = VmDataBytes();
    if (data < 0) ::_exit(3);
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(4);
    limit.rlim_cur = static_cast<rlim_t>(data + 5 * 1024 * 1024);
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(4);
    const std::int64_t free = platform::LargestFreeBlock();
    // About 5 MiB are left (the data size moves a little with the reading of /proc).
    ::_exit(free > 4 * 1024 * 1024 && free <= 5 * 1024 * 1024 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The exit status means something only after a normal exit; a child killed by a signal fails
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
