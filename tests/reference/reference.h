// A literal reference of the five functions: each algorithm written straight
// from its definition, operation for operation, reading earlier outputs back
// from memory and evaluating every cosine and sine where it is used. It is
// slow on purpose and shares no code with the library, so a difference in
// any bit between the two points at one of them.
#ifndef VANTREL_TESTS_REFERENCE_H
#define VANTREL_TESTS_REFERENCE_H

namespace reference {

void Highpass(const float* Input, int Period, int Count, float* Output);
void SuperSmoother(const float* Input, int Period, int Count, float* Output);
void SimplePredictor(const float* Input, int Count, float* Output);
void GriffithsPredictor(const float* Input, int LowerBound, int UpperBound, int Length,
                        int StepsAhead, int Count, float* Output);
void GriffithsDominantCycle(const float* Input, int LowerBound, int UpperBound, int Length,
                            int Count, float* Output);

// What GriffithsDominantCycle holds at one computed sample: its power table
// (indexed by period; only LowerBound to UpperBound are set), the estimate
// it moved from and the one it moved to. Tests compare the library's
// response with these numbers, which the output (an argmax) mostly hides.
struct PowerObserver {
  virtual ~PowerObserver() = default;
  virtual void Sample(int index, const double* PowerTable, double Previous,
                      double DominantCycle) = 0;
};
void GriffithsDominantCycle(const float* Input, int LowerBound, int UpperBound, int Length,
                            int Count, float* Output, PowerObserver& observer);

// The dominant cycle's powers as rows: at every computed sample the float
// nearest each power of periods LowerBound to UpperBound (no values when
// LowerBound > UpperBound), ascending; +0.0 in every value of a warm-up row.
// Count rows of UpperBound - LowerBound + 1 values.
void CycleSpectrum(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                   float* Output);
// At every computed sample the share MaxPower / Sum of the same powers
// (Sum ascending from 0.0, MaxPower by the dominant cycle's search); NaN
// when no power exceeds 0.0; 1 / (number of infinite powers) when the
// strongest is infinite; +0.0 in the warm-up.
void CycleDominance(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                    float* Output);
// That share as a double, from a power table indexed by period.
double CycleShare(const double* PowerTable, int LowerBound, int UpperBound);

}  // namespace reference

#endif
