#include "vantrel.h"

#include "scratch_series.h"
#include "series_fill.h"

using vantrel::ScratchSeries;

namespace {

// Three-tap weights: 2/0.985, 1.26/0.985, and 0.245 * (1/0.985) as double
// arithmetic gives it (one unit in the last place below the double nearest
// 0.245/0.985). w0 - w1 + w2 is exactly 1 - 2^-52 in any order of summation.
constexpr double kW0 = 2.030456852791878;
constexpr double kW1 = 1.2791878172588833;
constexpr double kW2 = 0.24873096446700504;

constexpr int kHighpassPeriod = 15;
constexpr int kSmootherPeriod = 30;

}  // namespace

extern "C" void VANTREL_CALL SimplePredictor(const float* Input, int Count, float* Output) {
  // Taken even when Count <= 0, and released on every path by the destructor:
  // first HighpassSeries, then SmoothedSeries.
  ScratchSeries<2> scratch(Count);
  if (Count <= 0) return;
  if (!scratch.Complete()) {
    vantrel::FillAllocationFailure(Output, Count);
    return;
  }
  float* const HighpassSeries = scratch[0];
  float* const SmoothedSeries = scratch[1];

  // Band-limiting through the exported entry points, as a host calls them.
  Highpass(Input, kHighpassPeriod, Count, HighpassSeries);
  SuperSmoother(HighpassSeries, kSmootherPeriod, Count, SmoothedSeries);

  const int head = Count < 3 ? Count : 3;
  for (int i = 0; i < head; ++i) Output[i] = 0.0f;
  for (int i = 3; i < Count; ++i) {
    const double f0 = SmoothedSeries[i];
    const double f1 = SmoothedSeries[i - 1];
    const double f2 = SmoothedSeries[i - 2];
    Output[i] = static_cast<float>(((kW0 * f0) - (kW1 * f1)) + (kW2 * f2));
  }
}
