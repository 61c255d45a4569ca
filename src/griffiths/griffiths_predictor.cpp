/*
 * Runs the predictor over a batch: StepsAhead picks the tail, and the shared loop adapts the
 * coefficients and calls that tail once per computed sample.
 */
#include "vantrel.h"

#include "batch_functions.h"
#include "griffiths/griffiths_core.h"
#include "griffiths/predictor_tail.h"

bool vantrel::RunGriffithsPredictor(const float* Input, int LowerBound, int UpperBound,
                                    int Length, int StepsAhead, int Count, float* Output) {
  // For one step, the Prefix from AdaptAndEstimateNext already holds the prediction's first Length
  // - 1 terms.
  if (StepsAhead == 1) {
    OneStepPredictorTail tail;
    return GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, tail);
  }
  PredictorTail tail(StepsAhead);
  return GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, tail);
}

// Drops the bool result, so callers see only Output.
extern "C" void VANTREL_CALL GriffithsPredictor(const float* Input, int LowerBound,
                                                int UpperBound, int Length, int StepsAhead,
                                                int Count, float* Output) {
  vantrel::RunGriffithsPredictor(Input, LowerBound, UpperBound, Length, StepsAhead, Count, Output);
}
