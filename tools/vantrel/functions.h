// The functions as the tool offers them, read from the stream library's
// function table: one subcommand each, its options, their defaults and
// ranges, and the batch call that computes a whole column.
#ifndef VANTREL_TOOLS_FUNCTIONS_H
#define VANTREL_TOOLS_FUNCTIONS_H

#include <array>
#include <string>
#include <vector>

#include "vantrel_stream.h"

namespace vantrel_cli {

// Parameter values in the table's order (the order of the batch call).
using ParameterValues = std::array<int, VANTREL_MAX_PARAMETERS>;

struct Function {
  int index;  // a VantrelFunction, the table index vantrel_open takes
  const VantrelFunctionInfo* info;
  std::string subcommand;  // the table name with '-' for '_'
};

// Every function of the table, in its order. Throws std::logic_error for an
// entry of more parameters than the library takes.
const std::vector<Function>& AllFunctions();

// "--" and the parameter's name with '-' for '_': "--steps-ahead".
std::string OptionName(const VantrelParameterInfo& parameter);

ParameterValues Defaults(const Function& function);

// A range as people read it: "any", "1 or more", "0 to 199".
std::string RangeText(int minimum, int maximum);

// The warm-up as a count: "2", "length", "2 + length".
std::string WarmupText(const VantrelFunctionInfo& info);

// Throws UsageError with the reason for values outside the table's range
// (or, with raw, outside its raw range) and for bounds out of order (which
// raw lets through, as the library defines a result for them).
void CheckParameters(const Function& function, const ParameterValues& values, bool raw);

// Values per output row: 1 for the functions of one output.
int OutputWidth(const Function& function, const ParameterValues& values);

// The names of an output row's values: {""} for a row of one value (named
// after the function), else the table's prefix and each period ("power_10").
std::vector<std::string> RowValueNames(const Function& function, const ParameterValues& values);

// input[0 .. count-1] through the stream library's batch form (vantrel_run)
// into output[0 .. count x width - 1], row-major. Throws InputError when the
// library cannot compute it (out of memory).
void Compute(const Function& function, const ParameterValues& values, const float* input,
             int count, float* output);

// One sample to each of many streams (of one output value each); returns
// VANTREL_OK or the first failing status, with every stream's own in
// statuses.
VantrelStatus UpdateEach(VantrelStream* const* streams, const float* samples, int count,
                         float* outputs, VantrelStatus* statuses);

}  // namespace vantrel_cli

#endif
