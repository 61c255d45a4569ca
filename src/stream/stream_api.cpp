// The C interface of the stream library: argument checks against the
// function table, the all-or-nothing update, and the saved-state envelope.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vantrel_stream.h"

#include "stream/save_format.h"
#include "stream/stream.h"

using vantrel::StateReader;
using vantrel::StateWriter;

namespace {

using Opener = VantrelStream* (*)(const int* parameters);

// In the function table's order.
constexpr Opener kOpeners[] = {
    vantrel::OpenHighpassStream,          vantrel::OpenSuperSmootherStream,
    vantrel::OpenSimplePredictorStream,   vantrel::OpenGriffithsPredictorStream,
    vantrel::OpenDominantCycleStream,     vantrel::OpenCycleSpectrumStream,
    vantrel::OpenCycleDominanceStream,
};

// Whether the parameters lie in the ranges the table gives.
bool ParametersValid(const VantrelFunctionInfo& f, const int* p) {
  // With no parameters this loop never touches p, which may then be null.
  for (int i = 0; i < f.parameter_count; ++i)
    if (p[i] < f.parameters[i].minimum || p[i] > f.parameters[i].maximum) return false;
  // A negative index means the function has no ordered pair. Equal bounds pass: 10 and 10 is
  // accepted, 11 and 10 is refused.
  if (f.ordered_low >= 0 && f.ordered_high >= 0 && p[f.ordered_low] > p[f.ordered_high])
    return false;
  return true;
}

// A fixed part plus, where the table names a parameter, that parameter's value: a fixed part of 2
// and a parameter of 40 give 42.
int WarmupOf(const VantrelFunctionInfo& f, const int* p) {
  return f.warmup_fixed + (f.warmup_parameter >= 0 ? p[f.warmup_parameter] : 0);
}

// Values per output row: the table's output_width, or one per period of a
// span of two parameters (none when the span is empty).
int RowWidth(const VantrelFunctionInfo& f, const int* p) {
  if (f.output_span_low < 0 || f.output_span_high < 0) return f.output_width;
  // Computed in long long because vantrel_output_width passes parameters that were not
  // range-checked, and an int difference could overflow. A span of 10 to 48 gives 39 values; 48 to
  // 10 gives -37, clamped to 0; INT_MIN to INT_MAX gives 2^32, clamped to INT_MAX.
  const long long width =
      static_cast<long long>(p[f.output_span_high]) - p[f.output_span_low] + 1;
  return width < 0 ? 0 : width > INT_MAX ? INT_MAX : static_cast<int>(width);
}

// Opens after the parameters were checked.
VantrelStatus OpenChecked(int function, const int* parameters, VantrelStream** stream) {
  // The function number must already be known valid: the table entry is dereferenced without a
  // null check, and the same number indexes kOpeners.
  const VantrelFunctionInfo& f = *vantrel_function_info(function);
  VantrelStream* s = kOpeners[function](parameters);
  if (s == nullptr) return VANTREL_OUT_OF_MEMORY;
  // StreamOf::Open leaves warmup and width at 0, so both are filled in here, for new and loaded
  // streams alike, before the caller gets the handle.
  s->warmup = WarmupOf(f, parameters);
  s->width = RowWidth(f, parameters);
  *stream = s;
  return VANTREL_OK;
}

// Writes everything the checksum covers, in the order vantrel_load reads it. Each save runs this
// twice, first counting and then writing, so a kind's save must produce the same length both
// times.
void WriteState(const VantrelStream* s, StateWriter& w) {
  w.Raw(vantrel::kStateMagic, sizeof vantrel::kStateMagic);
  w.U16(vantrel::kStateFormatVersion);
  w.U16(static_cast<std::uint16_t>(s->function));
  // No parameter count is stored; the loader takes it from the function table, so changing a
  // function's count there changes how its saved states are read.
  for (int i = 0; i < s->parameter_count; ++i) w.I32(s->parameters[i]);
  w.I64(s->samples);
  s->operations->save(s, w);
}

// Assembles the four bytes in the order StateWriter::U32 emits them, whatever the host's byte
// order or the pointer's alignment: 78 56 34 12 (hex) gives 0x12345678. The casts come before the
// shifts so that a high top byte does not overflow a signed int.
std::uint32_t StoredChecksum(const unsigned char* end) {
  return static_cast<std::uint32_t>(end[0]) | (static_cast<std::uint32_t>(end[1]) << 8) |
         (static_cast<std::uint32_t>(end[2]) << 16) | (static_cast<std::uint32_t>(end[3]) << 24);
}

// Whether one more sample stays within the bound on the sample count.
bool RoomForOne(const VantrelStream* s) { return s->samples < VANTREL_MAX_SAMPLES; }

bool AllFinite(const float* input, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(input[i])) return false;
  return true;
}

}  // namespace

extern "C" {

// On any failure *stream is left as it was, so a caller must go by the status and not by the
// handle.
VantrelStatus VANTREL_CALL vantrel_open(int function, const int* parameters,
                                        VantrelStream** stream) {
  const VantrelFunctionInfo* f = vantrel_function_info(function);
  if (f == nullptr || stream == nullptr) return VANTREL_BAD_ARGUMENT;
  if (f->parameter_count > 0 && parameters == nullptr) return VANTREL_BAD_ARGUMENT;
  if (!ParametersValid(*f, parameters)) return VANTREL_BAD_ARGUMENT;
  return OpenChecked(function, parameters, stream);
}

VantrelStatus VANTREL_CALL vantrel_open_highpass(int period, VantrelStream** stream) {
  return vantrel_open(VANTREL_FUNCTION_HIGHPASS, &period, stream);
}

VantrelStatus VANTREL_CALL vantrel_open_super_smoother(int period, VantrelStream** stream) {
  return vantrel_open(VANTREL_FUNCTION_SUPER_SMOOTHER, &period, stream);
}

VantrelStatus VANTREL_CALL vantrel_open_simple_predictor(VantrelStream** stream) {
  // The null array is accepted only while the table gives this function no parameters; otherwise
  // vantrel_open refuses it.
  return vantrel_open(VANTREL_FUNCTION_SIMPLE_PREDICTOR, nullptr, stream);
}

VantrelStatus VANTREL_CALL vantrel_open_griffiths_predictor(int lower, int upper, int length,
                                                            int steps_ahead,
                                                            VantrelStream** stream) {
  // The order here must match the function table's, since ranges and the ordered pair are looked
  // up by index.
  const int p[] = {lower, upper, length, steps_ahead};
  return vantrel_open(VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, p, stream);
}

VantrelStatus VANTREL_CALL vantrel_open_dominant_cycle(int lower, int upper, int length,
                                                       VantrelStream** stream) {
  const int p[] = {lower, upper, length};
  return vantrel_open(VANTREL_FUNCTION_DOMINANT_CYCLE, p, stream);
}

VantrelStatus VANTREL_CALL vantrel_update(VantrelStream* stream, const float* input, int count,
                                          float* output) {
  if (stream == nullptr || count < 0) return VANTREL_BAD_ARGUMENT;
  // An empty batch succeeds before the array pointers are examined, so they may be null.
  if (count == 0) return VANTREL_OK;
  if (input == nullptr || output == nullptr) return VANTREL_BAD_ARGUMENT;
  // Comparing against the remaining room avoids forming samples + count. With 5 samples of room
  // left, a count of 5 is accepted and 6 is refused.
  if (count > VANTREL_MAX_SAMPLES - stream->samples) return VANTREL_BAD_ARGUMENT;
  // Checked before anything is committed, so that a refused call leaves the
  // stream exactly as it was.
  if (!AllFinite(input, count)) return VANTREL_NOT_FINITE;
  // The sample count is advanced inside the operation (StreamOf::Update), so it must not be added
  // again here.
  stream->operations->update(stream, input, count, output);
  return VANTREL_OK;
}

VantrelStatus VANTREL_CALL vantrel_peek(const VantrelStream* stream, float next, float* output) {
  // Nothing is committed, so the bound on the sample count is not applied: a stream already at its
  // limit can still be peeked.
  if (stream == nullptr || output == nullptr) return VANTREL_BAD_ARGUMENT;
  if (!std::isfinite(next)) return VANTREL_NOT_FINITE;
  stream->operations->peek(stream, next, output);
  return VANTREL_OK;
}

// Feeds one sample to each stream. Unlike vantrel_update this is not all-or-nothing: a refused
// entry gets its status, leaves its output slot unwritten and does not stop the later ones. A
// stream listed twice advances twice, in index order.
VantrelStatus VANTREL_CALL vantrel_update_each(VantrelStream* const* streams, const float* samples,
                                               int count, float* outputs,
                                               VantrelStatus* statuses) {
  if (streams == nullptr || samples == nullptr || outputs == nullptr || statuses == nullptr ||
      count < 0)
    return VANTREL_BAD_ARGUMENT;
  VantrelStatus first = VANTREL_OK;
  for (int i = 0; i < count; ++i) {
    VantrelStream* const s = streams[i];
    VantrelStatus status = VANTREL_OK;
    // Each stream has a single float at outputs[i], so a wider row would run into its neighbours'
    // slots. The null test comes first because the other two read the stream.
    if (s == nullptr || s->width != 1 || !RoomForOne(s))
      status = VANTREL_BAD_ARGUMENT;
    else if (!std::isfinite(samples[i]))
      status = VANTREL_NOT_FINITE;
    else
      s->operations->update(s, &samples[i], 1, &outputs[i]);
    statuses[i] = status;
    // Keeps the earliest failure: statuses of ok, not finite, bad argument return not finite.
    if (first == VANTREL_OK) first = status;
  }
  return first;
}

VantrelStatus VANTREL_CALL vantrel_peek_each(const VantrelStream* const* streams,
                                             const float* samples, int count, float* outputs,
                                             VantrelStatus* statuses) {
  if (streams == nullptr || samples == nullptr || outputs == nullptr || statuses == nullptr ||
      count < 0)
    return VANTREL_BAD_ARGUMENT;
  VantrelStatus first = VANTREL_OK;
  for (int i = 0; i < count; ++i) {
    const VantrelStream* const s = streams[i];
    VantrelStatus status = VANTREL_OK;
    // The same test as in vantrel_update_each without the room check, since a peek adds no sample.
    if (s == nullptr || s->width != 1)
      status = VANTREL_BAD_ARGUMENT;
    else if (!std::isfinite(samples[i]))
      status = VANTREL_NOT_FINITE;
    else
      s->operations->peek(s, samples[i], &outputs[i]);
    statuses[i] = status;
    if (first == VANTREL_OK) first = status;
  }
  return first;
}

// The copy is a separate handle that needs its own vantrel_close; *copy is written only on
// success.
VantrelStatus VANTREL_CALL vantrel_clone(const VantrelStream* stream, VantrelStream** copy) {
  if (stream == nullptr || copy == nullptr) return VANTREL_BAD_ARGUMENT;
  VantrelStream* c = stream->operations->clone(stream);
  if (c == nullptr) return VANTREL_OUT_OF_MEMORY;
  *copy = c;
  return VANTREL_OK;
}

// Meant to be called twice: with a null buffer to learn the size, then with a buffer of at least
// that capacity. *size is set before the capacity is tested, so a caller whose buffer was too
// small learns what to allocate.
VantrelStatus VANTREL_CALL vantrel_save(const VantrelStream* stream, void* buffer,
                                        size_t capacity, size_t* size) {
  if (stream == nullptr || size == nullptr) return VANTREL_BAD_ARGUMENT;
  StateWriter counter(nullptr, 0);
  WriteState(stream, counter);
  const size_t needed = counter.Size() + vantrel::kChecksumBytes;
  *size = needed;
  if (buffer == nullptr) return VANTREL_OK;
  if (capacity < needed) return VANTREL_BAD_ARGUMENT;
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  StateWriter writer(bytes, capacity);
  WriteState(stream, writer);
  // The writer now stands at counter.Size(), so the checksum lands directly after the bytes it
  // covers.
  writer.U32(vantrel::Crc32(bytes, counter.Size()));
  return VANTREL_OK;
}

VantrelStatus VANTREL_CALL vantrel_load(const void* buffer, size_t size, VantrelStream** stream) {
  if (buffer == nullptr || stream == nullptr) return VANTREL_BAD_ARGUMENT;
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  // With at least 4 + 4 = 8 bytes, the subtraction below cannot wrap and both the magic and the
  // checksum can be read within the buffer.
  if (size < sizeof vantrel::kStateMagic + vantrel::kChecksumBytes) return VANTREL_BAD_STATE;
  const size_t body = size - vantrel::kChecksumBytes;
  if (std::memcmp(bytes, vantrel::kStateMagic, sizeof vantrel::kStateMagic) != 0)
    return VANTREL_BAD_STATE;
  if (vantrel::Crc32(bytes, body) != StoredChecksum(bytes + body)) return VANTREL_BAD_STATE;

  // The reader sees only what lies between the magic and the checksum, so its positions count from
  // after the magic.
  StateReader reader(bytes + sizeof vantrel::kStateMagic, body - sizeof vantrel::kStateMagic);
  if (reader.U16() != vantrel::kStateFormatVersion) return VANTREL_BAD_STATE;
  const int function = reader.U16();
  const VantrelFunctionInfo* f = vantrel_function_info(function);
  if (f == nullptr) return VANTREL_BAD_STATE;
  int parameters[VANTREL_MAX_PARAMETERS] = {};
  // Reads past the end give zeros, so the loop needs no check of its own; Ok() is tested before
  // the values are used.
  for (int i = 0; i < f->parameter_count; ++i) parameters[i] = reader.I32();
  const long long samples = reader.I64();
  if (!reader.Ok() || samples < 0 || samples > VANTREL_MAX_SAMPLES ||
      !ParametersValid(*f, parameters))
    return VANTREL_BAD_STATE;

  VantrelStream* s = nullptr;
  const VantrelStatus opened = OpenChecked(function, parameters, &s);
  // Running out of memory is passed on as such, not reported as a bad state.
  if (opened != VANTREL_OK) return opened;
  // Must precede load, because StreamOf::Load hands this count to the kind along with the reader.
  s->samples = samples;
  const bool producible = s->operations->load(s, reader);
  // The position must match exactly, so leftover bytes are refused as well as missing ones. For a
  // 40-byte save the body is 36 bytes and the reader must end at 32.
  if (!producible || !reader.Ok() || reader.Position() != body - sizeof vantrel::kStateMagic) {
    // The caller has not received this stream, so it has to be freed here.
    s->operations->destroy(s);
    return VANTREL_BAD_STATE;
  }
  *stream = s;
  return VANTREL_OK;
}

// -1 cannot be mistaken for a real count, which starts at 0 and is refused by vantrel_load when
// negative.
long long VANTREL_CALL vantrel_samples(const VantrelStream* stream) {
  return stream == nullptr ? -1 : stream->samples;
}

int VANTREL_CALL vantrel_warmup(const VantrelStream* stream) {
  return stream == nullptr ? -1 : stream->warmup;
}

int VANTREL_CALL vantrel_width(const VantrelStream* stream) {
  return stream == nullptr ? -1 : stream->width;
}

// Lets a caller size its rows before opening a stream. Parameter ranges are not checked, so a
// width from here does not mean that vantrel_open will accept the same values.
int VANTREL_CALL vantrel_output_width(int function, const int* parameters) {
  const VantrelFunctionInfo* f = vantrel_function_info(function);
  if (f == nullptr || (f->parameter_count > 0 && parameters == nullptr)) return -1;
  return RowWidth(*f, parameters);
}

int VANTREL_CALL vantrel_function(const VantrelStream* stream) {
  return stream == nullptr ? -1 : stream->function;
}

// A null array asks only for the count; otherwise it needs room for that many ints.
int VANTREL_CALL vantrel_parameters(const VantrelStream* stream, int* parameters) {
  if (stream == nullptr) return -1;
  if (parameters != nullptr)
    for (int i = 0; i < stream->parameter_count; ++i) parameters[i] = stream->parameters[i];
  return stream->parameter_count;
}

// Closing null does nothing. The handle is freed and must not be used afterwards.
void VANTREL_CALL vantrel_close(VantrelStream* stream) {
  if (stream != nullptr) stream->operations->destroy(stream);
}

// Takes a plain int, so values outside the enumeration reach the fallback text. The strings are
// literals and must not be freed.
const char* VANTREL_CALL vantrel_status_text(int status) {
  switch (status) {
    case VANTREL_OK:
      return "ok";
    case VANTREL_BAD_ARGUMENT:
      return "bad argument: a parameter outside its range, a null pointer or a negative count";
    case VANTREL_NOT_FINITE:
      return "not finite: an input sample is NaN or infinite, and nothing was committed";
    case VANTREL_OUT_OF_MEMORY:
      return "out of memory";
    case VANTREL_BAD_STATE:
      return "bad state: the saved state is truncated, altered or not a saved state";
  }
  return "unknown status";
}

}  // extern "C"
