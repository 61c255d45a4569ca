// vantrel: the library's functions over a column of a CSV file.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "demo.h"
#include "functions.h"
#include "list.h"
#include "output_file.h"
#include "run_series.h"
#include "tool_error.h"

namespace {

using namespace vantrel_cli;

// The library takes 32-bit integers; a wider value is refused, not wrapped.
const CLI::Validator kInt32(
    [](std::string& text) -> std::string {
      // A validator returns an empty string to accept and a message to refuse. Parsing goes into a
      // long long so that 2147483648 is read in full and then fails the range test; a number too
      // wide even for that comes back with an error code.
      long long value = 0;
      const char* end = text.data() + text.size();
      const std::from_chars_result r = std::from_chars(text.data(), end, value);
      // r.ptr must reach the end, or "12x" would pass as 12. from_chars accepts neither a leading
      // + nor leading blanks, and empty text gives an error code.
      if (r.ec != std::errc() || r.ptr != end || value < INT_MIN || value > INT_MAX) {
        return "'" + text + "' is not a whole number from -2147483648 to 2147483647 (32 bits)";
      }
      return std::string();
    },
    "", "int32");

const CLI::Validator kDelimiter(
    [](std::string& text) -> std::string {
      if (text == "," || text == ";" || text == "tab" || text == "\t") return std::string();
      return "'" + text + "' is not a delimiter the tool reads: , ; or tab";
    },
    "DELIMITER", "delimiter");

// One function's command line. CLI11 keeps references to these fields and writes into them during
// the parse, so an object must stay at its address once AddFunctionOptions has run. The strings
// and flags after data hold the options as typed until FinishOptions turns them into settings in
// data; function points into the table and is not owned.
struct Subcommand {
  const Function* function = nullptr;
  CLI::App* app = nullptr;
  ParameterValues parameters{};
  DataOptions data;
  std::string missing = "raise";
  std::string delimiter;
  bool header = false;
  bool no_header = false;
  std::string decimal;
  std::string thousands;
  std::string time_format;
  std::string checkpoint_every;
};

void AddFunctionOptions(Subcommand& s) {
  const VantrelFunctionInfo& info = *s.function->info;
  CLI::App& app = *s.app;
  // The defaults go in before the options are bound: capture_default_str copies the value a field
  // holds at that moment into the help, and a parameter not given keeps it.
  s.parameters = Defaults(*s.function);
  for (int i = 0; i < info.parameter_count; ++i) {
    const VantrelParameterInfo& p = info.parameters[i];
    const std::string help = std::string(p.description) + "; " +
                             RangeText(p.minimum, p.maximum) + ", with --raw " +
                             RangeText(p.raw_minimum, p.raw_maximum);
    // The check covers only the 32-bit width; the parameter's range depends on --raw, which may
    // come later on the command line.
    app.add_option(OptionName(p), s.parameters[i], help)->check(kInt32)->capture_default_str();
  }
  app.add_option("file", s.data.input, "CSV file to read; standard input if absent or -");
  app.add_option("--column,-c", s.data.csv.columns,
                 "Column to use: a header name or a 1-based number; repeat it or give a\n"
                 "comma list for several, each with its own result columns\n"
                 "(default: the column named close, adj close or value)")
      ->delimiter(',')
      // One value an occurrence, so that the file after it stays the file.
      ->allow_extra_args(false);
  app.add_option("--output,-o", s.data.output,
                 "File to write, whole or not at all (default: standard output)");
  app.add_option("--name", s.data.names,
                 "Name of the result column (default: the subcommand, with -2, -3, ...\n"
                 "added if the input already has a column of that name); with several\n"
                 "columns, once for all (<name>_<column>) or once per column")
      ->allow_extra_args(false);
  app.add_option("--delimiter", s.delimiter,
                 "Cell delimiter: , ; or tab (default: detected from the first line)")
      ->check(kDelimiter);
  CLI::Option* header =
      app.add_flag("--header", s.header, "The first row is a header, whatever it holds");
  CLI::Option* no_header =
      app.add_flag("--no-header", s.no_header, "The first row is data, whatever it holds");
  // CLI11 refuses the two together, so FinishOptions can apply them one after the other without a
  // rule for which wins.
  header->excludes(no_header);
  app.add_option("--missing", s.missing,
                 "Empty, NA, N/A, NaN, null and infinite values: raise (stop with file:line),\n"
                 "previous (carry the last value forward) or propagate (pass them to the\n"
                 "library as they are; not with --follow)")
      ->check(CLI::IsMember({"raise", "previous", "propagate"}))
      ->capture_default_str();
  app.add_option("--by", s.data.csv.by,
                 "Column of symbols: one series per value, each computed on its own,\n"
                 "rows stacked or interleaved, written back in the input's order");
  CLI::Option* time = app.add_option(
      "--time", s.data.csv.time,
      "Time column (default: a column named date, time, datetime or timestamp, else\n"
      "a first column of ISO 8601 dates); newest-first rows are computed oldest first");
  CLI::Option* no_time =
      app.add_flag("--no-time", s.data.csv.no_time, "Take the rows in the order they stand");
  time->excludes(no_time);
  app.add_option("--time-format", s.time_format,
                 "How the time cells read: iso, unix, day-first (31.12.2020, 31/12/2020)\n"
                 "or month-first (12/31/2020) (default: from the cells)")
      ->check(CLI::IsMember({"iso", "unix", "day-first", "month-first"}));
  app.add_option("--decimal", s.decimal,
                 "Decimal mark: . or , (with a comma, '.' reads as a thousands mark)")
      ->check(CLI::IsMember({".", ","}));
  app.add_option("--thousands", s.thousands,
                 "Thousands mark: , . ' or space (default: none)")
      ->check(CLI::IsMember({",", ".", "'", " ", "space"}));
  app.add_flag("--raw", s.data.raw,
               "Accept the raw ranges and give the library's own result for them");
  app.add_flag("--follow", s.data.follow,
               "Row by row through the stream library (same bits): each result written\n"
               "as soon as no further input is waiting; a FILE is followed as it grows\n"
               "(reopened when truncated or replaced) until SIGINT or SIGTERM");
  app.add_option("--state", s.data.state,
                 "With --follow: keep the run's place in this file, and continue from it\n"
                 "when it exists (every symbol's state, the input position, the output's\n"
                 "length), so that --output ends byte for byte as an unbroken run's");
  app.add_option("--checkpoint-every", s.checkpoint_every,
                 "With --state: save it every N rows, or every Ns seconds (default 10000)");
  std::string footer =
      "Reads CSV (comma, semicolon or tab; the first row is a header when it holds text\n"
      "above numbers) and writes the input's rows with the results appended, and a header\n"
      "row if the input has one. Rows are samples, taken as equally spaced whatever their\n"
      "times; a time column only says which way the file runs.\nWarm-up: ";
  footer += info.warmup_text;
  footer += ".\nOutput: ";
  footer += info.scale_text;
  footer += ".";
  app.footer(footer);
}

// Turns the option text of s into CsvOptions and checkpoint settings. It has to run after the
// parse and before RunSeries, and throws UsageError for what the checks on single options cannot
// see. An option left out leaves its setting as it was, except missing, which is assigned either
// way.
void FinishOptions(Subcommand& s) {
  CsvOptions& csv = s.data.csv;
  if (s.delimiter == "tab" || s.delimiter == "\t") {
    csv.delimiter = '\t';
  } else if (!s.delimiter.empty()) {
    csv.delimiter = s.delimiter[0];
  }
  if (s.header) csv.header = HeaderMode::kPresent;
  if (s.no_header) csv.header = HeaderMode::kAbsent;
  csv.missing = s.missing == "previous"    ? MissingPolicy::kPrevious
                : s.missing == "propagate" ? MissingPolicy::kPropagate
                                           : MissingPolicy::kRaise;
  // A decimal comma brings the dot along as thousands mark, so 1.234,5 stands for 1234.5. This
  // comes before --thousands, which can then replace the dot, for example with a space.
  if (s.decimal == ",") {
    csv.marks.decimal = ',';
    csv.marks.thousands = '.';
  }
  if (!s.thousands.empty()) {
    csv.marks.thousands = s.thousands == "space" ? ' ' : s.thousands[0];
    // --decimal , with --thousands , would leave no way to tell the two marks apart, so it ends
    // here.
    if (csv.marks.thousands == csv.marks.decimal) {
      throw UsageError("--thousands " + s.thousands + " is the decimal mark; give --decimal , "
                       "for a decimal comma");
    }
  }
  if (!s.time_format.empty()) {
    csv.time_format_given = TimeFormByName(s.time_format, csv.time_format);
  }
  if (!s.checkpoint_every.empty()) {
    const std::string& text = s.checkpoint_every;
    // "30s" gives seconds and the number 30; "500" gives rows and 500. A lone "s" leaves an empty
    // number, which is tested first below, before end is looked at.
    const bool seconds = text.back() == 's';
    const std::string number = seconds ? text.substr(0, text.size() - 1) : text;
    char* end = nullptr;
    const double value = number.empty() ? 0 : std::strtod(number.c_str(), &end);
    const bool whole = number.find_first_not_of("0123456789") == std::string::npos;
    // Written as !(value > 0) so that NaN is refused too. The upper bound refuses infinity and
    // keeps the cast to long long in range. Seconds may have a fraction, as in 2.5s, while rows
    // must be digits only, so 2.5 fails.
    if (number.empty() || end != number.c_str() + number.size() || !(value > 0) ||
        value > 1e12 || (!seconds && !whole)) {
      throw UsageError("--checkpoint-every " + text + " is neither a count of rows (10000) nor "
                       "of seconds (30s) above 0");
    }
    if (seconds) {
      s.data.checkpoints.seconds = value;
    } else {
      s.data.checkpoints.rows = static_cast<long long>(value);
    }
    if (s.data.state.empty()) throw UsageError("--checkpoint-every needs --state");
  }
}

// CLI11 would call an unknown word an unexpected argument; say what it is
// and what there is instead.
bool UnknownSubcommand(int argc, char** argv, const std::vector<std::string>& names) {
  // Only the first argument that does not start with a dash is judged, since the words after a
  // subcommand belong to it, such as a file name. With no such argument the result is false and
  // the parse decides.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    for (const std::string& name : names) {
      if (name == argv[i]) return false;
    }
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "vantrel: unknown subcommand '%s'; the subcommands are %s\n", argv[i],
                 list.c_str());
    return true;
  }
  return false;
}

}  // namespace

// Builds the parser from the function table, parses, then runs the one chosen subcommand. The exit
// code is 0 for success, help and version, 2 for a wrong command line and 1 for other failures
// caught here.
int main(int argc, char** argv) {
  CLI::App app{"Bit-exact signal-processing functions over a column of a CSV series.",
               "vantrel"};
  app.set_version_flag("--version", VANTREL_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Start with 'vantrel demo'. 'vantrel list' shows every function with its defaults and\n"
      "ranges; 'vantrel SUBCOMMAND --help' shows each one's options.");

  std::vector<Subcommand> subcommands;
  std::vector<std::string> names;
  try {
    // The options hold references into the vector's elements. With room for all functions
    // reserved, push_back does not reallocate; without it the parse would write into freed memory.
    subcommands.reserve(AllFunctions().size());
    for (const Function& f : AllFunctions()) {
      Subcommand s;
      s.function = &f;
      s.app = app.add_subcommand(f.subcommand, f.info->summary);
      // Moved into place first; binding the options to the local s would leave them referring to
      // an object that ends with this pass.
      subcommands.push_back(std::move(s));
      AddFunctionOptions(subcommands.back());
      names.push_back(f.subcommand);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrel: %s\n", e.what());
    return 1;
  }
  bool list_json = false;
  CLI::App* list = app.add_subcommand(
      "list", "Every function with its parameters, defaults, ranges, warm-up and output.");
  list->add_flag("--json", list_json, "Every field of the function table, as JSON");
  bool demo_csv = false;
  CLI::App* demo = app.add_subcommand(
      "demo", "Every function on a built-in series whose cycle drifts; prints a short table.");
  demo->add_flag("--csv", demo_csv, "Write every sample and every result as CSV instead");
  names.push_back("list");
  names.push_back("demo");

  // After list and demo have joined names, or they would be reported as unknown themselves, and
  // ahead of the parse, whose message this replaces.
  if (UnknownSubcommand(argc, argv, names)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version also arrive as a ParseError; exit prints their text and returns 0.
    // CLI11's other codes are folded into 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  try {
    if (demo->parsed() || list->parsed()) {
      OutputFile out("");
      if (demo->parsed()) {
        RunDemo(demo_csv, out);
      } else {
        RunList(list_json, out);
      }
      // Needed for standard output as well: the destructor does not write out the buffer, so a
      // short listing would be lost.
      out.Commit();
      return 0;
    }
    for (Subcommand& s : subcommands) {
      if (!s.app->parsed()) continue;
      FinishOptions(s);
      RunSeries(*s.function, s.parameters, s.data);
    }
  } catch (const UsageError& e) {
    // front() exists because this block is reached only after a parse that found a subcommand.
    std::fprintf(stderr, "vantrel %s: %s\n", app.get_subcommands().front()->get_name().c_str(),
                 e.what());
    return 2;
  } catch (const std::exception& e) {  // InputError, or out of memory
    std::fprintf(stderr, "vantrel: %s\n", e.what());
    return 1;
  }
  return 0;
}
