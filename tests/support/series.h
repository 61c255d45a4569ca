// Generated input series for the tests: deterministic (a fixed-seed
// generator, no std::random distributions, whose output varies between
// standard libraries), so every build sees the same inputs.
#ifndef VANTREL_TESTS_SERIES_H
#define VANTREL_TESTS_SERIES_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace testing_support {

// SplitMix64: small, fast, and the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [-1, 1), formed from 53 random bits exactly.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-52 - 1.0; }

 private:
  std::uint64_t state_;
};

struct NamedSeries {
  std::string name;
  std::vector<float> values;
};

inline std::vector<float> RandomWalk(int n, std::uint64_t seed, double start = 100.0) {
  Random r(seed);
  std::vector<float> v(n);
  double x = start;
  for (int i = 0; i < n; ++i) {
    x += r.Uniform();
    v[i] = static_cast<float>(x);
  }
  return v;
}

// A cycle of the given period (in samples) with a little noise. The sine is
// only a way to make an input: its last bits do not matter, since expected
// results are computed from the same input.
inline std::vector<float> Sine(int n, double period, double amplitude = 1.0, double noise = 0.0,
                               std::uint64_t seed = 1) {
  Random r(seed);
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(6.283185307179586 * i / period) +
                              noise * r.Uniform());
  return v;
}

inline std::vector<float> Noise(int n, std::uint64_t seed, double scale = 1.0) {
  Random r(seed);
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(scale * r.Uniform());
  return v;
}

// Floats with random 24-bit mantissas, so that every rounding matters.
inline std::vector<float> FullMantissa(int n, std::uint64_t seed) {
  Random r(seed);
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t mantissa = static_cast<std::uint32_t>(r.Next()) & 0x7FFFFFu;
    const std::uint32_t bits = (127u << 23) | mantissa;  // in [1, 2)
    float x;
    std::memcpy(&x, &bits, sizeof x);
    v[i] = (r.Next() & 1) ? x : -x;
  }
  return v;
}

// Neighbours of very different size (1e8 beside values near 1): a second
// difference or a pair sum formed in the wrong precision shows in the bits.
inline std::vector<float> MixedMagnitudes(int n, std::uint64_t seed) {
  Random r(seed);
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i)
    v[i] = static_cast<float>(i % 3 == 1 ? 1e8 * (1.0 + 0.5 * r.Uniform()) : r.Uniform());
  return v;
}

inline std::vector<float> Constant(int n, float value) { return std::vector<float>(n, value); }

inline std::vector<float> WithValueAt(std::vector<float> v, int index, float value) {
  if (index >= 0 && index < static_cast<int>(v.size())) v[index] = value;
  return v;
}

// The standard table of inputs for differential tests.
inline std::vector<NamedSeries> StandardSeries(int n) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {"random walk", RandomWalk(n, 11)},
      {"sine 20", Sine(n, 20.0, 1.0, 0.05, 3)},
      {"sine 37 large", Sine(n, 37.0, 1e30, 1e28, 4)},
      {"noise", Noise(n, 12)},
      {"tiny noise", Noise(n, 13, 1e-40)},
      {"full mantissa", FullMantissa(n, 14)},
      {"mixed magnitudes", MixedMagnitudes(n, 17)},
      {"walk with NaN at 0", WithValueAt(RandomWalk(n, 15), 0, nan)},
      {"walk with NaN at 1", WithValueAt(RandomWalk(n, 15), 1, nan)},
      {"walk with NaN at n/2", WithValueAt(RandomWalk(n, 15), n / 2, nan)},
      {"walk with inf at n/3", WithValueAt(RandomWalk(n, 16), n / 3, inf)},
      {"walk with -inf at 2", WithValueAt(RandomWalk(n, 16), 2, -inf)},
      {"constant 3e38", Constant(n, 3e38f)},
      {"constant 42.5", Constant(n, 42.5f)},
  };
}

}  // namespace testing_support

#endif
