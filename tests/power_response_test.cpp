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

#include "griffiths/power_response.h"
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

}  // namespace
