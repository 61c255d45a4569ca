// Automatic gain control of the Griffiths front end: a peak level that decays
// by 0.991 per sample and jumps to any larger magnitude, used to normalize
// the band-limited series into [-1, 1].
#ifndef VANTREL_GAIN_CONTROL_H
#define VANTREL_GAIN_CONTROL_H

#include <cmath>

namespace vantrel {

// 0.1 as a float, 0.10000000149011612: the peak before the first sample.
constexpr float kInitialPeak = 0.1f;
constexpr double kPeakDecay = 0.991;

// The decayed peak: the stored float widened, multiplied in double, rounded
// back to float. Subnormal peaks take part like any other; from a constant
// input the peak reaches the fixed point 55 x 2^-149 and never 0.
inline float DecayPeak(float previous) {
  return static_cast<float>(static_cast<double>(previous) * kPeakDecay);
}

// The peak after seeing s: |s| if strictly above the decayed peak, else the
// decayed peak. A NaN s fails the comparison and leaves the peak unchanged.
inline float RaisePeak(float decayed, float s) {
  const float magnitude = std::fabs(s);
  return magnitude > decayed ? magnitude : decayed;
}

// The normalized sample, the front end's one single-precision operation: the
// correctly rounded float quotient s / peak, so it lies in [-1, 1] or is NaN.
inline float Normalize(float s, float peak) { return peak == 0.0f ? 0.0f : s / peak; }

}  // namespace vantrel

#endif
