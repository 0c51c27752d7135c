// Reading and parsing a dense 30-equation file, listing it into a report, and solving a 30 by
// 30 system.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/console_factory.h"
#include "platform/text_file.h"
#include "solver/equation_parser.h"
#include "solver/linear_solver.h"
#include "solver/problem_tables.h"
#include "solver/report.h"
#include "solver/run_state.h"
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
  // The fixed seed makes the text the same on each call, so both benchmarks that use it read the
  // same problem.
  std::mt19937 engine(7);
  std::uniform_int_distribution<int> digits(1, 99999);
  std::string text = "!!Dense problem of 30 equations\n";
  for (int r = 1; r <= 30; ++r) {
    for (int c = 1; c <= 30; ++c) {
      // The first term carries no sign; each later one takes plus or minus from the parity of a
      // draw.
      text += (c == 1 ? "  " : (digits(engine) % 2 ? " + " : " - "));
      // Two separate draws make the number: 45678 gives the whole part 45 and 12005 gives the
      // decimals 5, so the text is 45.5. The whole part is at most 99.
      text += std::to_string(digits(engine) / 1000) + "." + std::to_string(digits(engine) % 1000);
      text += "VAR" + std::to_string(c);
      // A continuation mark follows terms 5, 10, 15, 20 and 25. Term 30 gets none, because the
      // right-hand side must follow on the same line; an equation thus takes six lines.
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
  toolkit::RowRecall recall{};
  for (auto _ : state) {
    platform::ScreenModel screen;
    toolkit::Session session{screen, clock, printer, Real6()};
    auto [file, error] = platform::TextInput::Open(path.string());
    toolkit::RowSource source{&*file, "BENCH.TXT", &recall};
    solver::ClearProblemTables(coefficients, rightHandSides);
    const solver::EquationsRead read = solver::ReadEquations(
        session, profile, source, {coefficients, rightHandSides, names, rowCoefficients});
    if (read.status != solver::EquationsStatus::kRead || read.equationCount != 30)
      state.SkipWithError("the problem was not read");
    benchmark::DoNotOptimize(coefficients);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadEquations30)->Unit(benchmark::kMicrosecond);

// The equation listing of the dense problem (names, 900 coefficients, 30 right-hand sides)
// written into a report file on /dev/null.
void BM_EquationListing30(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "solver_bench_listing_30.txt";
  std::ofstream(path, std::ios::binary) << DenseProblem();
  FixedClock clock;
  NoPrinter printer;
  platform::ScreenModel screen;
  toolkit::Session session{screen, clock, printer, Real6()};
  auto coefficients = std::make_unique<solver::CoefficientTable>();
  auto rightHandSides = std::make_unique<solver::RightHandSides>();
  auto names = std::make_unique<solver::VariableNames>();
  auto rowCoefficients = std::make_unique<solver::RowCoefficients>();
  toolkit::RowRecall recall{};
  auto [file, error] = platform::TextInput::Open(path.string());
  toolkit::RowSource source{&*file, "BENCH.TXT", &recall};
  solver::ClearProblemTables(*coefficients, *rightHandSides);
  const solver::EquationsRead read =
      solver::ReadEquations(session, solver::ZoltaRowProfile([](toolkit::Session&) {}), source,
                            {*coefficients, *rightHandSides, *names, *rowCoefficients});
  std::filesystem::remove(path);
  if (read.status != solver::EquationsStatus::kRead || read.equationCount != 30) {
    state.SkipWithError("the problem was not read");
    return;
  }
  platform::ReportFailedWritesAsErrors();  // as zolta's start does
  solver::RunState run;
  run.outputToFile = true;
  run.outputFileName = "/dev/null";
  run.inputFileName = "BENCH.TXT";
  run.outputFile = platform::CreateTextFile("/dev/null").file;
  if (!run.outputFile) {
    state.SkipWithError("/dev/null cannot be written");
    return;
  }
  for (auto _ : state) {
    solver::ReportOutput out(session, run);
    solver::WriteEquationListing(out, {run.inputFileName, run.headerComment, false},
                                 {30, *coefficients, *rightHandSides, *names});
  }
}
BENCHMARK(BM_EquationListing30)->Unit(benchmark::kMicrosecond);

void BM_SolveSystem30(benchmark::State& state) {
  std::mt19937_64 engine(11);
  std::uniform_int_distribution<std::int64_t> numerator(-1000000, 1000000);
  auto entry = [&] {
    return Real6::Div(Real6::FromInt(numerator(engine)), Real6::FromInt(999983)).value;
  };
  auto a = std::make_unique<solver::CoefficientTable>();
  auto b = std::make_unique<solver::RightHandSides>();
  for (int r = 1; r <= 30; ++r) {
    for (int c = 1; c <= 30; ++c) (*a)[r][c] = entry();
    (*a)[r][r] = Real6::FromInt(40);
    (*b)[r] = entry();
  }
  solver::SolveOutcome outcome = solver::SolveOutcome::NoEquations;
  for (auto _ : state) {
    const solver::SolveResult result = solver::SolveSystem(30, *a, *b);
    outcome = result.outcome;
    benchmark::DoNotOptimize(result);
  }
  if (outcome != solver::SolveOutcome::Solved) state.SkipWithError("not solved");
}
BENCHMARK(BM_SolveSystem30)->Unit(benchmark::kMicrosecond);

}  // namespace
