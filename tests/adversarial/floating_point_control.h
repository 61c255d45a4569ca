// The x86 floating-point control state a host may set: the SSE control and
// status register (rounding, flush-to-zero, denormals-are-zero, exception
// masks) and the x87 control word (precision, rounding, masks).
#ifndef VANTREL_TESTS_ADVERSARIAL_FLOATING_POINT_CONTROL_H
#define VANTREL_TESTS_ADVERSARIAL_FLOATING_POINT_CONTROL_H

#include <cstdint>

namespace adversarial {

// MXCSR bits 0-5 are sticky status flags that any arithmetic may raise; the
// rest is control.
constexpr std::uint32_t kMxcsrControlMask = ~0x3Fu;
constexpr std::uint32_t kMxcsrFlushToZero = 0x8000u;
constexpr std::uint32_t kMxcsrDenormalsAreZero = 0x0040u;
constexpr std::uint32_t kMxcsrRoundingMask = 0x6000u;
constexpr std::uint32_t kMxcsrRoundUp = 0x4000u;

constexpr std::uint16_t kX87RoundingMask = 0x0C00u;
constexpr std::uint16_t kX87PrecisionMask = 0x0300u;
constexpr std::uint16_t kX87RoundDown = 0x0400u;
constexpr std::uint16_t kX87Precision24 = 0x0000u;

inline std::uint32_t ReadMxcsr() {
  std::uint32_t v;
  __asm__ volatile("stmxcsr %0" : "=m"(v));
  return v;
}
inline void WriteMxcsr(std::uint32_t v) { __asm__ volatile("ldmxcsr %0" : : "m"(v)); }

inline std::uint16_t ReadX87Control() {
  std::uint16_t v;
  __asm__ volatile("fnstcw %0" : "=m"(v));
  return v;
}
inline void WriteX87Control(std::uint16_t v) { __asm__ volatile("fldcw %0" : : "m"(v)); }

struct ControlState {
  std::uint32_t mxcsr;
  std::uint16_t x87;
  bool operator==(const ControlState& o) const { return mxcsr == o.mxcsr && x87 == o.x87; }
};

inline ControlState ReadControl() { return {ReadMxcsr() & kMxcsrControlMask, ReadX87Control()}; }

// Sets a control state for the lifetime of the object and restores the one
// found, status flags cleared, on exit.
class ScopedControl {
 public:
  ScopedControl(std::uint32_t mxcsr, std::uint16_t x87)
      : saved_mxcsr_(ReadMxcsr()), saved_x87_(ReadX87Control()) {
    WriteMxcsr(mxcsr);
    WriteX87Control(x87);
  }
  ~ScopedControl() {
    WriteMxcsr(saved_mxcsr_ & kMxcsrControlMask);
    WriteX87Control(saved_x87_);
  }
  ScopedControl(const ScopedControl&) = delete;
  ScopedControl& operator=(const ScopedControl&) = delete;

 private:
  std::uint32_t saved_mxcsr_;
  std::uint16_t saved_x87_;
};

}  // namespace adversarial

#endif
