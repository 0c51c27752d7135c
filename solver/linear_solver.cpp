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

// The working copy of the problem, kept taken apart for the row kernels so that the row
// operations neither unpack nor pack: row r holds the coefficients in columns 1..n and the
// right-hand side in column n + 1 as sums, so that one row operation and one row exchange take
// the right-hand side along. Each pivot row is taken apart once more, from the column after its
// pivot on, as the operands of the rows below it and of the back substitution: row i's n - i + 1
// operands follow row i - 1's, so that the table is the triangle it fills, not a square (the
// square cost two more fresh pages of the stack). Every entry is written before it is read, so
// the tables are not cleared.
struct Work {
  int n;
  std::array<std::array<Real6Sum, kMaxVariables + 2>, kMaxEquations + 1> sums;
  std::array<toolkit::Real6Operand, kMaxEquations*(kMaxEquations + 1) / 2> pivots;
  std::array<toolkit::Real6Exponents, kMaxEquations + 1> ranges;
  std::array<Real6, kMaxEquations + 1> diagonal;  // the pivots, packed for the divisions
  SolveResult result;
  Real6 epsilon;

  Real6Sum& SumAt(int r, int c) {
    return sums[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  }
  // The value in row r, column c.
  Real6 At(int r, int c) { return toolkit::PackSum(SumAt(r, c)); }
  Real6 b(int r) { return At(r, n + 1); }
  // Row i's pivot operands: rows 1 .. i - 1 before it hold n, n - 1, ..., n - i + 2 of them.
  std::span<toolkit::Real6Operand> Pivot(int i, int size) {
    const int before = (i - 1) * (n + 1) - (i - 1) * i / 2;
    return std::span(pivots).subspan(static_cast<std::size_t>(before),
                                     static_cast<std::size_t>(size));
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

// Handles n below 1, above 30 and n = 1, from the caller's tables; true when nothing more is
// to be done.
bool SolveSingle(Work& w, const CoefficientTable& a, const RightHandSides& b) {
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
    if (a[1][1].Magnitude() < w.epsilon) {
      w.result.outcome = SolveOutcome::NoSolution;
    } else {
      static_cast<void>(w.Take(Real6::Div(b[1], a[1][1]), w.result.solution[1]));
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
    if (w.At(k, i).Magnitude() > w.epsilon) {
      std::swap(w.sums[static_cast<std::size_t>(i)], w.sums[static_cast<std::size_t>(k)]);
      w.result.outcome = SolveOutcome::Solved;
      return;
    }
  }
}

// Row j := row j + f * row i (each product first, then the sum) for every row j below i whose
// entry in column i is above epsilon, f := (-a_ji) / a_ii, over columns i+1..n and the
// right-hand side: the columns up to i of rows below i are never read again, by the
// elimination or the substitution. The factors come first, then the row operations in one
// call: an overflow in either stops the elimination, whichever comes first.
bool EliminateColumn(Work& w, int i) {
  std::array<toolkit::Real6Operand, kMaxEquations> factors;
  std::array<Real6Sum*, kMaxEquations> rows;
  std::size_t count = 0;
  for (int j = i + 1; j <= w.n; ++j) {
    const Real6 entry = w.At(j, i);
    if (entry.Magnitude() <= w.epsilon) continue;
    Real6 f;
    if (!w.Take(Real6::Div(entry.Negated(), w.diagonal[static_cast<std::size_t>(i)]), f)) {
      return false;
    }
    factors[count] = toolkit::TakeOperand(f);
    rows[count] = &w.SumAt(j, i + 1);
    ++count;
  }
  if (toolkit::AddMultiples(std::span(rows).first(count), static_cast<std::size_t>(w.n - i + 1),
                            w.Pivot(i, w.n - i + 1).data(), w.ranges[static_cast<std::size_t>(i)],
                            factors.data()) == toolkit::Real6Range::kOverflow) {
    w.result.outcome = SolveOutcome::Overflow;
    return false;
  }
  return true;
}

void EliminateForward(Work& w) {
  for (int i = 1; i <= w.n - 1 && w.result.outcome == SolveOutcome::Solved; ++i) {
    if (w.At(i, i).Magnitude() < w.epsilon) {
      FindPivotRow(w, i);
      if (w.result.outcome != SolveOutcome::Solved) break;
    }
    w.diagonal[static_cast<std::size_t>(i)] = w.At(i, i);
    w.ranges[static_cast<std::size_t>(i)] =
        toolkit::TakeApart(std::span(&w.SumAt(i, i + 1), static_cast<std::size_t>(w.n - i + 1)),
                           w.Pivot(i, w.n - i + 1));
    if (!EliminateColumn(w, i)) return;
  }
  w.diagonal[static_cast<std::size_t>(w.n)] = w.At(w.n, w.n);
  if (w.diagonal[static_cast<std::size_t>(w.n)].Magnitude() < w.epsilon) {
    w.result.outcome = SolveOutcome::NoSolution;
  }
}

// x_k := (b_k - s) / a_kk, s summing a_km * x_m over m = k+1..n in increasing order.
void SubstituteBack(Work& w) {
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
          toolkit::SumOfProducts(w.Pivot(k, w.n - k), w.ranges[static_cast<std::size_t>(k)],
                                 &xs[static_cast<std::size_t>(k + 1)], xRange);
      s = Real6::Result{toolkit::PackSum(sum.sum), sum.range == toolkit::Real6Range::kOverflow};
    }
    Real6 rest;
    if (!w.Take(s, s.value) || !w.Take(Real6::Sub(w.b(k), s.value), rest) ||
        !w.Take(Real6::Div(rest, w.diagonal[static_cast<std::size_t>(k)]), x[k])) {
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
  Work w;
  w.n = n;
  w.epsilon = PivotEpsilon();
  if (!SolveSingle(w, coefficients, rightHandSides)) {
    // Only the top-left n by n block and the right-hand sides are taken over; nothing else of
    // the working table is read.
    for (int r = 1; r <= w.n; ++r) {
      for (int c = 1; c <= w.n; ++c) w.SumAt(r, c) = toolkit::TakeSum(coefficients[r][c]);
      w.SumAt(r, w.n + 1) = toolkit::TakeSum(rightHandSides[r]);
    }
    EliminateForward(w);
    if (w.result.outcome == SolveOutcome::Solved) SubstituteBack(w);
  }
  if (w.result.outcome != SolveOutcome::Solved) w.result.solution = Solution{};
  return w.result;
}

}  // namespace solver
