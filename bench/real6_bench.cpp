// Real6 + * / beside the same work in host double: element by element over 1024 operand pairs
// of mixed signs and magnitudes, and a dependent chain (each result feeds the next operation).
#include "toolkit/real6.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using toolkit::Real6;

namespace {

// The operand tables, the outputs and the chains all have this length, so one iteration counts as
// 1024 items in every benchmark here.
constexpr std::size_t kCount = 1024;

// da[i] and db[i] hold the values of a[i] and b[i]; the four vectors must stay equally long, as
// the loops index them together.
struct Operands {
  std::vector<Real6> a, b;
  std::vector<double> da, db;
};

const Operands& TheOperands() {
  // Built once, on the first call. The callers fetch it ahead of their timed loops, and the fixed
  // seed gives the same operands in every run.
  static const Operands operands = [] {
    Operands o;
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<std::int64_t> whole(-1000000, 1000000);
    std::uniform_int_distribution<std::int64_t> scale(1, 1000);
    for (std::size_t i = 0; i < kCount; ++i) {
      // For each i the numerator and the divisor of a are drawn before those of b; another order
      // of draws would change the whole data set.
      for (auto* v : {&o.a, &o.b}) {
        std::int64_t n = whole(rng);
        // A zero is replaced by 1, because b also serves as the divisor in the division
        // benchmarks. Magnitudes therefore run from 1/1000 up to 1000000: a numerator of -500000
        // over 250 gives -2000.
        if (n == 0) n = 1;
        const Real6 x = Real6::Div(Real6::FromInt(n), Real6::FromInt(scale(rng))).value;
        v->push_back(x);
      }
      o.da.push_back(o.a.back().ToDouble());
      o.db.push_back(o.b.back().ToDouble());
    }
    return o;
  }();
  return operands;
}

// The operation is a template argument, so its target is fixed at compile time and the loop needs
// no call through a run-time pointer.
template <Real6::Result (*Op)(Real6, Real6)>
void Real6Elementwise(benchmark::State& state) {
  const Operands& o = TheOperands();
  std::vector<Real6> out(kCount);
  for (auto _ : state) {
    bool overflow = false;
    for (std::size_t i = 0; i < kCount; ++i) {
      const Real6::Result r = Op(o.a[i], o.b[i]);
      out[i] = r.value;
      // The flags are gathered and handed to DoNotOptimize below, so the compiler cannot drop the
      // overflow test from the measured work. The result is not examined.
      overflow |= r.overflow;
    }
    // Making the array's address visible and then clobbering memory forces the stores into out;
    // otherwise the loop could be removed as unused.
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(overflow);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// The double loop as the compiler likes it (vectorised where it can).
template <typename Op>
void DoubleElementwise(benchmark::State& state, Op op) {
  const Operands& o = TheOperands();
  std::vector<double> out(kCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = op(o.da[i], o.db[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// The same loop one double operation at a time, as Real6 must go: each result passes through
// a register the compiler may not look into, which keeps it from vectorising.
template <typename Op>
void DoubleScalarElementwise(benchmark::State& state, Op op) {
  const Operands& o = TheOperands();
  std::vector<double> out(kCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) {
      double r = op(o.da[i], o.db[i]);
      // The asm emits no instruction, but "+x" declares r as both read and written in an SSE
      // register, so this builds for x86 only.
      asm volatile("" : "+x"(r));
      out[i] = r;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// Dependent chains: x := x op b[i], with b chosen so that x stays in range (|b| near 1 for * and
// /).
template <Real6::Result (*Op)(Real6, Real6)>
void Real6Chain(benchmark::State& state, const std::vector<Real6>& b) {
  for (auto _ : state) {
    // Each iteration starts again from 3, so x cannot drift over the run. As every step waits for
    // the one before, this measures latency, while the elementwise loops let operations overlap.
    Real6 x = Real6::FromInt(3);
    bool overflow = false;
    for (std::size_t i = 0; i < kCount; ++i) {
      const Real6::Result r = Op(x, b[i]);
      x = r.value;
      overflow |= r.overflow;
    }
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(overflow);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

template <typename Op>
void DoubleChain(benchmark::State& state, const std::vector<double>& b, Op op) {
  for (auto _ : state) {
    double x = 3.0;
    for (std::size_t i = 0; i < kCount; ++i) x = op(x, b[i]);
    // Keeping the final x is enough: it depends on every step of the chain.
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// Factors within a few per cent of 1, alternating above and below.
const std::vector<Real6>& NearOne() {
  static const std::vector<Real6> v = [] {
    std::vector<Real6> out;
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> d(-30000, 30000);
    for (std::size_t i = 0; i < kCount; ++i) {
      // A draw of 15000 gives 1.015, and the limits are 0.97 and 1.03. Even 1024 factors all at
      // one limit, multiplied or divided into the starting 3, keep x between about 8E-14 and
      // 1.1E14.
      out.push_back(Real6::Div(Real6::FromInt(1000000 + d(rng)), Real6::FromInt(1000000)).value);
    }
    return out;
  }();
  return v;
}

std::vector<double> AsDoubles(const std::vector<Real6>& v) {
  std::vector<double> out;
  for (const Real6 x : v) out.push_back(x.ToDouble());
  return out;
}

void BM_Real6Add(benchmark::State& s) { Real6Elementwise<Real6::Add>(s); }
void BM_DoubleAdd(benchmark::State& s) {
  DoubleElementwise(s, [](double x, double y) { return x + y; });
}
void BM_DoubleScalarAdd(benchmark::State& s) {
  DoubleScalarElementwise(s, [](double x, double y) { return x + y; });
}
void BM_DoubleScalarMul(benchmark::State& s) {
  DoubleScalarElementwise(s, [](double x, double y) { return x * y; });
}
void BM_DoubleScalarDiv(benchmark::State& s) {
  DoubleScalarElementwise(s, [](double x, double y) { return x / y; });
}
void BM_Real6Mul(benchmark::State& s) { Real6Elementwise<Real6::Mul>(s); }
void BM_DoubleMul(benchmark::State& s) {
  DoubleElementwise(s, [](double x, double y) { return x * y; });
}
void BM_Real6Div(benchmark::State& s) { Real6Elementwise<Real6::Div>(s); }
void BM_DoubleDiv(benchmark::State& s) {
  DoubleElementwise(s, [](double x, double y) { return x / y; });
}

// Plain operands serve here: |b| is at most 1000000, so 1024 additions keep |x| below about
// 1.03E9.
void BM_Real6AddChain(benchmark::State& s) { Real6Chain<Real6::Add>(s, TheOperands().b); }
void BM_DoubleAddChain(benchmark::State& s) {
  DoubleChain(s, TheOperands().db, [](double x, double y) { return x + y; });
}
void BM_Real6MulChain(benchmark::State& s) { Real6Chain<Real6::Mul>(s, NearOne()); }
void BM_DoubleMulChain(benchmark::State& s) {
  // Static, so the conversion is done once although the library may call this function several
  // times to settle the iteration count.
  static const std::vector<double> b = AsDoubles(NearOne());
  DoubleChain(s, b, [](double x, double y) { return x * y; });
}
void BM_Real6DivChain(benchmark::State& s) { Real6Chain<Real6::Div>(s, NearOne()); }
void BM_DoubleDivChain(benchmark::State& s) {
  static const std::vector<double> b = AsDoubles(NearOne());
  DoubleChain(s, b, [](double x, double y) { return x / y; });
}

}  // namespace

BENCHMARK(BM_Real6Add);
BENCHMARK(BM_DoubleAdd);
BENCHMARK(BM_DoubleScalarAdd);
BENCHMARK(BM_Real6Mul);
BENCHMARK(BM_DoubleMul);
BENCHMARK(BM_DoubleScalarMul);
BENCHMARK(BM_Real6Div);
BENCHMARK(BM_DoubleDiv);
BENCHMARK(BM_DoubleScalarDiv);
// The chains have no scalar double variant: each step needs the last result, which already keeps
// the operations one after another.
BENCHMARK(BM_Real6AddChain);
BENCHMARK(BM_DoubleAddChain);
BENCHMARK(BM_Real6MulChain);
BENCHMARK(BM_DoubleMulChain);
BENCHMARK(BM_Real6DivChain);
BENCHMARK(BM_DoubleDivChain);
