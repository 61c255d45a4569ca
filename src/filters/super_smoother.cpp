#include <cstring>

#include "vantrel.h"

#include "filters/design_two_pole.h"

using vantrel::DesignTwoPole;
using vantrel::FilterCoefficients;

extern "C" void VANTREL_CALL SuperSmoother(const float* Input, int Period, int Count,
                                           float* Output) {
  if (Count <= 0) return;
  const FilterCoefficients f = DesignTwoPole(Period);
  const double c1 = (1.0 - f.c2) - f.c3;

  // The first two outputs are bit copies of the input, signalling NaNs
  // included, so they are copied as bytes rather than through a register
  // that might quiet them.
  const int head = Count < 2 ? Count : 2;
  std::memcpy(Output, Input, static_cast<unsigned>(head) * sizeof(float));
  if (Count <= 2) return;

  // Feedback from the stored floats, held in registers (same bits as reading
  // Output back, shorter dependency chain).
  float y2 = Output[0];
  float y1 = Output[1];
  float previous = Input[1];
  for (int i = 2; i < Count; ++i) {
    const float current = Input[i];
    // The pair sum is the filter's one single-precision operation: it is
    // rounded to float before it is widened, which fixes its low bits (and
    // overflows to infinity for pairs beyond the float range).
    const float s = previous + current;
    const float y = static_cast<float>(
        (((static_cast<double>(s) * c1) * 0.5) + (static_cast<double>(y1) * f.c2)) +
        (static_cast<double>(y2) * f.c3));
    Output[i] = y;
    y2 = y1;
    y1 = y;
    previous = current;
  }
}
