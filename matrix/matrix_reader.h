// The matrix reader: one matrix, row by row, from the keyboard or the input file, until an END
// row; the items of a row split at blanks and commas and converted to Real6.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "matrix/matrix.h"
#include "toolkit/real6.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace matrix {

inline constexpr int kMaxItems = 25;
inline constexpr int kRowCapacity = 1024;

// The items of a row: the splitter's own copy of the combined row, with an end marker behind its
// last character, and each item a view of its text in that copy (at most its first 255
// characters). Items may also be set to other texts that outlive their use.
struct ItemTable {
  std::array<std::string_view, kMaxItems> items;
  std::array<char, kRowCapacity> row;  // the combined row (at most 1023 characters), the marker

  std::string_view& operator[](std::size_t k) { return items[k]; }
  std::string_view operator[](std::size_t k) const { return items[k]; }
};
using RowValues = std::array<toolkit::Real6, kMaxItems>;

// The row reader's settings in praxen: trailing blanks dropped, a comma where a continuation
// mark joins lines, and a beep for a faulty row of the file too; helpRoutine shows the help.
toolkit::RowReaderProfile PraxenRowProfile(std::function<void(toolkit::Session&)> helpRoutine);

// The row reader's settings in praxen, with ShowMatrixHelp (help_texts.h) as the help.
toolkit::RowReaderProfile MatrixRowProfile();

// What the reader works with: the row source (input file, its name, RowRecall), the program's
// scratch blocks and a row buffer of its own.
struct MatrixReader {
  toolkit::Session& session;
  toolkit::RowReaderProfile profile;
  toolkit::RowSource& source;
  ItemTable& items;
  RowValues& values;
  toolkit::RowBuffer row;
};

// kFailed: a faulty row of the file or a row beyond the last; the reason has been shown.
enum class MatrixReadStatus { kRead, kFailed };

// Reads one matrix into m (its counts set to 0 first), until its END row or the end of the
// file. The rows read so far stay stored, also after a failure.
[[nodiscard]] MatrixReadStatus ReadMatrix(MatrixReader& reader, MatrixBlock& m);

// kSplit: itemCount items stored; kTooManyItems: more than 25, "OVER 25 ITEMS ON A ROW" has
// been shown (no beep).
enum class SplitStatus { kSplit, kTooManyItems };

struct SplitRow {
  SplitStatus status = SplitStatus::kSplit;
  int itemCount = 0;  // the items stored in the table; meaningful for kSplit
};

// Cuts the combined row into items at blanks and commas, into items. A row longer than the row
// reader gives (1023 characters) is a program failure.
[[nodiscard]] SplitRow SplitItems(toolkit::Session& session, std::string_view combinedRow,
                                  ItemTable& items);

// Converts the items into values; true when all were accepted. At the first refused one writes
// "ERROR IN VALUE", the item and a caret under the first character not accepted, and gives
// false (the caller beeps).
[[nodiscard]] bool ConvertItems(toolkit::Session& session, int itemCount, const ItemTable& items,
                                RowValues& values);

// The internal failure stop: message, beep, end of the run as an internal error.
[[noreturn]] void ReportProgramFailure(toolkit::Session& session);

}  // namespace matrix
