// A host as a real one works: the library is loaded by file name at run time,
// its five functions are resolved by name, and their results are checked bit
// for bit against the literal reference. The ordinals, which only Windows
// has, are tested in host_ordinals_test.cpp, built only there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/reference.h"
#include "support/bits.h"
#include "support/loaded_library.h"
#include "support/series.h"

namespace {

using testing_support::LoadedLibrary;
using testing_support::SeriesMatch;

// The five exported names.
const char* const kNames[] = {"GriffithsDominantCycle", "GriffithsPredictor", "Highpass",
                              "SimplePredictor", "SuperSmoother"};

TEST(Host, LoadsAndResolvesTheFiveNames) {
  LoadedLibrary library;
  ASSERT_TRUE(library.Loaded()) << "cannot load " << testing_support::LibraryPath();
  for (const char* name : kNames) EXPECT_NE(library.Symbol(name), nullptr) << name;
  // Names are undecorated: no leading underscore, no @ suffix.
  EXPECT_EQ(library.Symbol("_Highpass"), nullptr);
  EXPECT_EQ(library.Symbol("Highpass@16"), nullptr);
}

TEST(Host, ResolvedFunctionsGiveTheReferenceBits) {
  LoadedLibrary library;
  ASSERT_TRUE(library.Loaded());
  const testing_support::VantrelApi& api = library.api();

  const std::vector<float> in = testing_support::Sine(400, 23.0, 50.0, 2.0, 41);
  const int n = static_cast<int>(in.size());
  std::vector<float> got(n), want(n);

  api.Highpass(in.data(), 48, n, got.data());
  reference::Highpass(in.data(), 48, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "Highpass";

  api.SuperSmoother(in.data(), 10, n, got.data());
  reference::SuperSmoother(in.data(), 10, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "SuperSmoother";

  api.SimplePredictor(in.data(), n, got.data());
  reference::SimplePredictor(in.data(), n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "SimplePredictor";

  api.GriffithsPredictor(in.data(), 10, 48, 20, 3, n, got.data());
  reference::GriffithsPredictor(in.data(), 10, 48, 20, 3, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "GriffithsPredictor";

  api.GriffithsDominantCycle(in.data(), 10, 48, 20, n, got.data());
  reference::GriffithsDominantCycle(in.data(), 10, 48, 20, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "GriffithsDominantCycle";
}

}  // namespace
