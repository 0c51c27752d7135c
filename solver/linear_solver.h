// SolveSystem: Gaussian elimination with a row exchange only where a diagonal entry is too
// small, then back substitution, all in Real6, on the solver's own working copy of the problem.
#pragma once

#include <cstdint>

#include "solver/problem_tables.h"
#include "toolkit/real6.h"

namespace solver {

// |entry| below this makes a diagonal entry unusable as a pivot.
toolkit::Real6 PivotEpsilon();

// What SolveSystem found: the solution in entries 1..n when the outcome is Solved (the other
// entries, and all of them otherwise, are 0).
struct [[nodiscard]] SolveResult {
  SolveOutcome outcome = SolveOutcome::NoSolution;
  Solution solution;
};

// Solves a·x = b for the top-left n by n block of the tables (n from 1 to 30), which are not
// changed. NoEquations for n below 1; NoSolution when the system is singular within the
// tolerance (and, as a guard, for n above 30); Overflow when an intermediate value leaves the
// range of Real6.
SolveResult SolveSystem(std::int16_t n, const CoefficientTable& coefficients,
                        const RightHandSides& rightHandSides);

}  // namespace solver
