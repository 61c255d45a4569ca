// Streams of the two Griffiths functions: the filters' steps, the gain
// control and the computed sample of griffiths_step.h, with the tail
// of each function, over a state that holds what the batch call keeps in its
// scratch series: the filters' last values, the peak, the newest Length
// normalized samples and the coefficients.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstddef>

#include "griffiths/cycle_spectrum.h"
#include "griffiths/dominant_cycle_tail.h"
#include "griffiths/gain_control.h"
#include "griffiths/griffiths_step.h"
#include "griffiths/predictor_tail.h"
#include "stream/filter_state_format.h"
#include "stream/shared_angle_table.h"
#include "stream/stream_kind.h"

namespace vantrel {
namespace {

struct FrontState {
  HighpassState highpass;
  SuperSmootherState smoother;
  float peak = kInitialPeak;
  long long n = 0;
  double e = 0.0;  // the estimate of the next sample, as the core carries it
  int head = 0;  // see FrontArrays
};

// The arrays of the state, sized by Length and kept in the stream's own
// block right after it, so that a stream of a short filter is small:
// Coefficients slots 0 to Length (slot 0 unused), and the newest Length
// normalized samples, each stored twice, at head and head + Length, so that
// they always lie in order at history[head .. head + Length - 1], oldest
// first, without a shift per sample.
struct FrontArrays {
  double* Coefficients;
  float* history;

  static std::size_t Bytes(int Length) {
    return (static_cast<std::size_t>(Length) + 1) * sizeof(double) +
           2 * static_cast<std::size_t>(Length) * sizeof(float);
  }
  // The arrays that begin at `at`, 8-byte aligned.
  static FrontArrays At(void* at, int Length) {
    double* coefficients = static_cast<double*>(at);
    return {coefficients, reinterpret_cast<float*>(coefficients + Length + 1)};
  }
};

// A copy of a stream's arrays for a peek, which steps the copy and drops it.
struct FrontArraysCopy {
  FrontArraysCopy(const FrontArrays& from, int Length) {
    std::memcpy(Coefficients, from.Coefficients, (Length + 1) * sizeof(double));
    std::memcpy(history, from.history, 2 * static_cast<std::size_t>(Length) * sizeof(float));
  }
  FrontArrays Arrays() { return {Coefficients, history}; }

  double Coefficients[kWorkingSlots];
  float history[2 * VANTREL_MAX_LENGTH];
};

// The members every kind with a front end's arrays after it has: Kind's
// block is sizeof(Kind) + FrontArrays::Bytes(Length).
#define VANTREL_FRONT_ARRAYS(Kind)                                                          \
  std::size_t TrailingBytes() const { return FrontArrays::Bytes(front.Length); }           \
  FrontArrays Arrays() const { return FrontArrays::At(const_cast<Kind*>(this) + 1, front.Length); } \
  void ZeroArrays() { std::memset(static_cast<void*>(this + 1), 0, TrailingBytes()); }

struct Front {
  Front(int LowerBound, int UpperBound, int length)
      : highpass(DesignHighpass(UpperBound)),
        smoother(DesignSuperSmoother(LowerBound)),
        Length(length),
        Mu(1.0 / length) {}

  // One sample: the band-limiting filters (Highpass at UpperBound, then
  // SuperSmoother at LowerBound), the gain control, and past the warm-up
  // the core's computed sample with the tail. Window is scratch whose slot 0
  // holds 0.0.
  template <class Tail>
  float Step(FrontState& s, const FrontArrays& a, float x, double* Window, Tail& tail) const {
    const float smoothed = SuperSmootherUpdate(smoother, s.smoother, HighpassUpdate(highpass, s.highpass, x));
    s.peak = RaisePeak(s.n == 0 ? kInitialPeak : DecayPeak(s.peak), smoothed);
    const float signal = Normalize(smoothed, s.peak);
    float y = 0.0f;
    if (Length > 0) {
      a.history[s.head] = signal;
      a.history[s.head + Length] = signal;
      s.head = s.head + 1 == Length ? 0 : s.head + 1;
    }
    if (s.n >= Length) {
      const float* Newest = a.history + s.head;
      if (s.n == Length) s.e = Estimate(Newest, a.Coefficients, Length);
      y = static_cast<float>(ComputedSample(Newest, Length, Mu, Window, a.Coefficients, s.e, tail));
    }
    ++s.n;
    return y;
  }

  void Save(const FrontState& s, const FrontArrays& a, StateWriter& w) const {
    SaveHighpass(s.highpass, w);
    SaveSuperSmoother(s.smoother, w);
    w.F32(s.peak);
    w.F64(s.e);
    for (int k = 0; k < Length; ++k) w.F32(a.history[s.head + k]);
    for (int j = 1; j <= Length; ++j) w.F64(a.Coefficients[j]);
  }

  // What the updates leave: the filters as in every chain of the two; the
  // peak 0.1 before the first sample and after it positive (never NaN, at
  // least the last smoothed sample's magnitude); the normalized samples in
  // -1 to 1 or NaN, +0.0 where no sample has come yet, the newest one the
  // last smoothed sample over the peak; the estimate and the coefficients
  // +0.0 until the first computed sample, and the last coefficient, adapted
  // from the window's slot 0 that holds 0, +0.0 or NaN for good.
  bool Load(FrontState& s, const FrontArrays& a, StateReader& r, long long samples) const {
    bool valid = LoadHighpass(s.highpass, r, samples);
    valid = LoadSuperSmoother(s.smoother, r, samples, SmootherInput::kHighpass) && valid;
    valid = valid && SameValue(s.smoother.previous, s.highpass.y1);
    r.F32(s.peak);
    if (samples == 0)
      valid = valid && SameValue(s.peak, kInitialPeak);
    else
      valid = valid && s.peak > 0.0f &&
              (std::isnan(s.smoother.y1) || s.peak >= std::fabs(s.smoother.y1));
    r.F64(s.e);
    valid = valid && ZeroBefore(s.e, samples, Length + 1LL);
    s.head = 0;
    for (int k = 0; k < Length; ++k) {
      r.F32(a.history[k]);
      a.history[k + Length] = a.history[k];
      const float v = a.history[k];
      valid = valid && (std::isnan(v) || (v >= -1.0f && v <= 1.0f)) &&
              ZeroBefore(v, samples, static_cast<long long>(Length) - k);
    }
    if (Length > 0 && samples > 0)
      valid = valid && SameValue(a.history[Length - 1], Normalize(s.smoother.y1, s.peak));
    for (int j = 1; j <= Length; ++j) {
      r.F64(a.Coefficients[j]);
      valid = valid && ZeroBefore(a.Coefficients[j], samples, Length + 1LL);
    }
    if (Length > 0)
      valid = valid && (PositiveZero(a.Coefficients[Length]) || std::isnan(a.Coefficients[Length]));
    s.n = samples;
    return valid;
  }

  HighpassCoefficients highpass;
  SuperSmootherCoefficients smoother;
  int Length;
  double Mu;  // infinite for Length 0, and then never used
};

struct GriffithsPredictorStream : VantrelStream {
  using State = FrontState;

  GriffithsPredictorStream(int LowerBound, int UpperBound, int Length, int StepsAhead_)
      : front(LowerBound, UpperBound, Length), StepsAhead(StepsAhead_) {
    ZeroArrays();
  }
  bool Ready() const { return true; }
  static std::size_t TrailingBytesFor(int, int, int Length, int) { return FrontArrays::Bytes(Length); }
  VANTREL_FRONT_ARRAYS(GriffithsPredictorStream)

  // The tail of one step or of several, as the batch call chooses it.
  template <class Body>
  void WithTail(Body body) const {
    double Window[kWorkingSlots];
    Window[0] = 0.0;
    if (StepsAhead == 1) {
      OneStepPredictorTail tail;
      body(tail, Window);
    } else {
      PredictorTail tail(StepsAhead);
      tail.begin();
      body(tail, Window);
    }
  }
  void PeekRow(float x, float* row) const {
    State copy = state;
    FrontArraysCopy arrays(Arrays(), front.Length);
    WithTail([&](auto& tail, double* Window) {
      *row = front.Step(copy, arrays.Arrays(), x, Window, tail);
    });
  }
  void Update(const float* input, int count, float* output) {
    const FrontArrays arrays = Arrays();
    if (count == 1 && StepsAhead == 1) {
      // A sample at a time, the live case: one straight step. Through the
      // loop below, the compiler would first set up the loop's invariants
      // for the Length-long inner loops, spilled to the stack, costing more
      // than the sample's own work outside the adaptation's chain. The one
      // step tail never touches its window.
      OneStepPredictorTail tail;
      *output = front.Step(state, arrays, *input, nullptr, tail);
      return;
    }
    WithTail([&](auto& tail, double* Window) {
      for (int i = 0; i < count; ++i)
        output[i] = front.Step(state, arrays, input[i], Window, tail);
    });
  }
  void Save(StateWriter& w) const { front.Save(state, Arrays(), w); }
  bool Load(StateReader& r, long long samples) {
    return front.Load(state, Arrays(), r, samples);
  }

  Front front;
  int StepsAhead;
  State state;
};

// The dominant cycle's tail over a stream's running estimate.
struct StreamCycleTail {
  double sample(const float* /*Newest*/, double* /*Window*/, const double* Coefficients,
                int Length, double /*Prefix*/) {
    DominantCycle = DominantCycleStep(response, LowerBound, UpperBound, Coefficients, Length,
                                      Table, DominantCycle, peak);
    return DominantCycle;
  }

  const PowerResponse& response;
  int LowerBound;
  int UpperBound;
  PowerTable& Table;
  double& DominantCycle;
  CyclePeak* peak = nullptr;  // where the search's choice goes, if anywhere
};

// What the streams on the dominant cycle's scan hold besides their front
// end: the scanned bounds, the kernel, a hold on the shared immutable angle
// table and the response over it. A copy (a clone) takes a hold of its own.
struct CycleScanHolder : VantrelStream {
  CycleScanHolder(int LowerBound_, int UpperBound_, int Length)
      : LowerBound(LowerBound_),
        UpperBound(UpperBound_),
        kernel(ChoosePowerKernel()),
        // Length 0 has no taps, so no table.
        shared(Length > 0 ? AcquireAngleTable(LowerBound_, UpperBound_, Length, kernel.layout)
                          : nullptr),
        response(LowerBound_, ScannedPeriods(LowerBound_, UpperBound_),
                 shared != nullptr ? &TableOf(shared) : nullptr, kernel) {}
  CycleScanHolder(const CycleScanHolder& other)
      : VantrelStream(other),
        LowerBound(other.LowerBound),
        UpperBound(other.UpperBound),
        kernel(other.kernel),
        shared(other.shared),
        response(other.response) {
    if (shared != nullptr) RetainAngleTable(shared);
  }
  CycleScanHolder& operator=(const CycleScanHolder&) = delete;
  ~CycleScanHolder() { ReleaseAngleTable(shared); }

  int LowerBound;
  int UpperBound;
  PowerKernel kernel;
  const SharedAngleTable* shared;
  PowerResponse response;
};

struct DominantCycleStream : CycleScanHolder {
  struct State {
    FrontState front;
    double DominantCycle = 0.0;
  };

  DominantCycleStream(int LowerBound_, int UpperBound_, int Length)
      : CycleScanHolder(LowerBound_, UpperBound_, Length), front(LowerBound_, UpperBound_, Length) {
    ZeroArrays();
  }
  static std::size_t TrailingBytesFor(int, int, int Length) { return FrontArrays::Bytes(Length); }
  VANTREL_FRONT_ARRAYS(DominantCycleStream)
  bool Ready() const { return front.Length == 0 || shared != nullptr; }

  template <class Body>
  void WithScratch(Body body) const {
    // The spare and weighted terms of the scanned records are 0.0, as the
    // batch call's zeroed PowerTable has them; the powers are written before
    // they are read.
    PowerTable Table;
    Table.Zero(LowerBound, UpperBound);
    double Window[kWorkingSlots];
    Window[0] = 0.0;
    body(Table, Window);
  }

  void PeekRow(float x, float* row) const {
    State copy = state;
    FrontArraysCopy arrays(Arrays(), front.Length);
    WithScratch([&](PowerTable& Table, double* Window) {
      StreamCycleTail tail{response, LowerBound, UpperBound, Table, copy.DominantCycle};
      *row = front.Step(copy.front, arrays.Arrays(), x, Window, tail);
    });
  }
  void Update(const float* input, int count, float* output) {
    const FrontArrays arrays = Arrays();
    WithScratch([&](PowerTable& Table, double* Window) {
      StreamCycleTail tail{response, LowerBound, UpperBound, Table, state.DominantCycle};
      for (int i = 0; i < count; ++i)
        output[i] = front.Step(state.front, arrays, input[i], Window, tail);
    });
  }
  void Save(StateWriter& w) const {
    front.Save(state.front, Arrays(), w);
    w.F64(state.DominantCycle);
  }
  // The running value starts at 0 and moves by at most 2 toward a scanned
  // period at each computed sample: a whole number from 0 to UpperBound,
  // +0.0 until the first computed sample.
  bool Load(StateReader& r, long long samples) {
    const bool valid = front.Load(state.front, Arrays(), r, samples);
    r.F64(state.DominantCycle);
    const double v = state.DominantCycle;
    return valid && ZeroBefore(v, samples, front.Length + 1LL) && v >= 0.0 &&
           v <= static_cast<double>(UpperBound) && v == std::floor(v) && !std::signbit(v);
  }

  Front front;
  State state;
};

// The rows of the two functions on the dominant cycle's powers, from what
// its step left: the PowerTable's scanned records and the peak.
struct SpectrumRow {
  static int Width(int LowerBound, int UpperBound) { return ScannedPeriods(LowerBound, UpperBound); }
  static void Write(const PowerTable& Table, int LowerBound, int UpperBound,
                    const CyclePeak& /*peak*/, float* row) {
    WriteSpectrumRow(Table, LowerBound, UpperBound, row);
  }
};

struct DominanceRow {
  static int Width(int /*LowerBound*/, int /*UpperBound*/) { return 1; }
  static void Write(const PowerTable& Table, int LowerBound, int UpperBound,
                    const CyclePeak& peak, float* row) {
    row[0] = static_cast<float>(CycleDominance(Table, LowerBound, UpperBound, peak.MaxPower));
  }
};

// A stream of the cycle spectrum or the dominance: the dominant cycle's
// stream without its running estimate, which neither row depends on (the
// step still moves one, in scratch, and it is dropped).
template <class Row>
struct CycleScanStream : CycleScanHolder {
  using State = FrontState;

  CycleScanStream(int LowerBound_, int UpperBound_, int Length)
      : CycleScanHolder(LowerBound_, UpperBound_, Length),
        front(LowerBound_, UpperBound_, Length),
        Width(Row::Width(LowerBound_, UpperBound_)) {
    ZeroArrays();
  }
  static std::size_t TrailingBytesFor(int, int, int Length) { return FrontArrays::Bytes(Length); }
  VANTREL_FRONT_ARRAYS(CycleScanStream)
  bool Ready() const { return front.Length == 0 || shared != nullptr; }

  // Samples x to row: the tail's row once the warm-up is over, +0.0 in every
  // value before.
  template <class Tail>
  void StepInto(State& s, const FrontArrays& a, float x, double* Window, Tail& tail,
                const PowerTable& Table, const CyclePeak& peak, float* row) const {
    const bool computed = s.n >= front.Length;
    front.Step(s, a, x, Window, tail);
    if (computed) {
      Row::Write(Table, LowerBound, UpperBound, peak, row);
    } else {
      for (int k = 0; k < Width; ++k) row[k] = 0.0f;
    }
  }

  template <class Body>
  void WithTail(Body body) const {
    PowerTable Table;
    Table.Zero(LowerBound, UpperBound);
    double Window[kWorkingSlots];
    Window[0] = 0.0;
    double Previous = 0.0;
    CyclePeak peak{0.0, 0.0};
    StreamCycleTail tail{response, LowerBound, UpperBound, Table, Previous, &peak};
    body(tail, Window, Table, peak);
  }

  void PeekRow(float x, float* row) const {
    State copy = state;
    FrontArraysCopy arrays(Arrays(), front.Length);
    WithTail([&](StreamCycleTail& tail, double* Window, const PowerTable& Table,
                 const CyclePeak& peak) {
      StepInto(copy, arrays.Arrays(), x, Window, tail, Table, peak, row);
    });
  }
  void Update(const float* input, int count, float* output) {
    const FrontArrays arrays = Arrays();
    WithTail([&](StreamCycleTail& tail, double* Window, const PowerTable& Table,
                 const CyclePeak& peak) {
      for (int i = 0; i < count; ++i)
        StepInto(state, arrays, input[i], Window, tail, Table, peak,
                 output + static_cast<std::size_t>(i) * Width);
    });
  }
  void Save(StateWriter& w) const { front.Save(state, Arrays(), w); }
  bool Load(StateReader& r, long long samples) {
    return front.Load(state, Arrays(), r, samples);
  }

  Front front;
  int Width;
  State state;
};

}  // namespace

VantrelStream* OpenCycleSpectrumStream(const int* p) {
  return StreamOf<CycleScanStream<SpectrumRow>>::Open(VANTREL_FUNCTION_CYCLE_SPECTRUM, 3, p,
                                                       p[0], p[1], p[2]);
}

VantrelStream* OpenCycleDominanceStream(const int* p) {
  return StreamOf<CycleScanStream<DominanceRow>>::Open(VANTREL_FUNCTION_CYCLE_DOMINANCE, 3, p,
                                                        p[0], p[1], p[2]);
}

VantrelStream* OpenGriffithsPredictorStream(const int* p) {
  return StreamOf<GriffithsPredictorStream>::Open(VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, 4, p,
                                                  p[0], p[1], p[2], p[3]);
}

VantrelStream* OpenDominantCycleStream(const int* p) {
  return StreamOf<DominantCycleStream>::Open(VANTREL_FUNCTION_DOMINANT_CYCLE, 3, p, p[0], p[1],
                                             p[2]);
}

}  // namespace vantrel
