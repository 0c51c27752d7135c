// Time from a key code to the redrawn row in the screen model, on a full line: a prompt of 10
// characters and 69 characters of text (last column 79).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/line_editor.h"

namespace {

using testing_support::FixedClock;
using testing_support::NoPrinter;

const toolkit::CountedString kPrompt = "0123456789";
const std::string kUp("\0\x48", 2), kEnd("\0\x4f", 2), kHome("\0\x47", 2), kDel("\0\x53", 2);

// Runs one EDREADLN call over the keys per iteration; reports the time per key.
void RunKeys(benchmark::State& state, const std::string& keys, int keyCount,
             const toolkit::CountedString& recall) {
  FixedClock clock;
  NoPrinter printer;
  for (auto _ : state) {
    state.PauseTiming();
    platform::ScreenModel screen(keys);
    toolkit::Session session{screen, clock, printer, toolkit::Real6()};
    state.ResumeTiming();
    toolkit::EditedLine line = toolkit::EDREADLN(session, kPrompt, recall, 79);
    benchmark::DoNotOptimize(line);
  }
  state.counters["per_key"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * keyCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Typing the line full: each character rewrites the text behind the prompt.
void BM_TypeFullLine(benchmark::State& state) {
  const std::string keys = std::string(69, 'x') + "\r";
  RunKeys(state, keys, 70, "");
}
BENCHMARK(BM_TypeFullLine);

// A full line edited: every BackSpace redraws the whole row, every character rewrites the text.
void BM_EditFullLine(benchmark::State& state) {
  std::string keys = kUp;
  int count = 1;
  for (int i = 0; i < 30; ++i) {
    keys += std::string(1, '\b') + "y";
    count += 2;
  }
  for (int i = 0; i < 10; ++i) {
    keys += kHome + kDel + kEnd + "z";
    count += 4;
  }
  keys += "\r";
  RunKeys(state, keys, count + 1, std::string(69, 'r'));
}
BENCHMARK(BM_EditFullLine);

}  // namespace
