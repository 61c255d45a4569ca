/*
 * Walks the rows once, comparing each instant with the same symbol's previous one; the first
 * change of time in any symbol sets the direction for all of them.
 */
#include "time_order.h"

namespace vantrel_cli {

OrderOutcome CheckOrder(const std::vector<Instant>& instants, const std::vector<int>& symbols,
                        int symbol_count) {
  OrderOutcome outcome;
  // Indexed by symbol, so each value in symbols must lie in 0 to symbol_count - 1; -1 means no row
  // yet.
  std::vector<long long> last(static_cast<std::size_t>(symbol_count), -1);
  for (std::size_t row = 0; row < instants.size(); ++row) {
    long long& previous = last[static_cast<std::size_t>(symbols[row])];
    if (previous >= 0) {
      const Instant& before = instants[static_cast<std::size_t>(previous)];
      const int change = instants[row] < before ? -1 : before < instants[row] ? 1 : 0;
      if (change != 0 && outcome.direction == 0) {
        outcome.direction = change;
        outcome.decided = static_cast<long long>(row);
      } else if (change != 0 && change != outcome.direction) {
        outcome.broken = static_cast<long long>(row);
        outcome.before = previous;
        return outcome;
      }
    }
    previous = static_cast<long long>(row);
  }
  return outcome;
}

}  // namespace vantrel_cli
