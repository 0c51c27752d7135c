#include "solver/linear_solver.h"

#include <array>
#include <cstddef>
#include <span>
#include <utility>

namespace solver {

using toolkit::Real6;
using toolkit::Real6Sum;

Real6 PivotEpsilon() {
  static const Real6 epsilon = Real6::Constant("1.0E-7");
  return epsilon;
}

namespace {

// The working copy of the problem and the result being built. Row r of the table holds the
// coefficients in columns 1..n and the right-hand side in column n + 1, so that one row
// operation and one row exchange take the right-hand side along. During the elimination the
// rows not yet used as pivot rows are kept taken apart (sums), so that the row operations on
// them neither unpack nor pack; a row is packed into the table when it becomes the pivot row.
struct Work {
  int n;
  std::array<std::array<Real6, kMaxVariables + 2>, kMaxEquations + 1> a;
  std::array<std::array<Real6Sum, kMaxVariables + 2>, kMaxEquations + 1> sums;
  SolveResult result;
  Real6 epsilon = PivotEpsilon();

  Real6& b(int r) { return a[static_cast<std::size_t>(r)][static_cast<std::size_t>(n + 1)]; }
  Real6& At(int r, int c) { return a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
  Real6Sum& SumAt(int r, int c) {
    return sums[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  }
  // The value in row r, column c of a row not yet packed.
  Real6 Pending(int r, int c) { return toolkit::PackSum(SumAt(r, c)); }
  // Row r from column c on packed into the table.
  void PackRow(int r, int c) {
    for (; c <= n + 1; ++c) At(r, c) = Pending(r, c);
  }
  // Takes one operation's value; an overflow becomes the outcome.
  bool Take(Real6::Result r, Real6& into) {
    if (r.overflow) {
      result.outcome = SolveOutcome::Overflow;
      return false;
    }
    into = r.value;
    return true;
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
    if (w.At(1, 1).Magnitude() < w.epsilon) {
      w.result.outcome = SolveOutcome::NoSolution;
    } else {
      static_cast<void>(w.Take(Real6::Div(w.b(1), w.At(1, 1)), w.result.solution[1]));
    }
    return true;
  }
  return false;
}

// Exchanges in the first row below i whose entry in column i is above epsilon (whole rows,
// right-hand sides with them). The first such row rather than the one of largest magnitude: the
// exchanges, and with them every rounded digit of a solution and its inaccuracy, stay what this
// program has always reported, so that a report can be compared with an earlier one of the same
// problem; the inaccuracy line shows when a small pivot has cost accuracy.
void FindPivotRow(Work& w, int i) {
  w.result.outcome = SolveOutcome::NoSolution;
  for (int k = i + 1; k <= w.n; ++k) {
    if (w.Pending(k, i).Magnitude() > w.epsilon) {
      std::swap(w.sums[static_cast<std::size_t>(i)], w.sums[static_cast<std::size_t>(k)]);
      w.PackRow(i, i);
      w.result.outcome = SolveOutcome::Solved;
      return;
    }
  }
}

// Pivot row i from column i + 1 on, taken apart once for all the rows below it.
struct PivotRow {
  std::array<toolkit::Real6Operand, kMaxVariables + 1> operands;
  toolkit::Real6Exponents range;
  std::size_t size;
};

// Row j := row j + f * row i (each product first, then the sum), over columns i+1..n and the
// right-hand side: the columns up to i of rows below i are never read again, by the
// elimination or the substitution.
bool EliminateRow(Work& w, int j, int i, const PivotRow& pivot, Real6 entry) {
  Real6 f;
  if (!w.Take(Real6::Div(entry.Negated(), w.At(i, i)), f)) return false;
  const std::span<Real6Sum> rest(&w.SumAt(j, i + 1), pivot.size);
  if (toolkit::AddMultiple(rest, pivot.operands.data(), pivot.range, f) ==
      toolkit::Real6Range::kOverflow) {
    w.result.outcome = SolveOutcome::Overflow;
    return false;
  }
  return true;
}

void EliminateForward(Work& w) {
  for (int r = 1; r <= w.n; ++r) {
    for (int c = 1; c <= w.n + 1; ++c) w.SumAt(r, c) = toolkit::TakeSum(w.At(r, c));
  }
  PivotRow pivot;
  for (int i = 1; i <= w.n - 1 && w.result.outcome == SolveOutcome::Solved; ++i) {
    w.PackRow(i, i);
    if (w.At(i, i).Magnitude() < w.epsilon) {
      FindPivotRow(w, i);
      if (w.result.outcome != SolveOutcome::Solved) break;
    }
    pivot.size = static_cast<std::size_t>(w.n - i + 1);
    pivot.range = toolkit::TakeApart(&w.At(i, i + 1), 1, std::span(pivot.operands).first(pivot.size));
    for (int j = i + 1; j <= w.n; ++j) {
      const Real6 entry = w.Pending(j, i);
      if (entry.Magnitude() > w.epsilon && !EliminateRow(w, j, i, pivot, entry)) return;
    }
  }
  w.PackRow(w.n, w.n);
  if (w.At(w.n, w.n).Magnitude() < w.epsilon) w.result.outcome = SolveOutcome::NoSolution;
}

// x_k := (b_k - s) / a_kk, s summing a_km * x_m over m = k+1..n in increasing order.
void SubstituteBack(Work& w) {
  Solution& x = w.result.solution;
  for (int k = w.n; k >= 1; --k) {
    Real6::Result s;
    if (k < w.n) {
      s = toolkit::SumOfProducts(
          std::span<const Real6>(&w.At(k, k + 1), static_cast<std::size_t>(w.n - k)), &x[k + 1], 1);
    }
    Real6 rest;
    if (!w.Take(s, s.value) || !w.Take(Real6::Sub(w.b(k), s.value), rest) ||
        !w.Take(Real6::Div(rest, w.At(k, k)), x[k])) {
      return;
    }
  }
}

}  // namespace

SolveResult SolveSystem(std::int16_t n, const CoefficientTable& coefficients,
                        const RightHandSides& rightHandSides) {
  Work w{n < kMaxEquations ? n : kMaxEquations, {}, {}, {}};
  // Only the top-left n by n block and the right-hand sides are copied; nothing else of the
  // working table is read.
  for (int r = 1; r <= w.n; ++r) {
    for (int c = 1; c <= w.n; ++c) w.At(r, c) = coefficients[r][c];
    w.b(r) = rightHandSides[r];
  }
  w.n = n;
  if (!SolveSingle(w)) {
    EliminateForward(w);
    if (w.result.outcome == SolveOutcome::Solved) SubstituteBack(w);
  }
  if (w.result.outcome != SolveOutcome::Solved) w.result.solution = Solution{};
  return w.result;
}

}  // namespace solver
