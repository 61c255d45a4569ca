// Facts of the two filters and the simple predictor that hold on every
// build, whatever its exp and cos: zero paths, exact pass-through values,
// overflow and NaN propagation.
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/bits.h"
#include "support/guarded_output.h"
#include "support/series.h"
#include "vantrel.h"

namespace {

using testing_support::Bits;
using testing_support::FromBits;
using testing_support::GuardedOutput;
using testing_support::SeriesMatch;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Tests that expect an exact finite result loop over these. Period 0 is left out because it gives
// NaN from index 2 and has its own test.
const std::vector<int> kPositivePeriods = {1, 2, 3, 10, 15, 48, 100000};

// Highpass and SuperSmoother share one signature, so either can be passed as the filter. The guard
// check does not stop the run: a write outside the buffer is reported and the values are still
// returned for the caller's own checks.
std::vector<float> Filter(decltype(&Highpass) filter, const std::vector<float>& in,
                       int period) {
  GuardedOutput out(static_cast<int>(in.size()));
  filter(in.data(), period, static_cast<int>(in.size()), out.data());
  EXPECT_TRUE(out.GuardsIntact());
  return out.values();
}

std::vector<float> RunSimplePredictor(const std::vector<float>& in) {
  GuardedOutput out(static_cast<int>(in.size()));
  SimplePredictor(in.data(), static_cast<int>(in.size()), out.data());
  EXPECT_TRUE(out.GuardsIntact());
  return out.values();
}

TEST(Filters, FirstTwoOutputs) {
  // A signalling NaN and a negative zero must survive the copy bit for bit.
  const std::vector<float> in = {FromBits(0x7FA00001u), -0.0f};
  for (int count : {1, 2}) {
    const std::vector<float> head(in.begin(), in.begin() + count);
    // The first two outputs must not depend on the period, so even INT_MIN and 0 are held to the
    // same values as 10.
    for (int period : {INT_MIN, 0, 10}) {
      for (float y : Filter(Highpass, head, period)) EXPECT_EQ(Bits(y), 0u);
      const std::vector<float> smooth = Filter(SuperSmoother, head, period);
      // Bits are compared because == would fail on the copied NaN and would accept 0.0f in place
      // of -0.0f.
      for (int i = 0; i < count; ++i) EXPECT_EQ(Bits(smooth[i]), Bits(head[i]));
    }
  }
}

TEST(Filters, ConstantInput) {
  // Twice 3e38f is beyond the float range of about 3.4e38, yet the highpass must still give
  // exactly +0 and not an infinity or NaN.
  for (float c : {42.5f, -1e-30f, 3e38f, -3e38f, 1.0f}) {
    for (int period : kPositivePeriods) {
      for (float y : Filter(Highpass, testing_support::Constant(300, c), period))
        ASSERT_EQ(Bits(y), 0u) << "constant " << c << ", period " << period;
    }
  }
  for (int period : kPositivePeriods)
    for (float y : Filter(SuperSmoother, testing_support::Constant(300, 42.5f), period))
      ASSERT_EQ(y, 42.5f) << "period " << period;
}

TEST(Filters, SuperSmootherOverflowsInThePairSum) {
  // This is 2^127 - 2^103, whose double, 2^128 - 2^104, is exactly the largest finite float. One
  // step up, 2^127 doubles to 2^128 and overflows, so the two constants sit on either side of the
  // limit.
  const float largest_below = std::nextafter(0x1p127f, 0.0f);
  for (int period : {1, 10, -10, 100000000, -100000000}) {
    for (float c : {3e38f, -3e38f, 0x1p127f}) {
      const std::vector<float> y = Filter(SuperSmoother, testing_support::Constant(50, c), period);
      EXPECT_TRUE(std::isinf(y[2])) << c << " period " << period;
      // Once an infinity is fed back, it can meet one of opposite sign and turn into NaN, so later
      // entries may be either; only index 2 must be infinite.
      for (size_t i = 2; i < y.size(); ++i)
        EXPECT_TRUE(std::isinf(y[i]) || std::isnan(y[i])) << c << " at " << i;
    }
  }
  for (int period : kPositivePeriods)
    for (float y : Filter(SuperSmoother, testing_support::Constant(300, largest_below), period))
      ASSERT_EQ(y, largest_below) << "period " << period;
}

TEST(Filters, NaNPropagatesFromMaxOfIndexAndTwo) {
  for (int k : {0, 1, 2, 7}) {
    const std::vector<float> in = testing_support::WithValueAt(testing_support::RandomWalk(40, 5), k, kNaN);
    for (int period : {3, 48}) {
      const std::vector<float> high = Filter(Highpass, in, period);
      const std::vector<float> smooth = Filter(SuperSmoother, in, period);
      // Indices 0 and 1 are not filtered, so a NaN at k = 0 first shows in computed output at
      // index 2, while one at k = 7 shows at 7. Feedback then keeps it to the end.
      const int from = k > 2 ? k : 2;
      for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(std::isnan(high[i]), i >= from) << "Highpass k " << k << " i " << i;
        // The smoother copies its first two inputs, hence the extra i == k: with k = 0 the output
        // is NaN at 0, a number at 1, and NaN from 2 on.
        EXPECT_EQ(std::isnan(smooth[i]), i >= from || i == k) << "SuperSmoother k " << k << " i " << i;
      }
    }
  }
}

TEST(Filters, PeriodZeroGivesNaNFromIndexTwo) {
  const std::vector<float> in = testing_support::RandomWalk(20, 6);
  const std::vector<float> high = Filter(Highpass, in, 0);
  const std::vector<float> smooth = Filter(SuperSmoother, in, 0);
  EXPECT_EQ(Bits(high[0]), 0u);
  EXPECT_EQ(Bits(high[1]), 0u);
  EXPECT_EQ(Bits(smooth[0]), Bits(in[0]));
  EXPECT_EQ(Bits(smooth[1]), Bits(in[1]));
  for (int i = 2; i < 20; ++i) EXPECT_TRUE(std::isnan(high[i]) && std::isnan(smooth[i])) << i;
}

TEST(SimplePredictor, ZeroPaths) {
  for (int count : {1, 2, 3})
    for (float y : RunSimplePredictor(testing_support::RandomWalk(count, 7))) EXPECT_EQ(Bits(y), 0u);
  // The ramp 1, 2, 3, ... has a second difference of exactly zero (3 - 2 * 2 + 1 = 0), so a
  // straight line must leave nothing to predict, just as a constant does.
  std::vector<float> ramp(200);
  for (int i = 0; i < 200; ++i) ramp[i] = static_cast<float>(i + 1);
  for (const std::vector<float>& in :
       {testing_support::Constant(200, 3e38f), testing_support::Constant(200, -7.25f), ramp})
    for (float y : RunSimplePredictor(in)) ASSERT_EQ(Bits(y), 0u);
}

TEST(SimplePredictor, NaNPropagatesFromMaxOfIndexAndThree) {
  for (int k : {0, 2, 3, 9}) {
    const std::vector<float> y =
        RunSimplePredictor(testing_support::WithValueAt(testing_support::RandomWalk(30, 8), k, kNaN));
    // With k = 0 the band-limited series is already NaN at index 2, but outputs 0 to 2 are fixed
    // zeros, so the first NaN appears at 3.
    const int from = k > 3 ? k : 3;
    for (int i = 0; i < 30; ++i) EXPECT_EQ(std::isnan(y[i]), i >= from) << "k " << k << " i " << i;
  }
}

// From index 3 the output is the three-tap formula over the band-limited
// series that a host gets from the two exported filters.
TEST(SimplePredictor, ThreeTapsOverTheExportedFilters) {
  const std::vector<float> in = testing_support::FullMantissa(500, 9);
  const int n = static_cast<int>(in.size());
  std::vector<float> high(n), smooth(n), want(n);
  Highpass(in.data(), 15, n, high.data());
  SuperSmoother(high.data(), 30, n, smooth.data());
  // The products and sums are in double, in this grouping, with one rounding to float at the end;
  // another order could change the last bit and fail the match. The taps add up to about 1, so a
  // level stretch of the smoothed series passes nearly unchanged.
  for (int i = 0; i < n; ++i)
    want[i] = i < 3 ? 0.0f
                    : static_cast<float>(((2.030456852791878 * smooth[i]) -
                                          (1.2791878172588833 * smooth[i - 1])) +
                                         (0.24873096446700504 * smooth[i - 2]));
  EXPECT_TRUE(SeriesMatch(want, RunSimplePredictor(in)));
}

}  // namespace
