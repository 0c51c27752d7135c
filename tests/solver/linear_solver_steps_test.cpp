// SolveSystem against the algorithm done step by step on packed values, one Real6 operation at
// a time: the same outcome and the same solution, bit for bit, for systems of every size and of
// every kind (small integers, whose eliminations cancel exactly and call for row exchanges after
// the first column; entries of any magnitude, with zeros; entries near the tolerance; entries
// whose products leave the range).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>

#include "solver/linear_solver.h"
#include "solver/problem_tables.h"

namespace solver {
namespace {

using toolkit::Real6;

// The elimination, the exchanges and the back substitution, each product and each sum one Mul
// and one Add in the algorithm's order. A row operation covers the columns after the pivot and
// the right-hand side, the columns that are read again.
class StepByStep {
 public:
  StepByStep(int n, CoefficientTable a, RightHandSides b) : n_(n), a_(a), b_(b) {}

  SolveResult Solve() {
    if (n_ == 1) {
      if (a_[1][1].Magnitude() < eps_) return Failed(SolveOutcome::NoSolution);
      result_.solution[1] = Take(Real6::Div(b_[1], a_[1][1]));
      return Done();
    }
    for (int i = 1; i <= n_ - 1; ++i) {
      if (a_[i][i].Magnitude() < eps_ && !Exchange(i)) return Failed(SolveOutcome::NoSolution);
      for (int j = i + 1; j <= n_; ++j) {
        if (a_[j][i].Magnitude() <= eps_) continue;
        const Real6 f = Take(Real6::Div(a_[j][i].Negated(), a_[i][i]));
        for (int c = i + 1; c <= n_; ++c) a_[j][c] = MulThenAdd(a_[j][c], a_[i][c], f);
        b_[j] = MulThenAdd(b_[j], b_[i], f);
        if (overflow_) return Failed(SolveOutcome::Overflow);
      }
    }
    if (a_[n_][n_].Magnitude() < eps_) return Failed(SolveOutcome::NoSolution);
    for (int k = n_; k >= 1; --k) {
      Real6 s;
      for (int m = k + 1; m <= n_; ++m) s = MulThenAdd(s, a_[k][m], result_.solution[m]);
      result_.solution[k] = Take(Real6::Div(Take(Real6::Sub(b_[k], s)), a_[k][k]));
      if (overflow_) return Failed(SolveOutcome::Overflow);
    }
    return Done();
  }

 private:
  bool Exchange(int i) {
    for (int k = i + 1; k <= n_; ++k) {
      if (a_[k][i].Magnitude() > eps_) {
        std::swap(a_[i], a_[k]);
        std::swap(b_[i], b_[k]);
        return true;
      }
    }
    return false;
  }
  Real6 Take(Real6::Result r) {
    overflow_ = overflow_ || r.overflow;
    return r.value;
  }
  Real6 MulThenAdd(Real6 c, Real6 a, Real6 f) {
    return Take(Real6::Add(Take(Real6::Mul(a, f)), c));
  }
  SolveResult Done() {
    if (overflow_) return Failed(SolveOutcome::Overflow);
    result_.outcome = SolveOutcome::Solved;
    return result_;
  }
  SolveResult Failed(SolveOutcome outcome) { return SolveResult{outcome, Solution{}}; }

  int n_;
  CoefficientTable a_;
  RightHandSides b_;
  Real6 eps_ = PivotEpsilon();
  bool overflow_ = false;
  SolveResult result_;
};

enum class Kind { kSmallIntegers, kAnyMagnitude, kNearTolerance, kHuge };

class Systems {
 public:
  explicit Systems(unsigned seed) : engine_(seed) {}

  Real6 Entry(Kind kind) {
    if (engine_() % 4 == 0) return Real6();
    const auto sign = static_cast<std::int64_t>(engine_() % 2) * 2 - 1;
    const Real6 digits = Real6::FromInt(sign * static_cast<std::int64_t>(1 + engine_() % 999983));
    switch (kind) {
      case Kind::kSmallIntegers:
        return Real6::FromInt(static_cast<std::int64_t>(engine_() % 5) - 2);
      case Kind::kAnyMagnitude:
        return Scaled(digits, static_cast<int>(engine_() % 61) - 50);
      case Kind::kNearTolerance:
        return engine_() % 2 == 0 ? Scaled(PivotEpsilon(), static_cast<int>(engine_() % 3) - 1)
                                  : Scaled(digits, -20);
      case Kind::kHuge:
        return Scaled(digits, static_cast<int>(engine_() % 200) - 80);
    }
    return Real6();
  }
  void Make(int n, Kind kind, CoefficientTable& a, RightHandSides& b) {
    a = CoefficientTable();
    b = RightHandSides();
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) a[r][c] = Entry(kind);
      b[r] = Entry(kind);
    }
  }

 private:
  // v * 2^k, for k of either sign (2^-k as a quotient keeps it exact).
  static Real6 Scaled(Real6 v, int k) {
    const Real6 power = Real6::FromInt(std::int64_t{1} << (k < 0 ? -k % 60 : k % 60));
    Real6 r = k < 0 ? Real6::Div(v, power).value : Real6::Mul(v, power).value;
    if (k < -60) r = Real6::Div(r, Real6::FromInt(std::int64_t{1} << 60)).value;
    if (k > 60) r = Real6::Mul(r, Real6::FromInt(std::int64_t{1} << 60)).value;
    return r;
  }
  std::mt19937_64 engine_;
};

TEST(SolveSystemSteps, EveryOutcomeAndEveryBitAsTheAlgorithmStepByStep) {
  Systems systems(20270102);
  CoefficientTable a;
  RightHandSides b;
  int outcomes[4] = {};
  for (const Kind kind :
       {Kind::kSmallIntegers, Kind::kAnyMagnitude, Kind::kNearTolerance, Kind::kHuge}) {
    for (int n = 1; n <= kMaxEquations; ++n) {
      for (int round = 0; round < 8; ++round) {
        systems.Make(n, kind, a, b);
        const SolveResult expected = StepByStep(n, a, b).Solve();
        const SolveResult got = SolveSystem(static_cast<std::int16_t>(n), a, b);
        ++outcomes[static_cast<int>(expected.outcome)];
        ASSERT_EQ(got.outcome, expected.outcome)
            << "kind " << static_cast<int>(kind) << ", n = " << n << ", round " << round;
        for (int c = 1; c <= kMaxVariables; ++c) {
          ASSERT_EQ(got.solution[c], expected.solution[c])
              << "kind " << static_cast<int>(kind) << ", n = " << n << ", round " << round << ", x"
              << c << " = " << got.solution[c].ExactDecimal() << " instead of "
              << expected.solution[c].ExactDecimal();
        }
      }
    }
  }
  // The systems reach every outcome but NoEquations.
  EXPECT_GT(outcomes[static_cast<int>(SolveOutcome::Solved)], 0);
  EXPECT_GT(outcomes[static_cast<int>(SolveOutcome::NoSolution)], 0);
  EXPECT_GT(outcomes[static_cast<int>(SolveOutcome::Overflow)], 0);
}

}  // namespace
}  // namespace solver
