// One sample of SuperSmoother: the step that the batch loop and the stream
// both run.
#ifndef VANTREL_SUPER_SMOOTHER_STEP_H
#define VANTREL_SUPER_SMOOTHER_STEP_H

#include "filters/design_two_pole.h"

namespace vantrel {

struct SuperSmootherCoefficients {
  double c1;
  double c2;
  double c3;
};

inline SuperSmootherCoefficients DesignSuperSmoother(int Period) {
  const FilterCoefficients f = DesignTwoPole(Period);
  return {(1.0 - f.c2) - f.c3, f.c2, f.c3};
}

// The output at a sample from index 2 on. The pair sum is the filter's one
// single-precision operation: it is rounded to float before it is widened,
// which fixes its low bits (and overflows to infinity for pairs beyond the
// float range).
inline float SuperSmootherNext(const SuperSmootherCoefficients& k, float previous, float current,
                               float y1, float y2) {
  const float s = previous + current;
  return static_cast<float>((((static_cast<double>(s) * k.c1) * 0.5) +
                             (static_cast<double>(y1) * k.c2)) +
                            (static_cast<double>(y2) * k.c3));
}

// What SuperSmoother carries from one sample to the next. The first two
// outputs are the inputs themselves.
struct SuperSmootherState {
  float previous = 0.0f;
  float y1 = 0.0f;
  float y2 = 0.0f;
  int seen = 0;
};

inline float SuperSmootherUpdate(const SuperSmootherCoefficients& k, SuperSmootherState& s,
                                 float x) {
  float y = x;
  if (s.seen < 2)
    ++s.seen;
  else
    y = SuperSmootherNext(k, s.previous, x, s.y1, s.y2);
  s.previous = x;
  s.y2 = s.y1;
  s.y1 = y;
  return y;
}

}  // namespace vantrel

#endif
