#include <cstring>

#include "vantrel.h"

#include "filters/super_smoother_step.h"

using vantrel::SuperSmootherCoefficients;

extern "C" void VANTREL_CALL SuperSmoother(const float* Input, int Period, int Count,
                                           float* Output) {
  if (Count <= 0) return;
  const SuperSmootherCoefficients k = vantrel::DesignSuperSmoother(Period);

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
    const float y = vantrel::SuperSmootherNext(k, previous, current, y1, y2);
    Output[i] = y;
    y2 = y1;
    y1 = y;
    previous = current;
  }
}
