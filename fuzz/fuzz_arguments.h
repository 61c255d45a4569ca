// Turns fuzzer bytes into the arguments of one call: Count, every integer
// argument and an input series. Integers come from a byte-selected mix of the
// values at, just inside and just past each limit (0, +-1, 199, 200, INT_MIN,
// INT_MAX, ...), small values and raw 32-bit values, so that every boundary
// is hit often. Series come from raw float bits or from walks at scales from
// subnormal to near the float maximum, with NaNs, infinities, signed zeros
// and extreme finite values planted in them.
#ifndef VANTREL_FUZZ_FUZZ_ARGUMENTS_H
#define VANTREL_FUZZ_FUZZ_ARGUMENTS_H

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace fuzzing {

class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Bytes past the end read as 0, so every input is a complete call.
  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
    return w;
  }
  bool Exhausted() const { return position_ >= size_; }

  // A value near one of the limits, a small value in [low, high], or any int.
  int Integer(std::initializer_list<int> limits, int low, int high) {
    const std::uint8_t selector = Byte();
    if (selector < 112) {
      static const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
      const std::size_t near_limits = limits.size() * 3;
      const std::size_t k = Byte() % (near_limits + sizeof extremes / sizeof extremes[0]);
      if (k < near_limits) {
        const int limit = limits.begin()[k / 3];
        const long long v = static_cast<long long>(limit) + static_cast<long long>(k % 3) - 1;
        return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
      }
      return extremes[k - near_limits];
    }
    if (selector < 224) {
      const std::uint32_t span = static_cast<std::uint32_t>(high - low) + 1u;
      const std::uint32_t w = (static_cast<std::uint32_t>(Byte()) << 8) | Byte();
      return low + static_cast<int>(w % span);
    }
    return static_cast<int>(Word());
  }

  // Count: at and around the warm-up length, small, up to max_count, or
  // negative (INT_MIN included).
  int Count(int Length, int max_count) {
    const std::uint8_t selector = Byte();
    if (selector < 64) {
      const long long v = static_cast<long long>(Length) + static_cast<int>(Byte() % 5) - 2;
      return v < 0 || v > max_count ? static_cast<int>(Byte() % 4) : static_cast<int>(v);
    }
    if (selector < 128) return Byte() % 8;
    if (selector < 224) return static_cast<int>(((Byte() << 8) | Byte()) % (max_count + 1));
    if (selector < 240) return -1 - Byte();
    return INT_MIN + Byte();
  }

  std::vector<float> Series(int Count) {
    std::vector<float> v(Count > 0 ? Count : 0);
    if (v.empty()) return v;
    const std::uint8_t kind = Byte();
    if (kind < 64) {
      for (float& x : v) x = FromBits(Word());
    } else {
      static const double scales[] = {1.0, 1e-3, 1e3, 1e-30, 1e-40, 1e-44, 1e30, 3e36};
      const double scale = scales[Byte() % (sizeof scales / sizeof scales[0])];
      double x = static_cast<double>(static_cast<std::int8_t>(Byte())) * 64.0 * scale;
      const bool constant = kind >= 224;
      for (float& out : v) {
        if (!constant) x += static_cast<double>(static_cast<std::int8_t>(Byte())) * scale;
        out = static_cast<float>(x);
      }
    }
    // A few planted special values.
    const int planted = Byte() % 5;
    for (int i = 0; i < planted; ++i) {
      const std::uint32_t at = (static_cast<std::uint32_t>(Byte()) << 8) | Byte();
      v[at % v.size()] = Special(Byte());
    }
    return v;
  }

 private:
  static float FromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }

  static float Special(std::uint8_t k) {
    static const std::uint32_t bits[] = {
        0x7FC00000u,  // quiet NaN
        0xFFC00001u,  // negative quiet NaN with payload
        0x7FA00000u,  // signalling NaN
        0x7F800000u,  // +infinity
        0xFF800000u,  // -infinity
        0x7F7FFFFFu,  // largest finite
        0xFF7FFFFFu,
        0x7F000000u,  // 2^127: its pair sum overflows
        0x00800000u,  // smallest normal
        0x007FFFFFu,  // largest subnormal
        0x00000001u,  // smallest subnormal
        0x80000001u,
        0x00000000u,
        0x80000000u,
        0x3F800000u,  // 1
        0x7149F2CAu,  // 1e30
    };
    return FromBits(bits[k % (sizeof bits / sizeof bits[0])]);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace fuzzing

#endif
