/*
 * Builds 1000 samples of trend, drifting cycle and noise, and records the period used for each
 * one.
 */
#include "demo_series.h"

#include <cmath>
#include <cstdint>

namespace vantrel_cli {
namespace {

constexpr int kSamples = 1000;
constexpr double kShortestPeriod = 15.0;
constexpr double kLongestPeriod = 35.0;
constexpr double kCycleAmplitude = 3.0;
constexpr double kStart = 100.0;
constexpr double kTrendPerSample = 0.02;
constexpr double kNoiseAmplitude = 0.25;
const double kPi = std::acos(-1.0);

}  // namespace

DemoSeries MakeDemoSeries() {
  DemoSeries series;
  series.values.reserve(kSamples);
  series.periods.reserve(kSamples);
  const double middle = (kShortestPeriod + kLongestPeriod) / 2;
  const double swing = (kLongestPeriod - kShortestPeriod) / 2;
  double phase = 0.0;
  std::uint32_t noise_state = 12345;
  for (int i = 0; i < kSamples; ++i) {
    // One slow sweep over the whole series: shortest, longest, shortest.
    const double period = middle - swing * std::cos(2 * kPi * i / kSamples);
    noise_state = noise_state * 1664525u + 1013904223u;
    // The top 24 bits scale to -1 up to just under 1, then to a quarter of that.
    const double noise = kNoiseAmplitude * (2.0 * (noise_state >> 8) / (1u << 24) - 1.0);
    const double value =
        kStart + kTrendPerSample * i + kCycleAmplitude * std::sin(phase) + noise;
    series.values.push_back(static_cast<float>(value));
    series.periods.push_back(period);
    // Summing the steps keeps the wave continuous while the period changes.
    phase += 2 * kPi / period;
  }
  return series;
}

}  // namespace vantrel_cli
