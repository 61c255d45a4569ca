// The whole input at once: every row read, the order and the symbols
// settled, each series computed through the batch computation, every row
// written back in the file's own order with its results.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "float_text.h"
#include "line_reader.h"
#include "output_file.h"
#include "run_series.h"
#include "time_order.h"
#include "tool_error.h"

namespace vantrel_cli {
namespace {

// The vectors run in parallel: index i in rows, lines and symbols, and in each column of values,
// is the i-th data row in file order. The rows are views, so the text read by RunWhole has to
// outlive the table. missing has no columns unless --missing previous is in force, so it may be
// indexed only then.
struct Table {
  std::vector<std::string_view> rows;       // verbatim, without line ends
  std::vector<long long> lines;             // each row's line number
  std::vector<int> symbols;                 // each row's series
  std::vector<std::string> symbol_names;
  std::vector<std::vector<float>> values;   // per value column, per row
  std::vector<std::vector<char>> missing;   // the same, under --missing previous
  std::vector<Instant> instants[2];         // per reading slot, per row
};

// Splits a stored row again, which replaces the row the reader held. The cell comes back as a copy
// because OutOfOrder needs two of them from the same reader.
std::string TimeCell(CsvReader& reader, const Table& table, std::size_t row) {
  reader.Split(table.rows[row], table.lines[row]);
  return std::string(Unquoted(reader.RawCell(static_cast<std::size_t>(reader.layout().time))));
}

// Needs an outcome whose broken is 0 or above. broken, before and decided are indexes into the
// table and become line numbers only through table.lines.
[[noreturn]] void OutOfOrder(CsvReader& reader, const Table& table, const OrderOutcome& o) {
  const std::size_t row = static_cast<std::size_t>(o.broken);
  const std::size_t before = static_cast<std::size_t>(o.before);
  const std::string earlier = TimeCell(reader, table, before);
  const std::string cell = TimeCell(reader, table, row);
  const bool by = reader.layout().by >= 0;
  const std::string symbol = by ? " of symbol '" + table.symbol_names[table.symbols[row]] + "'" : "";
  const std::string direction = o.direction > 0 ? "oldest first" : "newest first";
  reader.Fail(table.lines[row],
              "the rows" + symbol + " are out of time order: '" + cell + "' in " +
                  reader.ColumnLabel(static_cast<std::size_t>(reader.layout().time)) +
                  " follows '" + earlier + "' on line " + std::to_string(table.lines[before]) +
                  ", but line " + std::to_string(table.lines[o.decided]) + " set their order " +
                  direction + "; sort the file" +
                  (by ? "" : ", give --by COLUMN for a file of several symbols") +
                  ", or --no-time takes the rows as they stand");
}

// The direction of time: +1, -1, or 0 when there is no time order.
int SettleOrder(CsvReader& reader, Table& table) {
  const CsvLayout& layout = reader.layout();
  if (layout.time < 0 || layout.form_count == 0 || table.rows.empty()) return 0;
  const int symbol_count = static_cast<int>(table.symbol_names.size());
  if (layout.form_count == 1) {
    const OrderOutcome o =
        CheckOrder(table.instants[ReadingSlot(layout.forms[0])], table.symbols, symbol_count);
    if (o.broken >= 0) OutOfOrder(reader, table, o);
    return o.direction;
  }
  // Day-first and month-first both read every cell.
  const OrderOutcome day = CheckOrder(table.instants[0], table.symbols, symbol_count);
  const OrderOutcome month = CheckOrder(table.instants[1], table.symbols, symbol_count);
  // The readings agree when both hold through all rows and do not point in opposite directions. A
  // direction of 0 yields to the other: day 0 with month -1 gives -1, while +1 with -1 is no
  // agreement.
  const bool agree = day.broken < 0 && month.broken < 0 &&
                     (day.direction == month.direction || day.direction == 0 ||
                      month.direction == 0);
  if (agree) return day.direction != 0 ? day.direction : month.direction;
  // When both readings break, which one is meant no longer matters, and the one that breaks at the
  // earlier row is reported.
  if (day.broken >= 0 && month.broken >= 0) {
    OutOfOrder(reader, table, day.broken < month.broken ? day : month);
  }
  // What is left is one reading that holds beside one that breaks, or two that hold in opposite
  // directions. The code does not choose between them; it points at the earliest row where a
  // reading broke or had its direction set.
  const auto first = [](const OrderOutcome& o) { return o.broken >= 0 ? o.broken : o.decided; };
  const long long row = std::min(first(day) < 0 ? LLONG_MAX : first(day),
                                 first(month) < 0 ? LLONG_MAX : first(month));
  reader.Fail(table.lines[static_cast<std::size_t>(row)],
              "the dates in " + reader.ColumnLabel(static_cast<std::size_t>(layout.time)) +
                  " read as day-first or as month-first, and the order of the rows depends on "
                  "which: give --time-format day-first or --time-format month-first");
}

// k counts the value columns, not the file's columns; layout().columns[k] gives the latter. An
// infinite stored value is reported as not finite, other text as a missing value.
[[noreturn]] void NothingToCarry(CsvReader& reader, const Table& table, std::size_t k,
                                 std::size_t row) {
  reader.Split(table.rows[row], table.lines[row]);
  const std::size_t column = reader.layout().columns[k];
  const std::string shown(Unquoted(reader.RawCell(column)));
  const std::string what = shown.empty()
                               ? reader.ColumnLabel(column) + " is empty, a missing value"
                               : "'" + shown + "' in " + reader.ColumnLabel(column) +
                                     (std::isinf(table.values[k][row]) ? " is not finite"
                                                                       : " is a missing value");
  const bool by = reader.layout().by >= 0;
  reader.Fail(table.lines[row],
              what + ", before any value" +
                  (by ? " of symbol '" + table.symbol_names[table.symbols[row]] + "'" : "") +
                  " that --missing previous could carry forward");
}

}  // namespace

// All rows are read before their direction is known, and results are kept per file row, so the
// computation can run in time order while the writing stays in file order.
void RunWhole(const Function& function, const ParameterValues& parameters,
              const DataOptions& data) {
  const std::string text = ReadAllInput(data.input);
  const std::string name = InputName(data.input);
  LineReader lines(text);
  std::string_view first;
  if (!lines.Next(first)) {
    throw InputError(name + ":" + std::to_string(lines.number() + 1) +
                     ": no rows: the input is empty");
  }
  const long long first_number = lines.number();
  CsvReader reader(name, data.csv);
  std::string_view second;
  long long second_number = 0;
  bool has_second = false;
  // A second row read to settle the first is already gone from lines, so it is kept here and taken
  // by hand below.
  if (reader.NeedsSecondRow(first, first_number)) {
    has_second = lines.Next(second);
    second_number = lines.number();
  }
  const bool is_header =
      reader.Start(first, first_number, has_second ? &second : nullptr, second_number);
  // Named before the computation, so a refused --name costs nothing.
  const std::vector<std::string> result_names =
      ResultNames(function, parameters, data, reader);
  const CsvLayout& layout = reader.layout();
  const std::size_t column_count = layout.columns.size();
  const bool previous = data.csv.missing == MissingPolicy::kPrevious;

  Table table;
  std::size_t line_ends = 0;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
    ++line_ends;
  }
  table.rows.reserve(line_ends + 1);
  table.lines.reserve(line_ends + 1);
  table.symbols.reserve(line_ends + 1);
  table.values.resize(column_count);
  for (std::vector<float>& column : table.values) column.reserve(line_ends + 1);
  if (previous) table.missing.resize(column_count);
  std::unordered_map<std::string_view, int> symbol_ids;

  // Must be called in file order. table.rows may grow only after the time slots are filled, since
  // its size is the index of the row in hand.
  const auto take = [&](std::string_view line, long long number) {
    reader.Split(line, number);
    for (std::size_t k = 0; k < column_count; ++k) {
      const CellValue cell = reader.Value(k, number);
      table.values[k].push_back(cell.value);
      if (previous) table.missing[k].push_back(cell.missing);
    }
    // Series are numbered by first appearance, so symbols A, B, A give 0, 1, 0 and each series has
    // at least one row. Without a symbol column, one series with an empty name takes all rows.
    int symbol = 0;
    if (layout.by >= 0) {
      const std::string_view text_of_symbol = reader.Symbol();
      const auto found = symbol_ids.find(text_of_symbol);
      if (found != symbol_ids.end()) {
        symbol = found->second;
      } else {
        symbol = static_cast<int>(table.symbol_names.size());
        table.symbol_names.emplace_back(text_of_symbol);
        symbol_ids.emplace(text_of_symbol, symbol);
      }
    } else if (table.symbol_names.empty()) {
      table.symbol_names.emplace_back();
    }
    Instant instants[2];
    const int readings = reader.Time(number, instants);
    for (int r = 0; r < readings; ++r) {
      std::vector<Instant>& slot = table.instants[ReadingSlot(layout.forms[r])];
      if (slot.capacity() == 0) slot.reserve(line_ends + 1);
      // Pads the slot with default instants for earlier rows that gave no reading there, so the
      // new one lands at its row's index. If row 5 is the first to fill a slot, entries 0 to 4 are
      // padding.
      slot.resize(table.rows.size());
      slot.push_back(instants[r]);
    }
    table.symbols.push_back(symbol);
    table.rows.push_back(line);
    table.lines.push_back(number);
  };
  if (!is_header) take(first, first_number);
  if (has_second) take(second, second_number);
  for (std::string_view line; lines.Next(line);) take(line, lines.number());

  const int direction = SettleOrder(reader, table);
  if (direction < 0) {
    std::fprintf(stderr,
                 "vantrel: %s: the rows are newest first; each series is computed oldest first "
                 "and written back in the file's order\n",
                 name.c_str());
  }

  // Each series' rows in time order.
  const std::size_t row_count = table.rows.size();
  const std::size_t symbol_count = table.symbol_names.size();
  // A counting sort groups the rows by series and keeps file order within each. Counts go one
  // place up, so the running sum turns them into starts: symbols 0, 1, 0 count to {0, 2, 1}, sum
  // to {0, 2, 3}, and order becomes {0, 2, 1}. The last entry closes the last series.
  std::vector<std::size_t> start(symbol_count + 1, 0);
  for (int symbol : table.symbols) ++start[static_cast<std::size_t>(symbol) + 1];
  for (std::size_t s = 0; s < symbol_count; ++s) start[s + 1] += start[s];
  std::vector<std::size_t> order(row_count);
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t row = 0; row < row_count; ++row) {
      order[next[static_cast<std::size_t>(table.symbols[row])]++] = row;
    }
  }
  if (direction < 0) {
    // Each series is reversed by itself, so rows 0, 1, 2 are computed as 2, 1, 0. Reversing the
    // whole array would break the ranges that start describes.
    for (std::size_t s = 0; s < symbol_count; ++s) {
      std::reverse(order.begin() + static_cast<long>(start[s]),
                   order.begin() + static_cast<long>(start[s + 1]));
    }
  }

  const int width = OutputWidth(function, parameters);
  // results holds one block of row_width floats per file row, split by value column. With 2
  // columns and a width of 3, column 1 of row 4 begins at 4 * 6 + 3 = 27.
  const std::size_t row_width = column_count * static_cast<std::size_t>(width);
  std::vector<float> results(row_count * row_width);
  std::vector<float> in, out;
  for (std::size_t s = 0; s < symbol_count; ++s) {
    const std::size_t n = start[s + 1] - start[s];
    if (n > static_cast<std::size_t>(INT_MAX)) {
      throw InputError(name + ": more than 2147483647 rows in one series, the most one "
                       "computation takes");
    }
    const std::size_t* rows = &order[start[s]];
    for (std::size_t k = 0; k < column_count; ++k) {
      in.resize(n);
      // The carried value starts anew for each series and column, so a gap at the start of one
      // symbol is not filled from another. It follows time order: in a newest-first file it comes
      // from a line further down.
      bool have = false;
      float last = 0.0f;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t row = rows[i];
        float value = table.values[k][row];
        if (previous && table.missing[k][row]) {
          if (!have) NothingToCarry(reader, table, k, row);
          value = last;
        }
        have = true;
        last = value;
        in[i] = value;
      }
      // Placed after the carry loop, so a missing value with nothing to carry is refused even at
      // width 0.
      if (width == 0) continue;  // nothing scanned: rows of no values
      out.resize(n * static_cast<std::size_t>(width));
      Compute(function, parameters, in.data(), static_cast<int>(n), out.data());
      for (std::size_t i = 0; i < n; ++i) {
        // rows[i] is the file position of the i-th row in time, so this undoes both the grouping
        // and the reversal.
        float* target =
            results.data() + rows[i] * row_width + k * static_cast<std::size_t>(width);
        for (int j = 0; j < width; ++j) target[j] = out[i * static_cast<std::size_t>(width) + j];
      }
    }
  }

  // Opened only now: bad input never creates the output file.
  OutputFile output(data.output);
  const char delimiter = layout.delimiter;
  if (is_header) {
    output.Write(first);
    for (const std::string& result : result_names) {
      output.Write(std::string_view(&delimiter, 1));
      output.Write(HeaderCell(result, delimiter));
    }
    output.Write("\n");
  }
  for (std::size_t row = 0; row < row_count; ++row) {
    output.Write(table.rows[row]);
    const float* result = results.data() + row * row_width;
    for (std::size_t j = 0; j < row_width; ++j) {
      // The delimiter and the number are written straight into the reserved space, so the size
      // asked for has to cover both; Keep is told where they end.
      char* end = output.Reserve(kMaxFloatText + 2);
      *end++ = delimiter;
      end = FormatFloat(result[j], end);
      output.Keep(end);
    }
    output.Write("\n");
  }
  output.Commit();
}

}  // namespace vantrel_cli
