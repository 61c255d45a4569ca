#include "vantrel.h"

#include "griffiths/dominant_cycle_tail.h"
#include "griffiths/griffiths_core.h"

extern "C" void VANTREL_CALL GriffithsDominantCycle(const float* Input, int LowerBound,
                                                    int UpperBound, int Length, int Count,
                                                    float* Output) {
  if (!vantrel::ScannedRangeInRange(LowerBound, UpperBound) || !vantrel::LengthInRange(Length)) {
    vantrel::FillOutOfRange(Output, Count);
    return;
  }
  // The angle table is worth building only if some sample gets past the
  // warm-up.
  vantrel::DominantCycleTail tail(LowerBound, UpperBound, Length, Count > Length);
  vantrel::GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, tail);
}
