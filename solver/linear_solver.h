// SolveLinear: Gaussian elimination with a row exchange only where a diagonal entry is too
// small, then back substitution, all in Real6. Self-contained: no state, nothing of the program.
#pragma once

#include <cstdint>

#include "solver/problem_tables.h"
#include "toolkit/real6.h"

namespace solver {

using LinearTable = OneBased<OneBased<toolkit::Real6, 30>, 30>;  // a[r][c], from 1
using LinearVector = OneBased<toolkit::Real6, 30>;

// |entry| below this makes a diagonal entry unusable as a pivot.
toolkit::Real6 PivotEpsilon();

// Solves a·x = b for the top-left n by n block (n from 1 to 30). a and b are the routine's own
// copies. x is written only when the outcome is Solved; NoEquations for n below 1; NoSolution
// when the system is singular within the tolerance (and, as a guard, for n above 30); Overflow
// when an intermediate value leaves the range of Real6.
void SolveLinear(std::int16_t n, LinearTable a, LinearVector b, LinearVector& x,
                 SolveOutcome& outcome);

}  // namespace solver
