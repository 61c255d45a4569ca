// Saved states kept in tests/stream/fixtures/, one per function, written by
// write_state_fixtures on x86-64 Linux: each is the state after the first
// kPrefix samples of FixtureSeries(), so that every other build can load it
// and continue with the rest.
#ifndef VANTREL_TESTS_STATE_FIXTURES_H
#define VANTREL_TESTS_STATE_FIXTURES_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stream/stream_cases.h"
#include "support/series.h"

namespace stream_testing {

constexpr int kFixturePrefix = 700;
constexpr int kFixtureLength = 1200;

inline std::vector<float> FixtureSeries() {
  std::vector<float> v = testing_support::RandomWalk(kFixtureLength, 21);
  const std::vector<float> cycle = testing_support::Sine(kFixtureLength, 24.0, 3.0);
  for (int i = 0; i < kFixtureLength; ++i) v[i] += cycle[i];
  return v;
}

// The table's defaults for every function, and one setting beside them.
inline std::vector<StreamCase> FixtureCases() {
  return {
      {VANTREL_FUNCTION_HIGHPASS, {48}},
      {VANTREL_FUNCTION_SUPER_SMOOTHER, {10}},
      {VANTREL_FUNCTION_SIMPLE_PREDICTOR, {}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {10, 48, 40, 1}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {18, 40, 20, 3}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {10, 48, 40}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {6, 60, 12}},
      {VANTREL_FUNCTION_CYCLE_SPECTRUM, {10, 48, 40}},
      {VANTREL_FUNCTION_CYCLE_DOMINANCE, {10, 48, 40}},
  };
}

inline std::string FixtureFile(const StreamCase& c) {
  std::string name = c.Name();
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name + ".state";
}

inline std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
}

}  // namespace stream_testing

#endif
