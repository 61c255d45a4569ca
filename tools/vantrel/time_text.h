// Time cells as price files write them, read into instants that order the
// rows. Only the order matters: rows are samples, taken as equally spaced
// whatever their timestamps.
#ifndef VANTREL_TOOLS_TIME_TEXT_H
#define VANTREL_TOOLS_TIME_TEXT_H

#include <string>
#include <string_view>

namespace vantrel_cli {

struct Instant {
  long long seconds = 0;  // since 1970-01-01T00:00:00Z (or a Unix count as it stands)
  long long fraction = 0; // nanoseconds, or the digits of a Unix count's fraction

  friend bool operator<(const Instant& a, const Instant& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.fraction < b.fraction;
  }
  friend bool operator==(const Instant& a, const Instant& b) {
    return a.seconds == b.seconds && a.fraction == b.fraction;
  }
};

enum class TimeForm {
  kIso,        // 2020-12-31, 2020-12-31T23:59:59.5Z, 2020-12-31 23:59+01:00
  kUnix,       // 1609459199 or 1609459199000 (seconds or milliseconds)
  kDayFirst,   // 31.12.2020 or 31/12/2020, optionally with a time of day
  kMonthFirst  // 12/31/2020, optionally with a time of day
};

const char* TimeFormName(TimeForm form);  // "iso", "unix", "day-first", "month-first"
bool TimeFormByName(std::string_view name, TimeForm& form);

// Reads text (blanks and quotes removed) in one form.
bool ParseTime(std::string_view text, TimeForm form, Instant& instant);

// The forms a first cell may be read in: `count` of them into forms[0..1].
// A slashed date whose fields are both 12 or below is both day-first and
// month-first; a dotted date is always day-first. Unix counts only when
// `unix_allowed` (a column named as a time column), since any number parses.
int CandidateForms(std::string_view text, bool unix_allowed, TimeForm forms[2]);

}  // namespace vantrel_cli

#endif
