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
    EXPECT_EQ(stream_testing::Saved(loaded), fixture) << c.Name() << ": load and save changed the bytes";
    EXPECT_EQ(vantrel_samples(loaded), prefix);

    // This build's own state after the same samples: the same bytes, which
    // holds as long as its exp and cos give the filter coefficients the
    // other build had.
    VantrelStream* own = nullptr;
    const size_t w = c.Width();
    std::vector<float> head(prefix * w);
    ASSERT_EQ(vantrel_open(c.function, c.parameters.data(), &own), VANTREL_OK);
    ASSERT_EQ(vantrel_update(own, series.data(), prefix, head.data()), VANTREL_OK);
    EXPECT_EQ(stream_testing::Saved(own), fixture) << c.Name() << ": this build saved other bytes";
    vantrel_close(own);

    const std::vector<float> batch = stream_testing::Batch(c, series);
    std::vector<float> rest((series.size() - prefix) * w);
    ASSERT_EQ(vantrel_update(loaded, series.data() + prefix, static_cast<int>(series.size() - prefix),
                             rest.data()),
              VANTREL_OK);
    vantrel_close(loaded);
    ASSERT_TRUE(testing_support::SeriesMatch(batch.data() + prefix * w, rest.data(),
                                             static_cast<int>(rest.size())))
        << c.Name();
    ++loaded_count;
  }
  EXPECT_EQ(loaded_count, static_cast<int>(stream_testing::FixtureCases().size()));
}

}  // namespace
