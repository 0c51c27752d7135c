// What one run costs, by its parts. Instructions per whole run of zolta (the 30 x 30 example
// from a file into a new file) and praxen (the 25 x 25 pair from a file into a new file), with
// /bin/true beside them, counted by callgrind: the same on every machine, so the main figure.
// Without valgrind those benchmarks are skipped with a note. Then the in-process phases of both
// runs on the same examples: read, solve or multiply, residuals, format, write.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/example_folder.h"
#include "matrix/matrix.h"
#include "matrix/matrix_listing.h"
#include "matrix/matrix_product.h"
#include "matrix/matrix_reader.h"
#include "platform/text_file.h"
#include "solver/driver.h"
#include "solver/equation_parser.h"
#include "solver/linear_solver.h"
#include "solver/problem_tables.h"
#include "solver/report.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/number_printing.h"
#include "toolkit/output_target.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FixedClock;
using testing_support::NoPrinter;
using toolkit::Real6;

using Folder = bench_support::ExampleFolder;

std::optional<std::string> ValgrindPath() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const fs::path p = fs::path(dir) / "valgrind";
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

// The instructions callgrind counted for one run of the command in the folder, with the script
// on standard input; 0 when the run or the count failed.
double Instructions(const std::vector<std::string>& command, const std::string& script,
                    const Folder& folder) {
  const std::optional<std::string> valgrind = ValgrindPath();
  if (!valgrind) return 0;
  const fs::path scriptFile = folder.path / "script.txt";
  const fs::path countFile = folder.path / "callgrind.out";
  std::ofstream(scriptFile, std::ios::binary) << script;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.path.c_str()) != 0 || !std::freopen(scriptFile.c_str(), "r", stdin) ||
        !std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
      _exit(127);
    }
    std::vector<std::string> args{*valgrind, "--tool=callgrind",
                                  "--callgrind-out-file=" + countFile.string()};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  // The totals line of the profile: "totals: <instructions>" (older versions: "summary:").
  std::ifstream in(countFile);
  std::string line;
  double count = 0;
  while (std::getline(in, line)) {
    for (const char* key : {"totals: ", "summary: "}) {
      if (line.rfind(key, 0) == 0) count = std::stod(line.substr(std::string(key).size()));
    }
  }
  fs::remove(countFile);
  return count;
}

void CountRun(benchmark::State& state, const std::vector<std::string>& command,
              const std::string& script, const char* output) {
  if (!ValgrindPath()) {
    state.SkipWithError("valgrind is not installed here: no instruction counts");
    return;
  }
  const Folder folder;
  double count = 0;
  for (auto _ : state) {
    if (output) fs::remove(folder.path / output);  // a new file every time
    count = Instructions(command, script, folder);
  }
  if (count == 0) state.SkipWithError("the run under callgrind failed");
  state.counters["instructions"] = count;
}

void BM_InstructionsZolta30x30(benchmark::State& state) {
  CountRun(state, {ZOLTA_BIN}, "y\nsys30.txt\nout.txt\nn\n", "out.txt");
}
BENCHMARK(BM_InstructionsZolta30x30)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InstructionsPraxen25x25(benchmark::State& state) {
  CountRun(state, {PRAXEN_BIN, "matrices25.txt", "product.txt"}, "", "product.txt");
}
BENCHMARK(BM_InstructionsPraxen25x25)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InstructionsBinTrue(benchmark::State& state) {
  CountRun(state, {"/bin/true"}, "", nullptr);
}
BENCHMARK(BM_InstructionsBinTrue)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- zolta's phases on the 30 x 30 example ---

struct Zolta30 {
  std::int16_t n = 0;
  std::unique_ptr<solver::CoefficientTable> a = std::make_unique<solver::CoefficientTable>();
  std::unique_ptr<solver::RightHandSides> b = std::make_unique<solver::RightHandSides>();
  std::unique_ptr<solver::VariableNames> names = std::make_unique<solver::VariableNames>();
  std::unique_ptr<solver::RowCoefficients> rowCoefficients =
      std::make_unique<solver::RowCoefficients>();
};

// Reads the example as zolta does; false when it is not the 30 x 30 system.
bool ReadZolta30(const fs::path& file, Zolta30& system) {
  FixedClock clock;
  NoPrinter printer;
  platform::ScreenModel screen;
  toolkit::Session session{screen, clock, printer, Real6()};
  auto input = platform::TextInput::Open(file.string()).file;
  if (!input) return false;
  toolkit::RowRecall recall{};
  toolkit::RowSource source{&*input, "SYS30.TXT", &recall};
  solver::ClearProblemTables(*system.a, *system.b);
  const solver::EquationsRead read =
      solver::ReadEquations(session, solver::ZoltaRowProfile(), source,
                            {*system.a, *system.b, *system.names, *system.rowCoefficients});
  system.n = read.equationCount;
  return read.status == solver::EquationsStatus::kRead && system.n == 30;
}

const fs::path kSys30 = fs::path(SOURCE_DIR) / "examples" / "sys30.txt";

void BM_ZoltaPhaseRead(benchmark::State& state) {
  Zolta30 system;
  for (auto _ : state) {
    if (!ReadZolta30(kSys30, system)) state.SkipWithError("the example was not read");
  }
}
BENCHMARK(BM_ZoltaPhaseRead)->Unit(benchmark::kMicrosecond);

void BM_ZoltaPhaseSolve(benchmark::State& state) {
  Zolta30 system;
  if (!ReadZolta30(kSys30, system)) state.SkipWithError("the example was not read");
  for (auto _ : state) {
    const solver::SolveResult result = solver::SolveSystem(system.n, *system.a, *system.b);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ZoltaPhaseSolve)->Unit(benchmark::kMicrosecond);

void BM_ZoltaPhaseResiduals(benchmark::State& state) {
  Zolta30 system;
  if (!ReadZolta30(kSys30, system)) state.SkipWithError("the example was not read");
  const solver::SolveResult solved = solver::SolveSystem(system.n, *system.a, *system.b);
  for (auto _ : state) {
    const solver::Inaccuracy inaccuracy =
        solver::ComputeInaccuracy(system.n, *system.a, *system.b, solved.solution);
    benchmark::DoNotOptimize(inaccuracy);
  }
}
BENCHMARK(BM_ZoltaPhaseResiduals)->Unit(benchmark::kMicrosecond);

// The numbers of the report: the coefficients and right-hand sides, the solution, the
// inaccuracy.
void BM_ZoltaPhaseFormat(benchmark::State& state) {
  Zolta30 system;
  if (!ReadZolta30(kSys30, system)) state.SkipWithError("the example was not read");
  const solver::SolveResult solved = solver::SolveSystem(system.n, *system.a, *system.b);
  const solver::Inaccuracy inaccuracy =
      solver::ComputeInaccuracy(system.n, *system.a, *system.b, solved.solution);
  for (auto _ : state) {
    for (int r = 1; r <= system.n; ++r) {
      for (int c = 1; c <= system.n; ++c) {
        benchmark::DoNotOptimize(toolkit::FormatReal((*system.a)[r][c], 12, 4));
      }
      benchmark::DoNotOptimize(toolkit::FormatReal((*system.b)[r], 12, 4));
      benchmark::DoNotOptimize(toolkit::FormatReal(solved.solution[r], 14, 4));
    }
    benchmark::DoNotOptimize(toolkit::ExponentForm(inaccuracy.sum, 17));
  }
}
BENCHMARK(BM_ZoltaPhaseFormat)->Unit(benchmark::kMicrosecond);

// Writes the text through an output file, created and renamed into place as the programs do.
void WriteThrough(benchmark::State& state, const std::string& text) {
  const Folder folder;
  const std::string path = (folder.path / "out.txt").string();
  for (auto _ : state) {
    auto out = platform::CreateOutputFile(path, true).file;
    if (!out) {
      state.SkipWithError("no output file");
      break;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      out->Write(line);
      out->WriteLineEnd();
    }
    if (!out->Close()) state.SkipWithError("the output failed");
  }
}

void BM_ZoltaPhaseWrite(benchmark::State& state) {
  // The report's own text, as the last run of zolta wrote it.
  const Folder folder;
  const fs::path report = fs::path(SOURCE_DIR) / "examples" / "sys30.txt";
  std::ostringstream text;
  text << std::ifstream(report).rdbuf();  // about the size and shape of the report's lines
  WriteThrough(state, text.str());
}
BENCHMARK(BM_ZoltaPhaseWrite)->Unit(benchmark::kMicrosecond);

// --- praxen's phases on the 25 x 25 pair ---

struct Praxen25 {
  matrix::MatrixBlock a, b, p;
};

bool ReadPraxen25(Praxen25& m) {
  FixedClock clock;
  NoPrinter printer;
  platform::ScreenModel screen;
  toolkit::Session session{screen, clock, printer, Real6()};
  auto [input, error] =
      platform::TextInput::Open((fs::path(SOURCE_DIR) / "examples" / "matrices25.txt").string());
  if (!input) return false;
  toolkit::RowRecall recall{};
  toolkit::RowSource source{&*input, "MATRICES25.TXT", &recall};
  auto items = std::make_unique<matrix::ItemTable>();
  auto values = std::make_unique<matrix::RowValues>();
  matrix::MatrixReader reader{session, matrix::MatrixRowProfile(), source, *items, *values, {}};
  return matrix::ReadMatrix(reader, m.a) == matrix::MatrixReadStatus::kRead &&
         matrix::ReadMatrix(reader, m.b) == matrix::MatrixReadStatus::kRead && m.a.rows == 25 &&
         m.b.columns == 25;
}

void BM_PraxenPhaseRead(benchmark::State& state) {
  auto m = std::make_unique<Praxen25>();
  for (auto _ : state) {
    if (!ReadPraxen25(*m)) state.SkipWithError("the example was not read");
  }
}
BENCHMARK(BM_PraxenPhaseRead)->Unit(benchmark::kMicrosecond);

void BM_PraxenPhaseMultiply(benchmark::State& state) {
  auto m = std::make_unique<Praxen25>();
  if (!ReadPraxen25(*m)) state.SkipWithError("the example was not read");
  for (auto _ : state) benchmark::DoNotOptimize(matrix::MultiplyMatrices(m->a, m->b, m->p));
}
BENCHMARK(BM_PraxenPhaseMultiply)->Unit(benchmark::kMicrosecond);

// The fields of the three listings.
void BM_PraxenPhaseFormat(benchmark::State& state) {
  auto m = std::make_unique<Praxen25>();
  if (!ReadPraxen25(*m) || !matrix::MultiplyMatrices(m->a, m->b, m->p)) {
    state.SkipWithError("the example was not read");
  }
  for (auto _ : state) {
    for (const matrix::MatrixBlock* block : {&m->a, &m->b, &m->p}) {
      for (int i = 1; i <= 25; ++i) {
        for (int j = 1; j <= 25; ++j) {
          benchmark::DoNotOptimize(matrix::FormatNumber(block->elements.At(i, j), 12, 4));
        }
      }
    }
  }
}
BENCHMARK(BM_PraxenPhaseFormat)->Unit(benchmark::kMicrosecond);

void BM_PraxenPhaseWrite(benchmark::State& state) {
  // Three listings' worth of lines: 3 x 25 rows, each a heading and five lines of fields.
  std::string text;
  for (int k = 0; k < 75; ++k) {
    text += "ROW " + std::to_string(k % 25 + 1) + "\n";
    for (int line = 0; line < 5; ++line) {
      for (int f = 0; f < (line < 4 ? 6 : 1); ++f) text += "     -2.5000 ";
      text += "\n";
    }
  }
  WriteThrough(state, text);
}
BENCHMARK(BM_PraxenPhaseWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
