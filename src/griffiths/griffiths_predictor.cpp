#include "vantrel.h"

#include "griffiths/griffiths_core.h"
#include "griffiths/predictor_tail.h"

extern "C" void VANTREL_CALL GriffithsPredictor(const float* Input, int LowerBound,
                                                int UpperBound, int Length, int StepsAhead,
                                                int Count, float* Output) {
  if (StepsAhead == 1) {
    vantrel::OneStepPredictorTail tail;
    vantrel::GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, tail);
  } else {
    vantrel::PredictorTail tail(StepsAhead);
    vantrel::GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, tail);
  }
}
