// Reading and parsing a dense 30-equation file, and solving a 30 by 30 system.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/text_file.h"
#include "solver/equation_parser.h"
#include "solver/linear_solver.h"
#include "solver/problem_tables.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace {

using toolkit::Real6;

using testing_support::FixedClock;
using testing_support::NoPrinter;

// 30 equations, each naming all 30 variables with a decimal coefficient, five terms a line.
std::string DenseProblem() {
  std::mt19937 engine(7);
  std::uniform_int_distribution<int> digits(1, 99999);
  std::string text = "!!Dense problem of 30 equations\n";
  for (int r = 1; r <= 30; ++r) {
    for (int c = 1; c <= 30; ++c) {
      text += (c == 1 ? "  " : (digits(engine) % 2 ? " + " : " - "));
      text += std::to_string(digits(engine) / 1000) + "." + std::to_string(digits(engine) % 1000);
      text += "VAR" + std::to_string(c);
      if (c % 5 == 0 && c < 30) text += " &\n";
    }
    text += " = " + std::to_string(digits(engine)) + ".25   ! row " + std::to_string(r) + "\n";
  }
  return text + "END\n";
}

void BM_ReadEquations30(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "solver_bench_30.txt";
  std::ofstream(path, std::ios::binary) << DenseProblem();
  FixedClock clock;
  NoPrinter printer;
  const toolkit::RowReaderProfile profile = solver::ZoltaRowProfile([](toolkit::Session&) {});
  solver::CoefficientTable coefficients;
  solver::RightHandSides rightHandSides;
  solver::VariableNames names;
  solver::RowCoefficients rowCoefficients;
  solver::RowNames rowNames;
  toolkit::RowRecall recall{};
  for (auto _ : state) {
    platform::ScreenModel screen;
    toolkit::Session session{screen, clock, printer, Real6(), {}};
    platform::IoError error;
    std::optional<platform::TextInput> file = platform::TextInput::Open(path.string(), error);
    toolkit::RowSource source{&*file, "BENCH.TXT", &recall};
    solver::ClearProblemTables(coefficients, rightHandSides);
    const solver::EquationsRead read =
        solver::ReadEquations(session, profile, source, true,
                              {coefficients, rightHandSides, names, rowCoefficients, rowNames});
    if (read.status != solver::EquationsStatus::kRead || read.equationCount != 30)
      state.SkipWithError("the problem was not read");
    benchmark::DoNotOptimize(coefficients);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadEquations30)->Unit(benchmark::kMicrosecond);

void BM_SolveLinear30(benchmark::State& state) {
  std::mt19937_64 engine(11);
  std::uniform_int_distribution<std::int64_t> numerator(-1000000, 1000000);
  auto entry = [&] {
    return Real6::Div(Real6::FromInt(numerator(engine)), Real6::FromInt(999983)).value;
  };
  solver::LinearTable a;
  solver::LinearVector b;
  for (int r = 1; r <= 30; ++r) {
    for (int c = 1; c <= 30; ++c) a[r][c] = entry();
    a[r][r] = Real6::FromInt(40);
    b[r] = entry();
  }
  solver::LinearVector x;
  solver::SolveOutcome outcome = solver::SolveOutcome::NoEquations;
  for (auto _ : state) {
    solver::SolveLinear(30, a, b, x, outcome);
    benchmark::DoNotOptimize(x);
  }
  if (outcome != solver::SolveOutcome::Solved) state.SkipWithError("not solved");
}
BENCHMARK(BM_SolveLinear30)->Unit(benchmark::kMicrosecond);

}  // namespace
