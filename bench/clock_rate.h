// The core clock during a run, measured rather than read from the system:
// a chain of dependent integer additions retires one addition per cycle on
// every x86 core, so its duration counts cycles. The filters' feedback floor
// and the core's per-tap floor are stated in cycles, so the reports convert
// nanoseconds to cycles with this rate.
#ifndef VANTREL_BENCH_CLOCK_RATE_H
#define VANTREL_BENCH_CLOCK_RATE_H

#include <chrono>
#include <cstdint>

namespace vantrel_bench {

// Cycles per nanosecond (GHz), or 0 where the chain cannot be written.
inline double MeasureClockGHz() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  constexpr long kRounds = 4000000;
  constexpr long kAddsPerRound = 16;
  double best_ns_per_add = 1e9;
  for (int attempt = 0; attempt < 5; ++attempt) {
    unsigned long value = 0;
    const unsigned long one = 1;
    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < kRounds; ++r) {
      // Sixteen additions, each waiting for the one before.
      asm volatile(
          "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
          "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
          "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
          "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0"
          : "+r"(value)
          : "r"(one));
    }
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    const double ns_per_add = elapsed.count() / static_cast<double>(kRounds * kAddsPerRound);
    if (ns_per_add < best_ns_per_add) best_ns_per_add = ns_per_add;
  }
  return 1.0 / best_ns_per_add;
#else
  return 0.0;
#endif
}

}  // namespace vantrel_bench

#endif
