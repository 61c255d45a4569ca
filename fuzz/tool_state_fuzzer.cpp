// libFuzzer target for the vantrel tool's reader of --state files: any bytes
// are refused with an InputError or decode to a whole state, never a crash,
// a hang or a sanitizer report. Half the inputs are taken as a payload and
// sealed (magic, version, length, checksum) first, so that mutations reach
// the fields behind the checksum. A decoded state encodes back to bytes that
// decode to the same encoding, and its stream states are given to
// vantrel_load, which must load them or refuse them cleanly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "state_file.h"
#include "tool_error.h"
#include "vantrel_stream.h"

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

long long inputs = 0, decoded = 0, sealed = 0, streams = 0;

void PrintTally() {
  std::fprintf(stderr, "decoded: %lld inputs (%lld sealed), %lld decoded whole, %lld stream "
               "states loaded\n", inputs, sealed, decoded, streams);
}

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(PrintTally);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++inputs;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1) != 0) {
    bytes = vantrel_cli::SealState(std::string_view(bytes).substr(1));
    ++sealed;
  }
  vantrel_cli::FollowState state;
  try {
    state = vantrel_cli::DecodeState(bytes, "fuzz.state");
  } catch (const vantrel_cli::InputError&) {
    return 0;
  }
  ++decoded;
  const std::string again = vantrel_cli::EncodeState(state);
  try {
    if (vantrel_cli::EncodeState(vantrel_cli::DecodeState(again, "again")) != again) {
      Broken("a decoded state does not encode back to itself");
    }
  } catch (const vantrel_cli::InputError&) {
    Broken("an encoded state does not decode");
  }
  for (const vantrel_cli::SeriesState& series : state.series) {
    for (const std::string& blob : series.streams) {
      VantrelStream* stream = nullptr;
      const VantrelStatus status = vantrel_load(blob.data(), blob.size(), &stream);
      if (status == VANTREL_OK) {
        ++streams;
        vantrel_close(stream);
      } else if (status != VANTREL_BAD_STATE && status != VANTREL_OUT_OF_MEMORY) {
        Broken("vantrel_load gave a status other than OK, BAD_STATE, OUT_OF_MEMORY");
      }
    }
  }
  return 0;
}
