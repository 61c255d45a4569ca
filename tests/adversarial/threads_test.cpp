// Many threads calling all five functions at once on one shared read-only
// input, each into its own outputs: every result must have the bits of the
// same call made alone. Under ThreadSanitizer this also shows that the calls
// share no written state.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "call_case.h"
#include "support/loaded_library.h"
#include "run_concurrently.h"
#include "support/bits.h"
#include "support/series.h"

namespace {

using adversarial::CallCase;
using adversarial::Function;

constexpr int kThreads = 16;
constexpr int kCount = 1500;

// valgrind (VANTREL_TEST_QUICK) runs one thread at a time: one round there
// still checks every access, and ThreadSanitizer runs all five.
int Rounds() { return std::getenv("VANTREL_TEST_QUICK") ? 1 : 5; }

const std::vector<CallCase>& Calls() {
  static const std::vector<CallCase> calls = {
      {Function::Highpass, kCount, 48},
      {Function::SuperSmoother, kCount, 10},
      {Function::SimplePredictor, kCount},
      {Function::GriffithsPredictor, kCount, 0, 18, 40, 40, 3},
      {Function::GriffithsDominantCycle, kCount, 0, 10, 48, 40},
      {Function::GriffithsDominantCycle, kCount, 0, 0, 199, 12},
  };
  return calls;
}

TEST(ConcurrentCalls, GiveTheBitsOfSingleCalls) {
  testing_support::LoadedLibrary library;
  ASSERT_TRUE(library.Loaded()) << testing_support::LibraryPath();
  const testing_support::VantrelApi& api = library.api();
  const std::vector<float> input = testing_support::RandomWalk(kCount, 31);
  const std::vector<CallCase>& calls = Calls();
  const int n = static_cast<int>(calls.size());

  std::vector<std::vector<float>> alone(n, std::vector<float>(kCount));
  for (int k = 0; k < n; ++k) adversarial::Run(api, calls[k], input.data(), alone[k].data());

  // outputs[thread][round * n + k]; each thread starts at a different call so
  // that every function overlaps every other.
  const int rounds = Rounds();
  std::vector<std::vector<std::vector<float>>> outputs(
      kThreads, std::vector<std::vector<float>>(rounds * n, std::vector<float>(kCount)));
  ASSERT_TRUE(adversarial::RunConcurrently(kThreads, [&](int t) {
    for (int r = 0; r < rounds; ++r)
      for (int j = 0; j < n; ++j) {
        const int k = (t + j) % n;
        adversarial::Run(api, calls[k], input.data(), outputs[t][r * n + k].data());
      }
  }));

  long long compared = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int r = 0; r < rounds; ++r)
      for (int k = 0; k < n; ++k) {
        ASSERT_TRUE(testing_support::SeriesMatch(alone[k], outputs[t][r * n + k]))
            << Describe(calls[k]) << " on thread " << t << ", round " << r;
        ++compared;
      }
  std::printf("threads: %d threads, %lld concurrent calls, each equal to the single call\n",
              kThreads, compared);
}

}  // namespace
