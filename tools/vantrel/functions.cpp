/*
 * Turns the stream library's function table into what the command line shows and checks:
 * subcommand and option names, defaults, range and warm-up texts. AllFunctions reads the table
 * once, and most of the other functions take one of its entries, with values in the table's order.
 * Ranges are checked in CheckParameters alone; Compute hands its values to the library without a
 * look at them.
 */
#include "functions.h"

#include <climits>
#include <stdexcept>

#include "tool_error.h"

namespace vantrel_cli {
namespace {

std::string Dashes(const char* name) {
  std::string text = name;
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

}  // namespace

const std::vector<Function>& AllFunctions() {
  // The lambda runs on the first call and its result is shared afterwards. Each entry keeps the
  // library's own info pointer and its table index i. If the lambda throws, the static stays unset
  // and the next call tries again.
  static const std::vector<Function> functions = [] {
    std::vector<Function> all;
    const int count = vantrel_function_count();
    for (int i = 0; i < count; ++i) {
      const VantrelFunctionInfo* info = vantrel_function_info(i);
      if (info == nullptr || info->parameter_count < 0 ||
          info->parameter_count > VANTREL_MAX_PARAMETERS) {
        throw std::logic_error("the function table's entry " + std::to_string(i) +
                               " is not one this tool can offer");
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
  // Value-initialised, so the slots past parameter_count are 0 rather than undefined when the
  // whole array goes to the library.
  ParameterValues values{};
  for (int i = 0; i < function.info->parameter_count; ++i) {
    values[i] = function.info->parameters[i].default_value;
  }
  return values;
}

std::string RangeText(int minimum, int maximum) {
  // INT_MIN and INT_MAX stand for no bound: a minimum of INT_MIN and a maximum of 10 give "10 or
  // less".
  if (minimum == INT_MIN && maximum == INT_MAX) return "any";
  if (maximum == INT_MAX) return std::to_string(minimum) + " or more";
  if (minimum == INT_MIN) return std::to_string(maximum) + " or less";
  return std::to_string(minimum) + " to " + std::to_string(maximum);
}

std::string WarmupText(const VantrelFunctionInfo& info) {
  // An index outside the function's parameters means that the warm-up is the fixed count alone.
  // With a parameter, a fixed part of 0 is left out.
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
      // With a range of 1 to 100 and a raw range that starts at 0, the value 0 gets the hint about
      // --raw and -1 does not, as --raw would refuse it too.
      if (p.raw_minimum <= values[i] && values[i] <= p.raw_maximum) {
        message += "; --raw passes it to the library as it is";
      }
      throw UsageError(message);
    }
  }
  const int low = info.ordered_low;
  const int high = info.ordered_high;
  // A negative index means the function has no ordered pair. Equal bounds pass. The comparison
  // comes after the loop, so each value is already known to be in its own range.
  if (!raw && low >= 0 && high >= 0 && low < info.parameter_count &&
      high < info.parameter_count && values[low] > values[high]) {
    throw UsageError(OptionName(info.parameters[low]) + " " + std::to_string(values[low]) +
                     " is above " + OptionName(info.parameters[high]) + " " +
                     std::to_string(values[high]) +
                     ": nothing would be scanned and every output would be 0; --raw passes "
                     "them to the library as they are");
  }
}

int OutputWidth(const Function& function, const ParameterValues& values) {
  return vantrel_output_width(function.index, values.data());
}

std::vector<std::string> RowValueNames(const Function& function, const ParameterValues& values) {
  const VantrelFunctionInfo& info = *function.info;
  const int width = OutputWidth(function, values);
  if (info.column_prefix == nullptr || info.output_span_low < 0 || info.output_span_high < 0) {
    return std::vector<std::string>(static_cast<std::size_t>(width), "");
  }
  std::vector<std::string> names;
  const int low = values[info.output_span_low];
  // A low bound of 10 and a width of 3 give names ending in 10, 11 and 12; the width comes from
  // the library, not from the high bound.
  for (int i = 0; i < width; ++i) names.push_back(info.column_prefix + std::to_string(low + i));
  return names;
}

void Compute(const Function& function, const ParameterValues& values, const float* input,
             int count, float* output) {
  if (OutputWidth(function, values) == 0) return;  // nothing scanned: rows of no values
  const VantrelStatus status = vantrel_run(function.index, values.data(), input, count, output);
  if (status != VANTREL_OK) {
    throw InputError(std::string("the computation failed: ") + vantrel_status_text(status));
  }
}

VantrelStatus UpdateEach(VantrelStream* const* streams, const float* samples, int count,
                         float* outputs, VantrelStatus* statuses) {
  return vantrel_update_each(streams, samples, count, outputs, statuses);
}

}  // namespace vantrel_cli
