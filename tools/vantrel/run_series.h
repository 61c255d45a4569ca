// One subcommand's whole run: read the CSV, compute, write the input's rows
// with the result columns appended. Either over the whole input at once
// through the batch computation, or, with follow, row by row through the
// stream library, each row's result written as soon as no further input is
// waiting. Both give the same bits.
#ifndef VANTREL_TOOLS_RUN_SERIES_H
#define VANTREL_TOOLS_RUN_SERIES_H

#include <string>
#include <vector>

#include "csv_reader.h"
#include "functions.h"

namespace vantrel_cli {

struct Checkpoints {
  long long rows = 10000;  // every this many rows, when seconds is 0
  double seconds = 0;      // every this many seconds, when above 0
};

struct DataOptions {
  std::string input;               // "" or "-" is standard input
  std::string output;              // "" or "-" is standard output
  std::vector<std::string> names;  // the result columns' names (--name), or none
  CsvOptions csv;
  bool raw = false;     // the table's raw ranges instead of its sound ones
  bool follow = false;  // row by row through the stream library
  std::string state;    // the follower's state file, or ""
  Checkpoints checkpoints;
};

// The names of the result columns, in output order: for each value column,
// each value of the function's output row. One value column: the
// subcommand's name (or the one --name), with "-2", "-3", ... added when the
// input already has a column of that name; several: "<name>_<column>"
// unless --name is given once per column. A row of several values appends
// each period: "power_10", or "power_10_<column>" for several columns.
std::vector<std::string> ResultNames(const Function& function, const ParameterValues& parameters,
                                     const DataOptions& data, const CsvReader& reader);

// The name as a cell of the header row: quoted when it holds the delimiter,
// a quote or a leading or trailing blank.
std::string HeaderCell(const std::string& name, char delimiter);

// Throws UsageError or InputError; without follow, writes nothing on either.
void RunSeries(const Function& function, const ParameterValues& parameters,
               const DataOptions& data);

// The whole input at once (table_run.cpp), and row by row (follow_run.cpp).
void RunWhole(const Function& function, const ParameterValues& parameters,
              const DataOptions& data);
void RunFollow(const Function& function, const ParameterValues& parameters,
               const DataOptions& data);

}  // namespace vantrel_cli

#endif
