// Numbers in cells as spreadsheets of several locales write them: a decimal
// mark ('.' or ','), an optional thousands mark, nothing guessed. A cell
// that is not a number under the run's marks but would be under others is
// reported with the options that read it, so a file of decimal commas costs
// one try, not three.
#ifndef VANTREL_TOOLS_CELL_NUMBER_H
#define VANTREL_TOOLS_CELL_NUMBER_H

#include <string>
#include <string_view>

#include "float_text.h"

namespace vantrel_cli {

struct NumberMarks {
  char decimal = '.';  // '.' or ','
  char thousands = 0;  // 0 (none), ',', '.', '\'' or ' '; never the decimal mark

  bool plain() const { return decimal == '.' && thousands == 0; }
};

// The marks as options: "" for the plain ones, "--decimal ,", "--thousands ,".
std::string MarksOptions(const NumberMarks& marks);

// Parses a cell's text (blanks and quotes already removed). Thousands marks
// must part groups of three digits, the first of one to three; "inf", "nan"
// and exponents read as ParseFloat reads them.
ParseResult ParseNumber(std::string_view text, const NumberMarks& marks, float& value);

// For text that is not a number under `marks`: what would read it, as the
// end of a message ("; --decimal , reads it as 1234.56"), or "" when no
// other marks read it. Names a currency sign, which no option reads.
std::string NumberAdvice(std::string_view text, const NumberMarks& marks);

// A number under `marks`, or one that other marks or a currency sign's
// removal would read: never a header cell.
bool LooksNumeric(std::string_view text, const NumberMarks& marks);

}  // namespace vantrel_cli

#endif
