// vantrel/stream.hpp - C++ classes over the stream library (vantrel_stream.h).
//
// One move-only class per function, each owning one stream: update, peek,
// clone, save and load, with failures thrown as vantrel::StreamError, which
// carries the status and its text. A default-constructed object takes the
// function table's defaults. The output of one sample is a float, except
// for CycleSpectrum's, which is a row of one power per scanned period.
//
//   vantrel::DominantCycle cycle;               // 10, 48, 40
//   for (float price : feed) chart.push(cycle.update(price));
//   std::vector<unsigned char> saved = cycle.save();
//   auto resumed = vantrel::DominantCycle::load(saved);
//
//   vantrel::CycleSpectrum spectrum;            // periods 10 to 48
//   std::vector<float> row = spectrum.update(price);  // row[k]: period 10 + k
#ifndef VANTREL_STREAM_HPP
#define VANTREL_STREAM_HPP

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vantrel_stream.h"

namespace vantrel {

class StreamError : public std::runtime_error {
 public:
  explicit StreamError(VantrelStatus status, const std::string& context = std::string())
      : std::runtime_error(context.empty() ? vantrel_status_text(status)
                                           : context + ": " + vantrel_status_text(status)),
        status_(status) {}
  VantrelStatus status() const noexcept { return status_; }

 private:
  VantrelStatus status_;
};

class StreamSet;

namespace detail {

inline void Check(VantrelStatus status, const char* context) {
  if (status != VANTREL_OK) throw StreamError(status, context);
}

inline int Default(VantrelFunction function, int parameter) {
  return vantrel_function_info(function)->parameters[parameter].default_value;
}

}  // namespace detail

// What every stream class has; Derived is the class itself, so that clone
// and load give the right type. Outputs are rows of width() values, one row
// per sample.
template <class Derived, VantrelFunction Function>
class BasicStream {
 public:
  BasicStream(BasicStream&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
  BasicStream& operator=(BasicStream&& other) noexcept {
    if (this != &other) {
      vantrel_close(stream_);
      stream_ = std::exchange(other.stream_, nullptr);
    }
    return *this;
  }
  BasicStream(const BasicStream&) = delete;
  BasicStream& operator=(const BasicStream&) = delete;
  ~BasicStream() { vantrel_close(stream_); }

  // Commits count samples and writes their count x width() values; nothing
  // is committed if any is NaN or infinite.
  void update(const float* input, int count, float* output) {
    detail::Check(vantrel_update(stream_, input, count, output), "update");
  }
  std::vector<float> update(const std::vector<float>& input) {
    std::vector<float> output(input.size() * Width());
    update(input.data(), static_cast<int>(input.size()), output.data());
    return output;
  }
  Derived clone() const {
    VantrelStream* copy = nullptr;
    detail::Check(vantrel_clone(stream_, &copy), "clone");
    return Derived(copy);
  }
  std::vector<unsigned char> save() const {
    std::size_t size = 0;
    detail::Check(vantrel_save(stream_, nullptr, 0, &size), "save");
    std::vector<unsigned char> bytes(size);
    detail::Check(vantrel_save(stream_, bytes.data(), bytes.size(), &size), "save");
    return bytes;
  }
  // A stream that continues where the saved one stood; a state of another
  // function is refused as a bad state.
  static Derived load(const void* bytes, std::size_t size) {
    VantrelStream* s = nullptr;
    detail::Check(vantrel_load(bytes, size, &s), "load");
    if (vantrel_function(s) != Function) {
      vantrel_close(s);
      throw StreamError(VANTREL_BAD_STATE, "load: a saved state of another function");
    }
    return Derived(s);
  }
  static Derived load(const std::vector<unsigned char>& bytes) {
    return load(bytes.data(), bytes.size());
  }

  long long samples() const { return vantrel_samples(stream_); }
  int warmup() const { return vantrel_warmup(stream_); }
  // Values per output row.
  int width() const { return vantrel_width(stream_); }
  const VantrelStream* get() const noexcept { return stream_; }

 protected:
  friend class StreamSet;
  explicit BasicStream(VantrelStream* stream) noexcept : stream_(stream) {}
  VantrelStream* handle() const noexcept { return stream_; }
  // The width, 0 for a moved-from object (whose calls then throw).
  std::size_t Width() const {
    const int w = vantrel_width(stream_);
    return w > 0 ? static_cast<std::size_t>(w) : 0;
  }
  static VantrelStream* Opened(const int* parameters) {
    VantrelStream* stream = nullptr;
    detail::Check(vantrel_open(Function, parameters, &stream), vantrel_function_info(Function)->name);
    return stream;
  }

 private:
  VantrelStream* stream_;
};

// A stream whose output is one value per sample.
template <class Derived, VantrelFunction Function>
class ValueStream : public BasicStream<Derived, Function> {
 public:
  using BasicStream<Derived, Function>::update;
  // Commits one sample and gives its output.
  float update(float sample) {
    float output = 0.0f;
    detail::Check(vantrel_update(this->handle(), &sample, 1, &output), "update");
    return output;
  }
  // The output that next would get, committing nothing.
  float peek(float next) const {
    float output = 0.0f;
    detail::Check(vantrel_peek(this->handle(), next, &output), "peek");
    return output;
  }

 protected:
  using BasicStream<Derived, Function>::BasicStream;
};

#define VANTREL_STREAM_CLASS_BODY(Name, Base, Function)                  \
 private:                                                                \
  friend class BasicStream<Name, Function>;                              \
  explicit Name(VantrelStream* stream) noexcept : Base(stream) {}

class Highpass : public ValueStream<Highpass, VANTREL_FUNCTION_HIGHPASS> {
 public:
  explicit Highpass(int period) : ValueStream(Opened(&period)) {}
  Highpass() : Highpass(detail::Default(VANTREL_FUNCTION_HIGHPASS, 0)) {}
  VANTREL_STREAM_CLASS_BODY(Highpass, ValueStream, VANTREL_FUNCTION_HIGHPASS)
};

class SuperSmoother : public ValueStream<SuperSmoother, VANTREL_FUNCTION_SUPER_SMOOTHER> {
 public:
  explicit SuperSmoother(int period) : ValueStream(Opened(&period)) {}
  SuperSmoother() : SuperSmoother(detail::Default(VANTREL_FUNCTION_SUPER_SMOOTHER, 0)) {}
  VANTREL_STREAM_CLASS_BODY(SuperSmoother, ValueStream, VANTREL_FUNCTION_SUPER_SMOOTHER)
};

class SimplePredictor : public ValueStream<SimplePredictor, VANTREL_FUNCTION_SIMPLE_PREDICTOR> {
 public:
  SimplePredictor() : ValueStream(Opened(nullptr)) {}
  VANTREL_STREAM_CLASS_BODY(SimplePredictor, ValueStream, VANTREL_FUNCTION_SIMPLE_PREDICTOR)
};

class GriffithsPredictor
    : public ValueStream<GriffithsPredictor, VANTREL_FUNCTION_GRIFFITHS_PREDICTOR> {
 public:
  GriffithsPredictor(int lower, int upper, int length, int steps_ahead)
      : ValueStream(Opened(std::vector<int>{lower, upper, length, steps_ahead}.data())) {}
  GriffithsPredictor()
      : GriffithsPredictor(detail::Default(VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, 0),
                           detail::Default(VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, 1),
                           detail::Default(VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, 2),
                           detail::Default(VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, 3)) {}
  VANTREL_STREAM_CLASS_BODY(GriffithsPredictor, ValueStream, VANTREL_FUNCTION_GRIFFITHS_PREDICTOR)
};

class DominantCycle : public ValueStream<DominantCycle, VANTREL_FUNCTION_DOMINANT_CYCLE> {
 public:
  DominantCycle(int lower, int upper, int length)
      : ValueStream(Opened(std::vector<int>{lower, upper, length}.data())) {}
  DominantCycle()
      : DominantCycle(detail::Default(VANTREL_FUNCTION_DOMINANT_CYCLE, 0),
                      detail::Default(VANTREL_FUNCTION_DOMINANT_CYCLE, 1),
                      detail::Default(VANTREL_FUNCTION_DOMINANT_CYCLE, 2)) {}
  VANTREL_STREAM_CLASS_BODY(DominantCycle, ValueStream, VANTREL_FUNCTION_DOMINANT_CYCLE)
};

// The power of every period from lower to upper at each sample: one row of
// upper - lower + 1 floats, ascending by period; +0.0 throughout the
// warm-up.
class CycleSpectrum : public BasicStream<CycleSpectrum, VANTREL_FUNCTION_CYCLE_SPECTRUM> {
 public:
  CycleSpectrum(int lower, int upper, int length)
      : BasicStream(Opened(std::vector<int>{lower, upper, length}.data())) {}
  CycleSpectrum()
      : CycleSpectrum(detail::Default(VANTREL_FUNCTION_CYCLE_SPECTRUM, 0),
                      detail::Default(VANTREL_FUNCTION_CYCLE_SPECTRUM, 1),
                      detail::Default(VANTREL_FUNCTION_CYCLE_SPECTRUM, 2)) {}

  using BasicStream::update;
  // Commits one sample and gives its row.
  std::vector<float> update(float sample) {
    std::vector<float> row(Width());
    update(&sample, 1, row.data());
    return row;
  }
  // The row that next would get, committing nothing.
  std::vector<float> peek(float next) const {
    std::vector<float> row(Width());
    detail::Check(vantrel_peek(handle(), next, row.data()), "peek");
    return row;
  }
  // The periods of the row's first and last values.
  int lower() const { return Parameter(0); }
  int upper() const { return Parameter(1); }

 private:
  int Parameter(int i) const {
    int p[VANTREL_MAX_PARAMETERS] = {};
    return vantrel_parameters(get(), p) > i ? p[i] : -1;
  }
  VANTREL_STREAM_CLASS_BODY(CycleSpectrum, BasicStream, VANTREL_FUNCTION_CYCLE_SPECTRUM)
};

// The share of the scanned power held by the strongest period, per sample.
class CycleDominance : public ValueStream<CycleDominance, VANTREL_FUNCTION_CYCLE_DOMINANCE> {
 public:
  CycleDominance(int lower, int upper, int length)
      : ValueStream(Opened(std::vector<int>{lower, upper, length}.data())) {}
  CycleDominance()
      : CycleDominance(detail::Default(VANTREL_FUNCTION_CYCLE_DOMINANCE, 0),
                       detail::Default(VANTREL_FUNCTION_CYCLE_DOMINANCE, 1),
                       detail::Default(VANTREL_FUNCTION_CYCLE_DOMINANCE, 2)) {}
  VANTREL_STREAM_CLASS_BODY(CycleDominance, ValueStream, VANTREL_FUNCTION_CYCLE_DOMINANCE)
};

#undef VANTREL_STREAM_CLASS_BODY

// Many streams given one sample each in one library call: a bar of a
// universe of symbols (vantrel_update_each). The streams, of any classes
// with one value per row, are borrowed: they must outlive the set and not
// move while in it (a moved stream leaves a null handle, refused as a bad
// argument). A refused sample is not an exception here: that stream stays
// as it was, statuses() says why, and the others go ahead.
//
//   vantrel::StreamSet bar;
//   bar.add(cycle_of_a); bar.add(cycle_of_b);
//   if (bar.update(prices) != VANTREL_OK) ... bar.statuses() ...;
//   use(bar.outputs());
class StreamSet {
 public:
  template <class Derived, VantrelFunction Function>
  void add(BasicStream<Derived, Function>& stream) {
    streams_.push_back(stream.stream_);
    constant_.push_back(stream.stream_);
    outputs_.push_back(0.0f);
    statuses_.push_back(VANTREL_OK);
  }
  std::size_t size() const noexcept { return streams_.size(); }

  // samples[i] to stream i; VANTREL_OK when every stream took its sample,
  // else the first failing status.
  VantrelStatus update(const float* samples) {
    return size() == 0 ? VANTREL_OK
                       : vantrel_update_each(streams_.data(), samples, Count(), outputs_.data(),
                                             statuses_.data());
  }
  VantrelStatus update(const std::vector<float>& samples) {
    return update(Sized(samples));
  }
  // The same without committing anything.
  VantrelStatus peek(const float* samples) {
    return size() == 0 ? VANTREL_OK
                       : vantrel_peek_each(constant_.data(), samples, Count(), outputs_.data(),
                                           statuses_.data());
  }
  VantrelStatus peek(const std::vector<float>& samples) { return peek(Sized(samples)); }

  // Of the last update or peek; a refused entry keeps its earlier output.
  const std::vector<float>& outputs() const noexcept { return outputs_; }
  const std::vector<VantrelStatus>& statuses() const noexcept { return statuses_; }

 private:
  int Count() const { return static_cast<int>(streams_.size()); }
  const float* Sized(const std::vector<float>& samples) const {
    if (samples.size() != streams_.size())
      throw StreamError(VANTREL_BAD_ARGUMENT, "StreamSet: one sample per stream");
    return samples.data();
  }

  std::vector<VantrelStream*> streams_;
  std::vector<const VantrelStream*> constant_;  // the same, for peek
  std::vector<float> outputs_;
  std::vector<VantrelStatus> statuses_;
};

}  // namespace vantrel

#endif
