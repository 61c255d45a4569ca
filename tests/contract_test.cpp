// The calling contract every function shares: exactly Output[0 .. Count-1]
// written, nothing for Count <= 0, and results that depend only on the
// arguments and the input, never on what Output held or what ran before.
#include <climits>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/bits.h"
#include "support/calls.h"
#include "support/guarded_output.h"
#include "support/series.h"

namespace {

using testing_support::AllFunctions;
using testing_support::GuardedOutput;
using testing_support::NamedCall;
using testing_support::SeriesMatch;

const std::vector<float> kInput = testing_support::RandomWalk(700, 31);

TEST(Contract, CountOfZeroOrLessWritesNothing) {
  for (const NamedCall& f : AllFunctions()) {
    for (int count : {0, -1, -4096, INT_MIN}) {
      GuardedOutput out(0);
      f.call(kInput.data(), count, out.data());
      EXPECT_TRUE(out.GuardsIntact()) << f.name << " with Count " << count;
    }
  }
}

TEST(Contract, WritesEveryEntryAndNothingElse) {
  for (const NamedCall& f : AllFunctions()) {
    for (int count : {1, 2, 3, 4, 21, 700}) {
      // Two different fills: an entry left unwritten keeps its fill.
      for (std::uint32_t fill : {0x7FA5A5A5u, 0x12345678u}) {
        GuardedOutput out(count, fill);
        f.call(kInput.data(), count, out.data());
        EXPECT_TRUE(out.GuardsIntact()) << f.name << " Count " << count;
        EXPECT_TRUE(out.AllWritten(fill)) << f.name << " Count " << count;
      }
    }
  }
}

TEST(Contract, ResultsDependOnlyOnTheArguments) {
  const std::vector<NamedCall> all = AllFunctions();
  std::vector<std::vector<float>> first;
  for (const NamedCall& f : all) {
    GuardedOutput out(700, 0x00000000u);
    f.call(kInput.data(), 700, out.data());
    first.push_back(out.values());
  }
  // Again with other Output contents, in reverse order, each call followed
  // by a different function on a different input.
  const std::vector<float> other = testing_support::Noise(700, 32, 1e6);
  for (size_t k = all.size(); k-- > 0;) {
    for (std::uint32_t fill : {0xFFFFFFFFu, 0x7F800000u, 0x3F800000u}) {
      GuardedOutput out(700, fill);
      all[k].call(kInput.data(), 700, out.data());
      EXPECT_TRUE(SeriesMatch(first[k], out.values())) << all[k].name;
      GuardedOutput scratch(700);
      all[(k + 1) % all.size()].call(other.data(), 700, scratch.data());
    }
  }
}

}  // namespace
