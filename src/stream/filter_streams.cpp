// Streams of the two filters and the simple predictor: the per-sample steps
// of src/filters/, with the few values they carry between samples.
#include "filters/highpass_step.h"
#include "filters/simple_predictor_step.h"
#include "filters/super_smoother_step.h"
#include "stream/filter_state_format.h"
#include "stream/stream_kind.h"

namespace vantrel {
namespace {

// A stream of one of the two filters: its coefficients, formed once from the
// period, and the values it carries between samples, advanced by the
// filter's own step.
template <class Coefficients, class FilterState, Coefficients (*Design)(int),
          float (*FilterUpdate)(const Coefficients&, FilterState&, float),
          void (*SaveState)(const FilterState&, StateWriter&),
          bool (*LoadState)(FilterState&, StateReader&, long long)>
struct FilterStream : VantrelStream {
  using State = FilterState;

  explicit FilterStream(int Period) : k(Design(Period)) {}
  bool Ready() const { return true; }

  float Step(State& s, float x) const { return FilterUpdate(k, s, x); }
  void Update(const float* input, int count, float* output) {
    State s = state;
    for (int i = 0; i < count; ++i) output[i] = Step(s, input[i]);
    state = s;
  }
  void Save(StateWriter& w) const { SaveState(state, w); }
  bool Load(StateReader& r, long long samples) { return LoadState(state, r, samples); }

  Coefficients k;
  State state;
};

using HighpassStream = FilterStream<HighpassCoefficients, HighpassState, DesignHighpass,
                                    HighpassUpdate, SaveHighpass, LoadHighpass>;
inline bool LoadSmootherOfSamples(SuperSmootherState& s, StateReader& r, long long samples) {
  return LoadSuperSmoother(s, r, samples, SmootherInput::kSamples);
}
using SuperSmootherStream =
    FilterStream<SuperSmootherCoefficients, SuperSmootherState, DesignSuperSmoother,
                 SuperSmootherUpdate, SaveSuperSmoother, LoadSmootherOfSamples>;

struct SimplePredictorStream : VantrelStream {
  struct State {
    HighpassState highpass;
    SuperSmootherState smoother;
    float f1 = 0.0f;  // the smoothed series one and two samples back
    float f2 = 0.0f;
    long long n = 0;
  };

  SimplePredictorStream()
      : highpass(DesignHighpass(kSimpleHighpassPeriod)),
        smoother(DesignSuperSmoother(kSimpleSmootherPeriod)) {}
  bool Ready() const { return true; }

  float Step(State& s, float x) const {
    const float f0 = SuperSmootherUpdate(smoother, s.smoother, HighpassUpdate(highpass, s.highpass, x));
    const float y = s.n < kSimpleLeadingZeros ? 0.0f : SimplePredictorNext(f0, s.f1, s.f2);
    s.f2 = s.f1;
    s.f1 = f0;
    ++s.n;
    return y;
  }
  void Update(const float* input, int count, float* output) {
    for (int i = 0; i < count; ++i) output[i] = Step(state, input[i]);
  }
  void Save(StateWriter& w) const {
    SaveHighpass(state.highpass, w);
    SaveSuperSmoother(state.smoother, w);
    w.F32(state.f1);
    w.F32(state.f2);
  }
  // The smoother takes the highpass's outputs, and f1 and f2 are copies of
  // the smoother's last two.
  bool Load(StateReader& r, long long samples) {
    const bool highpass = LoadHighpass(state.highpass, r, samples);
    const bool smoother = LoadSuperSmoother(state.smoother, r, samples, SmootherInput::kHighpass);
    r.F32(state.f1);
    r.F32(state.f2);
    state.n = samples;
    return highpass && smoother && SameValue(state.smoother.previous, state.highpass.y1) &&
           SameValue(state.f1, state.smoother.y1) && SameValue(state.f2, state.smoother.y2);
  }

  HighpassCoefficients highpass;
  SuperSmootherCoefficients smoother;
  State state;
};

}  // namespace

VantrelStream* OpenHighpassStream(const int* p) {
  return StreamOf<HighpassStream>::Open(VANTREL_FUNCTION_HIGHPASS, 1, p, p[0]);
}

VantrelStream* OpenSuperSmootherStream(const int* p) {
  return StreamOf<SuperSmootherStream>::Open(VANTREL_FUNCTION_SUPER_SMOOTHER, 1, p, p[0]);
}

VantrelStream* OpenSimplePredictorStream(const int* p) {
  return StreamOf<SimplePredictorStream>::Open(VANTREL_FUNCTION_SIMPLE_PREDICTOR, 0, p);
}

}  // namespace vantrel
