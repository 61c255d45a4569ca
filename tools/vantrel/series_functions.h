// The library's five functions as the tool offers them: one subcommand each,
// the parameters it takes, their limits and the call itself.
#ifndef VANTREL_TOOLS_SERIES_FUNCTIONS_H
#define VANTREL_TOOLS_SERIES_FUNCTIONS_H

#include <vector>

namespace vantrel_cli {

enum class SeriesFunction {
  kHighpass,
  kSuperSmoother,
  kSimplePredictor,
  kGriffithsPredictor,
  kDominantCycle
};

struct Parameters {
  int period = 0;
  int lower = 10;
  int upper = 48;
  int length = 40;
  int steps_ahead = 1;
};

struct FunctionInfo {
  SeriesFunction function;
  const char* name;     // the subcommand, and the name of the result column
  const char* summary;  // one line for --help
  bool takes_period;
  int default_period;
  bool takes_bounds;  // --lower, --upper and --length
  bool takes_steps_ahead;
};

const std::vector<FunctionInfo>& AllFunctions();

// Throws UsageError, naming the limit, for parameters outside what the
// library's fixed 200-slot working arrays allow.
void CheckLimits(SeriesFunction function, const Parameters& parameters);

// Input's size must fit a 32-bit count.
std::vector<float> Apply(SeriesFunction function, const Parameters& parameters,
                         const std::vector<float>& input);

}  // namespace vantrel_cli

#endif
