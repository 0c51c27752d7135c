// Bytes read as words in the same order on any machine, for the scans that test eight
// characters at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {

// Eight bytes as a word whose low byte is the first of them, on any machine.
inline std::uint64_t LittleEndianWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t reversed = 0;
    for (int i = 0; i < 8; ++i) reversed |= ((word >> (8 * i)) & 0xFF) << (8 * (7 - i));
    word = reversed;
  }
  return word;
}

}  // namespace platform
