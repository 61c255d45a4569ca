// The tool's CSV output, parsed back with a correctly rounding parser, has
// exactly the bits of a direct library call on the same floats; and the
// text of every other column comes through unchanged. Three ways: with
// --missing propagate --raw every series and every parameter goes to the
// library as it is; a plain run and a --follow run (through the stream
// library) give the same bits on the finite series in the sound ranges.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "float_text.h"
#include "support/bits.h"
#include "support/series.h"
#include "vantrel.h"
#include "vantrel_stream.h"

namespace {

using testing_support::SameBits;
using testing_support::SeriesMatch;

using Call = std::function<void(const float*, int, float*)>;

struct ToolCase {
  const char* arguments;
  Call call;
  bool sound = true;  // within the function table's sound ranges
};

const std::vector<ToolCase>& ToolCases() {
  static const std::vector<ToolCase> cases = {
      {"highpass", [](const float* in, int n, float* out) { Highpass(in, 48, n, out); }},
      {"highpass --period 7", [](const float* in, int n, float* out) { Highpass(in, 7, n, out); }},
      {"super-smoother", [](const float* in, int n, float* out) { SuperSmoother(in, 10, n, out); }},
      {"super-smoother --period 0",
       [](const float* in, int n, float* out) { SuperSmoother(in, 0, n, out); }, false},
      {"highpass --period -3",
       [](const float* in, int n, float* out) { Highpass(in, -3, n, out); }, false},
      {"simple-predictor", [](const float* in, int n, float* out) { SimplePredictor(in, n, out); }},
      {"griffiths-predictor",
       [](const float* in, int n, float* out) { GriffithsPredictor(in, 10, 48, 40, 1, n, out); }},
      {"griffiths-predictor --lower 18 --upper 40 --length 30 --steps-ahead 3",
       [](const float* in, int n, float* out) { GriffithsPredictor(in, 18, 40, 30, 3, n, out); }},
      {"dominant-cycle",
       [](const float* in, int n, float* out) { GriffithsDominantCycle(in, 10, 48, 40, n, out); }},
      {"dominant-cycle --lower 10 --upper 30 --length 12",
       [](const float* in, int n, float* out) { GriffithsDominantCycle(in, 10, 30, 12, n, out); }},
      {"dominant-cycle --lower 30 --upper 10",
       [](const float* in, int n, float* out) { GriffithsDominantCycle(in, 30, 10, 40, n, out); },
       false},
      {"dominant-cycle --lower 0 --upper 20 --length 8",
       [](const float* in, int n, float* out) { GriffithsDominantCycle(in, 0, 20, 8, n, out); },
       false},
      {"griffiths-predictor --steps-ahead 0 --lower 0",
       [](const float* in, int n, float* out) { GriffithsPredictor(in, 0, 48, 40, 0, n, out); },
       false},
  };
  return cases;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A two-column input with a header; the first column is text the tool must
// pass through untouched, quotes and all.
std::string MakeInput(const std::vector<float>& values) {
  std::string text = "\"when, roughly\",Close\n";
  char cell[64];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(cell, sizeof cell, "\"t %zu, ok\",%.9g\n", i, static_cast<double>(values[i]));
    text += cell;
  }
  return text;
}

bool AllFinite(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float x) { return std::isfinite(x); });
}

struct Mode {
  const char* options;
  bool any_series;      // series with NaN and infinities too
  bool any_parameters;  // outside the sound ranges too
};

TEST(ToolRoundTrip, EveryFunctionMatchesADirectCallBitForBit) {
  std::vector<testing_support::NamedSeries> inputs = testing_support::StandardSeries(600);
  // Values whose text is the hard part: subnormals, a negative zero, the
  // largest finite float, and overflow to infinity in the smoother.
  inputs.push_back({"extremes", {-0.0f, 1e-45f, std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::max(), 1.17549435e-38f, -2.5e-39f,
                                 std::numeric_limits<float>::max(), 0.1f}});
  const Mode modes[] = {
      {"--missing propagate --raw", true, true},
      {"", false, false},
      {"--follow", false, false},
  };
  const std::string input_path = "round_trip_input.csv";
  const std::string output_path = "round_trip_output.csv";
  int compared = 0;
  int followed = 0;
  for (const testing_support::NamedSeries& input : inputs) {
    const std::string input_text = MakeInput(input.values);
    std::ofstream(input_path, std::ios::binary) << input_text;
    const std::vector<std::string> input_lines = Lines(input_text);
    for (const ToolCase& c : ToolCases()) {
      for (const Mode& mode : modes) {
        if ((!mode.any_series && !AllFinite(input.values)) || (!mode.any_parameters && !c.sound)) {
          continue;
        }
        SCOPED_TRACE(input.name + ": vantrel " + c.arguments + " " + mode.options);
        // --follow follows a named file until it is stopped; from standard
        // input it ends at the end of the input.
        const bool follow = std::string(mode.options) == "--follow";
        const std::string command = std::string(VANTREL_TOOL) + " " + c.arguments + " " +
                                    mode.options + (follow ? " < " : " ") + input_path + " > " +
                                    output_path;
        std::remove(output_path.c_str());
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::vector<std::string> lines = Lines(ReadFile(output_path));
        ASSERT_EQ(lines.size(), input_lines.size());
        const std::string arguments = c.arguments;
        EXPECT_EQ(lines[0], input_lines[0] + "," + arguments.substr(0, arguments.find(' ')));

        const int n = static_cast<int>(input.values.size());
        std::vector<float> expected(n);
        c.call(input.values.data(), n, expected.data());
        std::vector<float> actual(n);
        for (int i = 0; i < n; ++i) {
          const std::string& line = lines[i + 1];
          const std::size_t comma = line.rfind(',');
          ASSERT_EQ(line.substr(0, comma), input_lines[i + 1]);
          const char* end = line.data() + line.size();
          const std::from_chars_result r =
              std::from_chars(line.data() + comma + 1, end, actual[i]);
          ASSERT_TRUE(r.ec == std::errc() && r.ptr == end) << "line " << i + 2 << ": " << line;
        }
        EXPECT_TRUE(SeriesMatch(expected, actual));
        compared += n;
        if (std::string(mode.options) == "--follow") followed += n;
      }
    }
  }
  // The 13 cases on the 14 standard series raw; the 8 sound ones on the 9
  // finite standard series plain and followed.
  EXPECT_GE(compared, (13 * 14 + 2 * 8 * 9) * 600);
  EXPECT_GE(followed, 8 * 9 * 600);
}

// The functions of rows wider than one value, and the dominance, as the
// stream library's batch form gives them: every value of every row, plain
// and followed, on the finite standard series.
TEST(ToolRoundTrip, SpectrumColumnsAndDominanceMatchTheLibrary) {
  const int parameters[] = {10, 20, 12};
  const std::string input_path = "wide_input.csv";
  const std::string output_path = "wide_output.csv";
  long long compared = 0;
  for (const testing_support::NamedSeries& input : testing_support::StandardSeries(400)) {
    if (!AllFinite(input.values)) continue;
    std::ofstream(input_path, std::ios::binary) << MakeInput(input.values);
    const int n = static_cast<int>(input.values.size());
    for (const int function : {VANTREL_FUNCTION_CYCLE_SPECTRUM, VANTREL_FUNCTION_CYCLE_DOMINANCE}) {
      const int width = vantrel_output_width(function, parameters);
      std::vector<float> expected(static_cast<std::size_t>(n) * width);
      ASSERT_EQ(vantrel_run(function, parameters, input.values.data(), n, expected.data()),
                VANTREL_OK);
      std::string name = vantrel_function_info(function)->name;
      std::replace(name.begin(), name.end(), '_', '-');
      for (const char* mode : {" ", " --follow < "}) {
        SCOPED_TRACE(input.name + ": " + name + mode);
        const std::string command = std::string(VANTREL_TOOL) + " " + name +
                                    " --lower 10 --upper 20 --length 12" + mode + input_path +
                                    " > " + output_path;
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::vector<std::string> lines = Lines(ReadFile(output_path));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(n) + 1);
        const std::string header_end = width == 1 ? "," + name : ",power_10,power_11";
        ASSERT_NE(lines[0].find(header_end), std::string::npos) << lines[0];
        std::vector<float> actual;
        for (int i = 0; i < n; ++i) {
          const std::string& line = lines[i + 1];
          // The cells after the input's two columns, whose first is quoted.
          std::size_t at = line.find("\",") + 2;
          at = line.find(',', at) + 1;
          for (int j = 0; j < width; ++j) {
            const std::size_t end = j + 1 < width ? line.find(',', at) : line.size();
            float value;
            const std::from_chars_result r =
                std::from_chars(line.data() + at, line.data() + end, value);
            ASSERT_TRUE(r.ec == std::errc() && r.ptr == line.data() + end) << line;
            actual.push_back(value);
            at = end + 1;
          }
        }
        EXPECT_TRUE(SeriesMatch(expected, actual));
        compared += static_cast<long long>(actual.size());
      }
    }
  }
  EXPECT_GE(compared, 2LL * 5 * 400 * 12);
}

// The formatter over a spread of all 2^32 bit patterns: the shortest text of
// each parses back to the same float.
TEST(FloatText, FormattedFloatsParseBackToTheSameBits) {
  int checked = 0;
  for (std::uint64_t u = 0; u < (1ull << 32); u += 4093) {
    const float x = testing_support::FromBits(static_cast<std::uint32_t>(u));
    char text[vantrel_cli::kMaxFloatText];
    char* end = vantrel_cli::FormatFloat(x, text);
    float back;
    ASSERT_EQ(vantrel_cli::ParseFloat(std::string_view(text, end - text), back),
              vantrel_cli::ParseResult::kNumber)
        << std::string(text, end);
    ASSERT_TRUE(SameBits(x, back)) << std::string(text, end);
    ++checked;
  }
  EXPECT_GT(checked, 1000000);
}

}  // namespace
