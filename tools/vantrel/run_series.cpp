#include "run_series.h"

#include "csv_series.h"
#include "float_text.h"
#include "output_file.h"

namespace vantrel_cli {

void RunSeries(const FunctionInfo& function, const Parameters& parameters,
               const DataOptions& data) {
  CheckLimits(function.function, parameters);
  const std::string text = ReadAllInput(data.input);
  const CsvSeries series = ParseCsvSeries(text, InputName(data.input), data.column);
  const std::vector<float> result = Apply(function.function, parameters, series.values);

  // Opened only now: bad input never creates the output file.
  OutputFile out(data.output);
  if (series.header) {
    out.Write(*series.header);
    out.Write(",");
    out.Write(function.name);
    out.Write("\n");
  }
  for (std::size_t i = 0; i < series.rows.size(); ++i) {
    out.Write(series.rows[i]);
    char* end = out.Reserve(kMaxFloatText + 2);
    *end++ = ',';
    end = FormatFloat(result[i], end);
    *end++ = '\n';
    out.Keep(end);
  }
  out.Commit();
}

}  // namespace vantrel_cli
