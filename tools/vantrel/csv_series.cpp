#include "csv_series.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
  }
  return text;
}

ParseResult ParseCell(std::string_view raw, float& value) {
  std::string_view cell = TrimBlanks(raw);
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
    cell = cell.substr(1, cell.size() - 2);
  }
  return ParseFloat(cell, value);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A decimal number as a 0-based index (so "0" gives -1); -2 for anything
// that is not all digits.
long long ColumnNumber(const std::string& text) {
  if (text.empty() || text.size() > 12) return -2;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -2;
    number = number * 10 + (c - '0');
  }
  return number - 1;
}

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
      ++number_;
      line = std::string_view(start, length);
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

class SeriesParser {
 public:
  SeriesParser(const std::string& name) : name_(name) {}

  [[noreturn]] void Fail(long long line, const std::string& message) const {
    throw InputError(name_ + ":" + std::to_string(line) + ": " + message);
  }

  // Splits a line into raw cells, quote-aware.
  void Split(std::string_view line, long long number, std::vector<std::string_view>& cells) {
    cells.clear();
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else if (line[i] == ',' && !quoted) {
        cells.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    }
    if (quoted) Fail(number, "a quoted cell is not closed on this line");
    cells.push_back(line.substr(start));
  }

  // The chosen cell of a data row, checking the row's width on the way.
  std::string_view ChosenCell(std::string_view line, long long number) {
    std::size_t cell = 0;
    std::string_view chosen;
    if (std::memchr(line.data(), '"', line.size()) == nullptr) {
      // The common case, no quotes: jump from comma to comma.
      const char* start = line.data();
      const char* const end = start + line.size();
      for (;;) {
        const char* comma = static_cast<const char*>(std::memchr(start, ',', end - start));
        if (cell == column_) chosen = std::string_view(start, (comma ? comma : end) - start);
        if (!comma) break;
        ++cell;
        start = comma + 1;
      }
    } else {
      std::vector<std::string_view>& cells = quoted_cells_;
      Split(line, number, cells);
      cell = cells.size() - 1;
      if (column_ < cells.size()) chosen = cells[column_];
    }
    if (cell + 1 != width_) {
      Fail(number, std::to_string(cell + 1) + (cell == 0 ? " cell" : " cells") + ", but line " +
                       std::to_string(first_line_) + " has " + std::to_string(width_));
    }
    return chosen;
  }

  std::string ColumnLabel() const {
    std::string label = "column " + std::to_string(column_ + 1);
    if (!names_.empty()) label += " ('" + names_[column_] + "')";
    return label;
  }

  CsvSeries Parse(std::string_view text, const std::string& column) {
    CsvSeries series;
    // One counting pass spares the row arrays their regrowth.
    std::size_t line_ends = 0;
    for (const char* p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
      ++line_ends;
    }
    series.rows.reserve(line_ends + 1);
    series.values.reserve(line_ends + 1);
    LineReader lines(text);
    std::string_view line;
    if (!lines.Next(line)) Fail(lines.number() + 1, "no rows: the input is empty");
    first_line_ = lines.number();
    std::vector<std::string_view> cells;
    Split(line, first_line_, cells);
    width_ = cells.size();

    bool is_header = false;
    for (std::string_view cell : cells) {
      float ignored;
      if (ParseCell(cell, ignored) != ParseResult::kNumber) is_header = true;
    }
    if (is_header) {
      series.header = line;
      for (std::string_view cell : cells) names_.push_back(CellText(cell));
    }
    bool column_known = ChooseColumn(column);

    bool have_row = is_header ? lines.Next(line) : true;
    long long number = lines.number();
    if (have_row && !column_known) {
      // No name to go by: the last column that holds a number in the first
      // data row.
      Split(line, number, cells);
      for (std::size_t i = cells.size(); i-- > 0;) {
        float ignored;
        if (ParseCell(cells[i], ignored) == ParseResult::kNumber) {
          column_ = i;
          column_known = true;
          break;
        }
      }
      if (!column_known) Fail(number, "no cell of this row is a number; choose a column with --column");
    }
    for (; have_row; have_row = lines.Next(line), number = lines.number()) {
      if (series.rows.size() == static_cast<std::size_t>(INT_MAX)) {
        Fail(number, "more than 2147483647 data rows, the most one call of the library takes");
      }
      const std::string_view cell = ChosenCell(line, number);
      float value;
      switch (ParseCell(cell, value)) {
        case ParseResult::kNumber:
          break;
        case ParseResult::kOutOfRange:
          Fail(number, "'" + std::string(TrimBlanks(cell)) + "' in " + ColumnLabel() +
                           " is outside the float range");
        case ParseResult::kNotANumber:
          if (TrimBlanks(cell).empty()) Fail(number, ColumnLabel() + " is empty");
          Fail(number, "'" + std::string(TrimBlanks(cell)) + "' in " + ColumnLabel() +
                           " is not a number");
      }
      series.rows.push_back(line);
      series.values.push_back(value);
    }
    return series;
  }

 private:
  // Resolves the column from the first row alone when it can; false when
  // the default needs the first data row.
  bool ChooseColumn(const std::string& column) {
    if (column.empty()) {
      for (const char* wanted : {"close", "value"}) {
        for (std::size_t i = 0; i < names_.size(); ++i) {
          if (EqualIgnoringCase(names_[i], wanted)) {
            column_ = i;
            return true;
          }
        }
      }
      if (!names_.empty()) return false;
      column_ = width_ - 1;
      return true;
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == column) {
        column_ = i;
        return true;
      }
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (EqualIgnoringCase(names_[i], column)) {
        column_ = i;
        return true;
      }
    }
    const long long index = ColumnNumber(column);
    if (index >= 0 && static_cast<unsigned long long>(index) < width_) {
      column_ = static_cast<std::size_t>(index);
      return true;
    }
    if (index >= -1) {
      Fail(first_line_, "no column " + column + ": the rows have " + std::to_string(width_) +
                            (width_ == 1 ? " column" : " columns") + ", numbered from 1");
    }
    if (names_.empty()) {
      Fail(first_line_, "no column named '" + column +
                            "': the input has no header row, so give a column number");
    }
    std::string known;
    for (const std::string& name : names_) known += (known.empty() ? "" : ", ") + name;
    Fail(first_line_, "no column named '" + column + "' (the columns are " + known + ")");
  }

  const std::string& name_;
  std::vector<std::string> names_;
  std::size_t width_ = 0;
  std::size_t column_ = 0;
  long long first_line_ = 1;
  std::vector<std::string_view> quoted_cells_;
};

}  // namespace

std::string InputName(const std::string& path) {
  return (path.empty() || path == "-") ? "<stdin>" : path;
}

std::string ReadAllInput(const std::string& path) {
  const bool from_stdin = path.empty() || path == "-";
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
    if (!ignored && file_size + 1 > chunk) chunk = static_cast<std::size_t>(file_size + 1);
  }
  std::string text;
  std::size_t size = 0;
  for (;; chunk = text.size()) {
    text.resize(size + chunk);
    const std::size_t got = std::fread(&text[size], 1, chunk, file);
    size += got;
    if (got < chunk) break;
  }
  if (std::ferror(file)) {
    throw InputError("cannot read '" + InputName(path) + "': " + std::strerror(errno));
  }
  text.resize(size);
  return text;
}

CsvSeries ParseCsvSeries(std::string_view text, const std::string& name,
                         const std::string& column) {
  return SeriesParser(name).Parse(text, column);
}

}  // namespace vantrel_cli
