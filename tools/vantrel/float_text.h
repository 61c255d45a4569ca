// Float <-> text for the tool's CSV: parsing rounds the decimal text to the
// nearest float once (no detour through double, which could round twice),
// and formatting writes the shortest text that parses back to the same bits.
#ifndef VANTREL_TOOLS_FLOAT_TEXT_H
#define VANTREL_TOOLS_FLOAT_TEXT_H

#include <string_view>

namespace vantrel_cli {

enum class ParseResult { kNumber, kNotANumber, kOutOfRange };

// Accepts optional surrounding blanks, a leading '+', decimal or exponent
// notation, "inf", "infinity" and "nan" in any case.
ParseResult ParseFloat(std::string_view text, float& value);

// Writes at most kMaxFloatText characters, without a terminator, and returns
// the end. Every NaN is written as "nan": the library fixes only that an
// output is NaN, not its sign or payload.
constexpr int kMaxFloatText = 32;
char* FormatFloat(float value, char* out);

}  // namespace vantrel_cli

#endif
