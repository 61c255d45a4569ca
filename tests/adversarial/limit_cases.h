// Argument sets at every limit of every function: Counts around the warm-up,
// Lengths and scanned bounds just inside and just past the 200-slot working
// arrays, inverted bounds, degenerate periods and step counts.
#ifndef VANTREL_TESTS_ADVERSARIAL_LIMIT_CASES_H
#define VANTREL_TESTS_ADVERSARIAL_LIMIT_CASES_H

#include <climits>
#include <utility>
#include <vector>

#include "call_case.h"

namespace adversarial {

// Past Length 199 by two, so that slot 199 is used by computed samples.
constexpr int kLimitSeriesLength = 201;

inline std::vector<CallCase> LimitCases() {
  const int counts[] = {0, 1, 2, 3, kLimitSeriesLength, -1, INT_MIN};
  const int periods[] = {INT_MIN, -7, -1, 0, 1, 2, 199, 200, 100000, INT_MAX};
  const int lengths[] = {INT_MIN, -1, 0, 1, 2, 199, 200, INT_MAX};
  const int steps[] = {INT_MIN, -1, 0, 1, 2, 50};
  // Filter periods of the Griffiths front end, 0 among them (NaN filters).
  const std::pair<int, int> filter_periods[] = {{10, 48}, {0, 0}, {1, 200}, {-1, 199}, {INT_MAX, INT_MIN}};
  // Scanned ranges: every pair of -1, 0, 199, 200 (inverted ones included)
  // and the extreme inverted and extreme too-wide ranges.
  std::vector<std::pair<int, int>> scanned;
  for (int lower : {-1, 0, 199, 200})
    for (int upper : {-1, 0, 199, 200}) scanned.push_back({lower, upper});
  scanned.push_back({INT_MAX, INT_MIN});
  scanned.push_back({INT_MIN, INT_MAX});
  scanned.push_back({10, 48});

  std::vector<CallCase> cases;
  for (int count : counts) {
    for (int period : periods) {
      cases.push_back({Function::Highpass, count, period});
      cases.push_back({Function::SuperSmoother, count, period});
    }
    cases.push_back({Function::SimplePredictor, count});
    for (int length : lengths) {
      for (auto [lower, upper] : filter_periods)
        for (int step : steps)
          cases.push_back({Function::GriffithsPredictor, count, 0, lower, upper, length, step});
      for (auto [lower, upper] : scanned)
        cases.push_back({Function::GriffithsDominantCycle, count, 0, lower, upper, length});
    }
  }
  return cases;
}

}  // namespace adversarial

#endif
