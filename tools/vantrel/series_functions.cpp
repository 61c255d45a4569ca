/*
 * Ties each subcommand to one library call. AllFunctions describes what a subcommand takes,
 * CheckLimits refuses values that would index past the library's working arrays, and Apply makes
 * the call. Apply tests nothing itself, so CheckLimits must have passed before it runs.
 */
#include "series_functions.h"

#include <string>

#include "tool_error.h"
#include "vantrel.h"

namespace vantrel_cli {
namespace {

constexpr int kLastSlot = 199;  // the Griffiths working arrays have 200 slots

// Both ends count: 0 and 199 pass, -1 and 200 do not.
bool InSlots(int value) { return value >= 0 && value <= kLastSlot; }

}  // namespace

const std::vector<FunctionInfo>& AllFunctions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The values after the summary are takes_period, default_period, takes_bounds and
  // takes_steps_ahead, in that order.
  static const std::vector<FunctionInfo> functions = {
      {SeriesFunction::kHighpass, "highpass",
       "Two-pole high-pass filter: removes the trend, keeps cycles shorter than the period.",
       true, 48, false, false},
      {SeriesFunction::kSuperSmoother, "super-smoother",
       "Two-pole low-pass filter: smooths away cycles shorter than the period.", true, 10,
       false, false},
      {SeriesFunction::kSimplePredictor, "simple-predictor",
       "Fixed three-tap predictor of the band-limited series (highpass 15, smoother 30).",
       false, 0, false, false},
      {SeriesFunction::kGriffithsPredictor, "griffiths-predictor",
       "Adaptive predictor: the normalized band-limited series, extrapolated ahead.", false, 0,
       true, true},
      {SeriesFunction::kDominantCycle, "dominant-cycle",
       "Period of the strongest cycle between --lower and --upper, in samples.", false, 0,
       true, false},
  };
  return functions;
}

void CheckLimits(SeriesFunction function, const Parameters& p) {
  if (function != SeriesFunction::kGriffithsPredictor &&
      function != SeriesFunction::kDominantCycle) {
    return;
  }
  if (!InSlots(p.length)) {
    throw UsageError("--length " + std::to_string(p.length) +
                     " is outside 0 to 199, the number of adaptive coefficients");
  }
  // The range is tested only when something would be scanned: 10 to 200 is refused, while 300 to
  // 200 passes because it scans nothing.
  if (function == SeriesFunction::kDominantCycle && p.lower <= p.upper &&
      !(InSlots(p.lower) && InSlots(p.upper))) {
    throw UsageError("--lower " + std::to_string(p.lower) + " and --upper " +
                     std::to_string(p.upper) +
                     ": the scanned periods must lie in 0 to 199 (a lower above the upper "
                     "scans nothing and gives 0)");
  }
}

std::vector<float> Apply(SeriesFunction function, const Parameters& p,
                         const std::vector<float>& input) {
  const int count = static_cast<int>(input.size());
  // Sized before the call, because the library writes count values through the bare pointer.
  std::vector<float> output(input.size());
  const float* in = input.data();
  float* out = output.data();
  switch (function) {
    case SeriesFunction::kHighpass:
      Highpass(in, p.period, count, out);
      break;
    case SeriesFunction::kSuperSmoother:
      SuperSmoother(in, p.period, count, out);
      break;
    case SeriesFunction::kSimplePredictor:
      SimplePredictor(in, count, out);
      break;
    case SeriesFunction::kGriffithsPredictor:
      GriffithsPredictor(in, p.lower, p.upper, p.length, p.steps_ahead, count, out);
      break;
    case SeriesFunction::kDominantCycle:
      GriffithsDominantCycle(in, p.lower, p.upper, p.length, count, out);
      break;
  }
  return output;
}

}  // namespace vantrel_cli
