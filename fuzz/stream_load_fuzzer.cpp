// libFuzzer target for vantrel_load on arbitrary bytes: it must return
// VANTREL_BAD_STATE (or VANTREL_OUT_OF_MEMORY) and create nothing, or a
// working stream. A loaded stream is worked: its questions answer within the
// function table, peek gives what update then commits, a clone and a
// save-and-load of it continue with the same bits, and its save loads again.
#include <cstdint>
#include <cstring>
#include <vector>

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

long long inputs = 0, loaded = 0;
void PrintTally() {
  std::fprintf(stderr, "loaded: %lld inputs, %lld loaded and worked\n", inputs, loaded);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(PrintTally);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++inputs;
  VantrelStream* const untouched = reinterpret_cast<VantrelStream*>(0x1);
  VantrelStream* s = untouched;
  const VantrelStatus status = vantrel_load(data, size, &s);
  if (status != VANTREL_OK) {
    if (status != VANTREL_BAD_STATE && status != VANTREL_OUT_OF_MEMORY)
      Broken("vantrel_load gave a status other than OK, BAD_STATE, OUT_OF_MEMORY");
    if (s != untouched) Broken("a failed load wrote the stream pointer");
    return 0;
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
  if (vantrel_samples(s) < 0) Broken("negative sample count");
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
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 7) - 3.0f;
    float peeked, a, b, c;
    if (vantrel_peek(s, x, &peeked) != VANTREL_OK) Broken("peek");
    if (vantrel_update(s, &x, 1, &a) != VANTREL_OK || vantrel_update(clone, &x, 1, &b) != VANTREL_OK ||
        vantrel_update(reloaded, &x, 1, &c) != VANTREL_OK)
      Broken("update of a loaded stream");
    if (!SameFloatBits(peeked, a)) Broken("peek differs from update", i);
    if (!SameFloatBits(a, b)) Broken("a clone differs", i);
    if (!SameFloatBits(a, c)) Broken("a saved and loaded copy differs", i);
  }
  if (vantrel_samples(s) != before + n) Broken("sample count after updates");
  vantrel_close(clone);
  vantrel_close(reloaded);
  vantrel_close(s);
  ++loaded;
  return 0;
}
