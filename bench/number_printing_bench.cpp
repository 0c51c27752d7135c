// FormatReal beside the C library's formatting of a double of the same value.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "toolkit/number_printing.h"

namespace {

using toolkit::Real6;

// BM_FormatReal, BM_ExponentForm17 and BM_SnprintfDouble run over this one list, so their rates
// per value can be compared. It mixes zero, both signs and magnitudes from 1.0E-30 to 5.0E37.
const std::vector<const char*> kValues = {"0",      "1",          "-2.5",      "999999.4",
                                          "0.005",  "12345.6789", "-0.000045", "1.0E-30",
                                          "3.0E20", "5.0E37"};

void BM_FormatReal(benchmark::State& state) {
  std::vector<Real6> values;
  // The texts are converted before the timed loop, so only the formatting is measured.
  for (const char* text : kValues) values.push_back(Real6::Constant(text));
  for (auto _ : state) {
    for (Real6 v : values) benchmark::DoNotOptimize(toolkit::FormatReal(v, 12, 4));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatReal);

void BM_ExponentForm17(benchmark::State& state) {
  std::vector<Real6> values;
  for (const char* text : kValues) values.push_back(Real6::Constant(text));
  for (auto _ : state) {
    for (Real6 v : values) benchmark::DoNotOptimize(toolkit::ExponentForm(v, 17));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_ExponentForm17);

// The fixed form of the matrix listing alone.
void BM_FixedForm(benchmark::State& state) {
  std::vector<Real6> values;
  // Written with four decimals, the longest of these is 999999.4000 with 11 characters, so they
  // all fit a width of 12.
  for (const char* text :
       {"0", "1", "-2.5", "999999.4", "12345.6789", "-0.000045", "0.02", "-999.125"}) {
    values.push_back(Real6::Constant(text));
  }
  for (auto _ : state) {
    for (Real6 v : values) benchmark::DoNotOptimize(toolkit::FixedForm(v, 12, 4));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FixedForm);

// Magnitudes below about 1E-27 in the exponent form: the significand times a power of five
// beyond 128 bits.
void BM_ExponentForm17Tiny(benchmark::State& state) {
  std::vector<Real6> values;
  for (const char* text : {"1.0E-30", "-3.3E-28", "7.77E-35", "2.0E-38"})
    values.push_back(Real6::Constant(text));
  for (auto _ : state) {
    for (Real6 v : values) benchmark::DoNotOptimize(toolkit::ExponentForm(v, 17));
  }
  // Four values an iteration here against ten in BM_ExponentForm17: compare the two by items per
  // second, not by iteration time.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_ExponentForm17Tiny);

void BM_SnprintfDouble(benchmark::State& state) {
  std::vector<double> values;
  // The double is taken from the Real6 and not from the text, so both sides format the value that
  // Real6 holds after its own rounding.
  for (const char* text : kValues) values.push_back(Real6::Constant(text).ToDouble());
  // The longest text is 5.0E37: 38 digits, the point and four decimals make 43 characters and a
  // terminator.
  char buffer[512];
  for (auto _ : state) {
    for (double v : values) {
      std::snprintf(buffer, sizeof buffer, "%12.4f", v);
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_SnprintfDouble);

}  // namespace
