/*
 * Turns the lines of a delimited text into values, times and symbols, using a layout worked out
 * once from the first line. A caller asks NeedsSecondRow whether detecting a header takes another
 * line, then calls Start, which fills layout_, and then Split for each data line, which fills
 * cells_ for Value, Symbol and Time to read. The cells are views into the line last split, so that
 * line must stay alive and unchanged while they are used. The time column is settled on the first
 * call of Time, and later rows can narrow its possible forms. Problems in the data throw
 * InputError and unusable column choices throw UsageError, both with the input's name and line.
 */
#include "csv_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "tool_error.h"

namespace vantrel_cli {
namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The text of a cell: blanks trimmed, surrounding quotes removed, "" -> ".
std::string CellText(std::string_view raw) {
  std::string_view cell = TrimBlanks(raw);
  // A lone quote character is shorter than two, so it stays as it is instead of being taken for
  // both ends of a quoted cell.
  if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"') return std::string(cell);
  cell = cell.substr(1, cell.size() - 2);
  std::string text;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    text += cell[i];
    // A doubled quote stands for one: after the first is copied the second is skipped, so a ""b""
    // inside the outer quotes becomes a "b".
    if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
  }
  return text;
}

// Folds ASCII letters only; other bytes must match exactly.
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
bool IsMissingWord(std::string_view cell) {
  for (const char* word : {"", "na", "n/a", "nan", "null"}) {
    if (EqualIgnoringCase(cell, word)) return true;
  }
  return false;
}

// A decimal number as a 0-based index (so "0" gives -1); -2 for anything
// that is not all digits.
long long ColumnNumber(const std::string& text) {
  // Twelve digits are far below the limit of long long, so the sum cannot overflow; longer text is
  // treated as a name, not a number.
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

}  // namespace

// Strips blanks and tabs only; a carriage return stays. The result is a view into the same
// characters.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Trims outside the quotes and again inside them, so a quoted " 5 " gives 5. Unlike CellText it
// makes no copy and leaves doubled quotes as they are, and the result lives only as long as the
// raw text.
std::string_view Unquoted(std::string_view raw) {
  std::string_view cell = TrimBlanks(raw);
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
    cell = TrimBlanks(cell.substr(1, cell.size() - 2));
  }
  return cell;
}

CsvReader::CsvReader(std::string name, CsvOptions options)
    : name_(std::move(name)), options_(std::move(options)) {}

// Throws on every call, which is why Value can end in it without returning anything. Used for
// faults in the data itself.
void CsvReader::Fail(long long line, const std::string& message) const {
  throw InputError(name_ + ":" + std::to_string(line) + ": " + message);
}

// The counterpart of Fail for a column choice that does not fit the input, thrown as a different
// type so that a caller can tell the two apart.
void CsvReader::Refuse(long long line, const std::string& message) const {
  throw UsageError(name_ + ":" + std::to_string(line) + ": " + message);
}

// Picks the candidate seen most often outside quotes. In "a;b;1,5" two semicolons beat one comma.
char CsvReader::Delimiter(std::string_view first) const {
  if (options_.delimiter != 0) return options_.delimiter;
  const char candidates[] = {',', ';', '\t'};
  std::size_t counts[3] = {0, 0, 0};
  bool quoted = false;
  for (char c : first) {
    // A doubled quote flips the state twice, so it leaves the count of what follows unaffected.
    if (c == '"') quoted = !quoted;
    for (int i = 0; i < 3; ++i) {
      if (!quoted && c == candidates[i]) ++counts[i];
    }
  }
  int best = 0;
  for (int i = 1; i < 3; ++i) {
    // A tie keeps the earlier candidate, and a line with none of them gives a comma, so it is read
    // as a single column.
    if (counts[i] > counts[best]) best = i;
  }
  return candidates[best];
}

// The cells keep their blanks and quotes; Unquoted or CellText removes them on use. A delimiter at
// the end of the line yields an empty last cell, so "a,b," has three.
void CsvReader::SplitCells(char delimiter, std::string_view line, long long number,
                           std::vector<std::string_view>& cells) const {
  cells.clear();
  if (std::memchr(line.data(), '"', line.size()) == nullptr) {
    // The common case, no quotes: jump from delimiter to delimiter.
    const char* start = line.data();
    const char* const end = start + line.size();
    for (;;) {
      const char* next = static_cast<const char*>(std::memchr(start, delimiter, end - start));
      cells.emplace_back(start, static_cast<std::size_t>((next ? next : end) - start));
      if (!next) return;
      start = next + 1;
    }
  }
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
  // Lines are split one at a time, so a quoted cell cannot run on to the next; an odd number of
  // quotes is an error here.
  if (quoted) Fail(number, "a quoted cell is not closed on this line");
  cells.push_back(line.substr(start));
}

// True for a cell that speaks for a header: neither a missing value nor anything that resembles a
// number. Missing words are excluded because they are common in data rows.
bool CsvReader::IsText(std::string_view raw) const {
  const std::string_view cell = Unquoted(raw);
  return !IsMissingWord(cell) && !LooksNumeric(cell, options_.marks);
}

// Tells the caller whether Start can use a second line. Without a text cell in the first line
// there is no header to detect, and with the header mode given there is nothing to decide. It
// leaves layout_ untouched.
bool CsvReader::NeedsSecondRow(std::string_view first, long long first_number) const {
  if (options_.header != HeaderMode::kDetect) return false;
  std::vector<std::string_view> cells;
  SplitCells(Delimiter(first), first, first_number, cells);
  for (std::string_view cell : cells) {
    if (IsText(cell)) return true;
  }
  return false;
}

// Returns true when the first line is a header, and false when it is data the caller still has to
// read. A null second means there is no further line. Earlier layout decisions are discarded.
bool CsvReader::Start(std::string_view first, long long first_number,
                      const std::string_view* second, long long second_number) {
  layout_ = CsvLayout();
  layout_.delimiter = Delimiter(first);
  layout_.first_line = first_number;
  std::vector<std::string_view> cells;
  SplitCells(layout_.delimiter, first, first_number, cells);
  layout_.width = cells.size();

  bool is_header = options_.header == HeaderMode::kPresent;
  if (options_.header == HeaderMode::kDetect) {
    std::vector<std::string_view> below;
    if (second) SplitCells(layout_.delimiter, *second, second_number, below);
    for (std::size_t i = 0; i < cells.size() && !is_header; ++i) {
      // A header needs a text cell above one that is not text. "date,close" over "2020-01-02,1.5"
      // qualifies, but "AAPL,1.5" over "MSFT,2.5" does not, since its only text cell has text
      // below it. With no second line, one text cell is enough; a cell missing from a shorter
      // second line proves nothing.
      is_header = IsText(cells[i]) && (!second || (i < below.size() && !IsText(below[i])));
    }
  }
  layout_.header = is_header;
  if (is_header) {
    for (std::string_view cell : cells) layout_.names.push_back(CellText(cell));
  }
  // Comes last because the choice reads the names and the width set above.
  ChooseColumns(first_number);
  return is_header;
}

// Looks for an exact name, then one differing in case, then a 1-based number. A column headed "2"
// is thus found by that name before "2" is taken as a position. Of duplicate names, the leftmost
// wins.
std::size_t CsvReader::FindColumn(const std::string& column, const std::string& option,
                                  long long line) const {
  const std::vector<std::string>& names = layout_.names;
  const std::string prefix = option.empty() ? "" : option + ": ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == column) return i;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualIgnoringCase(names[i], column)) return i;
  }
  const long long index = ColumnNumber(column);
  if (index >= 0 && static_cast<unsigned long long>(index) < layout_.width) {
    return static_cast<std::size_t>(index);
  }
  // From -1 up the text was all digits, so "0" and numbers past the last column are reported as
  // out of range; -2 falls through to the messages about names.
  if (index >= -1) {
    Refuse(line, prefix + "no column " + column + ": the rows have " +
                     std::to_string(layout_.width) + (layout_.width == 1 ? " column" : " columns") +
                     ", numbered from 1");
  }
  if (names.empty()) {
    Refuse(line, prefix + "no column named '" + column +
                     "': the input has no header row, so give a column number");
  }
  Refuse(line, prefix + "no column named '" + column + "' (the columns are " +
                   ColumnList(names) + ")");
}

void CsvReader::ChooseColumns(long long line) {
  const std::vector<std::string>& names = layout_.names;
  if (!options_.by.empty()) layout_.by = static_cast<long long>(FindColumn(options_.by, "--by", line));
  if (!options_.no_time && !options_.time.empty()) {
    layout_.time = static_cast<long long>(FindColumn(options_.time, "--time", line));
    layout_.time_named = true;
  }
  if (!options_.no_time && options_.time.empty()) {
    // Columns are the outer loop, so the leftmost one bearing any of these names wins. Without a
    // header there are no names to search, and DecideTime looks at the first column instead.
    for (std::size_t i = 0; i < names.size() && layout_.time < 0; ++i) {
      for (const char* wanted : {"date", "time", "datetime", "timestamp"}) {
        if (EqualIgnoringCase(TrimBlanks(names[i]), wanted)) {
          layout_.time = static_cast<long long>(i);
          layout_.time_named = true;
          break;
        }
      }
    }
  }
  for (const std::string& column : options_.columns) {
    const std::size_t index = FindColumn(column, "", line);
    // Compares positions, not the text given, so a column chosen once by name and once by number
    // is still caught.
    for (std::size_t chosen : layout_.columns) {
      if (chosen == index) {
        Refuse(line, "--column " + column + ": " + ColumnLabel(index) + " is chosen twice");
      }
    }
    layout_.columns.push_back(index);
  }
  if (!layout_.columns.empty()) return;
  // Only the names people give a price or a measurement; any other guess
  // (the last numeric column is usually the volume) would be silent.
  for (const char* wanted : {"close", "adj close", "value"}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (EqualIgnoringCase(TrimBlanks(names[i]), wanted)) {
        layout_.columns.push_back(i);
        return;
      }
    }
  }
  // A single column leaves no choice to make, so it is taken whatever its name.
  if (layout_.width == 1) {
    layout_.columns.push_back(0);
    return;
  }
  if (names.empty()) {
    Refuse(line, "the input has no header row, so choose the column with --column and its "
                 "number, 1 to " + std::to_string(layout_.width));
  }
  Refuse(line, "no column named close, adj close or value; choose one with --column (the "
               "columns are " + ColumnList(names) + ")");
}

void CsvReader::Split(std::string_view line, long long number) {
  SplitCells(layout_.delimiter, line, number, cells_);
  // Later methods index cells_ with columns checked only against the width, so a row of any other
  // length must stop here.
  if (cells_.size() != layout_.width) {
    Fail(number, std::to_string(cells_.size()) + (cells_.size() == 1 ? " cell" : " cells") +
                     ", but line " + std::to_string(layout_.first_line) + " has " +
                     std::to_string(layout_.width));
  }
}

std::string CsvReader::ColumnName(std::size_t index) const {
  return layout_.names.empty() ? std::to_string(index + 1) : layout_.names[index];
}

std::string CsvReader::ColumnLabel(std::size_t index) const {
  std::string label = "column " + std::to_string(index + 1);
  if (!layout_.names.empty()) label += " ('" + layout_.names[index] + "')";
  return label;
}

// k counts the chosen columns, not those in the file. The flag in the result is true when the
// value is to be replaced by the previous one; carrying it forward is left to the caller.
CellValue CsvReader::Value(std::size_t k, long long number) const {
  const std::size_t column = layout_.columns[k];
  const std::string_view cell = Unquoted(cells_[column]);
  float value;
  const ParseResult parsed = ParseNumber(cell, options_.marks, value);
  if (parsed == ParseResult::kNumber && std::isfinite(value)) return {value, false};
  const std::string shown(cell);
  // The missing-value policy does not cover this case: a number too large or small for a float is
  // an error under every policy.
  if (parsed == ParseResult::kOutOfRange) {
    Fail(number, "'" + shown + "' in " + ColumnLabel(column) + " is outside the float range");
  }
  if (parsed == ParseResult::kNotANumber) {
    if (!IsMissingWord(cell)) {
      const std::string marks = MarksOptions(options_.marks);
      Fail(number, "'" + shown + "' in " + ColumnLabel(column) + " is not a number" +
                       (marks.empty() ? "" : " as " + marks + " reads them") +
                       NumberAdvice(cell, options_.marks));
    }
    // A missing word has no parsed value, so it becomes NaN and joins a cell that literally says
    // nan.
    value = std::numeric_limits<float>::quiet_NaN();
  }
  // Only NaN and infinity get this far, so the policy applies to an "inf" cell as well as to
  // missing values. kPropagate returns the value as read, infinity included.
  switch (options_.missing) {
    case MissingPolicy::kPropagate:
      return {value, false};
    case MissingPolicy::kPrevious:
      return {value, true};
    case MissingPolicy::kRaise:
      break;
  }
  std::string what;
  if (std::isinf(value)) {
    what = "'" + shown + "' in " + ColumnLabel(column) + " is not finite";
  } else if (shown.empty()) {
    what = ColumnLabel(column) + " is empty, a missing value";
  } else {
    what = "'" + shown + "' in " + ColumnLabel(column) + " is a missing value";
  }
  Fail(number, what + " (--missing previous carries the last value forward, --missing "
                      "propagate passes it to the library)");
}

// Empty when no --by column was chosen; otherwise a view into the current line, to be copied if it
// must outlast it.
std::string_view CsvReader::Symbol() const {
  return layout_.by < 0 ? std::string_view() : Unquoted(cells_[layout_.by]);
}

// Settles the time column from the first data row. It ends with a column and one or two forms,
// with no time column, or with an error.
void CsvReader::DecideTime(long long number) {
  layout_.time_decided = true;
  if (options_.no_time) return;
  bool named = layout_.time_named;
  long long column = layout_.time;
  if (column < 0) column = 0;  // a first column of ISO dates, whatever its name
  const std::string_view cell = Unquoted(cells_[column]);
  TimeForm forms[2];
  int count = 0;
  if (options_.time_format_given) {
    Instant ignored;
    forms[0] = options_.time_format;
    count = ParseTime(cell, forms[0], ignored) ? 1 : 0;
    if (count == 0 && named) {
      Fail(number, "'" + std::string(cell) + "' in " + ColumnLabel(column) +
                       " is not a time in the form --time-format " +
                       TimeFormName(options_.time_format) + " reads");
    }
  } else {
    count = CandidateForms(cell, named, forms);
  }
  if (!named) {
    // An unnamed first column is accepted only when ISO is its sole reading, because a plain
    // number there may just as well be a value as Unix seconds. Otherwise the layout keeps no time
    // column.
    if (count == 1 && forms[0] == TimeForm::kIso) {
      layout_.time = column;
      layout_.form_count = 1;
      layout_.forms[0] = TimeForm::kIso;
    }
    return;
  }
  if (count == 0) {
    // A column the user named must hold times, so failing is right; one merely guessed from its
    // header gives a warning and is dropped.
    if (!options_.time.empty()) {
      Fail(number, "'" + std::string(cell) + "' in " + ColumnLabel(column) +
                       " is not a time the tool reads (ISO 8601 dates or date-times, Unix "
                       "seconds or milliseconds, 31.12.2020, 12/31/2020); --no-time takes the "
                       "rows as they stand");
    }
    std::fprintf(stderr,
                 "vantrel: warning: %s: %s looks like a time column, but '%s' on line %lld is "
                 "no time the tool reads; the rows are taken as they stand (--time names "
                 "another column, --no-time silences this)\n",
                 name_.c_str(), ColumnLabel(column).c_str(), std::string(cell).c_str(), number);
    // Makes Time return 0 for this and later rows, so the warning appears once.
    layout_.time = -1;
    return;
  }
  layout_.form_count = count;
  for (int i = 0; i < count; ++i) layout_.forms[i] = forms[i];
}

// Returns how many readings the cell has, with their instants at the front of the array, or 0 when
// there is no time column. Call it after Split; the first call also decides the column.
int CsvReader::Time(long long number, Instant instants[2]) {
  if (!layout_.time_decided) DecideTime(number);
  if (layout_.time < 0 || layout_.form_count == 0) return 0;
  const std::string_view cell = Unquoted(cells_[layout_.time]);
  int kept = 0;
  for (int i = 0; i < layout_.form_count; ++i) {
    if (ParseTime(cell, layout_.forms[i], instants[kept])) {
      // Packs the surviving forms to the front in place. kept never passes i, so a form is
      // overwritten only after it has been tried. If the first of two fails, the second moves to
      // slot 0, so a slot need not mean the same form from one row to the next.
      layout_.forms[kept++] = layout_.forms[i];
    }
  }
  if (kept == 0) {
    std::string forms;
    // With nothing kept, no form was overwritten, so the message can still list those that were
    // tried.
    for (int i = 0; i < layout_.form_count; ++i) {
      forms += std::string(forms.empty() ? "" : " or ") + TimeFormName(layout_.forms[i]);
    }
    Fail(number, "'" + std::string(cell) + "' in " + ColumnLabel(layout_.time) +
                     " is not a time of the column's form (" + forms +
                     "); --no-time takes the rows as they stand");
  }
  // The narrowing is permanent: once a row fits only one of two forms, later rows are read by that
  // form alone.
  layout_.form_count = kept;
  return kept;
}

// Removes one form and shifts the later one down, keeping the order Time reports them in. The
// index must be below the current count; with the last form gone, Time returns 0.
void CsvReader::DropReading(int reading) {
  for (int i = reading; i + 1 < layout_.form_count; ++i) layout_.forms[i] = layout_.forms[i + 1];
  --layout_.form_count;
}

std::string InputName(const std::string& path) {
  return (path.empty() || path == "-") ? "<stdin>" : path;
}

std::string ReadAllInput(const std::string& path) {
  const bool from_stdin = path.empty() || path == "-";
  // Stays empty for standard input, so that stream is not closed here.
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
    // One byte more than the file's size makes the first read come up short, which ends the loop
    // without a second read. If the size is not available, the default chunk stays and the loop
    // grows it.
    if (!ignored && file_size + 1 > chunk) chunk = static_cast<std::size_t>(file_size + 1);
  }
  std::string text;
  std::size_t size = 0;
  // After a full read the next chunk equals all the text so far, so the buffer goes from 1 MiB to
  // 2 and then 4, and copying stays in proportion to the input.
  for (;; chunk = text.size()) {
    text.resize(size + chunk);
    const std::size_t got = std::fread(&text[size], 1, chunk, file);
    size += got;
    if (got < chunk) break;
  }
  // A short read means either the end or a failure; only ferror tells them apart, so a partly read
  // input is not returned as complete.
  if (std::ferror(file)) {
    throw InputError("cannot read '" + InputName(path) + "': " + std::strerror(errno));
  }
  // Cuts off the part of the buffer the last read did not fill.
  text.resize(size);
  return text;
}

}  // namespace vantrel_cli
