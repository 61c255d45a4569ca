// GriffithsCore: the batch loop of the adaptive front end shared by
// GriffithsPredictor and GriffithsDominantCycle. It band-limits the whole
// input, normalizes it by a decaying peak (automatic gain control), then runs
// the per-sample step of griffiths_step.h at every sample past the warm-up,
// which hands the window and coefficients to a tail for that sample's output.
#ifndef VANTREL_GRIFFITHS_CORE_H
#define VANTREL_GRIFFITHS_CORE_H

#include "vantrel.h"

#include "griffiths/gain_control.h"
#include "griffiths/griffiths_step.h"
#include "scratch_series.h"
#include "series_fill.h"

namespace vantrel {

// Where the core puts its outputs, one row per sample:
//   void WarmUp(int i);              row i is a warm-up row
//   void Store(int i, double value); row i from the tail's result
//   void Fill(int Count, float v);   every entry of Count rows
// The exports' rows are single floats, the nearest to the tail's result;
// wider rows (the cycle spectrum) are written from what the tail kept.
struct SeriesRows {
  float* Output;
  void WarmUp(int i) const { Output[i] = 0.0f; }
  void Store(int i, double value) const { Output[i] = static_cast<float>(value); }
  void Fill(int Count, float value) const { FillSeries(Output, Count, value); }
};

// False only when the scratch series could not be had (every entry is then
// a quiet NaN).
template <class Tail, class Rows>
bool GriffithsCoreRows(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                       const Rows& rows, Tail& tail) {
  if (!LengthInRange(Length)) {
    rows.Fill(Count, kOutOfRangeValue);
    return true;
  }
  // PeakSeries, SignalSeries, HighpassSeries, SmoothedSeries, in that order.
  ScratchSeries<4> scratch(Count);
  if (Count <= 0) return true;
  if (!scratch.Complete()) {
    rows.Fill(Count, kAllocationFailureValue);
    return false;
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

  // The gain control and the normalization of every sample first: they do
  // not depend on the adaptation, and the adaptation then reads signals that
  // were stored long before rather than one stored a moment ago, whose
  // store its wide reads could not be forwarded from.
  float peak = kInitialPeak;
  for (int i = 0; i < Count; ++i) {
    const float s = SmoothedSeries[i];
    peak = RaisePeak(i == 0 ? kInitialPeak : DecayPeak(peak), s);
    PeakSeries[i] = peak;
    SignalSeries[i] = Normalize(s, peak);
    if (i < Length) rows.WarmUp(i);
  }
  // The estimate of the current sample from the coefficients of the
  // previous computed sample. The first computed sample forms it from its
  // window; every later one receives it from the previous sample's pass.
  double e = Count > Length ? Estimate(SignalSeries + 1, Coefficients, Length) : 0.0;
  if constexpr (ReadsOnlyCoefficients<Tail>::value) {
    // A tail that reads nothing but the coefficients lets the adaptation
    // of the next sample run before this sample's tail: it needs only this
    // sample's coefficients and estimate, and writes another set, so the
    // processor overlaps its chain of additions with the tail's work
    // instead of waiting for it at every sample. A tail that takes two
    // samples at once gets them in pairs, the sample after them adapted
    // first for the same reason.
    if (Count <= Length) return true;
    double Second[kWorkingSlots] = {};
    double Third[kWorkingSlots] = {};
    // sets[0]: this sample's coefficients, once adapted; the others free.
    double* sets[3] = {Coefficients, Second, Third};
    auto adapt = [&](int i, const double* from, double* to) {
      const float* Newest = SignalSeries + (i - Length + 1);
      const double step = (static_cast<double>(Newest[Length - 1]) - e) * Mu;
      e = AdaptInto(Newest, from, to, Length, step);
    };
    // Without taps the coefficients stay zero and nothing is adapted.
    const bool adapts = Length > 0;
    if (adapts) adapt(Length, Third, sets[0]);  // from zeros
    const bool pairs = tail.TakesPairs();
    int i = Length;
    while (i < Count) {
      double* const now = sets[0];
      if (pairs && i + 1 < Count) {
        if (adapts) {
          adapt(i + 1, now, sets[1]);
          if (i + 2 < Count) adapt(i + 2, sets[1], sets[2]);
        }
        double first = 0.0;
        const double second = tail.samples(now, adapts ? sets[1] : now, Length, first);
        rows.Store(i, first);
        rows.Store(i + 1, second);
        if (adapts) {
          sets[0] = sets[2];
          sets[2] = sets[1];
          sets[1] = now;
        }
        i += 2;
      } else {
        if (adapts && i + 1 < Count) adapt(i + 1, now, sets[1]);
        rows.Store(i, tail.sample(SignalSeries + (i - Length + 1), Window, now, Length, 0.0));
        if (adapts) {
          sets[0] = sets[1];
          sets[1] = now;
        }
        i += 1;
      }
    }
  } else {
    for (int i = Length; i < Count; ++i)
      rows.Store(i, ComputedSample(SignalSeries + (i - Length + 1), Length, Mu, Window,
                                   Coefficients, e, tail));
  }
  return true;
}

template <class Tail>
bool GriffithsCore(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                   float* Output, Tail& tail) {
  return GriffithsCoreRows(Input, LowerBound, UpperBound, Length, Count, SeriesRows{Output},
                           tail);
}

}  // namespace vantrel

#endif
