// vantrel: the library's functions over a column of a CSV file.
#include <CLI/CLI.hpp>

#include <charconv>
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
      long long value = 0;
      const char* end = text.data() + text.size();
      const std::from_chars_result r = std::from_chars(text.data(), end, value);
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

struct Subcommand {
  const Function* function = nullptr;
  CLI::App* app = nullptr;
  ParameterValues parameters{};
  DataOptions data;
  std::string missing = "raise";
  std::string delimiter;
  bool header = false;
  bool no_header = false;
};

void AddFunctionOptions(Subcommand& s) {
  const VantrelFunctionInfo& info = *s.function->info;
  CLI::App& app = *s.app;
  s.parameters = Defaults(*s.function);
  for (int i = 0; i < info.parameter_count; ++i) {
    const VantrelParameterInfo& p = info.parameters[i];
    const std::string help = std::string(p.description) + "; " +
                             RangeText(p.minimum, p.maximum) + ", with --raw " +
                             RangeText(p.raw_minimum, p.raw_maximum);
    app.add_option(OptionName(p), s.parameters[i], help)->check(kInt32)->capture_default_str();
  }
  app.add_option("file", s.data.input, "CSV file to read; standard input if absent or -");
  app.add_option("--column,-c", s.data.csv.column,
                 "Column to use: a header name or a 1-based number\n"
                 "(default: the column named close, adj close or value)");
  app.add_option("--output,-o", s.data.output,
                 "File to write, whole or not at all (default: standard output)");
  app.add_option("--name", s.data.name,
                 "Name of the result column (default: the subcommand, with -2, -3, ...\n"
                 "added if the input already has a column of that name)");
  app.add_option("--delimiter", s.delimiter,
                 "Cell delimiter: , ; or tab (default: detected from the first line)")
      ->check(kDelimiter);
  CLI::Option* header =
      app.add_flag("--header", s.header, "The first row is a header, whatever it holds");
  CLI::Option* no_header =
      app.add_flag("--no-header", s.no_header, "The first row is data, whatever it holds");
  header->excludes(no_header);
  app.add_option("--missing", s.missing,
                 "Empty, NA, N/A, NaN, null and infinite values: raise (stop with file:line),\n"
                 "previous (carry the last value forward) or propagate (pass them to the\n"
                 "library as they are; not with --follow)")
      ->check(CLI::IsMember({"raise", "previous", "propagate"}))
      ->capture_default_str();
  app.add_flag("--raw", s.data.raw,
               "Accept the raw ranges and give the library's own result for them");
  app.add_flag("--follow", s.data.follow,
               "Read line by line and write each result row as soon as its input row\n"
               "has arrived, flushed, through the stream library (same bits)");
  std::string footer =
      "Reads CSV (comma, semicolon or tab; the first row is a header when it holds text\n"
      "above numbers) and writes the input's rows with the result appended, and a header\n"
      "row if the input has one.\nWarm-up: ";
  footer += info.warmup_text;
  footer += ".\nOutput: ";
  footer += info.scale_text;
  footer += ".";
  app.footer(footer);
}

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
}

// CLI11 would call an unknown word an unexpected argument; say what it is
// and what there is instead.
bool UnknownSubcommand(int argc, char** argv, const std::vector<std::string>& names) {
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
    subcommands.reserve(AllFunctions().size());
    for (const Function& f : AllFunctions()) {
      Subcommand s;
      s.function = &f;
      s.app = app.add_subcommand(f.subcommand, f.info->summary);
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

  if (UnknownSubcommand(argc, argv, names)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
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
      out.Commit();
      return 0;
    }
    for (Subcommand& s : subcommands) {
      if (!s.app->parsed()) continue;
      FinishOptions(s);
      RunSeries(*s.function, s.parameters, s.data);
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "vantrel %s: %s\n", app.get_subcommands().front()->get_name().c_str(),
                 e.what());
    return 2;
  } catch (const std::exception& e) {  // InputError, or out of memory
    std::fprintf(stderr, "vantrel: %s\n", e.what());
    return 1;
  }
  return 0;
}
