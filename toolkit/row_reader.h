// The source row reader: one logical row of problem text from the keyboard or the input file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

inline constexpr int kRecallSlots = 20;
using RowRecall = std::array<CountedString, kRecallSlots>;

// The fixed settings by which a program adapts the row reader; each program builds its own
// with named fields.
struct RowReaderProfile {
  int capacity = 0;            // size of the row buffer; the joined row holds capacity - 1
  bool dropAllBlanks = false;  // every blank dropped, not only the trailing ones
  bool nordicLetters = false;  // the Nordic letters upper-cased as well
  std::string jointText;       // put where a continuation mark joins two lines
  bool captureHeader = false;  // a "!!" line of row 1 is kept as the header
  std::function<void(Session&)> helpRoutine;  // shows the help for a row ("?")
  bool helpRestartsRow = false;   // after the help the row starts again, not only the line
  bool beepOnFileErrors = false;  // a row error from the file beeps too
};

// The row buffer: positions 1..capacity (index 0 unused), blank behind the row.
struct RowBuffer {
  std::string chars;      // chars[0] unused; size capacity + 1
  std::int16_t used = 0;  // positions 1..used may hold text since the reader last blanked them
  unsigned char At(int position) const { return static_cast<unsigned char>(chars[position]); }
};

// Where the rows come from and the values the reader shares with its program.
struct RowSource {
  platform::TextInput* file = nullptr;  // the open input file (file input only)
  CountedString fileName;               // InputFileName, for the premature-end message
  RowRecall* recall = nullptr;          // the program's RowRecall

  // File input when a file is open, the keyboard otherwise.
  bool FromFile() const { return file != nullptr; }
};

// How a reading ended: a row stands in the buffer, the text ended (the end of the file or an
// END row), or the file held a faulty row (its message has been shown). At the keyboard a
// faulty row is asked for again, so a reading from it never fails.
enum class RowStatus { kRow, kEnd, kFailed };

struct SourceRow {
  RowStatus status = RowStatus::kEnd;
  std::int16_t length = 0;  // the row stands at positions 1..length; 0 unless kRow
  // The text after "!!" of a header line of row 1, when the profile captures headers.
  std::optional<CountedString> header;
};

// Reads one logical row into row (blank behind it). A read error of the file ends the run.
[[nodiscard]] SourceRow ReadSourceRow(Session& session, const RowReaderProfile& profile,
                                      RowSource& source, std::int16_t rowNumber, RowBuffer& row);

}  // namespace toolkit
