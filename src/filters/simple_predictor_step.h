// One sample of SimplePredictor's three-tap combination, shared by the batch
// loop and the stream.
#ifndef VANTREL_SIMPLE_PREDICTOR_STEP_H
#define VANTREL_SIMPLE_PREDICTOR_STEP_H

namespace vantrel {

// The band-limiting periods: Highpass 15, then SuperSmoother 30.
constexpr int kSimpleHighpassPeriod = 15;
constexpr int kSimpleSmootherPeriod = 30;
// Outputs 0 to 2 are +0.0, although F[i - 2] exists from i = 2.
constexpr int kSimpleLeadingZeros = 3;

// Three-tap weights: 2/0.985, 1.26/0.985, and 0.245 * (1/0.985) as double
// arithmetic gives it (one unit in the last place below the double nearest
// 0.245/0.985). w0 - w1 + w2 is exactly 1 - 2^-52 in any order of summation.
constexpr double kW0 = 2.030456852791878;
constexpr double kW1 = 1.2791878172588833;
constexpr double kW2 = 0.24873096446700504;

// The output at a sample from index 3 on, from the newest three filtered
// samples f0 (this one), f1 and f2.
inline float SimplePredictorNext(double f0, double f1, double f2) {
  return static_cast<float>(((kW0 * f0) - (kW1 * f1)) + (kW2 * f2));
}

}  // namespace vantrel

#endif
