// libFuzzer target for one exported function (chosen at build time by
// VANTREL_FUZZ_FUNCTION). Each input becomes one call with fuzzed arguments
// and series, after which the call's contract is checked:
//   - Input and Output are exact-size heap blocks, so AddressSanitizer stops
//     any access outside Input[0 .. Count-1] or Output[0 .. Count-1];
//   - Input is unchanged, and with Count > 0 every Output entry was written
//     (the pre-filled pattern is gone);
//   - Length or a scanned range outside the working arrays gives +0.0 in
//     every entry;
//   - the bits equal the literal reference on the same arguments. Both are
//     causal, so when the reference would be slow only a prefix is compared
//     (the reference run on the first entries alone); the prefix always
//     reaches past the warm-up, whose placeholder entries hide no arithmetic.
// At exit the target prints how many computed (not warm-up) entries it
// compared; the fuzz stage fails a run that compared none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "call_case.h"
#include "fuzz_arguments.h"

using adversarial::CallCase;
using adversarial::Function;

// Negative Counts ask for the largest allocation, which must fail quietly.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

constexpr Function kFunction = Function::VANTREL_FUZZ_FUNCTION;
constexpr int kMaxCount = 4096;
// Multiply-adds one call may cost, and cosine-sine pairs the reference may
// evaluate, per input: keeps executions in the millisecond range.
constexpr long long kWorkBudget = 1 << 20;
constexpr long long kReferenceTrigBudget = 1 << 16;
constexpr int kMaxSteps = 1000;

CallCase DrawCase(fuzzing::FuzzBytes& bytes) {
  CallCase c{kFunction, 0};
  switch (kFunction) {
    case Function::Highpass:
    case Function::SuperSmoother: c.Period = bytes.Integer({0, 1, 2}, -16, 400); break;
    case Function::SimplePredictor: break;
    case Function::GriffithsPredictor:
    case Function::GriffithsDominantCycle:
      c.LowerBound = bytes.Integer({0, 199}, -2, 201);
      c.UpperBound = bytes.Integer({0, 199}, -2, 201);
      c.Length = bytes.Integer({0, 199}, -2, 201);
      if (kFunction == Function::GriffithsPredictor) {
        // INT_MAX steps per sample is too slow to fuzz; it has its own test.
        const int s = bytes.Integer({0, 1, 2, kMaxSteps}, -3, 60);
        c.StepsAhead = s > kMaxSteps ? kMaxSteps : s < -kMaxSteps && s != INT_MIN ? -kMaxSteps : s;
      }
      break;
  }
  c.Count = bytes.Count(c.Length, kMaxCount);
  return c;
}

// Rough multiply-adds per computed sample.
long long WorkPerSample(const CallCase& c) {
  if (adversarial::OutsideWorkingArrays(c)) return 1;
  const long long taps = c.Length > 0 ? c.Length : 0;
  switch (kFunction) {
    case Function::GriffithsPredictor:
      return 1 + 3 * taps + (c.StepsAhead > 0 ? c.StepsAhead * (2 * taps + 1) : 0);
    case Function::GriffithsDominantCycle: {
      const long long periods = c.LowerBound <= c.UpperBound
                                    ? static_cast<long long>(c.UpperBound) - c.LowerBound + 1
                                    : 0;
      return 1 + 3 * taps + periods * (taps + 1);
    }
    default: return 1;
  }
}

long long ReferenceTrigPerSample(const CallCase& c) {
  if (kFunction != Function::GriffithsDominantCycle || adversarial::OutsideWorkingArrays(c) ||
      c.LowerBound > c.UpperBound)
    return 0;
  return (static_cast<long long>(c.UpperBound) - c.LowerBound + 1) * c.Length;
}

// The leading entries that are placeholders rather than results: all of them
// for arguments outside the working arrays.
long long WarmUp(const CallCase& c) {
  if (adversarial::OutsideWorkingArrays(c)) return c.Count;
  switch (kFunction) {
    case Function::Highpass:
    case Function::SuperSmoother: return 2;
    case Function::SimplePredictor: return 3;
    default: return c.Length;
  }
}

// What the reference comparisons of one run covered.
struct Tally {
  long long inputs = 0;
  long long inputs_with_computed = 0;
  long long computed = 0;
  // The dominant cycle's computed entries behind which a power response
  // was scanned (some period, Length 1 or more), and those of them at Length
  // 41 or more, where a budget counted per sample once left only warm-up.
  long long scanned = 0;
  long long scanned_long = 0;
};
Tally tally;

void PrintTally() {
  std::fprintf(stderr, "compared: %lld inputs, %lld with computed entries; computed entries %lld",
               tally.inputs, tally.inputs_with_computed, tally.computed);
  if (kFunction == Function::GriffithsDominantCycle)
    std::fprintf(stderr, ", behind a power scan %lld, at Length 41 or more %lld", tally.scanned,
                 tally.scanned_long);
  std::fprintf(stderr, "\n");
}

std::uint32_t Bits(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

[[noreturn]] void Fail(const CallCase& c, const char* what, int index, float got, float want) {
  std::fprintf(stderr, "contract broken: %s: %s at entry %d: got 0x%08x, want 0x%08x\n",
               adversarial::Describe(c).c_str(), what, index, static_cast<unsigned>(Bits(got)),
               static_cast<unsigned>(Bits(want)));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(PrintTally);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzBytes bytes(data, size);
  CallCase c = DrawCase(bytes);
  if (c.Count > 0) {
    const long long per_sample = WorkPerSample(c);
    if (c.Count * per_sample > kWorkBudget) {
      // Still past the warm-up, so that computed samples are reached.
      const long long fits = kWorkBudget / per_sample;
      const long long floor = c.Length >= 0 && c.Length < c.Count ? c.Length + 2 : 1;
      c.Count = static_cast<int>(fits > floor ? fits : floor < c.Count ? floor : c.Count);
    }
  }
  const std::vector<float> series = bytes.Series(c.Count);
  const std::size_t n = series.size();

  // Exact-size blocks: one float past either end is in AddressSanitizer's
  // red zone. For Count <= 0 both are zero-size blocks.
  float* Input = static_cast<float*>(std::malloc(n * sizeof(float)));
  float* Output = static_cast<float*>(std::malloc(n * sizeof(float)));
  if (n > 0 && (Input == nullptr || Output == nullptr)) std::abort();
  if (n > 0) std::memcpy(Input, series.data(), n * sizeof(float));
  // A signalling-NaN pattern that no written entry can carry: computed NaNs
  // are quiet, and SuperSmoother's two copied entries differ from it.
  std::uint32_t unwritten = 0x7FA5A5A5u;
  while ((n > 0 && Bits(series[0]) == unwritten) || (n > 1 && Bits(series[1]) == unwritten))
    unwritten += 0x00010101u;
  for (std::size_t i = 0; i < n; ++i) std::memcpy(&Output[i], &unwritten, sizeof unwritten);

  adversarial::Run(testing_support::LinkedApi(), c, Input, Output);

  for (std::size_t i = 0; i < n; ++i) {
    const int at = static_cast<int>(i);
    if (Bits(Input[i]) != Bits(series[i])) Fail(c, "Input changed", at, Input[i], series[i]);
    if (Bits(Output[i]) == unwritten) Fail(c, "Output entry not written", at, Output[i], 0.0f);
    if (adversarial::OutsideWorkingArrays(c) && Bits(Output[i]) != 0u)
      Fail(c, "out-of-range arguments must give +0.0", at, Output[i], 0.0f);
  }

  if (n > 0) {
    // The reference evaluates its cosines and sines only past the warm-up,
    // so the budget is spent on computed samples alone: at least one of them
    // is always compared when the call has any.
    CallCase prefix = c;
    const long long warm_up = WarmUp(c);
    const long long trig = ReferenceTrigPerSample(c);
    if (trig > 0 && (prefix.Count - warm_up) * trig > kReferenceTrigBudget) {
      const long long fits = kReferenceTrigBudget / trig;
      prefix.Count = static_cast<int>(warm_up + (fits > 1 ? fits : 1));
    }
    const std::vector<float> want = adversarial::Reference(prefix, series.data());
    for (int i = 0; i < prefix.Count; ++i) {
      const bool both_nan = Output[i] != Output[i] && want[i] != want[i];
      if (!both_nan && Bits(Output[i]) != Bits(want[i]))
        Fail(c, "differs from the literal reference", i, Output[i], want[i]);
    }
    const long long computed = prefix.Count > warm_up ? prefix.Count - warm_up : 0;
    tally.computed += computed;
    tally.inputs_with_computed += computed > 0;
    if (kFunction == Function::GriffithsDominantCycle && trig > 0) {
      tally.scanned += computed;
      if (c.Length >= 41) tally.scanned_long += computed;
    }
  }
  ++tally.inputs;
  std::free(Input);
  std::free(Output);
  return 0;
}
