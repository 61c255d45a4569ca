/*
 * Converts between CSV cell text and float with std::from_chars and std::to_chars, so the locale
 * plays no part in either direction.
 */
#include "float_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace vantrel_cli {

ParseResult ParseFloat(std::string_view text, float& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
  // from_chars rejects a '+' sign; a second sign after it stays an error.
  if (begin < end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
  if (begin == end) return ParseResult::kNotANumber;
  const std::from_chars_result r = std::from_chars(begin, end, value);
  // from_chars leaves value untouched on either kind of failure, so it holds a result only with
  // kNumber.
  if (r.ec == std::errc::result_out_of_range) return ParseResult::kOutOfRange;
  // "1.5x" parses as 1.5 with ptr at the x, and the test on ptr turns it away.
  if (r.ec != std::errc() || r.ptr != end) return ParseResult::kNotANumber;
  return ParseResult::kNumber;
}

char* FormatFloat(float value, char* out) {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return out + 3;
  }
  return std::to_chars(out, out + kMaxFloatText, value).ptr;
}

}  // namespace vantrel_cli
