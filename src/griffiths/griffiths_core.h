// GriffithsCore: the adaptive front end shared by GriffithsPredictor and
// GriffithsDominantCycle. It band-limits the input, normalizes it by a
// decaying peak (automatic gain control), keeps a window of the newest Length
// normalized samples and adapts Length linear-prediction coefficients by the
// least-mean-squares rule with step Mu = 1/Length. After each adaptation it
// hands the window and coefficients to a tail, which gives that sample's
// output.
//
// The tail is a template parameter so that its sample operation inlines into
// the sample loop. A tail provides:
//   void begin();                                   once, before sample 0
//   double sample(double* Window, const double* Coefficients, int Length);
//                                                   once per computed sample
#ifndef VANTREL_GRIFFITHS_CORE_H
#define VANTREL_GRIFFITHS_CORE_H

#include <cmath>

#include "vantrel.h"

#include "griffiths/gain_control.h"
#include "scratch_series.h"
#include "series_fill.h"

namespace vantrel {

// Window and Coefficients have 200 slots; slot 0 of Window stays 0.0 for the
// whole call, so Length may be at most 199.
constexpr int kWorkingSlots = 200;
constexpr int kMaxLength = kWorkingSlots - 1;

inline bool LengthInRange(int Length) { return Length >= 0 && Length <= kMaxLength; }

template <class Tail>
void GriffithsCore(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                   float* Output, Tail& tail) {
  if (!LengthInRange(Length)) {
    FillOutOfRange(Output, Count);
    return;
  }
  // PeakSeries, SignalSeries, HighpassSeries, SmoothedSeries, in that order.
  ScratchSeries<4> scratch(Count);
  if (Count <= 0) return;
  if (!scratch.Complete()) {
    FillAllocationFailure(Output, Count);
    return;
  }
  float* const PeakSeries = scratch[0];
  float* const SignalSeries = scratch[1];
  float* const HighpassSeries = scratch[2];
  float* const SmoothedSeries = scratch[3];

  const double Mu = 1.0 / Length;  // infinite for Length 0, and then never used

  Highpass(Input, UpperBound, Count, HighpassSeries);
  SuperSmoother(HighpassSeries, LowerBound, Count, SmoothedSeries);

  double Window[kWorkingSlots] = {};
  double Coefficients[kWorkingSlots] = {};
  tail.begin();

  float peak = kInitialPeak;
  for (int i = 0; i < Count; ++i) {
    const float s = SmoothedSeries[i];
    peak = RaisePeak(i == 0 ? kInitialPeak : DecayPeak(peak), s);
    PeakSeries[i] = peak;
    SignalSeries[i] = Normalize(s, peak);

    if (i < Length) {
      Output[i] = 0.0f;
      continue;
    }

    for (int j = 1; j <= Length; ++j) Window[j] = SignalSeries[i - Length + j];

    // Estimate from the coefficients of the previous computed sample; the
    // j = Length term reads Window[0], which is 0.
    double e = 0.0;
    for (int j = 1; j <= Length; ++j) e = e + Coefficients[j] * Window[Length - j];

    if (Length > 0) {
      const double step = (Window[Length] - e) * Mu;
      for (int j = 1; j <= Length; ++j)
        Coefficients[j] = Coefficients[j] + step * Window[Length - j];
    }

    Output[i] = static_cast<float>(tail.sample(Window, Coefficients, Length));
  }
}

}  // namespace vantrel

#endif
