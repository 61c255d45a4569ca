// The tail of GriffithsDominantCycle: the power response of the adapted
// prediction-error filter over a range of periods, its peak, and the
// slew-limited running estimate DominantCycle.
#ifndef VANTREL_DOMINANT_CYCLE_TAIL_H
#define VANTREL_DOMINANT_CYCLE_TAIL_H

#include "griffiths/griffiths_core.h"
#include "griffiths/power_response.h"

namespace vantrel {

constexpr double kWeightedTermWeight = 0.9;
constexpr double kMaxSlew = 2.0;

// Periods are PowerTable slots, so a scanned range must lie in 0 to 199.
constexpr int kMaxPeriod = kWorkingSlots - 1;

struct PowerRecord {
  double Spare;     // nothing reads or writes it after the zeroing
  double Power;
  double Weighted;  // held at 0.0; power = 0.1 / Denom + 0.9 * Weighted
};

// Scans the power response of the prediction-error filter
// 1 - sum Coefficients[m] e^(-i 2 pi m / P) over the periods LowerBound to
// UpperBound, and moves DominantCycle toward the strongest by at most 2.
class DominantCycleTail {
 public:
  DominantCycleTail(int LowerBound, int UpperBound, int Length, bool WillCompute)
      : LowerBound_(LowerBound),
        UpperBound_(UpperBound),
        Periods_(LowerBound <= UpperBound ? UpperBound - LowerBound + 1 : 0),
        // Without a computed sample the response is never evaluated, so its
        // table is not worth taking.
        response_(LowerBound, WillCompute ? Periods_ : 0, Length) {}

  void begin() {
    for (PowerRecord& record : PowerTable_) record = PowerRecord{0.0, 0.0, 0.0};
    DominantCycle_ = 0.0;
  }

  double sample(double* /*Window*/, const double* Coefficients, int Length) {
    const double Previous = DominantCycle_;
    double PeakPeriod = Previous;
    if (LowerBound_ <= UpperBound_) {
      double Power[kWorkingSlots];  // 0.1 / Denom per scanned period
      response_.Evaluate(Coefficients, Length, Power);
      for (int k = 0; k < Periods_; ++k) {
        PowerRecord& record = PowerTable_[LowerBound_ + k];
        record.Power = Power[k] + (kWeightedTermWeight * record.Weighted);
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
  PowerResponse response_;
  PowerRecord PowerTable_[kWorkingSlots];
  double DominantCycle_ = 0.0;
};

inline bool ScannedRangeInRange(int LowerBound, int UpperBound) {
  return LowerBound > UpperBound || (LowerBound >= 0 && UpperBound <= kMaxPeriod);
}

}  // namespace vantrel

#endif
