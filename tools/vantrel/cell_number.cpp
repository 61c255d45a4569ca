/*
 * Reads numbers written under a chosen pair of marks by rewriting them into plain form and handing
 * that to ParseFloat. When the chosen marks do not fit, a table of other pairs is tried through
 * the same rewriting, and the ones that work become the advice at the end of an error message. The
 * header test builds on both: text that parses, has the shape of a number or earns advice counts
 * as numeric, so a malformed number is not taken for a column name.
 */
#include "cell_number.h"

#include <cstring>

namespace vantrel_cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The integer part with its thousands marks removed, when they part groups
// of three digits (the first of one to three); false otherwise.
bool Ungroup(std::string_view part, char mark, std::string& digits) {
  // No integer digits is allowed here because ".5" is a number; Canonical refuses the text later
  // if there is no fraction either.
  if (part.empty()) return true;
  if (mark == 0 || part.find(mark) == std::string_view::npos) {
    for (char c : part) {
      if (!IsDigit(c)) return false;
    }
    digits.append(part);
    return true;
  }
  std::size_t group = 0;
  bool first = true;
  // The loop runs one step past the end so that the last group is checked like those closed by a
  // mark. With '.' as mark, "1.234.567" closes groups of 1, 3 and 3 and gives 1234567, while
  // "12.34" ends on a group of 2 and fails.
  for (std::size_t i = 0; i <= part.size(); ++i) {
    if (i == part.size() || part[i] == mark) {
      if (first ? (group < 1 || group > 3) : group != 3) return false;
      first = false;
      group = 0;
      continue;
    }
    if (!IsDigit(part[i])) return false;
    digits += part[i];
    ++group;
  }
  return true;
}

// Rewrites text under marks into the plain form ParseFloat reads.
bool Canonical(std::string_view text, const NumberMarks& marks, std::string& out) {
  out.clear();
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  const std::size_t start = i;
  // A thousands mark of 0 means none, so it is tested first; otherwise a zero byte in the text
  // would match it.
  while (i < text.size() && (IsDigit(text[i]) || (marks.thousands && text[i] == marks.thousands))) {
    ++i;
  }
  const std::string_view whole = text.substr(start, i - start);
  if (!whole.empty() && (whole.front() == marks.thousands || whole.back() == marks.thousands)) {
    return false;
  }
  if (!Ungroup(whole, marks.thousands, out)) return false;
  bool fraction = false;
  if (i < text.size() && text[i] == marks.decimal) {
    out += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      out += text[i++];
      fraction = true;
    }
  }
  // Refuses a sign or a decimal mark standing alone, while ".5" and "5." both pass.
  if (whole.empty() && !fraction) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    out += text[i++];
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) out += text[i++];
    if (i == digits) return false;
  }
  // Leftover text fails the whole cell. With ',' as decimal mark, "1,234.5" stops at the '.',
  // since no thousands mark is accepted in the fraction.
  return i == text.size();
}

bool IsWord(std::string_view text) {
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

// The text without a leading or trailing currency sign, or "" if it has none.
std::string_view WithoutCurrency(std::string_view text) {
  // The signs differ in length in bytes, so each is measured before it is compared and cut off.
  for (const char* sign : {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"}) {
    const std::size_t n = std::strlen(sign);
    // The size must exceed the sign's, so a sign alone gives "", the same as no sign at all.
    if (text.size() > n && text.compare(0, n, sign) == 0) return text.substr(n);
    if (text.size() > n && text.compare(text.size() - n, n, sign) == 0) {
      return text.substr(0, text.size() - n);
    }
    // For "-$5" the result is "5", without the minus. Callers ask only whether a sign was there
    // and whether the rest parses, so the value's sign does not matter.
    if (text.size() > n + 1 && text[0] == '-' && text.compare(1, n, sign) == 0) {
      return text.substr(n + 1);
    }
  }
  return {};
}

// A pair of marks with the command-line options that select it.
struct Reading {
  NumberMarks marks;
  const char* options;
};

// NumberAdvice tries these from top to bottom, so their order is the order of the suggestions in a
// message. The plain pair has empty options, which NumberAdvice words differently.
const Reading kReadings[] = {
    {{'.', 0}, ""},
    {{',', '.'}, "--decimal ,"},
    {{',', ' '}, "--decimal , --thousands ' '"},
    {{',', '\''}, "--decimal , --thousands '"},
    {{'.', ','}, "--thousands ,"},
    {{'.', ' '}, "--thousands ' '"},
    {{'.', '\''}, "--thousands '"},
};

bool SameMarks(const NumberMarks& a, const NumberMarks& b) {
  return a.decimal == b.decimal && a.thousands == b.thousands;
}

}  // namespace

std::string MarksOptions(const NumberMarks& marks) {
  for (const Reading& r : kReadings) {
    if (SameMarks(r.marks, marks)) return r.options;
  }
  // A pair outside the table is spelled out mark by mark, with a blank quoted so that a shell
  // keeps it.
  std::string text = "--decimal ";
  text += marks.decimal;
  if (marks.thousands) {
    text += " --thousands ";
    text += marks.thousands == ' ' ? std::string("' '") : std::string(1, marks.thousands);
  }
  return text;
}

ParseResult ParseNumber(std::string_view text, const NumberMarks& marks, float& value) {
  // "inf" and "nan" have letters and no marks; Canonical would refuse them, so they go to
  // ParseFloat unchanged.
  if (marks.plain() || IsWord(text)) return ParseFloat(text, value);
  std::string canonical;
  if (!Canonical(text, marks, canonical)) return ParseResult::kNotANumber;
  return ParseFloat(canonical, value);
}

std::string NumberAdvice(std::string_view text, const NumberMarks& marks) {
  // Checked first because no choice of marks helps while the sign is there.
  if (!WithoutCurrency(text).empty()) {
    return "; it has a currency sign, which the tool does not read (remove it from the file)";
  }
  if (IsWord(text)) return "";
  std::string advice;
  std::string canonical;
  int found = 0;
  // All fitting readings are listed, since the text alone may not settle which is meant: under
  // plain marks "1,234" is 1.234 with --decimal , and 1234 with --thousands ,.
  for (const Reading& r : kReadings) {
    if (SameMarks(r.marks, marks) || !Canonical(text, r.marks, canonical)) continue;
    // A thousands mark the text does not hold adds nothing to a reading.
    if (std::strstr(r.options, "--thousands") != nullptr &&
        text.find(r.marks.thousands) == std::string_view::npos) {
      continue;
    }
    float value;
    if (ParseFloat(canonical, value) != ParseResult::kNumber) continue;
    char shown[kMaxFloatText];
    const std::string number(shown, FormatFloat(value, shown));
    // The plain reading has no options to name, so the message says which current options to leave
    // out.
    const std::string how = *r.options ? std::string(r.options) + " reads it"
                                       : "without " + MarksOptions(marks) + " it reads";
    advice += (found == 0 ? "; " : ", ") + how + " as " + number;
    ++found;
  }
  return advice;
}

namespace {

// "0x1A": a number in intent, refused as one, so never a header cell.
bool LooksHexadecimal(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  for (char c : text.substr(2)) {
    if (!IsDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Digits with signs and marks only, however they are grouped: a number in
// intent, so a malformed one is reported as such, never taken for a header.
bool NumberShaped(std::string_view text) {
  bool digit = false;
  for (char c : text) {
    if (IsDigit(c)) {
      digit = true;
    } else if (std::strchr("+-.,' ", c) == nullptr) {
      return false;
    }
  }
  // At least one digit is required, so "-" is not number-shaped, while a date such as 2020-12-31
  // is and therefore cannot pass for a column name.
  return digit;
}

}  // namespace

bool LooksNumeric(std::string_view text, const NumberMarks& marks) {
  if (LooksHexadecimal(text) || NumberShaped(text)) return true;
  float value;
  // Compared with kNotANumber, so a number outside the float range still counts as numeric.
  if (ParseNumber(text, marks, value) != ParseResult::kNotANumber) return true;
  const std::string_view bare = WithoutCurrency(text);
  if (!bare.empty() && ParseNumber(bare, marks, value) != ParseResult::kNotANumber) return true;
  // The word test comes first because a name such as "Price $" also earns advice for its currency
  // sign, yet is a header cell.
  return !IsWord(text) && !NumberAdvice(text, marks).empty();
}

}  // namespace vantrel_cli
