// A test seam: the batch tail of the cycle spectrum and dominance (the
// dominant cycle's tail, keeping its powers and peak) run over a series by
// the library's own core, exactly as vantrel_run runs them, keeping the
// doubles behind every computed sample. The dominant cycle's output is an
// argmax and the spectrum's a row of rounded floats; these numbers are
// what both are formed from.
#ifndef VANTREL_TESTS_CYCLE_SCAN_SEAM_H
#define VANTREL_TESTS_CYCLE_SCAN_SEAM_H

#include <vector>

#include "griffiths/cycle_spectrum.h"
#include "griffiths/griffiths_core.h"

namespace testing_support {

struct ScannedSample {
  std::vector<double> power;  // power[k]: period LowerBound + k, as the search compared it
  double max_power = 0.0;     // the search's choice
  double peak_period = 0.0;
  double dominant_cycle = 0.0;         // the step's slewed estimate
  std::vector<double> coefficients;    // slots 0 to 199, as the response used them
};

// For arguments in the table's raw ranges. Output gets the core's outputs
// (the dominant cycle's, by the same step); the result holds one entry per
// computed sample, Length to Count - 1.
inline std::vector<ScannedSample> ScanEverySample(const float* Input, int LowerBound,
                                                  int UpperBound, int Length, int Count,
                                                  float* Output) {
  class KeepingTail {
   public:
    KeepingTail(int LowerBound, int UpperBound, int Length, int Count,
                std::vector<ScannedSample>& kept)
        : tail_(LowerBound, UpperBound, Length, Count > Length), kept_(kept) {}
    void begin() { tail_.begin(); }
    double sample(const float* Newest, double* Window, const double* Coefficients, int Length,
                  double Prefix) {
      const double out = tail_.sample(Newest, Window, Coefficients, Length, Prefix);
      ScannedSample s;
      for (int P = tail_.LowerBound(); P <= tail_.UpperBound(); ++P)
        s.power.push_back(tail_.Table().Power[P]);
      s.max_power = tail_.Peak().MaxPower;
      s.peak_period = tail_.Peak().PeakPeriod;
      s.dominant_cycle = out;
      s.coefficients.assign(Coefficients, Coefficients + vantrel::kWorkingSlots);
      kept_.push_back(std::move(s));
      return out;
    }

   private:
    vantrel::CycleScanTail tail_;
    std::vector<ScannedSample>& kept_;
  };
  std::vector<ScannedSample> kept;
  KeepingTail tail(LowerBound, UpperBound, Length, Count, kept);
  vantrel::GriffithsCore(Input, LowerBound, UpperBound, Length, Count, Output, tail);
  return kept;
}

}  // namespace testing_support

#endif
