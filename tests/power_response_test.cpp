// Every kernel of the power response against the direct evaluation, bit for
// bit: the kernels this machine runs (SSE2, AVX2, AVX-512, each in the
// layout the library gives it) and the same code in other lane counts and
// block sizes, over numbers of periods that leave every size of last vector
// and block; and every width of the peak search against the one
// strictly-greater scan. A process runs one kernel through the exported
// function, so the others are tested here directly.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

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

using vantrel::AngleTable;
using vantrel::Kernel;
using vantrel::TableLayout;

using TableKernel = void (*)(const AngleTable&, const double*, double*);

template <class Wide, int Most>
void Generic(const AngleTable& table, const double* coefficients, double* power) {
  vantrel::PowerFromTableWith<Wide, Most>(table, coefficients, power);
}

// A pair kernel runs two samples in one pass: each of its two places is
// tested with the other given different coefficients.
using PairKernel = void (*)(const AngleTable&, const double*, const double*, double*, double*);

template <class Wide, int Most>
void GenericPair(const AngleTable& table, const double* a, const double* b, double* power_a,
                 double* power_b) {
  vantrel::PowerPairFromTableWith<Wide, Most>(table, a, b, power_a, power_b);
}
#if defined(VANTREL_HAVE_WIDE_KERNELS)
void Avx512Pair(const AngleTable& table, const double* a, const double* b, double* power_a,
                double* power_b) {
  vantrel::PowerPairFromTableAvx512(table, a, b, power_a, power_b);
}
#endif

// Coefficients unlike any test's, for the other place of a pair.
const double* OtherCoefficients() {
  static double other[200];
  for (int m = 0; m < 200; ++m) other[m] = 0.37 - 0.011 * m;
  return other;
}

template <PairKernel Pair>
void PairFirst(const AngleTable& table, const double* coefficients, double* power) {
  double other[208];
  Pair(table, coefficients, OtherCoefficients(), power, other);
}
template <PairKernel Pair>
void PairSecond(const AngleTable& table, const double* coefficients, double* power) {
  double other[208];
  Pair(table, OtherCoefficients(), coefficients, other, power);
}

struct KernelUnderTest {
  std::string name;
  TableLayout layout;
  TableKernel run;
};

// The library's kernels that this processor runs, then the same code in
// other layouts: one to seven vectors of two lanes a block, and four and
// eight lanes compiled for the baseline.
std::vector<KernelUnderTest> KernelsUnderTest() {
  std::vector<KernelUnderTest> kernels = {
      {"sse2", vantrel::kSse2Layout, vantrel::PowerFromTableSse2}};
#if defined(VANTREL_HAVE_WIDE_KERNELS)
  if (vantrel::ProcessorKernel() >= Kernel::kAvx2)
    kernels.push_back({"avx2", vantrel::kAvx2Layout, vantrel::PowerFromTableAvx2});
  if (vantrel::ProcessorKernel() >= Kernel::kAvx512)
    kernels.push_back({"avx512", vantrel::kAvx512Layout, vantrel::PowerFromTableAvx512});
#endif
#if defined(VANTREL_HAVE_WIDE_KERNELS)
  if (vantrel::ProcessorKernel() >= Kernel::kAvx512) {
    kernels.push_back({"avx512 pair, first", vantrel::kAvx512Layout, PairFirst<Avx512Pair>});
    kernels.push_back({"avx512 pair, second", vantrel::kAvx512Layout, PairSecond<Avx512Pair>});
  }
#endif
  kernels.push_back({"pair of 2 lanes x 3, first", {2, 3}, PairFirst<GenericPair<vantrel::Double2, 3>>});
  kernels.push_back({"pair of 4 lanes x 2, second", {4, 2}, PairSecond<GenericPair<vantrel::Double4, 2>>});
  kernels.push_back({"2 lanes x 1", {2, 1}, Generic<vantrel::Double2, 1>});
  kernels.push_back({"2 lanes x 2", {2, 2}, Generic<vantrel::Double2, 2>});
  kernels.push_back({"2 lanes x 3", {2, 3}, Generic<vantrel::Double2, 3>});
  kernels.push_back({"2 lanes x 4", {2, 4}, Generic<vantrel::Double2, 4>});
  kernels.push_back({"2 lanes x 7", {2, 7}, Generic<vantrel::Double2, 7>});
  kernels.push_back({"4 lanes x 3", {4, 3}, Generic<vantrel::Double4, 3>});
  kernels.push_back({"8 lanes x 2", {8, 2}, Generic<vantrel::Double8, 2>});
  return kernels;
}

// Runs a kernel on a table of its layout into a buffer whose entries past
// the periods are planted: the kernel must write exactly `periods` powers.
bool RunKernel(const KernelUnderTest& kernel, int lower, int periods, int length,
               const double* coefficients, double* power) {
  const AngleTable table(lower, periods, length, kernel.layout);
  if (!table.Available()) return false;
  // The library's own alignment, whatever the heap gave.
  if (reinterpret_cast<std::uintptr_t>(table.Block(0)) % vantrel::kTableAlignment != 0)
    return false;
  for (int k = 0; k < 208; ++k) power[k] = -7.0;
  kernel.run(table, coefficients, power);
  for (int k = periods; k < 208; ++k)
    if (power[k] != -7.0) return false;
  return true;
}

TEST(PowerResponse, EveryKernelGivesTheDirectBits) {
  testing_support::Random random(51);
  const std::vector<KernelUnderTest> kernels = KernelsUnderTest();
  long long compared = 0;
  for (int lower : {0, 1, 6, 10}) {
    for (int periods : {1, 2, 3, 5, 7, 9, 15, 16, 17, 31, 39, 47, 63, 65, 113, 190}) {
      for (int length : {1, 2, 40, 199}) {  // Length 0 takes no table
        if (lower + periods > 200) continue;
        for (int trial = 0; trial < 3; ++trial) {
          double coefficients[200] = {};
          for (int m = 1; m <= length; ++m) coefficients[m] = random.Uniform() * (trial + 1);
          if (trial == 2 && length > 0) coefficients[length] = 1e300;  // overflowing sums
          double direct[200], power[208];
          vantrel::PowerDirect(lower, coefficients, length, periods, direct);
          const std::string where = "lower " + std::to_string(lower) + ", periods " +
                                    std::to_string(periods) + ", Length " + std::to_string(length);
          for (const KernelUnderTest& kernel : kernels) {
            ASSERT_TRUE(RunKernel(kernel, lower, periods, length, coefficients, power))
                << kernel.name << ": table refused, misaligned, or written past the periods, "
                << where;
            for (int k = 0; k < periods; ++k, ++compared)
              ASSERT_TRUE(SameDoubleBits(direct[k], power[k]))
                  << kernel.name << " at period " << lower + k << ", " << where << ": "
                  << direct[k] << " vs " << power[k];
          }
        }
      }
    }
  }
  std::printf("kernels compared: %zu, powers compared: %lld\n", kernels.size(), compared);
  EXPECT_GT(compared, 100000);
}

// The blocks of every layout cover the padded periods exactly, and none is
// smaller than half the largest unless all of them fit in one: a short
// remainder never runs as a block of its own.
TEST(PowerResponse, BlocksCoverThePeriodsInNearlyEqualParts) {
  int layouts = 0;
  for (const KernelUnderTest& kernel : KernelsUnderTest()) {
    const TableLayout layout = kernel.layout;
    for (int periods = 1; periods <= 200; ++periods) {
      int vectors = 0, least = 1 << 30, most = 0;
      for (int b = 0; b < layout.Blocks(periods); ++b) {
        const int v = layout.BlockVectors(periods, b);
        vectors += v;
        least = std::min(least, v);
        most = std::max(most, v);
      }
      ASSERT_EQ(vectors * layout.lanes - periods < layout.lanes && vectors * layout.lanes >= periods,
                true)
          << kernel.name << ", periods " << periods;
      ASSERT_LE(most, layout.max_vectors) << kernel.name << ", periods " << periods;
      ASSERT_LE(most - least, 1) << kernel.name << ", periods " << periods;
    }
    ++layouts;
  }
  EXPECT_GE(layouts, 10);
}

// The peak search of every width against the scan it replaces: the first
// period whose running power is strictly greater than 0.0 and every one
// before it. Planted ties (in every lane and in the scalar rest), NaN,
// infinities, zeros of both signs and negative powers.
TEST(PowerResponse, EveryWidthOfThePeakSearchFindsTheScansPeriod) {
  using Search = int (*)(const double*, const double*, double*, int);
  std::vector<std::pair<std::string, Search>> searches = {
      {"sse2", vantrel::RunningPowerAndPeakSse2},
      {"1 lane", vantrel::RunningPowerAndPeakWith<double>},
      {"4 lanes", vantrel::RunningPowerAndPeakWith<vantrel::Double4>},
      {"8 lanes", vantrel::RunningPowerAndPeakWith<vantrel::Double8>}};
#if defined(VANTREL_HAVE_WIDE_KERNELS)
  if (vantrel::ProcessorKernel() >= Kernel::kAvx2)
    searches.push_back({"avx2", vantrel::RunningPowerAndPeakAvx2});
  if (vantrel::ProcessorKernel() >= Kernel::kAvx512)
    searches.push_back({"avx512", vantrel::RunningPowerAndPeakAvx512});
#endif
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  testing_support::Random random(77);
  long long compared = 0;
  for (int periods = 1; periods <= 200; ++periods) {
    for (int pattern = 0; pattern < 12; ++pattern) {
      double power[200], weighted[200] = {};
      for (int k = 0; k < periods; ++k) power[k] = 0.05 + random.Uniform();
      const int a = static_cast<int>(random.Next() % periods);
      const int b = static_cast<int>(random.Next() % periods);
      switch (pattern) {
        case 1: power[a] = power[b] = 5.0; break;                  // a tie
        case 2: for (int k = 0; k < periods; ++k) power[k] = 0.1; break;  // all tied
        case 3: for (int k = 0; k < periods; ++k) power[k] = nan; break;  // no period qualifies
        case 4: power[a] = nan; power[b] = inf; break;
        case 5: power[a] = inf; power[b] = inf; break;
        case 6: for (int k = 0; k < periods; ++k) power[k] = k % 2 ? -0.0 : 0.0; break;
        case 7: for (int k = 0; k < periods; ++k) power[k] = -1.0 - k; power[a] = 1e-300; break;
        case 8: power[periods - 1] = 9.0; break;                   // the last period
        case 9: power[0] = 9.0; power[periods - 1] = 9.0; break;
        case 10: for (int k = 0; k < periods; ++k) power[k] = k % 3 ? nan : power[k]; break;
        case 11: power[a] = 4.9e-324; for (int k = 0; k < periods; ++k) if (k != a) power[k] = 0.0; break;
        default: break;
      }
      double most = 0.0;
      int want = -1;
      for (int k = 0; k < periods; ++k)
        if (power[k] > most) {
          most = power[k];
          want = k;
        }
      for (const auto& search : searches) {
        double running[200];
        const int got = search.second(power, weighted, running, periods);
        ASSERT_EQ(got, want) << search.first << ", periods " << periods << ", pattern " << pattern;
        for (int k = 0; k < periods; ++k)
          ASSERT_TRUE(SameDoubleBits(running[k], power[k] + 0.9 * weighted[k]))
              << search.first << ", running power " << k;
        ++compared;
      }
    }
  }
  std::printf("peak searches compared: %lld over %zu widths\n", compared, searches.size());
  EXPECT_EQ(compared, 200LL * 12 * static_cast<long long>(searches.size()));
}

// The environment variable caps the kernel and never widens it past the
// processor's; anything else leaves the processor's choice.
TEST(PowerResponse, TheEnvironmentNarrowsTheKernel) {
#if defined(VANTREL_HAVE_WIDE_KERNELS) && !defined(_WIN32)
  const char* saved = std::getenv("VANTREL_KERNEL");
  const std::string before = saved != nullptr ? saved : "";
  const Kernel best = vantrel::ProcessorKernel();
  struct Case {
    const char* value;
    Kernel cap;
  };
  for (const Case c : {Case{"sse2", Kernel::kSse2}, Case{"avx2", Kernel::kAvx2},
                       Case{"avx512", Kernel::kAvx512}, Case{"avx1024", best}, Case{"", best}}) {
    setenv("VANTREL_KERNEL", c.value, 1);
    EXPECT_EQ(vantrel::ChooseKernel(), std::min(c.cap, best)) << c.value;
  }
  unsetenv("VANTREL_KERNEL");
  EXPECT_EQ(vantrel::ChooseKernel(), best);
  if (saved != nullptr) setenv("VANTREL_KERNEL", before.c_str(), 1);
  std::printf("this processor runs %s; this run uses %s\n", vantrel::KernelName(best),
              vantrel::KernelName(vantrel::ChooseKernel()));
#else
  // No wide kernels, or a Windows DLL, which reads no environment.
  EXPECT_EQ(vantrel::ChooseKernel(), vantrel::ProcessorKernel());
  std::printf("this process runs %s\n", vantrel::KernelName(vantrel::ChooseKernel()));
#endif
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
// and by every kernel and the direct form from the same coefficients),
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
  const std::vector<KernelUnderTest> kernels = KernelsUnderTest();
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
        for (const KernelUnderTest& k : kernels) {
          double power[208];
          ASSERT_TRUE(RunKernel(k, c.lower, periods, c.length, coefficients, power)) << k.name;
          expect_reference_bits(k.name.c_str(), power);
        }
      }
    }
  }
  // 9 cases x 2 series x 4 samples x (2 + the kernels) forms x their periods.
  EXPECT_GE(compared, 2 * 4 * (2 + static_cast<long long>(kernels.size())) *
                          (39 + 1 + 17 + 31 + 5 + 15 + 31 + 50 + 199));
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
