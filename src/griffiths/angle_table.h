// The per-call table of the cosines and sines that the power response of
// GriffithsDominantCycle multiplies by the coefficients.
#ifndef VANTREL_ANGLE_TABLE_H
#define VANTREL_ANGLE_TABLE_H

#include <cmath>
#include <cstddef>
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

// Cosines and sines of Angle(m, P) for m in 1..Length and P in the scanned
// range: Periods x Length pairs of doubles, taken from the heap once per
// call. The angle does not depend on the sample, so the table replaces
// Count x Periods x Length evaluations of cos and sin with Periods x Length.
//
// Layout: the periods are cut into blocks of `widest` consecutive periods
// (the block the response kernel holds in registers) and one last block of
// the rest. A block of width w that starts at period offset k begins at
// entry 2 x Length x k and holds, for each tap m in ascending order, the w
// cosines and then the w sines of its periods, so the kernel reads it front
// to back, once per sample.
class AngleTable {
 public:
  AngleTable(int LowerBound, int Periods, int Length, int widest)
      : Periods_(Periods), Length_(Length) {
    const std::size_t pairs = static_cast<std::size_t>(Periods) * static_cast<std::size_t>(Length);
    if (pairs == 0) return;
    values_ = static_cast<double*>(std::malloc(2 * pairs * sizeof(double)));
    if (values_ == nullptr) return;
    for (int k = 0; k < Periods; k += widest) {
      const int width = Periods - k < widest ? Periods - k : widest;
      double* row = values_ + Offset(k);
      for (int m = 1; m <= Length; ++m, row += 2 * width) {
        for (int j = 0; j < width; ++j) {
          const double angle = Angle(m, LowerBound + k + j);
          row[j] = std::cos(angle);
          row[width + j] = std::sin(angle);
        }
      }
    }
  }
  ~AngleTable() { std::free(values_); }
  AngleTable(const AngleTable&) = delete;
  AngleTable& operator=(const AngleTable&) = delete;

  bool Available() const { return values_ != nullptr; }
  int Periods() const { return Periods_; }
  int Length() const { return Length_; }
  // The block that starts at period offset k, a multiple of the width the
  // table was laid out with.
  const double* Block(int k) const { return values_ + Offset(k); }

 private:
  std::size_t Offset(int k) const {
    return 2 * static_cast<std::size_t>(Length_) * static_cast<std::size_t>(k);
  }

  int Periods_;
  int Length_;
  double* values_ = nullptr;
};

}  // namespace vantrel

#endif
