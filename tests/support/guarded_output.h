// An output buffer with guard regions before and after it, filled with a
// pattern, to show that a call writes exactly Output[0 .. Count-1].
#ifndef VANTREL_TESTS_GUARDED_OUTPUT_H
#define VANTREL_TESTS_GUARDED_OUTPUT_H

#include <cstdint>
#include <vector>

#include "support/bits.h"

namespace testing_support {

class GuardedOutput {
 public:
  static constexpr int kGuard = 64;
  static constexpr std::uint32_t kPattern = 0x7FA5A5A5u;  // a signalling-NaN pattern

  explicit GuardedOutput(int count, std::uint32_t fill = kPattern)
      : count_(count < 0 ? 0 : count), storage_(count_ + 2 * kGuard) {
    for (float& x : storage_) x = FromBits(fill);
    for (int i = 0; i < kGuard; ++i) {
      storage_[i] = FromBits(kPattern);
      storage_[kGuard + count_ + i] = FromBits(kPattern);
    }
  }

  float* data() { return storage_.data() + kGuard; }
  const float* data() const { return storage_.data() + kGuard; }
  float operator[](int i) const { return data()[i]; }
  std::vector<float> values() const { return {data(), data() + count_}; }

  // True when neither guard region changed.
  bool GuardsIntact() const {
    for (int i = 0; i < kGuard; ++i)
      if (Bits(storage_[i]) != kPattern || Bits(storage_[kGuard + count_ + i]) != kPattern)
        return false;
    return true;
  }

  // True when no entry of the output still holds the fill pattern.
  bool AllWritten(std::uint32_t fill = kPattern) const {
    for (int i = 0; i < count_; ++i)
      if (Bits(data()[i]) == fill) return false;
    return true;
  }

 private:
  int count_;
  std::vector<float> storage_;
};

}  // namespace testing_support

#endif
