// The two filters' carried values in a saved state: every stream that runs
// a filter writes and reads them the same way, and judges what it read by
// what the filter's updates can leave there.
#ifndef VANTREL_FILTER_STATE_FORMAT_H
#define VANTREL_FILTER_STATE_FORMAT_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "filters/highpass_step.h"
#include "filters/super_smoother_step.h"
#include "stream/save_format.h"

namespace vantrel {

// The leading samples that a filter treats apart (two) are counted by the
// filter itself in memory; in a saved state they follow from the samples
// committed.
inline int SeenOf(long long samples) { return samples < 2 ? static_cast<int>(samples) : 2; }

// Field tests on bit patterns, so that they hold for NaN payloads as the
// updates leave them. A copy of a value is the same bits, except that a NaN
// may have been formed with another payload by another build.
inline bool PositiveZero(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits == 0;
}
inline bool PositiveZero(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits == 0;
}
inline bool SameValue(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y || (std::isnan(a) && std::isnan(b));
}
// A field that the updates first write at sample `from` (counting from 1)
// holds its initial +0.0 until then.
template <class T>
inline bool ZeroBefore(T v, long long samples, long long from) {
  return samples >= from || PositiveZero(v);
}

inline void SaveHighpass(const HighpassState& s, StateWriter& w) {
  w.F32(s.x1);
  w.F32(s.x2);
  w.F32(s.y1);
  w.F32(s.y2);
}

// The highpass always takes the stream's own samples, which are finite; its
// first two outputs are +0.0; any later output may be anything, overflow
// and NaN included.
inline bool LoadHighpass(HighpassState& s, StateReader& r, long long samples) {
  r.F32(s.x1);
  r.F32(s.x2);
  r.F32(s.y1);
  r.F32(s.y2);
  s.seen = SeenOf(samples);
  return std::isfinite(s.x1) && std::isfinite(s.x2) && ZeroBefore(s.x1, samples, 1) &&
         ZeroBefore(s.x2, samples, 2) && ZeroBefore(s.y1, samples, 3) &&
         ZeroBefore(s.y2, samples, 4);
}

inline void SaveSuperSmoother(const SuperSmootherState& s, StateWriter& w) {
  w.F32(s.previous);
  w.F32(s.y1);
  w.F32(s.y2);
}

// What feeds a SuperSmoother: the stream's own finite samples, or a
// highpass whose first two outputs are +0.0 and whose later ones may be
// anything.
enum class SmootherInput { kSamples, kHighpass };

// The first two outputs are copies of the inputs.
inline bool LoadSuperSmoother(SuperSmootherState& s, StateReader& r, long long samples,
                              SmootherInput input) {
  r.F32(s.previous);
  r.F32(s.y1);
  r.F32(s.y2);
  s.seen = SeenOf(samples);
  if (input == SmootherInput::kHighpass)
    return ZeroBefore(s.previous, samples, 3) && ZeroBefore(s.y1, samples, 3) &&
           ZeroBefore(s.y2, samples, 4);
  // previous is the last sample; y1 is it up to sample 2, y2 the sample
  // before it up to sample 3.
  return std::isfinite(s.previous) && ZeroBefore(s.previous, samples, 1) &&
         ZeroBefore(s.y2, samples, 2) && (samples > 2 || SameValue(s.y1, s.previous)) &&
         (samples > 3 || std::isfinite(s.y2));
}

}  // namespace vantrel

#endif
