// praxen end to end through pipes: two 25 by 25 matrices from a file into a file, against the
// run on a file whose first matrix is empty (start-up and end alone). Goal: at most twice.
// Also the product and the item conversion in-process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/matrix_listing.h"
#include "matrix/matrix_product.h"
#include "matrix/number_syntax.h"
#include "toolkit/real6.h"

namespace {

namespace fs = std::filesystem;

// Runs praxen with the arguments in the folder, standard input and output on pipes to
// /dev/null (stream mode); the exit code.
int RunPraxen(const std::vector<std::string>& args, const fs::path& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    int in[2];
    if (null < 0 || pipe(in) != 0 || chdir(cwd.c_str()) != 0) _exit(127);
    close(in[1]);  // the input is empty: the run must not wait for keys
    dup2(in[0], 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(PRAXEN_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PRAXEN_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "praxen-bench-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

void BM_Praxen25x25FileToFile(benchmark::State& state) {
  Folder folder;
  const std::string input = std::string(SOURCE_DIR) + "/examples/matrices25.txt";
  for (auto _ : state) {
    // A product left by the last run would bring the overwrite question.
    fs::remove(folder.path / "product.txt");
    if (RunPraxen({input, "product.txt"}, folder.path) != 0) state.SkipWithError("run failed");
  }
  if (!fs::exists(folder.path / "product.txt")) state.SkipWithError("no product written");
}
BENCHMARK(BM_Praxen25x25FileToFile)->Unit(benchmark::kMillisecond);

void BM_PraxenEmptyFirstMatrix(benchmark::State& state) {
  Folder folder;
  std::ofstream(folder.path / "empty.txt") << "END\n";
  for (auto _ : state) {
    fs::remove(folder.path / "product.txt");
    // No matrix: the run ends without its job, status 1.
    if (RunPraxen({"empty.txt", "product.txt"}, folder.path) != 1)
      state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_PraxenEmptyFirstMatrix)->Unit(benchmark::kMillisecond);

void BM_Multiply25x25(benchmark::State& state) {
  matrix::MatrixBlock a, b, p;
  a.rows = a.columns = b.rows = b.columns = 25;
  for (int i = 1; i <= 25; ++i) {
    for (int j = 1; j <= 25; ++j) {
      a.elements.At(i, j) = toolkit::Real6::FromInt((i * 7 + j * 3) % 19 - 9);
      b.elements.At(i, j) = toolkit::Real6::FromInt((i * 5 + j * 11) % 23 - 11);
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(matrix::MultiplyMatrices(a, b, p));
  }
}
BENCHMARK(BM_Multiply25x25);

void BM_ConvertItem(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(matrix::ConvertNumber("-1234.5678E-3"));
  }
}
BENCHMARK(BM_ConvertItem);

void BM_FormatNumber(benchmark::State& state) {
  const toolkit::Real6 value = toolkit::Real6::Constant("-1234.5678");
  for (auto _ : state) {
    benchmark::DoNotOptimize(matrix::FormatNumber(value, 12, 4));
  }
}
BENCHMARK(BM_FormatNumber);

}  // namespace
