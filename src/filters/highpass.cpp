#include "vantrel.h"

#include "filters/design_two_pole.h"

using vantrel::DesignTwoPole;
using vantrel::FilterCoefficients;

extern "C" void VANTREL_CALL Highpass(const float* Input, int Period, int Count,
                                      float* Output) {
  if (Count <= 0) return;
  const FilterCoefficients f = DesignTwoPole(Period);
  const double c1 = ((f.c2 + 1.0) - f.c3) * 0.25;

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
    // The second difference is formed in double: exact for any two floats
    // of similar size, and zero for any constant series.
    const double d = (x0 - (x1 + x1)) + x2;
    const float y = static_cast<float>(((d * c1) + (static_cast<double>(y1) * f.c2)) +
                                       (static_cast<double>(y2) * f.c3));
    Output[i] = y;
    y2 = y1;
    y1 = y;
    x2 = x1;
    x1 = x0;
  }
}
