// The batch functions as the libraries call them from inside: the bodies of
// the exports that take scratch space, which say whether they could have it
// (the exports themselves report nothing), and the two functions on the
// dominant cycle's powers that only the stream library's vantrel_run offers.
// Each writes what its export (or vantrel_run) documents; false means the
// scratch space could not be had and every output entry is a quiet NaN.
#ifndef VANTREL_BATCH_FUNCTIONS_H
#define VANTREL_BATCH_FUNCTIONS_H

namespace vantrel {

bool RunSimplePredictor(const float* Input, int Count, float* Output);
bool RunGriffithsPredictor(const float* Input, int LowerBound, int UpperBound, int Length,
                           int StepsAhead, int Count, float* Output);
bool RunGriffithsDominantCycle(const float* Input, int LowerBound, int UpperBound, int Length,
                               int Count, float* Output);
// Count rows of ScannedPeriods(LowerBound, UpperBound) values each.
bool RunCycleSpectrum(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                      float* Output);
bool RunCycleDominance(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                       float* Output);

}  // namespace vantrel

#endif
