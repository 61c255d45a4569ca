// The tail of GriffithsPredictor: multi-step extrapolation of the normalized
// series from the adapted coefficients.
#ifndef VANTREL_PREDICTOR_TAIL_H
#define VANTREL_PREDICTOR_TAIL_H

namespace vantrel {

// The first step's prediction, sum_j Coefficients[j] x Window[Length + 1 -
// j]: Prefix is the sum of its first Length - 1 terms, in order, which the
// core formed while it adapted, and the last term weights the oldest slot,
// Window[1] = Newest[0], by Coefficients[Length].
inline double FirstPrediction(const float* Newest, const double* Coefficients, int Length,
                              double Prefix) {
  return Length > 0 ? Prefix + Coefficients[Length] * static_cast<double>(Newest[0]) : 0.0;
}

// The predictor of one step, the common case: its shifts would change only a
// window that the next sample forms afresh, so it needs no window at all.
// A tail of its own, so that the sample loop has no path that calls out and
// keeps its running values in registers.
class OneStepPredictorTail {
 public:
  static constexpr bool kReadsOnlyCoefficients = false;  // reads the window
  void begin() {}
  double sample(const float* Newest, double* /*Window*/, const double* Coefficients, int Length,
                double Prefix) {
    return FirstPrediction(Newest, Coefficients, Length, Prefix);
  }
};

// Extrapolates the normalized series StepsAhead steps past the current
// sample, feeding each prediction back into the window.
class PredictorTail {
 public:
  static constexpr bool kReadsOnlyCoefficients = false;  // works on the window
  explicit PredictorTail(int StepsAhead) : StepsAhead_(StepsAhead) {}

  void begin() { Prediction_ = 0.0; }

  // Newest holds the window's values (see griffiths_step.h); Prefix: see
  // FirstPrediction.
  double sample(const float* Newest, double* Window, const double* Coefficients, int Length,
                double Prefix) {
    if (StepsAhead_ < 1) return Prediction_;
    Prediction_ = FirstPrediction(Newest, Coefficients, Length, Prefix);
    if (StepsAhead_ == 1) return Prediction_;

    for (int j = 1; j <= Length; ++j) Window[j] = Newest[j - 1];
    // Counted in 64 bits so that StepsAhead = INT_MAX ends.
    for (long long step = 1; step <= StepsAhead_; ++step) {
      if (step > 1) {
        double sum = 0.0;
        for (int j = 1; j <= Length; ++j) sum = sum + Coefficients[j] * Window[Length + 1 - j];
        Prediction_ = sum;
      }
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
