// vantrel_run: any function of the table over a whole series, by its index.
// The one place that maps a table index to a batch call; the faces and the
// tests call a function by its index through here.
#include "vantrel.h"
#include "vantrel_stream.h"

#include "batch_functions.h"

namespace {

// The batch functions take any int where the table's raw range is the whole
// int range, so the raw ranges are checked and nothing else.
bool InRawRanges(const VantrelFunctionInfo& f, const int* p) {
  for (int i = 0; i < f.parameter_count; ++i)
    if (p[i] < f.parameters[i].raw_minimum || p[i] > f.parameters[i].raw_maximum) return false;
  return true;
}

}  // namespace

extern "C" VantrelStatus VANTREL_CALL vantrel_run(int function, const int* parameters,
                                                  const float* input, int count, float* output) {
  const VantrelFunctionInfo* f = vantrel_function_info(function);
  if (f == nullptr || count < 0) return VANTREL_BAD_ARGUMENT;
  if (f->parameter_count > 0 && (parameters == nullptr || !InRawRanges(*f, parameters)))
    return VANTREL_BAD_ARGUMENT;
  if (count > 0 && (input == nullptr || output == nullptr)) return VANTREL_BAD_ARGUMENT;
  const int* p = parameters;
  bool complete = true;
  switch (function) {
    case VANTREL_FUNCTION_HIGHPASS:
      Highpass(input, p[0], count, output);
      break;
    case VANTREL_FUNCTION_SUPER_SMOOTHER:
      SuperSmoother(input, p[0], count, output);
      break;
    case VANTREL_FUNCTION_SIMPLE_PREDICTOR:
      complete = vantrel::RunSimplePredictor(input, count, output);
      break;
    case VANTREL_FUNCTION_GRIFFITHS_PREDICTOR:
      complete = vantrel::RunGriffithsPredictor(input, p[0], p[1], p[2], p[3], count, output);
      break;
    case VANTREL_FUNCTION_DOMINANT_CYCLE:
      complete = vantrel::RunGriffithsDominantCycle(input, p[0], p[1], p[2], count, output);
      break;
    case VANTREL_FUNCTION_CYCLE_SPECTRUM:
      complete = vantrel::RunCycleSpectrum(input, p[0], p[1], p[2], count, output);
      break;
    case VANTREL_FUNCTION_CYCLE_DOMINANCE:
      complete = vantrel::RunCycleDominance(input, p[0], p[1], p[2], count, output);
      break;
    default:
      return VANTREL_BAD_ARGUMENT;  // a table entry without a batch form
  }
  return complete ? VANTREL_OK : VANTREL_OUT_OF_MEMORY;
}
