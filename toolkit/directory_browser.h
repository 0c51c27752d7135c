// The directory browser: lists directories by mask while the user chooses an input file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

// Asks for masks and lists them until the user enters 0. The pause comes after every
// pauseInterval entries (0 or less: no pauses).
void BrowseDirectory(Session& session, std::int16_t pauseInterval, int normalColor,
                     int normalBackground, int hintColor, int hintBackground);

// Writes the mask prompt and reads one mask, cleaned: codes 32 and below dropped, a-z upper-cased.
CountedString AskMask(Session& session, int normalColor, int normalBackground, int hintColor,
                      int hintBackground);

// The directory path (full, ending with "/", the host's bytes) and the name pattern ("*.*" when
// the mask gives none) of a mask. Host texts: the current directory in front may take the path
// beyond 255 characters, and a cut path would name another directory.
struct MaskParts {
  std::string directoryPath;
  std::string pattern;
};
[[nodiscard]] MaskParts SplitMask(const CountedString& mask);

// Lists the entries of directoryPath that match the pattern, five fields of 15 columns to a
// row, with the pause after every pauseInterval entries, and then the totals line.
void ListDirectory(Session& session, std::string_view directoryPath, std::string_view pattern,
                   std::int16_t pauseInterval);

}  // namespace toolkit
