// The dominant cycle per computed sample for every kernel this processor
// runs (SSE2, AVX2, AVX-512, chosen through VANTREL_KERNEL) with every block
// the library takes from the heap placed 0, 16, 32 or 48 bytes past a 64-byte
// boundary, side by side in one run, beside the literal direct form (glibc on
// Linux).
//
//   kernel_placement [repetitions]
//
// The placement is an interposed malloc: this executable defines malloc and
// free, which the library's calls resolve to, and hands out blocks at the
// chosen offset from memory it takes from glibc. The library aligns its
// angle table itself, so the placement should not show in its figures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "clock_rate.h"
#include "griffiths/cpu_features.h"
#include "reference/reference.h"
#include "vantrel.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {

// Where the next blocks go: this many bytes past a 64-byte boundary, or -1
// for glibc's own placement. Single-threaded: a plain variable.
int placement = -1;

// A placed block: the glibc block it lies in, and its size. The live ones
// are few (a call's scratch series and table), kept in a small list.
struct PlacedBlock {
  void* p;
  void* raw;
  std::size_t bytes;
};
PlacedBlock placed[64];
int placed_count = 0;
long placed_total = 0;  // blocks handed out at the offset, for the report

int Find(void* p) {
  for (int i = 0; i < placed_count; ++i)
    if (placed[i].p == p) return i;
  return -1;
}

void* Place(std::size_t n) {
  if (placed_count == 64 || n > SIZE_MAX - 128) return nullptr;
  void* raw = __libc_malloc(n + 128);
  if (raw == nullptr) return nullptr;
  std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + 63) & ~static_cast<std::uintptr_t>(63);
  at += static_cast<std::uintptr_t>(placement);
  void* p = reinterpret_cast<void*>(at);
  placed[placed_count++] = PlacedBlock{p, raw, n};
  ++placed_total;
  return p;
}

}  // namespace

extern "C" void* malloc(std::size_t n) { return placement < 0 ? __libc_malloc(n) : Place(n); }
extern "C" void* calloc(std::size_t n, std::size_t size) {
  if (placement < 0) return __libc_calloc(n, size);
  if (size != 0 && n > SIZE_MAX / size) return nullptr;
  void* p = Place(n * size);
  if (p != nullptr) std::memset(p, 0, n * size);
  return p;
}
extern "C" void free(void* p) {
  const int i = Find(p);
  if (i < 0) {
    __libc_free(p);
    return;
  }
  __libc_free(placed[i].raw);
  placed[i] = placed[--placed_count];
}
extern "C" void* realloc(void* old, std::size_t n) {
  const int i = Find(old);
  if (i < 0) return placement >= 0 && old == nullptr ? Place(n) : __libc_realloc(old, n);
  void* p = malloc(n);
  if (p == nullptr) return nullptr;
  std::memcpy(p, old, std::min(n, placed[i].bytes));
  free(old);
  return p;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Setting {
  int lower, upper, length;
  int direct_count;  // the direct form is timed on a shorter series
};

// The fastest of `repetitions` calls, per computed sample.
template <class Call>
double SecondsPerSample(Call call, int count, int computed, int repetitions) {
  const std::vector<float> input = vantrel_bench::PriceSeries(count);
  std::vector<float> output(input.size());
  call(input.data(), count, output.data());  // warms the caches
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = Clock::now();
    call(input.data(), count, output.data());
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::min(best, s);
  }
  return best / computed;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  std::vector<vantrel::Kernel> kernels;
  for (vantrel::Kernel k : {vantrel::Kernel::kSse2, vantrel::Kernel::kAvx2, vantrel::Kernel::kAvx512})
    if (k <= vantrel::ProcessorKernel()) kernels.push_back(k);
  const double ghz = vantrel_bench::MeasureClockGHz();
  std::printf("GriffithsDominantCycle per computed sample, fastest of %d calls of 5,000 samples; "
              "clock %.3f GHz (dependent integer-add chain)\n",
              repetitions, ghz);
  std::printf("%-14s %-7s %8s %11s %9s %9s\n", "setting", "kernel", "placed", "time", "cycles",
              "speed-up");
  const Setting settings[] = {{10, 48, 40, 1000}, {6, 199, 199, 400}};
  for (const Setting& s : settings) {
    const int count = 5000;
    // The direct form before and after the kernels, the faster taken: on a
    // shared machine the neighbours' load moves both.
    auto time_direct = [&] {
      return SecondsPerSample(
          [&](const float* in, int n, float* out) {
            reference::GriffithsDominantCycle(in, s.lower, s.upper, s.length, n, out);
          },
          s.length + s.direct_count, s.direct_count, 2);
    };
    double direct = time_direct();
    struct Row {
      vantrel::Kernel kernel;
      int offset;
      double seconds;
    };
    std::vector<Row> rows;
    const std::string name = "(" + std::to_string(s.lower) + "," + std::to_string(s.upper) + "," +
                             std::to_string(s.length) + ")";
    // The placements in turn, one call each, round after round, the fastest
    // of each kept: a neighbour's load that comes and goes then falls on
    // every placement alike instead of on whichever was being timed.
    const std::vector<float> input = vantrel_bench::PriceSeries(count);
    std::vector<float> output(input.size());
    for (vantrel::Kernel k : kernels) {
      setenv("VANTREL_KERNEL", vantrel::KernelName(k), 1);
      const int offsets[] = {0, 16, 32, 48};
      double best[4] = {1e30, 1e30, 1e30, 1e30};
      for (int r = 0; r <= repetitions; ++r) {  // round 0 warms up
        for (int o = 0; o < 4; ++o) {
          placement = offsets[o];
          const long before = placed_total;
          const auto start = Clock::now();
          GriffithsDominantCycle(input.data(), s.lower, s.upper, s.length, count, output.data());
          const double t = std::chrono::duration<double>(Clock::now() - start).count();
          placement = -1;
          if (placed_total - before < 5) {
            std::printf("the library's blocks were not placed: %ld\n", placed_total - before);
            return 1;
          }
          if (r > 0) best[o] = std::min(best[o], t / (count - s.length));
        }
      }
      for (int o = 0; o < 4; ++o) rows.push_back({k, offsets[o], best[o]});
    }
    // A call of one computed sample: what every call costs before its
    // samples, nearly all of it the angle table's cosines and sines.
    double fixed = 1e30;
    {
      const int n = s.length + 1;
      for (int r = 0; r <= repetitions; ++r) {
        const auto start = Clock::now();
        GriffithsDominantCycle(input.data(), s.lower, s.upper, s.length, n, output.data());
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        if (r > 0) fixed = std::min(fixed, t);
      }
    }
    direct = std::min(direct, time_direct());
    std::printf("%-14s %-7s %8s %8.3f us %9.0f %9s\n", name.c_str(), "direct", "-", direct * 1e6,
                direct * 1e9 * ghz, "1.0x");
    std::printf("%-14s a call of one computed sample (the table, the scratch series, the filters): "
                "%.3f ms\n",
                name.c_str(), fixed * 1e3);
    for (vantrel::Kernel k : kernels) {
      double fastest = 1e30, slowest = 0;
      for (const Row& row : rows) {
        if (row.kernel != k) continue;
        fastest = std::min(fastest, row.seconds);
        slowest = std::max(slowest, row.seconds);
        std::printf("%-14s %-7s %6d B %8.3f us %9.1f %8.1fx\n", name.c_str(),
                    vantrel::KernelName(k), row.offset, row.seconds * 1e6,
                    row.seconds * 1e9 * ghz, direct / row.seconds);
      }
      std::printf("%-14s %-7s   spread over the placements: %.1f%%\n", name.c_str(),
                  vantrel::KernelName(k), 100.0 * (slowest / fastest - 1.0));
    }
    unsetenv("VANTREL_KERNEL");
  }
  return 0;
}
