// The tail of GriffithsDominantCycle: the power response of the adapted
// prediction-error filter over a range of periods, its peak, and the
// slew-limited running estimate DominantCycle.
#ifndef VANTREL_DOMINANT_CYCLE_TAIL_H
#define VANTREL_DOMINANT_CYCLE_TAIL_H

#include "griffiths/angle_table.h"
#include "griffiths/griffiths_step.h"
#include "griffiths/power_response.h"

namespace vantrel {

constexpr double kWeightedTermWeight = 0.9;
constexpr double kMaxSlew = 2.0;

// Periods are PowerTable slots, so a scanned range must lie in 0 to 199.
constexpr int kMaxPeriod = VANTREL_MAX_SCANNED_PERIOD;

struct PowerRecord {
  double Spare;     // nothing reads or writes it after the zeroing
  double Power;
  double Weighted;  // held at 0.0; power = 0.1 / Denom + 0.9 * Weighted
};

inline int ScannedPeriods(int LowerBound, int UpperBound) {
  return LowerBound <= UpperBound ? UpperBound - LowerBound + 1 : 0;
}

// What the peak search chose: the strongest power (0.0 when none exceeds
// it) and its period (the estimate moved from, when none does).
struct CyclePeak {
  double MaxPower;
  double PeakPeriod;
};

// One computed sample of the dominant cycle, the step that the batch call and
// the stream both run: the power of every period LowerBound to UpperBound
// into PowerTable, the strongest of them, and DominantCycle moved from
// Previous toward it by at most 2. PowerTable's records LowerBound to
// UpperBound must hold zeros in their spare and weighted terms. The powers
// stay there, the very doubles the search compared, and the search's choice
// goes to *peak when it is given: the cycle spectrum and its dominance are
// read from them.
inline double DominantCycleStep(const PowerResponse& response, int LowerBound, int UpperBound,
                                const double* Coefficients, int Length, PowerRecord* PowerTable,
                                double Previous, CyclePeak* peak = nullptr) {
  double PeakPeriod = Previous;
  double MaxPower = 0.0;
  if (LowerBound <= UpperBound) {
    double Power[kWorkingSlots];  // 0.1 / Denom per scanned period
    response.Evaluate(Coefficients, Length, Power);
    const int Periods = UpperBound - LowerBound + 1;
    for (int k = 0; k < Periods; ++k) {
      PowerRecord& record = PowerTable[LowerBound + k];
      record.Power = Power[k] + (kWeightedTermWeight * record.Weighted);
    }

    // Strictly greater: ties go to the lowest period and a NaN never wins.
    for (int P = LowerBound; P <= UpperBound; ++P) {
      if (PowerTable[P].Power > MaxPower) {
        MaxPower = PowerTable[P].Power;
        PeakPeriod = static_cast<double>(P);
      }
    }
  }
  if (peak != nullptr) *peak = CyclePeak{MaxPower, PeakPeriod};
  const double Upper = Previous + kMaxSlew;
  const double Lower = Previous - kMaxSlew;
  const double t = Upper < PeakPeriod ? Upper : PeakPeriod;
  return Lower > t ? Lower : t;
}

// The batch call's tail: its own angle table and PowerTable for the call.
class DominantCycleTail {
 public:
  DominantCycleTail(int LowerBound, int UpperBound, int Length, bool WillCompute)
      : LowerBound_(LowerBound),
        UpperBound_(UpperBound),
        // Without a computed sample the response is never evaluated, so
        // neither the table nor the processor's features are worth asking
        // for.
        kernel_(WillCompute && LowerBound <= UpperBound ? ChoosePowerKernel()
                                                        : PowerKernel{false, kWidestBlock}),
        table_(LowerBound, WillCompute ? ScannedPeriods(LowerBound, UpperBound) : 0, Length,
               kernel_.widest),
        response_(LowerBound, ScannedPeriods(LowerBound, UpperBound), &table_, kernel_) {}

  void begin() {
    for (PowerRecord& record : PowerTable_) record = PowerRecord{0.0, 0.0, 0.0};
    DominantCycle_ = 0.0;
  }

  double sample(const float* /*Newest*/, double* /*Window*/, const double* Coefficients,
                int Length, double /*Prefix*/) {
    DominantCycle_ = DominantCycleStep(response_, LowerBound_, UpperBound_, Coefficients, Length,
                                       PowerTable_, DominantCycle_);
    return DominantCycle_;
  }

 protected:
  // The same sample, keeping the search's choice: the cycle spectrum's and
  // the dominance's tails (cycle_spectrum_tail.h).
  double SampleWithPeak(const double* Coefficients, int Length, CyclePeak& peak) {
    DominantCycle_ = DominantCycleStep(response_, LowerBound_, UpperBound_, Coefficients, Length,
                                       PowerTable_, DominantCycle_, &peak);
    return DominantCycle_;
  }
  const PowerRecord* Powers() const { return PowerTable_; }
  int LowerBound() const { return LowerBound_; }
  int UpperBound() const { return UpperBound_; }

 private:
  int LowerBound_;
  int UpperBound_;
  PowerKernel kernel_;
  AngleTable table_;
  PowerResponse response_;
  PowerRecord PowerTable_[kWorkingSlots];
  double DominantCycle_ = 0.0;
};

inline bool ScannedRangeInRange(int LowerBound, int UpperBound) {
  return LowerBound > UpperBound || (LowerBound >= 0 && UpperBound <= kMaxPeriod);
}

}  // namespace vantrel

#endif
