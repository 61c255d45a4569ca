// Input and Output placed flush against inaccessible pages, Input read-only,
// for argument sets at every limit: any access outside Input[0 .. Count-1] or
// Output[0 .. Count-1], and any write to Input, faults and ends the test.
// Runs against the module loaded as a host loads it.
#include <vector>

#include <gtest/gtest.h>

#include "call_case.h"
#include "support/loaded_library.h"
#include "limit_cases.h"
#include "page_fenced_array.h"
#include "support/bits.h"
#include "support/series.h"

namespace {

using adversarial::CallCase;
using adversarial::Flush;
using adversarial::PageFencedArray;
using testing_support::Bits;
using testing_support::FromBits;
using testing_support::SeriesMatch;

constexpr std::uint32_t kUnwritten = 0x7FA5A5A5u;

TEST(GuardPages, NoAccessOutsideTheSeriesAtAnyLimit) {
  testing_support::LoadedLibrary library;
  ASSERT_TRUE(library.Loaded()) << testing_support::LibraryPath();
  const std::vector<float> input =
      testing_support::RandomWalk(adversarial::kLimitSeriesLength, 21);
  const std::vector<float> unwritten(adversarial::kLimitSeriesLength, FromBits(kUnwritten));

  long long calls = 0, compared = 0;
  for (const CallCase& c : adversarial::LimitCases()) {
    const std::vector<float> want = adversarial::Reference(c, input.data());
    for (Flush input_flush : {Flush::AgainstEnd, Flush::AgainstStart}) {
      for (Flush output_flush : {Flush::AgainstEnd, Flush::AgainstStart}) {
        PageFencedArray in(c.Count, input_flush);
        PageFencedArray out(c.Count, output_flush);
        ASSERT_TRUE(in.Ready() && out.Ready());
        in.Fill(input.data());
        out.Fill(unwritten.data());
        ASSERT_TRUE(in.MakeReadOnly());

        adversarial::Run(library.api(), c, in.data(), out.data());
        ++calls;

        const float* got = out.data();
        for (int i = 0; i < c.Count; ++i)
          ASSERT_NE(Bits(got[i]), kUnwritten) << Describe(c) << ": entry " << i << " not written";
        if (adversarial::OutsideWorkingArrays(c)) {
          for (int i = 0; i < c.Count; ++i)
            ASSERT_EQ(Bits(got[i]), 0u) << Describe(c) << ": entry " << i;
        }
        ASSERT_TRUE(SeriesMatch(want.data(), got, c.Count > 0 ? c.Count : 0)) << Describe(c);
        compared += c.Count > 0 ? c.Count : 0;
      }
    }
  }
  std::printf("guard pages: %lld calls, %lld entries compared bit for bit\n", calls, compared);
  EXPECT_GT(compared, 0);
}

}  // namespace
