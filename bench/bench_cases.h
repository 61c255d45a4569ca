// The cases that the benchmark suite and the plain timing program measure:
// every exported function at realistic sizes, each beside the literal direct
// form of the test tree's reference, on the same price-like input.
#ifndef VANTREL_BENCH_CASES_H
#define VANTREL_BENCH_CASES_H

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reference/reference.h"
#include "vantrel.h"

namespace vantrel_bench {

// A random walk around 100 with a cycle whose period drifts between 15 and
// 40 samples: the adaptive filters keep adapting and the dominant cycle keeps
// moving, as on market data. std::mt19937 is specified bit for bit, so every
// build times the same input.
inline std::vector<float> PriceSeries(int n) {
  std::mt19937 generator(20240601u);
  std::vector<float> v(static_cast<std::size_t>(n));
  double level = 100.0;
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    const double uniform = static_cast<double>(generator()) / 4294967296.0 - 0.5;
    level += 0.2 * uniform;
    const double period = 27.5 + 12.5 * std::sin(6.283185307179586 * i / 2000.0);
    phase += 6.283185307179586 / period;
    v[static_cast<std::size_t>(i)] = static_cast<float>(level + 2.0 * std::sin(phase));
  }
  return v;
}

using SeriesCall = std::function<void(const float* Input, int Count, float* Output)>;

struct BenchCase {
  std::string function;    // exported name
  std::string parameters;  // the other arguments, compact: "48", "10,48,40,1"
  int count;               // Count of the call
  int computed;            // samples that get a computed output: the unit of the report
  SeriesCall library;
  SeriesCall direct;       // the literal reference
  bool direct_is_slow;     // seconds per call: measured with fewer repetitions
};

inline std::vector<BenchCase> AllCases() {
  std::vector<BenchCase> cases;
  for (int count : {1000, 10000, 1000000}) {
    cases.push_back({"Highpass", "48", count, count,
                     [](const float* in, int n, float* out) { Highpass(in, 48, n, out); },
                     [](const float* in, int n, float* out) { reference::Highpass(in, 48, n, out); },
                     false});
    cases.push_back({"SuperSmoother", "10", count, count,
                     [](const float* in, int n, float* out) { SuperSmoother(in, 10, n, out); },
                     [](const float* in, int n, float* out) {
                       reference::SuperSmoother(in, 10, n, out);
                     },
                     false});
    cases.push_back({"SimplePredictor", "", count, count,
                     [](const float* in, int n, float* out) { SimplePredictor(in, n, out); },
                     [](const float* in, int n, float* out) {
                       reference::SimplePredictor(in, n, out);
                     },
                     false});
  }
  struct Griffiths {
    int lower, upper, length;
  };
  constexpr int kGriffithsCount = 5000;
  for (const Griffiths g : {Griffiths{10, 48, 40}, Griffiths{6, 199, 199}}) {
    const std::string bounds = std::to_string(g.lower) + "," + std::to_string(g.upper) + "," +
                               std::to_string(g.length);
    cases.push_back({"GriffithsPredictor", bounds + ",1", kGriffithsCount,
                     kGriffithsCount - g.length,
                     [g](const float* in, int n, float* out) {
                       GriffithsPredictor(in, g.lower, g.upper, g.length, 1, n, out);
                     },
                     [g](const float* in, int n, float* out) {
                       reference::GriffithsPredictor(in, g.lower, g.upper, g.length, 1, n, out);
                     },
                     false});
    cases.push_back({"GriffithsDominantCycle", bounds, kGriffithsCount,
                     kGriffithsCount - g.length,
                     [g](const float* in, int n, float* out) {
                       GriffithsDominantCycle(in, g.lower, g.upper, g.length, n, out);
                     },
                     [g](const float* in, int n, float* out) {
                       reference::GriffithsDominantCycle(in, g.lower, g.upper, g.length, n, out);
                     },
                     true});
  }
  return cases;
}

// "Highpass(48)/1000": the name shared by both forms of a case.
inline std::string CaseLabel(const BenchCase& c) {
  return c.function + "(" + c.parameters + ")/" + std::to_string(c.count);
}

}  // namespace vantrel_bench

#endif
