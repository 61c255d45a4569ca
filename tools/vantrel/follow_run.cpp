// Row by row through the stream library: one stream per symbol and value
// column, each row's results written as soon as no further input is
// waiting, and with --state a saved place to resume from after any crash.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "float_text.h"
#include "line_reader.h"
#include "platform_io.h"
#include "run_series.h"
#include "state_file.h"
#include "time_order.h"
#include "tool_error.h"

namespace vantrel_cli {
namespace {

struct StreamCloser {
  void operator()(VantrelStream* stream) const { vantrel_close(stream); }
};
using StreamPointer = std::unique_ptr<VantrelStream, StreamCloser>;

// What one symbol carries from row to row, with one element per value column in each vector. owned
// and streams hold the same pointers: owned frees them, streams is the plain array that UpdateEach
// takes, so both must be set together. last holds the newest accepted time under each reading of
// an ambiguous date, at the index ReadingSlot gives, and means nothing until has_time is set.
struct Series {
  std::string symbol;
  std::vector<StreamPointer> owned;
  std::vector<VantrelStream*> streams;
  std::vector<float> previous;
  std::vector<unsigned char> has_previous;
  bool has_time = false;
  Instant last[2];
  long long last_line = 0;
};

// Output through a descriptor, written out on demand.
class Output {
 public:
  Output(int fd, std::string name) : fd_(fd), name_(std::move(name)) { buffer_.reserve(kSize); }
  // Closes without writing what is still buffered, so Run flushes on its way out. Descriptors 0 to
  // 2 stay open for the process.
  ~Output() {
    if (fd_ > 2) io::Close(fd_);
  }
  void Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kSize) Flush();
  }
  // Bytes are added to written_ only after the write succeeded. written() therefore leaves out
  // buffered text, and a caller who needs the true length flushes first.
  void Flush() {
    if (!io::WriteAll(fd_, buffer_.data(), buffer_.size())) {
      throw InputError("cannot write " + name_ + ": " + std::strerror(errno));
    }
    written_ += buffer_.size();
    buffer_.clear();
  }
  void Sync() {
    if (fd_ > 2 && !io::SyncFile(fd_)) {
      throw InputError("cannot flush " + name_ + " to disk: " + std::strerror(errno));
    }
  }
  unsigned long long written() const { return written_; }
  void set_written(unsigned long long written) { written_ = written; }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  int fd_;
  std::string name_;
  std::string buffer_;
  unsigned long long written_ = 0;
};

// The options a resumed run must share with the one that wrote the state,
// with the words messages show them in.
std::vector<std::pair<std::string, std::string>> RunOptions(const Function& function,
                                                            const ParameterValues& parameters,
                                                            const DataOptions& data) {
  // LoadState compares these pairs by position, so their order and wording are part of what a
  // state file must match. Checkpoint intervals and the state path are not listed and may differ
  // between runs.
  std::vector<std::pair<std::string, std::string>> options;
  options.emplace_back("the subcommand", function.subcommand);
  for (int i = 0; i < function.info->parameter_count; ++i) {
    options.emplace_back(OptionName(function.info->parameters[i]), std::to_string(parameters[i]));
  }
  const CsvOptions& csv = data.csv;
  std::string columns;
  for (const std::string& column : csv.columns) columns += (columns.empty() ? "" : ",") + column;
  options.emplace_back("--column", columns);
  options.emplace_back("--by", csv.by);
  options.emplace_back("--time", csv.no_time ? "(--no-time)" : csv.time);
  options.emplace_back("--time-format", csv.time_format_given ? TimeFormName(csv.time_format) : "");
  options.emplace_back("--decimal", std::string(1, csv.marks.decimal));
  options.emplace_back("--thousands", csv.marks.thousands ? std::string(1, csv.marks.thousands) : "");
  options.emplace_back("--missing", csv.missing == MissingPolicy::kPrevious ? "previous" : "raise");
  options.emplace_back("--delimiter", csv.delimiter ? std::string(1, csv.delimiter) : "");
  options.emplace_back("--header", csv.header == HeaderMode::kPresent  ? "present"
                                   : csv.header == HeaderMode::kAbsent ? "absent"
                                                                       : "");
  std::string names;
  for (const std::string& name : data.names) names += (names.empty() ? "" : ",") + name;
  options.emplace_back("--name", names);
  options.emplace_back("--raw", data.raw ? "yes" : "");
  options.emplace_back("the input", InputName(data.input));
  options.emplace_back("--output", data.output == "-" ? "" : data.output);
  return options;
}

// An option that was not given has an empty value: "--by" with "" reads "no --by", and with "sym"
// it reads "--by sym". Entries without dashes, such as "the input", are shown with their value as
// it is.
std::string Shown(const std::string& option, const std::string& value) {
  if (option.compare(0, 2, "--") != 0) return option + " " + value;
  return value.empty() ? "no " + option : option + " " + value;
}

// Holds one run: Run feeds lines to Row, Row finds or opens the symbol's streams and writes the
// line with its results, and Checkpoint ties input position, output length and stream states
// together in one file. The constructor's arguments are kept by reference and must outlive the
// object.
class Follower {
 public:
  Follower(const Function& function, const ParameterValues& parameters, const DataOptions& data)
      : function_(function),
        parameters_(parameters),
        data_(data),
        name_(InputName(data.input)),
        csv_(name_, data.csv),
        width_(OutputWidth(function, parameters)) {
    // Opens and closes a stream just to learn whether the library takes these parameters, so a
    // refusal comes before any input is read or any output file is touched.
    VantrelStream* probe = nullptr;
    const VantrelStatus status = vantrel_open(function.index, parameters.data(), &probe);
    if (status != VANTREL_OK) {
      throw UsageError(std::string("the stream library refuses these parameters (") +
                       vantrel_status_text(status) +
                       "); --follow takes only the ranges of a run without --raw");
    }
    vantrel_close(probe);
  }

  void Run() {
    const bool from_stdin = data_.input.empty() || data_.input == "-";
    int fd = 0;
    if (!from_stdin) {
      fd = io::OpenRead(data_.input);
      if (fd < 0) throw InputError("cannot open '" + data_.input + "': " + std::strerror(errno));
    }
    const int stop = io::StopDescriptor();
    // A named input passes its path, which makes the reader follow the file past its end and close
    // the descriptor. Standard input passes an empty path, so it is read until it ends and left
    // open.
    LineReader reader(fd, name_, from_stdin ? "" : data_.input);
    reader.StopOn(stop);
    reader_ = &reader;

    FollowState saved;
    // The state is read and its options compared before OpenOutput, since that call cuts or
    // creates the output file; a state from a run with other options is refused with the output
    // still untouched.
    const bool resumed = LoadState(saved);
    OpenOutput(resumed ? &saved : nullptr);
    // A checkpoint by time is due while a pipe stays quiet, too.
    const int every_ms = data_.checkpoints.seconds > 0 && !data_.state.empty() ? 200 : -1;
    reader.OnIdle([this] { Idle(); }, every_ms);
    last_checkpoint_ = std::chrono::steady_clock::now();
    try {
      if (resumed) {
        Resume(saved);
      } else if (!StartFresh()) {
        Finish();
        return;
      }
      // Ends at a stop or at the end of a pipe; a followed file has no end of its own. line points
      // into the reader's buffer and is valid until the next call to Next.
      for (std::string_view line; reader.Next(line);) Row(line, reader.number());
    } catch (...) {
      // Rows computed before a bad one are kept, as a pipe would show them.
      try {
        // A failure to flush is swallowed so that the first error is the one reported. No
        // checkpoint is taken on this path, so the state file stays at the last one saved.
        output_->Flush();
      } catch (...) {
      }
      throw;
    }
    Finish();
  }

 private:
  bool LoadState(FollowState& saved) {
    if (data_.state.empty()) return false;
    std::string bytes;
    if (!ReadStateFile(data_.state, bytes)) return false;
    saved = DecodeState(bytes, data_.state);
    const auto wanted = RunOptions(function_, parameters_, data_);
    for (std::size_t i = 0; i < wanted.size() && i < saved.options.size(); ++i) {
      if (saved.options[i].first != wanted[i].first) break;
      if (saved.options[i].second != wanted[i].second) {
        throw UsageError("the state file '" + data_.state + "' was written by a run with " +
                         Shown(saved.options[i].first, saved.options[i].second) +
                         ", and this run has " + Shown(wanted[i].first, wanted[i].second) +
                         "; run with the same options, or remove the state file to start afresh");
      }
    }
    if (saved.options != wanted) {
      throw InputError("the state file '" + data_.state + "' was written by a run of other "
                       "options; remove it to start afresh");
    }
    return true;
  }

  void OpenOutput(const FollowState* saved) {
    const bool to_stdout = data_.output.empty() || data_.output == "-";
    if (to_stdout) {
      output_ = std::make_unique<Output>(1, "<stdout>");
      return;
    }
    const std::string shown = "'" + data_.output + "'";
    if (!saved) {
      const int fd = io::OpenWrite(data_.output, true);
      if (fd < 0) throw InputError("cannot create " + shown + ": " + std::strerror(errno));
      output_ = std::make_unique<Output>(fd, shown);
      return;
    }
    const int fd = io::OpenWrite(data_.output, false);
    if (fd < 0) {
      throw InputError("cannot open " + shown + ", which the state file '" + data_.state +
                       "' continues: " + std::strerror(errno));
    }
    output_ = std::make_unique<Output>(fd, shown);
    io::FileInfo info;
    // With 1000 bytes recorded, a file of 900 is refused, since rows the state counts as written
    // are gone, while one of 1300 loses its last 300 bytes below and the rows are computed anew.
    if (!io::InfoOf(fd, info) || info.size < saved->output_length) {
      throw InputError(shown + " is shorter than the " + std::to_string(saved->output_length) +
                       " bytes the state file '" + data_.state + "' records as written");
    }
    // Rows written after the last checkpoint are written again, from the
    // same state: cut back to where it stood.
    if (!io::Truncate(fd, saved->output_length) || !io::SeekEnd(fd)) {
      throw InputError("cannot cut " + shown + " back to " +
                       std::to_string(saved->output_length) + " bytes: " + std::strerror(errno));
    }
    // Counting goes on from the recorded length, so the next checkpoint stores a position in the
    // whole file: 1000 recorded and 50 bytes written now give 1050.
    output_->set_written(saved->output_length);
  }

  void Resume(const FollowState& saved) {
    csv_.Restore(saved.layout);
    header_line_ = saved.header_line;
    // Must come before reader_->Resume, which arms the check for a repeated header only when the
    // reader already knows one.
    if (!header_line_.empty()) reader_->SkipRepeated(header_line_);
    for (const SeriesState& s : saved.series) {
      Series& series = NewSeries(s.symbol);
      for (std::size_t k = 0; k < s.streams.size(); ++k) {
        VantrelStream* stream = nullptr;
        const VantrelStatus status =
            vantrel_load(s.streams[k].data(), s.streams[k].size(), &stream);
        if (status != VANTREL_OK) {
          throw InputError("the state file '" + data_.state + "' holds a stream state the "
                           "stream library refuses (" + vantrel_status_text(status) +
                           "); it is left as it is: remove it to start afresh");
        }
        series.owned[k].reset(stream);
        series.streams[k] = stream;
        int loaded[VANTREL_MAX_PARAMETERS] = {};
        const int count = vantrel_parameters(stream, loaded);
        bool same = vantrel_function(stream) == function_.index &&
                    count == function_.info->parameter_count;
        for (int i = 0; same && i < count; ++i) same = loaded[i] == parameters_[i];
        if (!same) {
          throw InputError("the state file '" + data_.state + "' holds a stream of another "
                           "function or parameters than its options say; it is left as it is");
        }
      }
      series.previous = s.previous;
      series.has_previous = s.has_previous;
      series.has_time = s.has_time;
      series.last[0] = s.last[0];
      series.last[1] = s.last[1];
      series.last_line = s.last_line;
    }
    if (saved.series.size() != series_.size()) {
      throw InputError("the state file '" + data_.state + "' names a symbol twice; it is left "
                       "as it is");
    }
    reader_->Resume(saved.input_offset, saved.input_lines, saved.input_device,
                    saved.input_inode);
  }

  // Reads the first rows and writes the header; false when the input is
  // empty or ended (or was stopped) before its first row.
  bool StartFresh() {
    std::string_view view;
    if (!reader_->Next(view)) {
      // Only a stop gives false here, and Finish then saves no state because the layout is still
      // empty. An input that ends with nothing but blank lines throws.
      if (reader_->stopped()) return false;
      throw InputError(name_ + ":" + std::to_string(reader_->number() + 1) +
                       ": no rows: the input is empty");
    }
    // Copied, because view points into the reader's buffer, and reading a second line may move or
    // erase what is there.
    const std::string first(view);
    const long long first_number = reader_->number();
    std::string second;
    bool has_second = false;
    long long second_number = 0;
    if (csv_.NeedsSecondRow(first, first_number)) {
      has_second = reader_->Next(view);
      if (has_second) second.assign(view.data(), view.size());
      second_number = reader_->number();
    }
    const std::string_view second_view = second;
    // A null second row covers both the case where none was needed and the one where the input
    // gave none. NewSeries sizes its vectors by the layout's columns, so no row may go through Row
    // before Start.
    const bool is_header =
        csv_.Start(first, first_number, has_second ? &second_view : nullptr, second_number);
    const std::vector<std::string> names = ResultNames(function_, parameters_, data_, csv_);
    if (is_header) {
      header_line_ = first;
      reader_->SkipRepeated(first);
      std::string header = first;
      for (const std::string& name : names) {
        header += csv_.delimiter();
        header += HeaderCell(name, csv_.delimiter());
      }
      output_->Write(header + "\n");
    } else {
      Row(first, first_number);
    }
    if (has_second) Row(second, second_number);
    if (!has_second && reader_->stopped() && is_header) output_->Flush();
    return true;
  }

  // Adds a series with null streams, which Find opens and Resume loads. The reference is good
  // until the next call, as growing series_ moves its elements; index_ keeps positions rather than
  // pointers for the same reason.
  Series& NewSeries(const std::string& symbol) {
    const std::size_t columns = csv_.layout().columns.size();
    series_.emplace_back();
    Series& series = series_.back();
    series.symbol = symbol;
    series.owned.resize(columns);
    series.streams.resize(columns, nullptr);
    series.previous.assign(columns, 0.0f);
    series.has_previous.assign(columns, 0);
    index_.emplace(symbol, series_.size() - 1);
    return series;
  }

  Series& Find(std::string_view symbol) {
    scratch_.assign(symbol.data(), symbol.size());
    const auto found = index_.find(scratch_);
    if (found != index_.end()) return series_[found->second];
    Series& series = NewSeries(scratch_);
    for (std::size_t k = 0; k < series.streams.size(); ++k) {
      VantrelStream* stream = nullptr;
      const VantrelStatus status = vantrel_open(function_.index, parameters_.data(), &stream);
      if (status != VANTREL_OK) {
        throw InputError(std::string("cannot open a stream: ") + vantrel_status_text(status));
      }
      series.owned[k].reset(stream);
      series.streams[k] = stream;
    }
    return series;
  }

  // Counts under how many readings of the date the row is no earlier than the one before it in its
  // series. None means out of order, all means accepted, and some means that the order hangs on
  // the reading. A first row passes, equal times pass, and zero readings skip the check.
  void CheckTime(Series& series, long long number) {
    Instant instants[2];
    const int readings = csv_.Time(number, instants);
    if (readings == 0) return;
    const CsvLayout& layout = csv_.layout();
    int in_order = 0;
    for (int r = 0; r < readings; ++r) {
      const int slot = ReadingSlot(layout.forms[r]);
      if (!series.has_time || !(instants[r] < series.last[slot])) ++in_order;
    }
    const std::string column = csv_.ColumnLabel(static_cast<std::size_t>(layout.time));
    if (in_order == 0) {
      const std::string cell(Unquoted(csv_.RawCell(static_cast<std::size_t>(layout.time))));
      const bool by = layout.by >= 0;
      csv_.Fail(number, "the rows" + (by ? " of symbol '" + series.symbol + "'" : "") +
                            " are out of time order: '" + cell + "' in " + column +
                            " is earlier than line " + std::to_string(series.last_line) +
                            "; --follow takes rows oldest first (a run without --follow also "
                            "takes a newest-first file)" +
                            (by ? "" : ", give --by COLUMN for a file of several symbols") +
                            ", or --no-time takes the rows as they stand");
    }
    // 03/04 then 02/05 goes forward as day-first (3 April, 2 May) and back as month-first (4
    // March, 5 February): one reading of two is in order, and the row is refused rather than
    // guessed at.
    if (in_order < readings) {
      csv_.Fail(number, "the dates in " + column + " read as day-first or as month-first, and "
                        "the order of the rows depends on which: give --time-format day-first "
                        "or --time-format month-first");
    }
    for (int r = 0; r < readings; ++r) series.last[ReadingSlot(layout.forms[r])] = instants[r];
    series.has_time = true;
    series.last_line = number;
  }

  // The checks on the row's text, missing cells and time order included, come before the first
  // stream update, because nothing here undoes an update. Split comes first, as the cells read
  // after it belong to the line it took.
  void Row(std::string_view line, long long number) {
    csv_.Split(line, number);
    Series& series = Find(csv_.Symbol());
    const std::size_t columns = series.streams.size();
    samples_.resize(columns);
    for (std::size_t k = 0; k < columns; ++k) {
      const CellValue cell = csv_.Value(k, number);
      if (cell.missing) {
        if (!series.has_previous[k]) {
          const std::size_t column = csv_.layout().columns[k];
          const std::string shown(Unquoted(csv_.RawCell(column)));
          csv_.Fail(number, (shown.empty() ? csv_.ColumnLabel(column) + " is empty, a missing value"
                                           : "'" + shown + "' in " + csv_.ColumnLabel(column) +
                                                 " is a missing value") +
                                ", before any value" +
                                (csv_.layout().by >= 0 ? " of symbol '" + series.symbol + "'" : "") +
                                " that --missing previous could carry forward");
        }
        samples_[k] = series.previous[k];
      } else {
        samples_[k] = cell.value;
      }
    }
    CheckTime(series, number);
    const std::size_t width = static_cast<std::size_t>(width_);
    // Row-major by column: with 2 columns and a width of 3, the second column's values go to
    // outputs_[3] to outputs_[5].
    outputs_.resize(columns * width);
    VantrelStatus status = VANTREL_OK;
    if (width == 1) {
      statuses_.resize(columns);
      status = UpdateEach(series.streams.data(), samples_.data(), static_cast<int>(columns),
                          outputs_.data(), statuses_.data());
    } else {
      for (std::size_t k = 0; k < columns && status == VANTREL_OK; ++k) {
        status = vantrel_update(series.streams[k], &samples_[k], 1, &outputs_[k * width]);
      }
    }
    if (status != VANTREL_OK) {
      csv_.Fail(number, std::string("the stream library refuses the row: ") +
                            vantrel_status_text(status));
    }
    for (std::size_t k = 0; k < columns; ++k) {
      // Also set for a carried value, so a run of gaps repeats it: 5, missing, missing goes to the
      // stream as 5, 5, 5.
      series.previous[k] = samples_[k];
      series.has_previous[k] = 1;
    }
    // The input line is repeated as it stands and the results follow: with a comma as delimiter,
    // "a,10" and the results 0.5 and 2 become "a,10,0.5,2".
    text_.assign(line.data(), line.size());
    for (float value : outputs_) {
      char number_text[kMaxFloatText];
      text_ += csv_.delimiter();
      text_.append(number_text, FormatFloat(value, number_text));
    }
    text_ += '\n';
    output_->Write(text_);
    ++rows_since_checkpoint_;
    // Checked after the row's text is in the output, so the length a checkpoint records covers the
    // row whose samples the streams already hold.
    if (!data_.state.empty() && CheckpointDue()) Checkpoint();
  }

  // An interval in seconds takes the place of the row count. It also asks for at least one new
  // row, so a quiet input does not rewrite the same state, and Idle saves nothing while StartFresh
  // waits for a second row or Resume is still skipping lines.
  bool CheckpointDue() const {
    if (data_.checkpoints.seconds > 0) {
      const std::chrono::duration<double> since =
          std::chrono::steady_clock::now() - last_checkpoint_;
      return rows_since_checkpoint_ > 0 && since.count() >= data_.checkpoints.seconds;
    }
    return rows_since_checkpoint_ >= data_.checkpoints.rows;
  }

  void Idle() {
    output_->Flush();
    if (!data_.state.empty() && data_.checkpoints.seconds > 0 && CheckpointDue()) Checkpoint();
  }

  // Flush and Sync come before the state is written, because a state must not count output bytes
  // that a crash could still lose. If the run dies in between, the old state stands and OpenOutput
  // cuts the surplus rows from a named output file.
  void Checkpoint() {
    output_->Flush();
    output_->Sync();
    FollowState state;
    state.options = RunOptions(function_, parameters_, data_);
    state.layout = csv_.layout();
    state.header_line = header_line_;
    // The offset counts the bytes of lines handed out, not those read ahead into the buffer, so a
    // resumed run continues at the next line.
    state.input_offset = reader_->offset();
    state.input_lines = reader_->number();
    reader_->Identity(state.input_device, state.input_inode);
    state.output_length = output_->written();
    state.series.reserve(series_.size());
    for (const Series& series : series_) {
      state.series.emplace_back();
      SeriesState& s = state.series.back();
      s.symbol = series.symbol;
      for (VantrelStream* stream : series.streams) {
        std::size_t size = 0;
        // The first call, without a buffer, only asks for the size; the second fills a string of
        // that size and is the one whose status counts.
        vantrel_save(stream, nullptr, 0, &size);
        std::string blob(size, '\0');
        if (vantrel_save(stream, blob.data(), blob.size(), &size) != VANTREL_OK) {
          throw InputError("cannot save a stream's state");
        }
        s.streams.push_back(std::move(blob));
      }
      s.previous = series.previous;
      s.has_previous = series.has_previous;
      s.has_time = series.has_time;
      s.last[0] = series.last[0];
      s.last[1] = series.last[1];
      s.last_line = series.last_line;
    }
    WriteStateAtomically(data_.state, EncodeState(state));
    rows_since_checkpoint_ = 0;
    last_checkpoint_ = std::chrono::steady_clock::now();
  }

  // Reached at the end of the input or after a stop, not after an error while reading rows. It
  // saves without asking CheckpointDue, so the rows since the last checkpoint are covered.
  void Finish() {
    output_->Flush();
    // A state is only worth keeping once the layout is known.
    if (!data_.state.empty() && !csv_.layout().columns.empty()) Checkpoint();
  }

  const Function& function_;
  const ParameterValues& parameters_;
  const DataOptions& data_;
  // Declared before csv_, whose constructor takes it: members are initialised in the order of
  // their declaration.
  const std::string name_;
  CsvReader csv_;
  const int width_;
  LineReader* reader_ = nullptr;
  std::unique_ptr<Output> output_;
  std::vector<Series> series_;
  std::unordered_map<std::string, std::size_t> index_;
  std::string scratch_;
  std::string header_line_;
  std::string text_;
  std::vector<float> samples_;
  std::vector<float> outputs_;
  std::vector<VantrelStatus> statuses_;
  long long rows_since_checkpoint_ = 0;
  std::chrono::steady_clock::time_point last_checkpoint_;
};

}  // namespace

void RunFollow(const Function& function, const ParameterValues& parameters,
               const DataOptions& data) {
  Follower(function, parameters, data).Run();
}

}  // namespace vantrel_cli
