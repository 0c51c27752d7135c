#include "platform/out_of_memory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

namespace platform {

namespace {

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
  // Its pages are left untouched: what it gives back is room under the address-space and data
  // limits, which count the block whether its pages are resident or not (and where memory is
  // committed strictly, taking the block commits it). Touching them cost a page fault each.
  reserveBlock = std::malloc(kBytes);
  held_ = reserveBlock != nullptr;
  if (held_) std::set_new_handler(GiveBackTheReserve);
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
