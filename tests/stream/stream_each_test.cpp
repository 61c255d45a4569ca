// Many streams in one call: vantrel_update_each and vantrel_peek_each give
// every stream exactly what single calls give it, bit for bit, statuses
// included, whatever the mixture of kinds, settings and refused samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "stream/save_format.h"
#include "stream/stream_cases.h"
#include "support/bits.h"
#include "support/series.h"
#include "vantrel_stream.h"

namespace {

using testing_support::Bits;
using testing_support::Random;
using testing_support::SameBits;

int Between(Random& random, int low, int high) {
  return low + static_cast<int>(random.Next() % static_cast<std::uint64_t>(high - low + 1));
}

// A random function with random parameters inside the table's ranges, kept
// small enough that a few thousand samples stay quick.
std::vector<int> RandomParameters(int function, Random& random) {
  switch (function) {
    case VANTREL_FUNCTION_HIGHPASS:
    case VANTREL_FUNCTION_SUPER_SMOOTHER:
      return {Between(random, 1, 300)};
    case VANTREL_FUNCTION_GRIFFITHS_PREDICTOR:
      return {Between(random, 1, 60), Between(random, 1, 90), Between(random, 2, 40),
              Between(random, 1, 4)};
    case VANTREL_FUNCTION_DOMINANT_CYCLE:
    case VANTREL_FUNCTION_CYCLE_SPECTRUM:
    case VANTREL_FUNCTION_CYCLE_DOMINANCE: {
      // The spectrum's row is one value only when lower is upper.
      const int lower = Between(random, 1, 40);
      const int upper = function == VANTREL_FUNCTION_CYCLE_SPECTRUM && random.Next() % 2
                            ? lower
                            : Between(random, lower, 60);
      return {lower, upper, Between(random, 0, 40)};
    }
    default:
      return {};
  }
}

struct Pair {
  VantrelStream* each = nullptr;    // driven by the calls for many
  VantrelStream* single = nullptr;  // its twin, driven one call at a time
};

class StreamEach : public ::testing::Test {
 protected:
  // count pairs of random kinds and settings.
  void OpenPairs(int count, Random& random) {
    for (int i = 0; i < count; ++i) {
      const int function = Between(random, 0, vantrel_function_count() - 1);
      const std::vector<int> p = RandomParameters(function, random);
      Pair pair;
      ASSERT_EQ(vantrel_open(function, p.data(), &pair.each), VANTREL_OK);
      ASSERT_EQ(vantrel_open(function, p.data(), &pair.single), VANTREL_OK);
      pairs.push_back(pair);
    }
  }
  void TearDown() override {
    for (Pair& pair : pairs) {
      vantrel_close(pair.each);
      vantrel_close(pair.single);
    }
  }
  std::vector<Pair> pairs;
};

// Each bar gives every stream a sample, some of them NaN or infinite, with
// a few NULL entries among the streams; peek_each before update_each. Every
// output, status and return value is the single calls'; a stream whose rows
// are wider than one value is refused in its entry; a refused entry's output
// is untouched; at the end every pair saves the same bytes.
TEST_F(StreamEach, EveryStreamGetsWhatSingleCallsGiveIt) {
  Random random(1818);
  OpenPairs(300, random);
  const int n = static_cast<int>(pairs.size());
  const std::vector<int> nulls = {0, 150, n + 1};  // positions in the call's arrays
  const float refused[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
  std::vector<float> price(n, 100.0f);
  long long compared = 0, refusals = 0, wide = 0;
  long long returns[3] = {};  // OK, NOT_FINITE, BAD_ARGUMENT
  const float kUnwritten = -12345.0f;
  for (int bar = 0; bar < 400; ++bar) {
    std::vector<VantrelStream*> streams;
    std::vector<float> samples;
    std::vector<int> pair_of;  // -1 for a NULL entry
    for (int i = 0; i < n; ++i) {
      // NULL entries in two bars of four, refused samples in two (one of them
      // with NULL entries too: the first failing status is then a NULL's), and
      // every fourth bar clean, so that each kind of return is seen.
      const bool with_nulls = bar % 4 == 0 || bar % 4 == 3, with_refusals = bar % 4 >= 2;
      if (with_nulls &&
          std::find(nulls.begin(), nulls.end(), static_cast<int>(streams.size())) != nulls.end()) {
        streams.push_back(nullptr);
        samples.push_back(1.0f);
        pair_of.push_back(-1);
      }
      price[i] += static_cast<float>(static_cast<int>(random.Next() % 201) - 100) / 64.0f;
      // Wide streams, always refused, come with the NULL entries.
      if (!with_nulls && vantrel_width(pairs[i].each) != 1) continue;
      streams.push_back(pairs[i].each);
      samples.push_back(with_refusals && random.Next() % 20 == 0 ? refused[random.Next() % 3]
                                                                 : price[i]);
      pair_of.push_back(i);
    }
    const int count = static_cast<int>(streams.size());
    std::vector<const VantrelStream*> constant(streams.begin(), streams.end());

    for (int pass = 0; pass < 2; ++pass) {
      const bool peek = pass == 0;
      std::vector<float> outputs(count, kUnwritten);
      // OUT_OF_MEMORY: a status that neither call gives, so an entry left
      // unwritten shows.
      std::vector<VantrelStatus> statuses(count, VANTREL_OUT_OF_MEMORY);
      const VantrelStatus returned =
          peek ? vantrel_peek_each(constant.data(), samples.data(), count, outputs.data(),
                                   statuses.data())
               : vantrel_update_each(streams.data(), samples.data(), count, outputs.data(),
                                     statuses.data());
      VantrelStatus first = VANTREL_OK;
      for (int k = 0; k < count; ++k) {
        VantrelStatus expected = VANTREL_BAD_ARGUMENT;
        float single = kUnwritten;
        if (pair_of[k] >= 0 && vantrel_width(pairs[pair_of[k]].single) == 1) {
          VantrelStream* twin = pairs[pair_of[k]].single;
          expected = peek ? vantrel_peek(twin, samples[k], &single)
                          : vantrel_update(twin, &samples[k], 1, &single);
        } else if (pair_of[k] >= 0) {
          ++wide;
        }
        if (first == VANTREL_OK) first = expected;
        ASSERT_EQ(statuses[k], expected) << "bar " << bar << " entry " << k;
        ASSERT_TRUE(SameBits(outputs[k], single))
            << (peek ? "peek" : "update") << " bar " << bar << " entry " << k << ": "
            << testing_support::Describe(outputs[k]) << " vs " << testing_support::Describe(single);
        if (expected != VANTREL_OK) {
          ASSERT_EQ(Bits(outputs[k]), Bits(kUnwritten)) << "a refused entry's output was written";
          ++refusals;
        } else {
          ++compared;
        }
      }
      EXPECT_EQ(returned, first) << "bar " << bar;
      ++returns[returned == VANTREL_OK ? 0 : returned == VANTREL_NOT_FINITE ? 1 : 2];
    }
  }
  for (const Pair& pair : pairs) {
    ASSERT_EQ(vantrel_samples(pair.each), vantrel_samples(pair.single));
    ASSERT_EQ(stream_testing::Saved(pair.each), stream_testing::Saved(pair.single));
  }
  std::printf("compared %lld outputs, %lld refused entries (%lld of wide streams); calls "
              "returning OK %lld, NOT_FINITE %lld, BAD_ARGUMENT %lld\n",
              compared, refusals, wide, returns[0], returns[1], returns[2]);
  EXPECT_GT(compared, 150000);
  EXPECT_GT(refusals, 3000);
  EXPECT_GT(wide, 500);
  for (long long r : returns) EXPECT_GE(r, 190);
}

// Arguments that give nothing to do: every output and status left as it was.
TEST_F(StreamEach, BadArgumentsDoNothing) {
  Random random(7);
  OpenPairs(3, random);
  VantrelStream* streams[3] = {pairs[0].each, pairs[1].each, pairs[2].each};
  const VantrelStream* constant[3] = {streams[0], streams[1], streams[2]};
  const float samples[3] = {1.0f, 2.0f, 3.0f};
  float outputs[3] = {-1.0f, -1.0f, -1.0f};
  VantrelStatus statuses[3] = {VANTREL_OUT_OF_MEMORY, VANTREL_OUT_OF_MEMORY, VANTREL_OUT_OF_MEMORY};
  struct Call { VantrelStream* const* s; const float* x; int n; float* y; VantrelStatus* st; };
  const Call calls[] = {{nullptr, samples, 3, outputs, statuses}, {streams, nullptr, 3, outputs, statuses},
                        {streams, samples, 3, nullptr, statuses}, {streams, samples, 3, outputs, nullptr},
                        {streams, samples, -1, outputs, statuses}, {nullptr, nullptr, 0, nullptr, nullptr}};
  int refused = 0;
  for (const Call& c : calls) {
    EXPECT_EQ(vantrel_update_each(c.s, c.x, c.n, c.y, c.st), VANTREL_BAD_ARGUMENT);
    EXPECT_EQ(vantrel_peek_each(c.s == nullptr ? nullptr : constant, c.x, c.n, c.y, c.st),
              VANTREL_BAD_ARGUMENT);
    refused += 2;
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(outputs[k], -1.0f);
    EXPECT_EQ(statuses[k], VANTREL_OUT_OF_MEMORY);
    EXPECT_EQ(vantrel_samples(streams[k]), 0);
  }
  EXPECT_EQ(vantrel_update_each(streams, samples, 0, outputs, statuses), VANTREL_OK);
  EXPECT_EQ(refused, 12);
}

// A stream at the bound on its sample count is refused in its entry only.
TEST_F(StreamEach, AStreamAtTheSampleBoundIsRefusedAlone) {
  VantrelStream* full = nullptr;
  {
    VantrelStream* s = nullptr;
    ASSERT_EQ(vantrel_open_highpass(20, &s), VANTREL_OK);
    std::vector<unsigned char> bytes = stream_testing::Saved(s);
    vantrel_close(s);
    const std::uint64_t at_bound = static_cast<std::uint64_t>(VANTREL_MAX_SAMPLES);
    for (int i = 0; i < 8; ++i) bytes[12 + i] = static_cast<unsigned char>(at_bound >> (8 * i));
    const std::uint32_t crc = vantrel::Crc32(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
    ASSERT_EQ(vantrel_load(bytes.data(), bytes.size(), &full), VANTREL_OK);
  }
  VantrelStream* fresh = nullptr;
  ASSERT_EQ(vantrel_open_highpass(20, &fresh), VANTREL_OK);
  VantrelStream* streams[2] = {full, fresh};
  const float samples[2] = {1.0f, 2.0f};
  float outputs[2] = {-1.0f, -1.0f};
  VantrelStatus statuses[2];
  EXPECT_EQ(vantrel_update_each(streams, samples, 2, outputs, statuses), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(statuses[0], VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(statuses[1], VANTREL_OK);
  EXPECT_EQ(outputs[0], -1.0f);
  EXPECT_EQ(vantrel_samples(full), VANTREL_MAX_SAMPLES);
  EXPECT_EQ(vantrel_samples(fresh), 1);
  // Peeking commits nothing, so the full stream may.
  const VantrelStream* constant[2] = {full, fresh};
  EXPECT_EQ(vantrel_peek_each(constant, samples, 2, outputs, statuses), VANTREL_OK);
  vantrel_close(full);
  vantrel_close(fresh);
}

// Row widths from the table, by the parameters and by the stream: one value
// for the one-output functions, one per scanned period for a span (the
// periods a row of the spectrum holds), none for an empty span; and the
// refusals.
TEST(StreamWidth, RowWidthsAndTheRefusals) {
  int one = 0, spans = 0;
  for (const stream_testing::StreamCase& c : stream_testing::StreamCases()) {
    const VantrelFunctionInfo& f = *vantrel_function_info(c.function);
    const bool span = f.output_span_low >= 0 && f.output_span_high >= 0;
    const int expected =
        span ? c.parameters[f.output_span_high] - c.parameters[f.output_span_low] + 1 : 1;
    EXPECT_EQ(vantrel_output_width(c.function, c.parameters.data()), expected) << c.Name();
    VantrelStream* s = nullptr;
    ASSERT_EQ(vantrel_open(c.function, c.parameters.data(), &s), VANTREL_OK);
    EXPECT_EQ(vantrel_width(s), expected) << c.Name();
    // A row of update holds exactly that many values.
    std::vector<float> row(static_cast<size_t>(expected) + 1, -3.0f);
    const float x = 1.0f;
    ASSERT_EQ(vantrel_update(s, &x, 1, row.data()), VANTREL_OK);
    EXPECT_EQ(row[expected], -3.0f) << c.Name() << ": a row wider than its width";
    if (expected > 0) EXPECT_NE(row[expected - 1], -3.0f) << c.Name();
    vantrel_close(s);
    ++(span ? spans : one);
  }
  EXPECT_GE(one, 18);
  EXPECT_GE(spans, 4);
  for (int function = 0; function < vantrel_function_count(); ++function) {
    const VantrelFunctionInfo& f = *vantrel_function_info(function);
    if (f.output_span_low < 0 || f.output_span_high < 0) continue;
    int p[VANTREL_MAX_PARAMETERS] = {0, 0, 0, 0};
    p[f.output_span_low] = 30;
    p[f.output_span_high] = 20;
    EXPECT_EQ(vantrel_output_width(function, p), 0) << f.name << ": an empty span";
    EXPECT_EQ(vantrel_output_width(function, nullptr), -1) << f.name;
  }
  EXPECT_EQ(vantrel_output_width(VANTREL_FUNCTION_SIMPLE_PREDICTOR, nullptr), 1);
  EXPECT_EQ(vantrel_output_width(VANTREL_FUNCTION_HIGHPASS, nullptr), -1);
  EXPECT_EQ(vantrel_output_width(-1, nullptr), -1);
  EXPECT_EQ(vantrel_output_width(vantrel_function_count(), nullptr), -1);
  EXPECT_EQ(vantrel_width(nullptr), -1);
}

}  // namespace
