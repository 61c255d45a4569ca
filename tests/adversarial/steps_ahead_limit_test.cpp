// StepsAhead at the top of the int range ends: the step loop counts in 64
// bits, so StepsAhead = INT_MAX takes about 2^31 steps per computed sample and
// stops. ctest's time limit on this test turns a step counter that wraps
// around (and never ends) into a failure.
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "support/bits.h"
#include "support/guarded_output.h"
#include "vantrel.h"

namespace {

TEST(StepsAheadLimit, LargestStepsAheadEnds) {
  // One computed sample (Length 1, Count 2). With one coefficient, which is
  // Coefficients[Length] and stays 0 without a NaN, every prediction is +0.0.
  const std::vector<float> input = {1.0f, 2.0f};
  testing_support::GuardedOutput out(2);
  GriffithsPredictor(input.data(), 18, 40, 1, INT_MAX, 2, out.data());
  EXPECT_EQ(testing_support::Bits(out[0]), 0u);
  EXPECT_EQ(testing_support::Bits(out[1]), 0u);
  EXPECT_TRUE(out.GuardsIntact());
}

}  // namespace
