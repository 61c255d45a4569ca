// Bit-level comparison of float series: equal bits, or both NaN (the sign and
// payload of a computed NaN are not part of the contract).
#ifndef VANTREL_TESTS_BITS_H
#define VANTREL_TESTS_BITS_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testing_support {

inline std::uint32_t Bits(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline float FromBits(std::uint32_t u) {
  float x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

inline bool SameBits(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b);
}

inline std::string Describe(float x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(x),
                static_cast<unsigned>(Bits(x)));
  return text;
}

// Compares Count entries; reports the first difference with its index and
// both values' bits. Returns the number of entries compared, so that callers
// can show that a table of cases did compare something.
inline ::testing::AssertionResult SeriesMatch(const float* expected, const float* actual,
                                              int Count) {
  for (int i = 0; i < Count; ++i) {
    if (!SameBits(expected[i], actual[i]))
      return ::testing::AssertionFailure()
             << "first difference at index " << i << ": expected " << Describe(expected[i])
             << ", got " << Describe(actual[i]);
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SeriesMatch(const std::vector<float>& expected,
                                              const std::vector<float>& actual) {
  if (expected.size() != actual.size())
    return ::testing::AssertionFailure() << "sizes differ: " << expected.size() << " vs "
                                         << actual.size();
  return SeriesMatch(expected.data(), actual.data(), static_cast<int>(expected.size()));
}

}  // namespace testing_support

#endif
