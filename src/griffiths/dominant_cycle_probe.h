// A test seam, compiled only into tests: the batch dominant cycle run over a
// series exactly as GriffithsDominantCycle runs it (the same core, tail and
// step), keeping the numbers behind one computed sample. The output is the
// period of the strongest response, which hides almost every bit of the
// response itself; these numbers do not.
#ifndef VANTREL_DOMINANT_CYCLE_PROBE_H
#define VANTREL_DOMINANT_CYCLE_PROBE_H

#include "griffiths/dominant_cycle_tail.h"
#include "griffiths/griffiths_core.h"

namespace vantrel {

struct DominantCycleProbe {
  int At = 0;  // the computed sample to keep, Length to Count - 1
  bool Captured = false;
  // Indexed by slot: Coefficients[1 .. Length] as the response at At used
  // them; Power and Running indexed by period, LowerBound to UpperBound.
  double Coefficients[kWorkingSlots] = {};
  double Power[kWorkingSlots] = {};    // 0.1 / Denom, from the response
  double Running[kWorkingSlots] = {};  // PowerTable[P].Power after the step
  double Previous = 0.0;               // the estimate moved from
  double DominantCycle = 0.0;          // and to
};

// The batch call's tail, keeping what it used at the probe's sample.
class CapturingTail {
 public:
  static constexpr bool kReadsOnlyCoefficients = DominantCycleTail::kReadsOnlyCoefficients;
  CapturingTail(int LowerBound, int UpperBound, int Length, int Count, DominantCycleProbe& probe)
      : tail_(LowerBound, UpperBound, Length, Count > Length),
        probe_(probe),
        lower_(LowerBound),
        periods_(ScannedPeriods(LowerBound, UpperBound)),
        index_(Length) {}

  void begin() { tail_.begin(); }
  double sample(const float* Newest, double* Window, const double* Coefficients, int Length,
                double Prefix) {
    const double out = tail_.sample(Newest, Window, Coefficients, Length, Prefix);
    double power[kWorkingSlots];
    if (index_ == probe_.At && periods_ > 0)
      tail_.Response().Evaluate(Coefficients, Length, power);
    Keep(Coefficients, power, out, true);
    return out;
  }
  bool TakesPairs() const { return tail_.TakesPairs(); }
  double samples(const double* A, const double* B, int Length, double& First) {
    const double out = tail_.samples(A, B, Length, First);
    // The powers as the pair evaluates them. The table's running powers are
    // the second sample's by now; the first sample's are formed here as the
    // step forms them.
    double power_a[kWorkingSlots], power_b[kWorkingSlots];
    if ((index_ == probe_.At || index_ + 1 == probe_.At) && periods_ > 0)
      tail_.Response().EvaluatePair(A, B, Length, power_a, power_b);
    Keep(A, power_a, First, false);
    Keep(B, power_b, out, true);
    return out;
  }

 private:
  void Keep(const double* Coefficients, const double* power, double out, bool table_is_its) {
    if (index_++ == probe_.At) {
      probe_.Captured = true;
      for (int m = 0; m < kWorkingSlots; ++m) probe_.Coefficients[m] = Coefficients[m];
      for (int k = 0; k < periods_; ++k) {
        probe_.Power[lower_ + k] = power[k];
        probe_.Running[lower_ + k] =
            table_is_its ? tail_.Table().Power[lower_ + k]
                         : power[k] + 0.9 * tail_.Table().Weighted[lower_ + k];
      }
      probe_.Previous = last_;
      probe_.DominantCycle = out;
    }
    last_ = out;
  }

  DominantCycleTail tail_;
  DominantCycleProbe& probe_;
  int lower_;
  int periods_;
  int index_;  // the sample that the next call computes
  double last_ = 0.0;
};

// For arguments that GriffithsDominantCycle computes (a scanned range in 0 to
// 199 and Length 0 to 199); Output gets the batch call's bits.
inline void ProbeDominantCycle(const float* Input, int LowerBound, int UpperBound, int Length,
                               int Count, float* Output, DominantCycleProbe& probe) {
  CapturingTail capturing(LowerBound, UpperBound, Length, Count, probe);
  GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, capturing);
}

}  // namespace vantrel

#endif
