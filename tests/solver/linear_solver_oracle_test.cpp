// Random well-conditioned systems of every size, solved in Real6 and compared with the exact
// rational solution of the same system (every Real6 is an exact rational).
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "solver/linear_solver.h"
#include "solver/problem_tables.h"

namespace solver {
namespace {

using toolkit::Real6;
using Rational = mpq_class;

Rational Exact(Real6 v) {
  if (v.IsZero()) return Rational(0);
  Rational q{mpz_class(static_cast<unsigned long>(v.Significand()))};
  const int shift = v.BiasedExponent() - 129 - 39;
  if (shift > 0) mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(shift));
  if (shift < 0) mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(-shift));
  return v.IsNegative() ? Rational(-q) : q;
}

Rational Abs(const Rational& q) { return q < 0 ? Rational(-q) : q; }

// Exact Gaussian elimination (any non-zero pivot will do); the matrices are non-singular.
std::vector<Rational> ExactSolution(int n, const CoefficientTable& a, const RightHandSides& b) {
  std::vector<std::vector<Rational>> m(n, std::vector<Rational>(n + 1));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) m[r][c] = Exact(a[r + 1][c + 1]);
    m[r][n] = Exact(b[r + 1]);
  }
  for (int i = 0; i < n; ++i) {
    int p = i;
    while (m[p][i] == 0) ++p;
    std::swap(m[i], m[p]);
    for (int j = i + 1; j < n; ++j) {
      if (m[j][i] == 0) continue;
      const Rational f = m[j][i] / m[i][i];
      for (int c = i; c <= n; ++c) m[j][c] -= f * m[i][c];
    }
  }
  std::vector<Rational> x(n);
  for (int k = n - 1; k >= 0; --k) {
    Rational s = m[k][n];
    for (int c = k + 1; c < n; ++c) s -= m[k][c] * x[c];
    x[k] = s / m[k][k];
  }
  return x;
}

class RandomSystems {
 public:
  explicit RandomSystems(unsigned seed) : engine_(seed) {}

  // A value with a full 40-bit significand, in about -1..1.
  Real6 Entry() {
    std::uniform_int_distribution<std::int64_t> numerator(-1000000, 1000000);
    return Real6::Div(Real6::FromInt(numerator(engine_)), Real6::FromInt(999983)).value;
  }

  // Strictly diagonally dominant by a margin, so well conditioned and stable without pivoting.
  // With zeroPivot, rows 1 and 2 are exchanged after a21 was set to 0: a11 is then 0 and the
  // solver must exchange the rows back.
  void Make(int n, bool zeroPivot, CoefficientTable& a, RightHandSides& b) {
    a = CoefficientTable();
    b = RightHandSides();
    for (int r = 1; r <= n; ++r) {
      Real6 sum = Real6::FromInt(1);
      for (int c = 1; c <= n; ++c) {
        if (c == r) continue;
        a[r][c] = Entry();
        if (zeroPivot && r == 2 && c == 1) a[r][c] = Real6();
        sum = Real6::Add(sum, a[r][c].Magnitude()).value;
      }
      a[r][r] = Real6::Add(sum, Entry().Magnitude()).value;
      if (Entry().IsNegative()) a[r][r] = a[r][r].Negated();
      b[r] = Real6::Mul(Entry(), Real6::FromInt(50)).value;
    }
    if (zeroPivot) {
      std::swap(a[1], a[2]);
      std::swap(b[1], b[2]);
    }
  }

 private:
  std::mt19937_64 engine_;
};

void CheckAgainstExact(int n, const CoefficientTable& a, const RightHandSides& b) {
  const SolveResult result = SolveSystem(static_cast<std::int16_t>(n), a, b);
  ASSERT_EQ(result.outcome, SolveOutcome::Solved) << "n = " << n;
  const Solution& x = result.solution;
  const std::vector<Rational> exact = ExactSolution(n, a, b);
  Rational largest(0);
  for (const Rational& e : exact) largest = std::max(largest, Abs(e));
  const Rational tolerance = largest / Rational(1000000000);
  for (int c = 1; c <= n; ++c) {
    const Rational error = Abs(Exact(x[c]) - exact[c - 1]);
    EXPECT_TRUE(error <= tolerance) << "n = " << n << ", x" << c << " = " << x[c].ToDouble()
                                    << ", exact " << exact[c - 1].get_d();
  }
}

TEST(LinearSolverOracle, DiagonallyDominantSystemsOfEverySize) {
  RandomSystems systems(20261220);
  CoefficientTable a;
  RightHandSides b;
  for (int n = 1; n <= kMaxEquations; ++n) {
    for (int round = 0; round < 3; ++round) {
      systems.Make(n, false, a, b);
      CheckAgainstExact(n, a, b);
    }
  }
}

TEST(LinearSolverOracle, SystemsThatNeedARowExchange) {
  RandomSystems systems(424242);
  CoefficientTable a;
  RightHandSides b;
  for (int n = 2; n <= kMaxEquations; ++n) {
    for (int round = 0; round < 2; ++round) {
      systems.Make(n, true, a, b);
      ASSERT_TRUE(a[1][1].IsZero());
      CheckAgainstExact(n, a, b);
    }
  }
}

}  // namespace
}  // namespace solver
