// libFuzzer target for the stream library against its batch form: the
// input picks a function and its parameters (sometimes out of range, which
// must give VANTREL_BAD_ARGUMENT and no stream) and then a sequence of
// operations: updates of pieces of any size (NaN and infinite samples among
// them, which must commit nothing), peeks, clones, save-and-load round trips
// and swaps to the copy. Whichever stream carries on, the rows of all its
// updates, concatenated, must equal bit for bit vantrel_run's rows
// for the concatenated committed input; a copy fed the same pieces must give
// the same bits as the stream it was taken from.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_arguments.h"
#include "stream_fuzz_support.h"

using fuzzing::Broken;
using fuzzing::SameFloatBits;

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

constexpr int kMaxSamples = 2048;
constexpr long long kWorkBudget = 1 << 21;  // batch and stream together

struct Streams {
  VantrelStream* main = nullptr;
  VantrelStream* copy = nullptr;  // fed the same pieces as main while it lives
  ~Streams() {
    vantrel_close(main);
    vantrel_close(copy);
  }
};

VantrelStream* SaveAndLoad(const VantrelStream* s) {
  size_t size = 0;
  if (vantrel_save(s, nullptr, 0, &size) != VANTREL_OK || size == 0) Broken("save size");
  std::vector<unsigned char> buffer(size + 1);
  size_t reported = 0;
  if (size > 1 && vantrel_save(s, buffer.data(), size - 1, &reported) != VANTREL_BAD_ARGUMENT)
    Broken("save into a short buffer must fail");
  size_t written = 0;
  if (vantrel_save(s, buffer.data(), buffer.size(), &written) != VANTREL_OK || written != size)
    Broken("save");
  VantrelStream* loaded = nullptr;
  if (vantrel_load(buffer.data(), size, &loaded) != VANTREL_OK) Broken("a saved state does not load");
  // One byte short is truncated: refused, nothing created.
  VantrelStream* truncated = nullptr;
  if (vantrel_load(buffer.data(), size - 1, &truncated) != VANTREL_BAD_STATE || truncated != nullptr)
    Broken("a truncated state loads");
  return loaded;
}

long long inputs = 0, streams_opened = 0, samples_compared = 0;
void PrintTally() {
  std::fprintf(stderr, "compared: %lld inputs, %lld streams opened; computed entries %lld\n", inputs,
               streams_opened, samples_compared);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(PrintTally);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++inputs;
  fuzzing::FuzzBytes bytes(data, size);
  const int function = bytes.Byte() % vantrel_function_count();
  const VantrelFunctionInfo* info = vantrel_function_info(function);
  if (info == nullptr) Broken("function table");

  // Parameters: mostly within the table's range, sometimes at or past it.
  int p[VANTREL_MAX_PARAMETERS] = {};
  bool in_range = true;
  for (int k = 0; k < info->parameter_count; ++k) {
    const VantrelParameterInfo& q = info->parameters[k];
    // Small values up to a cap that keeps the batch call cheap (a period or
    // step count near INT_MAX is reached through the limits).
    const int cap = std::strcmp(q.name, "steps_ahead") == 0 ? 64 : 1000;
    p[k] = bytes.Integer({q.minimum, q.maximum, q.default_value}, q.minimum,
                         q.maximum < cap ? q.maximum : cap);
    in_range = in_range && p[k] >= q.minimum && p[k] <= q.maximum;
  }
  if (info->ordered_low >= 0 && info->ordered_high >= 0 && p[info->ordered_low] > p[info->ordered_high])
    in_range = false;
  Streams streams;
  VantrelStream* const untouched = reinterpret_cast<VantrelStream*>(0x1);
  VantrelStream* opened = untouched;
  const VantrelStatus status = vantrel_open(function, p, &opened);
  if (!in_range) {
    if (status != VANTREL_BAD_ARGUMENT || opened != untouched)
      Broken("out-of-range parameters opened a stream");
    return 0;
  }
  if (status == VANTREL_OUT_OF_MEMORY) return 0;
  if (status != VANTREL_OK || opened == nullptr || opened == untouched) Broken("open");
  streams.main = opened;
  ++streams_opened;
  // Values per output row: one, or one per scanned period.
  const int width = vantrel_width(opened);
  if (width != vantrel_output_width(function, p) || width < 1) Broken("row width");
  const std::size_t w = static_cast<std::size_t>(width);
  // The batch call on the same parameters must stay cheap; the stream costs as much again.
  const long long per_sample = fuzzing::StreamWorkPerSample(function, p);
  const long long affordable = kWorkBudget / 2 / (per_sample > 0 ? per_sample : 1);

  std::vector<float> committed, streamed;
  const int budget = static_cast<int>(affordable < kMaxSamples ? affordable : kMaxSamples);
  while (!bytes.Exhausted() && static_cast<int>(committed.size()) < budget) {
    const std::uint8_t op = bytes.Byte();
    if (op < 160) {  // an update of a piece
      const int room = budget - static_cast<int>(committed.size());
      int n = op < 64 ? 1 : bytes.Byte() % 64;
      if (n > room) n = room;
      std::vector<float> piece = bytes.Series(n);
      bool finite = true;
      for (float& x : piece) {
        // Mostly finite: a planted special value refuses the whole piece.
        if (!std::isfinite(x) && (bytes.Byte() & 3) != 0) x = 0.5f;
        finite = finite && std::isfinite(x);
      }
      const std::size_t entries = static_cast<std::size_t>(n) * w;
      std::vector<float> out(entries + 1, 12345.0f), copy_out(entries + 1, 12345.0f);
      const VantrelStatus u = vantrel_update(streams.main, piece.data(), n, out.data());
      const long long before = vantrel_samples(streams.main);
      if (!finite) {
        if (u != VANTREL_NOT_FINITE) Broken("a non-finite sample was accepted");
        for (float x : out)
          if (!SameFloatBits(x, 12345.0f)) Broken("a refused update wrote output");
        if (before != static_cast<long long>(committed.size())) Broken("a refused update counted");
        continue;
      }
      if (u != VANTREL_OK) Broken("update");
      if (!SameFloatBits(out[entries], 12345.0f)) Broken("update wrote past its count");
      if (streams.copy != nullptr) {
        if (vantrel_update(streams.copy, piece.data(), n, copy_out.data()) != VANTREL_OK)
          Broken("update of a copy");
        for (std::size_t i = 0; i < entries; ++i)
          if (!SameFloatBits(out[i], copy_out[i]))
            Broken("a copy differs from its original",
                   static_cast<long long>(committed.size() + i / w));
      }
      committed.insert(committed.end(), piece.begin(), piece.end());
      streamed.insert(streamed.end(), out.begin(), out.begin() + static_cast<long>(entries));
      if (vantrel_samples(streams.main) != static_cast<long long>(committed.size()))
        Broken("sample count");
    } else if (op < 190) {  // a peek, which must be what the next update gives
      float x = static_cast<float>(static_cast<std::int8_t>(bytes.Byte())) * 0.25f;
      std::vector<float> peeked(w + 1, 12345.0f), again(w, 0.0f);
      if (vantrel_peek(streams.main, x, peeked.data()) != VANTREL_OK) Broken("peek");
      if (!SameFloatBits(peeked[w], 12345.0f)) Broken("peek wrote past its row");
      if (vantrel_peek(streams.main, x, again.data()) != VANTREL_OK) Broken("peek");
      for (std::size_t k = 0; k < w; ++k)
        if (!SameFloatBits(peeked[k], again[k])) Broken("a peek changed the stream");
      if (bytes.Byte() & 1) {
        std::vector<float> out(w, 0.0f), copy_out(w, 0.0f);
        if (vantrel_update(streams.main, &x, 1, out.data()) != VANTREL_OK) Broken("update after peek");
        for (std::size_t k = 0; k < w; ++k)
          if (!SameFloatBits(out[k], peeked[k])) Broken("peek differs from update", committed.size());
        committed.push_back(x);
        streamed.insert(streamed.end(), out.begin(), out.end());
        if (streams.copy != nullptr) {
          vantrel_update(streams.copy, &x, 1, copy_out.data());
          for (std::size_t k = 0; k < w; ++k)
            if (!SameFloatBits(out[k], copy_out[k])) Broken("a copy differs after a peek");
        }
      }
    } else {  // a copy: clone or save and load; then keep it beside, swap, or drop it
      VantrelStream* copy = nullptr;
      if (op < 220) {
        const VantrelStatus c = vantrel_clone(streams.main, &copy);
        if (c == VANTREL_OUT_OF_MEMORY) continue;
        if (c != VANTREL_OK || copy == nullptr) Broken("clone");
      } else {
        copy = SaveAndLoad(streams.main);
      }
      vantrel_close(streams.copy);
      streams.copy = copy;
      const std::uint8_t what = bytes.Byte() % 3;
      if (what == 1) {  // carry on with the copy; the original closes
        vantrel_close(streams.main);
        streams.main = streams.copy;
        streams.copy = nullptr;
      } else if (what == 2) {
        vantrel_close(streams.copy);
        streams.copy = nullptr;
      }
    }
  }

  const std::vector<float> batch = fuzzing::Batch(function, p, committed);
  if (batch.size() != streamed.size()) Broken("streamed rows and batch rows differ in number");
  for (std::size_t i = 0; i < batch.size(); ++i)
    if (!SameFloatBits(batch[i], streamed[i])) {
      std::uint32_t want, got;
      std::memcpy(&want, &batch[i], sizeof want);
      std::memcpy(&got, &streamed[i], sizeof got);
      std::fprintf(stderr, "%s (%d, %d, %d, %d), %zu samples: batch 0x%08x, stream 0x%08x\n",
                   info->name, p[0], p[1], p[2], p[3], committed.size(),
                   static_cast<unsigned>(want), static_cast<unsigned>(got));
      Broken("streamed output differs from the batch function's", static_cast<long long>(i / w));
    }
  samples_compared += static_cast<long long>(batch.size());
  return 0;
}
