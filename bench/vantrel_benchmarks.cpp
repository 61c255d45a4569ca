// The benchmark suite: every case of bench_cases.h, library and direct form,
// with Google Benchmark; after the run, a side-by-side table of medians.
//
//   scripts/bench                          the whole suite, 5 repetitions
//   scripts/bench --benchmark_filter=Dominant
#include <unistd.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_cases.h"
#include "clock_rate.h"
#include "griffiths/angle_table.h"
#include "griffiths/power_response.h"
#include "side_by_side.h"

namespace {

using vantrel_bench::BenchCase;

constexpr char kPerSample[] = "time/sample";

void RunCase(benchmark::State& state, const vantrel_bench::SeriesCall& call,
             const std::vector<float>* input, int computed) {
  std::vector<float> output(input->size());
  for (auto _ : state) {
    call(input->data(), static_cast<int>(input->size()), output.data());
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.counters[kPerSample] = benchmark::Counter(
      computed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What every batch call of the dominant cycle pays before its first sample:
// the table of cosines and sines, in the layout of the kernel this
// processor runs. Time per call.
void BuildAngleTable(benchmark::State& state, int lower, int upper, int length) {
  const vantrel::TableLayout layout = vantrel::LayoutOf(vantrel::ChooseKernel());
  for (auto _ : state) {
    vantrel::AngleTable table(lower, upper - lower + 1, length, layout);
    benchmark::DoNotOptimize(&table);
    benchmark::ClobberMemory();
  }
}

// The console table as usual, and every per-sample time (or its median when
// repetitions are aggregated) into the side-by-side summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as Google Benchmark's own default does.
  explicit CollectingReporter(vantrel_bench::SideBySide& summary)
      : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
        summary_(summary) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto counter = run.counters.find(kPerSample);
      if (run.error_occurred || counter == run.counters.end()) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const std::string& name = run.run_name.function_name;
      const std::size_t slash = name.rfind('/');
      const std::string label = name.substr(0, slash);
      const bool library = name.substr(slash + 1) == "library";
      // A median replaces the single runs it summarizes.
      if (aggregate) summary_.Replace(label, library, counter->second.value);
      else summary_.Add(label, library, counter->second.value);
    }
  }

 private:
  vantrel_bench::SideBySide& summary_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const std::vector<BenchCase> cases = vantrel_bench::AllCases();
  // One input per case, alive for the whole run (reserved: never moved).
  std::vector<std::vector<float>> inputs;
  inputs.reserve(cases.size());
  for (const BenchCase& c : cases) {
    inputs.push_back(vantrel_bench::PriceSeries(c.count));
    const std::vector<float>* input = &inputs.back();
    const std::string label = vantrel_bench::CaseLabel(c);
    benchmark::RegisterBenchmark((label + "/library").c_str(), RunCase, c.library, input,
                                 c.computed)
        ->Unit(benchmark::kMicrosecond);
    auto* direct = benchmark::RegisterBenchmark((label + "/direct").c_str(), RunCase, c.direct,
                                                input, c.computed);
    direct->Unit(benchmark::kMicrosecond);
    // Seconds per call: one call per repetition, three repetitions.
    if (c.direct_is_slow) direct->Iterations(1)->Repetitions(3);
  }

  struct Setting {
    int lower, upper, length;
  };
  for (const Setting& p : {Setting{10, 48, 40}, Setting{6, 199, 199}})
    benchmark::RegisterBenchmark(("AngleTable(" + std::to_string(p.lower) + "," +
                                  std::to_string(p.upper) + "," + std::to_string(p.length) +
                                  ")/build")
                                     .c_str(),
                                 BuildAngleTable, p.lower, p.upper, p.length)
        ->Unit(benchmark::kMicrosecond);

  const double clock_ghz = vantrel_bench::MeasureClockGHz();
  vantrel_bench::SideBySide summary;
  CollectingReporter reporter(summary);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary.Print(cases, clock_ghz);
  benchmark::Shutdown();
  return 0;
}
