#include "vantrel.h"

#include "filters/highpass_step.h"

using vantrel::HighpassCoefficients;

extern "C" void VANTREL_CALL Highpass(const float* Input, int Period, int Count,
                                      float* Output) {
  if (Count <= 0) return;
  const HighpassCoefficients k = vantrel::DesignHighpass(Period);

  Output[0] = 0.0f;
  if (Count == 1) return;
  Output[1] = 0.0f;

  // The recursion feeds back the stored floats. Holding the last two of them
  // in registers gives the same bits as reading Output back, without a
  // store-to-load round trip on the feedback chain.
  float y2 = 0.0f;
  float y1 = 0.0f;
  double x2 = Input[0];
  double x1 = Input[1];
  for (int i = 2; i < Count; ++i) {
    const double x0 = Input[i];
    const float y = vantrel::HighpassNext(k, x0, x1, x2, y1, y2);
    Output[i] = y;
    y2 = y1;
    y1 = y;
    x2 = x1;
    x1 = x0;
  }
}
