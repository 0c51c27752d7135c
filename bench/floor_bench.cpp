// Start to result against the floor of a process. Whole processes: zolta solving the 30 x 30
// example from a file into a new file, and praxen multiplying the 25 x 25 pair from a file into
// a new file, each run interleaved with /bin/true spawned the same way (posix_spawn, the script
// on standard input, standard output to /dev/null). In one process: a whole zolta run of the
// 30 x 30 example to NUL, interleaved with SolveSystem alone on the same system.
// Each benchmark reports the medians of both sides and their ratio, side by side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/example_folder.h"
#include "platform/console_factory.h"
#include "platform/host.h"
#include "platform/stream_console.h"
#include "platform/text_file.h"
#include "solver/driver.h"
#include "solver/equation_parser.h"
#include "solver/linear_solver.h"
#include "solver/problem_tables.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testing_support::FixedClock;
using testing_support::NoPrinter;

using Folder = bench_support::ExampleFolder;

// Spawns the program in the folder with the script on its standard input (a pipe) and its
// output to /dev/null; the exit code, -1 when it did not end normally.
int Spawn(const std::vector<std::string>& argv, const std::string& script, const fs::path& cwd) {
  int in[2];
  if (pipe(in) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[0]);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // This process ignores SIGPIPE (a floor program need not read its script); the child must
  // not inherit that.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // The script is small: it fits into the pipe at once. A program that ends without reading it
  // (the floor) makes the write fail, which is no fault of the run.
  if (spawned == 0) benchmark::DoNotOptimize(write(in[1], script.data(), script.size()));
  close(in[1]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// A write into the pipe of a program that has already ended fails instead of ending this one.
const bool kPipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

template <typename F>
double Microseconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Times the subject and the floor in turns; the iteration time is the subject's. The counters
// are the medians of both and the ratio of the medians. The tidying after each subject (checking
// its result, removing the file it made) is the harness's own work and is not timed.
template <typename Subject, typename Floor, typename Tidy>
void Interleave(benchmark::State& state, const char* floorName, Subject&& subject, Floor&& floor,
                Tidy&& tidy) {
  if (!kPipeSignalIgnored) state.SkipWithError("SIGPIPE cannot be ignored");
  std::vector<double> subjectTimes, floorTimes;
  for (auto _ : state) {
    bool ok = true;
    const double t = Microseconds([&] { ok = subject(); });
    ok = tidy() && ok;
    state.SetIterationTime(t * 1e-6);
    floorTimes.push_back(Microseconds([&] { ok = floor() && ok; }));
    subjectTimes.push_back(t);
    if (!ok) {
      state.SkipWithError("a run failed");
      break;
    }
  }
  const double s = Median(subjectTimes), f = Median(floorTimes);
  state.counters["median_us"] = s;
  state.counters[std::string(floorName) + "_us"] = f;
  state.counters["ratio"] = f > 0 ? s / f : 0;
}

bool RunTrue(const Folder& folder, const std::string& script) {
  return Spawn({"/bin/true"}, script, folder.path) == 0;
}

void BM_Zolta30x30FileToNewFile(benchmark::State& state) {
  const Folder folder;
  const std::string script = "y\nsys30.txt\nout.txt\nn\n";
  Interleave(
      state, "true", [&] { return Spawn({ZOLTA_BIN}, script, folder.path) == 0; },
      [&] { return RunTrue(folder, script); },
      // A new file every time: no overwrite question.
      [&] { return fs::remove(folder.path / "out.txt"); });
}
BENCHMARK(BM_Zolta30x30FileToNewFile)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

void BM_Praxen25x25FileToNewFile(benchmark::State& state) {
  const Folder folder;
  Interleave(
      state, "true",
      [&] {
        return Spawn({PRAXEN_BIN, "matrices25.txt", "product.txt"}, "", folder.path) == 0;
      },
      [&] { return RunTrue(folder, ""); }, [&] { return fs::remove(folder.path / "product.txt"); });
}
BENCHMARK(BM_Praxen25x25FileToNewFile)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

// The 30 x 30 example as zolta reads it.
struct System30 {
  std::int16_t n = 0;
  solver::CoefficientTable coefficients;
  solver::RightHandSides rightHandSides;
};

std::optional<System30> ReadSystem30(const fs::path& file) {
  FixedClock clock;
  NoPrinter printer;
  platform::ScreenModel screen;
  toolkit::Session session{screen, clock, printer, toolkit::Real6()};
  auto [input, error] = platform::TextInput::Open(file.string());
  if (!input) return std::nullopt;
  toolkit::RowRecall recall{};
  toolkit::RowSource source{&*input, "SYS30.TXT", &recall};
  auto names = std::make_unique<solver::VariableNames>();
  auto rowCoefficients = std::make_unique<solver::RowCoefficients>();
  System30 system;
  solver::ClearProblemTables(system.coefficients, system.rightHandSides);
  const solver::EquationsRead read =
      solver::ReadEquations(session, solver::ZoltaRowProfile(), source,
                            {system.coefficients, system.rightHandSides, *names, *rowCoefficients});
  system.n = read.equationCount;
  if (read.status != solver::EquationsStatus::kRead || system.n != 30) return std::nullopt;
  return system;
}

// One zolta run in this process: the script from a pipe, the screen to /dev/null.
bool RunZoltaInProcess(const std::string& script, int nullFd) {
  int in[2];
  if (pipe(in) != 0) return false;
  const bool written =
      write(in[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
  close(in[1]);
  int code = -1;
  {
    platform::StreamConsole console(in[0], nullFd);
    platform::SystemClock clock;
    NoPrinter printer;
    platform::Host host{console, clock, printer, platform::LargestFreeBlock};
    solver::Driver driver(host);
    try {
      code = platform::ExitCode(driver.Run({}));
    } catch (const toolkit::ProgramExit& exit) {
      code = exit.exitCode;
    }
  }
  close(in[0]);
  return written && code == 0;
}

void BM_ZoltaCycleVsSolveSystem(benchmark::State& state) {
  const Folder folder;
  const fs::path before = fs::current_path();
  fs::current_path(folder.path);  // zolta names its files relative to the working folder
  const std::optional<System30> system = ReadSystem30(folder.path / "sys30.txt");
  const int nullFd = open("/dev/null", O_WRONLY);
  platform::ReportFailedWritesAsErrors();  // as zolta's start does
  if (!system || nullFd < 0) {
    state.SkipWithError("the example was not read");
  } else {
    // NUL exists, so the overwrite question comes and is answered yes.
    const std::string script = "y\nsys30.txt\nNUL\ny\nn\n";
    Interleave(
        state, "solve_system", [&] { return RunZoltaInProcess(script, nullFd); },
        [&] {
          const solver::SolveResult result =
              solver::SolveSystem(system->n, system->coefficients, system->rightHandSides);
          benchmark::DoNotOptimize(result);
          return result.outcome == solver::SolveOutcome::Solved;
        },
        [] { return true; });
  }
  if (nullFd >= 0) close(nullFd);
  fs::current_path(before);
}
BENCHMARK(BM_ZoltaCycleVsSolveSystem)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
