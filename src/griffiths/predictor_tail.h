// The tail of GriffithsPredictor: multi-step extrapolation of the normalized
// series from the adapted coefficients.
#ifndef VANTREL_PREDICTOR_TAIL_H
#define VANTREL_PREDICTOR_TAIL_H

namespace vantrel {

// Extrapolates the normalized series StepsAhead steps past the current
// sample, feeding each prediction back into the window.
class PredictorTail {
 public:
  explicit PredictorTail(int StepsAhead) : StepsAhead_(StepsAhead) {}

  void begin() { Prediction_ = 0.0; }

  // Prefix is the sum of the first Length - 1 terms of the first step's
  // prediction, in order, which the core formed while it adapted.
  double sample(double* Window, const double* Coefficients, int Length, double Prefix) {
    // Counted in 64 bits so that StepsAhead = INT_MAX ends.
    for (long long step = 1; step <= StepsAhead_; ++step) {
      // Coefficients[1] weights the newest slot, Coefficients[Length] the
      // oldest, Window[1].
      double sum = 0.0;
      if (step == 1) {
        if (Length > 0) sum = Prefix + Coefficients[Length] * Window[1];
      } else {
        for (int j = 1; j <= Length; ++j) sum = sum + Coefficients[j] * Window[Length + 1 - j];
      }
      Prediction_ = sum;
      // Two shifts toward slot 1, the partial one first, each copying in
      // ascending order. Together they move most of the window two places.
      for (long long k = step; k <= Length - step; ++k) Window[k] = Window[k + 1];
      for (int k = 1; k <= Length - 1; ++k) Window[k] = Window[k + 1];
      // With Length 0 this stores the empty sum, 0.0, in slot 0.
      Window[Length] = Prediction_;
    }
    return Prediction_;
  }

 private:
  long long StepsAhead_;
  double Prediction_ = 0.0;
};

}  // namespace vantrel

#endif
