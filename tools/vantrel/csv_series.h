// Reading one numeric column out of a CSV text.
//
// The first non-blank row is a header when any of its cells is not a number.
// Every row must have as many cells as the first. Cells may be quoted
// ("a,b", with "" for a quote) but may not span lines. Blank lines are
// skipped; line numbers in messages count every physical line from 1.
#ifndef VANTREL_TOOLS_CSV_SERIES_H
#define VANTREL_TOOLS_CSV_SERIES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_cli {

struct CsvSeries {
  std::optional<std::string_view> header;  // verbatim, without its line end
  std::vector<std::string_view> rows;      // verbatim data rows, same order
  std::vector<float> values;               // the chosen column of each row
};

// Reads the whole of a file, or of standard input for "" or "-". The result
// owns the bytes that CsvSeries views point into.
std::string ReadAllInput(const std::string& path);

// The name messages use for a path: the path itself, or "<stdin>".
std::string InputName(const std::string& path);

// Parses text (named `name` in messages) and picks the column: `column` is a
// header name (exact, else case-insensitive) or a 1-based number; empty
// means a column named "close" or "value" (case-insensitive), else the last
// column that holds a number in the first data row. Throws InputError with
// "name:line: ..." for a cell that is not a number, a missing column, an
// empty input, a ragged row or more rows than a 32-bit count.
CsvSeries ParseCsvSeries(std::string_view text, const std::string& name,
                         const std::string& column);

}  // namespace vantrel_cli

#endif
