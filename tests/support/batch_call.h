// A batch function called by its index in the function table, with its
// parameters in the table's order: how the stream tests, the stream fuzzer
// and the stream benchmarks get the batch bits to hold a stream to.
#ifndef VANTREL_TESTS_BATCH_CALL_H
#define VANTREL_TESTS_BATCH_CALL_H

#include "vantrel.h"
#include "vantrel_stream.h"

namespace testing_support {

// False for an index that is no function.
inline bool CallBatch(int function, const int* p, const float* in, int n, float* out) {
  switch (function) {
    case VANTREL_FUNCTION_HIGHPASS: Highpass(in, p[0], n, out); return true;
    case VANTREL_FUNCTION_SUPER_SMOOTHER: SuperSmoother(in, p[0], n, out); return true;
    case VANTREL_FUNCTION_SIMPLE_PREDICTOR: SimplePredictor(in, n, out); return true;
    case VANTREL_FUNCTION_GRIFFITHS_PREDICTOR:
      GriffithsPredictor(in, p[0], p[1], p[2], p[3], n, out);
      return true;
    case VANTREL_FUNCTION_DOMINANT_CYCLE:
      GriffithsDominantCycle(in, p[0], p[1], p[2], n, out);
      return true;
  }
  return false;
}

}  // namespace testing_support

#endif
