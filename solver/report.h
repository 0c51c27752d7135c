// The solution report of zolta: the head, the equation listing, the solution and its
// inaccuracy, written to the output (the screen, or the open output file or device), with the
// left margin in a file and pauses on the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "solver/problem_tables.h"
#include "solver/run_state.h"
#include "toolkit/counted_string.h"
#include "toolkit/output_target.h"
#include "toolkit/real6.h"
#include "toolkit/session.h"

namespace solver {

inline constexpr int kValuesPerLine = 6;
inline constexpr int kScreenPauseLines = 10;

// Where the report lines go: the screen unless the run state says file output, in which case
// state.outputFile must be open; the left margin is the state's.
class ReportOutput : public toolkit::OutputTarget {
 public:
  ReportOutput(toolkit::Session& session, RunState& state)
      : OutputTarget(session, state.outputToFile ? state.outputFile.get() : nullptr,
                     state.outputFileName, state.leftMargin),
        state_(state) {}

  // The test for a write failure: a failed write so far ends the program (StopOnOutputError).
  // A temporary output file keeps its buffer here (nobody sees it before it is renamed into
  // place); a failure found later in text written before a test is then stopped as that test
  // would have stopped it, by CheckUntestedWrite and by TestDelayedWriteFailure.
  void TestWriteFailure();
  // CheckUntestedWrite of the output, with that attribution (hides the output's own).
  void CheckUntestedWrite();
  // At the end of the report: delivers the buffer and stops for a failure in it that a test
  // would have found.
  void TestDelayedWriteFailure();

  RunState& state() { return state_; }

 private:
  RunState& state_;
};

// The two or three head lines (file output only), after the printer readiness test.
void WriteReportHead(ReportOutput& out, const toolkit::CountedString& headerComment);

// The head (file output only), the names row, the coefficient rows and the right-hand sides.
void WriteEquationListing(ReportOutput& out, std::int16_t equations, std::int16_t variables,
                          const CoefficientTable& coefficients,
                          const RightHandSides& rightHandSides, const VariableNames& variableNames,
                          const toolkit::CountedString& headerComment);

// "THE SOLUTION" and one line per variable, or the no-solution line.
void WriteSolution(ReportOutput& out, std::int16_t n, SolveOutcome outcome,
                   const VariableNames& variableNames, const Solution& solution);

// The residuals and their sum of magnitudes, or an overflow when a value left the range of Real6
// (the residuals and the sum are then not meaningful).
enum class InaccuracyStatus : std::uint8_t { kComputed, kOverflow };
struct [[nodiscard]] Inaccuracy {
  InaccuracyStatus status = InaccuracyStatus::kComputed;
  Residuals residuals;  // entry r: the left-hand side of equation r at the solution
  toolkit::Real6 sum;   // the sum of |right-hand side - left-hand side| over the equations
};
Inaccuracy ComputeInaccuracy(std::int16_t n, const CoefficientTable& coefficients,
                             const RightHandSides& rightHandSides, const Solution& solution);

// Computes the residuals and writes the inaccuracy line, with the warning above 0.1. The caller
// has made sure that ComputeInaccuracy succeeds.
void WriteInaccuracy(ReportOutput& out, std::int16_t n, const CoefficientTable& coefficients,
                     const RightHandSides& rightHandSides, const Solution& solution,
                     Residuals& residuals);
// Writes the inaccuracy line for the figure ComputeInaccuracy has already given.
void WriteInaccuracy(ReportOutput& out, toolkit::Real6 inaccuracy);

// A line of the driver's own to the output ("NO TASK"), taking the margin already written.
void WriteOutputLine(ReportOutput& out, std::string_view text);

}  // namespace solver
