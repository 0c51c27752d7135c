#include "solver/linear_solver.h"

namespace solver {

using toolkit::Real6;

Real6 PivotEpsilon() {
  static const Real6 epsilon = Real6::Constant("1.0E-7");
  return epsilon;
}

namespace {

// The routine's working copies and its arithmetic with the sticky overflow flag.
struct Work {
  Work(int size, LinearTable& table, LinearVector& rhs) : n(size), a(table), b(rhs) {}
  int n;
  LinearTable& a;
  LinearVector& b;
  LinearVector x;  // the result, handed out only when solved
  SolveOutcome outcome = SolveOutcome::Solved;
  toolkit::Real6Arithmetic arithmetic;
  Real6 epsilon = PivotEpsilon();

  bool Overflowed() {
    if (arithmetic.overflowed()) outcome = SolveOutcome::Overflow;
    return arithmetic.overflowed();
  }
};

// Handles n below 1 and n = 1; true when nothing more is to be done.
bool SolveSingle(Work& w) {
  w.outcome = SolveOutcome::Solved;
  if (w.n < 1) {
    w.outcome = SolveOutcome::NoEquations;
    return true;
  }
  if (w.n > 30) {
    w.outcome = SolveOutcome::NoSolution;
    return true;
  }
  if (w.n == 1) {
    if (w.a[1][1].Magnitude() < w.epsilon) {
      w.outcome = SolveOutcome::NoSolution;
    } else {
      w.x[1] = w.arithmetic.Div(w.b[1], w.a[1][1]);
      w.Overflowed();
    }
    return true;
  }
  return false;
}

void SwapRows(LinearTable& a, int i, int k) {
  const auto row = a[i];
  a[i] = a[k];
  a[k] = row;
}

// Exchanges in the first row below i whose entry in column i is above epsilon. The first such
// row rather than the one of largest magnitude: the exchanges, and with them every rounded
// digit of a solution and its inaccuracy, stay what this program has always reported, so that
// a report can be compared with an earlier one of the same problem; the inaccuracy line shows
// when a small pivot has cost accuracy.
void FindPivotRow(Work& w, int i) {
  w.outcome = SolveOutcome::NoSolution;
  for (int k = i + 1; k <= w.n; ++k) {
    if (w.a[k][i].Magnitude() > w.epsilon) {
      SwapRows(w.a, i, k);
      const Real6 t = w.b[i];
      w.b[i] = w.b[k];
      w.b[k] = t;
      w.outcome = SolveOutcome::Solved;
      return;
    }
  }
}

// Row j := row j + f * row i (the product first, then the sum), over columns i+1..n: the
// columns up to i of rows below i are never read again, by the elimination or the substitution.
void AddRowMultiple(Work& w, int j, int i, Real6 f) {
  for (int c = i + 1; c <= w.n; ++c) {
    w.a[j][c] = w.arithmetic.Add(w.a[j][c], w.arithmetic.Mul(w.a[i][c], f));
  }
}

void EliminateForward(Work& w) {
  for (int i = 1; i <= w.n - 1 && w.outcome == SolveOutcome::Solved; ++i) {
    if (w.a[i][i].Magnitude() < w.epsilon) {
      FindPivotRow(w, i);
      if (w.outcome != SolveOutcome::Solved) break;
    }
    for (int j = i + 1; j <= w.n; ++j) {
      if (w.a[j][i].Magnitude() > w.epsilon) {
        const Real6 f = w.arithmetic.Div(w.a[j][i].Negated(), w.a[i][i]);
        AddRowMultiple(w, j, i, f);
        w.b[j] = w.arithmetic.Add(w.b[j], w.arithmetic.Mul(w.b[i], f));
        if (w.Overflowed()) return;
      }
    }
  }
  if (w.a[w.n][w.n].Magnitude() < w.epsilon) w.outcome = SolveOutcome::NoSolution;
}

void SubstituteBack(Work& w) {
  for (int k = w.n; k >= 1; --k) {
    Real6 s;
    for (int m = k + 1; m <= w.n; ++m) s = w.arithmetic.Add(w.arithmetic.Mul(w.a[k][m], w.x[m]), s);
    w.x[k] = w.arithmetic.Div(w.arithmetic.Sub(w.b[k], s), w.a[k][k]);
    if (w.Overflowed()) return;
  }
}

}  // namespace

void SolveLinear(std::int16_t n, LinearTable a, LinearVector b, LinearVector& x,
                 SolveOutcome& outcome) {
  Work w(n, a, b);
  if (!SolveSingle(w)) {
    EliminateForward(w);
    if (w.outcome == SolveOutcome::Solved) SubstituteBack(w);
  }
  outcome = w.outcome;
  if (outcome == SolveOutcome::Solved) {
    for (int c = 1; c <= n; ++c) x[c] = w.x[c];  // entries beyond n are not the routine's
  }
}

}  // namespace solver
