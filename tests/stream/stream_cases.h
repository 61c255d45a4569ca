// The functions as the stream tests see them: each by its table index, with
// a table of parameter sets, and its batch form (vantrel_run, which for the
// five functions of vantrel.h gives their exports' bits) on a whole series.
#ifndef VANTREL_TESTS_STREAM_CASES_H
#define VANTREL_TESTS_STREAM_CASES_H

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/series.h"
#include "vantrel.h"
#include "vantrel_stream.h"

namespace stream_testing {

struct StreamCase {
  int function;
  std::vector<int> parameters;

  std::string Name() const {
    std::string name = vantrel_function_info(function)->name;
    for (int p : parameters) name += " " + std::to_string(p);
    return name;
  }
  // Values per output row.
  int Width() const { return vantrel_output_width(function, parameters.data()); }
};

// Rows of Width() values, one per input sample.
inline std::vector<float> Batch(const StreamCase& c, const std::vector<float>& in) {
  std::vector<float> out(in.size() * c.Width());
  EXPECT_EQ(vantrel_run(c.function, c.parameters.data(), in.data(), static_cast<int>(in.size()),
                        out.data()),
            VANTREL_OK)
      << c.Name();
  return out;
}

// Every function with parameter sets at its limits and in between.
inline std::vector<StreamCase> StreamCases() {
  return {
      {VANTREL_FUNCTION_HIGHPASS, {1}},
      {VANTREL_FUNCTION_HIGHPASS, {48}},
      {VANTREL_FUNCTION_HIGHPASS, {INT_MAX}},
      {VANTREL_FUNCTION_SUPER_SMOOTHER, {1}},
      {VANTREL_FUNCTION_SUPER_SMOOTHER, {10}},
      {VANTREL_FUNCTION_SUPER_SMOOTHER, {1000}},
      {VANTREL_FUNCTION_SIMPLE_PREDICTOR, {}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {10, 48, 40, 1}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {18, 40, 12, 3}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {48, 10, 5, 2}},  // bounds are only periods here
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {1, 1, 2, 1}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {5, 7, 3, 1}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {6, 199, 199, 2}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {10, 48, 40}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {15, 15, 20}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {1, 1, 0}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {1, 199, 1}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {6, 199, 199}},
      {VANTREL_FUNCTION_CYCLE_SPECTRUM, {10, 48, 40}},
      {VANTREL_FUNCTION_CYCLE_SPECTRUM, {15, 15, 20}},
      {VANTREL_FUNCTION_CYCLE_SPECTRUM, {1, 1, 0}},
      {VANTREL_FUNCTION_CYCLE_SPECTRUM, {1, 199, 1}},
      {VANTREL_FUNCTION_CYCLE_DOMINANCE, {10, 48, 40}},
      {VANTREL_FUNCTION_CYCLE_DOMINANCE, {3, 9, 0}},
      {VANTREL_FUNCTION_CYCLE_DOMINANCE, {6, 199, 199}},
  };
}

// Finite series only (a stream refuses the rest), among them values whose
// filtering overflows (3e38 and its alternation) and subnormal ones.
inline std::vector<testing_support::NamedSeries> FiniteSeries(int n) {
  using namespace testing_support;
  std::vector<float> alternating(n);
  for (int i = 0; i < n; ++i) alternating[i] = i % 2 ? 3e38f : -3e38f;
  return {
      {"random walk", RandomWalk(n, 11)},
      {"sine 20", Sine(n, 20.0, 1.0, 0.05, 3)},
      {"sine 37 large", Sine(n, 37.0, 1e30, 1e28, 4)},
      {"noise", Noise(n, 12)},
      {"subnormal noise", Noise(n, 13, 1e-40)},
      {"full mantissa", FullMantissa(n, 14)},
      {"mixed magnitudes", MixedMagnitudes(n, 17)},
      {"constant 3e38", Constant(n, 3e38f)},
      {"alternating 3e38", alternating},
      {"constant 42.5", Constant(n, 42.5f)},
  };
}

// The stream's saved state.
inline std::vector<unsigned char> Saved(const VantrelStream* s) {
  size_t size = 0;
  EXPECT_EQ(vantrel_save(s, nullptr, 0, &size), VANTREL_OK);
  std::vector<unsigned char> bytes(size);
  EXPECT_EQ(vantrel_save(s, bytes.data(), size, &size), VANTREL_OK);
  return bytes;
}

}  // namespace stream_testing

#endif
