// The batch forms of the cycle spectrum and the cycle dominance: the
// dominant cycle's batch call with rows of its powers instead of its period.
#include "griffiths/cycle_spectrum.h"

#include "batch_functions.h"
#include "griffiths/griffiths_core.h"

namespace vantrel {

bool RunCycleSpectrum(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                      float* Output) {
  const int Width = ScannedPeriods(LowerBound, UpperBound);
  CycleScanTail tail(LowerBound, UpperBound, Length, Count > Length);
  const SpectrumRows rows{Output, Width, tail};
  if (!ScannedRangeInRange(LowerBound, UpperBound)) {
    rows.Fill(Count, kOutOfRangeValue);
    return true;
  }
  return GriffithsCoreRows(Input, LowerBound, UpperBound, Length, Count, rows, tail);
}

bool RunCycleDominance(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                       float* Output) {
  CycleScanTail tail(LowerBound, UpperBound, Length, Count > Length);
  const DominanceRows rows{Output, tail};
  if (!ScannedRangeInRange(LowerBound, UpperBound)) {
    rows.Fill(Count, kOutOfRangeValue);
    return true;
  }
  return GriffithsCoreRows(Input, LowerBound, UpperBound, Length, Count, rows, tail);
}

}  // namespace vantrel
