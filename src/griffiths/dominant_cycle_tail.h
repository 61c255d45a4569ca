// The tail of GriffithsDominantCycle: the power response of the adapted
// prediction-error filter over a range of periods, its peak, and the
// slew-limited running estimate DominantCycle.
#ifndef VANTREL_DOMINANT_CYCLE_TAIL_H
#define VANTREL_DOMINANT_CYCLE_TAIL_H

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "griffiths/griffiths_core.h"

namespace vantrel {

// 6.283185307 stands for the full turn: the double nearest that decimal,
// about 1.8e-10 below 2*pi. It is not the double nearest 2*pi.
constexpr double kTurn = 6.283185307;
constexpr double kPowerNumerator = 0.1;
constexpr double kWeightedTermWeight = 0.9;
constexpr double kMaxSlew = 2.0;

// Periods are PowerTable slots, so a scanned range must lie in 0 to 199.
constexpr int kMaxPeriod = kWorkingSlots - 1;

struct PowerRecord {
  double Spare;     // nothing reads or writes it after the zeroing
  double Power;
  double Weighted;  // held at 0.0; power = 0.1 / Denom + 0.9 * Weighted
};

// The angle of tap m at period P, formed exactly one way so that a table of
// its cosines and sines holds the very values a direct evaluation gives.
inline double Angle(int m, int P) {
  return (static_cast<double>(m) * kTurn) / static_cast<double>(P);
}

// Cosines and sines of Angle(m, P) for m in 1..Length and P in the scanned
// range, one row of periods per tap. The angle does not depend on the
// sample, so one table per call replaces Count x periods x taps evaluations
// with periods x taps. The inner loops then run across periods, and each
// period still sums its taps in ascending order, which keeps every bit.
class AngleTable {
 public:
  AngleTable(int LowerBound, int Periods, int Length) : periods_(Periods) {
    const std::size_t entries = static_cast<std::size_t>(Periods) * static_cast<std::size_t>(Length);
    if (entries == 0) return;
    values_ = static_cast<double*>(std::malloc(2 * entries * sizeof(double)));
    if (values_ == nullptr) return;
    sines_ = values_ + entries;
    for (int m = 1; m <= Length; ++m) {
      double* const cos_row = values_ + static_cast<std::size_t>(m - 1) * periods_;
      double* const sin_row = sines_ + static_cast<std::size_t>(m - 1) * periods_;
      for (int k = 0; k < Periods; ++k) {
        const double angle = Angle(m, LowerBound + k);
        cos_row[k] = std::cos(angle);
        sin_row[k] = std::sin(angle);
      }
    }
  }
  ~AngleTable() { std::free(values_); }
  AngleTable(const AngleTable&) = delete;
  AngleTable& operator=(const AngleTable&) = delete;

  bool Available() const { return values_ != nullptr; }
  const double* Cosines(int m) const { return values_ + static_cast<std::size_t>(m - 1) * periods_; }
  const double* Sines(int m) const { return sines_ + static_cast<std::size_t>(m - 1) * periods_; }

 private:
  std::size_t periods_;
  double* values_ = nullptr;
  double* sines_ = nullptr;
};

// Re and Im of the response sum for every scanned period, from the table.
inline void ResponseFromTable(const AngleTable& table, const double* Coefficients, int Length,
                       int Periods, double* __restrict Re, double* __restrict Im) {
  for (int k = 0; k < Periods; ++k) {
    Re[k] = 0.0;
    Im[k] = 0.0;
  }
  for (int m = 1; m <= Length; ++m) {
    const double c = Coefficients[m];
    const double* __restrict cos_row = table.Cosines(m);
    const double* __restrict sin_row = table.Sines(m);
    for (int k = 0; k < Periods; ++k) {
      Re[k] = (cos_row[k] * c) + Re[k];
      Im[k] = (sin_row[k] * c) + Im[k];
    }
  }
}

// The same sums with cos and sin evaluated per period and tap: the path taken
// when the table could not be allocated.
inline void ResponseDirect(int LowerBound, const double* Coefficients, int Length, int Periods,
                    double* Re, double* Im) {
  for (int k = 0; k < Periods; ++k) {
    double re = 0.0;
    double im = 0.0;
    for (int m = 1; m <= Length; ++m) {
      const double angle = Angle(m, LowerBound + k);
      re = (std::cos(angle) * Coefficients[m]) + re;
      im = (std::sin(angle) * Coefficients[m]) + im;
    }
    Re[k] = re;
    Im[k] = im;
  }
}

// Scans the power response of the prediction-error filter
// 1 - sum Coefficients[m] e^(-i 2 pi m / P) over the periods LowerBound to
// UpperBound, and moves DominantCycle toward the strongest by at most 2.
class DominantCycleTail {
 public:
  DominantCycleTail(int LowerBound, int UpperBound, int Length, bool WillCompute)
      : LowerBound_(LowerBound),
        UpperBound_(UpperBound),
        Periods_(LowerBound <= UpperBound ? UpperBound - LowerBound + 1 : 0),
        table_(LowerBound, WillCompute ? Periods_ : 0, Length) {}

  void begin() {
    for (PowerRecord& record : PowerTable_) record = PowerRecord{0.0, 0.0, 0.0};
    DominantCycle_ = 0.0;
  }

  double sample(double* /*Window*/, const double* Coefficients, int Length) {
    const double Previous = DominantCycle_;
    double PeakPeriod = Previous;
    if (LowerBound_ <= UpperBound_) {
      double Re[kWorkingSlots];
      double Im[kWorkingSlots];
      if (table_.Available())
        ResponseFromTable(table_, Coefficients, Length, Periods_, Re, Im);
      else
        ResponseDirect(LowerBound_, Coefficients, Length, Periods_, Re, Im);

      for (int k = 0; k < Periods_; ++k) {
        PowerRecord& record = PowerTable_[LowerBound_ + k];
        const double Denom = ((1.0 - Re[k]) * (1.0 - Re[k])) + (Im[k] * Im[k]);
        record.Power = (kPowerNumerator / Denom) + (kWeightedTermWeight * record.Weighted);
      }

      // Strictly greater: ties go to the lowest period and a NaN never wins.
      double MaxPower = 0.0;
      for (int P = LowerBound_; P <= UpperBound_; ++P) {
        if (PowerTable_[P].Power > MaxPower) {
          MaxPower = PowerTable_[P].Power;
          PeakPeriod = static_cast<double>(P);
        }
      }
    }
    const double Upper = Previous + kMaxSlew;
    const double Lower = Previous - kMaxSlew;
    const double t = Upper < PeakPeriod ? Upper : PeakPeriod;
    DominantCycle_ = Lower > t ? Lower : t;
    return DominantCycle_;
  }

 private:
  int LowerBound_;
  int UpperBound_;
  int Periods_;
  AngleTable table_;
  PowerRecord PowerTable_[kWorkingSlots];
  double DominantCycle_ = 0.0;
};

inline bool ScannedRangeInRange(int LowerBound, int UpperBound) {
  return LowerBound > UpperBound || (LowerBound >= 0 && UpperBound <= kMaxPeriod);
}

}  // namespace vantrel

#endif
