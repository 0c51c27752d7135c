#include "solver/linear_solver.h"

#include <cstddef>
#include <span>

namespace solver {

using toolkit::Real6;

Real6 PivotEpsilon() {
  static const Real6 epsilon = Real6::Constant("1.0E-7");
  return epsilon;
}

namespace {

// The working copy of the problem and the result being built.
struct Work {
  int n;
  CoefficientTable a;
  RightHandSides b;
  SolveResult result;
  Real6 epsilon = PivotEpsilon();

  // Takes one operation's value; an overflow becomes the outcome.
  bool Take(Real6::Result r, Real6& into) {
    if (r.overflow) {
      result.outcome = SolveOutcome::Overflow;
      return false;
    }
    into = r.value;
    return true;
  }
  // Entries from..n of row r.
  std::span<Real6> Tail(int r, int from) {
    return std::span<Real6>(&a[r][from], static_cast<std::size_t>(n - from + 1));
  }
};

// Handles n below 1, above 30 and n = 1; true when nothing more is to be done.
bool SolveSingle(Work& w) {
  w.result.outcome = SolveOutcome::Solved;
  if (w.n < 1) {
    w.result.outcome = SolveOutcome::NoEquations;
    return true;
  }
  if (w.n > kMaxEquations) {
    w.result.outcome = SolveOutcome::NoSolution;
    return true;
  }
  if (w.n == 1) {
    if (w.a[1][1].Magnitude() < w.epsilon) {
      w.result.outcome = SolveOutcome::NoSolution;
    } else {
      static_cast<void>(w.Take(Real6::Div(w.b[1], w.a[1][1]), w.result.solution[1]));
    }
    return true;
  }
  return false;
}

// Exchanges in the first row below i whose entry in column i is above epsilon (whole rows).
void FindPivotRow(Work& w, int i) {
  w.result.outcome = SolveOutcome::NoSolution;
  for (int k = i + 1; k <= w.n; ++k) {
    if (w.a[k][i].Magnitude() > w.epsilon) {
      std::swap(w.a[i], w.a[k]);
      std::swap(w.b[i], w.b[k]);
      w.result.outcome = SolveOutcome::Solved;
      return;
    }
  }
}

// Row j := row j + f * row i (the product first, then the sum), over columns i+1..n: the
// columns up to i of rows below i are never read again, by the elimination or the substitution.
bool EliminateRow(Work& w, int j, int i) {
  Real6 f;
  if (!w.Take(Real6::Div(w.a[j][i].Negated(), w.a[i][i]), f)) return false;
  if (toolkit::AddMultiple(w.Tail(j, i + 1), &w.a[i][i + 1], f) == toolkit::Real6Range::kOverflow) {
    w.result.outcome = SolveOutcome::Overflow;
    return false;
  }
  Real6 product;
  return w.Take(Real6::Mul(w.b[i], f), product) && w.Take(Real6::Add(w.b[j], product), w.b[j]);
}

void EliminateForward(Work& w) {
  for (int i = 1; i <= w.n - 1 && w.result.outcome == SolveOutcome::Solved; ++i) {
    if (w.a[i][i].Magnitude() < w.epsilon) {
      FindPivotRow(w, i);
      if (w.result.outcome != SolveOutcome::Solved) break;
    }
    for (int j = i + 1; j <= w.n; ++j) {
      if (w.a[j][i].Magnitude() > w.epsilon && !EliminateRow(w, j, i)) return;
    }
  }
  if (w.a[w.n][w.n].Magnitude() < w.epsilon) w.result.outcome = SolveOutcome::NoSolution;
}

// x_k := (b_k - s) / a_kk, s summing a_km * x_m over m = k+1..n in increasing order.
void SubstituteBack(Work& w) {
  Solution& x = w.result.solution;
  for (int k = w.n; k >= 1; --k) {
    Real6::Result s;
    if (k < w.n) s = toolkit::SumOfProducts(w.Tail(k, k + 1), &x[k + 1], 1);
    Real6 rest;
    if (!w.Take(s, s.value) || !w.Take(Real6::Sub(w.b[k], s.value), rest) ||
        !w.Take(Real6::Div(rest, w.a[k][k]), x[k])) {
      return;
    }
  }
}

}  // namespace

SolveResult SolveSystem(std::int16_t n, const CoefficientTable& coefficients,
                        const RightHandSides& rightHandSides) {
  Work w{n, {}, {}, {}};
  // Only the top-left n by n block is copied; the rest of the working table stays zero.
  const int size = n < kMaxEquations ? n : kMaxEquations;
  for (int r = 1; r <= size; ++r) {
    for (int c = 1; c <= size; ++c) w.a[r][c] = coefficients[r][c];
    w.b[r] = rightHandSides[r];
  }
  if (!SolveSingle(w)) {
    EliminateForward(w);
    if (w.result.outcome == SolveOutcome::Solved) SubstituteBack(w);
  }
  if (w.result.outcome != SolveOutcome::Solved) w.result.solution = Solution{};
  return w.result;
}

}  // namespace solver
