// Facts of the adaptive front end and its two tails that hold on every build:
// the gain control's exact decay, warm-up and climb, NaN propagation, the
// window after a prediction step, the fallbacks, and that the dominant cycle
// measures the cycle of a real signal.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "griffiths/gain_control.h"
#include "griffiths/predictor_tail.h"
#include "support/bits.h"
#include "support/guarded_output.h"
#include "support/series.h"
#include "vantrel.h"

namespace {

using testing_support::Bits;
using testing_support::GuardedOutput;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> Cycle(const std::vector<float>& in, int lower, int upper, int length) {
  GuardedOutput out(static_cast<int>(in.size()));
  GriffithsDominantCycle(in.data(), lower, upper, length, static_cast<int>(in.size()), out.data());
  EXPECT_TRUE(out.GuardsIntact());
  return out.values();
}

std::vector<float> Predict(const std::vector<float>& in, int lower, int upper, int length,
                           int steps) {
  GuardedOutput out(static_cast<int>(in.size()));
  GriffithsPredictor(in.data(), lower, upper, length, steps, static_cast<int>(in.size()),
                     out.data());
  EXPECT_TRUE(out.GuardsIntact());
  return out.values();
}

// The peak of a constant input (every smoothed sample 0) only decays.
TEST(GainControl, DecayOfAConstantInput) {
  float peak = vantrel::kInitialPeak;
  EXPECT_EQ(static_cast<double>(peak), 0.10000000149011612);
  int first_subnormal = -1;
  int fixed_from = -1;
  for (int i = 1; i <= 20000; ++i) {
    const float next = vantrel::RaisePeak(vantrel::DecayPeak(peak), 0.0f);
    if (i == 1) EXPECT_EQ(static_cast<double>(next), 0.09910000115633011);
    if (first_subnormal < 0 && next < std::numeric_limits<float>::min()) first_subnormal = i;
    if (fixed_from < 0 && next == peak) fixed_from = i - 1;
    ASSERT_GT(next, 0.0f) << "the peak must never reach 0 (flushed subnormals?) at " << i;
    peak = next;
  }
  EXPECT_EQ(first_subnormal, 9406);
  EXPECT_EQ(fixed_from, 10712);
  EXPECT_EQ(peak, 55 * std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(static_cast<double>(peak), 7.707141553786494e-44);
  EXPECT_EQ(vantrel::RaisePeak(0.5f, kNaN), 0.5f);
  EXPECT_EQ(vantrel::RaisePeak(0.5f, -0.75f), 0.75f);
}

TEST(DominantCycle, ConstantInputClimbsToTheLowerBound) {
  const std::vector<float> in = testing_support::Constant(60, 7.0f);
  const std::vector<float> y = Cycle(in, 15, 40, 5);
  const float want[] = {0, 0, 0, 0, 0, 2, 4, 6, 8, 10, 12, 14, 15, 15, 15};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(y[i], want[i]) << i;
  for (int i = 15; i < 60; ++i) ASSERT_EQ(y[i], 15.0f) << i;
}

TEST(DominantCycle, SingleScannedPeriodIsReachedAndHeld) {
  for (int P : {1, 2, 7, 20, 199}) {
    const std::vector<float> y = Cycle(testing_support::RandomWalk(400, 21), P, P, 3);
    float expected = 0.0f;
    for (int i = 0; i < 400; ++i) {
      if (i >= 3) expected = std::fmin(expected + 2.0f, static_cast<float>(P));
      ASSERT_EQ(y[i], expected) << "period " << P << " at " << i;
    }
  }
}

TEST(DominantCycle, LengthZeroAndLowerBoundZero) {
  const std::vector<float> walk = testing_support::RandomWalk(120, 22);
  // Length 0: every sample computed, zero coefficients: 2, 4, ... to LowerBound.
  const std::vector<float> y = Cycle(walk, 9, 30, 0);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(y[i], std::fmin(2.0f * (i + 1), 9.0f)) << i;
  // LowerBound 0, Length 0: period 0 has the power 0.1 and wins at once.
  for (float v : Cycle(walk, 0, 30, 0)) ASSERT_EQ(Bits(v), 0u);
  // LowerBound 0 smooths with period 0: NaN from index 2.
  for (float v : Cycle(walk, 0, 30, 2)) ASSERT_EQ(Bits(v), 0u);
  const std::vector<float> one = Cycle(walk, 0, 30, 1);
  EXPECT_EQ(one[0], 0.0f);
  for (int i = 1; i < 120; ++i) ASSERT_EQ(one[i], 1.0f) << i;
  for (float v : Cycle(walk, 0, 0, 1)) ASSERT_EQ(Bits(v), 0u);
}

TEST(DominantCycle, NaNHoldsTheLastEstimate) {
  const std::vector<float> in = testing_support::WithValueAt(testing_support::Sine(300, 20.0), 150, kNaN);
  const std::vector<float> y = Cycle(in, 10, 40, 12);
  EXPECT_GT(y[149], 0.0f);
  for (int i = 150; i < 300; ++i) ASSERT_EQ(y[i], y[149]) << i;
  // Before the first computed sample: the estimate stays 0.
  for (float v : Cycle(testing_support::WithValueAt(in, 3, kNaN), 10, 40, 12)) ASSERT_EQ(v, 0.0f);
}

TEST(DominantCycle, OutputsAreWholePeriodsInRangeAndSlewLimited) {
  for (int length : {1, 12, 40}) {
    const std::vector<float> y = Cycle(testing_support::RandomWalk(1500, 23), 6, 60, length);
    for (size_t i = 0; i < y.size(); ++i) {
      ASSERT_EQ(y[i], std::floor(y[i]));
      ASSERT_GE(y[i], 0.0f);
      ASSERT_LE(y[i], 60.0f);
      if (i > 0) ASSERT_LE(std::fabs(y[i] - y[i - 1]), 2.0f);
    }
  }
}

// A clean cycle of known period, sampled long enough: the estimate settles
// within one sample of the true period and stays there.
TEST(DominantCycle, MeasuresTheCycleOfASine) {
  for (int length : {20, 40}) {
    for (double period : {10.0, 12.0, 20.0, 25.0, 33.0, 40.0}) {
      const std::vector<float> y = Cycle(testing_support::Sine(2000, period), 8, 48, length);
      int settled = 0;
      for (int i = 1999; i >= 0; --i)
        if (std::fabs(y[i] - period) > 1.0) {
          settled = i + 1;
          break;
        }
      EXPECT_LE(settled, 200) << "period " << period << ", Length " << length;
    }
  }
}

TEST(DominantCycle, FollowsAChangingCycle) {
  std::vector<float> in(3000);
  double phase = 0.0;
  for (int i = 0; i < 3000; ++i) {
    phase += 6.283185307179586 / (i < 1500 ? 15.0 : 30.0);
    in[i] = static_cast<float>(std::sin(phase));
  }
  const std::vector<float> y = Cycle(in, 8, 48, 20);
  for (int i = 300; i < 1500; ++i) ASSERT_LE(std::fabs(y[i] - 15.0f), 1.0f) << i;
  for (int i = 1800; i < 3000; ++i) ASSERT_LE(std::fabs(y[i] - 30.0f), 1.0f) << i;
}

TEST(Griffiths, OutOfRangeArgumentsGiveZeros) {
  const std::vector<float> in = testing_support::RandomWalk(50, 24);
  struct Case {
    int lower, upper, length;
  };
  for (const Case& c : {Case{10, 48, -1}, Case{10, 48, 200}, Case{10, 48, INT_MIN},
                        Case{10, 48, INT_MAX}, Case{-1, 10, 5}, Case{0, 200, 5},
                        Case{INT_MIN, INT_MAX, 5}}) {
    for (float v : Cycle(in, c.lower, c.upper, c.length)) ASSERT_EQ(Bits(v), 0u);
    if (c.length < 0 || c.length > 199)
      for (float v : Predict(in, c.lower, c.upper, c.length, 3)) ASSERT_EQ(Bits(v), 0u);
  }
  // Inverted bounds scan nothing, whatever their values.
  for (float v : Cycle(in, INT_MAX, INT_MIN, 5)) ASSERT_EQ(Bits(v), 0u);
  for (float v : Cycle(in, 300, 200, 5)) ASSERT_EQ(Bits(v), 0u);
}

TEST(Predictor, ZeroPaths) {
  const std::vector<float> walk = testing_support::RandomWalk(200, 25);
  for (int steps : {INT_MIN, -1, 0})
    for (float v : Predict(walk, 10, 48, 12, steps)) ASSERT_EQ(Bits(v), 0u);
  for (float v : Predict(walk, 10, 48, 0, 5)) ASSERT_EQ(Bits(v), 0u);
  for (float v : Predict(walk, 10, 48, 1, 5)) ASSERT_EQ(Bits(v), 0u);
  for (float v : Predict(testing_support::Constant(200, 5.0f), 10, 48, 12, 3)) ASSERT_EQ(Bits(v), 0u);
  const std::vector<float> y = Predict(walk, 10, 48, 12, 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Bits(y[i]), 0u);
  bool moved = false;
  for (int i = 12; i < 200; ++i) moved |= y[i] != 0.0f;
  EXPECT_TRUE(moved);
}

TEST(Predictor, NaNFromMaxOfIndexTwoAndLength) {
  for (int k : {0, 5, 30}) {
    for (int length : {1, 12}) {
      const std::vector<float> y =
          Predict(testing_support::WithValueAt(testing_support::RandomWalk(80, 26), k, kNaN), 10, 48, length, 2);
      const int from = std::max({k, 2, length});
      for (int i = 0; i < 80; ++i) EXPECT_EQ(std::isnan(y[i]), i >= from) << k << " " << length << " " << i;
    }
  }
  // LowerBound 0 smooths with period 0: as a NaN at index 2.
  const std::vector<float> zero_lower = Predict(testing_support::RandomWalk(80, 26), 0, 48, 12, 1);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(std::isnan(zero_lower[i]), i >= 12) << i;
}

// Each step shifts the window partly, then fully, then appends the
// prediction: with Length 5, step 1 leaves w3 w4 w5 w5 P1.
TEST(Predictor, WindowAfterEachStep) {
  const float newest[5] = {0.11f, -0.23f, 0.37f, -0.41f, 0.53f};
  double w[6] = {};
  for (int k = 1; k <= 5; ++k) w[k] = newest[k - 1];
  const double coefficients[6] = {0.0, 0.5, -0.25, 0.125, 0.3, -0.7};
  auto predict = [&](const double* window) {
    double sum = 0.0;
    for (int j = 1; j <= 5; ++j) sum = sum + coefficients[j] * window[6 - j];
    return sum;
  };
  // The core hands over the first four terms of the first prediction,
  // summed in order.
  double prefix = 0.0;
  for (int j = 1; j < 5; ++j) prefix = prefix + coefficients[j] * w[6 - j];
  double window[200] = {};
  vantrel::PredictorTail one(1);
  one.begin();
  const double p1 = one.sample(newest, window, coefficients, 5, prefix);
  EXPECT_EQ(p1, predict(w));

  // The second step predicts from the window the first one left.
  const double after_one[6] = {0.0, w[3], w[4], w[5], w[5], p1};
  const double shifted_once[6] = {0.0, w[2], w[3], w[4], w[5], p1};
  vantrel::PredictorTail two(2);
  two.begin();
  const double p2 = two.sample(newest, window, coefficients, 5, prefix);
  EXPECT_EQ(p2, predict(after_one));
  EXPECT_NE(p2, predict(shifted_once));
  const double after_two[6] = {0.0, w[5], w[5], w[5], p1, p2};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(window[k], after_two[k]) << k;
}

}  // namespace
