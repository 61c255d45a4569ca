/*
 * Turns CSV text into one float per data row and keeps the rows themselves as views into the
 * caller's text. ParseCsvSeries passes the first two non-blank lines to CsvReader::Start, which
 * fixes the delimiter, row width, header and column. CsvReader::Value relies on all of these, so
 * Start has to run before it. Value finds the cell, checks the row's width, parses the number and
 * applies the missing-value policy. The last finite value lives in the reader, so rows must be
 * passed in file order. Malformed data ends in InputError and an impossible column choice in
 * UsageError, both with the input's name and line.
 */
#include "csv_series.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "float_text.h"
#include "tool_error.h"

namespace vantrel_cli {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The text of a cell: blanks trimmed, surrounding quotes removed, "" -> ".
std::string CellText(std::string_view raw) {
  std::string_view cell = TrimBlanks(raw);
  if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"') return std::string(cell);
  cell = cell.substr(1, cell.size() - 2);
  std::string text;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    text += cell[i];
    // Skips the second quote of a pair after the first was copied, so a""b becomes a"b.
    if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
  }
  return text;
}

// Unlike CellText, this also trims inside the quotes and leaves doubled quotes alone, so it can
// return a view without allocating. The cell " 1.5 " with its quotes gives 1.5.
std::string_view Unquoted(std::string_view raw) {
  std::string_view cell = TrimBlanks(raw);
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
    cell = TrimBlanks(cell.substr(1, cell.size() - 2));
  }
  return cell;
}

ParseResult ParseCell(std::string_view raw, float& value) {
  return ParseFloat(Unquoted(raw), value);
}

// Folds only ASCII letters, independent of the locale; other bytes must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The words spreadsheets, pandas and databases write for a missing value;
// "nan" itself parses as a number (a NaN) and is caught after parsing.
bool IsMissingWord(std::string_view raw) {
  const std::string_view cell = Unquoted(raw);
  for (const char* word : {"", "na", "n/a", "nan", "null"}) {
    if (EqualIgnoringCase(cell, word)) return true;
  }
  return false;
}

// A header cell: neither a number (out of range counts as one) nor a gap.
bool IsText(std::string_view raw) {
  float ignored;
  return ParseCell(raw, ignored) == ParseResult::kNotANumber && !IsMissingWord(raw);
}

// A decimal number as a 0-based index (so "0" gives -1); -2 for anything
// that is not all digits.
long long ColumnNumber(const std::string& text) {
  // Twelve digits cannot overflow a long long; longer text is treated as a name, not a number.
  if (text.empty() || text.size() > 12) return -2;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -2;
    number = number * 10 + (c - '0');
  }
  return number - 1;
}

std::string ColumnList(const std::vector<std::string>& names) {
  std::string known;
  for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
  return known;
}

// Its whole state is a view, an offset and a line count, so a copy is a cheap, independent cursor.
// ParseCsvSeries uses that to look one row ahead.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next non-blank line without its line end, or false at the end.
  bool Next(std::string_view& line) {
    while (position_ < text_.size()) {
      const char* start = text_.data() + position_;
      const void* newline = std::memchr(start, '\n', text_.size() - position_);
      const std::size_t length =
          newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                  : text_.size() - position_;
      position_ += length + (newline ? 1 : 0);
      // Counted before the blank test, so skipped lines still advance the number that messages
      // show.
      ++number_;
      line = std::string_view(start, length);
      // Drops the carriage return of a CRLF line end, which would otherwise stay attached to the
      // last cell.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!TrimBlanks(line).empty()) return true;
    }
    return false;
  }

  long long number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  long long number_ = 0;
};

}  // namespace

// Must run before the first line is split: the mark would otherwise become part of the first cell,
// and a header name such as close would not match.
void SkipByteOrderMark(std::string_view& text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
}

CsvReader::CsvReader(std::string name, CsvOptions options)
    : name_(std::move(name)), options_(std::move(options)) {}

// For faults in the data; Refuse has the same message form but throws UsageError, for a column
// option that does not fit the input.
void CsvReader::Fail(long long line, const std::string& message) const {
  throw InputError(name_ + ":" + std::to_string(line) + ": " + message);
}

void CsvReader::Refuse(long long line, const std::string& message) const {
  throw UsageError(name_ + ":" + std::to_string(line) + ": " + message);
}

char CsvReader::Delimiter(std::string_view first) const {
  if (options_.delimiter != 0) return options_.delimiter;
  const char candidates[] = {',', ';', '\t'};
  std::size_t counts[3] = {0, 0, 0};
  bool quoted = false;
  for (char c : first) {
    // A doubled quote toggles twice and so leaves the state as it was.
    if (c == '"') quoted = !quoted;
    for (int i = 0; i < 3; ++i) {
      if (!quoted && c == candidates[i]) ++counts[i];
    }
  }
  int best = 0;
  for (int i = 1; i < 3; ++i) {
    // The strict comparison keeps the earlier candidate on a tie. The line a;b;c,d counts one
    // comma and two semicolons and gives a semicolon; a line with none of the three gives a comma.
    if (counts[i] > counts[best]) best = i;
  }
  return candidates[best];
}

// The cells are views into line, quotes and blanks included, and are valid only as long as its
// bytes are.
void CsvReader::Split(char delimiter, std::string_view line, long long number,
                      std::vector<std::string_view>& cells) const {
  cells.clear();
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == delimiter && !quoted) {
      cells.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  if (quoted) Fail(number, "a quoted cell is not closed on this line");
  // The last cell has no delimiter after it. It is added even when empty, so "1,2," has three
  // cells and an empty line has one.
  cells.push_back(line.substr(start));
}

bool CsvReader::NeedsSecondRow(std::string_view first, long long first_number) const {
  if (options_.header != HeaderMode::kDetect) return false;
  std::vector<std::string_view> cells;
  Split(Delimiter(first), first, first_number, cells);
  for (std::string_view cell : cells) {
    if (IsText(cell)) return true;
  }
  return false;
}

bool CsvReader::Start(std::string_view first, long long first_number,
                      const std::string_view* second, long long second_number) {
  delimiter_ = Delimiter(first);
  first_line_ = first_number;
  std::vector<std::string_view> cells;
  Split(delimiter_, first, first_number, cells);
  width_ = cells.size();

  bool is_header = options_.header == HeaderMode::kPresent;
  if (options_.header == HeaderMode::kDetect) {
    std::vector<std::string_view> below;
    if (second) Split(delimiter_, *second, second_number, below);
    for (std::size_t i = 0; i < cells.size() && !is_header; ++i) {
      // One text cell above a non-text cell is enough: for "date,close" above "2024-01-02,10.5"
      // the first column is text over text, but the second decides for a header. Two rows of text
      // alone do not make one. The size test covers a second row shorter than the first.
      is_header = IsText(cells[i]) && (!second || (i < below.size() && !IsText(below[i])));
    }
  }
  if (is_header) {
    for (std::string_view cell : cells) names_.push_back(CellText(cell));
  }
  // Comes last because it searches names_ and checks against width_.
  ChooseColumn(first_number);
  return is_header;
}

void CsvReader::ChooseColumn(long long line) {
  const std::string& column = options_.column;
  if (column.empty()) {
    // Only the names people give a price or a measurement; any other guess
    // (the last numeric column is usually the volume) would be silent.
    for (const char* wanted : {"close", "adj close", "value"}) {
      // The wanted names form the outer loop, so a close column wins over adj close even when it
      // stands further right.
      for (std::size_t i = 0; i < names_.size(); ++i) {
        if (EqualIgnoringCase(names_[i], wanted)) {
          column_ = i;
          return;
        }
      }
    }
    if (width_ == 1) {
      column_ = 0;
      return;
    }
    if (names_.empty()) {
      Refuse(line, "the input has no header row, so choose the column with --column and its "
                   "number, 1 to " + std::to_string(width_));
    }
    Refuse(line, "no column named close, adj close or value; choose one with --column (the "
                 "columns are " + ColumnList(names_) + ")");
  }
  // An exact match is tried first, so that Close and close in one header can both be chosen.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == column) {
      column_ = i;
      return;
    }
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (EqualIgnoringCase(names_[i], column)) {
      column_ = i;
      return;
    }
  }
  // Numbers come after names: a header cell that reads 2 is found by name before 2 is taken as a
  // position. "3" gives index 2.
  const long long index = ColumnNumber(column);
  if (index >= 0 && static_cast<unsigned long long>(index) < width_) {
    column_ = static_cast<std::size_t>(index);
    return;
  }
  // -1 and above means the text was a number, here 0 or one beyond the width; -2 falls through to
  // the messages about names.
  if (index >= -1) {
    Refuse(line, "no column " + column + ": the rows have " + std::to_string(width_) +
                     (width_ == 1 ? " column" : " columns") + ", numbered from 1");
  }
  if (names_.empty()) {
    Refuse(line, "no column named '" + column +
                     "': the input has no header row, so give a column number");
  }
  Refuse(line, "no column named '" + column + "' (the columns are " + ColumnList(names_) + ")");
}

// Returns a view into line. Both branches leave the index of the row's last cell in cell, which
// the width check below turns into a count.
std::string_view CsvReader::ChosenCell(std::string_view line, long long number) {
  std::size_t cell = 0;
  std::string_view chosen;
  if (std::memchr(line.data(), '"', line.size()) == nullptr) {
    // The common case, no quotes: jump from delimiter to delimiter.
    const char* start = line.data();
    const char* const end = start + line.size();
    for (;;) {
      const char* next = static_cast<const char*>(std::memchr(start, delimiter_, end - start));
      // The loop goes on after the chosen cell is found, because the width check needs the whole
      // row counted.
      if (cell == column_) chosen = std::string_view(start, (next ? next : end) - start);
      if (!next) break;
      ++cell;
      start = next + 1;
    }
  } else {
    // A member rather than a local, so its capacity is reused from row to row.
    std::vector<std::string_view>& cells = quoted_cells_;
    Split(delimiter_, line, number, cells);
    cell = cells.size() - 1;
    if (column_ < cells.size()) chosen = cells[column_];
  }
  if (cell + 1 != width_) {
    Fail(number, std::to_string(cell + 1) + (cell == 0 ? " cell" : " cells") + ", but line " +
                     std::to_string(first_line_) + " has " + std::to_string(width_));
  }
  return chosen;
}

std::string CsvReader::ColumnLabel() const {
  std::string label = "column " + std::to_string(column_ + 1);
  if (!names_.empty()) label += " ('" + names_[column_] + "')";
  return label;
}

float CsvReader::Value(std::string_view line, long long number) {
  const std::string_view cell = ChosenCell(line, number);
  float value;
  const ParseResult parsed = ParseCell(cell, value);
  // Only finite numbers are remembered, so neither a NaN nor an infinity can be carried forward
  // later.
  if (parsed == ParseResult::kNumber && std::isfinite(value)) {
    previous_ = value;
    have_previous_ = true;
    return value;
  }
  const std::string shown(TrimBlanks(cell));
  if (parsed == ParseResult::kOutOfRange) {
    Fail(number, "'" + shown + "' in " + ColumnLabel() + " is outside the float range");
  }
  if (parsed == ParseResult::kNotANumber) {
    if (!IsMissingWord(cell)) {
      Fail(number, "'" + shown + "' in " + ColumnLabel() + " is not a number");
    }
    // Words such as NA do not parse, so they get a NaN here for kPropagate to return. A parsed
    // infinity keeps its own value.
    value = std::numeric_limits<float>::quiet_NaN();
  }
  switch (options_.missing) {
    case MissingPolicy::kPropagate:
      return value;
    case MissingPolicy::kPrevious:
      // A filled gap leaves previous_ unchanged, so a run of gaps repeats the same value. A gap
      // before the first finite value breaks out to the error below.
      if (have_previous_) return previous_;
      break;
    case MissingPolicy::kRaise:
      break;
  }
  std::string what;
  if (std::isinf(value)) {
    what = "'" + shown + "' in " + ColumnLabel() + " is not finite";
  } else if (shown.empty()) {
    what = ColumnLabel() + " is empty, a missing value";
  } else {
    what = "'" + shown + "' in " + ColumnLabel() + " is a missing value";
  }
  if (options_.missing == MissingPolicy::kPrevious) {
    Fail(number, what + ", before any value that --missing previous could carry forward");
  }
  Fail(number, what + " (--missing previous carries the last value forward, --missing "
                      "propagate passes it to the library)");
}

std::string InputName(const std::string& path) {
  return (path.empty() || path == "-") ? "<stdin>" : path;
}

std::string ReadAllInput(const std::string& path) {
  const bool from_stdin = path.empty() || path == "-";
  // Stays empty for standard input, so stdin is not closed on return.
  std::unique_ptr<std::FILE, FileCloser> owned;
  std::FILE* file = stdin;
  if (!from_stdin) {
    owned.reset(std::fopen(path.c_str(), "rb"));
    if (!owned) throw InputError("cannot open '" + path + "': " + std::strerror(errno));
    file = owned.get();
  }
  // A file is read in one go; a pipe in chunks that double.
  std::size_t chunk = 1 << 20;
  if (!from_stdin) {
    std::error_code ignored;
    const std::uintmax_t file_size = std::filesystem::file_size(path, ignored);
    // One byte more than the file holds makes the first read come up short, which ends the loop
    // without a second pass. A file of 3000000 bytes asks for 3000001.
    if (!ignored && file_size + 1 > chunk) chunk = static_cast<std::size_t>(file_size + 1);
  }
  std::string text;
  std::size_t size = 0;
  // After a full read the next chunk equals the bytes held so far: 1 MiB, then 1 more, then 2,
  // then 4.
  for (;; chunk = text.size()) {
    text.resize(size + chunk);
    const std::size_t got = std::fread(&text[size], 1, chunk, file);
    size += got;
    if (got < chunk) break;
  }
  // A short read means either the end or an error, and only ferror tells them apart.
  if (std::ferror(file)) {
    throw InputError("cannot read '" + InputName(path) + "': " + std::strerror(errno));
  }
  text.resize(size);
  return text;
}

// The header and rows of the result point into text, so its bytes must outlive the CsvSeries.
CsvSeries ParseCsvSeries(std::string_view text, const std::string& name,
                         const CsvOptions& options) {
  SkipByteOrderMark(text);
  CsvSeries series;
  // One counting pass spares the row arrays their regrowth.
  std::size_t line_ends = 0;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
    ++line_ends;
  }
  // An upper bound: the extra one is for a last line without a newline, while blank lines and the
  // header are counted too.
  series.rows.reserve(line_ends + 1);
  series.values.reserve(line_ends + 1);

  LineReader lines(text);
  std::string_view line;
  if (!lines.Next(line)) {
    // Names the line after the last one read: 1 for empty text, 4 after three blank lines.
    throw InputError(name + ":" + std::to_string(lines.number() + 1) +
                     ": no rows: the input is empty");
  }
  const long long first_number = lines.number();
  // Reading ahead on a copy leaves lines at the first row, so the second row is read again as
  // data.
  LineReader ahead = lines;
  std::string_view second;
  const bool has_second = ahead.Next(second);
  CsvReader reader(name, options);
  const bool is_header =
      reader.Start(line, first_number, has_second ? &second : nullptr, ahead.number());
  series.delimiter = reader.delimiter();
  series.names = reader.names();
  if (is_header) series.header = line;

  // Without a header, line still holds the first row, which is then the first data row.
  bool have_row = is_header ? lines.Next(line) : true;
  for (; have_row; have_row = lines.Next(line)) {
    const long long number = lines.number();
    if (series.rows.size() == static_cast<std::size_t>(INT_MAX)) {
      throw InputError(name + ":" + std::to_string(number) +
                       ": more than 2147483647 data rows, the most one call of the library "
                       "takes");
    }
    // Value throws for a bad row before either array grows, and the two pushes keep values[i] and
    // rows[i] on the same row.
    series.values.push_back(reader.Value(line, number));
    series.rows.push_back(line);
  }
  return series;
}

}  // namespace vantrel_cli
