// One sample of Highpass: the step that the batch loop and the stream both
// run, so that a series fed in pieces gets exactly the batch bits.
#ifndef VANTREL_HIGHPASS_STEP_H
#define VANTREL_HIGHPASS_STEP_H

#include "filters/design_two_pole.h"

namespace vantrel {

struct HighpassCoefficients {
  double c1;
  double c2;
  double c3;
};

inline HighpassCoefficients DesignHighpass(int Period) {
  const FilterCoefficients f = DesignTwoPole(Period);
  return {((f.c2 + 1.0) - f.c3) * 0.25, f.c2, f.c3};
}

// The output at a sample from index 2 on, from the input x0 and its two
// predecessors and the two stored outputs before it. The second difference
// is formed in double: exact for any two floats of similar size, and zero
// for any constant series.
inline float HighpassNext(const HighpassCoefficients& k, double x0, double x1, double x2,
                          float y1, float y2) {
  const double d = (x0 - (x1 + x1)) + x2;
  return static_cast<float>(((d * k.c1) + (static_cast<double>(y1) * k.c2)) +
                            (static_cast<double>(y2) * k.c3));
}

// What Highpass carries from one sample to the next: the last two inputs
// and outputs, and how many of the two leading samples (+0.0 out) it has
// seen.
struct HighpassState {
  float x1 = 0.0f;
  float x2 = 0.0f;
  float y1 = 0.0f;
  float y2 = 0.0f;
  int seen = 0;
};

inline float HighpassUpdate(const HighpassCoefficients& k, HighpassState& s, float x) {
  float y = 0.0f;
  if (s.seen < 2)
    ++s.seen;
  else
    y = HighpassNext(k, x, s.x1, s.x2, s.y1, s.y2);
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
  return y;
}

}  // namespace vantrel

#endif
