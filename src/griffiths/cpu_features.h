// Which power-response kernel this processor and its operating system run,
// asked of the processor itself at the time of the call: the library keeps
// no state between calls and runs nothing when it is loaded.
#ifndef VANTREL_CPU_FEATURES_H
#define VANTREL_CPU_FEATURES_H

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
// The AVX2 and AVX-512 versions of the power response exist only here: GCC
// and Clang on x86-64 Linux. On 64-bit Windows GCC cannot realign the stack
// of a function that spills a 32- or 64-byte vector (the Windows unwinder
// forbids the dynamic realignment it would need) and would spill to slots
// that it wrongly takes for aligned, so the Windows DLLs keep the SSE2
// version; on 32-bit x86 it is the only one.
#define VANTREL_HAVE_WIDE_KERNELS 1
#include <cpuid.h>
#endif

namespace vantrel {

// Ordered by width: a narrower kernel runs wherever a wider one does.
enum class Kernel { kSse2 = 0, kAvx2 = 1, kAvx512 = 2 };

inline const char* KernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::kAvx512: return "avx512";
    case Kernel::kAvx2: return "avx2";
    default: return "sse2";
  }
}

#if defined(VANTREL_HAVE_WIDE_KERNELS)
// AVX2 needs the processor's flag (leaf 7, EBX bit 5), and the 256-bit
// registers need the operating system to save them (OSXSAVE, then XCR0 bits
// 1 and 2: SSE and AVX state). AVX-512 needs AVX512F (leaf 7, EBX bit 16),
// the one AVX-512 subset the kernel uses, and XCR0 bits 5 to 7 besides: the
// opmask registers and both halves of the ZMM state. FMA is a separate flag
// that is never asked for: no kernel has a fused multiply-add.
inline Kernel ProcessorKernel() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return Kernel::kSse2;
  const bool osxsave = (ecx & (1u << 27)) != 0;
  const bool avx = (ecx & (1u << 28)) != 0;
  if (!osxsave || !avx) return Kernel::kSse2;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 0x6u) != 0x6u) return Kernel::kSse2;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return Kernel::kSse2;
  const bool avx2 = (ebx & (1u << 5)) != 0;
  const bool avx512f = (ebx & (1u << 16)) != 0;
  if (avx2 && avx512f && (xcr0_low & 0xE6u) == 0xE6u) return Kernel::kAvx512;
  return avx2 ? Kernel::kAvx2 : Kernel::kSse2;
}

// VANTREL_KERNEL=sse2|avx2|avx512 caps the choice, so that the narrower
// kernels can be run and tested on a machine that has the wider ones. It
// never widens it: a kernel the processor cannot run is never chosen, and
// any other value is ignored.
inline Kernel ChooseKernel() {
  const Kernel best = ProcessorKernel();
  const char* forced = std::getenv("VANTREL_KERNEL");
  if (forced == nullptr) return best;
  Kernel cap = best;
  if (std::strcmp(forced, "sse2") == 0) cap = Kernel::kSse2;
  else if (std::strcmp(forced, "avx2") == 0) cap = Kernel::kAvx2;
  else if (std::strcmp(forced, "avx512") == 0) cap = Kernel::kAvx512;
  return cap < best ? cap : best;
}
#else
inline Kernel ProcessorKernel() { return Kernel::kSse2; }
inline Kernel ChooseKernel() { return Kernel::kSse2; }
#endif

}  // namespace vantrel

#endif
