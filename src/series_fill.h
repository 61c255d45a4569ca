// Whole-output fills for the calls that cannot compute a result.
#ifndef VANTREL_SERIES_FILL_H
#define VANTREL_SERIES_FILL_H

#include <limits>

namespace vantrel {

inline void FillSeries(float* Output, int Count, float value) {
  for (int i = 0; i < Count; ++i) Output[i] = value;
}

// A scratch allocation failed: no entry may look like a result, so every
// entry becomes a quiet NaN.
constexpr float kAllocationFailureValue = std::numeric_limits<float>::quiet_NaN();
inline void FillAllocationFailure(float* Output, int Count) {
  FillSeries(Output, Count, kAllocationFailureValue);
}

// Arguments outside the working arrays' 200 slots: the call computes nothing
// and reports the flat series 0.0, as a warm-up would.
constexpr float kOutOfRangeValue = 0.0f;
inline void FillOutOfRange(float* Output, int Count) { FillSeries(Output, Count, kOutOfRangeValue); }

}  // namespace vantrel

#endif
