// One subcommand's whole run: read the CSV, call the function, write the
// input's rows with the result column appended.
#ifndef VANTREL_TOOLS_RUN_SERIES_H
#define VANTREL_TOOLS_RUN_SERIES_H

#include <string>

#include "series_functions.h"

namespace vantrel_cli {

struct DataOptions {
  std::string input;   // "" or "-" is standard input
  std::string column;  // "" picks the default column
  std::string output;  // "" or "-" is standard output
};

// Throws UsageError or InputError; writes nothing on either.
void RunSeries(const FunctionInfo& function, const Parameters& parameters,
               const DataOptions& data);

}  // namespace vantrel_cli

#endif
