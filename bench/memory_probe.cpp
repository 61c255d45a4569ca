// Heap and resident memory of single calls (glibc on Linux).
//
//   memory_probe allocations
//       every exported function at two very different Counts: the number of
//       heap allocations a call makes, and its peak live heap bytes. Equal
//       allocation counts at both Counts show that no sample loop allocates.
//   memory_probe rss dominant|highpass|supersmoother COUNT
//       one call (GriffithsDominantCycle at 6, 199, 199, or a filter at period
//       48), and the process's peak resident set before and after it.
//
// The counting is an interposed malloc: this executable defines malloc and
// free, which the library's calls resolve to, and forwards them to glibc.
#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "vantrel.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {

// Plain counters: the probe is single-threaded.
struct HeapCounts {
  long allocations = 0;
  std::size_t live = 0;
  std::size_t peak = 0;
} heap;

void Taken(void* p) {
  if (p == nullptr) return;
  ++heap.allocations;
  heap.live += malloc_usable_size(p);
  if (heap.live > heap.peak) heap.peak = heap.live;
}

void Released(void* p) {
  if (p != nullptr) heap.live -= malloc_usable_size(p);
}

}  // namespace

extern "C" void* malloc(std::size_t n) {
  void* p = __libc_malloc(n);
  Taken(p);
  return p;
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
  void* p = __libc_calloc(n, size);
  Taken(p);
  return p;
}
extern "C" void* realloc(void* old, std::size_t n) {
  Released(old);
  void* p = __libc_realloc(old, n);
  Taken(p);
  return p;
}
extern "C" void free(void* p) {
  Released(p);
  __libc_free(p);
}

namespace {

long PeakResidentKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Allocations() {
  std::printf("%-44s %8s %12s %14s\n", "call", "Count", "allocations", "peak heap");
  std::set<std::string> seen;  // one pair of rows per function and parameters
  for (const vantrel_bench::BenchCase& c : vantrel_bench::AllCases()) {
    if (!seen.insert(c.function + c.parameters).second) continue;
    for (int count : {1000, 100000}) {
      const std::vector<float> input = vantrel_bench::PriceSeries(count);
      std::vector<float> output(input.size());
      const HeapCounts before = heap;
      heap.peak = heap.live;
      c.library(input.data(), count, output.data());
      std::printf("%-44s %8d %12ld %12zu B\n", (c.function + "(" + c.parameters + ")").c_str(),
                  count, heap.allocations - before.allocations, heap.peak - before.live);
    }
  }
  return 0;
}

int Resident(const std::string& which, int count) {
  std::vector<float> input = vantrel_bench::PriceSeries(count);
  std::vector<float> output(input.size(), 0.0f);  // touched: resident before the call
  const long before = PeakResidentKiB();
  if (which == "dominant")
    GriffithsDominantCycle(input.data(), 6, 199, 199, count, output.data());
  else if (which == "highpass")
    Highpass(input.data(), 48, count, output.data());
  else if (which == "supersmoother")
    SuperSmoother(input.data(), 48, count, output.data());
  else
    return 2;
  const long after = PeakResidentKiB();
  std::printf("%s Count %d: peak resident %ld KiB before the call (input and output), %ld KiB "
              "after, %ld KiB added by the call\n",
              which.c_str(), count, before, after, after - before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "allocations") == 0) return Allocations();
  if (argc == 4 && std::strcmp(argv[1], "rss") == 0) return Resident(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: memory_probe allocations | rss dominant|highpass|supersmoother COUNT\n");
  return 2;
}
