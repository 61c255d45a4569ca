// The stream library beside the batch functions: cost per committed sample
// at piece sizes 1 and 1,000 against the batch cost per computed sample on
// the same series, the cost of calling the batch function again on the whole
// history for each new sample against one update, the memory of many
// streams of one setting, and a universe of 5,000 streams given a bar in
// one vantrel_update_each call against one vantrel_update per stream.
//
//   scripts/bench stream
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_cases.h"
#include "vantrel.h"
#include "vantrel_stream.h"

namespace {

constexpr int kCount = 5000;

struct Function {
  VantrelFunction index;
  std::vector<int> parameters;  // the table's defaults
  int computed;                 // samples past the warm-up in kCount
  int width;                    // values per output row
};

std::vector<Function> Functions() {
  std::vector<Function> functions;
  for (int f = 0; f < vantrel_function_count(); ++f) {
    const VantrelFunctionInfo& info = *vantrel_function_info(f);
    Function fn{static_cast<VantrelFunction>(f), {}, 0, 1};
    for (int i = 0; i < info.parameter_count; ++i)
      fn.parameters.push_back(info.parameters[i].default_value);
    const int warmup =
        info.warmup_fixed + (info.warmup_parameter >= 0 ? fn.parameters[info.warmup_parameter] : 0);
    fn.computed = kCount - warmup;
    fn.width = vantrel_output_width(f, fn.parameters.data());
    functions.push_back(fn);
  }
  return functions;
}

// For the five functions of vantrel.h, the bits and the code of their
// exports.
void Batch(const Function& f, const float* in, int n, float* out) {
  vantrel_run(f.index, f.parameters.data(), in, n, out);
}

std::vector<float> Rows(const Function& f, int count) {
  return std::vector<float>(static_cast<size_t>(count) * f.width);
}

const std::vector<float>& Input() {
  static const std::vector<float> input = vantrel_bench::PriceSeries(kCount);
  return input;
}

void PerSample(benchmark::State& state, int samples) {
  state.counters["time/sample"] = benchmark::Counter(
      samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BatchPerComputed(benchmark::State& state, Function f) {
  std::vector<float> out = Rows(f, kCount);
  for (auto _ : state) {
    Batch(f, Input().data(), kCount, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  PerSample(state, f.computed);
}

// The whole series through a fresh stream, in pieces of `piece` samples.
void StreamPerCommitted(benchmark::State& state, Function f, int piece) {
  std::vector<float> out = Rows(f, kCount);
  for (auto _ : state) {
    state.PauseTiming();
    VantrelStream* s = nullptr;
    vantrel_open(f.index, f.parameters.data(), &s);
    state.ResumeTiming();
    for (int at = 0; at < kCount; at += piece)
      vantrel_update(s, Input().data() + at, std::min(piece, kCount - at),
                     out.data() + static_cast<size_t>(at) * f.width);
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    vantrel_close(s);
    state.ResumeTiming();
  }
  PerSample(state, kCount);
}

// One new sample after a history of kCount: the batch function called again
// on everything, against one update of a stream that holds the history.
void RecallBatchPerNewSample(benchmark::State& state, Function f) {
  std::vector<float> out = Rows(f, kCount);
  for (auto _ : state) {
    Batch(f, Input().data(), kCount, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}

void UpdatePerNewSample(benchmark::State& state, Function f) {
  VantrelStream* s = nullptr;
  vantrel_open(f.index, f.parameters.data(), &s);
  std::vector<float> out = Rows(f, kCount);
  vantrel_update(s, Input().data(), kCount - 1, out.data());
  std::vector<float> y = Rows(f, 1);
  const float next = Input()[kCount - 1];
  for (auto _ : state) {
    // Peek steps a copy of the state and drops it: the work of committing
    // the new sample plus a copy, and every iteration sees the same state.
    vantrel_peek(s, next, y.data());
    benchmark::DoNotOptimize(y.data());
  }
  vantrel_close(s);
}

// A universe of 5,000 streams of one setting, past their warm-up, each
// given one new sample per bar: in one vantrel_update_each call against one
// vantrel_update per stream. Time per stream.
constexpr int kUniverse = 5000;

struct Universe {
  explicit Universe(const Function& f) : streams(kUniverse), samples(kUniverse), outputs(kUniverse),
                                         statuses(kUniverse) {
    std::vector<float> scratch(100);
    for (int i = 0; i < kUniverse; ++i) {
      vantrel_open(f.index, f.parameters.data(), &streams[i]);
      // Each stream at another place of the series, past the warm-up.
      vantrel_update(streams[i], Input().data() + i % 1000, 100, scratch.data());
    }
  }
  ~Universe() {
    for (VantrelStream* s : streams) vantrel_close(s);
  }
  // The next bar's prices, a different one per stream.
  void NextBar() {
    bar = (bar + 1) % 1000;
    for (int i = 0; i < kUniverse; ++i) samples[i] = Input()[1100 + (bar + i) % 3000];
  }
  std::vector<VantrelStream*> streams;
  std::vector<float> samples;
  std::vector<float> outputs;
  std::vector<VantrelStatus> statuses;
  int bar = 0;
};

void UniverseUpdateEach(benchmark::State& state, Function f) {
  Universe u(f);
  for (auto _ : state) {
    state.PauseTiming();
    u.NextBar();
    state.ResumeTiming();
    vantrel_update_each(u.streams.data(), u.samples.data(), kUniverse, u.outputs.data(),
                        u.statuses.data());
    benchmark::DoNotOptimize(u.outputs.data());
  }
  PerSample(state, kUniverse);
}

void UniverseUpdateOneByOne(benchmark::State& state, Function f) {
  Universe u(f);
  for (auto _ : state) {
    state.PauseTiming();
    u.NextBar();
    state.ResumeTiming();
    for (int i = 0; i < kUniverse; ++i)
      u.statuses[i] = vantrel_update(u.streams[i], &u.samples[i], 1, &u.outputs[i]);
    benchmark::DoNotOptimize(u.outputs.data());
  }
  PerSample(state, kUniverse);
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void PrintStateSizes() {
  std::printf("\nSaved state per stream (bytes), table defaults:\n");
  for (const Function& f : Functions()) {
    VantrelStream* s = nullptr;
    vantrel_open(f.index, f.parameters.data(), &s);
    size_t size = 0;
    vantrel_save(s, nullptr, 0, &size);
    std::printf("  %-20s %6zu\n", vantrel_function_info(f.index)->name, size);
    vantrel_close(s);
  }
  const Function cycle = Functions()[VANTREL_FUNCTION_DOMINANT_CYCLE];
  const long before = ResidentKiB();
  std::vector<VantrelStream*> streams(100000);
  float y = 0.0f;
  for (VantrelStream*& s : streams) {
    vantrel_open(cycle.index, cycle.parameters.data(), &s);
    vantrel_update(s, Input().data(), 1, &y);  // touch the state
  }
  const long after = ResidentKiB();
  for (VantrelStream* s : streams) vantrel_close(s);
  std::printf("100,000 dominant-cycle streams (10, 48, 40): %.1f MB resident (%.0f bytes each)\n\n",
              (after - before) / 1024.0, (after - before) * 1024.0 / 100000);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintStateSizes();
  for (const Function& f : Functions()) {
    const std::string name = vantrel_function_info(f.index)->name;
    benchmark::RegisterBenchmark((name + "/batch").c_str(), BatchPerComputed, f)
        ->Unit(benchmark::kMicrosecond);
    for (int piece : {1, 1000})
      benchmark::RegisterBenchmark((name + "/stream/piece:" + std::to_string(piece)).c_str(),
                                   StreamPerCommitted, f, piece)
          ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/recall-batch-per-new-sample").c_str(),
                                 RecallBatchPerNewSample, f)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/update-per-new-sample").c_str(), UpdatePerNewSample, f)
        ->Unit(benchmark::kNanosecond);
  }
  for (VantrelFunction index : {VANTREL_FUNCTION_HIGHPASS, VANTREL_FUNCTION_DOMINANT_CYCLE}) {
    const Function f = Functions()[index];
    const std::string name = vantrel_function_info(index)->name;
    benchmark::RegisterBenchmark((name + "/universe:5000/update_each").c_str(), UniverseUpdateEach, f)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/universe:5000/update-one-by-one").c_str(),
                                 UniverseUpdateOneByOne, f)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
