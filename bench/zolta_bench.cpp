// zolta end to end, as a process: solving the 30 x 30 example from a file into a file, against
// starting and ending the program on an empty problem ("NO TASK"). The script goes in through a
// pipe (stream mode) and the transcript comes back through one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The processor time of the runs of zolta so far (user and system).
double childCpuSeconds = 0;

// Runs zolta with the script on its standard input; returns its exit code.
int RunZolta(const std::string& script) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execl(ZOLTA_BIN, ZOLTA_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The script is small: it fits into the pipe at once.
  const ssize_t written = write(in[1], script.data(), script.size());
  if (written != static_cast<ssize_t>(script.size())) std::abort();
  close(in[1]);
  char buffer[65536];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  childCpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Files {
  std::filesystem::path dir;
  std::string input;
  std::string output;
  std::string empty;

  Files() {
    char pattern[] = "/tmp/zolta-bench-XXXXXX";
    dir = mkdtemp(pattern);
    input = (dir / "sys30.txt").string();
    output = (dir / "out.txt").string();
    empty = (dir / "empty.txt").string();
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/examples/sys30.txt", input);
    std::ofstream(output) << "old\n";  // so that every run answers the same overwrite question
    std::ofstream(empty) << "END\n";
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

// Times whole runs; the counter child_cpu_ms is zolta's own processor time per run, which the
// load of the machine disturbs less than the wall-clock time.
void Measure(benchmark::State& state, const std::string& script) {
  childCpuSeconds = 0;
  for (auto _ : state) {
    if (RunZolta(script) != 0) state.SkipWithError("zolta failed");
  }
  state.counters["child_cpu_ms"] =
      benchmark::Counter(childCpuSeconds * 1e3 / static_cast<double>(state.iterations()));
}

void BM_Solve30x30FileToFile(benchmark::State& state) {
  const Files& files = TheFiles();
  const std::string script = "y\n" + files.input + "\n" + files.output + "\ny\nn\n";
  Measure(state, script);
}
BENCHMARK(BM_Solve30x30FileToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoTask(benchmark::State& state) {
  const Files& files = TheFiles();
  const std::string script = "y\n" + files.empty + "\n";
  Measure(state, script);
}
BENCHMARK(BM_NoTask)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
