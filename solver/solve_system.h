// SolveSystem: the program's side of the linear solver. It hands SolveLinear a padded copy of
// the problem and delivers the result into Solution.
#pragma once

#include <cstdint>

#include "solver/problem_tables.h"

namespace solver {

// coefficients and rightHandSides are not changed; solution receives entries 1..n only when
// the outcome is Solved and keeps its former contents otherwise.
void SolveSystem(std::int16_t n, const CoefficientTable& coefficients,
                 const RightHandSides& rightHandSides, Solution& solution, SolveOutcome& outcome);

}  // namespace solver
