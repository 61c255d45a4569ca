// The floor each benchmark case is measured against, in core cycles per
// computed sample (bench/README.md says how each is derived): the latency of
// the chain of dependent operations that every sample must wait for, or for
// the dominant cycle the issue rate of its power loop, whichever is longer.
// The latencies are measured on the machine that runs the benchmark.
#ifndef VANTREL_BENCH_FLOORS_H
#define VANTREL_BENCH_FLOORS_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_cases.h"
#include "griffiths/power_response.h"

namespace vantrel_bench {

struct Machine {
  double ghz = 0;            // cycles per nanosecond, 0 if unknown
  double add = 0;            // latency of a double addition, cycles
  double multiply = 0;       // of a double multiplication
  double filter_chain = 0;   // widen a float, multiply, add, add, round to float
  vantrel::Kernel kernel = vantrel::Kernel::kSse2;  // as the library chooses it now
  int lanes = 2;             // doubles a vector of that kernel holds
};

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// Nanoseconds per round of a chain that `body` runs 16 links of, the best of
// five tries.
template <class Body>
double NanosecondsPerLink(Body body) {
  constexpr long kRounds = 1000000;
  double best = 1e30;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    body(kRounds);
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count() / (16.0 * kRounds));
  }
  return best;
}

#define VANTREL_BENCH_X16(s) s s s s s s s s s s s s s s s s

inline Machine MeasureMachine(double ghz) {
  Machine m;
  m.ghz = ghz;
  m.kernel = vantrel::ChooseKernel();
  m.lanes = vantrel::LayoutOf(m.kernel).lanes;
  if (ghz <= 0) return m;
  m.add = ghz * NanosecondsPerLink([](long rounds) {
    double x = 1.0;
    const double y = 1e-300;
    for (long r = 0; r < rounds; ++r)
      asm volatile(VANTREL_BENCH_X16("addsd %1, %0\n\t") : "+x"(x) : "x"(y));
  });
  m.multiply = ghz * NanosecondsPerLink([](long rounds) {
    double x = 1.0;
    const double y = 1.0;
    for (long r = 0; r < rounds; ++r)
      asm volatile(VANTREL_BENCH_X16("mulsd %1, %0\n\t") : "+x"(x) : "x"(y));
  });
  m.filter_chain = ghz * NanosecondsPerLink([](long rounds) {
    float f = 1.0f;
    double t = 0.0;
    const double c = 0.5, d = 0.25;
    for (long r = 0; r < rounds; ++r)
      asm volatile(VANTREL_BENCH_X16("cvtss2sd %0, %1\n\tmulsd %2, %1\n\taddsd %3, %1\n\t"
                                     "addsd %3, %1\n\tcvtsd2ss %1, %0\n\t")
                   : "+x"(f), "+x"(t)
                   : "x"(c), "x"(d));
  });
  return m;
}
#undef VANTREL_BENCH_X16
#else
inline Machine MeasureMachine(double ghz) {
  Machine m;
  m.ghz = ghz;
  return m;
}
#endif

// The integers of a case's parameters, "10,48,40,1".
inline std::vector<int> Arguments(const std::string& parameters) {
  std::vector<int> values;
  std::size_t at = 0;
  while (at < parameters.size()) {
    const std::size_t comma = parameters.find(',', at);
    values.push_back(std::stoi(parameters.substr(at, comma - at)));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return values;
}

// The adaptive front end's chain per computed sample: the step (subtract,
// multiply), the first coefficient's adaptation (multiply, add) and product
// (multiply), the ordered sum of the other terms (Length - 2 additions after
// the first) and the last term's: 3 multiplications and Length + 1
// additions.
inline double AdaptationChain(const Machine& m, int Length) {
  return 3 * m.multiply + (Length + 1) * m.add;
}

// Cycles per computed sample, 0 when the machine's latencies are unknown.
inline double FloorCycles(const BenchCase& c, const Machine& m) {
  if (m.add <= 0) return 0;
  const std::vector<int> a = Arguments(c.parameters);
  if (c.function == "Highpass" || c.function == "SuperSmoother") return m.filter_chain;
  if (c.function == "SimplePredictor") return 2 * m.filter_chain;  // one pass per filter
  if (c.function == "GriffithsPredictor") return AdaptationChain(m, a[2]);
  if (c.function == "GriffithsDominantCycle") {
    // One vector of cosines and one of sines per tap and vector of periods:
    // two loads, two multiplications and two additions, at two of each a
    // cycle.
    const int periods = a[1] - a[0] + 1;
    const int vectors = (periods + m.lanes - 1) / m.lanes;
    return std::max(static_cast<double>(vectors) * a[2], AdaptationChain(m, a[2]));
  }
  return 0;
}

inline void PrintMachine(const Machine& m) {
  if (m.add <= 0) return;
  std::printf("Floors: kernel %s (%d lanes); latencies measured here: add %.2f, multiply %.2f, "
              "widen-multiply-add-add-round %.2f cycles (bench/README.md)\n",
              vantrel::KernelName(m.kernel), m.lanes, m.add, m.multiply, m.filter_chain);
}

}  // namespace vantrel_bench

#endif
