// Which power-response kernel this processor and its operating system run,
// asked of the processor itself at the time of the call: the library keeps
// no state between calls and runs nothing when it is loaded.
#ifndef VANTREL_CPU_FEATURES_H
#define VANTREL_CPU_FEATURES_H

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__linux__) || defined(_WIN64)) && \
    (defined(__GNUC__) || defined(__clang__))
// The AVX2 and AVX-512 versions of the power response exist where GCC or
// Clang build for x86-64 Linux or 64-bit Windows; on 32-bit x86 the SSE2
// version is the only one. On 64-bit Windows GCC cannot realign the stack
// of a function that would spill a 32- or 64-byte vector with an aligned
// move (the Windows unwinder forbids the realignment), so the kernels are
// shaped to spill nothing, and tests/check_code.sh fails a 64-bit DLL with
// any aligned move of such a vector to or from the stack.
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
//
// The Windows DLLs import nothing beyond what they always have, so there the
// processor alone decides.
inline Kernel ChooseKernel() {
  const Kernel best = ProcessorKernel();
#if defined(_WIN32)
  return best;
#else
  const char* forced = std::getenv("VANTREL_KERNEL");
  if (forced == nullptr) return best;
  Kernel cap = best;
  if (std::strcmp(forced, "sse2") == 0) cap = Kernel::kSse2;
  else if (std::strcmp(forced, "avx2") == 0) cap = Kernel::kAvx2;
  else if (std::strcmp(forced, "avx512") == 0) cap = Kernel::kAvx512;
  return cap < best ? cap : best;
#endif
}
#else
inline Kernel ProcessorKernel() { return Kernel::kSse2; }
inline Kernel ChooseKernel() { return Kernel::kSse2; }
#endif

}  // namespace vantrel

#endif
