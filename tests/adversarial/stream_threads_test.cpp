// Dominant-cycle streams of one setting share one angle table, counted by
// reference. Many threads open, update, clone and close such streams at
// once, so that the table is taken and released concurrently, the last
// stream of a round frees it and the next opening builds it again; every
// stream must still give the batch function's bits. Under ThreadSanitizer
// this shows that the sharing is free of data races.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "run_concurrently.h"
#include "support/bits.h"
#include "support/series.h"
#include "vantrel.h"
#include "vantrel_stream.h"

namespace {

constexpr int kThreads = 12;
constexpr int kCount = 240;

struct Setting {
  int lower, upper, length;
};
// Two settings, so that two tables are shared at once.
constexpr Setting kSettings[] = {{10, 48, 40}, {8, 30, 12}};

int Rounds() { return std::getenv("VANTREL_TEST_QUICK") ? 1 : 6; }

TEST(StreamThreads, DominantCycleStreamsSharingATableGiveTheBatchBits) {
  const std::vector<float> input = testing_support::RandomWalk(kCount, 29);
  std::vector<std::vector<float>> want;
  for (const Setting& s : kSettings) {
    want.emplace_back(kCount);
    GriffithsDominantCycle(input.data(), s.lower, s.upper, s.length, kCount, want.back().data());
  }

  for (int round = 0; round < Rounds(); ++round) {
    std::vector<int> failures(kThreads, 0), compared(kThreads, 0);
    const bool started = adversarial::RunConcurrently(kThreads, [&](int t) {
      const Setting& s = kSettings[t % 2];
      const std::vector<float>& expected = want[t % 2];
      // Each thread: a stream fed in pieces; a clone taken halfway that
      // carries on after the original closes; a second stream opened and
      // closed in between, taking and dropping the shared table.
      VantrelStream* stream = nullptr;
      if (vantrel_open_dominant_cycle(s.lower, s.upper, s.length, &stream) != VANTREL_OK) {
        ++failures[t];
        return;
      }
      std::vector<float> got(kCount);
      const int half = kCount / 2 + t;
      int at = 0;
      while (at < half) {
        const int piece = 1 + (at + t) % 13 < half - at ? 1 + (at + t) % 13 : half - at;
        if (vantrel_update(stream, input.data() + at, piece, got.data() + at) != VANTREL_OK)
          ++failures[t];
        at += piece;
      }
      VantrelStream* clone = nullptr;
      if (vantrel_clone(stream, &clone) != VANTREL_OK) ++failures[t];
      VantrelStream* other = nullptr;
      if (vantrel_open_dominant_cycle(s.lower, s.upper, s.length, &other) != VANTREL_OK)
        ++failures[t];
      float first = 0.0f;
      if (vantrel_update(other, input.data(), 1, &first) != VANTREL_OK) ++failures[t];
      vantrel_close(other);
      vantrel_close(stream);
      if (clone != nullptr &&
          vantrel_update(clone, input.data() + at, kCount - at, got.data() + at) != VANTREL_OK)
        ++failures[t];
      vantrel_close(clone);
      for (int i = 0; i < kCount; ++i, ++compared[t])
        if (!testing_support::SameBits(expected[i], got[i])) ++failures[t];
      if (!testing_support::SameBits(expected[0], first)) ++failures[t];
    });
    ASSERT_TRUE(started);
    int total = 0;
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(failures[t], 0) << "thread " << t << ", round " << round;
      total += compared[t];
    }
    EXPECT_EQ(total, kThreads * kCount);
  }
}

}  // namespace
