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

// Where the report lines go: the screen unless the run state says file output, in which case
// state.outputFile must be open; the left margin is the state's. The write tests are the
// target's (TestWriteFailure, CheckUntestedWrite).
class ReportOutput : public toolkit::OutputTarget {
 public:
  ReportOutput(toolkit::Session& session, const RunState& state)
      : OutputTarget(session, state.outputToFile ? state.outputFile.get() : nullptr,
                     state.outputFileName, state.leftMargin) {}
};

// What the head of a report file shows, and whether it goes to the printer (whose readiness
// is asked first).
struct ReportHead {
  const toolkit::CountedString& inputFileName;
  const toolkit::CountedString& headerComment;
  bool toPrinter = false;
};

// The two or three head lines (file output only), after the printer readiness test.
void WriteReportHead(ReportOutput& out, const ReportHead& head);

// The problem as the listing shows it: n equations in n variables.
struct ListedProblem {
  std::int16_t n = 0;
  const CoefficientTable& coefficients;
  const RightHandSides& rightHandSides;
  const VariableNames& variableNames;
};

// The head (file output only), the names row, the coefficient rows and the right-hand sides.
void WriteEquationListing(ReportOutput& out, const ReportHead& head, const ListedProblem& problem);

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

// Writes the inaccuracy line for the figure ComputeInaccuracy has given, with the warning above
// 0.1.
void WriteInaccuracy(ReportOutput& out, toolkit::Real6 inaccuracy);

}  // namespace solver
