// Loads and unloads the library many times in one process, calling every
// function each time: the module must really go away on each unload and
// nothing the process holds (mappings and resident memory on Linux, handles
// and private bytes on Windows) may grow with the number of cycles.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fstream>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "call_case.h"
#include "support/loaded_library.h"
#include "support/bits.h"
#include "support/series.h"
#include "under_valgrind.h"

namespace {

using adversarial::CallCase;
using adversarial::Function;

struct ProcessFootprint {
  long long objects;    // mappings (Linux) or handles (Windows)
  long long bytes;      // resident (Linux) or private committed (Windows) bytes
};

ProcessFootprint Footprint() {
#ifdef _WIN32
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return {static_cast<long long>(handles), static_cast<long long>(counters.PagefileUsage)};
#else
  long long mappings = 0;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) ++mappings;
  long long size = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> size >> resident;
  return {mappings, resident * sysconf(_SC_PAGESIZE)};
#endif
}

constexpr int kCount = 300;

const std::vector<CallCase>& Calls() {
  static const std::vector<CallCase> calls = {
      {Function::Highpass, kCount, 48},
      {Function::SuperSmoother, kCount, 10},
      {Function::SimplePredictor, kCount},
      {Function::GriffithsPredictor, kCount, 0, 18, 40, 20, 2},
      {Function::GriffithsDominantCycle, kCount, 0, 10, 30, 12},
  };
  return calls;
}

// One load, a call of every function checked against the reference, one
// unload. Returns false (after reporting) on any failure.
bool Cycle(const std::vector<float>& input, const std::vector<std::vector<float>>& want) {
  {
    testing_support::LoadedLibrary library;
    if (!library.Loaded()) {
      ADD_FAILURE() << "cannot load " << testing_support::LibraryPath();
      return false;
    }
    std::vector<float> got(kCount);
    for (std::size_t k = 0; k < Calls().size(); ++k) {
      adversarial::Run(library.api(), Calls()[k], input.data(), got.data());
      if (!testing_support::SeriesMatch(want[k], got)) {
        ADD_FAILURE() << Describe(Calls()[k]) << " after reloading";
        return false;
      }
    }
  }
  if (testing_support::LibraryResident()) {
    ADD_FAILURE() << "the module stayed loaded after its last reference was dropped";
    return false;
  }
  return true;
}

TEST(LoadUnload, RepeatedCyclesLeaveNothingBehind) {
  // Under valgrind (VANTREL_TEST_QUICK) each load is slow; fewer cycles still
  // show any growth per cycle.
  const int cycles = std::getenv("VANTREL_TEST_QUICK") ? 100 : 1000;
  const std::vector<float> input = testing_support::RandomWalk(kCount, 41);
  std::vector<std::vector<float>> want;
  for (const CallCase& c : Calls()) want.push_back(adversarial::Reference(c, input.data()));

  ASSERT_FALSE(testing_support::LibraryResident()) << "the test must not be linked to the library";
  // The first cycles settle the loader's and allocator's own caches.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Cycle(input, want));
  const ProcessFootprint before = Footprint();
  for (int i = 0; i < cycles; ++i) ASSERT_TRUE(Cycle(input, want)) << "cycle " << i;
  const ProcessFootprint after = Footprint();

  std::printf("load/unload: %d cycles; %s %lld -> %lld; %s %lld -> %lld KiB\n", cycles,
#ifdef _WIN32
              "handles", before.objects, after.objects, "private bytes",
#else
              "mappings", before.objects, after.objects, "resident",
#endif
              before.bytes / 1024, after.bytes / 1024);
  EXPECT_LE(after.objects, before.objects);
  // A leak of even one small block per cycle would show as cycles x block;
  // allow only allocator noise. Sanitizer runtimes and valgrind grow their
  // own shadow memory for every new mapping, so there only the mapping count
  // (and the tools' own leak checks) apply.
#if !defined(VANTREL_TEST_UNDER_SANITIZER)
  if (!RUNNING_ON_VALGRIND) EXPECT_LE(after.bytes - before.bytes, 256 * 1024);
#endif
}

}  // namespace
