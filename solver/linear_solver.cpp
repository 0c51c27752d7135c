#include "solver/linear_solver.h"

#include <algorithm>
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
// operation and one row exchange take the right-hand side along.
struct Work {
  int n;
  std::array<std::array<Real6, kMaxVariables + 2>, kMaxEquations + 1> a;
  SolveResult result;
  Real6 epsilon = PivotEpsilon();

  Real6& b(int r) { return a[static_cast<std::size_t>(r)][static_cast<std::size_t>(n + 1)]; }
  Real6& At(int r, int c) { return a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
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

// The rows of the table kept taken apart for the row kernels, so that the row operations
// neither unpack nor pack: the rows not yet used as pivot rows as sums (packed into the table
// when they become the pivot row), each pivot row from the column after its pivot on as
// operands, for the rows below it and for the back substitution. Every entry is written before
// it is read, so the tables are not cleared.
struct TakenApart {
  std::array<std::array<Real6Sum, kMaxVariables + 2>, kMaxEquations + 1> sums;
  std::array<std::array<toolkit::Real6Operand, kMaxVariables + 1>, kMaxEquations + 1> pivots;
  std::array<toolkit::Real6Exponents, kMaxEquations + 1> ranges;

  Real6Sum& SumAt(int r, int c) {
    return sums[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  }
  // The value in row r, column c of a row not yet packed.
  Real6 Pending(int r, int c) { return toolkit::PackSum(SumAt(r, c)); }
  std::span<toolkit::Real6Operand> Pivot(int i, int size) {
    return std::span(pivots[static_cast<std::size_t>(i)]).first(static_cast<std::size_t>(size));
  }
};

// Row r of the table from column c on, from its sums.
void PackRow(Work& w, TakenApart& t, int r, int c) {
  for (; c <= w.n + 1; ++c) w.At(r, c) = t.Pending(r, c);
}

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
void FindPivotRow(Work& w, TakenApart& t, int i) {
  w.result.outcome = SolveOutcome::NoSolution;
  for (int k = i + 1; k <= w.n; ++k) {
    if (t.Pending(k, i).Magnitude() > w.epsilon) {
      std::swap(t.sums[static_cast<std::size_t>(i)], t.sums[static_cast<std::size_t>(k)]);
      PackRow(w, t, i, i);
      w.result.outcome = SolveOutcome::Solved;
      return;
    }
  }
}

// Row j := row j + f * row i (each product first, then the sum), over columns i+1..n and the
// right-hand side: the columns up to i of rows below i are never read again, by the
// elimination or the substitution. entry is row j's entry in column i.
bool EliminateRow(Work& w, TakenApart& t, int j, int i, Real6 entry) {
  Real6 f;
  if (!w.Take(Real6::Div(entry.Negated(), w.At(i, i)), f)) return false;
  const std::span<Real6Sum> rest(&t.SumAt(j, i + 1), static_cast<std::size_t>(w.n - i + 1));
  if (toolkit::AddMultiple(rest, t.Pivot(i, w.n - i + 1).data(),
                           t.ranges[static_cast<std::size_t>(i)],
                           f) == toolkit::Real6Range::kOverflow) {
    w.result.outcome = SolveOutcome::Overflow;
    return false;
  }
  return true;
}

void EliminateForward(Work& w, TakenApart& t) {
  for (int r = 1; r <= w.n; ++r) {
    for (int c = 1; c <= w.n + 1; ++c) t.SumAt(r, c) = toolkit::TakeSum(w.At(r, c));
  }
  for (int i = 1; i <= w.n - 1 && w.result.outcome == SolveOutcome::Solved; ++i) {
    PackRow(w, t, i, i);
    if (w.At(i, i).Magnitude() < w.epsilon) {
      FindPivotRow(w, t, i);
      if (w.result.outcome != SolveOutcome::Solved) break;
    }
    t.ranges[static_cast<std::size_t>(i)] =
        toolkit::TakeApart(&w.At(i, i + 1), 1, t.Pivot(i, w.n - i + 1));
    for (int j = i + 1; j <= w.n; ++j) {
      const Real6 entry = t.Pending(j, i);
      if (entry.Magnitude() > w.epsilon && !EliminateRow(w, t, j, i, entry)) return;
    }
  }
  PackRow(w, t, w.n, w.n);
  if (w.At(w.n, w.n).Magnitude() < w.epsilon) w.result.outcome = SolveOutcome::NoSolution;
}

// x_k := (b_k - s) / a_kk, s summing a_km * x_m over m = k+1..n in increasing order.
void SubstituteBack(Work& w, TakenApart& t) {
  Solution& x = w.result.solution;
  // The solution taken apart as it is found, with the range of its non-zero values' exponents
  // (none yet); a zero's exponent does not matter, its products being 0.
  std::array<toolkit::Real6Operand, kMaxVariables + 2> xs;
  toolkit::Real6Exponents xRange{256, 0};
  for (int k = w.n; k >= 1; --k) {
    Real6::Result s;
    if (k < w.n) {
      // Row k's pivot row operands hold its coefficients k+1..n first.
      const toolkit::Real6SumResult sum =
          toolkit::SumOfProducts(t.Pivot(k, w.n - k), t.ranges[static_cast<std::size_t>(k)],
                                 &xs[static_cast<std::size_t>(k + 1)], xRange);
      s = Real6::Result{toolkit::PackSum(sum.sum), sum.range == toolkit::Real6Range::kOverflow};
    }
    Real6 rest;
    if (!w.Take(s, s.value) || !w.Take(Real6::Sub(w.b(k), s.value), rest) ||
        !w.Take(Real6::Div(rest, w.At(k, k)), x[k])) {
      return;
    }
    const toolkit::Real6Operand taken = toolkit::TakeOperand(x[k]);
    xs[static_cast<std::size_t>(k)] = taken;
    if (taken.scaled != 0) {
      xRange.low = std::min(xRange.low, taken.exponent);
      xRange.high = std::max(xRange.high, taken.exponent);
    }
  }
}

}  // namespace

SolveResult SolveSystem(std::int16_t n, const CoefficientTable& coefficients,
                        const RightHandSides& rightHandSides) {
  Work w{n < kMaxEquations ? n : kMaxEquations, {}, {}};
  // Only the top-left n by n block and the right-hand sides are copied; nothing else of the
  // working table is read.
  for (int r = 1; r <= w.n; ++r) {
    for (int c = 1; c <= w.n; ++c) w.At(r, c) = coefficients[r][c];
    w.b(r) = rightHandSides[r];
  }
  w.n = n;
  if (!SolveSingle(w)) {
    TakenApart t;
    EliminateForward(w, t);
    if (w.result.outcome == SolveOutcome::Solved) SubstituteBack(w, t);
  }
  if (w.result.outcome != SolveOutcome::Solved) w.result.solution = Solution{};
  return w.result;
}

}  // namespace solver
