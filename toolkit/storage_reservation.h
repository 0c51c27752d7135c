// The test before a program reserves its storage blocks: the largest free block must hold the
// blocks and a reserve beyond them, or the run ends with "OUT OF MEMORY"; and the reservation
// of the blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include "platform/host.h"
#include "toolkit/session.h"

namespace toolkit {

// The bytes kept free beyond the blocks.
inline constexpr std::int64_t kHeapReserve = 8096;

// When the "HEAP AVAILABLE: ..., REQUIRED: ..." line is written: zolta writes it always,
// praxen only when the storage is short.
enum class HeapLine { kAlways, kWhenShort };

// The host's largest free block; 0 when the host cannot tell.
std::int64_t LargestFreeBlock(const platform::Host& host);

// Whether `available` bytes hold `required` and the reserve.
bool HeapHolds(std::int64_t available, std::int64_t required);

// Writes the heap line as `line` says and, when the storage is short, beeps, writes
// "OUT OF MEMORY" and ends the program (the job not done). Returns when the blocks may be taken.
void CheckFreeBlock(Session& session, std::int64_t available, std::int64_t required, HeapLine line);

// A program's storage blocks, given as std::tie of their pointers in the order of reservation.
// They are released in the reverse order when the storage that holds them goes (its members,
// declared in that order, are destroyed in the reverse one).
template <class... Block>
using StorageBlocks = std::tuple<std::unique_ptr<Block>&...>;

// Reserves every block, in the order given, each holding a new value-initialised table.
template <class... Block>
void ReserveBlocks(StorageBlocks<Block...> blocks) {
  std::apply([](auto&... block) { ((block = std::make_unique<Block>()), ...); }, blocks);
}

}  // namespace toolkit
