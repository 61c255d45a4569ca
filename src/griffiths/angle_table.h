// The per-call table of the cosines and sines that the power response of
// GriffithsDominantCycle multiplies by the coefficients.
#ifndef VANTREL_ANGLE_TABLE_H
#define VANTREL_ANGLE_TABLE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vantrel {

// 6.283185307 stands for the full turn: the double nearest that decimal,
// about 1.8e-10 below 2*pi. It is not the double nearest 2*pi.
constexpr double kTurn = 6.283185307;

// The angle of tap m at period P, formed exactly one way so that a table of
// its cosines and sines holds the very values a direct evaluation gives.
inline double Angle(int m, int P) {
  return (static_cast<double>(m) * kTurn) / static_cast<double>(P);
}

// The table's alignment: a cache line, so that no load of any kernel (64
// bytes at most) straddles two lines wherever the heap put the block.
constexpr std::size_t kTableAlignment = 64;

// How a kernel cuts the periods: into vectors of `lanes` consecutive
// periods (the last one padded), and the vectors into blocks of at most
// `max_vectors`, whose sums the kernel holds in registers across all taps.
// The blocks are made as equal as they can be, so that a short remainder
// never forms a block of its own: a block of one or two vectors has too few
// independent sums to hide the latency of its additions.
struct TableLayout {
  int lanes;
  int max_vectors;

  int Vectors(int Periods) const { return (Periods + lanes - 1) / lanes; }
  int Blocks(int Periods) const {
    const int v = Vectors(Periods);
    return (v + max_vectors - 1) / max_vectors;
  }
  // Vectors of block b: the first ones take one more when they do not
  // divide evenly.
  int BlockVectors(int Periods, int b) const {
    const int v = Vectors(Periods);
    const int blocks = Blocks(Periods);
    return v / blocks + (b < v % blocks ? 1 : 0);
  }
};

// Cosines and sines of Angle(m, P) for m in 1..Length and P in the scanned
// range, taken from the heap once per call. The angle does not depend on
// the sample, so the table replaces Count x Periods x Length evaluations of
// cos and sin with Periods x Length.
//
// Layout: blocks of consecutive periods as TableLayout says. A block of
// width w (a whole number of vectors) that starts at period offset k begins
// at entry 2 x Length x k and holds, for each tap m in ascending order, the
// w cosines and then the w sines of its periods, so the kernel reads it
// front to back, once per sample. The lanes past the last period hold 0.0:
// they are summed like the others and never stored.
class AngleTable {
 public:
  AngleTable(int LowerBound, int Periods, int Length, TableLayout layout)
      : Periods_(Periods), Length_(Length), layout_(layout) {
    if (Periods <= 0 || Length <= 0) return;
    const std::size_t padded = static_cast<std::size_t>(layout.Vectors(Periods) * layout.lanes);
    const std::size_t entries = 2 * padded * static_cast<std::size_t>(Length);
    // The library aligns the block itself, whatever the heap gives: the
    // same on every runtime, msvcrt's included, and nothing but malloc and
    // free is imported.
    raw_ = std::malloc(entries * sizeof(double) + kTableAlignment - 1);
    if (raw_ == nullptr) return;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw_);
    values_ = reinterpret_cast<double*>((address + kTableAlignment - 1) &
                                        ~static_cast<std::uintptr_t>(kTableAlignment - 1));
    int k = 0;
    for (int b = 0; b < layout.Blocks(Periods); ++b) {
      const int width = layout.BlockVectors(Periods, b) * layout.lanes;
      double* row = values_ + Offset(k);
      for (int m = 1; m <= Length; ++m, row += 2 * width) {
        for (int j = 0; j < width; ++j) {
          double c = 0.0, s = 0.0;
          if (k + j < Periods) {
            const double angle = Angle(m, LowerBound + k + j);
            c = std::cos(angle);
            s = std::sin(angle);
          }
          row[j] = c;
          row[width + j] = s;
        }
      }
      k += width;
    }
  }
  ~AngleTable() { std::free(raw_); }
  AngleTable(const AngleTable&) = delete;
  AngleTable& operator=(const AngleTable&) = delete;

  // The bytes the table asks malloc for, for the tests of the requests.
  static std::size_t RequestBytes(int Periods, int Length, TableLayout layout) {
    if (Periods <= 0 || Length <= 0) return 0;
    return 2 * static_cast<std::size_t>(layout.Vectors(Periods) * layout.lanes) *
               static_cast<std::size_t>(Length) * sizeof(double) +
           kTableAlignment - 1;
  }

  bool Available() const { return values_ != nullptr; }
  int Periods() const { return Periods_; }
  int Length() const { return Length_; }
  const TableLayout& Layout() const { return layout_; }
  // The block that starts at period offset k, a block boundary.
  const double* Block(int k) const { return values_ + Offset(k); }

 private:
  std::size_t Offset(int k) const {
    return 2 * static_cast<std::size_t>(Length_) * static_cast<std::size_t>(k);
  }

  int Periods_;
  int Length_;
  TableLayout layout_;
  void* raw_ = nullptr;
  double* values_ = nullptr;
};

}  // namespace vantrel

#endif
