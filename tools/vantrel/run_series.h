// One subcommand's whole run: read the CSV, compute, write the input's rows
// with the result column appended. Either over the whole input at once
// through the batch library, or, with follow, row by row through a stream of
// the stream library, each output row written and flushed as soon as its
// input row has arrived. Both give the same bits.
#ifndef VANTREL_TOOLS_RUN_SERIES_H
#define VANTREL_TOOLS_RUN_SERIES_H

#include <string>
#include <vector>

#include "csv_series.h"
#include "functions.h"

namespace vantrel_cli {

struct DataOptions {
  std::string input;   // "" or "-" is standard input
  std::string output;  // "" or "-" is standard output
  std::string name;    // the result column's name; "" names it after the subcommand
  CsvOptions csv;
  bool raw = false;     // the table's raw ranges instead of its sound ones
  bool follow = false;  // line by line through the stream library
};

// The result column's name: `wanted`, which must not be one of `names`, or
// else the subcommand, with "-2", "-3", ... added if the input already has a
// column of that name (a second run of one subcommand over its own output).
std::string ResultName(const std::string& subcommand, const std::string& wanted,
                       const std::vector<std::string>& names);

// Throws UsageError or InputError; without follow, writes nothing on either.
void RunSeries(const Function& function, const ParameterValues& parameters,
               const DataOptions& data);

}  // namespace vantrel_cli

#endif
