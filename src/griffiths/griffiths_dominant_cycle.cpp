/*
 * Offers the dominant-cycle scan as a C entry point over a batch function that checks its
 * arguments, builds the tail and runs it through the shared sample loop.
 */
#include "vantrel.h"

#include "batch_functions.h"
#include "griffiths/dominant_cycle_tail.h"
#include "griffiths/griffiths_core.h"

bool vantrel::RunGriffithsDominantCycle(const float* Input, int LowerBound, int UpperBound,
                                        int Length, int Count, float* Output) {
  // Must come before the tail and the core: Length 0 to 199 passes, while 200 would index
  // Coefficients[200], one past its 200 slots.
  if (!ScannedRangeInRange(LowerBound, UpperBound) || !LengthInRange(Length)) {
    FillOutOfRange(Output, Count);
    return true;
  }
  // The angle table is worth building only if some sample gets past the
  // warm-up.
  DominantCycleTail tail(LowerBound, UpperBound, Length, Count > Length);
  return GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, tail);
}

extern "C" void VANTREL_CALL GriffithsDominantCycle(const float* Input, int LowerBound,
                                                    int UpperBound, int Length, int Count,
                                                    float* Output) {
  vantrel::RunGriffithsDominantCycle(Input, LowerBound, UpperBound, Length, Count, Output);
}
