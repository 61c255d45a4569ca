#include "vantrel.h"

#include "batch_functions.h"
#include "filters/simple_predictor_step.h"
#include "scratch_series.h"
#include "series_fill.h"

using vantrel::ScratchSeries;

bool vantrel::RunSimplePredictor(const float* Input, int Count, float* Output) {
  // Taken even when Count <= 0, and released on every path by the destructor:
  // first HighpassSeries, then SmoothedSeries.
  ScratchSeries<2> scratch(Count);
  if (Count <= 0) return true;
  if (!scratch.Complete()) {
    vantrel::FillAllocationFailure(Output, Count);
    return false;
  }
  float* const HighpassSeries = scratch[0];
  float* const SmoothedSeries = scratch[1];

  // Band-limiting through the exported entry points, as a host calls them.
  Highpass(Input, vantrel::kSimpleHighpassPeriod, Count, HighpassSeries);
  SuperSmoother(HighpassSeries, vantrel::kSimpleSmootherPeriod, Count, SmoothedSeries);

  const int head = Count < vantrel::kSimpleLeadingZeros ? Count : vantrel::kSimpleLeadingZeros;
  for (int i = 0; i < head; ++i) Output[i] = 0.0f;
  for (int i = vantrel::kSimpleLeadingZeros; i < Count; ++i)
    Output[i] = vantrel::SimplePredictorNext(SmoothedSeries[i], SmoothedSeries[i - 1],
                                             SmoothedSeries[i - 2]);
  return true;
}

extern "C" void VANTREL_CALL SimplePredictor(const float* Input, int Count, float* Output) {
  vantrel::RunSimplePredictor(Input, Count, Output);
}
