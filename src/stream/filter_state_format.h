// The two filters' carried values in a saved state: every stream that runs
// a filter writes and reads them the same way.
#ifndef VANTREL_FILTER_STATE_FORMAT_H
#define VANTREL_FILTER_STATE_FORMAT_H

#include "filters/highpass_step.h"
#include "filters/super_smoother_step.h"
#include "stream/save_format.h"

namespace vantrel {

// The leading samples that a filter treats apart (two) are counted by the
// filter itself in memory; in a saved state they follow from the samples
// committed.
inline int SeenOf(long long samples) { return samples < 2 ? static_cast<int>(samples) : 2; }

inline void SaveHighpass(const HighpassState& s, StateWriter& w) {
  w.F32(s.x1);
  w.F32(s.x2);
  w.F32(s.y1);
  w.F32(s.y2);
}

inline void LoadHighpass(HighpassState& s, StateReader& r, long long samples) {
  s.x1 = r.F32();
  s.x2 = r.F32();
  s.y1 = r.F32();
  s.y2 = r.F32();
  s.seen = SeenOf(samples);
}

inline void SaveSuperSmoother(const SuperSmootherState& s, StateWriter& w) {
  w.F32(s.previous);
  w.F32(s.y1);
  w.F32(s.y2);
}

inline void LoadSuperSmoother(SuperSmootherState& s, StateReader& r, long long samples) {
  s.previous = r.F32();
  s.y1 = r.F32();
  s.y2 = r.F32();
  s.seen = SeenOf(samples);
}

}  // namespace vantrel

#endif
