// The stream's promise: however a finite series is cut into pieces, and
// whatever peeks, clones and save/load round trips happen between the
// pieces, the outputs concatenate to the batch function's bits.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "stream/stream_cases.h"
#include "support/bits.h"
#include "support/series.h"
#include "vantrel_stream.h"

namespace {

using stream_testing::StreamCase;
using testing_support::Random;
using testing_support::SameBits;
using testing_support::SeriesMatch;

// A failed open is recorded but does not end the test: ASSERT macros need a function returning
// void, and this one returns the stream. The caller owns the result and closes it.
VantrelStream* Open(const StreamCase& c) {
  VantrelStream* s = nullptr;
  EXPECT_EQ(vantrel_open(c.function, c.parameters.data(), &s), VANTREL_OK) << c.Name();
  return s;
}

// The stream passed in stays open and remains the caller's to close; the result is a second stream
// built only from the saved bytes.
VantrelStream* SavedAndLoaded(const VantrelStream* s) {
  const std::vector<unsigned char> bytes = stream_testing::Saved(s);
  VantrelStream* loaded = nullptr;
  EXPECT_EQ(vantrel_load(bytes.data(), bytes.size(), &loaded), VANTREL_OK);
  return loaded;
}

struct Operations {
  // Streamed adds to the first four and the test body to the last two. compared_wide counts just
  // the outputs of cases whose rows hold more than one value.
  long long pieces = 0, peeks = 0, clones = 0, reloads = 0, compared = 0, compared_wide = 0;
};

// Feeds the series in random pieces of 1 to 1,000 samples (often short
// ones), and between pieces peeks the next sample, or swaps the stream for
// a clone or for a saved and loaded copy.
std::vector<float> Streamed(const StreamCase& c, const std::vector<float>& in, Random& random,
                            Operations& ops) {
  const size_t w = c.Width();
  // One row of w values per sample. An entry that no update writes keeps -7 and shows up as a
  // difference from the batch output.
  std::vector<float> out(in.size() * w, -7.0f);
  VantrelStream* s = Open(c);
  EXPECT_EQ(vantrel_width(s), c.Width()) << c.Name();
  const int n = static_cast<int>(in.size());
  // The null check ends the loop when an open, clone or load yields no stream, instead of passing
  // null on to the next update.
  for (int at = 0; at < n && s != nullptr;) {
    // An odd draw limits the piece to 5 samples, an even one to 1,000, and min() then clips it to
    // what is left: at 1498 of 1500, a draw of 5 feeds 2.
    const int widest = random.Next() % 2 ? 5 : 1000;
    const int piece = std::min(n - at, 1 + static_cast<int>(random.Next() % widest));
    switch (random.Next() % 4) {
      case 0: {
        // The extra slot past the row is a sentinel: it must still hold -9 after the peek.
        std::vector<float> peeked(w + 1, -9.0f);
        EXPECT_EQ(vantrel_peek(s, in[at], peeked.data()), VANTREL_OK);
        // The peeked sample is now really fed as the first of the piece, so its output row must
        // equal the peeked one. Had the peek advanced the state, this row or a later one could
        // differ.
        EXPECT_EQ(vantrel_update(s, &in[at], piece, &out[at * w]), VANTREL_OK);
        for (size_t k = 0; k < w; ++k)
          EXPECT_TRUE(SameBits(peeked[k], out[at * w + k])) << c.Name() << ": peek at " << at;
        EXPECT_EQ(peeked[w], -9.0f) << c.Name() << ": peek wrote past its row";
        ++ops.peeks;
        break;
      }
      case 1: {
        VantrelStream* copy = nullptr;
        EXPECT_EQ(vantrel_clone(s, &copy), VANTREL_OK);
        // The original goes on a little and is dropped: the copy must not
        // share its state.
        std::vector<float> scratch(3 * w);
        // Clipped so that it never reads past the series: at 1499 of 1500 it feeds one sample. It
        // runs before the copy's own update, so any shared state would already have moved on.
        EXPECT_EQ(vantrel_update(s, &in[at], std::min(3, n - at), scratch.data()), VANTREL_OK);
        vantrel_close(s);
        s = copy;
        EXPECT_EQ(vantrel_update(s, &in[at], piece, &out[at * w]), VANTREL_OK);
        ++ops.clones;
        break;
      }
      case 2: {
        VantrelStream* loaded = SavedAndLoaded(s);
        // Compared while both streams are open; the original is closed only afterwards.
        EXPECT_EQ(vantrel_samples(loaded), vantrel_samples(s));
        vantrel_close(s);
        s = loaded;
        EXPECT_EQ(vantrel_update(s, &in[at], piece, &out[at * w]), VANTREL_OK);
        ++ops.reloads;
        break;
      }
      default:
        EXPECT_EQ(vantrel_update(s, &in[at], piece, &out[at * w]), VANTREL_OK);
    }
    at += piece;
    ++ops.pieces;
    // Counts only samples fed to the surviving stream: neither a peek nor the scratch update of a
    // dropped original may show here.
    EXPECT_EQ(vantrel_samples(s), at);
  }
  vantrel_close(s);
  return out;
}

TEST(StreamIdentity, AnyCuttingGivesTheBatchBits) {
  // One generator runs through all cases and trials, so the two trials of a series are cut
  // differently while the fixed seed repeats the whole run. An added or removed draw changes every
  // later cut.
  Random random(2026);
  Operations ops;
  for (const StreamCase& c : stream_testing::StreamCases()) {
    for (const auto& series : stream_testing::FiniteSeries(1500)) {
      const std::vector<float> batch = stream_testing::Batch(c, series.values);
      for (int trial = 0; trial < 2; ++trial) {
        const std::vector<float> streamed = Streamed(c, series.values, random, ops);
        ASSERT_TRUE(SeriesMatch(batch, streamed)) << c.Name() << " over " << series.name;
        ops.compared += static_cast<long long>(batch.size());
        ops.compared_wide += c.Width() > 1 ? static_cast<long long>(batch.size()) : 0;
      }
    }
  }
  std::printf("compared %lld outputs over %lld pieces (%lld peeks, %lld clones, %lld reloads)\n",
              ops.compared, ops.pieces, ops.peeks, ops.clones, ops.reloads);
  // These floors keep the test from passing on too little work, for instance if the case table
  // shrank or one of the operations was hardly ever drawn.
  EXPECT_GT(ops.compared, 500000);
  EXPECT_GT(ops.compared_wide, 100000);
  EXPECT_GT(ops.peeks, 300);
  EXPECT_GT(ops.clones, 300);
  EXPECT_GT(ops.reloads, 300);
}

// One sample at a time, the way a live feed arrives.
TEST(StreamIdentity, SampleBySampleGivesTheBatchBits) {
  long long compared = 0;
  for (const StreamCase& c : stream_testing::StreamCases()) {
    const std::vector<float> in = testing_support::Sine(600, 23.0, 5.0, 0.3, 9);
    const std::vector<float> batch = stream_testing::Batch(c, in);
    VantrelStream* s = Open(c);
    const size_t w = c.Width();
    std::vector<float> out(in.size() * w);
    for (size_t i = 0; i < in.size(); ++i)
      ASSERT_EQ(vantrel_update(s, &in[i], 1, &out[i * w]), VANTREL_OK);
    vantrel_close(s);
    ASSERT_TRUE(SeriesMatch(batch, out)) << c.Name();
    compared += static_cast<long long>(out.size());
  }
  EXPECT_GT(compared, 0);
}

// A live feed's bad tick: refused whole, and the stream goes on as if the
// tick had never come.
TEST(StreamIdentity, RefusedSampleLeavesTheStreamAsItWas) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  long long refused = 0;
  for (const StreamCase& c : stream_testing::StreamCases()) {
    const std::vector<float> clean = testing_support::RandomWalk(400, 5);
    const std::vector<float> batch = stream_testing::Batch(c, clean);
    for (float tick : bad) {
      VantrelStream* s = Open(c);
      const size_t w = c.Width();
      std::vector<float> out(clean.size() * w, -7.0f);
      ASSERT_EQ(vantrel_update(s, clean.data(), 150, out.data()), VANTREL_OK);
      // The piece 150..199 with the bad tick in its middle.
      std::vector<float> piece(clean.begin() + 150, clean.begin() + 200);
      piece.insert(piece.begin() + 25, tick);
      std::vector<float> untouched(piece.size() * w, -7.0f);
      // The piece holds 51 samples with the bad one at index 25. The 25 good ones before it must
      // not be consumed either, so the count stays at 150 and no output row is written.
      ASSERT_EQ(vantrel_update(s, piece.data(), static_cast<int>(piece.size()), untouched.data()),
                VANTREL_NOT_FINITE);
      for (float y : untouched) ASSERT_EQ(y, -7.0f) << c.Name() << ": output written";
      ASSERT_EQ(vantrel_samples(s), 150);
      std::vector<float> peeked(w, -7.0f);
      ASSERT_EQ(vantrel_peek(s, tick, peeked.data()), VANTREL_NOT_FINITE);
      for (float y : peeked) ASSERT_EQ(y, -7.0f) << c.Name() << ": peek wrote";
      // Resumes at sample 150 with the clean 250 that remain, completing the 400 that the batch
      // output covers.
      ASSERT_EQ(vantrel_update(s, clean.data() + 150, 250, out.data() + 150 * w), VANTREL_OK);
      vantrel_close(s);
      ASSERT_TRUE(SeriesMatch(batch, out)) << c.Name() << " after a refused " << tick;
      ++refused;
    }
  }
  EXPECT_EQ(refused, 3 * static_cast<long long>(stream_testing::StreamCases().size()));
}

TEST(StreamIdentity, WarmupFollowsTheTable) {
  for (const StreamCase& c : stream_testing::StreamCases()) {
    VantrelStream* s = Open(c);
    const int warmup = vantrel_warmup(s);
    // The batch output's leading placeholders: +0.0 for all but the
    // smoother, whose first two are the input itself.
    const std::vector<float> in = testing_support::RandomWalk(300, 8, 50.0);
    const std::vector<float> batch = stream_testing::Batch(c, in);
    const int w = c.Width();
    // Walks single values, not rows: with w = 11, i = 25 lies in row 2.
    for (int i = 0; i < warmup * w; ++i) {
      const float placeholder = c.function == VANTREL_FUNCTION_SUPER_SMOOTHER ? in[i] : 0.0f;
      EXPECT_TRUE(SameBits(batch[i], placeholder)) << c.Name() << " at " << i / w;
    }
    // The loop above catches a warmup reported too long. This catches one reported too short,
    // where the row at index warmup would still be zeros.
    if (c.function != VANTREL_FUNCTION_DOMINANT_CYCLE && c.function != VANTREL_FUNCTION_GRIFFITHS_PREDICTOR)
      EXPECT_NE(batch[warmup * w], 0.0f) << c.Name() << ": the first result is a placeholder too";
    int parameters[VANTREL_MAX_PARAMETERS];
    // The call returns how many parameters it wrote, and the array has room for the largest count.
    ASSERT_EQ(vantrel_parameters(s, parameters), static_cast<int>(c.parameters.size()));
    for (size_t i = 0; i < c.parameters.size(); ++i) EXPECT_EQ(parameters[i], c.parameters[i]);
    EXPECT_EQ(vantrel_function(s), c.function);
    vantrel_close(s);
  }
}

}  // namespace
