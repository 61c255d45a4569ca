// The time order of rows, within each symbol: what the first change of
// time among a symbol's rows shows (oldest or newest first) every later
// change must keep.
#ifndef VANTREL_TOOLS_TIME_ORDER_H
#define VANTREL_TOOLS_TIME_ORDER_H

#include <vector>

#include "time_text.h"

namespace vantrel_cli {

// Which of two readings of a time column an instant belongs to: day-first
// and month-first may both be open; every other form is reading 0.
inline int ReadingSlot(TimeForm form) { return form == TimeForm::kMonthFirst ? 1 : 0; }

struct OrderOutcome {
  int direction = 0;        // +1 oldest first, -1 newest first, 0 every time equal
  long long decided = -1;   // the row that set the direction
  long long broken = -1;    // the first row against it, or -1
  long long before = -1;    // the row of the same symbol before `broken`
};

// rows' instants and symbols in file order.
OrderOutcome CheckOrder(const std::vector<Instant>& instants, const std::vector<int>& symbols,
                        int symbol_count);

}  // namespace vantrel_cli

#endif
