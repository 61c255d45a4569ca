// A plain timing program for builds without Google Benchmark (the 32-bit
// Linux and Windows builds): the same cases, timed with steady_clock, and
// the same side-by-side table of medians.
//
//   vantrel_timing [substring]   only the cases whose label contains it
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "clock_rate.h"
#include "side_by_side.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOfOneCall(const vantrel_bench::SeriesCall& call, const std::vector<float>& input,
                        std::vector<float>& output) {
  const auto start = Clock::now();
  call(input.data(), static_cast<int>(input.size()), output.data());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Repetitions of about 50 ms each (at least one call), as many as fit in
// about half a second, at least three.
void TimeForm(vantrel_bench::SideBySide& summary, const std::string& label, bool library,
              const vantrel_bench::SeriesCall& call, const std::vector<float>& input,
              int computed) {
  std::vector<float> output(input.size());
  const double one = SecondsOfOneCall(call, input, output);  // also warms the caches
  const long calls = one >= 0.05 ? 1 : static_cast<long>(0.05 / one) + 1;
  const int fitting = static_cast<int>(0.5 / (one * static_cast<double>(calls)));
  const int repetitions = fitting > 3 ? fitting : 3;
  for (int r = 0; r < repetitions; ++r) {
    double seconds = 0;
    for (long k = 0; k < calls; ++k) seconds += SecondsOfOneCall(call, input, output);
    summary.Add(label, library, seconds / (static_cast<double>(calls) * computed));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const std::vector<vantrel_bench::BenchCase> cases = vantrel_bench::AllCases();
  std::vector<vantrel_bench::BenchCase> chosen;
  vantrel_bench::SideBySide summary;
  for (const vantrel_bench::BenchCase& c : cases) {
    const std::string label = vantrel_bench::CaseLabel(c);
    if (label.find(only) == std::string::npos) continue;
    chosen.push_back(c);
    std::printf("%s\n", label.c_str());
    std::fflush(stdout);
    const std::vector<float> input = vantrel_bench::PriceSeries(c.count);
    TimeForm(summary, label, true, c.library, input, c.computed);
    TimeForm(summary, label, false, c.direct, input, c.computed);
  }
  summary.Print(chosen, vantrel_bench::MeasureClockGHz());
  return 0;
}
