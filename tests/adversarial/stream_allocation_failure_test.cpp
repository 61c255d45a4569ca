// The stream library under refused allocations: opening, cloning and
// loading each take a few blocks (the stream, and for the first
// dominant-cycle stream of a setting its shared angle table); refusing any
// one of them gives VANTREL_OUT_OF_MEMORY, no stream, and every block taken
// released. Running a stream (update, peek, save) takes nothing at all.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_interposer.h"
#include "support/bits.h"
#include "support/series.h"
#include "vantrel_stream.h"

namespace {

using adversarial::AllocationRecord;

::testing::AssertionResult EveryTakenReleasedOnce(const AllocationRecord& r) {
  if (r.overflowed) return ::testing::AssertionFailure() << r.request_count << " requests";
  for (int i = 0; i < r.request_count; ++i)
    if (r.requests[i].result != nullptr && r.requests[i].frees != 1)
      return ::testing::AssertionFailure() << "request " << i << " freed " << r.requests[i].frees << " times";
  if (r.foreign_frees != 0) return ::testing::AssertionFailure() << r.foreign_frees << " foreign frees";
  return ::testing::AssertionSuccess();
}

struct Making {
  std::string what;
  std::function<VantrelStatus(VantrelStream**)> make;
};

VantrelStream* const kUntouched = reinterpret_cast<VantrelStream*>(0x1234);

class StreamAllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(adversarial::InstallAllocationHooks(VANTREL_STREAM_LIBRARY_PATH))
        << "cannot see the stream library's malloc and free";
  }
};

TEST_F(StreamAllocationFailure, EachRefusalGivesOutOfMemoryAndLeaksNothing) {
  const std::vector<float> input = testing_support::RandomWalk(120, 61);
  std::vector<float> output(input.size());
  VantrelStream* held = nullptr;  // a dominant-cycle stream whose table the others may share
  ASSERT_EQ(vantrel_open_dominant_cycle(6, 30, 12, &held), VANTREL_OK);
  ASSERT_EQ(vantrel_update(held, input.data(), 60, output.data()), VANTREL_OK);
  size_t size = 0;
  ASSERT_EQ(vantrel_save(held, nullptr, 0, &size), VANTREL_OK);
  std::vector<unsigned char> saved(size);
  ASSERT_EQ(vantrel_save(held, saved.data(), size, &size), VANTREL_OK);

  const std::vector<Making> makings = {
      {"highpass", [](VantrelStream** s) { return vantrel_open_highpass(48, s); }},
      {"simple predictor", [](VantrelStream** s) { return vantrel_open_simple_predictor(s); }},
      {"griffiths predictor", [](VantrelStream** s) { return vantrel_open_griffiths_predictor(10, 48, 40, 2, s); }},
      {"dominant cycle, new table", [](VantrelStream** s) { return vantrel_open_dominant_cycle(10, 48, 40, s); }},
      {"dominant cycle, no taps", [](VantrelStream** s) { return vantrel_open_dominant_cycle(10, 48, 0, s); }},
      {"dominant cycle, shared table", [](VantrelStream** s) { return vantrel_open_dominant_cycle(6, 30, 12, s); }},
      {"clone", [&](VantrelStream** s) { return vantrel_clone(held, s); }},
      {"load", [&](VantrelStream** s) { return vantrel_load(saved.data(), saved.size(), s); }},
  };
  int refusals = 0;
  for (const Making& m : makings) {
    VantrelStream* s = nullptr;
    adversarial::StartRecording(-1);
    ASSERT_EQ(m.make(&s), VANTREL_OK) << m.what;
    vantrel_close(s);
    const AllocationRecord normal = adversarial::StopRecording();
    EXPECT_TRUE(EveryTakenReleasedOnce(normal)) << m.what;
    ASSERT_GE(normal.request_count, 1) << m.what;
    for (int refuse = 0; refuse < normal.request_count; ++refuse, ++refusals) {
      s = kUntouched;
      adversarial::StartRecording(refuse);
      const VantrelStatus status = m.make(&s);
      const AllocationRecord r = adversarial::StopRecording();
      EXPECT_EQ(status, VANTREL_OUT_OF_MEMORY) << m.what << ", request " << refuse;
      EXPECT_EQ(s, kUntouched) << m.what;
      EXPECT_TRUE(EveryTakenReleasedOnce(r)) << m.what << ", request " << refuse;
    }
  }
  // The table is taken once per setting: a new setting needs the stream and
  // two blocks of its table, a setting already held only the stream.
  std::printf("refused allocations: %d\n", refusals);
  EXPECT_GE(refusals, 10);

  adversarial::StartRecording(-1);
  float y = 0.0f;
  EXPECT_EQ(vantrel_update(held, input.data() + 60, 60, output.data() + 60), VANTREL_OK);
  EXPECT_EQ(vantrel_peek(held, 101.0f, &y), VANTREL_OK);
  EXPECT_EQ(vantrel_save(held, saved.data(), saved.size(), &size), VANTREL_OK);
  const AllocationRecord running = adversarial::StopRecording();
  EXPECT_EQ(running.request_count, 0) << "update, peek or save allocated";
  vantrel_close(held);
}

// vantrel_run takes the scratch series of the batch call and, for the
// functions on the dominant cycle's powers, its angle table. A refused
// scratch series gives VANTREL_OUT_OF_MEMORY with every entry a quiet NaN; a
// refused table only costs speed (the direct form gives the same bits).
// Nothing leaks either way.
TEST_F(StreamAllocationFailure, RunReportsRefusedScratchSpace) {
  const std::vector<float> input = testing_support::RandomWalk(120, 62);
  const int n = static_cast<int>(input.size());
  struct Call {
    int function;
    std::vector<int> p;
  };
  const Call calls[] = {{VANTREL_FUNCTION_SIMPLE_PREDICTOR, {}},
                        {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {10, 48, 40, 1}},
                        {VANTREL_FUNCTION_DOMINANT_CYCLE, {10, 48, 40}},
                        {VANTREL_FUNCTION_CYCLE_SPECTRUM, {10, 48, 40}},
                        {VANTREL_FUNCTION_CYCLE_DOMINANCE, {10, 48, 40}}};
  int out_of_memory = 0, same_bits = 0;
  for (const Call& c : calls) {
    const char* name = vantrel_function_info(c.function)->name;
    const size_t entries = static_cast<size_t>(n) * vantrel_output_width(c.function, c.p.data());
    std::vector<float> want(entries), got(entries);
    adversarial::StartRecording(-1);
    ASSERT_EQ(vantrel_run(c.function, c.p.data(), input.data(), n, want.data()), VANTREL_OK);
    const AllocationRecord normal = adversarial::StopRecording();
    EXPECT_TRUE(EveryTakenReleasedOnce(normal)) << name;
    ASSERT_GE(normal.request_count, 2) << name;
    for (int refuse = 0; refuse < normal.request_count; ++refuse) {
      adversarial::StartRecording(refuse);
      const VantrelStatus status = vantrel_run(c.function, c.p.data(), input.data(), n, got.data());
      const AllocationRecord r = adversarial::StopRecording();
      EXPECT_TRUE(EveryTakenReleasedOnce(r)) << name << ", request " << refuse;
      if (status == VANTREL_OUT_OF_MEMORY) {
        for (float y : got) ASSERT_TRUE(std::isnan(y)) << name << ", request " << refuse;
        ++out_of_memory;
      } else {
        EXPECT_EQ(status, VANTREL_OK) << name << ", request " << refuse;
        EXPECT_TRUE(testing_support::SeriesMatch(want, got)) << name << ", request " << refuse;
        ++same_bits;
      }
    }
  }
  std::printf("refused: %d gave out of memory, %d the same bits\n", out_of_memory, same_bits);
  // Two scratch series for the simple predictor, four for each Griffiths
  // call; the three calls on the powers each have a table besides.
  EXPECT_GE(out_of_memory, 2 + 4 * 4);
  EXPECT_GE(same_bits, 3);
}

}  // namespace

namespace {

// A Griffiths stream's block grows with its Length by what the state holds
// per tap, a coefficient (8 bytes) and a normalized sample kept twice (8
// bytes), and by nothing else: a short filter's stream is small. The clone
// takes a block of the same size.
TEST_F(StreamAllocationFailure, GriffithsStreamsAreSizedByTheirLength) {
  struct Case {
    const char* what;
    std::function<VantrelStatus(int Length, VantrelStream**)> open;
  };
  const Case cases[] = {
      {"griffiths predictor",
       [](int n, VantrelStream** s) { return vantrel_open_griffiths_predictor(10, 48, n, 1, s); }},
      // Each Length is a new setting, whose table is the second block.
      {"dominant cycle",
       [](int n, VantrelStream** s) { return vantrel_open_dominant_cycle(10, 48, n, s); }},
  };
  int compared = 0;
  for (const Case& c : cases) {
    std::size_t first = 0;
    for (int length : {2, 3, 40, 199}) {  // in both functions' ranges
      VantrelStream* s = nullptr;
      adversarial::StartRecording(-1);
      ASSERT_EQ(c.open(length, &s), VANTREL_OK) << c.what;
      VantrelStream* copy = nullptr;
      ASSERT_EQ(vantrel_clone(s, &copy), VANTREL_OK) << c.what;
      vantrel_close(copy);
      vantrel_close(s);
      const AllocationRecord r = adversarial::StopRecording();
      ASSERT_GE(r.request_count, 2) << c.what << ", Length " << length;
      const std::size_t block = r.requests[0].bytes;
      EXPECT_EQ(r.requests[r.request_count - 1].bytes, block) << c.what << ": the clone's block";
      if (length == 2) first = block;
      EXPECT_EQ(block, first + 16 * static_cast<std::size_t>(length - 2))
          << c.what << ", Length " << length;
      ++compared;
    }
    EXPECT_LT(first, 1024u) << c.what << ": the stream of two taps";
  }
  EXPECT_EQ(compared, 8);
}

}  // namespace
