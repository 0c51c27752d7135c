// The source row reader: one logical row of problem text from the keyboard or the input file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

inline constexpr int kRecallSlots = 20;
using RowRecall = std::array<CountedString, kRecallSlots>;

// The fixed settings by which each program adapts the row reader.
struct RowReaderProfile {
  int capacity;            // size of the row buffer; the joined row holds capacity - 1
  bool dropAllBlanks;
  bool nordicLetters;
  std::string jointText;
  bool captureHeader;
  std::function<void(Session&)> helpRoutine;
  bool helpRestartsRow;
  bool beepOnFileErrors;
};

// The profiles of the two programs; helpRoutine shows the help for a row.
RowReaderProfile ZoltaRowProfile(std::function<void(Session&)> helpRoutine);
RowReaderProfile PraxenRowProfile(std::function<void(Session&)> helpRoutine);

// The row buffer: positions 1..capacity (index 0 unused), blank behind the row.
struct RowBuffer {
  std::string chars;  // chars[0] unused; size capacity + 1
  unsigned char At(int position) const { return static_cast<unsigned char>(chars[position]); }
};

// Where the rows come from and the values the reader shares with its program.
struct RowSource {
  platform::TextInput* file = nullptr;  // the open input file (file input only)
  CountedString fileName;               // InputFileName, for the premature-end message
  RowRecall* recall = nullptr;          // the program's RowRecall
};

void ReadSourceRow(Session& session, const RowReaderProfile& profile, RowSource& source,
                   bool fromFile, std::int16_t rowNumber, RowBuffer& row, std::int16_t& length,
                   CountedString* header, bool& atEnd, bool& failed);

}  // namespace toolkit
