// The library neither changes nor resets the host's floating-point control
// state: after every call, under the default state and under non-default
// rounding, precision and subnormal handling, the state is the one the host
// set. Conversely a host that flushes subnormals sees it in the results.
// (Under a non-default state only preservation is checked: the output bits
// are defined for the default state.)
#include <cfenv>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "call_case.h"
#include "floating_point_control.h"
#include "support/bits.h"
#include "support/series.h"
#include "under_valgrind.h"

namespace {

using adversarial::CallCase;
using adversarial::ControlState;
using adversarial::Function;
using adversarial::ScopedControl;

constexpr int kCount = 400;

// Ordinary calls, and calls whose arithmetic raises every exception flag:
// period 0 (invalid, division by zero), huge inputs (overflow), tiny ones
// (underflow).
const std::vector<CallCase>& Calls() {
  static const std::vector<CallCase> calls = {
      {Function::Highpass, kCount, 48},
      {Function::Highpass, kCount, 0},
      {Function::SuperSmoother, kCount, 10},
      {Function::SuperSmoother, kCount, -3},
      {Function::SimplePredictor, kCount},
      {Function::GriffithsPredictor, kCount, 0, 18, 40, 20, 3},
      {Function::GriffithsPredictor, kCount, 0, 0, 0, 20, 3},
      {Function::GriffithsDominantCycle, kCount, 0, 10, 48, 20},
      {Function::GriffithsDominantCycle, kCount, 0, 0, 199, 5},
      {Function::GriffithsDominantCycle, kCount, 0, 0, 200, 5},  // filled with 0.0
  };
  return calls;
}

struct Environment {
  const char* name;
  std::uint32_t mxcsr;
  std::uint16_t x87;
};

TEST(FloatingPointEnvironment, EveryCallLeavesTheControlStateAsFound) {
  const std::uint32_t mxcsr = adversarial::ReadMxcsr() & adversarial::kMxcsrControlMask;
  const std::uint16_t x87 = adversarial::ReadX87Control();
  const Environment environments[] = {
      {"default", mxcsr, x87},
      {"SSE round up", (mxcsr & ~adversarial::kMxcsrRoundingMask) | adversarial::kMxcsrRoundUp, x87},
      {"SSE round toward zero", mxcsr | adversarial::kMxcsrRoundingMask, x87},
      {"flush-to-zero and denormals-are-zero",
       mxcsr | adversarial::kMxcsrFlushToZero | adversarial::kMxcsrDenormalsAreZero, x87},
      {"x87 24-bit precision, round down",
       mxcsr, static_cast<std::uint16_t>((x87 & ~(adversarial::kX87RoundingMask |
                                                  adversarial::kX87PrecisionMask)) |
                                         adversarial::kX87RoundDown | adversarial::kX87Precision24)},
  };
  const std::vector<std::vector<float>> inputs = {
      testing_support::RandomWalk(kCount, 61),
      testing_support::Constant(kCount, 3e38f),
      testing_support::Noise(kCount, 62, 1e-40),
  };
  const testing_support::VantrelApi api = testing_support::LinkedApi();
  std::vector<float> out(kCount);
  int checked = 0;
  for (const Environment& e : environments) {
    for (const CallCase& c : Calls()) {
      for (const std::vector<float>& input : inputs) {
        ControlState before, after;
        int round_before, round_after;
        {
          ScopedControl control(e.mxcsr, e.x87);
          before = adversarial::ReadControl();
          round_before = std::fegetround();
          adversarial::Run(api, c, input.data(), out.data());
          after = adversarial::ReadControl();
          round_after = std::fegetround();
        }
        EXPECT_EQ(after.mxcsr, before.mxcsr) << e.name << ", " << Describe(c);
        EXPECT_EQ(after.x87, before.x87) << e.name << ", " << Describe(c);
        EXPECT_EQ(round_after, round_before) << e.name << ", " << Describe(c);
        ++checked;
      }
    }
    // The state set through the C interface is kept too.
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      const ControlState found = adversarial::ReadControl();
      ASSERT_EQ(std::fesetround(mode), 0);
      const ControlState set = adversarial::ReadControl();
      for (const CallCase& c : Calls()) {
        adversarial::Run(api, c, inputs[0].data(), out.data());
        EXPECT_EQ(std::fegetround(), mode) << Describe(c);
        EXPECT_TRUE(adversarial::ReadControl() == set) << Describe(c);
        ++checked;
      }
      std::fesetround(FE_TONEAREST);
      EXPECT_TRUE(adversarial::ReadControl() == found);
    }
  }
  std::printf("floating-point control state checked around %d calls\n", checked);
}

// What flush-to-zero and denormals-are-zero in the host do: every subnormal
// intermediate or input becomes zero, so results that pass through
// subnormals change, while the byte-copied warm-up of SuperSmoother does not.
TEST(FloatingPointEnvironment, FlushingSubnormalsInTheHostChangesResults) {
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "valgrind does not emulate flush-to-zero";
  const testing_support::VantrelApi api = testing_support::LinkedApi();
  const std::uint32_t flushing = (adversarial::ReadMxcsr() & adversarial::kMxcsrControlMask) |
                                 adversarial::kMxcsrFlushToZero |
                                 adversarial::kMxcsrDenormalsAreZero;
  auto both = [&](const CallCase& c, const std::vector<float>& input, std::vector<float>& kept,
                  std::vector<float>& flushed) {
    kept.assign(c.Count, 0.0f);
    flushed.assign(c.Count, 0.0f);
    adversarial::Run(api, c, input.data(), kept.data());
    ScopedControl control(flushing, adversarial::ReadX87Control());
    adversarial::Run(api, c, input.data(), flushed.data());
  };
  std::vector<float> kept, flushed;

  // A constant subnormal input: kept, it passes through the smoother (as
  // does every constant); flushed, everything from index 2 is zero.
  const float subnormal = 1e-40f;
  both({Function::SuperSmoother, 50, 10}, testing_support::Constant(50, subnormal), kept, flushed);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(testing_support::Bits(flushed[i]), testing_support::Bits(subnormal));
  for (int i = 2; i < 50; ++i) {
    EXPECT_NE(kept[i], 0.0f) << i;
    EXPECT_EQ(flushed[i], 0.0f) << i;
  }

  // One impulse, then silence: the band-limited response decays through the
  // subnormal range, the gain control follows it down, and the dominant
  // cycle estimate ends up elsewhere.
  const int n = 12000;
  std::vector<float> impulse(n, 0.0f);
  impulse[100] = 1.0f;
  both({Function::GriffithsDominantCycle, n, 0, 10, 48, 40}, impulse, kept, flushed);
  int first = -1, differing = 0;
  for (int i = 0; i < n; ++i)
    if (!testing_support::SameBits(kept[i], flushed[i])) {
      if (first < 0) first = i;
      ++differing;
    }
  ASSERT_GE(first, 0) << "flushing subnormals changed no dominant cycle estimate";
  std::printf("impulse response: %d of %d estimates differ, the first at sample %d (%g kept, %g "
              "flushed)\n", differing, n, first, kept[first], flushed[first]);

  // A constant input drives the gain-control peak subnormal from sample 9406
  // (flushed: to zero), but every normalized sample is 0 either way, so
  // nothing observable changes.
  both({Function::GriffithsPredictor, n, 0, 18, 40, 40, 1}, testing_support::Constant(n, 1.0f),
       kept, flushed);
  EXPECT_TRUE(testing_support::SeriesMatch(kept, flushed));
}

}  // namespace
