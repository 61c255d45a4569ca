// Reading CSV text as people have it, row by row: the layout from the first
// rows, then each data row's cells, values, time and symbol.
//
// The delimiter is the one of comma, semicolon and tab that occurs most
// often (outside quotes) in the first non-blank line, comma on a tie; the
// first line alone decides it, so a run that reads line by line decides as a
// run over the whole text does. The first non-blank row is a header when one
// of its cells is text (no number, not even one in other locales' marks or
// with a currency sign, and no missing value) above a cell of the next row
// that is not text; a lone first row is a header when any cell is text.
// Every row must have as many cells as the first. Cells may be quoted ("a,b",
// with "" for a quote) but may not span lines.
#ifndef VANTREL_TOOLS_CSV_READER_H
#define VANTREL_TOOLS_CSV_READER_H

#include <string>
#include <string_view>
#include <vector>

#include "cell_number.h"
#include "time_text.h"

namespace vantrel_cli {

enum class HeaderMode { kDetect, kPresent, kAbsent };

// What a missing value (an empty cell, NA, N/A, NaN, null in any case) or
// an infinite one becomes.
enum class MissingPolicy {
  kRaise,      // an error naming file and line
  kPropagate,  // passed to the library as it is (NaN for the words)
  kPrevious    // the series' last value carried forward; a leading gap is an error
};

struct CsvOptions {
  std::vector<std::string> columns;  // header names or 1-based numbers; none picks the default
  char delimiter = 0;                // 0 detects
  HeaderMode header = HeaderMode::kDetect;
  MissingPolicy missing = MissingPolicy::kRaise;
  NumberMarks marks;
  std::string time;  // the time column; "" finds it
  bool no_time = false;
  bool time_format_given = false;
  TimeForm time_format = TimeForm::kIso;
  std::string by;  // the symbol column; "" for one series
};

// Everything the first rows settled: enough to read further rows alone, as a
// run resumed from a saved state does.
struct CsvLayout {
  char delimiter = ',';
  bool header = false;
  std::vector<std::string> names;  // the header's cells, or none
  std::size_t width = 0;
  long long first_line = 1;
  std::vector<std::size_t> columns;  // the value columns, 0-based
  long long by = -1;                 // the symbol column, or -1
  long long time = -1;               // the time column, or -1
  bool time_decided = false;         // at the first data row
  bool time_named = false;           // by --time or a header name
  int form_count = 0;                // readings of the time cells still possible
  TimeForm forms[2] = {TimeForm::kIso, TimeForm::kIso};
};

struct CellValue {
  float value;
  bool missing;  // under kPrevious: to be filled from the series' last value
};

class CsvReader {
 public:
  CsvReader(std::string name, CsvOptions options);

  // Whether the header decision needs the row after `first`.
  bool NeedsSecondRow(std::string_view first, long long first_number) const;

  // Settles the layout from the first non-blank line and, when there is one,
  // the next. Returns whether the first line is a header. Throws UsageError
  // for a column that is not there, InputError for a malformed line.
  bool Start(std::string_view first, long long first_number, const std::string_view* second,
             long long second_number);
  void Restore(CsvLayout layout) { layout_ = std::move(layout); }
  const CsvLayout& layout() const { return layout_; }

  // Splits a data row into its cells, kept until the next call. Throws
  // InputError for a row of another width.
  void Split(std::string_view line, long long number);

  // The k-th value column of the split row, after the missing-value policy.
  // Throws InputError "name:line: ..." for anything but a number.
  CellValue Value(std::size_t k, long long number) const;

  // The symbol of the split row ("" without --by).
  std::string_view Symbol() const;

  // The split row's time under each reading still possible, into
  // instants[0 .. count-1]; returns the count (0: no time order). The first
  // data row decides the time column and its readings; a later cell that no
  // reading reads is an error, one that rules out a reading leaves the rest.
  int Time(long long number, Instant instants[2]);

  // Forgets one reading (the order ruled it out).
  void DropReading(int reading);

  const std::string& name() const { return name_; }
  const CsvOptions& options() const { return options_; }
  char delimiter() const { return layout_.delimiter; }
  const std::vector<std::string>& names() const { return layout_.names; }
  // A column as messages and result names show it: its header name, or its
  // 1-based number.
  std::string ColumnName(std::size_t index) const;
  // "column 2 ('close')".
  std::string ColumnLabel(std::size_t index) const;
  std::string_view RawCell(std::size_t index) const { return cells_[index]; }

  [[noreturn]] void Fail(long long line, const std::string& message) const;

 private:
  [[noreturn]] void Refuse(long long line, const std::string& message) const;
  char Delimiter(std::string_view first) const;
  void SplitCells(char delimiter, std::string_view line, long long number,
                  std::vector<std::string_view>& cells) const;
  bool IsText(std::string_view raw) const;
  std::size_t FindColumn(const std::string& column, const std::string& option,
                         long long line) const;
  void ChooseColumns(long long line);
  void DecideTime(long long number);

  std::string name_;
  CsvOptions options_;
  CsvLayout layout_;
  std::vector<std::string_view> cells_;
};

std::string_view TrimBlanks(std::string_view text);
// A cell without surrounding blanks and quotes.
std::string_view Unquoted(std::string_view raw);

// Reads the whole of a file, or of standard input for "" or "-".
std::string ReadAllInput(const std::string& path);

// The name messages use for a path: the path itself, or "<stdin>".
std::string InputName(const std::string& path);

}  // namespace vantrel_cli

#endif
