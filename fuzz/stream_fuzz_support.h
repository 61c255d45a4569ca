// Shared by the stream fuzzers: a batch call of the function a stream runs,
// with the stream's parameters, and the float bit comparison (any NaN equals
// any NaN).
#ifndef VANTREL_FUZZ_STREAM_FUZZ_SUPPORT_H
#define VANTREL_FUZZ_STREAM_FUZZ_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vantrel.h"
#include "vantrel_stream.h"

namespace fuzzing {

inline bool SameFloatBits(float a, float b) {
  if (a != a && b != b) return true;
  std::uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

[[noreturn]] inline void Broken(const char* what, long long at = -1) {
  std::fprintf(stderr, "contract broken: %s", what);
  if (at >= 0) std::fprintf(stderr, " (at sample %lld)", at);
  std::fprintf(stderr, "\n");
  std::abort();
}

// The batch form's rows for the whole series (vantrel_run), with the
// parameters in the function table's order.
inline std::vector<float> Batch(int function, const int* p, const std::vector<float>& in) {
  const int width = vantrel_output_width(function, p);
  if (width < 0) Broken("a stream reports an unknown function");
  std::vector<float> out(in.size() * static_cast<size_t>(width));
  const int n = static_cast<int>(in.size());
  if (vantrel_run(function, p, in.data(), n, out.data()) != VANTREL_OK)
    Broken("the batch form refuses a stream's parameters");
  return out;
}

// Multiply-adds per sample, roughly, for the work budget; for parameters in
// the function table's range.
inline long long StreamWorkPerSample(int function, const int* p) {
  switch (function) {
    case VANTREL_FUNCTION_GRIFFITHS_PREDICTOR:
      return 1 + 3LL * p[2] + static_cast<long long>(p[3]) * (2LL * p[2] + 1);
    case VANTREL_FUNCTION_DOMINANT_CYCLE:
    case VANTREL_FUNCTION_CYCLE_SPECTRUM:
    case VANTREL_FUNCTION_CYCLE_DOMINANCE:
      return 1 + 3LL * p[2] + (static_cast<long long>(p[1]) - p[0] + 1) * (p[2] + 1LL);
    default: return 1;
  }
}

}  // namespace fuzzing

#endif
