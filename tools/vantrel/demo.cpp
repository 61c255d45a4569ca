/*
 * Runs the functions that give one value per sample over the built-in series with their default
 * parameters, then prints the results. RunDemo first fills a table of result columns, addressed by
 * function index, and both output forms read from it. The CSV form writes every sample and returns
 * early; the other writes a fixed-width table of every 50th sample with text around it.
 */
#include "demo.h"

#include <cstdio>
#include <string>

#include "demo_series.h"
#include "float_text.h"
#include "functions.h"

namespace vantrel_cli {
namespace {

constexpr int kTableStep = 50;

}  // namespace

void RunDemo(bool csv, OutputFile& out) {
  const DemoSeries series = MakeDemoSeries();
  // The functions of one value per sample, by table index; a row of many
  // values (the spectrum) has no place in the demo's columns.
  std::vector<std::vector<float>> results(AllFunctions().size());
  std::vector<const Function*> shown;
  for (const Function& f : AllFunctions()) {
    // A skipped function leaves its slot in results empty, so that slot must not be read by
    // sample.
    if (OutputWidth(f, Defaults(f)) != 1) continue;
    shown.push_back(&f);
    std::vector<float> result(series.values.size());
    Compute(f, Defaults(f), series.values.data(), static_cast<int>(series.values.size()),
            result.data());
    results[static_cast<std::size_t>(f.index)] = std::move(result);
  }
  // Uses the enum value as the table index, so it relies on each function's index being equal to
  // its VantrelFunction value.
  const auto column = [&](VantrelFunction function) -> const std::vector<float>& {
    return results[static_cast<std::size_t>(function)];
  };
  const std::vector<float>& cycle = column(VANTREL_FUNCTION_DOMINANT_CYCLE);

  if (csv) {
    std::string header = "sample,period,value";
    // Header and rows both walk shown, which keeps names and values in the same order.
    for (const Function* f : shown) header += "," + f->subcommand;
    out.Write(header + "\n");
    for (std::size_t i = 0; i < series.values.size(); ++i) {
      // Up to 40 bytes for the sample number and period, then room for one formatted float.
      char cell[40 + kMaxFloatText];
      char* end = cell + std::snprintf(cell, 40, "%zu,%.2f,", i, series.periods[i]);
      // FormatFloat writes at end and returns the end of its text, which closes the string's
      // range. Sample 0 starts with "0,15.00,".
      std::string line(cell, FormatFloat(series.values[i], end));
      for (const Function* f : shown) {
        line += ',';
        // Reuses the buffer from its start; line already holds a copy of the earlier text.
        line.append(cell, FormatFloat(results[static_cast<std::size_t>(f->index)][i], cell));
      }
      line += '\n';
      out.Write(line);
    }
    return;
  }

  // Shared by the introduction, the rows and the closing text; snprintf cuts anything beyond 255
  // characters.
  char line[256];
  std::snprintf(line, sizeof line,
                "The built-in series: %zu samples of a cycle whose period drifts from 15 to 35\n"
                "samples and back, on a rising trend with a little noise. Every function with\n"
                "its default parameters; every %dth sample:\n\n",
                series.values.size(), kTableStep);
  out.Write(line);
  out.Write(
      "          series    true    dominant              super-    simple  griffiths-\n"
      "sample    value  period       cycle  highpass  smoother predictor  predictor\n");
  for (std::size_t i = 0; i < series.values.size(); i += kTableStep) {
    // The field widths line up with the headings above, so change both together.
    std::snprintf(line, sizeof line, "%6zu %8.3f %7.1f %11.0f %9.3f %9.3f %9.3f %10.3f\n", i,
                  series.values[i], series.periods[i], cycle[i],
                  column(VANTREL_FUNCTION_HIGHPASS)[i], column(VANTREL_FUNCTION_SUPER_SMOOTHER)[i],
                  column(VANTREL_FUNCTION_SIMPLE_PREDICTOR)[i],
                  column(VANTREL_FUNCTION_GRIFFITHS_PREDICTOR)[i]);
    out.Write(line);
  }
  const Function& dominant = AllFunctions()[VANTREL_FUNCTION_DOMINANT_CYCLE];
  // A negative warmup_parameter means no parameter adds to the fixed part; otherwise it is the
  // index of the default to add.
  const int warmup = dominant.info->warmup_fixed +
                     (dominant.info->warmup_parameter >= 0
                          ? Defaults(dominant)[dominant.info->warmup_parameter]
                          : 0);
  std::snprintf(line, sizeof line,
                "\nThe dominant cycle starts at 0 and climbs by at most 2 per sample after the "
                "first\n%d (the adaptive length), then follows the true period. The Griffiths "
                "predictor\n",
                warmup);
  out.Write(line);
  out.Write(
      "is on the normalized scale, where the signal lies in -1 to 1 (a prediction may\n"
      "stray a little past it); the others are on the scale of the series.\n");
}

}  // namespace vantrel_cli
