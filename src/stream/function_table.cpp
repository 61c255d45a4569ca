// The function table: the one description of every function that the tool,
// the Python and JavaScript packages, the stream classes and the README's
// tables read (or are tested against).
//
// The defaults are one set for all front ends. Both Griffiths functions
// share their front end, so they share (lower 10, upper 48, length 40): the
// band of cycles from 10 to 48 samples (two weeks to about two months of
// daily bars), which the dominant cycle scans, and 40 coefficients, enough
// to resolve the longest of them. The two filters default to the same
// band's edges: Highpass at 48 removes what is slower than the band,
// SuperSmoother at 10 what is faster.
#include <climits>

#include "vantrel.h"
#include "vantrel_stream.h"

namespace {

constexpr int kAny = INT_MIN;
constexpr int kAll = INT_MAX;

const VantrelParameterInfo kHighpassParameters[] = {
    {"period", "cut-off period in samples: cycles longer than it are removed", 48, 1, kAll,
     kAny, kAll},
};

const VantrelParameterInfo kSuperSmootherParameters[] = {
    {"period", "cut-off period in samples: cycles shorter than it are smoothed away", 10, 1,
     kAll, kAny, kAll},
};

const VantrelParameterInfo kGriffithsPredictorParameters[] = {
    {"lower", "SuperSmoother period of the band-limiting stage", 10, 1, kAll, kAny, kAll},
    {"upper", "Highpass period of the band-limiting stage", 48, 1, kAll, kAny, kAll},
    // Length 0 has no coefficients and Length 1 only Coefficients[Length],
    // which never adapts: either predicts 0.0 at every sample.
    {"length", "number of adaptive coefficients (and warm-up samples)", 40, 2,
     VANTREL_MAX_LENGTH, 0, VANTREL_MAX_LENGTH},
    // A computed sample extrapolates steps_ahead times, so its cost grows
    // with steps_ahead: the sound range stops at VANTREL_MAX_STEPS_AHEAD
    // (five of the longest cycles a window can hold), which bounds one
    // sample for every stream opened within these ranges. The raw range is
    // the batch function's: any int.
    {"steps_ahead", "samples to extrapolate ahead", 1, 1, VANTREL_MAX_STEPS_AHEAD, kAny, kAll},
};

const VantrelParameterInfo kDominantCycleParameters[] = {
    {"lower", "shortest period scanned, and the SuperSmoother period", 10, 1,
     VANTREL_MAX_SCANNED_PERIOD, 0, VANTREL_MAX_SCANNED_PERIOD},
    {"upper", "longest period scanned, and the Highpass period", 48, 1,
     VANTREL_MAX_SCANNED_PERIOD, 0, VANTREL_MAX_SCANNED_PERIOD},
    {"length", "number of adaptive coefficients (and warm-up samples)", 40, 0,
     VANTREL_MAX_LENGTH, 0, VANTREL_MAX_LENGTH},
};

constexpr int kNone = -1;

const VantrelFunctionInfo kFunctions[] = {
    {"highpass", "Highpass", "Highpass",
     "Two-pole high-pass filter: removes the trend, keeps cycles shorter than the period.", 1,
     kHighpassParameters, 2, kNone, "the first 2 outputs are +0.0", kNone, kNone,
     VANTREL_SCALE_INPUT, "the input's units, centred on zero", 1, kNone, kNone, nullptr},
    {"super_smoother", "SuperSmoother", "SuperSmoother",
     "Two-pole low-pass filter: smooths away cycles shorter than the period.", 1,
     kSuperSmootherParameters, 2, kNone, "the first 2 outputs are copies of the input", kNone,
     kNone, VANTREL_SCALE_INPUT, "the input's units", 1, kNone, kNone, nullptr},
    {"simple_predictor", "SimplePredictor", "SimplePredictor",
     "Fixed three-tap predictor of the band-limited series (highpass 15, smoother 30).", 0,
     nullptr, 3, kNone, "the first 3 outputs are +0.0", kNone, kNone,
     VANTREL_SCALE_BAND_LIMITED, "the band-limited input's units, centred on zero", 1, kNone, kNone, nullptr},
    {"griffiths_predictor", "GriffithsPredictor", "GriffithsPredictor",
     "Adaptive predictor: the normalized band-limited series, extrapolated ahead.", 4,
     kGriffithsPredictorParameters, 0, 2, "the first length outputs are 0.0", kNone, kNone,
     VANTREL_SCALE_NORMALIZED, "the normalized signal, within about -1 to 1", 1, kNone, kNone, nullptr},
    {"dominant_cycle", "DominantCycle", "GriffithsDominantCycle",
     "Period of the strongest cycle between lower and upper, in samples.", 3,
     kDominantCycleParameters, 0, 2, "the first length outputs are 0.0", 0, 1,
     VANTREL_SCALE_PERIOD, "a period in samples, a whole number from 0 to 199", 1, kNone, kNone, nullptr},
    // The two views of the dominant cycle's powers run its front end and its
    // scan, so they take its parameters, ranges and defaults. They have no
    // export in vantrel.h, whose five are fixed: their batch form is
    // vantrel_run.
    {"cycle_spectrum", "CycleSpectrum", nullptr,
     "Power of every period from lower to upper, the numbers the dominant cycle is chosen from.",
     3, kDominantCycleParameters, 0, 2, "the first length rows are +0.0 in every value", 0, 1,
     VANTREL_SCALE_POWER,
     "0.1 / Denom of each period: 0 or more, +infinity where the response vanishes, NaN "
     "once the coefficients are", kNone, 0,
     1, "power_"},
    {"cycle_dominance", "CycleDominance", nullptr,
     "Share of the scanned power held by the strongest period: 1 for one pure cycle.", 3,
     kDominantCycleParameters, 0, 2, "the first length outputs are +0.0", 0, 1,
     VANTREL_SCALE_SHARE,
     "a share from 1/(upper - lower + 1) to 1; NaN when no power is above 0 or one is NaN", 1,
     kNone, kNone, nullptr},
};

constexpr int kFunctionCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);

}  // namespace

extern "C" int VANTREL_CALL vantrel_function_count(void) { return kFunctionCount; }

extern "C" const VantrelFunctionInfo* VANTREL_CALL vantrel_function_info(int index) {
  return index >= 0 && index < kFunctionCount ? &kFunctions[index] : nullptr;
}
