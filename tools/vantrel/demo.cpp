#include "demo.h"

#include <cstdio>
#include <string>

#include "demo_series.h"
#include "float_text.h"
#include "series_functions.h"

namespace vantrel_cli {
namespace {

constexpr int kTableStep = 50;

}  // namespace

void RunDemo(bool csv, OutputFile& out) {
  const DemoSeries series = MakeDemoSeries();
  std::vector<std::vector<float>> results;
  for (const FunctionInfo& f : AllFunctions()) {
    Parameters parameters;
    parameters.period = f.default_period;
    results.push_back(Apply(f.function, parameters, series.values));
  }
  const auto column = [&](SeriesFunction function) -> const std::vector<float>& {
    return results[static_cast<std::size_t>(function)];
  };
  const std::vector<float>& cycle = column(SeriesFunction::kDominantCycle);

  if (csv) {
    std::string header = "sample,period,value";
    for (const FunctionInfo& f : AllFunctions()) header += std::string(",") + f.name;
    out.Write(header + "\n");
    for (std::size_t i = 0; i < series.values.size(); ++i) {
      char line[32 + 7 * kMaxFloatText];
      char* end = line + std::snprintf(line, 40, "%zu,%.2f,", i, series.periods[i]);
      end = FormatFloat(series.values[i], end);
      for (const std::vector<float>& result : results) {
        *end++ = ',';
        end = FormatFloat(result[i], end);
      }
      *end++ = '\n';
      out.Write(std::string_view(line, static_cast<std::size_t>(end - line)));
    }
    return;
  }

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
    std::snprintf(line, sizeof line, "%6zu %8.3f %7.1f %11.0f %9.3f %9.3f %9.3f %10.3f\n", i,
                  series.values[i], series.periods[i], cycle[i],
                  column(SeriesFunction::kHighpass)[i], column(SeriesFunction::kSuperSmoother)[i],
                  column(SeriesFunction::kSimplePredictor)[i],
                  column(SeriesFunction::kGriffithsPredictor)[i]);
    out.Write(line);
  }
  out.Write(
      "\nThe dominant cycle starts at 0 and climbs by at most 2 per sample after the first\n"
      "40 (the adaptive length), then follows the true period. The Griffiths predictor\n"
      "is on the normalized scale, where the signal lies in -1 to 1 (a prediction may\n"
      "stray a little past it); the others are on the scale of the series.\n");
}

}  // namespace vantrel_cli
