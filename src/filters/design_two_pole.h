// The coefficient design shared by Highpass and SuperSmoother.
#ifndef VANTREL_DESIGN_TWO_POLE_H
#define VANTREL_DESIGN_TWO_POLE_H

namespace vantrel {

// Pole radius a1 and the feedback weights c2, c3 of a two-pole filter whose
// cut-off is Period samples. The input weight c1 differs between the two
// filters and is formed by each of them from c2 and c3.
struct FilterCoefficients {
  double a1;
  double c2;
  double c3;
};

FilterCoefficients DesignTwoPole(int Period);

}  // namespace vantrel

#endif
