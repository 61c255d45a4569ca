#include "run_series.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "float_text.h"
#include "output_file.h"
#include "tool_error.h"

namespace vantrel_cli {
namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The name as a cell of the header row: quoted when it holds the delimiter,
// a quote or a leading or trailing blank.
std::string HeaderCell(const std::string& name, char delimiter) {
  const bool plain = name.find(delimiter) == std::string::npos &&
                     name.find('"') == std::string::npos && name.front() != ' ' &&
                     name.back() != ' ' && name.front() != '\t' && name.back() != '\t';
  if (plain) return name;
  std::string cell = "\"";
  for (char c : name) {
    cell += c;
    if (c == '"') cell += '"';
  }
  return cell + "\"";
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct StreamCloser {
  void operator()(VantrelStream* stream) const { vantrel_close(stream); }
};

// One physical line without its line end; false at the end of the input.
bool ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  char chunk[4096];
  while (std::fgets(chunk, sizeof chunk, file) != nullptr) {
    const std::size_t length = std::strlen(chunk);
    line.append(chunk, length);
    if (length > 0 && chunk[length - 1] == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return !line.empty();
}

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// The line-by-line run. Rows are read with stdio, which hands on each line
// as soon as it has arrived on a pipe, and every output row is flushed.
class FollowRun {
 public:
  FollowRun(const Function& function, const ParameterValues& parameters,
            const DataOptions& data)
      : function_(function), data_(data), name_(InputName(data.input)), reader_(name_, data.csv) {
    VantrelStream* stream = nullptr;
    const VantrelStatus status = vantrel_open(function.index, parameters.data(), &stream);
    if (status != VANTREL_OK) {
      throw UsageError(std::string("the stream library refuses these parameters (") +
                       vantrel_status_text(status) +
                       "); --follow takes only the ranges of a run without --raw");
    }
    stream_.reset(stream);
  }

  void Run() {
    std::unique_ptr<std::FILE, FileCloser> owned;
    input_ = stdin;
    if (!data_.input.empty() && data_.input != "-") {
      owned.reset(std::fopen(data_.input.c_str(), "rb"));
      if (!owned) {
        throw InputError("cannot open '" + data_.input + "': " + std::strerror(errno));
      }
      input_ = owned.get();
    }
    std::string first;
    if (!NextRow(first)) {
      throw InputError(name_ + ":" + std::to_string(number_ + 1) +
                       ": no rows: the input is empty");
    }
    const long long first_number = number_;
    std::string second;
    bool has_second = false;
    long long second_number = 0;
    if (reader_.NeedsSecondRow(first, first_number)) {
      has_second = NextRow(second);
      second_number = number_;
    }
    const std::string_view second_view = second;
    const bool is_header =
        reader_.Start(first, first_number, has_second ? &second_view : nullptr, second_number);
    if (is_header) {
      const std::string result =
          ResultName(function_.subcommand, data_.name, reader_.names());
      Write(first + reader_.delimiter() + HeaderCell(result, reader_.delimiter()) + "\n");
    } else {
      Row(first, first_number);
    }
    if (has_second) Row(second, second_number);
    for (std::string line; NextRow(line);) Row(line, number_);
    if (std::ferror(input_)) {
      throw InputError("cannot read '" + name_ + "': " + std::strerror(errno));
    }
  }

 private:
  bool NextRow(std::string& line) {
    while (ReadLine(input_, line)) {
      ++number_;
      if (number_ == 1) {
        std::string_view text = line;
        SkipByteOrderMark(text);
        line.erase(0, line.size() - text.size());
      }
      if (!IsBlank(line)) return true;
    }
    return false;
  }

  void Row(const std::string& line, long long number) {
    const float input = reader_.Value(line, number);
    float output;
    const VantrelStatus status = vantrel_update(stream_.get(), &input, 1, &output);
    if (status != VANTREL_OK) {
      throw InputError(name_ + ":" + std::to_string(number) + ": " +
                       vantrel_status_text(status));
    }
    std::string text = line;
    text += reader_.delimiter();
    char number_text[kMaxFloatText];
    text.append(number_text, FormatFloat(output, number_text));
    text += '\n';
    Write(text);
  }

  void Write(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      throw InputError(std::string("cannot write <stdout>: ") + std::strerror(errno));
    }
  }

  const Function& function_;
  const DataOptions& data_;
  const std::string name_;
  CsvReader reader_;
  std::unique_ptr<VantrelStream, StreamCloser> stream_;
  std::FILE* input_ = nullptr;
  long long number_ = 0;
};

void RunWhole(const Function& function, const ParameterValues& parameters,
              const DataOptions& data) {
  const std::string text = ReadAllInput(data.input);
  const CsvSeries series = ParseCsvSeries(text, InputName(data.input), data.csv);
  // Named before the computation, so a refused --name costs nothing.
  const std::string result_name =
      series.header ? ResultName(function.subcommand, data.name, series.names) : "";
  const std::vector<float> result = Apply(function, parameters, series.values);

  // Opened only now: bad input never creates the output file.
  OutputFile out(data.output);
  if (series.header) {
    out.Write(*series.header);
    out.Write(std::string_view(&series.delimiter, 1));
    out.Write(HeaderCell(result_name, series.delimiter));
    out.Write("\n");
  }
  for (std::size_t i = 0; i < series.rows.size(); ++i) {
    out.Write(series.rows[i]);
    char* end = out.Reserve(kMaxFloatText + 2);
    *end++ = series.delimiter;
    end = FormatFloat(result[i], end);
    *end++ = '\n';
    out.Keep(end);
  }
  out.Commit();
}

}  // namespace

std::string ResultName(const std::string& subcommand, const std::string& wanted,
                       const std::vector<std::string>& names) {
  if (!wanted.empty()) {
    if (Contains(names, wanted)) {
      throw UsageError("--name " + wanted + ": the input already has a column of that name");
    }
    return wanted;
  }
  if (!Contains(names, subcommand)) return subcommand;
  for (int suffix = 2;; ++suffix) {
    const std::string name = subcommand + "-" + std::to_string(suffix);
    if (!Contains(names, name)) return name;
  }
}

void RunSeries(const Function& function, const ParameterValues& parameters,
               const DataOptions& data) {
  CheckParameters(function, parameters, data.raw);
  if (data.name.find_first_of("\r\n") != std::string::npos) {
    throw UsageError("--name may not hold a line break");
  }
  if (data.follow) {
    if (data.csv.missing == MissingPolicy::kPropagate) {
      throw UsageError(
          "--missing propagate is not available with --follow: the stream library refuses "
          "NaN and infinite samples (use --missing raise or --missing previous)");
    }
    if (!data.output.empty() && data.output != "-") {
      throw UsageError(
          "--output writes its file whole or not at all, which a --follow run never "
          "finishes; redirect standard output instead");
    }
    FollowRun(function, parameters, data).Run();
    return;
  }
  RunWhole(function, parameters, data);
}

}  // namespace vantrel_cli
