// Every kernel of the power response against the direct evaluation, bit for
// bit: the block widths of each target (4 on 32-bit x86, 8 with SSE2 and 16
// with AVX2 on x86-64, and 2 and 16 as plain SSE2 variants), over numbers of
// periods that leave every size of last block. A machine runs only one kernel
// through the exported function, so the others are tested here directly.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fixtures/close_powers.h"
#include "griffiths/power_response.h"
#include "reference/reference.h"
#include "support/cycle_scan_seam.h"
#include "support/bits.h"
#include "support/series.h"

namespace {

bool SameDoubleBits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

template <int Width>
void FromTable(int lower, int periods, int length, const double* coefficients, double* power) {
  const vantrel::AngleTable table(lower, periods, length, Width);
  ASSERT_TRUE(table.Available());
  vantrel::PowerFromTableWith<vantrel::Double2, Width>(table, coefficients, power);
}

TEST(PowerResponse, EveryKernelGivesTheDirectBits) {
  testing_support::Random random(51);
  long long compared = 0;
  for (int lower : {0, 1, 6, 10}) {
    for (int periods : {1, 2, 3, 5, 7, 15, 16, 17, 31, 39, 190}) {
      for (int length : {1, 2, 40, 199}) {  // Length 0 takes no table
        if (lower + periods > 200) continue;
        for (int trial = 0; trial < 3; ++trial) {
          double coefficients[200] = {};
          for (int m = 1; m <= length; ++m) coefficients[m] = random.Uniform() * (trial + 1);
          if (trial == 2 && length > 0) coefficients[length] = 1e300;  // overflowing sums
          double direct[200], kernel[200];
          vantrel::PowerDirect(lower, coefficients, length, periods, direct);
          const std::string where = "lower " + std::to_string(lower) + ", periods " +
                                    std::to_string(periods) + ", Length " + std::to_string(length);
          auto expect_direct_bits = [&](const char* kernel_name) {
            for (int k = 0; k < periods; ++k, ++compared)
              ASSERT_TRUE(SameDoubleBits(direct[k], kernel[k]))
                  << kernel_name << " at period " << lower + k << ", " << where << ": "
                  << direct[k] << " vs " << kernel[k];
          };
          FromTable<2>(lower, periods, length, coefficients, kernel);
          expect_direct_bits("width 2");
          FromTable<4>(lower, periods, length, coefficients, kernel);
          expect_direct_bits("width 4");
          FromTable<8>(lower, periods, length, coefficients, kernel);
          expect_direct_bits("width 8");
          FromTable<16>(lower, periods, length, coefficients, kernel);
          expect_direct_bits("width 16");
#if defined(VANTREL_HAVE_AVX2_VERSION)
          if (vantrel::CpuRunsAvx2()) {
            const vantrel::AngleTable table(lower, periods, length, vantrel::kWidestBlockAvx2);
            vantrel::PowerFromTableAvx2(table, coefficients, kernel);
            expect_direct_bits("AVX2");
          }
#endif
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// The reference's power table at chosen samples.
class KeptPowers : public reference::PowerObserver {
 public:
  explicit KeptPowers(std::vector<int> at) : at_(std::move(at)) {}
  void Sample(int index, const double* PowerTable, double Previous, double DominantCycle) override {
    for (int a : at_)
      if (a == index) kept_[index] = {std::vector<double>(PowerTable, PowerTable + 200), Previous,
                                      DominantCycle};
  }
  struct Kept {
    std::vector<double> power;
    double previous, dominant_cycle;
  };
  const Kept* At(int index) const {
    const auto it = kept_.find(index);
    return it == kept_.end() ? nullptr : &it->second;
  }

 private:
  std::vector<int> at_;
  std::map<int, Kept> kept_;
};

// The numbers behind the output, at chosen samples of real series: the
// power response the library evaluates (by the kernel this machine takes,
// and by every block width and the direct form from the same coefficients),
// the running powers of its PowerTable and the estimates it moves between,
// bit for bit against the literal reference's. A fault in the last bit of
// one power changes the output only when it changes the strongest period;
// here it shows at once.
TEST(PowerResponse, PowersAtASampleEqualTheReference) {
  struct Case {
    int lower, upper, length;
  };
  // Scanned ranges that leave every size of last block for the widths 2 to
  // 16, the common setting, single periods, period 0 (NaN powers) and the
  // largest arrays.
  const Case cases[] = {{10, 48, 40}, {6, 6, 1},  {1, 17, 2},    {3, 33, 19},  {0, 4, 7},
                        {8, 22, 60},  {9, 39, 5}, {150, 199, 3}, {1, 199, 199}};
  long long compared = 0;
  int series_index = 0;
  for (const Case& c : cases) {
    const int count = c.length + 40;
    for (const std::vector<float>& in :
         {testing_support::RandomWalk(count, 7 + series_index),
          testing_support::Sine(count, 0.5 * (c.lower + c.upper) + 0.3, 2.0, 0.5, 11 + series_index)}) {
      ++series_index;
      const std::vector<int> at = {c.length, c.length + 1, c.length + 17, count - 1};
      KeptPowers want(at);
      std::vector<float> want_out(count), got_out(count);
      reference::GriffithsDominantCycle(in.data(), c.lower, c.upper, c.length, count,
                                        want_out.data(), want);
      const std::string where = "lower " + std::to_string(c.lower) + ", upper " +
                                std::to_string(c.upper) + ", Length " + std::to_string(c.length);
      const std::vector<testing_support::ScannedSample> scanned = testing_support::ScanEverySample(
          in.data(), c.lower, c.upper, c.length, count, got_out.data());
      ASSERT_TRUE(testing_support::SeriesMatch(want_out, got_out)) << where;
      ASSERT_EQ(scanned.size(), static_cast<size_t>(count - c.length)) << where;
      for (int sample : at) {
        const testing_support::ScannedSample& got = scanned[sample - c.length];
        const double previous =
            sample == c.length ? 0.0 : scanned[sample - c.length - 1].dominant_cycle;
        const KeptPowers::Kept* kept = want.At(sample);
        ASSERT_TRUE(kept != nullptr) << where << ", sample " << sample;
        EXPECT_TRUE(SameDoubleBits(kept->previous, previous)) << where << ", " << sample;
        EXPECT_TRUE(SameDoubleBits(kept->dominant_cycle, got.dominant_cycle))
            << where << ", sample " << sample;

        const int periods = c.upper - c.lower + 1;
        double kernel[200];
        auto expect_reference_bits = [&](const char* what, const double* values) {
          for (int k = 0; k < periods; ++k, ++compared) {
            const double w = kept->power[c.lower + k];
            ASSERT_TRUE(SameDoubleBits(w, values[k]))
                << what << " at period " << c.lower + k << ", sample " << sample << ", " << where
                << ": " << w << " vs " << values[k];
          }
        };
        expect_reference_bits("the library's power", got.power.data());
        const double* coefficients = got.coefficients.data();
        vantrel::PowerDirect(c.lower, coefficients, c.length, periods, kernel);
        expect_reference_bits("direct power", kernel);
        FromTable<2>(c.lower, periods, c.length, coefficients, kernel);
        expect_reference_bits("width 2", kernel);
        FromTable<4>(c.lower, periods, c.length, coefficients, kernel);
        expect_reference_bits("width 4", kernel);
        FromTable<8>(c.lower, periods, c.length, coefficients, kernel);
        expect_reference_bits("width 8", kernel);
        FromTable<16>(c.lower, periods, c.length, coefficients, kernel);
        expect_reference_bits("width 16", kernel);
#if defined(VANTREL_HAVE_AVX2_VERSION)
        if (vantrel::CpuRunsAvx2()) {
          const vantrel::AngleTable table(c.lower, periods, c.length, vantrel::kWidestBlockAvx2);
          vantrel::PowerFromTableAvx2(table, coefficients, kernel);
          expect_reference_bits("AVX2", kernel);
        }
#endif
      }
    }
  }
  // 9 cases x 2 series x 4 samples x 6 forms (7 with AVX2) x their periods.
  EXPECT_GE(compared, 2 * 4 * 6 * (39 + 1 + 17 + 31 + 5 + 15 + 31 + 50 + 199));
}

// The output itself on series where two periods' powers differ in about the
// tenth significant digit and the choice decides the output: the exported
// function must give the reference's bits. The fixture is checked to be
// still that close, so that it keeps its point.
TEST(PowerResponse, NearlyTiedPeriodsGiveTheReferenceOutput) {
  struct Gap : reference::PowerObserver {
    int at, p1 = 0, p2 = 0;
    double gap = 1.0, previous = 0.0;
    void Sample(int index, const double* power, double prev, double) override {
      if (index != at) return;
      previous = prev;
      for (int P = 0; P < 200; ++P)
        if (power[P] > power[p1]) p1 = P;
      for (int P = 0; P < 200; ++P)
        if (P != p1 && (power[p1] - power[P]) / power[p1] < gap) {
          gap = (power[p1] - power[P]) / power[p1];
          p2 = P;
        }
    }
  };
  int fixtures_checked = 0;
  for (const fixtures::ClosePowers& f : fixtures::ClosePowerSeries()) {
    std::vector<float> in;
    for (std::uint32_t u : f.series) in.push_back(testing_support::FromBits(u));
    const int count = static_cast<int>(in.size());
    std::vector<float> want(count), got(count);
    Gap gap;
    gap.at = f.at;
    reference::GriffithsDominantCycle(in.data(), f.lower, f.upper, f.length, count, want.data(),
                                      gap);
    // Still nearly tied, and the slew limit gives the two periods different
    // outputs, so that the output depends on their order.
    auto slewed = [&](double p) { return std::fmax(gap.previous - 2.0, std::fmin(gap.previous + 2.0, p)); };
    EXPECT_LT(gap.gap, 1e-9) << "sample " << f.at;
    EXPECT_NE(slewed(gap.p1), slewed(gap.p2)) << "sample " << f.at;
    GriffithsDominantCycle(in.data(), f.lower, f.upper, f.length, count, got.data());
    EXPECT_TRUE(testing_support::SeriesMatch(want, got)) << "fixture at sample " << f.at;
    ++fixtures_checked;
  }
  EXPECT_EQ(fixtures_checked, 2);
}

}  // namespace
