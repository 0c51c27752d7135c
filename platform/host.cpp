#include "platform/host.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

constexpr std::int64_t kCap = 2147483647;

// A "Name:   value kB" field of a /proc file, in bytes; -1 when absent.
std::int64_t ProcField(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      std::istringstream fields(line.substr(name.size() + 1));
      long long kilobytes = -1;
      if (fields >> kilobytes && kilobytes >= 0) return static_cast<std::int64_t>(kilobytes) * 1024;
      return -1;
    }
  }
  return -1;
}

// What a resource limit leaves beside the amount already in use; kCap when unlimited.
std::int64_t LeftUnder(int resource, std::int64_t inUse) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kCap;
  auto cur = static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(INT64_MAX)));
  return std::max<std::int64_t>(0, cur - std::max<std::int64_t>(0, inUse));
}

}  // namespace

std::int64_t LargestFreeBlock() {
  std::int64_t free = kCap;
  std::int64_t available = ProcField("/proc/meminfo", "MemAvailable");
  if (available >= 0) free = std::min(free, available);
  free = std::min(free, LeftUnder(RLIMIT_AS, ProcField("/proc/self/status", "VmSize")));
  free = std::min(free, LeftUnder(RLIMIT_DATA, ProcField("/proc/self/status", "VmData")));
  return std::max<std::int64_t>(0, free);
}

}  // namespace platform
