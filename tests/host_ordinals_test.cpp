// The DLL's ordinals, which a Windows host may resolve instead of names:
// 1 to 5 in the alphabetical order of the names, and nothing at 6. Built and
// registered only on Windows, so that no other build reports a test that it
// never ran.
#include <gtest/gtest.h>

#include "support/loaded_library.h"

namespace {

using testing_support::LoadedLibrary;

TEST(Host, OrdinalsFollowTheAlphabeticalOrderOfTheNames) {
  const char* const names[] = {"GriffithsDominantCycle", "GriffithsPredictor", "Highpass",
                               "SimplePredictor", "SuperSmoother"};
  LoadedLibrary library;
  ASSERT_TRUE(library.Loaded());
  for (int ordinal = 1; ordinal <= 5; ++ordinal)
    EXPECT_EQ(library.Ordinal(ordinal), library.Symbol(names[ordinal - 1])) << ordinal;
  EXPECT_EQ(library.Ordinal(6), nullptr);
}

}  // namespace
