// The cycle spectrum and the cycle dominance: the dominant cycle's own
// powers at every computed sample, as a row of floats by period, and the
// share of their sum that the strongest of them holds. Both read what the
// dominant cycle's step leaves behind (DominantCycleStep: the powers in the
// PowerTable, the search's choice), so they show the very numbers that the
// period is chosen from.
#ifndef VANTREL_CYCLE_SPECTRUM_H
#define VANTREL_CYCLE_SPECTRUM_H

#include <cstddef>
#include <limits>

#include "griffiths/dominant_cycle_tail.h"
#include "series_fill.h"

namespace vantrel {

// The float nearest each scanned period's power, ascending by period.
inline void WriteSpectrumRow(const PowerTable& Table, int LowerBound, int UpperBound,
                             float* row) {
  for (int P = LowerBound; P <= UpperBound; ++P)
    row[P - LowerBound] = static_cast<float>(Table.Power[P]);
}

// MaxPower / Sum, the share of the scanned power held by the strongest
// period, with Sum over every scanned period in ascending order from 0.0
// (a NaN power among them makes the share NaN), and MaxPower as the peak
// search found it. No power above 0.0 (none scanned, or all NaN or 0): NaN.
// A strongest power of +infinity would give inf / inf; each infinite power
// then holds an equal share, 1.0 divided by their number.
inline double CycleDominance(const PowerTable& Table, int LowerBound, int UpperBound,
                             double MaxPower) {
  if (!(MaxPower > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (MaxPower == std::numeric_limits<double>::infinity()) {
    int infinite = 0;
    for (int P = LowerBound; P <= UpperBound; ++P)
      if (Table.Power[P] == MaxPower) ++infinite;
    return 1.0 / static_cast<double>(infinite);
  }
  double Sum = 0.0;
  for (int P = LowerBound; P <= UpperBound; ++P) Sum = Sum + Table.Power[P];
  return MaxPower / Sum;
}

// The batch call's tail: the dominant cycle's, keeping the peak of the last
// sample beside its PowerTable.
class CycleScanTail : public DominantCycleTail {
 public:
  using DominantCycleTail::DominantCycleTail;

  double sample(const float* /*Newest*/, double* /*Window*/, const double* Coefficients,
                int Length, double /*Prefix*/) {
    return SampleWithPeak(Coefficients, Length, peak_);
  }

  // What the last computed sample left: the powers of periods LowerBound to
  // UpperBound (by period) and the search's choice.
  const PowerTable& Table() const { return Powers(); }
  // The rows read the table after each sample, so the samples come one at
  // a time.
  bool TakesPairs() const { return false; }
  const CyclePeak& Peak() const { return peak_; }
  using DominantCycleTail::LowerBound;
  using DominantCycleTail::UpperBound;

 private:
  CyclePeak peak_{0.0, 0.0};
};

// The spectrum's rows for GriffithsCoreRows: Width values per sample.
struct SpectrumRows {
  float* Output;
  int Width;
  const CycleScanTail& tail;

  float* Row(int i) const { return Output + static_cast<std::size_t>(i) * Width; }
  void WarmUp(int i) const {
    float* row = Row(i);
    for (int k = 0; k < Width; ++k) row[k] = 0.0f;
  }
  void Store(int i, double /*DominantCycle*/) const {
    WriteSpectrumRow(tail.Table(), tail.LowerBound(), tail.UpperBound(), Row(i));
  }
  void Fill(int Count, float value) const {
    const std::size_t entries = Count > 0 ? static_cast<std::size_t>(Count) * Width : 0;
    for (std::size_t k = 0; k < entries; ++k) Output[k] = value;
  }
};

// The dominance's rows: one value per sample.
struct DominanceRows {
  float* Output;
  const CycleScanTail& tail;

  void WarmUp(int i) const { Output[i] = 0.0f; }
  void Store(int i, double /*DominantCycle*/) const {
    Output[i] = static_cast<float>(CycleDominance(tail.Table(), tail.LowerBound(),
                                                  tail.UpperBound(), tail.Peak().MaxPower));
  }
  void Fill(int Count, float value) const { FillSeries(Output, Count, value); }
};

}  // namespace vantrel

#endif
