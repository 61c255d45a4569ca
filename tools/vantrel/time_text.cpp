/*
 * Turns the text of a time cell into an Instant, in a form the caller names or one found by
 * trying. The date parsers move an index through the text, store midnight of the date in seconds,
 * and leave TimeOfDay to add the clock time and insist that nothing is left over. CandidateForms
 * runs the same parsers on a cell, so ParseTime accepts that cell in any form it offers. A parser
 * that returns false may already have written to the instant, so the value counts only after true.
 */
#include "time_text.h"

namespace vantrel_cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `width` digits (or 1 to `width` when flexible) at text[i].
bool Digits(std::string_view text, std::size_t& i, int min_width, int max_width, int& value) {
  // Stops at max_width even when more digits follow, leaving them for the caller's next test to
  // refuse; i stays advanced on failure too.
  int n = 0;
  value = 0;
  while (i < text.size() && n < max_width && IsDigit(text[i])) {
    value = value * 10 + (text[i++] - '0');
    ++n;
  }
  return n >= min_width;
}

long long DaysFromCivil(long long y, int m, int d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01, y becomes 1969,
  // era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives day 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool ValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be tested before it indexes kDays.
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// " 23:59", "T23:59:59.250", then for ISO an optional Z or offset; adds the
// time of day to instant. An empty rest is midnight.
bool TimeOfDay(std::string_view text, std::size_t i, bool iso, Instant& instant) {
  if (i == text.size()) return true;
  if (text[i] != ' ' && !(iso && (text[i] == 'T' || text[i] == 't'))) return false;
  ++i;
  int hour, minute, second = 0;
  if (!Digits(text, i, 2, 2, hour) || i >= text.size() || text[i++] != ':' ||
      !Digits(text, i, 2, 2, minute) || hour > 23 || minute > 59) {
    return false;
  }
  long long nanos = 0;
  if (i < text.size() && text[i] == ':') {
    ++i;
    // A leap second, 60, is accepted and counts as the first second of the next minute.
    if (!Digits(text, i, 2, 2, second) || second > 60) return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
      ++i;
      int n = 0;
      long long scale = 100000000;
      while (i < text.size() && IsDigit(text[i])) {
        // The first digit is worth 100000000 nanoseconds, so ".25" gives 250000000; digits past
        // the ninth are consumed but dropped.
        if (n++ < 9) nanos += (text[i] - '0') * scale;
        scale /= 10;
        ++i;
      }
      if (n == 0) return false;
    }
  }
  long long offset = 0;
  if (iso && i < text.size()) {
    if (text[i] == 'Z' || text[i] == 'z') {
      ++i;
    } else if (text[i] == '+' || text[i] == '-') {
      const int sign = text[i++] == '-' ? -1 : 1;
      int oh, om = 0;
      if (!Digits(text, i, 2, 2, oh)) return false;
      if (i < text.size() && text[i] == ':') ++i;
      if (i < text.size() && !Digits(text, i, 2, 2, om)) return false;
      if (oh > 23 || om > 59) return false;
      offset = sign * (oh * 3600LL + om * 60LL);
    }
  }
  if (i != text.size()) return false;
  // Subtracting the offset gives UTC: 23:59+01:00 is stored as 22:59.
  instant.seconds += hour * 3600LL + minute * 60LL + second - offset;
  instant.fraction = nanos;
  return true;
}

bool ParseIso(std::string_view text, Instant& instant) {
  std::size_t i = 0;
  int year, month, day;
  if (!Digits(text, i, 4, 4, year) || i >= text.size() || text[i++] != '-' ||
      !Digits(text, i, 2, 2, month) || i >= text.size() || text[i++] != '-' ||
      !Digits(text, i, 2, 2, day) || !ValidDate(year, month, day)) {
    return false;
  }
  // Midnight has to be stored first, because TimeOfDay adds to seconds rather than setting it.
  instant = {DaysFromCivil(year, month, day) * 86400, 0};
  return TimeOfDay(text, i, true, instant);
}

bool ParseUnix(std::string_view text, Instant& instant) {
  std::size_t i = 0;
  long long whole = 0;
  int n = 0;
  while (i < text.size() && IsDigit(text[i])) {
    // Eighteen digits always fit in a long long; a nineteenth could overflow.
    if (++n > 18) return false;
    whole = whole * 10 + (text[i++] - '0');
  }
  if (n == 0) return false;
  long long fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    long long scale = 100000000;
    int digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      if (digits++ < 9) fraction += (text[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
  }
  if (i != text.size()) return false;
  instant = {whole, fraction};
  return true;
}

// "31.12.2020", "12/31/2020", "31/12/2020 23:59:59": first, separator,
// second, separator, a four-digit year.
bool ParseFields(std::string_view text, char& separator, int& first, int& second, int& year,
                 std::size_t& rest) {
  std::size_t i = 0;
  if (!Digits(text, i, 1, 2, first) || i >= text.size()) return false;
  separator = text[i++];
  if (separator != '.' && separator != '/') return false;
  // Both separators must match, so "31.12/2020" fails.
  if (!Digits(text, i, 1, 2, second) || i >= text.size() || text[i++] != separator ||
      !Digits(text, i, 4, 4, year)) {
    return false;
  }
  rest = i;
  return true;
}

bool ParseDayMonth(std::string_view text, bool day_first, Instant& instant) {
  char separator;
  int first, second, year;
  std::size_t rest;
  if (!ParseFields(text, separator, first, second, year, rest)) return false;
  if (separator == '.' && !day_first) return false;
  const int day = day_first ? first : second;
  const int month = day_first ? second : first;
  // This settles many slashed dates: 31/12/2020 read month-first has month 31 and fails, leaving
  // day-first alone.
  if (!ValidDate(year, month, day)) return false;
  instant = {DaysFromCivil(year, month, day) * 86400, 0};
  return TimeOfDay(text, rest, false, instant);
}

}  // namespace

const char* TimeFormName(TimeForm form) {
  switch (form) {
    case TimeForm::kIso: return "iso";
    case TimeForm::kUnix: return "unix";
    case TimeForm::kDayFirst: return "day-first";
    case TimeForm::kMonthFirst: return "month-first";
  }
  return "";
}

bool TimeFormByName(std::string_view name, TimeForm& form) {
  // A form added to the enum must be added to this list as well, or its name is never found. On
  // false, form is left untouched.
  for (TimeForm f : {TimeForm::kIso, TimeForm::kUnix, TimeForm::kDayFirst, TimeForm::kMonthFirst}) {
    if (name == TimeFormName(f)) {
      form = f;
      return true;
    }
  }
  return false;
}

bool ParseTime(std::string_view text, TimeForm form, Instant& instant) {
  switch (form) {
    case TimeForm::kIso: return ParseIso(text, instant);
    case TimeForm::kUnix: return ParseUnix(text, instant);
    case TimeForm::kDayFirst: return ParseDayMonth(text, true, instant);
    case TimeForm::kMonthFirst: return ParseDayMonth(text, false, instant);
  }
  return false;
}

int CandidateForms(std::string_view text, bool unix_allowed, TimeForm forms[2]) {
  Instant ignored;
  // ISO can return at once, since a dash after four digits fits no other form.
  if (ParseIso(text, ignored)) {
    forms[0] = TimeForm::kIso;
    return 1;
  }
  int count = 0;
  if (ParseDayMonth(text, true, ignored)) forms[count++] = TimeForm::kDayFirst;
  if (ParseDayMonth(text, false, ignored)) forms[count++] = TimeForm::kMonthFirst;
  // Unix is tried only while count is 0, so forms never gets more than two entries.
  if (count == 0 && unix_allowed && ParseUnix(text, ignored)) forms[count++] = TimeForm::kUnix;
  return count;
}

}  // namespace vantrel_cli
