// Writes the saved-state fixtures of state_fixtures.h into a directory:
//   write_state_fixtures tests/stream/fixtures
#include <cstdio>
#include <fstream>
#include <vector>

#include "stream/state_fixtures.h"
#include "vantrel_stream.h"

// Exits with 2 on wrong usage, 1 at the first state that cannot be made, and 0 at the end. Files
// written before a failure stay in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::vector<float> series = stream_testing::FixtureSeries();
  for (const stream_testing::StreamCase& c : stream_testing::FixtureCases()) {
    VantrelStream* s = nullptr;
    std::vector<float> out(static_cast<size_t>(stream_testing::kFixturePrefix) * c.Width());
    size_t size = 0;
    // The checks run in order and stop at the first failure. Saving to a null buffer of size 0
    // only asks for the size; the outputs in out are not used.
    if (vantrel_open(c.function, c.parameters.data(), &s) != VANTREL_OK ||
        vantrel_update(s, series.data(), stream_testing::kFixturePrefix, out.data()) != VANTREL_OK ||
        vantrel_save(s, nullptr, 0, &size) != VANTREL_OK) {
      std::fprintf(stderr, "%s: could not make the state\n", c.Name().c_str());
      return 1;
    }
    std::vector<unsigned char> bytes(size);
    // No update may come between the two saves, as the buffer was sized for this state.
    vantrel_save(s, bytes.data(), size, &size);
    vantrel_close(s);
    const std::string path = std::string(argv[1]) + "/" + stream_testing::FixtureFile(c);
    // Binary mode keeps Windows from expanding newline bytes.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(size));
    std::printf("%s: %zu bytes\n", path.c_str(), size);
  }
  return 0;
}
