// Reading one numeric column out of CSV text as people have it.
//
// A UTF-8 byte-order mark is skipped. The delimiter is the one of comma,
// semicolon and tab that occurs most often (outside quotes) in the first
// non-blank line, comma on a tie; the first line alone decides it, so a run
// that reads line by line decides as a run over the whole text does. The
// first non-blank row is a header when one of its cells is text (neither a
// number nor a missing value) above a cell of the next row that is a number
// or a missing value; a lone first row is a header when any cell is text.
// Every row must have as many cells as the first. Cells may be quoted ("a,b",
// with "" for a quote) but may not span lines. Blank lines are skipped; line
// numbers in messages count every physical line from 1.
#ifndef VANTREL_TOOLS_CSV_SERIES_H
#define VANTREL_TOOLS_CSV_SERIES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_cli {

enum class HeaderMode { kDetect, kPresent, kAbsent };

// What a missing value (an empty cell, NA, N/A, NaN, null in any case) or
// an infinite one becomes.
enum class MissingPolicy {
  kRaise,      // an error naming file and line
  kPropagate,  // passed to the library as it is (NaN for the words)
  kPrevious    // the last value carried forward; a leading gap is an error
};

struct CsvOptions {
  std::string column;  // a header name or a 1-based number; "" picks the default
  char delimiter = 0;  // 0 detects
  HeaderMode header = HeaderMode::kDetect;
  MissingPolicy missing = MissingPolicy::kRaise;
};

// The layout read from the first rows, then each data row's value. Shared by
// the whole-text run and the line-by-line one, so both read alike.
class CsvReader {
 public:
  CsvReader(std::string name, CsvOptions options);

  // Whether the header decision needs the row after `first`: only when the
  // header is detected and `first` has a text cell.
  bool NeedsSecondRow(std::string_view first, long long first_number) const;

  // Settles delimiter, header and column from the first non-blank line (at
  // physical line first_number) and, when there is one, the next non-blank
  // line. Returns whether the first line is a header. Throws UsageError for a
  // column that is not there, InputError for a malformed line.
  bool Start(std::string_view first, long long first_number, const std::string_view* second,
             long long second_number);

  // The chosen cell of a data row as a float, after the missing-value
  // policy. Throws InputError with "name:line: ..." for anything else.
  float Value(std::string_view line, long long number);

  char delimiter() const { return delimiter_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  [[noreturn]] void Fail(long long line, const std::string& message) const;
  [[noreturn]] void Refuse(long long line, const std::string& message) const;
  char Delimiter(std::string_view first) const;
  void Split(char delimiter, std::string_view line, long long number,
             std::vector<std::string_view>& cells) const;
  std::string_view ChosenCell(std::string_view line, long long number);
  std::string ColumnLabel() const;
  void ChooseColumn(long long first_number);

  std::string name_;
  CsvOptions options_;
  char delimiter_ = ',';
  std::vector<std::string> names_;
  std::size_t width_ = 0;
  std::size_t column_ = 0;
  long long first_line_ = 1;
  bool have_previous_ = false;
  float previous_ = 0.0f;
  std::vector<std::string_view> quoted_cells_;
};

// Removes a UTF-8 byte-order mark from the start of text.
void SkipByteOrderMark(std::string_view& text);

struct CsvSeries {
  std::optional<std::string_view> header;  // verbatim, without its line end
  std::vector<std::string> names;          // the header's cell texts
  char delimiter = ',';
  std::vector<std::string_view> rows;      // verbatim data rows, same order
  std::vector<float> values;               // the chosen column of each row
};

// Reads the whole of a file, or of standard input for "" or "-". The result
// owns the bytes that CsvSeries views point into.
std::string ReadAllInput(const std::string& path);

// The name messages use for a path: the path itself, or "<stdin>".
std::string InputName(const std::string& path);

// Parses the whole text (named `name` in messages). Throws as CsvReader
// does, and InputError for an empty input or more rows than a 32-bit count.
CsvSeries ParseCsvSeries(std::string_view text, const std::string& name,
                         const CsvOptions& options);

}  // namespace vantrel_cli

#endif
