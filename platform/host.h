// The host services a program runs on, bundled so that tests can replace each of them.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/printer.h"

namespace platform {

struct Host {
  Console& console;
  const Clock& clock;
  Printer& printer;
  // The largest free block of the heap in bytes (capped at 2147483647).
  std::function<std::int64_t()> largestFreeBlock;
};

// The memory the process may still take: the smaller of the system's available memory and what
// the address-space and data limits leave, capped at 2147483647.
std::int64_t LargestFreeBlock();

}  // namespace platform
