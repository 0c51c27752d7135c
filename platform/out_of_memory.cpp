#include "platform/out_of_memory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kPageBytes = 4096;  // the smallest page of the host

// The new-handler takes no argument, so the block it gives back is reachable from here only.
void* reserveBlock = nullptr;

void GiveBackTheReserve() {
  std::free(std::exchange(reserveBlock, nullptr));
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

void WriteAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

MemoryReserve::MemoryReserve() {
  reserveBlock = std::malloc(kBytes);
  held_ = reserveBlock != nullptr;
  if (!held_) return;
  // One byte of each page touched, so that the pages are there when they are needed.
  auto* bytes = static_cast<volatile unsigned char*>(reserveBlock);
  for (std::size_t offset = 0; offset < kBytes; offset += kPageBytes) bytes[offset] = 0;
  bytes[kBytes - 1] = 0;  // the block need not start on a page
  std::set_new_handler(GiveBackTheReserve);
}

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(nullptr);
  std::free(std::exchange(reserveBlock, nullptr));
}

void WriteLineWithoutMemory(std::string_view text) {
  WriteAll(text.data(), text.size());
  WriteAll("\n", 1);
}

}  // namespace platform
