#include "solver/linear_solver.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "solver/problem_tables.h"

namespace solver {
namespace {

using toolkit::Real6;

Real6 R(const char* text) { return Real6::Constant(text); }
Real6 Epsilon() { return R("1.0E-7"); }
Real6 Half(Real6 v) { return Real6::Div(v, Real6::FromInt(2)).value; }
Real6 Twice(Real6 v) { return Real6::Mul(v, Real6::FromInt(2)).value; }

struct Problem {
  CoefficientTable a;
  RightHandSides b;
};

Problem Make(std::initializer_list<std::initializer_list<Real6>> rows,
             std::initializer_list<Real6> rhs) {
  Problem p;
  int r = 1;
  for (const auto& row : rows) {
    int c = 1;
    for (Real6 v : row) p.a[r][c++] = v;
    ++r;
  }
  r = 1;
  for (Real6 v : rhs) p.b[r++] = v;
  return p;
}

Real6 I(int v) { return Real6::FromInt(v); }

struct Run {
  SolveOutcome outcome;
  Solution solution;
};

// Runs SolveSystem and checks that the caller's tables are left exactly as they were and that
// the result holds nothing beyond the solution's n entries.
Run Solve(int n, const Problem& p) {
  const Problem before = p;
  const SolveResult result = SolveSystem(static_cast<std::int16_t>(n), p.a, p.b);
  EXPECT_EQ(p.a, before.a);
  EXPECT_EQ(p.b, before.b);
  if (result.outcome != SolveOutcome::Solved) {
    EXPECT_EQ(result.solution, Solution{}) << "no solution values without a solution";
  } else {
    for (int c = n + 1; c <= kMaxVariables; ++c) EXPECT_TRUE(result.solution[c].IsZero());
  }
  return Run{result.outcome, result.solution};
}

void ExpectSolution(const Run& run, std::initializer_list<Real6> expected) {
  ASSERT_EQ(run.outcome, SolveOutcome::Solved);
  int c = 1;
  for (Real6 v : expected) {
    EXPECT_EQ(run.solution[c], v) << "x" << c << " = " << run.solution[c].ExactDecimal()
                                  << ", expected " << v.ExactDecimal();
    ++c;
  }
}

TEST(SolveSystem, SingleEquation) {
  EXPECT_EQ(Solve(1, Make({{I(0)}}, {I(6)})).outcome, SolveOutcome::NoSolution);
  ExpectSolution(Solve(1, Make({{I(2)}}, {I(6)})), {I(3)});
  ExpectSolution(Solve(1, Make({{I(-4)}}, {I(2)})), {R("-0.5")});
  // The tolerance is the Real6 nearest 1.0E-7: that value itself is a usable pivot.
  const Real6 eps = Epsilon();
  ExpectSolution(Solve(1, Make({{eps}}, {eps})), {I(1)});
  ExpectSolution(Solve(1, Make({{eps.Negated()}}, {eps})), {I(-1)});
  EXPECT_EQ(Solve(1, Make({{Half(eps)}}, {I(1)})).outcome, SolveOutcome::NoSolution);
  EXPECT_EQ(Solve(1, Make({{Half(eps).Negated()}}, {I(1)})).outcome, SolveOutcome::NoSolution);
}

TEST(SolveSystem, NoEquations) {
  EXPECT_EQ(Solve(0, Make({{I(1)}}, {I(1)})).outcome, SolveOutcome::NoEquations);
  EXPECT_EQ(Solve(-3, Make({{I(1)}}, {I(1)})).outcome, SolveOutcome::NoEquations);
}

TEST(SolveSystem, SingularAfterElimination) {
  EXPECT_EQ(Solve(2, Make({{I(1), I(1)}, {I(1), I(1)}}, {I(2), I(3)})).outcome,
            SolveOutcome::NoSolution);
  // A column without any usable entry stops the elimination early.
  EXPECT_EQ(Solve(3, Make({{I(0), I(1), I(2)}, {I(0), I(3), I(4)}, {I(0), I(5), I(7)}},
                          {I(1), I(2), I(3)}))
                .outcome,
            SolveOutcome::NoSolution);
}

TEST(SolveSystem, ZeroPivotTakesTheRowBelow) {
  ExpectSolution(Solve(2, Make({{I(0), I(1)}, {I(1), I(1)}}, {I(1), I(2)})), {I(1), I(1)});
  // First column (0, 0, 5): the third row is the first that qualifies.
  ExpectSolution(Solve(3, Make({{I(0), I(1), I(0)}, {I(0), I(0), I(2)}, {I(5), I(0), I(0)}},
                               {I(3), I(4), I(10)})),
                 {I(2), I(3), I(2)});
  // The tests look at magnitudes: a negative entry qualifies as a replacement row and is
  // eliminated like a positive one.
  ExpectSolution(Solve(2, Make({{I(0), I(1)}, {I(-2), I(1)}}, {I(1), I(-1)})), {I(1), I(1)});
  ExpectSolution(Solve(2, Make({{I(1), I(1)}, {I(-1), I(1)}}, {I(2), I(0)})), {I(1), I(1)});
}

TEST(SolveSystem, ThresholdsOfTheFourTests) {
  const Real6 eps = Epsilon();
  // A replacement row needs an entry above the tolerance: exactly eps does not qualify.
  EXPECT_EQ(Solve(2, Make({{I(0), I(1)}, {eps, I(1)}}, {I(1), I(1)})).outcome,
            SolveOutcome::NoSolution);
  ExpectSolution(Solve(2, Make({{I(0), I(1)}, {Twice(eps), I(0)}}, {I(1), Twice(eps)})),
                 {I(1), I(1)});
  // The last diagonal entry fails only below the tolerance.
  ExpectSolution(Solve(2, Make({{I(1), I(0)}, {I(0), eps}}, {I(3), eps})), {I(3), I(1)});
  EXPECT_EQ(Solve(2, Make({{I(1), I(0)}, {I(0), Half(eps)}}, {I(3), I(1)})).outcome,
            SolveOutcome::NoSolution);
}

TEST(SolveSystem, SmallEntriesBelowTheDiagonalAreNotEliminated) {
  // With a21 eliminated the result would differ from (1, 1) in the eighth digit.
  ExpectSolution(Solve(2, Make({{I(1), I(1)}, {R("1.0E-8"), I(1)}}, {I(2), I(1)})), {I(1), I(1)});
  // Exactly the tolerance is not eliminated either.
  ExpectSolution(Solve(2, Make({{I(1), I(1)}, {Epsilon(), I(1)}}, {I(2), I(1)})), {I(1), I(1)});
}

TEST(SolveSystem, PivotChoiceIsFirstQualifyingRowAndOnlyWhenNeeded) {
  // Both systems are harmless for a solver that picks the largest pivot; this one divides by
  // the small pivot, and the multiplier leaves the Real6 range. That shows which row it took.
  const Real6 big = R("1.0E32");
  // Diagonal entry acceptable (exactly the tolerance): no exchange, so -1E32/1E-7 overflows.
  EXPECT_EQ(Solve(2, Make({{Epsilon(), I(1)}, {big, I(1)}}, {I(1), I(1)})).outcome,
            SolveOutcome::Overflow);
  // Zero diagonal: row 2 (2E-7) qualifies before row 3 (1E32), whose multiplier overflows.
  EXPECT_EQ(Solve(3, Make({{I(0), I(1), I(0)}, {Twice(Epsilon()), I(0), I(1)}, {big, I(1), I(1)}},
                          {I(1), I(1), I(1)}))
                .outcome,
            SolveOutcome::Overflow);
}

TEST(SolveSystem, OverflowLeavesEverythingUntouched) {
  // n = 1: the quotient is beyond the range.
  EXPECT_EQ(Solve(1, Make({{Epsilon()}}, {R("1.0E38")})).outcome, SolveOutcome::Overflow);
  // In the back substitution: 1E38 * 10.
  EXPECT_EQ(Solve(2, Make({{I(1), R("1.0E38")}, {I(0), I(1)}}, {I(0), I(10)})).outcome,
            SolveOutcome::Overflow);
  // In the elimination of the right-hand side only.
  EXPECT_EQ(Solve(2, Make({{I(1), I(0)}, {R("1.0E30"), I(1)}}, {R("1.0E30"), I(1)})).outcome,
            SolveOutcome::Overflow);
}

// The rounding of every step shows in the last bits: these two systems pin down the order of
// the operations of the elimination and of the back substitution.
TEST(SolveSystem, EliminationRoundsTheMultiplierFirst) {
  // f := (-a21) / a11 = -1/3 rounded; a22 := a22 + a12 * f; b2 := b2 + b1 * f.
  const Real6 f = Real6::Div(I(-1), I(3)).value;
  const Real6 a22 = Real6::Add(I(1), Real6::Mul(I(5), f).value).value;
  const Real6 b2 = Real6::Add(I(1), Real6::Mul(I(1), f).value).value;
  const Real6 x2 = Real6::Div(b2, a22).value;
  const Real6 x1 =
      Real6::Div(Real6::Sub(I(1), Real6::Add(Real6::Mul(I(5), x2).value, Real6()).value).value,
                 I(3))
          .value;
  // Dividing the product a21 * a12 by a11 instead would give another a22.
  ASSERT_FALSE(Real6::Sub(I(1), Real6::Div(I(5), I(3)).value).value == a22);
  ExpectSolution(Solve(2, Make({{I(3), I(5)}, {I(1), I(1)}}, {I(1), I(1)})), {x1, x2});
}

TEST(SolveSystem, BackSubstitutionSumsTheProductsInIncreasingColumnOrder) {
  // x2 = 1, x3 = x4 = 2^-40. s := a_km * x_m + s for m = 2, 3, 4: 1 + 2^-40 is a tie that
  // rounds to 1, and so does the next step, so x1 = 2 - 1 = 1. Summed from the right (or
  // subtracted from b1 one by one) the two small products would count: x1 = 1 - 2^-39.
  const Real6 tiny = Real6::Div(I(1), Real6::FromInt(std::int64_t{1} << 40)).value;
  ExpectSolution(Solve(4, Make({{I(1), I(1), I(1), I(1)},
                                {I(0), I(1), I(0), I(0)},
                                {I(0), I(0), I(1), I(0)},
                                {I(0), I(0), I(0), I(1)}},
                               {I(2), I(1), tiny, tiny})),
                 {I(1), I(1), tiny, tiny});
}

TEST(SolveSystem, EntriesOutsideTheProblemAreIgnored) {
  Problem p = Make({{I(2), I(1)}, {I(1), I(3)}}, {I(5), I(10)});
  for (int k = 3; k <= kMaxEquations; ++k) {
    p.a[1][k] = p.a[2][k] = p.a[k][1] = p.a[k][k] = R("1.0E38");
    p.b[k] = R("-1.0E38");
  }
  ExpectSolution(Solve(2, p), {I(1), I(3)});
}

TEST(SolveSystem, WorksOnItsOwnCopiesAndGivesXOnlyWhenSolved) {
  Problem p = Make({{I(1), I(1)}, {I(1), I(1)}}, {I(2), I(3)});
  p.a[3][3] = I(9);  // outside the 2 by 2 problem
  const SolveResult singular = SolveSystem(2, p.a, p.b);
  EXPECT_EQ(singular.outcome, SolveOutcome::NoSolution);
  EXPECT_EQ(singular.solution, Solution{});
  p.a[2][2] = I(2);
  const SolveResult solved = SolveSystem(2, p.a, p.b);
  EXPECT_EQ(solved.outcome, SolveOutcome::Solved);
  EXPECT_EQ(solved.solution[1], I(1));
  EXPECT_EQ(solved.solution[2], I(1));
  EXPECT_TRUE(solved.solution[3].IsZero());  // only entries 1..n are given
  EXPECT_TRUE(solved.solution[30].IsZero());
  // The caller's tables were copied: still the values given.
  EXPECT_EQ(p.a[2][1], I(1));
  EXPECT_EQ(p.a[3][3], I(9));
  EXPECT_EQ(p.b[2], I(3));
}

}  // namespace
}  // namespace solver
