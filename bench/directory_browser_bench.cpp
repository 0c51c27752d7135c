// Listing a folder of 10 000 entries, with the heap in use measured while it runs: the listing
// writes each entry as it is found, so its memory must not grow with the entry count.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "platform/console.h"
#include "tests/support/test_doubles.h"
#include "toolkit/directory_browser.h"

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

}  // namespace

// Heap accounting for this program only: each block carries its size in front. Never inlined:
// inlined into a caller, g++ would see free() take what operator new returned and warn of a
// mismatch that is not there (the block is malloc's, 16 bytes before the pointer).
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* block = std::malloc(size + 16);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const long long now = liveBytes += static_cast<long long>(size);
  long long peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + 16;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - 16;
  liveBytes -= static_cast<long long>(*static_cast<std::size_t*>(block));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;

class NullConsole final : public platform::Console {
 public:
  void Write(std::string_view text) override { written += text.size(); }
  void WriteLineEnd() override { ++lines; }
  void Bell() override {}
  void MoveToColumn(int) override {}
  int Column() const override { return 1; }
  int Row() const override { return 1; }
  void ClearScreen() override {}
  void SetWindow(int, int) override {}
  void SetTextColor(int) override {}
  void SetTextBackground(int) override {}
  platform::CursorShape GetCursorShape() const override { return {}; }
  void SetCursorShape(platform::CursorShape) override {}
  bool EnterScreenMode() override { return true; }
  int ReadKey() override { return 13; }
  bool KeyWaiting() override { return false; }
  void FlushKeyboard() override {}
  std::optional<std::string> ReadPlainLine(int) override { return std::string(); }
  void SetInterruptKey(bool) override {}
  std::size_t written = 0;
  std::size_t lines = 0;
};

using testing_support::FixedClock;
using testing_support::NoPrinter;

// The benchmark's folders, removed at the end of the run.
struct Folders {
  std::map<int, fs::path> byCount;
  ~Folders() {
    std::error_code ec;
    for (const auto& [count, path] : byCount) fs::remove_all(path, ec);
  }
};

// A folder of n files named as DOS names would be, made once per size.
const fs::path& FolderOf(int n) {
  static Folders all;
  std::map<int, fs::path>& folders = all.byCount;
  auto it = folders.find(n);
  if (it != folders.end()) return it->second;
  fs::path folder = fs::temp_directory_path() / ("zp-bench-dir-" + std::to_string(n));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < n; ++i) std::ofstream(folder / ("F" + std::to_string(i) + ".DAT")) << "x";
  return folders.emplace(n, folder).first->second;
}

void BM_ListDirectory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string directory = FolderOf(n).string() + "/";
  NullConsole console;
  FixedClock clock;
  NoPrinter printer;
  toolkit::Session session{console, clock, printer, toolkit::Real6()};
  long long peakDuringListing = 0;
  for (auto _ : state) {
    const long long before = liveBytes.load();
    peakBytes = before;
    toolkit::ListDirectory(session, directory, "*.*", 80);
    peakDuringListing = std::max(peakDuringListing, peakBytes.load() - before);
  }
  state.counters["entries"] = n + 2;  // with "." and ".."
  state.counters["peak_heap_bytes"] = static_cast<double>(peakDuringListing);
  state.SetItemsProcessed(state.iterations() * (n + 2));
}
BENCHMARK(BM_ListDirectory)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
