#include "platform/host.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

constexpr std::int64_t kCap = 2147483647;

// The whole of a small /proc file, read once into the caller's buffer with no heap use (the
// programs take this figure before they have allocated anything). Empty when unreadable.
std::string_view ReadProcFile(const char* file, char* buffer, std::size_t size) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t used = 0;
  while (used < size) {
    const ssize_t got = ::read(fd, buffer + used, size - used);
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return {buffer, used};
}

// The unsigned decimal at the start of text after blanks; -1 when there is none.
std::int64_t LeadingNumber(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return -1;
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    if (value > (INT64_MAX - 9) / 10) return -1;
    value = value * 10 + (text[pos] - '0');
  }
  return value;
}

// The "MemAvailable:  value kB" line of /proc/meminfo, in bytes; -1 when absent.
std::int64_t MemAvailable() {
  // The field is the third line of the file: its start is enough, and a small buffer touches
  // no fresh page of the stack.
  char buffer[512];
  const std::string_view text = ReadProcFile("/proc/meminfo", buffer, sizeof buffer);
  constexpr std::string_view kField = "\nMemAvailable:";
  const std::size_t at = text.find(kField);
  if (at == std::string_view::npos) return -1;
  std::size_t pos = at + kField.size();
  const std::int64_t kilobytes = LeadingNumber(text, pos);
  return kilobytes < 0 || kilobytes > INT64_MAX / 1024 ? -1 : kilobytes * 1024;
}

// The current limit of a resource; kCap and more count as no limit.
std::int64_t SoftLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  if (limit.rlim_cur > static_cast<rlim_t>(INT64_MAX)) return -1;
  return static_cast<std::int64_t>(limit.rlim_cur);
}

// What the process uses now, in bytes: the address space and the data (with the stack), as the
// address-space and data limits count them.
struct MemoryInUse {
  std::int64_t addressSpace = 0;
  std::int64_t data = 0;
};

// From /proc/self/statm: size resident shared text lib data dirty, in pages.
MemoryInUse InUse() {
  char buffer[256];
  const std::string_view text = ReadProcFile("/proc/self/statm", buffer, sizeof buffer);
  std::int64_t fields[6] = {};
  std::size_t pos = 0;
  for (std::int64_t& field : fields) field = std::max<std::int64_t>(0, LeadingNumber(text, pos));
  const std::int64_t page = std::max<long>(1, ::sysconf(_SC_PAGESIZE));
  return {fields[0] * page, fields[5] * page};
}

}  // namespace

std::int64_t LargestFreeBlock() {
  std::int64_t free = kCap;
  const std::int64_t available = MemAvailable();
  if (available >= 0) free = std::min(free, available);
  // The process's own use is looked up only when a limit makes it matter.
  const std::int64_t addressLimit = SoftLimit(RLIMIT_AS);
  const std::int64_t dataLimit = SoftLimit(RLIMIT_DATA);
  if (addressLimit >= 0 || dataLimit >= 0) {
    const MemoryInUse used = InUse();
    if (addressLimit >= 0) free = std::min(free, addressLimit - used.addressSpace);
    if (dataLimit >= 0) free = std::min(free, dataLimit - used.data);
  }
  return std::max<std::int64_t>(0, free);
}

}  // namespace platform
