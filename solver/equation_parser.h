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

// The blocks one problem is read into, and the scratch blocks of the row being parsed.
// ReadEquations keeps a row's names as views into the row rather than copying them into
// rowNames, which ParseEquationTerms fills for its callers.
struct ProblemBlocks {
  CoefficientTable& coefficients;
  RightHandSides& rightHandSides;
  VariableNames& variableNames;
  RowCoefficients& rowCoefficients;
  RowNames& rowNames;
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

// Reads one problem until its end row. The tables must have been cleared. A refused row leaves
// the tables and counts as they were before it: from the keyboard the same row is asked for
// again, from a file the reading stops with kFailed. A row beyond the 30th equation is refused
// with "MORE THAN 30 EQUATIONS" like any other row: asked for again at the keyboard (so END
// still completes the problem), the end of the reading with kFailed from a file.
[[nodiscard]] EquationsRead ReadEquations(toolkit::Session& session,
                                          const toolkit::RowReaderProfile& profile,
                                          toolkit::RowSource& source, bool inputFromFile,
                                          const ProblemBlocks& blocks);

// The character, "=" and side checks of one joined row.
void CheckEquationCharacters(toolkit::Session& session, const toolkit::RowBuffer& row,
                             std::int16_t length, bool& ok);

// Splits a checked row into its terms (coefficient and name each) and its right-hand side.
void ParseEquationTerms(toolkit::Session& session, const toolkit::RowBuffer& row,
                        std::int16_t length, RowCoefficients& rowCoefficients, RowNames& rowNames,
                        std::int16_t& termCount, toolkit::Real6& rightHandSide, bool& ok);

void CheckDuplicateNames(toolkit::Session& session, const RowNames& rowNames,
                         std::int16_t termCount, bool& ok);
void CheckReservedNames(toolkit::Session& session, const RowNames& rowNames, std::int16_t termCount,
                        bool& ok);

// Enters the terms of equation `equation` into the tables, numbering new names after the known
// ones. Refused (nothing changed) when a 31st distinct variable would be needed.
void EnterRowIntoProblem(toolkit::Session& session, std::int16_t equation, std::int16_t termCount,
                         const RowCoefficients& rowCoefficients, const RowNames& rowNames,
                         std::int16_t& variableCount, CoefficientTable& coefficients,
                         VariableNames& variableNames, bool& ok);

// The first position (from 1) at which text occurs within positions 1..length; 0 if none or if
// the text is empty.
std::int16_t FindInRow(const toolkit::CountedString& text, const toolkit::RowBuffer& row,
                       std::int16_t length);

// The characters at positions first..last (the first 255 of them), as a view into the row.
// Bad bounds are an internal error that stops the program.
std::string_view OSARVIFN(toolkit::Session& session, const toolkit::RowBuffer& row, int first,
                          int last);

}  // namespace solver
