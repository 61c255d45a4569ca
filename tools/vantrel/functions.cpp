#include "functions.h"

#include <climits>
#include <stdexcept>

#include "tool_error.h"
#include "vantrel.h"

namespace vantrel_cli {
namespace {

// The batch call of each table index takes the table's parameters in order;
// this is their count, so that a table that grows or reorders fails loudly
// here instead of calling the library with the wrong arguments.
int BatchParameterCount(int index) {
  switch (index) {
    case VANTREL_FUNCTION_HIGHPASS:
    case VANTREL_FUNCTION_SUPER_SMOOTHER:
      return 1;
    case VANTREL_FUNCTION_SIMPLE_PREDICTOR:
      return 0;
    case VANTREL_FUNCTION_GRIFFITHS_PREDICTOR:
      return 4;
    case VANTREL_FUNCTION_DOMINANT_CYCLE:
      return 3;
  }
  return -1;
}

std::string Dashes(const char* name) {
  std::string text = name;
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

}  // namespace

const std::vector<Function>& AllFunctions() {
  static const std::vector<Function> functions = [] {
    std::vector<Function> all;
    const int count = vantrel_function_count();
    for (int i = 0; i < count; ++i) {
      const VantrelFunctionInfo* info = vantrel_function_info(i);
      // Entries without a vantrel.h export (their rows come from
      // vantrel_run) are not this tool's yet.
      if (info != nullptr && info->batch_name == nullptr) continue;
      if (info == nullptr || info->parameter_count != BatchParameterCount(i) ||
          info->parameter_count > VANTREL_MAX_PARAMETERS) {
        throw std::logic_error("the function table's entry " + std::to_string(i) +
                               " is not a batch function this tool knows");
      }
      all.push_back({i, info, Dashes(info->name)});
    }
    return all;
  }();
  return functions;
}

std::string OptionName(const VantrelParameterInfo& parameter) {
  return "--" + Dashes(parameter.name);
}

ParameterValues Defaults(const Function& function) {
  ParameterValues values{};
  for (int i = 0; i < function.info->parameter_count; ++i) {
    values[i] = function.info->parameters[i].default_value;
  }
  return values;
}

std::string RangeText(int minimum, int maximum) {
  if (minimum == INT_MIN && maximum == INT_MAX) return "any";
  if (maximum == INT_MAX) return std::to_string(minimum) + " or more";
  if (minimum == INT_MIN) return std::to_string(maximum) + " or less";
  return std::to_string(minimum) + " to " + std::to_string(maximum);
}

std::string WarmupText(const VantrelFunctionInfo& info) {
  const bool by_parameter =
      info.warmup_parameter >= 0 && info.warmup_parameter < info.parameter_count;
  if (!by_parameter) return std::to_string(info.warmup_fixed);
  const std::string name = Dashes(info.parameters[info.warmup_parameter].name);
  return info.warmup_fixed == 0 ? name : std::to_string(info.warmup_fixed) + " + " + name;
}

void CheckParameters(const Function& function, const ParameterValues& values, bool raw) {
  const VantrelFunctionInfo& info = *function.info;
  for (int i = 0; i < info.parameter_count; ++i) {
    const VantrelParameterInfo& p = info.parameters[i];
    const std::string given = OptionName(p) + " " + std::to_string(values[i]);
    if (raw) {
      if (values[i] < p.raw_minimum || values[i] > p.raw_maximum) {
        throw UsageError(given + " is outside " + RangeText(p.raw_minimum, p.raw_maximum) +
                         ", the range the library is built for, even with --raw (" +
                         p.description + ")");
      }
    } else if (values[i] < p.minimum || values[i] > p.maximum) {
      std::string message = given + " is outside " + RangeText(p.minimum, p.maximum) +
                            ", the range that gives a sound result (" + p.description + ")";
      if (p.raw_minimum <= values[i] && values[i] <= p.raw_maximum) {
        message += "; --raw passes it to the library as it is";
      }
      throw UsageError(message);
    }
  }
  const int low = info.ordered_low;
  const int high = info.ordered_high;
  if (!raw && low >= 0 && high >= 0 && low < info.parameter_count &&
      high < info.parameter_count && values[low] > values[high]) {
    throw UsageError(OptionName(info.parameters[low]) + " " + std::to_string(values[low]) +
                     " is above " + OptionName(info.parameters[high]) + " " +
                     std::to_string(values[high]) +
                     ": nothing would be scanned and every output would be 0; --raw passes "
                     "them to the library as they are");
  }
}

int OutputWidth(const Function&, const ParameterValues&) { return 1; }

std::vector<std::string> RowValueNames(const Function& function, const ParameterValues& values) {
  return std::vector<std::string>(static_cast<std::size_t>(OutputWidth(function, values)), "");
}

void Compute(const Function& function, const ParameterValues& p, const float* in, int count,
             float* out) {
  switch (function.index) {
    case VANTREL_FUNCTION_HIGHPASS:
      Highpass(in, p[0], count, out);
      break;
    case VANTREL_FUNCTION_SUPER_SMOOTHER:
      SuperSmoother(in, p[0], count, out);
      break;
    case VANTREL_FUNCTION_SIMPLE_PREDICTOR:
      SimplePredictor(in, count, out);
      break;
    case VANTREL_FUNCTION_GRIFFITHS_PREDICTOR:
      GriffithsPredictor(in, p[0], p[1], p[2], p[3], count, out);
      break;
    case VANTREL_FUNCTION_DOMINANT_CYCLE:
      GriffithsDominantCycle(in, p[0], p[1], p[2], count, out);
      break;
  }
}

VantrelStatus UpdateEach(VantrelStream* const* streams, const float* samples, int count,
                         float* outputs, VantrelStatus* statuses) {
  VantrelStatus first = VANTREL_OK;
  for (int i = 0; i < count; ++i) {
    statuses[i] = vantrel_update(streams[i], &samples[i], 1, &outputs[i]);
    if (statuses[i] != VANTREL_OK && first == VANTREL_OK) first = statuses[i];
  }
  return first;
}

}  // namespace vantrel_cli
