// Reading one problem: the equation rows through the row reader, their checks, the split into
// terms and the entry of each accepted row into the problem tables.
//
// Positions in the row buffer count from 1 (toolkit::RowBuffer keeps position 0 unused).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "solver/problem_tables.h"
#include "toolkit/counted_string.h"
#include "toolkit/real6.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace solver {

// The largest position OSARVIFN may be asked for: the size of zolta's row buffer.
inline constexpr int kRowBufferCapacity = 2048;

// The names that cannot be variables, in the order in which they are tested.
inline constexpr const char* kReservedNames[] = {"END", "LOPPU", "INACCURACY"};

// The row reader's settings in zolta: blanks dropped, Nordic letters, "!!" headers of the first
// row, and a help that starts the row again; helpRoutine shows the help.
toolkit::RowReaderProfile ZoltaRowProfile(std::function<void(toolkit::Session&)> helpRoutine);

// Sets every coefficient and every right-hand side to 0.
void ClearProblemTables(CoefficientTable& coefficients, RightHandSides& rightHandSides);

// The blocks one problem is read into, and the scratch block of the coefficients of the row
// being parsed (its names are kept as views into the row).
struct ProblemBlocks {
  CoefficientTable& coefficients;
  RightHandSides& rightHandSides;
  VariableNames& variableNames;
  RowCoefficients& rowCoefficients;
};

// kFailed: the reading stopped at a faulty row or at an end with a different number of
// variables; the reason has been shown.
enum class EquationsStatus { kRead, kFailed };

struct EquationsRead {
  EquationsStatus status = EquationsStatus::kRead;
  // The equations accepted and standing in the tables; with kRead in as many variables (0 when
  // the text ended before any equation).
  std::int16_t equationCount = 0;
  std::optional<toolkit::CountedString> header;  // the "!!" header of the first row, if any
};

// Reads one problem until its end row. The tables must have been cleared. Each row is checked
// in this order: its characters, its "=" and sides, its numbers and terms, duplicate names,
// reserved names, and a 31st variable; the first fault is shown and refuses the row. A refused
// row leaves the tables and counts as they were before it: from the keyboard the same row is
// asked for again, from a file the reading stops with kFailed. A row beyond the 30th equation
// is refused with "MORE THAN 30 EQUATIONS" like any other row: asked for again at the keyboard
// (so END still completes the problem), the end of the reading with kFailed from a file.
[[nodiscard]] EquationsRead ReadEquations(toolkit::Session& session,
                                          const toolkit::RowReaderProfile& profile,
                                          toolkit::RowSource& source, const ProblemBlocks& blocks);

// The characters at positions first..last (the first 255 of them), as a view into the row.
// Bad bounds are an internal error that stops the program.
std::string_view OSARVIFN(toolkit::Session& session, const toolkit::RowBuffer& row, int first,
                          int last);

}  // namespace solver
