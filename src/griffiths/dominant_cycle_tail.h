// The tail of GriffithsDominantCycle: the power response of the adapted
// prediction-error filter over a range of periods, its peak, and the
// slew-limited running estimate DominantCycle.
#ifndef VANTREL_DOMINANT_CYCLE_TAIL_H
#define VANTREL_DOMINANT_CYCLE_TAIL_H

#include "griffiths/angle_table.h"
#include "griffiths/griffiths_step.h"
#include "griffiths/power_response.h"

namespace vantrel {

constexpr double kMaxSlew = 2.0;

// Periods are PowerTable slots, so a scanned range must lie in 0 to 199.
constexpr int kMaxPeriod = VANTREL_MAX_SCANNED_PERIOD;

// The records of every period 0 to 199, a record being the period's power
// beside a spare double that nothing reads or writes after the zeroing and
// a weighted term held at 0.0 (power = 0.1 / Denom + 0.9 x Weighted). Each
// field is an array of its own, so that the power loop and the peak search
// read and write consecutive doubles in whole vectors, and the spare terms,
// never read, stay out of the cache lines they use.
struct PowerTable {
  double Power[kWorkingSlots];
  double Weighted[kWorkingSlots];
  double Spare[kWorkingSlots];

  // All three terms of the records LowerBound to UpperBound.
  void Zero(int LowerBound, int UpperBound) {
    for (int P = LowerBound; P <= UpperBound; ++P) Power[P] = Weighted[P] = Spare[P] = 0.0;
  }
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

// The rest of a computed sample once the response is evaluated: the
// running power of every period LowerBound to UpperBound into the table
// from Power (0.1 / Denom per scanned period), the strongest of them
// (strictly greater: ties go to the lowest period and a NaN never wins), and
// DominantCycle moved from Previous toward it by at most 2. The table's
// records LowerBound to UpperBound must hold zeros in their spare and
// weighted terms. The running powers stay there, the very doubles the
// search compared, and the search's choice goes to *peak when it is given:
// the cycle spectrum and its dominance are read from them.
inline double DominantCycleFromPower(const PowerResponse& response, int LowerBound,
                                     int UpperBound, const double* Power, PowerTable& Table,
                                     double Previous, CyclePeak* peak = nullptr) {
  double PeakPeriod = Previous;
  double MaxPower = 0.0;
  if (LowerBound <= UpperBound) {
    const int strongest = response.RunningPowerAndPeak(Power, Table.Weighted + LowerBound,
                                                       Table.Power + LowerBound);
    if (strongest >= 0) {
      PeakPeriod = static_cast<double>(LowerBound + strongest);
      MaxPower = Table.Power[LowerBound + strongest];
    }
  }
  if (peak != nullptr) *peak = CyclePeak{MaxPower, PeakPeriod};
  const double Upper = Previous + kMaxSlew;
  const double Lower = Previous - kMaxSlew;
  const double t = Upper < PeakPeriod ? Upper : PeakPeriod;
  return Lower > t ? Lower : t;
}

// One computed sample of the dominant cycle, the step that the batch call and
// the stream both run: the power of every scanned period, then
// DominantCycleFromPower.
inline double DominantCycleStep(const PowerResponse& response, int LowerBound, int UpperBound,
                                const double* Coefficients, int Length, PowerTable& Table,
                                double Previous, CyclePeak* peak = nullptr) {
  double Power[kWorkingSlots];
  if (LowerBound <= UpperBound) response.Evaluate(Coefficients, Length, Power);
  return DominantCycleFromPower(response, LowerBound, UpperBound, Power, Table, Previous, peak);
}

// Two consecutive computed samples, from their two sets of coefficients:
// the same as two steps, with both responses evaluated in one pass over the
// table where the kernel does that. Returns the second sample's value and
// leaves the first's in First.
inline double DominantCycleTwoSteps(const PowerResponse& response, int LowerBound,
                                    int UpperBound, const double* CoefficientsA,
                                    const double* CoefficientsB, int Length, PowerTable& Table,
                                    double Previous, double& First) {
  double PowerA[kWorkingSlots];
  double PowerB[kWorkingSlots];
  if (LowerBound <= UpperBound)
    response.EvaluatePair(CoefficientsA, CoefficientsB, Length, PowerA, PowerB);
  First = DominantCycleFromPower(response, LowerBound, UpperBound, PowerA, Table, Previous);
  return DominantCycleFromPower(response, LowerBound, UpperBound, PowerB, Table, First);
}

// The batch call's tail: its own angle table and PowerTable for the call.
class DominantCycleTail {
 public:
  static constexpr bool kReadsOnlyCoefficients = true;
  DominantCycleTail(int LowerBound, int UpperBound, int Length, bool WillCompute)
      : LowerBound_(LowerBound),
        UpperBound_(UpperBound),
        // Without a computed sample the response is never evaluated, so
        // neither the table nor the processor's features are worth asking
        // for.
        kernel_(WillCompute && LowerBound <= UpperBound ? ChoosePowerKernel()
                                                        : NarrowestPowerKernel()),
        table_(LowerBound, WillCompute ? ScannedPeriods(LowerBound, UpperBound) : 0, Length,
               kernel_.layout),
        response_(LowerBound, ScannedPeriods(LowerBound, UpperBound), &table_, kernel_) {}

  void begin() {
    PowerTable_.Zero(0, kMaxPeriod);
    DominantCycle_ = 0.0;
  }

  double sample(const float* /*Newest*/, double* /*Window*/, const double* Coefficients,
                int Length, double /*Prefix*/) {
    DominantCycle_ = DominantCycleStep(response_, LowerBound_, UpperBound_, Coefficients, Length,
                                       PowerTable_, DominantCycle_);
    return DominantCycle_;
  }

  // Whether two consecutive samples are worth handing over together.
  bool TakesPairs() const { return response_.EvaluatesPairs(); }
  // Two consecutive samples, A then B: B's value, A's in First.
  double samples(const double* A, const double* B, int Length, double& First) {
    DominantCycle_ = DominantCycleTwoSteps(response_, LowerBound_, UpperBound_, A, B, Length,
                                           PowerTable_, DominantCycle_, First);
    return DominantCycle_;
  }

  const PowerResponse& Response() const { return response_; }

 protected:
  // The same sample, keeping the search's choice: the cycle spectrum's and
  // the dominance's tails (cycle_spectrum.h).
  double SampleWithPeak(const double* Coefficients, int Length, CyclePeak& peak) {
    DominantCycle_ = DominantCycleStep(response_, LowerBound_, UpperBound_, Coefficients, Length,
                                       PowerTable_, DominantCycle_, &peak);
    return DominantCycle_;
  }
  const PowerTable& Powers() const { return PowerTable_; }
  int LowerBound() const { return LowerBound_; }
  int UpperBound() const { return UpperBound_; }

 private:
  int LowerBound_;
  int UpperBound_;
  PowerKernel kernel_;
  AngleTable table_;
  PowerResponse response_;
  PowerTable PowerTable_;
  double DominantCycle_ = 0.0;
};

inline bool ScannedRangeInRange(int LowerBound, int UpperBound) {
  return LowerBound > UpperBound || (LowerBound >= 0 && UpperBound <= kMaxPeriod);
}

}  // namespace vantrel

#endif
