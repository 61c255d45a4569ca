// The cycle spectrum and the cycle dominance: the dominant cycle's powers as
// rows and the share of the strongest, against the literal reference bit for
// bit, and against the dominant cycle itself (its period is the peak of these
// very powers, slew-limited). The rows are rounded floats and the period an
// argmax, so the doubles behind them are checked too, through the test seam.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "griffiths/cycle_spectrum.h"
#include "reference/reference.h"
#include "support/bits.h"
#include "support/cycle_scan_seam.h"
#include "support/series.h"
#include "vantrel.h"
#include "vantrel_stream.h"

namespace {

using testing_support::SameBits;
using testing_support::SeriesMatch;

bool SameDoubleBits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

struct Setting {
  int lower, upper, length;
  std::string Name() const {
    return "(" + std::to_string(lower) + ", " + std::to_string(upper) + ", " +
           std::to_string(length) + ")";
  }
  int Width() const { return lower <= upper ? upper - lower + 1 : 0; }
};

// The table's sound ranges and its raw ones: the common setting, one
// period, every block size's remainder, no taps, one tap (whose coefficient
// never moves), period 0 (a NaN power beside finite ones), nothing scanned,
// and the largest arrays.
const Setting kSettings[] = {{10, 48, 40}, {15, 15, 20}, {3, 33, 19}, {8, 22, 60},
                             {5, 9, 0},    {1, 17, 1},   {0, 4, 1},   {0, 6, 7},
                             {20, 10, 5},  {150, 199, 3}, {1, 199, 199}};

// Under valgrind (VANTREL_TEST_QUICK) the largest arrays are left out and
// fewer series are run: the reference evaluates every cosine afresh.
bool Quick() { return std::getenv("VANTREL_TEST_QUICK") != nullptr; }

std::vector<float> Rows(int function, const Setting& s, const std::vector<float>& in) {
  const int p[] = {s.lower, s.upper, s.length};
  const int width = vantrel_output_width(function, p);
  EXPECT_GE(width, 0);
  std::vector<float> out(in.size() * static_cast<size_t>(width) + 1, -7.0f);
  EXPECT_EQ(vantrel_run(function, p, in.data(), static_cast<int>(in.size()), out.data()),
            VANTREL_OK);
  EXPECT_EQ(out.back(), -7.0f) << "written past the rows";
  out.pop_back();
  return out;
}

// Batch rows (vantrel_run) against the literal reference, NaN and infinite
// samples included, on the sound and the raw settings.
TEST(CycleSpectrum, RowsEqualTheReference) {
  long long compared = 0, nan_shares = 0, computed_shares = 0;
  for (const Setting& s : kSettings) {
    if (Quick() && s.length > 100) continue;
    int series_index = 0;
    // Fewer computed samples for the largest arrays, which the reference
    // evaluates slowly (every cosine and sine afresh).
    for (const auto& series : testing_support::StandardSeries(s.length + (s.length > 100 ? 30 : 90))) {
      if (Quick() && series_index++ % 2 == 1) continue;
      const std::vector<float>& in = series.values;
      const int n = static_cast<int>(in.size());
      std::vector<float> want(static_cast<size_t>(n) * s.Width()), want_share(n);
      reference::CycleSpectrum(in.data(), s.lower, s.upper, s.length, n, want.data());
      reference::CycleDominance(in.data(), s.lower, s.upper, s.length, n, want_share.data());
      ASSERT_TRUE(SeriesMatch(want, Rows(VANTREL_FUNCTION_CYCLE_SPECTRUM, s, in)))
          << "spectrum " << s.Name() << " over " << series.name;
      ASSERT_TRUE(SeriesMatch(want_share, Rows(VANTREL_FUNCTION_CYCLE_DOMINANCE, s, in)))
          << "dominance " << s.Name() << " over " << series.name;
      compared += static_cast<long long>(want.size() + want_share.size());
      for (int i = s.length; i < n; ++i) {
        ++computed_shares;
        nan_shares += std::isnan(want_share[i]) ? 1 : 0;
      }
    }
  }
  std::printf("compared %lld values; %lld of %lld computed shares NaN\n", compared, nan_shares,
              computed_shares);
  EXPECT_GT(compared, Quick() ? 100000 : 300000);
  // Both kinds of share occur: NaN after a NaN input or with nothing scanned,
  // and a number everywhere else.
  EXPECT_GT(nan_shares, 0);
  EXPECT_GT(computed_shares - nan_shares, computed_shares / 3);
}

// At every computed sample: the library's powers (the doubles the peak
// search compares) are the reference's; their floats are the spectrum's row;
// the peak search over them followed by the slew rule gives the dominant
// cycle's output; and the share formed from them is the reference's share,
// as a double (a float hides the last bits of a sum's order).
TEST(CycleSpectrum, ThePowersBehindTheRowsAreTheDominantCyclesOwn) {
  long long powers = 0, periods_checked = 0, shares = 0;
  int series_index = 0;
  for (const Setting& s : kSettings) {
    if (Quick() && s.length > 100) continue;
    const int n = s.length + 60;
    for (const std::vector<float>& in :
         {testing_support::RandomWalk(n, 31 + series_index),
          testing_support::Sine(n, 0.5 * (s.lower + s.upper) + 0.3, 2.0, 0.4, 41 + series_index),
          testing_support::WithValueAt(testing_support::RandomWalk(n, 5), n - 20, NAN)}) {
      ++series_index;
      const std::string where = s.Name() + ", series " + std::to_string(series_index);
      std::vector<float> cycle(n), seam_cycle(n);
      GriffithsDominantCycle(in.data(), s.lower, s.upper, s.length, n, cycle.data());
      const std::vector<testing_support::ScannedSample> scanned =
          testing_support::ScanEverySample(in.data(), s.lower, s.upper, s.length, n,
                                           seam_cycle.data());
      ASSERT_TRUE(SeriesMatch(cycle, seam_cycle)) << where;
      ASSERT_EQ(scanned.size(), static_cast<size_t>(n - s.length)) << where;

      struct Kept : reference::PowerObserver {
        std::vector<std::vector<double>> tables;
        void Sample(int, const double* PowerTable, double, double) override {
          tables.emplace_back(PowerTable, PowerTable + 200);
        }
      } kept;
      std::vector<float> unused(n);
      reference::GriffithsDominantCycle(in.data(), s.lower, s.upper, s.length, n, unused.data(),
                                        kept);
      ASSERT_EQ(kept.tables.size(), scanned.size()) << where;

      const std::vector<float> spectrum = Rows(VANTREL_FUNCTION_CYCLE_SPECTRUM, s, in);
      const std::vector<float> share = Rows(VANTREL_FUNCTION_CYCLE_DOMINANCE, s, in);
      const int w = s.Width();
      for (int i = s.length; i < n; ++i) {
        const testing_support::ScannedSample& got = scanned[i - s.length];
        const std::vector<double>& want = kept.tables[i - s.length];
        ASSERT_EQ(got.power.size(), static_cast<size_t>(w)) << where;
        vantrel::PowerTable table = {};
        double MaxPower = 0.0, PeakPeriod = i == s.length ? 0.0 : cycle[i - 1];
        const double Previous = PeakPeriod;
        for (int k = 0; k < w; ++k, ++powers) {
          const int P = s.lower + k;
          ASSERT_TRUE(SameDoubleBits(want[P], got.power[k]))
              << where << ", sample " << i << ", period " << P << ": " << want[P] << " vs "
              << got.power[k];
          ASSERT_TRUE(SameBits(static_cast<float>(got.power[k]), spectrum[i * w + k]))
              << where << ", sample " << i << ", period " << P;
          table.Power[P] = got.power[k];
          if (got.power[k] > MaxPower) {
            MaxPower = got.power[k];
            PeakPeriod = P;
          }
        }
        periods_checked += w;
        ASSERT_TRUE(SameDoubleBits(MaxPower, got.max_power)) << where << ", sample " << i;
        const double slewed =
            std::fmax(Previous - 2.0, std::fmin(Previous + 2.0, PeakPeriod));
        ASSERT_TRUE(SameBits(static_cast<float>(slewed), cycle[i])) << where << ", sample " << i;

        const double library_share = vantrel::CycleDominance(table, s.lower, s.upper, MaxPower);
        ASSERT_TRUE(SameDoubleBits(reference::CycleShare(want.data(), s.lower, s.upper),
                                   library_share))
            << where << ", sample " << i;
        ASSERT_TRUE(SameBits(static_cast<float>(library_share), share[i]))
            << where << ", sample " << i;
        ++shares;
      }
    }
  }
  std::printf("compared %lld powers as doubles, %lld shares\n", powers, shares);
  EXPECT_GT(powers, Quick() ? 20000 : 60000);
  EXPECT_EQ(periods_checked, powers);
  EXPECT_GT(shares, Quick() ? 1000 : 1500);
}

// The share's rules where a series cannot easily reach them: a power table
// by period, the strongest as the search finds it.
TEST(CycleDominance, ShareOfTheStrongest) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> power;  // periods 10, 11, ...
    double want;
  };
  const Case cases[] = {
      {"one period", {3.5}, 1.0},
      {"a flat spectrum: (0.1 / 0.4, rounded)", {0.1, 0.1, 0.1, 0.1}, 0.1 / (((0.1 + 0.1) + 0.1) + 0.1)},
      {"one pure cycle", {0.0, 2.0, 0.0}, 1.0},
      {"two infinite powers share equally", {inf, 1.0, inf, 5.0}, 0.5},
      {"one infinite power", {1.0, inf, 1e300}, 1.0},
      {"no power above 0", {0.0, 0.0}, nan},
      {"every power NaN", {nan, nan, nan}, nan},
      {"a NaN power beside finite ones makes the sum NaN", {nan, 2.0, 1.0}, nan},
      // Summed upward from 0.0, the strongest first, each 1 is lost against
      // 1e16; summed the other way round they would count.
      {"ascending order of the sum", {1e16, 1.0, 1.0}, 1.0},
      {"ascending order of the sum, the strongest last", {1.0, 1.0, 1e16}, 1e16 / (1e16 + 2.0)},
  };
  int checked = 0;
  for (const Case& c : cases) {
    vantrel::PowerTable table = {};
    double by_period[200] = {};
    double MaxPower = 0.0;
    const int lower = 10, upper = 10 + static_cast<int>(c.power.size()) - 1;
    for (size_t k = 0; k < c.power.size(); ++k) {
      table.Power[lower + k] = by_period[lower + k] = c.power[k];
      if (c.power[k] > MaxPower) MaxPower = c.power[k];
    }
    EXPECT_TRUE(SameDoubleBits(c.want, vantrel::CycleDominance(table, lower, upper, MaxPower)))
        << c.what;
    EXPECT_TRUE(SameDoubleBits(c.want, reference::CycleShare(by_period, lower, upper)))
        << c.what << " (the reference)";
    ++checked;
  }
  EXPECT_EQ(checked, 10);
  // Nothing scanned.
  vantrel::PowerTable table = {};
  EXPECT_TRUE(std::isnan(vantrel::CycleDominance(table, 11, 10, 0.0)));
}

// Through the whole function: nothing scanned gives NaN past the warm-up
// and no spectrum values; no taps give a flat spectrum of 0.1 from the
// first sample on.
TEST(CycleDominance, WholeSeriesLimits) {
  const std::vector<float> in = testing_support::RandomWalk(80, 3);
  const std::vector<float> none = Rows(VANTREL_FUNCTION_CYCLE_DOMINANCE, {20, 10, 5}, in);
  for (int i = 0; i < 80; ++i)
    EXPECT_TRUE(i < 5 ? SameBits(none[i], 0.0f) : std::isnan(none[i])) << i;
  EXPECT_TRUE(Rows(VANTREL_FUNCTION_CYCLE_SPECTRUM, {20, 10, 5}, in).empty());

  const std::vector<float> flat = Rows(VANTREL_FUNCTION_CYCLE_DOMINANCE, {10, 14, 0}, in);
  const std::vector<float> powers = Rows(VANTREL_FUNCTION_CYCLE_SPECTRUM, {10, 14, 0}, in);
  const float share = static_cast<float>(0.1 / ((((0.1 + 0.1) + 0.1) + 0.1) + 0.1));
  for (int i = 0; i < 80; ++i) {
    EXPECT_TRUE(SameBits(flat[i], share)) << i;
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(SameBits(powers[i * 5 + k], 0.1f)) << i;
  }
  EXPECT_NEAR(share, 0.2f, 1e-7f);
}

// vantrel_run for the five functions is their exports, NaN and infinite
// samples and the raw ranges' fallbacks included.
TEST(Run, TheFiveGiveTheirExportsBits) {
  struct Call {
    int function;
    std::vector<int> p;
  };
  const Call calls[] = {
      {VANTREL_FUNCTION_HIGHPASS, {48}},         {VANTREL_FUNCTION_HIGHPASS, {1}},
      {VANTREL_FUNCTION_HIGHPASS, {0}},          {VANTREL_FUNCTION_HIGHPASS, {-3}},
      {VANTREL_FUNCTION_SUPER_SMOOTHER, {10}},   {VANTREL_FUNCTION_SUPER_SMOOTHER, {0}},
      {VANTREL_FUNCTION_SIMPLE_PREDICTOR, {}},   {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {10, 48, 40, 1}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {18, 40, 12, 3}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {10, 48, 0, 1}},
      {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {0, -5, 1, -2}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {10, 48, 40}}, {VANTREL_FUNCTION_DOMINANT_CYCLE, {0, 4, 1}},
      {VANTREL_FUNCTION_DOMINANT_CYCLE, {30, 20, 5}},  {VANTREL_FUNCTION_DOMINANT_CYCLE, {6, 199, 199}},
  };
  long long compared = 0;
  for (const Call& c : calls) {
    for (const auto& series : testing_support::StandardSeries(300)) {
      const std::vector<float>& in = series.values;
      const int n = static_cast<int>(in.size());
      std::vector<float> want(n, -1.0f), got(n + 1, -7.0f);
      const int* p = c.p.data();
      switch (c.function) {
        case VANTREL_FUNCTION_HIGHPASS: Highpass(in.data(), p[0], n, want.data()); break;
        case VANTREL_FUNCTION_SUPER_SMOOTHER: SuperSmoother(in.data(), p[0], n, want.data()); break;
        case VANTREL_FUNCTION_SIMPLE_PREDICTOR: SimplePredictor(in.data(), n, want.data()); break;
        case VANTREL_FUNCTION_GRIFFITHS_PREDICTOR:
          GriffithsPredictor(in.data(), p[0], p[1], p[2], p[3], n, want.data());
          break;
        case VANTREL_FUNCTION_DOMINANT_CYCLE:
          GriffithsDominantCycle(in.data(), p[0], p[1], p[2], n, want.data());
          break;
      }
      ASSERT_EQ(vantrel_run(c.function, p, in.data(), n, got.data()), VANTREL_OK);
      ASSERT_EQ(got.back(), -7.0f);
      got.pop_back();
      ASSERT_TRUE(SeriesMatch(want, got))
          << vantrel_function_info(c.function)->name << " " << c.p.size() << " parameters over "
          << series.name;
      compared += n;
    }
  }
  EXPECT_GT(compared, 50000);
}

TEST(Run, RefusesWhatNoBatchCallTakes) {
  const float in[4] = {1, 2, 3, 4};
  float out[4 * 39 + 1];
  const int good[] = {10, 48, 40};
  struct Bad {
    const char* what;
    int function;
    const int* p;
    const float* in;
    int count;
    float* out;
  };
  const int lower_below[] = {-1, 48, 40}, upper_above[] = {10, 200, 40}, length_above[] = {10, 48, 200};
  const Bad bad[] = {
      {"unknown function", 7, good, in, 4, out},
      {"negative function", -1, good, in, 4, out},
      {"negative count", VANTREL_FUNCTION_CYCLE_SPECTRUM, good, in, -1, out},
      {"NULL parameters", VANTREL_FUNCTION_CYCLE_SPECTRUM, nullptr, in, 4, out},
      {"NULL input", VANTREL_FUNCTION_CYCLE_DOMINANCE, good, nullptr, 4, out},
      {"NULL output", VANTREL_FUNCTION_CYCLE_SPECTRUM, good, in, 4, nullptr},
      {"lower below its raw range", VANTREL_FUNCTION_CYCLE_SPECTRUM, lower_below, in, 4, out},
      {"upper above its raw range", VANTREL_FUNCTION_CYCLE_DOMINANCE, upper_above, in, 4, out},
      {"length above its raw range", VANTREL_FUNCTION_DOMINANT_CYCLE, length_above, in, 4, out},
  };
  for (const Bad& b : bad) {
    for (float& y : out) y = -7.0f;
    EXPECT_EQ(vantrel_run(b.function, b.p, b.in, b.count, b.out), VANTREL_BAD_ARGUMENT) << b.what;
    for (float y : out) ASSERT_EQ(y, -7.0f) << b.what << ": output written";
  }
  // Nothing to do is fine, with or without arrays; no parameters are needed
  // where there are none.
  EXPECT_EQ(vantrel_run(VANTREL_FUNCTION_CYCLE_SPECTRUM, good, nullptr, 0, nullptr), VANTREL_OK);
  EXPECT_EQ(vantrel_run(VANTREL_FUNCTION_SIMPLE_PREDICTOR, nullptr, in, 4, out), VANTREL_OK);
}

TEST(Run, TableGivesTheRowWidths) {
  struct Width {
    int function;
    std::vector<int> p;
    int want;
  };
  const Width widths[] = {
      {VANTREL_FUNCTION_CYCLE_SPECTRUM, {10, 48, 40}, 39}, {VANTREL_FUNCTION_CYCLE_SPECTRUM, {7, 7, 0}, 1},
      {VANTREL_FUNCTION_CYCLE_SPECTRUM, {8, 7, 0}, 0},     {VANTREL_FUNCTION_CYCLE_SPECTRUM, {0, 199, 1}, 200},
      {VANTREL_FUNCTION_CYCLE_DOMINANCE, {10, 48, 40}, 1}, {VANTREL_FUNCTION_DOMINANT_CYCLE, {10, 48, 40}, 1},
      {VANTREL_FUNCTION_HIGHPASS, {48}, 1},
  };
  for (const Width& w : widths) {
    EXPECT_EQ(vantrel_output_width(w.function, w.p.data()), w.want) << w.function;
    VantrelStream* s = nullptr;
    if (vantrel_open(w.function, w.p.data(), &s) == VANTREL_OK) {
      EXPECT_EQ(vantrel_width(s), w.want);
      vantrel_close(s);
    }
  }
  EXPECT_EQ(vantrel_output_width(VANTREL_FUNCTION_SIMPLE_PREDICTOR, nullptr), 1);
  EXPECT_EQ(vantrel_output_width(VANTREL_FUNCTION_CYCLE_SPECTRUM, nullptr), -1);
  EXPECT_EQ(vantrel_output_width(7, nullptr), -1);
  EXPECT_EQ(vantrel_width(nullptr), -1);

  const VantrelFunctionInfo* spectrum = vantrel_function_info(VANTREL_FUNCTION_CYCLE_SPECTRUM);
  const VantrelFunctionInfo* dominance = vantrel_function_info(VANTREL_FUNCTION_CYCLE_DOMINANCE);
  ASSERT_TRUE(spectrum != nullptr && dominance != nullptr);
  EXPECT_EQ(vantrel_function_count(), 7);
  EXPECT_STREQ(spectrum->name, "cycle_spectrum");
  EXPECT_STREQ(dominance->class_name, "CycleDominance");
  EXPECT_EQ(spectrum->batch_name, nullptr);
  EXPECT_EQ(dominance->batch_name, nullptr);
  EXPECT_STREQ(spectrum->column_prefix, "power_");
  EXPECT_EQ(dominance->column_prefix, nullptr);
  EXPECT_EQ(spectrum->scale, VANTREL_SCALE_POWER);
  EXPECT_EQ(dominance->scale, VANTREL_SCALE_SHARE);
  // The dominant cycle's parameters, ranges and defaults, and its warm-up.
  const VantrelFunctionInfo* cycle = vantrel_function_info(VANTREL_FUNCTION_DOMINANT_CYCLE);
  for (const VantrelFunctionInfo* f : {spectrum, dominance}) {
    ASSERT_EQ(f->parameter_count, cycle->parameter_count);
    for (int i = 0; i < f->parameter_count; ++i) {
      EXPECT_STREQ(f->parameters[i].name, cycle->parameters[i].name);
      EXPECT_EQ(f->parameters[i].default_value, cycle->parameters[i].default_value);
      EXPECT_EQ(f->parameters[i].minimum, cycle->parameters[i].minimum);
      EXPECT_EQ(f->parameters[i].maximum, cycle->parameters[i].maximum);
      EXPECT_EQ(f->parameters[i].raw_minimum, cycle->parameters[i].raw_minimum);
      EXPECT_EQ(f->parameters[i].raw_maximum, cycle->parameters[i].raw_maximum);
    }
    EXPECT_EQ(f->warmup_fixed, cycle->warmup_fixed);
    EXPECT_EQ(f->warmup_parameter, cycle->warmup_parameter);
    EXPECT_EQ(f->ordered_low, cycle->ordered_low);
    EXPECT_EQ(f->ordered_high, cycle->ordered_high);
  }
}

// A stream refuses what the table refuses: nothing scanned, and lengths and
// periods beyond the working arrays.
TEST(Run, StreamsOfTheSpectrumRefuseOutOfRangeSettings) {
  const int refused[][3] = {{20, 10, 5}, {0, 10, 5}, {10, 200, 5}, {10, 48, 200}, {10, 48, -1}};
  for (int f : {VANTREL_FUNCTION_CYCLE_SPECTRUM, VANTREL_FUNCTION_CYCLE_DOMINANCE}) {
    for (const auto& p : refused) {
      VantrelStream* s = reinterpret_cast<VantrelStream*>(0x1);
      EXPECT_EQ(vantrel_open(f, p, &s), VANTREL_BAD_ARGUMENT) << p[0] << " " << p[1] << " " << p[2];
      EXPECT_EQ(s, reinterpret_cast<VantrelStream*>(0x1));
    }
  }
}

}  // namespace
