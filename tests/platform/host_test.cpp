#include "platform/host.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

long long VmDataBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmData:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  }
  return -1;
}

TEST(LargestFreeBlockTest, WithinTheCap) {
  const std::int64_t free = platform::LargestFreeBlock();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, 2147483647);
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
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
