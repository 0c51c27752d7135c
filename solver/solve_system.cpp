#include "solver/solve_system.h"

#include "solver/linear_solver.h"

namespace solver {

void SolveSystem(std::int16_t n, const CoefficientTable& coefficients,
                 const RightHandSides& rightHandSides, Solution& solution, SolveOutcome& outcome) {
  // Only the top-left n by n block is copied; the rest of the working table stays zero.
  LinearTable a;
  LinearVector b;
  LinearVector x;
  const int size = n < kMaxEquations ? n : kMaxEquations;
  for (int r = 1; r <= size; ++r) {
    for (int c = 1; c <= size; ++c) a[r][c] = coefficients[r][c];
    b[r] = rightHandSides[r];
  }
  SolveLinear(n, a, b, x, outcome);
  if (outcome == SolveOutcome::Solved) {
    for (int c = 1; c <= n; ++c) solution[c] = x[c];
  }
}

}  // namespace solver
