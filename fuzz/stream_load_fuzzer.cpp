// libFuzzer target for vantrel_load on arbitrary bytes: it must return
// VANTREL_BAD_STATE (or VANTREL_OUT_OF_MEMORY) and create nothing, or a
// working stream. A loaded stream is worked: its questions answer within the
// function table, it saves back to exactly the bytes it was loaded from,
// peek gives what update then commits, a clone and a save-and-load of it
// continue with the same bits, the calls for many streams give the same,
// its save loads again, and a dominant cycle's outputs stay whole numbers
// from 0 to its upper bound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "stream/save_format.h"
#include "stream_fuzz_support.h"

using fuzzing::Broken;
using fuzzing::SameFloatBits;

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

constexpr long long kWorkBudget = 1 << 20;

VantrelStream* Reload(const VantrelStream* s) {
  size_t size = 0;
  if (vantrel_save(s, nullptr, 0, &size) != VANTREL_OK || size == 0) Broken("save size");
  std::vector<unsigned char> buffer(size);
  size_t written = 0;
  if (vantrel_save(s, buffer.data(), buffer.size(), &written) != VANTREL_OK || written != size)
    Broken("save");
  VantrelStream* loaded = nullptr;
  if (vantrel_load(buffer.data(), buffer.size(), &loaded) != VANTREL_OK || loaded == nullptr)
    Broken("a saved state does not load");
  return loaded;
}

long long inputs = 0, loaded = 0, resigned = 0, resigned_loaded = 0;
void PrintTally() {
  std::fprintf(stderr,
               "loaded: %lld inputs, %lld loaded and worked (%lld as given, %lld of %lld "
               "re-signed)\n",
               inputs, loaded + resigned_loaded, loaded, resigned_loaded, resigned);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(PrintTally);
  return 0;
}

// Loads the bytes and, if they load, works the stream; whether they loaded.
bool LoadAndWork(const std::uint8_t* data, std::size_t size) {
  VantrelStream* const untouched = reinterpret_cast<VantrelStream*>(0x1);
  VantrelStream* s = untouched;
  const VantrelStatus status = vantrel_load(data, size, &s);
  if (status != VANTREL_OK) {
    if (status != VANTREL_BAD_STATE && status != VANTREL_OUT_OF_MEMORY)
      Broken("vantrel_load gave a status other than OK, BAD_STATE, OUT_OF_MEMORY");
    if (s != untouched) Broken("a failed load wrote the stream pointer");
    return false;
  }
  if (s == nullptr) Broken("vantrel_load gave OK and no stream");

  const int function = vantrel_function(s);
  const VantrelFunctionInfo* info = vantrel_function_info(function);
  if (info == nullptr) Broken("a loaded stream has no function in the table");
  int parameters[VANTREL_MAX_PARAMETERS] = {};
  if (vantrel_parameters(s, parameters) != info->parameter_count) Broken("parameter count");
  for (int k = 0; k < info->parameter_count; ++k)
    if (parameters[k] < info->parameters[k].minimum || parameters[k] > info->parameters[k].maximum)
      Broken("a loaded stream has a parameter outside the table's range");
  if (info->ordered_low >= 0 && info->ordered_high >= 0 &&
      parameters[info->ordered_low] > parameters[info->ordered_high])
    Broken("a loaded stream has its bounds out of order");
  if (vantrel_samples(s) < 0 || vantrel_samples(s) > VANTREL_MAX_SAMPLES)
    Broken("a sample count outside 0 to VANTREL_MAX_SAMPLES");
  {
    size_t saved_size = 0;
    if (vantrel_save(s, nullptr, 0, &saved_size) != VANTREL_OK || saved_size != size)
      Broken("a loaded state saves to another size");
    std::vector<unsigned char> saved(saved_size);
    if (vantrel_save(s, saved.data(), saved.size(), &saved_size) != VANTREL_OK ||
        std::memcmp(saved.data(), data, size) != 0)
      Broken("a loaded state saves back to other bytes");
  }
  const int warmup = info->warmup_fixed +
                     (info->warmup_parameter >= 0 ? parameters[info->warmup_parameter] : 0);
  if (vantrel_warmup(s) != warmup) Broken("warm-up differs from the table's");

  // A few samples through the stream, a clone and a reloaded copy.
  long long per_sample = fuzzing::StreamWorkPerSample(function, parameters);
  int n = static_cast<int>(kWorkBudget / (per_sample > 0 ? per_sample : 1) / 3);
  n = n < 1 ? 1 : n > 16 ? 16 : n;
  VantrelStream* clone = nullptr;
  if (vantrel_clone(s, &clone) != VANTREL_OK) Broken("clone of a loaded stream");
  VantrelStream* reloaded = Reload(s);
  const long long before = vantrel_samples(s);
  // At the bound on the sample count an update is refused; fewer samples
  // then, and the refusal checked.
  const long long room = VANTREL_MAX_SAMPLES - before;
  if (room < n) n = static_cast<int>(room);
  const bool cycle = function == VANTREL_FUNCTION_DOMINANT_CYCLE;
  // Rows of the stream's width; the calls for many streams take only rows of
  // one value and refuse the others in their entry.
  const int width = vantrel_width(s);
  if (width != vantrel_output_width(function, parameters)) Broken("width differs from the table's");
  const size_t w = width > 0 ? static_cast<size_t>(width) : 1;
  std::vector<float> peeked(w), a(w), b(w), c(w), e(w);
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 7) - 3.0f;
    if (vantrel_peek(s, x, peeked.data()) != VANTREL_OK) Broken("peek");
    VantrelStatus status = VANTREL_OK;
    const VantrelStream* peek_one[1] = {clone};
    VantrelStream* update_one[1] = {reloaded};
    const VantrelStatus each_status = width == 1 ? VANTREL_OK : VANTREL_BAD_ARGUMENT;
    if (vantrel_peek_each(peek_one, &x, 1, e.data(), &status) != each_status || status != each_status)
      Broken("peek_each of a loaded stream");
    if (vantrel_update(s, &x, 1, a.data()) != VANTREL_OK ||
        vantrel_update(clone, &x, 1, b.data()) != VANTREL_OK)
      Broken("update of a loaded stream");
    if (width == 1) {
      if (vantrel_update_each(update_one, &x, 1, c.data(), &status) != VANTREL_OK || status != VANTREL_OK)
        Broken("update_each of a loaded stream");
    } else if (vantrel_update(reloaded, &x, 1, c.data()) != VANTREL_OK) {
      Broken("update of a loaded stream");
    }
    for (int k = 0; k < width; ++k) {
      if (!SameFloatBits(peeked[k], a[k])) Broken("peek differs from update", i);
      if (width == 1 && !SameFloatBits(e[k], a[k])) Broken("peek_each differs from update", i);
      if (!SameFloatBits(a[k], b[k])) Broken("a clone differs", i);
      if (!SameFloatBits(a[k], c[k])) Broken("a saved and loaded copy differs", i);
    }
    if (cycle && !(a[0] >= 0.0f && a[0] <= static_cast<float>(parameters[1]) &&
                   a[0] == static_cast<float>(static_cast<int>(a[0]))))
      Broken("a dominant cycle output that is not a whole number from 0 to upper", i);
  }
  if (vantrel_samples(s) != before + n) Broken("sample count after updates");
  if (vantrel_samples(s) == VANTREL_MAX_SAMPLES) {
    const float x = 1.0f;
    if (vantrel_update(s, &x, 1, a.data()) != VANTREL_BAD_ARGUMENT)
      Broken("an update past the bound on the sample count was taken");
  }
  vantrel_close(clone);
  vantrel_close(reloaded);
  vantrel_close(s);
  return true;
}

}  // namespace

// Each input twice: as it is, and with its last four bytes replaced by the
// checksum of the rest, so that mutations of the fields reach the loader's
// judgement of them instead of stopping at the checksum.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++inputs;
  if (LoadAndWork(data, size)) ++loaded;
  if (size > vantrel::kChecksumBytes) {
    std::vector<std::uint8_t> signed_bytes(data, data + size);
    const std::size_t body = size - vantrel::kChecksumBytes;
    const std::uint32_t crc = vantrel::Crc32(signed_bytes.data(), body);
    for (int i = 0; i < 4; ++i) signed_bytes[body + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    ++resigned;
    if (LoadAndWork(signed_bytes.data(), size)) ++resigned_loaded;
  }
  return 0;
}
