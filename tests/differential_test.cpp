// The library against the literal reference, bit for bit, over a table of
// generated series and parameters for every exported function.
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/reference.h"
#include "support/bits.h"
#include "support/guarded_output.h"
#include "support/series.h"
#include "vantrel.h"

namespace {

using testing_support::GuardedOutput;
using testing_support::NamedSeries;
using testing_support::SeriesMatch;

// Long enough for every Length to have many computed samples; under valgrind
// (VANTREL_TEST_QUICK) the table is cut to short series.
int SeriesLength(int full) { return std::getenv("VANTREL_TEST_QUICK") ? 120 : full; }

using Call = std::function<void(const float*, int, float*)>;

struct Comparison {
  long long series = 0;
  long long entries = 0;
};

// Runs both forms on every standard series and on its prefixes of length 0
// to 4, and compares all entries; returns what was compared.
Comparison CompareOnStandardSeries(const std::string& what, const Call& library,
                                   const Call& literal, int length = 600) {
  Comparison done;
  for (const NamedSeries& s : testing_support::StandardSeries(SeriesLength(length))) {
    const int n = static_cast<int>(s.values.size());
    for (int count : {0, 1, 2, 3, 4, n}) {
      GuardedOutput got(count);
      std::vector<float> want(count > 0 ? count : 1);
      library(s.values.data(), count, got.data());
      literal(s.values.data(), count, want.data());
      EXPECT_TRUE(SeriesMatch(want.data(), got.data(), count))
          << what << " on " << s.name << ", Count " << count;
      EXPECT_TRUE(got.GuardsIntact()) << what << " on " << s.name << ", Count " << count;
      ++done.series;
      done.entries += count;
    }
  }
  return done;
}

TEST(Differential, Filters) {
  Comparison total;
  for (int period : {INT_MIN, -20, -1, 0, 1, 2, 3, 10, 15, 48, 100000, INT_MAX}) {
    const std::string p = " period " + std::to_string(period);
    const Comparison h = CompareOnStandardSeries(
        "Highpass" + p, [&](const float* in, int n, float* out) { Highpass(in, period, n, out); },
        [&](const float* in, int n, float* out) { reference::Highpass(in, period, n, out); });
    const Comparison s = CompareOnStandardSeries(
        "SuperSmoother" + p,
        [&](const float* in, int n, float* out) { SuperSmoother(in, period, n, out); },
        [&](const float* in, int n, float* out) { reference::SuperSmoother(in, period, n, out); });
    total.entries += h.entries + s.entries;
  }
  // 12 periods, 2 filters, 14 series, each at full length at least.
  EXPECT_GE(total.entries, 12LL * 2 * 14 * SeriesLength(600));
}

TEST(Differential, SimplePredictor) {
  const Comparison c = CompareOnStandardSeries(
      "SimplePredictor", [](const float* in, int n, float* out) { SimplePredictor(in, n, out); },
      [](const float* in, int n, float* out) { reference::SimplePredictor(in, n, out); });
  EXPECT_GE(c.entries, 14LL * SeriesLength(600));
}

struct Bounds {
  int lower;
  int upper;
};

// Bounds of the band-limiting stage and of the scanned range: zero, equal,
// inverted, the full 0 to 199, typical ones, and (for the predictor, where
// they are only filter periods) negative and huge ones.
const std::vector<Bounds> kScannedBounds = {{0, 0},   {0, 199}, {10, 48}, {20, 20}, {48, 10},
                                            {1, 1},   {6, 199}, {199, 199}, {15, 30}};
const std::vector<int> kLengths = {0, 1, 2, 12, 40, 199};
// The direct reference costs periods x taps cosines per sample: 320 samples
// still give Length 199 over a hundred computed samples.
constexpr int kGriffithsSeriesLength = 320;

TEST(Differential, GriffithsPredictor) {
  long long entries = 0;
  std::vector<Bounds> bounds = kScannedBounds;
  bounds.push_back({-5, INT_MAX});
  for (const Bounds& b : bounds)
    for (int length : kLengths)
      for (int steps : {INT_MIN, -1, 0, 1, 2, 50}) {
        const std::string what = "GriffithsPredictor(" + std::to_string(b.lower) + ", " +
                                 std::to_string(b.upper) + ", " + std::to_string(length) + ", " +
                                 std::to_string(steps) + ")";
        entries += CompareOnStandardSeries(
                       what,
                       [&](const float* in, int n, float* out) {
                         GriffithsPredictor(in, b.lower, b.upper, length, steps, n, out);
                       },
                       [&](const float* in, int n, float* out) {
                         reference::GriffithsPredictor(in, b.lower, b.upper, length, steps, n, out);
                       },
                       kGriffithsSeriesLength)
                       .entries;
      }
  EXPECT_GE(entries, 10LL * 6 * 6 * 14 * SeriesLength(kGriffithsSeriesLength));
}

TEST(Differential, GriffithsDominantCycle) {
  long long entries = 0;
  std::vector<Bounds> bounds = kScannedBounds;
  bounds.push_back({-1, 10});   // scanned range outside the table: zeros
  bounds.push_back({0, 200});
  bounds.push_back({INT_MAX, INT_MIN});  // inverted: valid, nothing scanned
  std::vector<int> lengths = kLengths;
  lengths.push_back(-1);
  lengths.push_back(200);
  for (const Bounds& b : bounds)
    for (int length : lengths) {
      const std::string what = "GriffithsDominantCycle(" + std::to_string(b.lower) + ", " +
                               std::to_string(b.upper) + ", " + std::to_string(length) + ")";
      entries += CompareOnStandardSeries(
                     what,
                     [&](const float* in, int n, float* out) {
                       GriffithsDominantCycle(in, b.lower, b.upper, length, n, out);
                     },
                     [&](const float* in, int n, float* out) {
                       reference::GriffithsDominantCycle(in, b.lower, b.upper, length, n, out);
                     },
                     kGriffithsSeriesLength)
                     .entries;
    }
  EXPECT_GE(entries, 12LL * 8 * 14 * SeriesLength(kGriffithsSeriesLength));
}

}  // namespace
