// The C++ classes of vantrel/stream.hpp: the table's defaults, the batch
// bits through update, peek, clone and save/load, and errors as exceptions
// that carry the status.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "stream/stream_cases.h"
#include "support/bits.h"
#include "support/series.h"
#include "vantrel/stream.hpp"

namespace {

using testing_support::SeriesMatch;

template <class Stream>
void ExpectBatchBits(Stream stream, const stream_testing::StreamCase& c) {
  const std::vector<float> in = testing_support::RandomWalk(900, 4);
  const std::vector<float> batch = stream_testing::Batch(c, in);
  std::vector<float> out(std::vector<float>(in.begin(), in.begin() + 300));
  out = stream.update(out);
  const float peeked = stream.peek(in[300]);
  Stream copy = stream.clone();
  out.push_back(copy.update(in[300]));
  EXPECT_TRUE(testing_support::SameBits(peeked, out.back()));
  Stream resumed = Stream::load(copy.save());
  EXPECT_EQ(resumed.samples(), 301);
  const std::vector<float> rest = resumed.update(std::vector<float>(in.begin() + 301, in.end()));
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_TRUE(SeriesMatch(batch, out)) << c.Name();
}

TEST(StreamClasses, DefaultsAreTheTablesAndBitsTheBatchs) {
  ExpectBatchBits(vantrel::Highpass(), {VANTREL_FUNCTION_HIGHPASS, {48}});
  ExpectBatchBits(vantrel::SuperSmoother(), {VANTREL_FUNCTION_SUPER_SMOOTHER, {10}});
  ExpectBatchBits(vantrel::SimplePredictor(), {VANTREL_FUNCTION_SIMPLE_PREDICTOR, {}});
  ExpectBatchBits(vantrel::GriffithsPredictor(), {VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {10, 48, 40, 1}});
  ExpectBatchBits(vantrel::DominantCycle(), {VANTREL_FUNCTION_DOMINANT_CYCLE, {10, 48, 40}});
  ExpectBatchBits(vantrel::DominantCycle(6, 30, 12), {VANTREL_FUNCTION_DOMINANT_CYCLE, {6, 30, 12}});
  EXPECT_EQ(vantrel::DominantCycle().warmup(), 40);
  ExpectBatchBits(vantrel::CycleDominance(), {VANTREL_FUNCTION_CYCLE_DOMINANCE, {10, 48, 40}});
}

// The spectrum's update and peek give rows of one power per period.
TEST(StreamClasses, SpectrumGivesRows) {
  const stream_testing::StreamCase c{VANTREL_FUNCTION_CYCLE_SPECTRUM, {6, 30, 12}};
  const std::vector<float> in = testing_support::RandomWalk(200, 6);
  const std::vector<float> batch = stream_testing::Batch(c, in);
  vantrel::CycleSpectrum spectrum(6, 30, 12);
  EXPECT_EQ(spectrum.width(), 25);
  EXPECT_EQ(spectrum.lower(), 6);
  EXPECT_EQ(spectrum.upper(), 30);
  std::vector<float> out = spectrum.update(std::vector<float>(in.begin(), in.begin() + 100));
  ASSERT_EQ(out.size(), 100u * 25);
  const std::vector<float> peeked = spectrum.peek(in[100]);
  vantrel::CycleSpectrum copy = spectrum.clone();
  const std::vector<float> row = copy.update(in[100]);
  EXPECT_TRUE(SeriesMatch(peeked, row));
  out.insert(out.end(), row.begin(), row.end());
  vantrel::CycleSpectrum resumed = vantrel::CycleSpectrum::load(copy.save());
  const std::vector<float> rest = resumed.update(std::vector<float>(in.begin() + 101, in.end()));
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_TRUE(SeriesMatch(batch, out));
  EXPECT_EQ(vantrel::CycleSpectrum().width(), 39);
  EXPECT_THROW(vantrel::CycleDominance::load(resumed.save()), vantrel::StreamError);
}

TEST(StreamClasses, ErrorsCarryTheStatus) {
  auto status_of = [](auto&& make) {
    try {
      make();
    } catch (const vantrel::StreamError& e) {
      EXPECT_NE(std::string(e.what()).find(vantrel_status_text(e.status())), std::string::npos);
      return e.status();
    }
    return VANTREL_OK;
  };
  EXPECT_EQ(status_of([] { vantrel::DominantCycle(30, 20, 40); }), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(status_of([] { vantrel::Highpass(0); }), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(status_of([] { vantrel::Highpass().update(std::numeric_limits<float>::quiet_NaN()); }),
            VANTREL_NOT_FINITE);
  const std::vector<unsigned char> highpass_state = vantrel::Highpass().save();
  EXPECT_EQ(status_of([&] { vantrel::SuperSmoother::load(highpass_state); }), VANTREL_BAD_STATE);
  EXPECT_EQ(status_of([] { vantrel::Highpass::load(std::vector<unsigned char>(3, 0)); }),
            VANTREL_BAD_STATE);

  vantrel::Highpass moved_from;
  vantrel::Highpass moved_to = std::move(moved_from);
  EXPECT_EQ(moved_from.get(), nullptr);
  EXPECT_EQ(status_of([&] { moved_from.update(1.0f); }), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(moved_to.update(1.0f), 0.0f);
}

// A set of streams of several classes: each entry what the stream's own
// update gives, a refused sample refused for its stream alone.
TEST(StreamClasses, AStreamSetIsOneUpdatePerStream) {
  vantrel::Highpass highpass, highpass_twin;
  vantrel::DominantCycle cycle(8, 30, 10), cycle_twin(8, 30, 10);
  vantrel::GriffithsPredictor predictor, predictor_twin;
  vantrel::StreamSet set;
  set.add(highpass);
  set.add(cycle);
  set.add(predictor);
  ASSERT_EQ(set.size(), 3u);
  const std::vector<float> in = testing_support::RandomWalk(200, 9);
  int compared = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> bar = {in[i], i == 50 ? nan : in[i] + 1.0f, in[i] - 1.0f};
    EXPECT_EQ(set.peek(bar), i == 50 ? VANTREL_NOT_FINITE : VANTREL_OK);
    const std::vector<float> peeked = set.outputs();
    EXPECT_EQ(set.update(bar), i == 50 ? VANTREL_NOT_FINITE : VANTREL_OK);
    EXPECT_TRUE(testing_support::SameBits(set.outputs()[0], highpass_twin.update(bar[0])));
    EXPECT_TRUE(testing_support::SameBits(set.outputs()[2], predictor_twin.update(bar[2])));
    if (i == 50) {
      EXPECT_EQ(set.statuses()[1], VANTREL_NOT_FINITE);
      continue;
    }
    EXPECT_TRUE(testing_support::SameBits(set.outputs()[1], cycle_twin.update(bar[1]))) << i;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(testing_support::SameBits(peeked[k], set.outputs()[k]));
    compared += 3;
  }
  EXPECT_EQ(cycle.samples(), 199);
  EXPECT_EQ(cycle.save(), cycle_twin.save());
  EXPECT_EQ(compared, 3 * 199);
  EXPECT_THROW(set.update(std::vector<float>(2, 1.0f)), vantrel::StreamError);
}

}  // namespace
