// The native side of speed.mjs: the same five calls on a 5,000-sample series,
// nanoseconds per sample (per computed sample for the Griffiths functions),
// medians of 7 repetitions. Built once as is (AVX2 chosen at run time where
// the processor has it) and once with -U__linux__, since cpu_features.h
// offers the AVX2 version of the power response on x86-64 Linux only: the
// SSE2 kernel alone (speed.mjs's comment has both command lines).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "vantrel.h"

int main() {
  const int n = 5000;
  std::vector<float> in(n), out(n);
  double level = 100, phase = 0;
  unsigned state = 12345;
  for (int i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    level += 0.2 * (state / 4294967296.0 - 0.5);
    phase += 6.283185307179586 / (27.5 + 12.5 * std::sin(6.283185307179586 * i / 2000.0));
    in[i] = static_cast<float>(level + 2 * std::sin(phase));
  }
  struct Case { const char* name; int computed; std::function<void()> call; };
  const Case cases[] = {
      {"highpass", n, [&] { Highpass(in.data(), 48, n, out.data()); }},
      {"super_smoother", n, [&] { SuperSmoother(in.data(), 10, n, out.data()); }},
      {"simple_predictor", n, [&] { SimplePredictor(in.data(), n, out.data()); }},
      {"griffiths_predictor", n - 40, [&] { GriffithsPredictor(in.data(), 10, 48, 40, 1, n, out.data()); }},
      {"dominant_cycle", n - 40, [&] { GriffithsDominantCycle(in.data(), 10, 48, 40, n, out.data()); }},
  };
  for (const Case& c : cases) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> reps;
    for (int r = 0; r < 7; ++r) {
      int calls = 0;
      const auto start = Clock::now();
      double seconds = 0;
      do {
        c.call();
        ++calls;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
      } while (seconds < 0.05);
      reps.push_back(seconds / calls / c.computed * 1e9);
    }
    std::sort(reps.begin(), reps.end());
    std::printf("%s %.3f\n", c.name, reps[3]);
  }
}
