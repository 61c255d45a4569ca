/*
 * Checks a run's options, sends it down one of two paths and names its result columns. RunSeries
 * tests the options against each other before it calls RunFollow or RunWhole, so a refused
 * combination ends there. RunWhole calls ResultNames once its reader knows the layout, and
 * HeaderCell later for each name it writes.
 */
#include "run_series.h"

#include <algorithm>

#include "tool_error.h"

namespace vantrel_cli {
namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// `name`, or with "-2", "-3", ... the first that is not taken.
std::string Unused(const std::string& name, const std::vector<std::string>& taken) {
  if (!Contains(taken, name)) return name;
  for (int suffix = 2;; ++suffix) {
    const std::string candidate = name + "-" + std::to_string(suffix);
    if (!Contains(taken, candidate)) return candidate;
  }
}

}  // namespace

// The name must not be empty, since front() and back() are read; RunSeries refuses an empty
// --name. Quotes inside are doubled: a"b becomes "a""b".
std::string HeaderCell(const std::string& name, char delimiter) {
  const bool plain = name.find(delimiter) == std::string::npos &&
                     name.find('"') == std::string::npos && name.front() != ' ' &&
                     name.back() != ' ' && name.front() != '\t' && name.back() != '\t';
  if (plain) return name;
  std::string cell = "\"";
  for (char c : name) {
    cell += c;
    if (c == '"') cell += '"';
  }
  return cell + "\"";
}

std::vector<std::string> ResultNames(const Function& function, const ParameterValues& parameters,
                                     const DataOptions& data, const CsvReader& reader) {
  const std::vector<std::size_t>& columns = reader.layout().columns;
  const std::vector<std::string>& given = data.names;
  if (!given.empty() && given.size() != 1 && given.size() != columns.size()) {
    throw UsageError("--name is given " + std::to_string(given.size()) + " times for " +
                     std::to_string(columns.size()) + " columns: give it once, or once per "
                     "column");
  }
  const std::vector<std::string> periods = RowValueNames(function, parameters);
  // Starts with the input's own columns and grows with each result, so a later result cannot
  // repeat an earlier one's name.
  std::vector<std::string> taken = reader.names();
  std::vector<std::string> names;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const bool own = given.size() == columns.size();
    std::string base = own ? given[k] : given.empty() ? function.subcommand : given[0];
    const bool several = columns.size() > 1;
    for (const std::string& period : periods) {
      // Without --name the period already is the full name. With --name x, period 10 and one
      // column the result is x_10; with columns a and b sharing that --name it is x_10_a and
      // x_10_b.
      std::string name = period.empty() ? base : given.empty() ? period : base + "_" + period;
      if (several && !own) name += "_" + reader.ColumnName(columns[k]);
      // A name the user chose in full is refused on a clash and not altered; names built from a
      // default or a period get a suffix instead.
      if (!given.empty() && period.empty()) {
        if (Contains(taken, name)) {
          throw UsageError("--name " + name + ": the input already has a column of that name");
        }
      } else {
        name = Unused(name, taken);
      }
      taken.push_back(name);
      names.push_back(name);
    }
  }
  return names;
}

void RunSeries(const Function& function, const ParameterValues& parameters,
               const DataOptions& data) {
  // The only check that depends on the function; the ones after it concern the data options alone.
  CheckParameters(function, parameters, data.raw);
  for (const std::string& name : data.names) {
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos) {
      throw UsageError("--name may be neither empty nor hold a line break");
    }
  }
  if (!data.state.empty() && !data.follow) {
    throw UsageError("--state keeps a --follow run's place; it needs --follow");
  }
  if (data.follow) {
    if (data.csv.missing == MissingPolicy::kPropagate) {
      throw UsageError(
          "--missing propagate is not available with --follow: the stream library refuses "
          "NaN and infinite samples (use --missing raise or --missing previous)");
    }
    if (!data.output.empty() && data.output != "-" && data.state.empty()) {
      throw UsageError(
          "--output with --follow needs --state, which records how much of the file is "
          "written; without it, redirect standard output instead");
    }
    RunFollow(function, parameters, data);
    return;
  }
  RunWhole(function, parameters, data);
}

}  // namespace vantrel_cli
