// The side-by-side summary printed after a run: for every case, the median
// time per computed sample of the library and of the direct form, their
// ratio, and the library's time in core cycles at the measured clock.
#ifndef VANTREL_BENCH_SIDE_BY_SIDE_H
#define VANTREL_BENCH_SIDE_BY_SIDE_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "floors.h"

namespace vantrel_bench {

// Seconds per computed sample, gathered per case label and form.
class SideBySide {
 public:
  void Add(const std::string& label, bool library, double seconds_per_sample) {
    (library ? library_ : direct_)[label].push_back(seconds_per_sample);
  }
  // The median that Google Benchmark computed over the repetitions.
  void Replace(const std::string& label, bool library, double median) {
    (library ? library_ : direct_)[label] = {median};
  }

  void Print(const std::vector<BenchCase>& cases, double clock_ghz) const {
    const Machine machine = MeasureMachine(clock_ghz);
    std::printf("\nMedians per computed sample");
    if (clock_ghz > 0) std::printf(", clock %.3f GHz (dependent integer-add chain)", clock_ghz);
    std::printf("\n");
    PrintMachine(machine);
    std::printf("%-46s %14s %14s %10s %10s %9s %7s\n", "case", "library", "direct", "speed-up",
                "cycles", "floor", "ratio");
    for (const BenchCase& c : cases) {
      const std::string label = CaseLabel(c);
      const double lib = Median(library_, label);
      const double dir = Median(direct_, label);
      if (lib <= 0 && dir <= 0) continue;
      std::printf("%-46s %14s %14s ", label.c_str(), Time(lib).c_str(), Time(dir).c_str());
      if (lib > 0 && dir > 0)
        std::printf("%9.1fx ", dir / lib);
      else
        std::printf("%10s ", "-");
      const double floor = FloorCycles(c, machine);
      if (lib > 0 && clock_ghz > 0) {
        const double cycles = lib * 1e9 * clock_ghz;
        if (floor > 0)
          std::printf("%10.1f %9.1f %6.2fx\n", cycles, floor, cycles / floor);
        else
          std::printf("%10.1f %9s %7s\n", cycles, "-", "-");
      } else {
        std::printf("%10s %9s %7s\n", "-", "-", "-");
      }
    }
  }

 private:
  using Samples = std::map<std::string, std::vector<double>>;

  static double Median(const Samples& samples, const std::string& label) {
    const auto it = samples.find(label);
    if (it == samples.end() || it->second.empty()) return 0.0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  }

  static std::string Time(double seconds) {
    if (seconds <= 0) return "-";
    char text[32];
    if (seconds < 1e-6)
      std::snprintf(text, sizeof text, "%.2f ns", seconds * 1e9);
    else if (seconds < 1e-3)
      std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    else
      std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
  }

  Samples library_;
  Samples direct_;
};

}  // namespace vantrel_bench

#endif
