// Running out of memory: a reserve that lets the program end in order when an allocation fails,
// and the one line written when not even the console could be set up.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// A block of memory taken at the start of the program and given back when an allocation fails
// (the allocation then fails with std::bad_alloc), so that the unwinding, the message and the
// return of the terminal have memory to run in. The exception that reports the failure itself
// needs memory: without the reserve a failed allocation under a tight limit ends the program with
// std::terminate. There is one per program: it answers the process-wide new-handler.
class MemoryReserve {
 public:
  static constexpr std::size_t kBytes = 16 * 1024;  // below malloc's mmap threshold: the heap's own

  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

  // False when not even the reserve could be taken.
  bool Held() const { return held_; }

 private:
  bool held_ = false;
};

// Writes a text and a line end on standard output without taking any memory.
void WriteLineWithoutMemory(std::string_view text);

}  // namespace platform
