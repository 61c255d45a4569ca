// The stream object behind the opaque VantrelStream handle: a header that
// every kind of stream shares (its operations, its function and parameters,
// the samples committed so far) followed by the kind's own configuration and
// state. One table of operations per kind; the C interface in stream_api.cpp
// checks arguments and calls them.
#ifndef VANTREL_STREAM_INTERNAL_H
#define VANTREL_STREAM_INTERNAL_H

#include "vantrel_stream.h"

#include "stream/save_format.h"

struct VantrelStream;

namespace vantrel {

struct StreamOperations {
  // Commits count finite samples (the caller has checked them) and writes
  // their count rows.
  void (*update)(VantrelStream* stream, const float* input, int count, float* output);
  // The row that next would get; changes nothing.
  void (*peek)(const VantrelStream* stream, float next, float* row);
  // A copy, or nullptr when it cannot be allocated.
  VantrelStream* (*clone)(const VantrelStream* stream);
  // The kind's state after the common header, field by field.
  void (*save)(const VantrelStream* stream, StateWriter& writer);
  // Reads the kind's state into a freshly opened stream of the same
  // parameters (its sample count already set); false when a field lies
  // outside what the kind's updates can produce. Whether there were the
  // right number of fields is the reader's to say.
  bool (*load)(VantrelStream* stream, StateReader& reader);
  void (*destroy)(VantrelStream* stream);
};

}  // namespace vantrel

struct VantrelStream {
  const vantrel::StreamOperations* operations;
  int function;
  int parameter_count;
  int parameters[VANTREL_MAX_PARAMETERS];
  long long samples;
  int warmup;
  int width;  // values per output row, from the function table at opening
};

namespace vantrel {

// Opens a stream of a function from its parameters, which the caller has
// checked against the function table; nullptr when out of memory.
VantrelStream* OpenHighpassStream(const int* parameters);
VantrelStream* OpenSuperSmootherStream(const int* parameters);
VantrelStream* OpenSimplePredictorStream(const int* parameters);
VantrelStream* OpenGriffithsPredictorStream(const int* parameters);
VantrelStream* OpenDominantCycleStream(const int* parameters);
VantrelStream* OpenCycleSpectrumStream(const int* parameters);
VantrelStream* OpenCycleDominanceStream(const int* parameters);

}  // namespace vantrel

#endif
