// A host as a real one works: the library is loaded by file name at run time,
// its five functions are resolved by name (and on Windows by ordinal), and
// their results are checked bit for bit against the literal reference.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "reference/reference.h"
#include "support/bits.h"
#include "support/series.h"
#include "vantrel.h"

namespace {

using testing_support::SeriesMatch;

// The exported signatures, with the library's calling convention.
using FilterFn = void(VANTREL_CALL*)(const float*, int, int, float*);
using SimpleFn = void(VANTREL_CALL*)(const float*, int, float*);
using PredictorFn = void(VANTREL_CALL*)(const float*, int, int, int, int, int, float*);
using CycleFn = void(VANTREL_CALL*)(const float*, int, int, int, int, float*);

// Alphabetical order: ordinals 1 to 5.
const char* const kNames[] = {"GriffithsDominantCycle", "GriffithsPredictor", "Highpass",
                              "SimplePredictor", "SuperSmoother"};

class Library {
 public:
  Library() {
#if defined(_WIN32)
    handle_ = LoadLibraryA(VANTREL_LIBRARY_FILE);
#else
    handle_ = dlopen(VANTREL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
#endif
  }
  ~Library() {
    if (!handle_) return;
#if defined(_WIN32)
    FreeLibrary(handle_);
#else
    dlclose(handle_);
#endif
  }
  bool Loaded() const { return handle_ != nullptr; }
  void* Find(const char* name) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
    return dlsym(handle_, name);
#endif
  }
#if defined(_WIN32)
  void* FindOrdinal(int ordinal) const {
    return reinterpret_cast<void*>(GetProcAddress(handle_, MAKEINTRESOURCEA(ordinal)));
  }
  HMODULE handle_;
#else
  void* handle_;
#endif
};

TEST(Host, LoadsAndResolvesTheFiveNames) {
  Library library;
  ASSERT_TRUE(library.Loaded()) << "cannot load " << VANTREL_LIBRARY_FILE;
  for (const char* name : kNames) EXPECT_NE(library.Find(name), nullptr) << name;
  // Names are undecorated: no leading underscore, no @ suffix.
  EXPECT_EQ(library.Find("_Highpass"), nullptr);
  EXPECT_EQ(library.Find("Highpass@16"), nullptr);
}

#if defined(_WIN32)
TEST(Host, OrdinalsFollowTheAlphabeticalOrderOfTheNames) {
  Library library;
  ASSERT_TRUE(library.Loaded());
  for (int ordinal = 1; ordinal <= 5; ++ordinal)
    EXPECT_EQ(library.FindOrdinal(ordinal), library.Find(kNames[ordinal - 1])) << ordinal;
  EXPECT_EQ(library.FindOrdinal(6), nullptr);
}
#endif

TEST(Host, ResolvedFunctionsGiveTheReferenceBits) {
  Library library;
  ASSERT_TRUE(library.Loaded());
  const auto cycle = reinterpret_cast<CycleFn>(library.Find("GriffithsDominantCycle"));
  const auto predictor = reinterpret_cast<PredictorFn>(library.Find("GriffithsPredictor"));
  const auto highpass = reinterpret_cast<FilterFn>(library.Find("Highpass"));
  const auto simple = reinterpret_cast<SimpleFn>(library.Find("SimplePredictor"));
  const auto smoother = reinterpret_cast<FilterFn>(library.Find("SuperSmoother"));
  ASSERT_TRUE(cycle && predictor && highpass && simple && smoother);

  const std::vector<float> in = testing_support::Sine(400, 23.0, 50.0, 2.0, 41);
  const int n = static_cast<int>(in.size());
  std::vector<float> got(n), want(n);

  highpass(in.data(), 48, n, got.data());
  reference::Highpass(in.data(), 48, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "Highpass";

  smoother(in.data(), 10, n, got.data());
  reference::SuperSmoother(in.data(), 10, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "SuperSmoother";

  simple(in.data(), n, got.data());
  reference::SimplePredictor(in.data(), n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "SimplePredictor";

  predictor(in.data(), 10, 48, 20, 3, n, got.data());
  reference::GriffithsPredictor(in.data(), 10, 48, 20, 3, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "GriffithsPredictor";

  cycle(in.data(), 10, 48, 20, n, got.data());
  reference::GriffithsDominantCycle(in.data(), 10, 48, 20, n, want.data());
  EXPECT_TRUE(SeriesMatch(want, got)) << "GriffithsDominantCycle";
}

}  // namespace
