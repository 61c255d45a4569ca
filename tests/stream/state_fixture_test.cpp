// States saved by another build (x86-64 Linux) load here, save back to the
// same bytes, and continue with the batch bits of this build; and this
// build, fed the same samples, saves the very same bytes.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "stream/state_fixtures.h"
#include "support/bits.h"
#include "vantrel_stream.h"

namespace {

using stream_testing::StreamCase;

std::vector<unsigned char> Saved(const VantrelStream* s) {
  size_t size = 0;
  EXPECT_EQ(vantrel_save(s, nullptr, 0, &size), VANTREL_OK);
  std::vector<unsigned char> bytes(size);
  EXPECT_EQ(vantrel_save(s, bytes.data(), size, &size), VANTREL_OK);
  return bytes;
}

TEST(StateFixtures, LoadAndContinueWithTheBatchBits) {
  const std::vector<float> series = stream_testing::FixtureSeries();
  const int prefix = stream_testing::kFixturePrefix;
  int loaded_count = 0;
  for (const StreamCase& c : stream_testing::FixtureCases()) {
    const std::vector<unsigned char> fixture =
        stream_testing::ReadFile(std::string(VANTREL_STATE_FIXTURES) + "/" +
                                 stream_testing::FixtureFile(c));
    ASSERT_FALSE(fixture.empty()) << c.Name() << ": fixture missing";

    VantrelStream* loaded = nullptr;
    ASSERT_EQ(vantrel_load(fixture.data(), fixture.size(), &loaded), VANTREL_OK) << c.Name();
    EXPECT_EQ(Saved(loaded), fixture) << c.Name() << ": load and save changed the bytes";
    EXPECT_EQ(vantrel_samples(loaded), prefix);

    // This build's own state after the same samples: the same bytes, which
    // holds as long as its exp and cos give the filter coefficients the
    // other build had.
    VantrelStream* own = nullptr;
    std::vector<float> head(prefix);
    ASSERT_EQ(vantrel_open(c.function, c.parameters.data(), &own), VANTREL_OK);
    ASSERT_EQ(vantrel_update(own, series.data(), prefix, head.data()), VANTREL_OK);
    EXPECT_EQ(Saved(own), fixture) << c.Name() << ": this build saved other bytes";
    vantrel_close(own);

    const std::vector<float> batch = stream_testing::Batch(c, series);
    std::vector<float> rest(series.size() - prefix);
    ASSERT_EQ(vantrel_update(loaded, series.data() + prefix, static_cast<int>(rest.size()),
                             rest.data()),
              VANTREL_OK);
    vantrel_close(loaded);
    ASSERT_TRUE(testing_support::SeriesMatch(batch.data() + prefix, rest.data(),
                                             static_cast<int>(rest.size())))
        << c.Name();
    ++loaded_count;
  }
  EXPECT_EQ(loaded_count, static_cast<int>(stream_testing::FixtureCases().size()));
}

}  // namespace
