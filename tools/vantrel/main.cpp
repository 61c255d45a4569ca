// vantrel: the library's five functions over a column of a CSV file.
#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cstdio>
#include <system_error>
#include <vector>

#include "demo.h"
#include "output_file.h"
#include "run_series.h"
#include "series_functions.h"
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

struct Subcommand {
  const FunctionInfo* function;
  CLI::App* app;
  Parameters parameters;
  DataOptions data;
};

void AddFunctionOptions(Subcommand& s) {
  const FunctionInfo& f = *s.function;
  CLI::App& app = *s.app;
  Parameters& p = s.parameters;
  if (f.takes_period) {
    p.period = f.default_period;
    app.add_option("--period", p.period, "Cut-off period in samples")
        ->check(kInt32)
        ->capture_default_str();
  }
  if (f.takes_bounds) {
    const bool scans = f.function == SeriesFunction::kDominantCycle;
    app.add_option("--lower", p.lower,
                   scans ? "Shortest period scanned, and the smoother's period"
                         : "Period of the smoothing (low-pass) stage")
        ->check(kInt32)
        ->capture_default_str();
    app.add_option("--upper", p.upper,
                   scans ? "Longest period scanned, and the highpass period"
                         : "Period of the highpass stage")
        ->check(kInt32)
        ->capture_default_str();
    app.add_option("--length", p.length, "Number of adaptive coefficients, 0 to 199")
        ->check(kInt32)
        ->capture_default_str();
  }
  if (f.takes_steps_ahead) {
    app.add_option("--steps-ahead", p.steps_ahead,
                   "Samples to extrapolate ahead (below 1 gives 0 everywhere)")
        ->check(kInt32)
        ->capture_default_str();
  }
  app.add_option("file", s.data.input, "CSV file to read; standard input if absent or -");
  app.add_option("--column,-c", s.data.column,
                 "Column to use: a header name or a 1-based number\n"
                 "(default: a column named close or value, else the last numeric one)");
  app.add_option("--output,-o", s.data.output,
                 "File to write, whole or not at all (default: standard output)");
  std::string footer =
      "Reads CSV (the first row is a header if any of its cells is not a number) and writes\n"
      "the input's columns followed by a column named ";
  footer += f.name;
  footer += ", with a header row if the input has one.";
  app.footer(footer);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Bit-exact signal-processing functions over a column of a CSV series.",
               "vantrel"};
  app.set_version_flag("--version", VANTREL_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Start with 'vantrel demo'. 'vantrel SUBCOMMAND --help' shows each one's options.");

  std::vector<Subcommand> subcommands;
  subcommands.reserve(AllFunctions().size());
  for (const FunctionInfo& f : AllFunctions()) {
    subcommands.push_back({&f, app.add_subcommand(f.name, f.summary), Parameters(), {}});
    AddFunctionOptions(subcommands.back());
  }
  bool demo_csv = false;
  CLI::App* demo = app.add_subcommand(
      "demo", "Every function on a built-in series whose cycle drifts; prints a short table.");
  demo->add_flag("--csv", demo_csv, "Write every sample and every result as CSV instead");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  try {
    if (demo->parsed()) {
      OutputFile out("");
      RunDemo(demo_csv, out);
      out.Commit();
      return 0;
    }
    for (const Subcommand& s : subcommands) {
      if (s.app->parsed()) RunSeries(*s.function, s.parameters, s.data);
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
