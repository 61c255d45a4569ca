// Whether this processor and its operating system run AVX2 code, asked of
// the processor itself at the time of the call: the library keeps no state
// between calls and runs nothing when it is loaded.
#ifndef VANTREL_CPU_FEATURES_H
#define VANTREL_CPU_FEATURES_H

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
// An AVX2 version of the power response exists only here: GCC and Clang on
// x86-64 Linux. (Elsewhere, such as on 32-bit Windows, the SSE2 version is
// the only one.)
#define VANTREL_HAVE_AVX2_VERSION 1
#include <cpuid.h>
#endif

namespace vantrel {

#if defined(VANTREL_HAVE_AVX2_VERSION)
// AVX2 needs the processor's flag (leaf 7, EBX bit 5), and the 256-bit
// registers need the operating system to save them (OSXSAVE, then XCR0 bits
// 1 and 2: SSE and AVX state). FMA is a separate flag that is never asked
// for: the AVX2 code has no fused multiply-add.
inline bool CpuRunsAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool osxsave = (ecx & (1u << 27)) != 0;
  const bool avx = (ecx & (1u << 28)) != 0;
  if (!osxsave || !avx) return false;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6u) != 6u) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & (1u << 5)) != 0;
}
#else
inline bool CpuRunsAvx2() { return false; }
#endif

}  // namespace vantrel

#endif
