// Every scratch request of every function is refused in turn. A refused
// scratch series gives a quiet NaN in every Output entry; a refused angle
// table (GriffithsDominantCycle) gives the normal bits by direct evaluation.
// Either way every request that succeeded is released, once, before the call
// returns, and the requests themselves have the documented order and sizes.
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_interposer.h"
#include "griffiths/power_response.h"
#include "call_case.h"
#include "support/loaded_library.h"
#include "support/bits.h"
#include "support/guarded_output.h"
#include "support/series.h"

namespace {

using adversarial::AllocationRecord;
using adversarial::CallCase;
using adversarial::Function;
using testing_support::Bits;
using testing_support::GuardedOutput;
using testing_support::SeriesMatch;

// Count x 4 bytes, or the largest size for a negative Count.
std::size_t SeriesBytes(int Count) {
  return Count < 0 ? SIZE_MAX : static_cast<std::size_t>(Count) * sizeof(float);
}

// The requests a call makes, in order.
std::vector<std::size_t> ExpectedRequests(const CallCase& c) {
  if (adversarial::OutsideWorkingArrays(c)) return {};
  const std::size_t series = SeriesBytes(c.Count);
  switch (c.function) {
    case Function::SimplePredictor: return {series, series};
    case Function::GriffithsPredictor: return {series, series, series, series};
    case Function::GriffithsDominantCycle: {
      std::vector<std::size_t> r;
      // The table: the cosine and sine of every scanned period and tap, the
      // periods padded to whole vectors of the kernel this process runs,
      // and room to align the block to 64 bytes.
      if (c.LowerBound <= c.UpperBound && c.Length >= 1 && c.Count > c.Length) {
        const vantrel::TableLayout layout = vantrel::LayoutOf(vantrel::ChooseKernel());
        const std::size_t vectors = static_cast<std::size_t>(
            (c.UpperBound - c.LowerBound + 1 + layout.lanes - 1) / layout.lanes);
        r.push_back(vectors * layout.lanes * c.Length * 2 * sizeof(double) + 63);
      }
      r.insert(r.end(), 4, series);
      return r;
    }
    default: return {};
  }
}

bool HasAngleTable(const CallCase& c) {
  return ExpectedRequests(c).size() == 5;
}

::testing::AssertionResult EveryTakenReleasedOnce(const AllocationRecord& r) {
  if (r.overflowed) return ::testing::AssertionFailure() << r.request_count << " requests";
  for (int i = 0; i < r.request_count; ++i) {
    const adversarial::AllocationRequest& q = r.requests[i];
    if (q.result != nullptr && q.frees != 1)
      return ::testing::AssertionFailure() << "request " << i << " (" << q.bytes
                                           << " bytes) freed " << q.frees << " times";
  }
  if (r.foreign_frees != 0)
    return ::testing::AssertionFailure() << r.foreign_frees << " frees of unknown pointers";
  return ::testing::AssertionSuccess();
}

bool AllQuietNaN(const GuardedOutput& out, int Count) {
  for (int i = 0; i < Count; ++i)
    if ((Bits(out[i]) & 0x7FC00000u) != 0x7FC00000u) return false;
  return true;
}

const std::vector<CallCase>& Cases() {
  static const std::vector<CallCase> cases = {
      {Function::SimplePredictor, 1},
      {Function::SimplePredictor, 300},
      {Function::SimplePredictor, 0},
      {Function::SimplePredictor, -1},
      {Function::SimplePredictor, INT_MIN},
      {Function::GriffithsPredictor, 300, 0, 18, 40, 20, 2},
      {Function::GriffithsPredictor, 5, 0, 18, 40, 20, 2},  // warm-up only
      {Function::GriffithsPredictor, 1, 0, 18, 40, 0, 1},
      {Function::GriffithsPredictor, 0, 0, 18, 40, 20, 2},
      {Function::GriffithsPredictor, -5, 0, 18, 40, 20, 2},
      {Function::GriffithsPredictor, 300, 0, 18, 40, 200, 2},  // Length outside: nothing taken
      {Function::GriffithsPredictor, 300, 0, 18, 40, -1, 2},
      {Function::GriffithsDominantCycle, 300, 0, 10, 48, 20},
      {Function::GriffithsDominantCycle, 201, 0, 0, 199, 199},
      {Function::GriffithsDominantCycle, 21, 0, 10, 48, 20},   // one computed sample
      {Function::GriffithsDominantCycle, 20, 0, 10, 48, 20},   // no computed sample: no table
      {Function::GriffithsDominantCycle, 300, 0, 10, 48, 0},   // no taps: no table
      {Function::GriffithsDominantCycle, 300, 0, 48, 10, 20},  // nothing scanned: no table
      {Function::GriffithsDominantCycle, 0, 0, 10, 48, 20},
      {Function::GriffithsDominantCycle, INT_MIN, 0, 10, 48, 20},
      {Function::GriffithsDominantCycle, 300, 0, 0, 200, 20},  // scan outside: nothing taken
      {Function::GriffithsDominantCycle, 300, 0, -1, 48, 20},
  };
  return cases;
}

class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(adversarial::InstallAllocationHooks(testing_support::LibraryPath()))
        << "cannot see the library's malloc and free";
  }
};

TEST_F(AllocationFailure, RequestsHaveTheDocumentedOrderAndSizesAndAreReleased) {
  const testing_support::VantrelApi api = testing_support::LinkedApi();
  const std::vector<float> input = testing_support::RandomWalk(300, 51);
  int requests = 0;
  for (const CallCase& c : Cases()) {
    GuardedOutput out(c.Count);
    adversarial::StartRecording(-1);
    adversarial::Run(api, c, input.data(), out.data());
    const AllocationRecord r = adversarial::StopRecording();

    const std::vector<std::size_t> expected = ExpectedRequests(c);
    ASSERT_EQ(r.request_count, static_cast<int>(expected.size())) << Describe(c);
    for (int i = 0; i < r.request_count; ++i)
      EXPECT_EQ(r.requests[i].bytes, expected[i]) << Describe(c) << ", request " << i;
    EXPECT_TRUE(EveryTakenReleasedOnce(r)) << Describe(c);
    EXPECT_TRUE(out.GuardsIntact()) << Describe(c);
    if (c.Count > 0) {
      EXPECT_TRUE(SeriesMatch(adversarial::Reference(c, input.data()), out.values()))
          << Describe(c);
    } else if (c.Count < 0) {
      // The largest request is refused by any allocator.
      for (int i = 0; i < r.request_count; ++i)
        EXPECT_EQ(r.requests[i].result, nullptr) << Describe(c) << ", request " << i;
    }
    requests += r.request_count;
  }
  std::printf("allocation requests checked: %d\n", requests);
}

TEST_F(AllocationFailure, EachRefusedRequestGivesNaNOrTheSameBitsAndReleasesTheRest) {
  const testing_support::VantrelApi api = testing_support::LinkedApi();
  const std::vector<float> input = testing_support::RandomWalk(300, 52);
  int refusals = 0;
  for (const CallCase& c : Cases()) {
    if (c.Count <= 0) continue;
    const std::vector<float> normal = adversarial::Reference(c, input.data());
    const int n = static_cast<int>(ExpectedRequests(c).size());
    for (int refuse = 0; refuse < n; ++refuse) {
      GuardedOutput out(c.Count);
      adversarial::StartRecording(refuse);
      adversarial::Run(api, c, input.data(), out.data());
      const AllocationRecord r = adversarial::StopRecording();
      ++refusals;

      SCOPED_TRACE(Describe(c) + ", request " + std::to_string(refuse) + " refused");
      EXPECT_EQ(r.request_count, n);
      EXPECT_TRUE(EveryTakenReleasedOnce(r));
      EXPECT_TRUE(out.GuardsIntact());
      if (refuse == 0 && HasAngleTable(c))
        EXPECT_TRUE(SeriesMatch(normal, out.values())) << "refused angle table";
      else
        EXPECT_TRUE(AllQuietNaN(out, c.Count)) << "refused scratch series";
    }
  }
  std::printf("refused requests: %d\n", refusals);
  EXPECT_GT(refusals, 20);
}

}  // namespace
